// The tilt control: the room level from the device's x acceleration, silenced on the frame after
// the tilt button switches it off, frozen when an effect is chosen, heard as the reverb's tail;
// the tilt panel and its indicator.
#include "fixture.h"

#include "fx/buttons.h"
#include "fx/names.h"
#include "shell/texturer.h"

#include "engine/core/log.h"
#include "support/needs.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace fxtest;

TEST (Tilt, RoomLevelFollowsTheXAcceleration)
{
    TRAXELO_NEEDS (haveAssets(), "the generated assets");
    struct Case { engine::Vec3 g; float level; };
    const Case cases[] = {
        { { 0, 0, -1 }, 0 },              // flat
        { { 1, 0, 0 }, -1600 },           // on its side
        { { -1, 0, 0 }, -1600 },
        { { 2.5f, 0, 0 }, -1600 },        // beyond 1 g: no lower than -1600
        { { -0.5f, 0.3f, -0.8f }, -800 },
    };
    Screen s;
    s.press ("SpinButton");
    EXPECT_TRUE (s.mixer().gyro);
    for (const auto& c : cases)
    {
        s.engine().input().setAcceleration (c.g);
        s.frame();
        EXPECT_FLOAT_EQ (Screen::param ("RoomLevel"), c.level) << c.g.x;
        EXPECT_FLOAT_EQ (s.mixer().q, c.level);
    }
}

TEST (Tilt, SwitchedOffTheReverbIsSilentOnTheNextFrame)
{
    TRAXELO_NEEDS (haveAssets(), "the generated assets");
    Screen s;
    s.engine().input().setAcceleration ({ 0.25f, 0, -1 });
    s.press ("SpinButton");
    EXPECT_FLOAT_EQ (Screen::param ("RoomLevel"), -400);
    s.down ("SpinButton");
    ui::fingerUp (s.engine(), 0, *ui::touchPoint (s.engine(), s.obj ("SpinButton")));
    EXPECT_FLOAT_EQ (Screen::param ("RoomLevel"), -400);      // the click is not served yet
    s.frame();
    EXPECT_FLOAT_EQ (Screen::param ("RoomLevel"), -10000);
    EXPECT_FALSE (s.mixer().gyro);
    EXPECT_FALSE (s.mixer().oncegyro);
    s.engine().input().setAcceleration ({ 0, 0, -1 });
    s.frames (3);
    EXPECT_FLOAT_EQ (Screen::param ("RoomLevel"), -10000);    // no longer follows the tilt
}

// Choosing an effect stops the tilt control in the mixer: the level stays where the tilt left
// it. The tilt button still shows on, so its next click turns it off (silence) and the one after
// that on again.
TEST (Tilt, AnEffectChosenFreezesTheLevelUntilTheButtonIsClickedTwice)
{
    TRAXELO_NEEDS (haveAssets(), "the generated assets");
    Screen s;
    s.press ("SpinButton");
    s.press ("GyroFrame");            // the tilt panel that opened with it goes away
    s.press ("FXbtnsprt");
    s.press ("FXEcho");
    EXPECT_FALSE (s.mixer().gyro);
    s.engine().input().setAcceleration ({ 1, 0, 0 });
    s.frames (5);
    EXPECT_FLOAT_EQ (Screen::param ("RoomLevel"), 0);
    auto& spin = s.get<fx::NewSynch_Scr> ("SpinButton");
    EXPECT_TRUE (spin.isOn);
    EXPECT_TRUE (s.get<shell::Texturer> ("SpinButton").fi);
    s.press ("SpinButton");
    EXPECT_FLOAT_EQ (Screen::param ("RoomLevel"), -10000);
    EXPECT_FALSE (spin.isOn);
    s.press ("SpinButton");
    EXPECT_FLOAT_EQ (Screen::param ("RoomLevel"), -1600);
    EXPECT_EQ (s.voice ("A").group(), Group::echo);            // the tilt leaves the routing alone
}

