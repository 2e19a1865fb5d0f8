#pragma once
// Messenger: the small message overlay that shows progress and error texts (the track import's
// progress and failures, and any other component's message to the user). While it shows, the
// tour is hidden.
//
// States: shown (alpha 1, touchable) -> fading out (its alpha tween plays forward, not touchable)
// -> faded. A tap on the shown overlay fades it out.
//
// How to use it from another component:
//
//     if (auto* m = shell::Messenger::find (engine()))
//         m->Show ("Could not open the file");     // On() and the text
//     ...
//     m->Off();                                    // fade out now
//
// `Off()` also clears the open requests of the user track pads ("iTunesL1", "iTunesL2"), as the
// pads expect of it. Main thread only.
#include "engine/core/object.h"

#include <string>

namespace engine
{
class Engine;
}

namespace shell
{
// What the overlay needs of the tour: to hide it for good.
class Tour
{
public:
    virtual ~Tour() = default;
    virtual void hideTutor() = 0;
};

class Messenger final : public engine::Component
{
public:
    Tour* tutor = nullptr;                      // may be absent (no tour on the screen)
    engine::SceneObject* message = nullptr;     // the label that shows the text

    // Shows the overlay at once (alpha 1, touchable, any fade stopped) and hides the tour.
    void On();
    // Fades the overlay out and makes it untouchable; clears the track pads' open requests.
    void Off();
    // A tap on the overlay.
    void OnClick();

    // On() and the text of `message`.
    void Show (const std::string& text);
    void setText (const std::string& text);
    std::string text() const;
    // Shown and not fading (alpha 1 and touchable).
    bool isShown() const;

    // The overlay of the current screen (the object "Messenger"), or nullptr.
    static Messenger* find (engine::Engine& engine);

    void onClick() override { OnClick(); }
};

namespace name
{
inline constexpr const char* messenger = "Messenger";
}
} // namespace shell
