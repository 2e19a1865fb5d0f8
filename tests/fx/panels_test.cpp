// The tool panels, the effects panel toggle, the pad reset and its request button, and the
// vertical scroller.
#include "fixture.h"

#include "fx/xy_pad.h"
#include "pads/checker.h"
#include "pads/fill_amounter.h"
#include "pads/fx_b.h"
#include "pads/fx_button.h"
#include "pads/panel_switcher.h"
#include "pads/player.h"
#include "pads/vert_bar.h"
#include "shell/texturer.h"
#include "support/needs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace fxtest;

namespace
{
// Five buttons with a PanelSwitcher each; the tests loop over them to show that none but the
// expected one is open. The effects toggle, FXbtnsprt, is not among them.
const char* const tools[] = { "PianoButton", "FXButton", "VolumeButton", "PitchButton", "PanButton" };

float alpha (Screen& s, const char* name) { return ui::alphaOf (s.obj (name)); }
} // namespace

// Sequences of presses on the tool buttons and the effects toggle: which tool panel is open,
// which panels show, the knobs' mode, and whether the effects panel is open.
TEST (Panels, OneToolPanelAtATimeAndTheEffectsPanelExcludesThem)
{
    TRAXELO_NEEDS (haveAssets(), "the generated assets");
    struct Case
    {
        std::vector<const char*> presses;
        const char* open;            // the tool whose isActive is true, or none
        bool knobs, rows, piano, shots, effects;
        int knobMode;
    };
    const Case cases[] = {
        { {}, "FXButton", false, true, false, true, false, 0 },                    // as the screen opens
        { { "PianoButton" }, "PianoButton", false, true, true, false, false, 0 },
        { { "PitchButton" }, "PitchButton", true, false, false, false, false, 1 },
        { { "PitchButton", "VolumeButton" }, "VolumeButton", true, false, false, false, false, 0 },
        { { "PanButton" }, "PanButton", true, false, false, false, false, 2 },
        { { "PitchButton", "PitchButton" }, nullptr, false, true, false, false, false, 1 },
        { { "FXButton" }, nullptr, false, true, false, false, false, 0 },            // it was open
        { { "PianoButton", "FXButton" }, "FXButton", false, true, false, true, false, 0 },
        { { "FXbtnsprt" }, nullptr, false, true, false, false, true, 0 },
        { { "FXbtnsprt", "PitchButton" }, "PitchButton", true, false, false, false, false, 1 },
        { { "PitchButton", "FXbtnsprt" }, nullptr, false, true, false, false, true, 1 },
        { { "FXbtnsprt", "FXbtnsprt" }, nullptr, false, true, false, false, false, 0 },
    };
    for (const auto& c : cases)
    {
        std::string trace;
        for (auto* p : c.presses)
            trace += std::string (p) + " ";
        SCOPED_TRACE (trace);
        Screen s;
        for (auto* p : c.presses)
            s.press (p);
        for (auto* t : tools)
        {
            const bool open = c.open != nullptr && std::string (t) == c.open;
            EXPECT_EQ (s.get<pads::PanelSwitcher> (t).isActive, open) << t;
            EXPECT_EQ (s.get<shell::Texturer> (t).fi, open) << t;
        }
        EXPECT_EQ (alpha (s, "KnobPanel") == 1.0f, c.knobs);
        for (auto* row : s.engine().findWithTag ("ABC"))
            EXPECT_EQ (ui::alphaOf (*row) == 1.0f, c.rows) << row->name();
        EXPECT_EQ (alpha (s, "PianoPanel") == 1.0f, c.piano);
        EXPECT_EQ (alpha (s, "OneShotsPanel") == 1.0f, c.shots);
        EXPECT_EQ (pads::FXButton::stateFX, c.effects);
        EXPECT_EQ (alpha (s, "FXContent") == 1.0f, c.effects);
        EXPECT_EQ (alpha (s, "FXPanel") == 1.0f, c.effects);
        EXPECT_EQ (alpha (s, "CentrePanel") == 1.0f, ! c.effects);
        EXPECT_EQ (s.obj ("FXTrigger").activeSelf(), c.effects);
        EXPECT_EQ (s.get<shell::Texturer> ("FXbtnsprt").fi, c.effects);
        for (auto* k : s.engine().findWithTag ("KrutilkaMain"))
            EXPECT_EQ (k->getComponent<pads::FillAmounter>()->knobtype, c.knobMode) << k->name();
        // The knob panel's caption names the mode by the next frame.
        s.frame();
        const char* caption[] = { "Volume", "Pitch", "Pan" };
        EXPECT_EQ (s.obj ("KnobMode").getComponent<ui::Label>()->text(), caption[c.knobMode]);
    }
}