// The reverb heard: a short burst every second leaves a tail while the tilt is on and the device
// flat, and none once the tilt control is off.
TEST (Tilt, TheReverbTailIsHeardWhileTiltIsOn)
{
    TRAXELO_NEEDS (haveAssets(), "the generated assets");
    Screen s;
    const std::size_t start = s.heardFrames();
    s.loop ("A", burst (800, 0.05, 1.0));
    auto tailOfCycle = [&] (int k) {
        // 0.3 … 0.6 s into cycle k: the clip itself is silent there.
        return rms (s.heard(), start + (std::size_t) k * rate + rate * 3 / 10, rate * 3 / 10);
    };
    s.seconds (1.5);
    s.press ("SpinButton");           // flat: room level 0
    s.seconds (2.0);
    s.press ("SpinButton");           // off: -10000
    s.seconds (14.0);                 // the old tail rings out
    s.seconds (1.0);
    const double dry = tailOfCycle (0);
    const double wet = tailOfCycle (2);
    const double after = tailOfCycle (16);
    EXPECT_LT (dry, 1e-6);
    EXPECT_GT (wet, 0.005);
    EXPECT_LT (after, 1e-6);
}

TEST (Tilt, ForGyroLogsEveryLevel)
{
    TRAXELO_NEEDS (haveAssets(), "the generated assets");
    Screen s;
    std::vector<std::string> lines;
    const auto token = engine::log().subscribe ([&] (const engine::LogEntry& e) {
        if (e.text.starts_with ("gyrolast:"))
            lines.push_back (e.text);
    });
    s.press ("SpinButton");
    const auto afterClick = lines.size();
    EXPECT_EQ (afterClick, 0u);
    s.settings().setInt (fx::key::forGyro, 1);
    s.engine().input().setAcceleration ({ 0.5f, 0, 0 });
    s.frames (2);
    engine::log().unsubscribe (token);
    ASSERT_EQ (lines.size(), 2u);
    EXPECT_EQ (lines[0], "gyrolast:     -800");
}

// Switching the tilt on shows the tilt panel while its check is set and lights the indicator;
// the check button hides and restores the check (showing the panel again), a tap on the panel
// hides it.
TEST (Tilt, PanelAndIndicator)
{
    TRAXELO_NEEDS (haveAssets(), "the generated assets");
    Screen s;
    auto& indicator = s.obj ("GyroIndicator");
    auto& check = s.obj ("GyroIndicatorLight");
    EXPECT_FALSE (indicator.activeSelf());
    EXPECT_EQ (ui::alphaOf (s.obj ("GyroPanel")), 0.0f);
    EXPECT_TRUE (s.engine().input().gyroEnabled);
    s.press ("SpinButton");
    EXPECT_TRUE (indicator.activeSelf());
    EXPECT_EQ (ui::alphaOf (s.obj ("GyroPanel")), 1.0f);
    s.press ("GyroCheck");            // the check goes; the panel stays
    EXPECT_FALSE (check.activeSelf());
    EXPECT_EQ (ui::alphaOf (s.obj ("GyroPanel")), 1.0f);
    s.press ("GyroFrame");            // a tap on the panel hides it
    EXPECT_EQ (ui::alphaOf (s.obj ("GyroPanel")), 0.0f);
    s.press ("SpinButton");           // off
    EXPECT_FALSE (indicator.activeSelf());
    s.press ("SpinButton");           // on again: no check, so the panel stays hidden
    EXPECT_EQ (ui::alphaOf (s.obj ("GyroPanel")), 0.0f);
    EXPECT_EQ (std::count (s.clicks.begin(), s.clicks.end(), fx::click::spin), 3);
}

// The desktop's tilt keys move the simulated acceleration; the tilt control hears it.
TEST (Tilt, KeysTiltTheSimulatedDevice)
{
    TRAXELO_NEEDS (haveAssets(), "the generated assets");
    struct Step { int key; float x, level; };
    const Step steps[] = { { ']', 0.25f, -400 }, { ']', 0.5f, -800 }, { '[', 0.25f, -400 }, { '\\', 0.0f, 0 },
                           { '[', -0.25f, -400 } };
    Screen s;
    s.press ("SpinButton");
    for (const auto& st : steps)
    {
        s.engine().input().keyDown (st.key);
        s.frame();
        s.engine().input().keyUp (st.key);
        s.frame();
        EXPECT_FLOAT_EQ (s.engine().input().acceleration().x, st.x) << (char) st.key;
        EXPECT_FLOAT_EQ (Screen::param ("RoomLevel"), st.level) << (char) st.key;
    }
    for (int i = 0; i < 10; ++i)
    {
        s.engine().input().keyDown ('[');
        s.frame();
        s.engine().input().keyUp ('[');
    }
    EXPECT_FLOAT_EQ (s.engine().input().acceleration().x, -1.5f);
}
