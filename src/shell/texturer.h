#pragma once
// Two-state buttons: `Texturer` shows an "on" or an "off" texture on its object's texture widget
// and remembers the state in `fi`; `labelColor` tints the button's caption (a child label) while
// the button is on and turns it white while it is off. The skin switcher replaces `on` (and the
// caption colour) and calls `reapply()`, so a button keeps its state across a theme change.
// Main thread only.
#include "engine/core/object.h"
#include "engine/ui/ui.h"

#include <memory>

namespace shell
{
class Texturer final : public engine::Component
{
public:
    std::shared_ptr<engine::ui::Texture> off;   // shown while the switch is off
    std::shared_ptr<engine::ui::Texture> on;    // shown while the switch is on
    bool fi = false;                            // the state: true = on

    void On();
    void Off();
    void ChangeTexture();
    // Shows the texture of the current state; `fi` is unchanged. Runs at start and again when
    // the skin switcher has replaced the textures.
    void reapply();

    // The texture the widget shows now (nullptr without a widget).
    std::shared_ptr<engine::ui::Texture> shown() const;

    void start() override { reapply(); }
    // Only the record buttons show `on` while held; everywhere else the button's own component
    // decides what to switch.
    void onPress (bool pressed) override;

private:
    void show (const std::shared_ptr<engine::ui::Texture>& t);
};

class labelColor final : public engine::Component
{
public:
    engine::Colour on { 1.0f, 1.0f, 1.0f, 1.0f };   // the caption's colour while the button is on

    void On();
    void Off();
    // Takes `on` if the parent's `Texturer` is on, otherwise white. A caption whose parent has no
    // `Texturer` keeps its colour.
    void reapply();

    void start() override { reapply(); }

private:
    void paint (engine::Colour c);
};
} // namespace shell
