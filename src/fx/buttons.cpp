/*
 * Turns button presses into Mixer calls and flags. The low-pass button works in two stages: the
 * press handler only writes the shared setting, and the per-frame update routes the pads once that
 * setting and the shown texture disagree. The tilt button instead sets the Mixer's tilt flags
 * straight from the click, while the panel script handles only visibility and the gyroscope input.
 */
#include "fx/buttons.h"

#include "fx/mixer.h"
#include "fx/names.h"
#include "shell/texturer.h"

#include "engine/core/engine.h"
#include "engine/ui/ui.h"
#include "services/statora.h"

namespace fx
{
Mixer* mixerOn (engine::Engine& engine, engine::SceneObject* camera)
{
    if (camera != nullptr)
        return camera->getComponent<Mixer>();
    return engine.findComponent<Mixer>();
}

//-------------------------------------------------------------------------------------------------
void SEFX_SCR::start()
{
    // The setting is persistent, so a 1 left from an earlier run would otherwise count as a held
    // button at the first update.
    engine().settings().setInt (key::lowPass, 0);
}

void SEFX_SCR::onPress (bool pressed)
{
    if (pressed)
    {
        engine().settings().setInt (key::lowPass, 1);
        Statora::EventManager::ButtonClick (click::lowPass);
    }
    else
    {
        engine().settings().setInt (key::lowPass, 0);
    }
}

void SEFX_SCR::update()
{
    // The texture switch's state is what the button shows: the memory of the last routing.
    auto* t = object().getComponent<shell::Texturer>();
    if (t == nullptr)
        return;
    auto* mixer = mixerOn (engine(), mainCamers);
    const bool held = engine().settings().getInt (key::lowPass) == 1;
    if (held && ! t->fi)
    {
        t->On();
        if (mixer != nullptr)
            mixer->HiOn (true);
    }
    else if (! held && t->fi)
    {
        if (mixer != nullptr)
            mixer->HiOn (false);
        t->Off();
    }
}

//-------------------------------------------------------------------------------------------------
engine::SceneObject* NewSynch_Scr::indicator() const
{
    if (GyroPanel == nullptr || GyroPanel->child (0) == nullptr)
        return nullptr;
    return GyroPanel->child (0)->child (3);
}

void NewSynch_Scr::OnClick()
{
    Statora::EventManager::ButtonClick (click::spin);
    auto* ind = indicator();
    auto* t = object().getComponent<shell::Texturer>();
    bool state;
    // `isOn` still holds the state before this click; it flips only at the end.
    if (isOn)
    {
        if (ind != nullptr)
            ind->setActive (false);
        if (t != nullptr)
            t->Off();
        state = false;
    }
    else
    {
        // A non-null indicator implies a non-null `GyroPanel`, hence no separate check before the
        // dereference.
        if (ind != nullptr && ind->child (0) != nullptr && ind->child (0)->activeSelf())
            engine::ui::setAlpha (*GyroPanel, 1.0f);
        if (ind != nullptr)
            ind->setActive (true);
        if (t != nullptr)
            t->On();
        state = true;
    }
    if (auto* mixer = mixerOn (engine(), mainCamers))
    {
        mixer->gyro = state;
        // Set in both directions, but the Mixer serves it only while `gyro` is off, so after
        // switching on it stays pending.
        mixer->oncegyro = true;
    }
    isOn = ! isOn;
}

//-------------------------------------------------------------------------------------------------
void GyroscopeMainScript::start()
{
    engine().input().gyroEnabled = true;
}

void GyroscopeMainScript::fader()
{
    if (GyroPanel == nullptr)
        return;
    // The alpha itself is the state: 0.6 goes to 0, while 0.5 or less goes to 1.
    engine::ui::setAlpha (*GyroPanel, engine::ui::alphaOf (*GyroPanel) > 0.5f ? 0.0f : 1.0f);
}

void GyroscopeMainScript::checker()
{
    if (check == nullptr)
        return;
    if (check->activeSelf())
    {
        check->setActive (false);
    }
    else
    {
        check->setActive (true);
        fader();
    }
}
} // namespace fx
