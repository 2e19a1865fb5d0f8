/*
 * Shows one tool panel by setting widget alphas, with the object's name choosing the panel.
 * clicked() is a toggle: it first hides the effects panel, the piano and the one-shots, then
 * either restores the rows and stops, or shows its own panel and clears the other tool buttons.
 * `isActive` is flipped before that choice, so callers that want to close a panel must check that
 * it is open.
 */
#include "pads/panel_switcher.h"

#include "pads/fill_amounter.h"
#include "pads/fx_button.h"
#include "pads/loading_script.h"
#include "pads/names.h"
#include "shell/texturer.h"

#include "engine/core/engine.h"
#include "engine/ui/ui.h"
#include "services/statora.h"

namespace pads
{
namespace ui = engine::ui;

namespace
{
void alphaOfTag (engine::Engine& e, const char* tagName, float a)
{
    for (auto* o : e.findWithTag (tagName))
        ui::setAlpha (*o, a);
}

void alphaOf (engine::SceneObject* o, float a)
{
    if (o != nullptr)
        ui::setAlpha (*o, a);
}

void texture (engine::SceneObject& o, bool on)
{
    if (auto* t = o.getComponent<shell::Texturer>())
    {
        if (on)
            t->On();
        else
            t->Off();
    }
}
} // namespace

std::string toolClickName (std::string_view button)
{
    if (button == "PianoButton") return "bPiano_Piano";
    if (button == "FXButton") return "bCurve";
    if (button == "VolumeButton") return "bVolume";
    if (button == "PanButton") return "bPan";
    if (button == "PitchButton") return "bPitch";
    return {};
}

void PanelSwitcher::start()
{
    ui::setMultiTouch (engine(), true);
}

void PanelSwitcher::onPress (bool pressed)
{
    if (! pressed)
        return;
    Statora::EventManager::ButtonClick (toolClickName (object().name()));
    clicked();
}

void PanelSwitcher::clicked()
{
    auto& e = engine();
    if (auto* toggle = e.find (name::fxToggle))
        if (auto* fx = toggle->getComponent<FXButton>())
            fx->ChangeStateToFalse();
    alphaOf (ppDown, 0.0f);
    alphaOf (OneShotsPanel, 0.0f);

    isActive = ! isActive;
    if (! isActive)
    {
        alphaOf (mpUP, 1.0f);
        texture (object(), false);
        alphaOfTag (e, tag::knobPanel, 0.0f);
        alphaOfTag (e, tag::rows, 1.0f);
        return;
    }

    const auto& n = object().name();
    // Each branch sets the knob panel and the rows itself, since the tool open before gets no
    // close step: going from volume to piano, the knob panel drops to 0 and the rows return to 1
    // here.
    if (n == "PianoButton")
    {
        alphaOf (ppDown, 1.0f);
        alphaOfTag (e, tag::knobPanel, 0.0f);
        alphaOfTag (e, tag::rows, 1.0f);
    }
    else if (n == "VolumeButton" || n == "PanButton" || n == "PitchButton")
    {
        alphaOfTag (e, tag::knobPanel, 1.0f);
        // The mode goes to the knobs before changeKnob() is called on them, because
        // UpdateControls() only stores `knobtype`. With a Control_type of 2 they hold 2 by the
        // time of that call.
        if (auto* root = e.find (name::uiRoot))
            if (auto* loader = root->getComponent<LoadingScript>())
                loader->UpdateControls (Control_type);
        for (auto* k : e.findWithTag (tag::knobs))
            if (auto* knob = k->getComponent<FillAmounter>())
                knob->changeKnob();
        alphaOfTag (e, tag::rows, 0.0f);
    }
    else if (n == "FXButton")
    {
        alphaOf (OneShotsPanel, 1.0f);
        alphaOfTag (e, tag::knobPanel, 0.0f);
        alphaOfTag (e, tag::rows, 1.0f);
    }

    // One tool panel at a time: the others lose their state without running their close step.
    for (auto* o : e.findWithTag (tag::toolButtons))
    {
        // The pressed button is recognised by address and skipped, so its `isActive` stays true.
        if (o == &object())
        {
            texture (*o, true);
            continue;
        }
        if (auto* other = o->getComponent<PanelSwitcher>())
        {
            other->isActive = false;
            texture (*o, false);
        }
    }
}
} // namespace pads