// Opening the knob panel in a mode reloads every knob from that mode's settings.
TEST (Panels, TheKnobPanelReloadsEveryKnobInTheNewMode)
{
    TRAXELO_NEEDS (haveAssets(), "the generated assets");
    Screen s;
    s.settings().setFloat ("Volume_A1", 0.4f);
    s.settings().setFloat ("Pitch_A1", 1.3f);
    s.settings().setFloat ("Pan_D4", -0.5f);
    auto& a1 = s.get<pads::FillAmounter> ("K_A1");
    auto& d4 = s.get<pads::FillAmounter> ("K_D4");
    struct Step { const char* button; float a1, d4; };
    const Step steps[] = { { "PitchButton", 0.8f, 0.5f }, { "VolumeButton", 0.4f, 1.0f }, { "PanButton", 0.5f, 0.25f } };
    for (const auto& st : steps)
    {
        s.press (st.button);
        EXPECT_NEAR (a1.value(), st.a1, 1e-5f) << st.button;
        EXPECT_NEAR (d4.value(), st.d4, 1e-5f) << st.button;
    }
    EXPECT_EQ (std::count (s.clicks.begin(), s.clicks.end(), "bPitch"), 1);
    EXPECT_EQ (std::count (s.clicks.begin(), s.clicks.end(), "bVolume"), 1);
    EXPECT_EQ (std::count (s.clicks.begin(), s.clicks.end(), "bPan"), 1);
}

// The reset with rows playing, a one-shot sounding, a top pad on and the knob panel open in pitch
// mode, with and without an effect and the effects panel open.
TEST (Reset, StopsEverythingAndRestoresTheDefaults)
{
    TRAXELO_NEEDS (haveAssets(), "the generated assets");
    struct Case { const char* effect; bool effectsOpen; Group after; };
    const Case cases[] = {
        { "FXFlanger", false, Group::plain },
        { "FXEcho", true, Group::plain },
        { nullptr, false, Group::main },          // no effect: the switches are not touched
        { nullptr, true, Group::main },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.effect != nullptr ? c.effect : "no effect") + (c.effectsOpen ? ", panel open" : ""));
        Screen s;
        s.press ("A1");
        s.press ("C3");
        s.press ("S1");
        s.settings().setInt ("L1", 1);
        if (c.effect != nullptr)
        {
            s.press ("FXbtnsprt");
            s.press (c.effect);
            s.press ("FXbtnsprt");
        }
        s.press ("PitchButton");
        s.settings().setFloat ("Pitch_A1", 1.4f);
        s.settings().setFloat ("Volume_C3", 0.2f);
        s.settings().setFloat ("Pan_F2", 0.7f);
        if (c.effectsOpen)
            s.press ("FXbtnsprt");
        s.frames (3);
        ASSERT_TRUE (s.get<pads::Player> ("A").isPlaying);
        ASSERT_TRUE (s.voice ("S1").isPlaying());

        s.press ("ResetButton");
        s.frame();
        EXPECT_EQ (s.settings().getInt ("ResetButton"), 0);
        EXPECT_EQ (std::count (s.clicks.begin(), s.clicks.end(), "bResetPads"), 1);
        for (char r : std::string ("ABCDEF"))
        {
            const std::string row (1, r);
            EXPECT_FALSE (s.get<pads::Player> (row).isPlaying) << row;
            for (int l = 1; l <= 4; ++l)
            {
                const auto pad = row + std::to_string (l);
                EXPECT_EQ (s.settings().getInt (pad), 0) << pad;
                EXPECT_EQ (s.settings().getFloat ("Volume_" + pad, -1), 1.0f) << pad;
                EXPECT_EQ (s.settings().getFloat ("Pitch_" + pad, -1), 1.0f) << pad;
                EXPECT_EQ (s.settings().getFloat ("Pan_" + pad, -1), 0.0f) << pad;
            }
        }
        s.frames (2);
        for (auto* shot : s.engine().findWithTag ("fx"))
            EXPECT_FALSE (s.voice (shot->name()).isPlaying()) << shot->name();
        for (auto* top : s.engine().findWithTag ("TopBtns"))
            EXPECT_EQ (s.settings().getInt (top->name()), 0) << top->name();
        EXPECT_FALSE (fx::FXSwitcher::anyOn());
        EXPECT_EQ (s.voice ("A").group(), c.after);
        EXPECT_FALSE (pads::FXButton::stateFX);
        EXPECT_EQ (alpha (s, "FXContent"), 0.0f);
        for (auto* t : tools)
            EXPECT_FALSE (s.get<pads::PanelSwitcher> (t).isActive) << t;
        EXPECT_EQ (alpha (s, "KnobPanel"), 0.0f);
        EXPECT_EQ (ui::alphaOf (s.obj ("A")), 1.0f);
        for (auto* k : s.engine().findWithTag ("KrutilkaMain"))
            EXPECT_EQ (k->getComponent<pads::FillAmounter>()->knobtype, 0) << k->name();
    }
}

