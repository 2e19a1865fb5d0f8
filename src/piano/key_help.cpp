/*
 * Keeps the key help in one persistent setting that the toggle writes and both components read
 * every frame. They need no link to each other: a press shows up in the toggle's colour and the
 * labels' alpha at their next update.
 */
#include "piano/key_help.h"

#include "piano/names.h"

#include "engine/core/engine.h"
#include "engine/ui/ui.h"

namespace piano
{
namespace ui = engine::ui;

bool keyHelpShown (engine::Engine& engine)
{
    return engine.settings().getInt (key::help) == 1;
}

void KeyHelpScr::start()
{
    if (auto* w = object().getComponent<ui::TextureWidget>())
    {
        w->setAnchorAbsolute (ui::Edge::left, 2.0f);
        w->setAnchorAbsolute (ui::Edge::right, 2.0f);
    }
}

void KeyHelpScr::update()
{
    if (auto* w = object().getComponent<ui::TextureWidget>())
    {
        const auto& c = keyHelpShown (engine()) ? C_white : C_gray;
        // The colour only: the widget's alpha belongs to whoever shows or hides the panel.
        w->colour = { c.r, c.g, c.b, w->colour.a };
    }
}

void KeyHelpScr::onPress (bool pressed)
{
    if (! pressed)
        return;
    // Any stored value but 1 counts as off, so a 5 turns to 1.
    engine().settings().setInt (key::help, keyHelpShown (engine()) ? 0 : 1);
}

void keyLabelScr::update()
{
    // Fades only a widget sitting on this very object, not one found elsewhere.
    if (auto* w = ui::widgetOf (object()); w != nullptr && &w->object() == &object())
        w->setAlpha (keyHelpShown (engine()) ? 1.0f : hiddenAlpha);
}
} // namespace piano
