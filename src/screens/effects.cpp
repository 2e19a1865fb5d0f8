/*
 * Wires the effects, tilt and tool controls of a built screen by looking objects up by name,
 * adding components and pointing them at each other. Shared static flags are cleared first, then
 * the camera gets the mixer and tilt keys, and the same camera pointer is handed to the low-pass
 * button, the tilt button, the pad and the three effect switches. Lookups that find nothing either
 * skip that control or leave a null pointer in the components that refer to it. The rest happens
 * later, in the components and the click actions registered here.
 */
#include "screens/effects.h"

#include "screens/main_screen.h"

#include "fx/buttons.h"
#include "fx/mixer.h"
#include "fx/tilt_keys.h"
#include "fx/xy_pad.h"
#include "pads/fx_button.h"
#include "pads/loop_screen.h"
#include "pads/panel_switcher.h"
#include "shell/texturer.h"

#include "engine/core/engine.h"
#include "engine/ui/ui.h"

#include <string>

namespace screens
{
namespace
{
namespace ui = engine::ui;
using engine::SceneObject;

constexpr const char* theme = "textures/orange/";
// A lit switch is filled with the theme colour, so its caption turns dark.
const engine::Colour switchOn { 0.08f, 0.09f, 0.11f, 1.0f };

// A two-state texture switch on the button, showing `state` from the start.
shell::Texturer& twoState (SceneObject& button, const std::string& texName, bool state = false)
{
    auto& eng = button.engine();
    // Added only when absent, so a button that the screen builder already gave a texture widget
    // keeps that one.
    if (button.getComponent<ui::TextureWidget>() == nullptr)
        button.addComponent<ui::TextureWidget>();
    auto& t = button.addComponent<shell::Texturer>();
    t.on = ui::loadTexture (eng, theme + texName + " on");
    t.off = ui::loadTexture (eng, theme + texName + " off");
    // The starting state has to agree with the component that drives the button; attachTools
    // passes the same value to both.
    t.fi = state;
    return t;
}

void attachTilt (engine::Screen& screen, SceneObject* camera)
{
    auto* panel = screen.find ("GyroPanel");
    if (auto* spin = screen.find ("SpinButton"))
    {
        twoState (*spin, "spin");
        auto& s = spin->addComponent<fx::NewSynch_Scr>();
        s.GyroPanel = panel;
        s.mainCamers = camera;
    }
    // The spin button is set up before this exit, so without a tilt panel it still works as a
    // switch but holds a null GyroPanel.
    if (panel == nullptr)
        return;
    auto& g = panel->addComponent<fx::GyroscopeMainScript>();
    g.GyroPanel = panel;
    g.check = screen.find ("GyroIndicatorLight");
    // The indicator lights while the tilt control is on.
    if (auto* indicator = screen.find ("GyroIndicator"))
        indicator->setActive (false);
    // The click actions capture this pointer by value. Capturing g by value would copy the
    // component, and capturing it by reference would tie the actions to a local name. The
    // component must outlive the buttons' actions.
    auto* script = &g;
    if (auto* check = screen.find ("GyroCheck"))
        ui::addButton (*check).clickActions.add ([script] { script->checker(); });
    // A tap anywhere else on the panel closes it.
    if (auto* frame = screen.find ("GyroFrame"))
    {
        auto& b = ui::addButton (*frame);
        b.useStateColours = false;
        b.clickActions.add ([script] { script->fader(); });
    }
}

void attachEffectsPanel (engine::Screen& screen, SceneObject* camera)
{
    // All three switches are looked up before any is set up, since each one needs pointers to the
    // other two.
    auto* pad = screen.find ("FXPad");
    auto* filter = screen.find ("FXFilter");
    auto* flanger = screen.find ("FXFlanger");
    auto* echo = screen.find ("FXEcho");
    if (pad != nullptr)
    {
        auto& xy = pad->addComponent<fx::FXSquer_Scr>();
        xy.circle = screen.find ("FXHandle");
        xy.FX_panel = screen.find ("FXContent");
        xy.FXBiquad = filter;
        xy.roots = screen.find (names::uiRoot);
        xy.mainCamers = camera;
    }
    // Sets what the three switches share through their base class; the caller fills in the
    // pointers to the siblings, whose fields differ by type. Capturing by reference is fine
    // because the lambda is used only inside this function.
    auto common = [&] (SceneObject& button, fx::FXSwitcher& s, int seting) {
        twoState (button, "fx button");
        s.mainCamers = camera;
        s.Obj_panel = pad;
        s.V_seting = seting;
        if (auto* label = button.find ("Label"))
            label->addComponent<shell::labelColor>().on = switchOn;
    };
    if (filter != nullptr)
    {
        auto& s = filter->addComponent<fx::FXSwitcher_Biquad>();
        s.ButtonDelay = echo;
        s.ButtonFXFX = flanger;
        // The numbers passed as V_seting must stay distinct: 2 for the filter, 1 for the flanger
        // and 0 for the echo.
        common (*filter, s, 2);
    }
    if (flanger != nullptr)
    {
        auto& s = flanger->addComponent<fx::FXSwitcher_FX>();
        s.ButtonDelay = echo;
        s.ButtonBiquad = filter;
        common (*flanger, s, 1);
    }
    if (echo != nullptr)
    {
        auto& s = echo->addComponent<fx::FXSwitcher_Delay>();
        s.ButtonFXFX = flanger;
        s.ButtonBiquad = filter;
        common (*echo, s, 0);
    }

    if (auto* toggle = screen.find (pads::name::fxToggle))
    {
        twoState (*toggle, "fx toggle");
        auto& b = toggle->addComponent<pads::FXButton>();
        b.fxbg = screen.find ("FXPanel");
        b.fxall = screen.find ("FXContent");
        b.mainall = screen.find ("CentrePanel");
        b.trigger = screen.find ("FXTrigger");
    }
    if (auto* reset = screen.find ("ResetButton"))
        reset->addComponent<pads::LoopScreen>().fxbtns = { echo, flanger, filter };
}

void attachTools (engine::Screen& screen)
{
    struct Tool { const char* name; const char* tex; int mode; };
    const Tool tools[] = { { "PianoButton", "tool piano", 0 }, { "FXButton", "tool shots", 0 },
                           { "VolumeButton", "tool volume", 0 }, { "PitchButton", "tool pitch", 1 },
                           { "PanButton", "tool pan", 2 } };
    // The three panels are fetched once and shared by all five tools; a missing one is passed on
    // as null.
    auto* centre = screen.find ("CentrePanel");
    auto* shots = screen.find ("OneShotsPanel");
    auto* piano = screen.find ("PianoPanel");
    for (const auto& t : tools)
    {
        auto* button = screen.find (t.name);
        if (button == nullptr)
            continue;
        // The screen opens with the one-shot pads shown: their tool starts open.
        const bool open = std::string (t.name) == "FXButton" && shots != nullptr && ui::alphaOf (*shots) > 0.5f;
        twoState (*button, t.tex, open);
        auto& p = button->addComponent<pads::PanelSwitcher>();
        p.mpUP = centre;
        p.OneShotsPanel = shots;
        p.ppDown = piano;
        // Piano, shots and volume share mode 0; pitch takes 1 and pan 2.
        p.Control_type = t.mode;
        p.isActive = open;
    }
}
} // namespace

void attachEffects (engine::Screen& screen)
{
    // A fresh screen starts with no effect on and the effects panel closed.
    fx::FXSwitcher::resetSharedFlags();
    // Static like the shared flags above, so it outlives the screen's objects; without the reset a
    // reopened screen would begin with the panel marked open.
    pads::FXButton::stateFX = false;

    auto* camera = screen.find (names::camera);
    if (camera != nullptr)
    {
        camera->addComponent<fx::Mixer>();
        camera->addComponent<fx::TiltKeys>();
    }
    if (auto* lowPass = screen.find ("LowPassButton"))
    {
        twoState (*lowPass, "lowpass");
        lowPass->addComponent<fx::SEFX_SCR>().mainCamers = camera;
    }
    attachTilt (screen, camera);
    attachEffectsPanel (screen, camera);
    attachTools (screen);
}
} // namespace screens