namespace
{
// A scroller and its panel on a bare screen: no assets needed.
struct Scroller
{
    engine::Engine e { config() };
    static engine::EngineConfig config()
    {
        engine::EngineConfig c;
        c.memorySettings = true;
        c.logToFile = false;
        return c;
    }
    engine::SceneObject* panel = nullptr;
    engine::SceneObject* thumb = nullptr;
    engine::SceneObject* bar = nullptr;
    Scroller (float barHeight, float panelHeight)
    {
        // The builder runs inside loadScreen() below, while the captured constructor arguments
        // still exist; the three pointers are null until then.
        e.registerScreen ("S", 1, [&] (engine::Screen& s) {
            panel = &s.createObject ("Panel");
            panel->addComponent<ui::Widget>().setSize (400, panelHeight);
            // A start other than 0 shows that the panel moves relative to where it began.
            panel->localPosition = { 0, 10, 0 };
            bar = &s.createObject ("Bar");
            bar->addComponent<ui::Widget>().setSize (40, barHeight);
            thumb = &bar->createChild ("Thumb");
            thumb->addComponent<ui::Widget>().setSize (40, 40);
            bar->addComponent<ui::Slider>().direction = ui::BarDirection::bottomToTop;
            auto& v = bar->addComponent<pads::VertBar>();
            v.panel = panel;
            v.thumb = thumb;
        });
        e.loadScreen (1);
        // Two frames are about 0.033 s, which covers the 0.01 s delay that the test below relies
        // on.
        e.tick (1.0 / 60.0);
        e.tick (1.0 / 60.0);
    }
};
} // namespace

// The rest position is 0.12 of the scroller's height above the panel's start; at value 1 the
// panel sits a quarter of its height above it and the thumb moves at most half the scroller's
// integer height.
TEST (VertBar, MovesThePanelAndItsThumb)
{
    struct Case { float barHeight, panelHeight, value, panelY, thumbY; };
    // The rest position is 10 + 0.12 * 201 = 34.12. At value 1 a panel 400 high rises by 400 / 4 =
    // 100 to 134.12 and the thumb moves the same 100; one 1000 high rises by 250 to 284.12 while
    // the thumb stops at 100. The odd height 201 tells a limit of 100 from 100.5, far outside the
    // tolerance of 0.001.
    const Case cases[] = {
        { 201, 400, 0.0f, 10 + 0.12f * 201, 0 },
        { 201, 400, 1.0f, 10 + 0.12f * 201 + 100, 100 },
        { 201, 1000, 1.0f, 10 + 0.12f * 201 + 250, 100 },    // the thumb stops at floor(201 / 2)
        { 201, 400, 0.5f, 10 + 0.12f * 201 + 50, 50 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.panelHeight) + " at " + std::to_string (c.value));
        Scroller sc (c.barHeight, c.panelHeight);
        auto& slider = *sc.bar->getComponent<ui::Slider>();
        EXPECT_EQ (slider.value(), 0.0f);                       // invoker ran after 0.01 s
        slider.setValue (c.value);
        if (c.value == 0.0f)
            sc.bar->getComponent<pads::VertBar>()->goBar();    // an unchanged value runs no change
        sc.e.tick (1.0 / 60.0);
        EXPECT_NEAR (sc.panel->localPosition.y, c.panelY, 1e-3f);
        EXPECT_NEAR (sc.thumb->localPosition.y, c.thumbY, 1e-3f);
    }
}

// The request button sets the key named like its target; the reset object serves it next frame.
TEST (Reset, TheCheckerAsksForTheResetOnTheNextFrame)
{
    TRAXELO_NEEDS (haveAssets(), "the generated assets");
    Screen s;
    auto& confirm = s.obj ("UI Root").createChild ("Confirm");
    auto& chk = confirm.addComponent<pads::checker>();
    chk.g = &s.obj ("ResetButton");
    s.press ("A1");
    s.frames (2);
    ASSERT_TRUE (s.get<pads::Player> ("A").isPlaying);
    chk.onClick();
    EXPECT_EQ (s.settings().getInt ("ResetButton"), 1);
    s.frame();
    EXPECT_EQ (s.settings().getInt ("ResetButton"), 0);
    EXPECT_FALSE (s.get<pads::Player> ("A").isPlaying);
}
