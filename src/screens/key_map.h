#pragma once
// Playing the main screen from the computer keyboard and from MIDI notes: a fixed map of keys
// and notes to the 24 loop pads, the 12 one-shot pads and the transport (pause, record, preset).
// A key or a note does what a finger on its target does: it goes down on the target where a
// finger would touch it and lifts when the key or note is released, through the touch router, so
// the target behaves exactly as under a finger (a press, a release, a click), several at once.
// A target that is hidden (its panel closed) or covered (the recordings panel, the pause overlay)
// takes no key, as it would take no touch. While the piano panel is open, the piano's own keys
// belong to the piano and the map leaves them alone. Main thread only.
#include "engine/core/engine.h"
#include "engine/core/object.h"

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace screens
{
struct KeyBinding
{
    int key;                        // engine key code (a letter's lower-case character), 0: none
    int note;                       // MIDI note, -1: none
    std::string_view target;        // the object pressed
    std::string_view alternative;   // pressed instead when the target cannot be (empty: none)
};

// The default map (documented in the README, "How to play").
//   loop pads: the keyboard's columns are the rows A … F, its rows the loops 1 … 4:
//     1 2 3 4 5 6 -> A1 … F1,  q w e r t y -> A2 … F2,  a s d f g h -> A3 … F3,  z x c v b n -> A4 … F4
//   one-shot pads, laid out as on the screen:  7 8 9 0 -> S1 … S4,  u i o p -> S5 … S8,  j k l ; -> S9 … S12
//   transport: space pause (and resume), enter record, tab preset; F2 the audio settings
//   MIDI: notes 36 … 59 the loop pads A1, A2 … F4; 60 … 71 the one-shots S1 … S12;
//     24 pause, 25 record, 26 preset
extern const std::array<KeyBinding, 40> keyBindings;

// Whether the map leaves `key` to the piano now: the piano panel is open and the key is one of
// the piano's keys. The one place the map's piano rule lives.
bool keyBelongsToPiano (engine::Engine& engine, int key);

// The name of a key as the key help shows it ("1", "Q", "Space").
std::string keyLabel (int key);

// Puts the key map on the main screen: the player, and the key help's letters on every target
// (shown while the key help is on; F1 switches it).
void attachKeyMap (engine::Screen& screen);

class KeyPlayer final : public engine::Component
{
public:
    void update() override;
    void onApplicationPause (bool paused) override;
    void onDestroy() override;

private:
    struct Held
    {
        int finger;
        engine::Vec2 at;
    };
    // Sources: key codes, and MIDI notes offset by noteSource.
    static constexpr int noteSource = 1 << 20;
    void press (int source, const KeyBinding& b);
    void release (int source);
    void releaseAll();
    std::optional<engine::Vec2> reachable (std::string_view name);
    std::map<int, Held> held;
};

// The key help's letters: one label per target, beside it, shown while the key help is on and
// the target is visible; a key that belongs to the piano now shows none.
class KeyHints final : public engine::Component
{
public:
    struct Hint
    {
        int key;
        engine::SceneObject* target;
        engine::SceneObject* label;
    };
    std::vector<Hint> hints;
    void update() override;
};
} // namespace screens
