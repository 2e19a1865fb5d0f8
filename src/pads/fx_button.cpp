/*
 * Swaps the main content and the effects panel by alpha. A press flips the static flag `stateFX`;
 * the tool buttons and the pad reset force it closed through ChangeStateToFalse, which calls no
 * tool button back, so the two kinds of button can close one another without recursion.
 */
#include "pads/fx_button.h"

#include "pads/panel_switcher.h"
#include "shell/texturer.h"

#include "engine/core/engine.h"
#include "engine/ui/ui.h"
#include "services/statora.h"

namespace pads
{
namespace ui = engine::ui;

namespace
{
void alphaOf (engine::SceneObject* o, float a)
{
    if (o != nullptr)
        ui::setAlpha (*o, a);
}
} // namespace

void FXButton::start()
{
    if (trigger != nullptr)
        trigger->setActive (false);
}

void FXButton::onPress (bool pressed)
{
    if (! pressed)
        return;
    Statora::EventManager::ButtonClick ("bFx_FX");
    auto& e = engine();
    for (auto* o : e.findWithTag (tag::toolButtons))
        if (auto* tool = o->getComponent<PanelSwitcher>(); tool != nullptr && tool->isActive)
            tool->clicked();

    auto* t = object().getComponent<shell::Texturer>();
    // Read only after the loop above: clicked() on an open tool runs ChangeStateToFalse, which
    // clears `stateFX`. A press that closes a tool panel this way therefore sees false and opens
    // the effects panel.
    const bool open = ! stateFX;
    alphaOf (e.find (name::fxSwitches), open ? 1.0f : 0.0f);
    alphaOf (mainall, open ? 0.0f : 1.0f);
    alphaOf (fxbg, open ? 1.0f : 0.0f);
    alphaOf (fxall, open ? 1.0f : 0.0f);
    if (trigger != nullptr)
        trigger->setActive (open);
    if (t != nullptr)
    {
        if (open)
            t->On();
        else
            t->Off();
    }
    stateFX = open;
}

void FXButton::ChangeStateToFalse()
{
    alphaOf (mainall, 1.0f);
    alphaOf (fxbg, 0.0f);
    alphaOf (fxall, 0.0f);
    if (trigger != nullptr)
        trigger->setActive (false);
    if (auto* t = object().getComponent<shell::Texturer>())
        t->Off();
    stateFX = false;
}

void FXButton::showDrag()
{
    if (trigger != nullptr)
        trigger->setActive (true);
}
} // namespace pads
