#pragma once
// The effect chain's buttons: the held low-pass button `SEFX_SCR`, the tilt ("spin") button
// `NewSynch_Scr` and the tilt panel's script `GyroscopeMainScript`. Each button shows its state
// with the two-state texture switch on its own object. Main thread only.
#include "engine/core/object.h"

namespace fx
{
class Mixer;

// The Mixer on `camera`, or the first one on the screen when no camera is linked.
Mixer* mixerOn (engine::Engine& engine, engine::SceneObject* camera);

// While held, the pads play into the low-passed twin of the current group. Its state is the
// persistent "lowPass" (1 while held); every frame the button compares it with the texture it
// shows, so the mixer hears of each press and each release once.
class SEFX_SCR final : public engine::Component
{
public:
    engine::SceneObject* mainCamers = nullptr;   // carries the Mixer
    bool isOn = false;                           // present in the editor data, unused

    void start() override;
    void onPress (bool pressed) override;
    void update() override;
};

// The tilt button: a click toggles the tilt control. Switching on shows the tilt panel (while its
// "show" check is set) and lights the panel's indicator; switching off silences the reverb on the
// next frame.
class NewSynch_Scr final : public engine::Component
{
public:
    engine::SceneObject* GyroPanel = nullptr;    // the tilt panel; indicator = child 3 of child 0
    engine::SceneObject* mainCamers = nullptr;   // carries the Mixer
    bool isOn = false;                           // the tilt control as the button sees it

    void OnClick();
    void onClick() override { OnClick(); }

private:
    engine::SceneObject* indicator() const;
};

// The tilt panel: `fader()` shows or hides it, `checker()` toggles its `check` object (and shows
// the panel when the check comes back). Both are bound to buttons of the screen.
class GyroscopeMainScript final : public engine::Component
{
public:
    engine::SceneObject* GyroPanel = nullptr;
    engine::SceneObject* check = nullptr;
    // Present in the editor data, unused.
    float V_x = 0.0f, V_y = 0.0f, V_z = 0.0f;
    bool DO = false;

    void fader();
    void checker();
    void start() override;
};
} // namespace fx
