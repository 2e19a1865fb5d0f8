/*
 * Links the pad's handle to the parameters of the current effect and keeps the three effect
 * switches exclusive. A switch press clears the other switches, routes the pads through the Mixer,
 * then tells the pad which effect it drives and has it restore that effect's handle position.
 * Drags run the other way: the handle's position becomes pad units, is stored for the effect and
 * goes to the Mixer as two parameters. `V_type` and the static on flags are the state that ties
 * these paths together.
 */
#include "fx/xy_pad.h"

#include "fx/buttons.h"
#include "fx/mixer.h"
#include "shell/texturer.h"

#include "engine/core/engine.h"
#include "engine/ui/ui.h"
#include "services/statora.h"

#include <algorithm>

namespace fx
{
namespace ui = engine::ui;

namespace
{
// Integer size of an object's widget, as the pad measures it (0 without a widget).
std::pair<int, int> sizeOf (const engine::SceneObject* o)
{
    if (o == nullptr)
        return { 0, 0 };
    auto* w = o->getComponent<ui::Widget>();
    if (w == nullptr)
        return { 0, 0 };
    return { (int) w->width(), (int) w->height() };
}

// Zero travel gives 0, the pad's centre, instead of an infinity or NaN that would reach the
// effect.
float over (float a, float b) { return b != 0.0f ? a / b : 0.0f; }

void labelOf (engine::SceneObject& button, bool on)
{
    auto* first = button.child (0);
    if (first == nullptr)
        return;
    if (auto* l = first->getComponent<shell::labelColor>())
    {
        if (on)
            l->On();
        else
            l->Off();
    }
}

void textureOf (engine::SceneObject& button, bool on)
{
    if (auto* t = button.getComponent<shell::Texturer>())
    {
        if (on)
            t->On();
        else
            t->Off();
    }
}
} // namespace

//-------------------------------------------------------------------------------------------------
Mixer* FXSquer_Scr::mixer() const
{
    return mixerOn (engine(), mainCamers);
}

void FXSquer_Scr::start()
{
    const auto [pw, ph] = sizeOf (&object());
    const auto [hw, hh] = sizeOf (circle);
    // Half the pad minus half the handle, in integer division: a pad 401 wide with a handle 100
    // wide gives 200 - 50 = 150. Until this has run `dz` isn't measured, and both placing and
    // reading the handle depend on it.
    dz = { (float) (pw / 2 - hw / 2), (float) (ph / 2 - hh / 2), 0.0f };
}

void FXSquer_Scr::V_FX_reverb_sv (engine::Vec2 p)
{
    // Stored before the Mixer is looked up, so the position is kept even when there is none. Only
    // the parameters are clamped, not the stored point; the centre (0, 0) gives 150 ms and 0.15.
    V_reverb = p;
    if (auto* m = mixer())
        m->delay (std::clamp ((p.x + 1.0f) * 150.0f, 0.0f, 300.0f), std::clamp ((p.y + 1.0f) * 0.15f, 0.0f, 0.3f));
}

void FXSquer_Scr::V_FX_delay_sv (engine::Vec2 p)
{
    V_delay = p;
    if (auto* m = mixer())
        m->flanger (std::clamp (p.x + 1.0f, 0.0f, 2.0f), std::clamp ((p.y + 1.0f) * 0.5f, 0.0f, 1.0f));
}

void FXSquer_Scr::V_FX_biquad_sv (engine::Vec2 p)
{
    V_biquad = p;
    // At the centre (0, 0) the cut is 9700 * 0.5 + 300 = 5150 Hz and the res 0.575.
    if (auto* m = mixer())
        m->biquad (std::clamp ((p.x + 1.0f) * 9700.0f * 0.5f + 300.0f, 300.0f, 10000.0f),
                   std::clamp ((p.y + 1.0f) * 1.15f * 0.5f, 0.0f, 1.15f));
}

void FXSquer_Scr::SetPoint()
{
    engine::Vec2 p;
    switch (V_type)
    {
        case 2: p = V_biquad; break;
        case 1: p = V_delay; break;
        case 0: p = V_reverb; break;
        default: break;
    }
    Set = { p.x, p.y, 0.0f };
    // Only the handle moves here; no parameters are sent to the Mixer.
    if (circle != nullptr)
        circle->localPosition = { dz.x * Set.x, dz.y * Set.y, 0.0f };
}

void FXSquer_Scr::OnDrag()
{
    if (circle == nullptr)
        return;
    // 1, 2: the effect follows where the handle was before this event.
    Set = { over (circle->localPosition.x, dz.x), over (circle->localPosition.y, dz.y), 0.0f };
    // With `dz.x` 150, a handle at x = 75 gives 0.5, which the flanger turns into a rate of 1.5.
    const engine::Vec2 at { Set.x, Set.y };
    switch (V_type)
    {
        case 2: V_FX_biquad_sv (at); break;
        case 1: V_FX_delay_sv (at); break;
        case 0: V_FX_reverb_sv (at); break;
        default: break;
    }
    // 3, 4: the handle under the finger, in the pad's own space (the pad's centre is 0, 0).
    auto& eng = engine();
    const auto local = ui::screenToLocal (object(), ui::fingerPosition (eng, ui::currentFinger (eng)));
    // 5: kept inside the pad.
    circle->localPosition = { std::clamp (local.x, -dz.x, dz.x), std::clamp (local.y, -dz.y, dz.y), 0.0f };
}

void FXSquer_Scr::OnPress (bool pressed)
{
    if (! pressed || FXSwitcher::anyOn() || FXBiquad == nullptr)
        return;
    // Calls `SetFXTrue` directly, so no click is reported; the other switches need no clearing
    // because `anyOn` was false.
    if (auto* filter = FXBiquad->getComponent<FXSwitcher_Biquad>())
        filter->SetFXTrue();
}

//-------------------------------------------------------------------------------------------------
void FXSwitcher::resetSharedFlags()
{
    // Resets the flags alone; textures, labels and the Mixer's routing stay as they are.
    FXSwitcher_Biquad::FXBiquad = false;
    FXSwitcher_FX::FXFX = false;
    FXSwitcher_Delay::FXDelay = false;
}

bool FXSwitcher::anyOn()
{
    return FXSwitcher_Biquad::FXBiquad || FXSwitcher_FX::FXFX || FXSwitcher_Delay::FXDelay;
}

void FXSwitcher::turnOffWithoutRouting (engine::SceneObject* button)
{
    if (button == nullptr)
        return;
    // Looked up by the base class, so one function serves whichever switch the button carries.
    auto* other = button->getComponent<FXSwitcher>();
    if (other == nullptr || ! other->flag())
        return;
    other->flag() = false;
    textureOf (*button, false);
    labelOf (*button, false);
}

void FXSwitcher::OnPress (bool pressed)
{
    if (! pressed)
        return;
    Statora::EventManager::ButtonClick (clickName);
    // Pressing the switch of the running effect turns it off.
    if (flag())
    {
        SetFXFalse();
        return;
    }
    for (auto* b : otherButtons())
        turnOffWithoutRouting (b);          // the routing follows in SetFXTrue
    SetFXTrue();
}

void FXSwitcher::SetFXTrue()
{
    flag() = true;
    if (auto* m = mixerOn (engine(), mainCamers))
        m->OnOff (groupIndex);
    FXSquer_Scr* pad = Obj_panel != nullptr ? Obj_panel->getComponent<FXSquer_Scr>() : nullptr;
    // Must come before `SetPoint`, which picks the stored position by `V_type`.
    if (pad != nullptr)
        pad->V_type = V_seting;
    textureOf (object(), true);
    if (pad != nullptr)
        pad->SetPoint();
    labelOf (object(), true);
}

void FXSwitcher::SetFXFalse()
{
    flag() = false;
    // Group 0 is the plain group, not `main`. The pad's `V_type` is left alone, so later drags
    // still store and send values for this effect.
    if (auto* m = mixerOn (engine(), mainCamers))
        m->OnOff (0);
    textureOf (object(), false);
    labelOf (object(), false);
}
} // namespace fx
