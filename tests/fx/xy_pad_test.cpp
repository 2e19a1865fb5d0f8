// The XY pad and its switches: the parameters at the pad's corners and centre, the one-event lag
// of a drag, each effect's remembered handle position, switch exclusivity, and a touch on the pad
// with no effect on.
#include "fixture.h"

#include "fx/names.h"
#include "shell/texturer.h"
#include "support/needs.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace fxtest;

namespace
{
struct Params { const char* x; const char* y; };

Params paramsOf (const std::string& sw)
{
    if (sw == "FXFilter") return { "Cut", "Res" };
    if (sw == "FXFlanger") return { "Rate", "Depth" };
    return { "Delay", "Decay" };
}

// Opens the effects panel, switches `sw` on and puts a finger on the pad's centre.
void touchPadWith (Screen& s, const char* sw)
{
    s.press ("FXbtnsprt");
    s.press (sw);
    s.down ("FXPad");
}
} // namespace

// Drags far past a corner (the handle stays inside the pad), then one small move more: that
// event sends the corner, since the effect gets the handle's position from before each event.
TEST (XYPad, ParametersAtTheCornersAndTheCentre)
{
    TRAXELO_NEEDS (haveAssets(), "the generated assets");
    struct Case { const char* sw; float dx, dy; float x, y; };
    const Case cases[] = {
        { "FXFilter", -400, 400, 300, 0 },          // left, bottom
        { "FXFilter", 400, -400, 10000, 1.15f },    // right, top
        { "FXFilter", -400, -400, 300, 1.15f },     // left, top
        { "FXFlanger", -400, 400, 0, 0 },
        { "FXFlanger", 400, -400, 2, 1 },
        { "FXEcho", -400, 400, 0, 0 },
        { "FXEcho", 400, 0, 300, 0.15f },           // right edge: the longest delay
        { "FXEcho", 0, -400, 150, 0.3f },           // top edge: the strongest decay
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.sw) + " " + std::to_string (c.dx) + "," + std::to_string (c.dy));
        Screen s;
        touchPadWith (s, c.sw);
        s.drag (c.dx, c.dy, 4);
        s.drag (c.dx > 0 ? 2.0f : -2.0f, c.dy > 0 ? 2.0f : -2.0f);
        const auto p = paramsOf (c.sw);
        EXPECT_NEAR (Screen::param (p.x), c.x, 1e-3f * (1.0f + c.x));
        EXPECT_NEAR (Screen::param (p.y), c.y, 1e-4f);
        s.up ("FXPad");
    }
}

// Between the corners each parameter is linear in the handle's place: the handle is put at a
// quarter and three quarters of the way across (and up), and the next drag event sends it.
TEST (XYPad, ParametersAreLinearAcrossThePad)
{
    TRAXELO_NEEDS (haveAssets(), "the generated assets");
    struct Case { const char* sw; float fx, fy; float x, y; };   // fx, fy: -1 left or bottom, 1 right or top
    const Case cases[] = {
        { "FXFilter", -0.5f, 0.5f, 2725, 0.8625f },
        { "FXFilter", 0.5f, -0.5f, 7575, 0.2875f },
        { "FXFilter", 0.25f, 0.25f, 6362.5f, 0.71875f },
        { "FXFlanger", -0.5f, 0.5f, 0.5f, 0.75f },
        { "FXFlanger", 0.5f, -0.5f, 1.5f, 0.25f },
        { "FXEcho", -0.5f, 0.5f, 75, 0.225f },
        { "FXEcho", 0.5f, -0.5f, 225, 0.075f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.sw) + " at " + std::to_string (c.fx) + ", " + std::to_string (c.fy));
        Screen s;
        touchPadWith (s, c.sw);
        s.drag (0, -60);                    // the drag begins (it sends the centre)
        const auto dz = s.pad().dz;
        s.obj ("FXHandle").localPosition = { c.fx * dz.x, c.fy * dz.y, 0.0f };
        s.drag (1, 1);
        const auto p = paramsOf (c.sw);
        EXPECT_NEAR (Screen::param (p.x), c.x, 1e-4f * (1.0f + c.x));
        EXPECT_NEAR (Screen::param (p.y), c.y, 1e-5f);
        s.up ("FXPad");
    }
}

// The first drag event after launch sends the centred handle (the start values); the next ones
// follow the handle, one event behind it.
TEST (XYPad, TheFirstDragSendsTheCentreAndTheParametersTrailByOneEvent)
{
    TRAXELO_NEEDS (haveAssets(), "the generated assets");
    Screen s;
    touchPadWith (s, "FXFilter");
    s.mixer().biquad (1000, 0);
    s.drag (0, -60);                  // past the router's drag threshold: the first drag event
    EXPECT_FLOAT_EQ (Screen::param ("Cut"), 5150);
    EXPECT_FLOAT_EQ (Screen::param ("Res"), 0.575f);
    const float handleY = s.obj ("FXHandle").localPosition.y;
    EXPECT_GT (handleY, 0.0f);
    s.drag (0, -10);
    EXPECT_NEAR (Screen::param ("Res"), (handleY / s.pad().dz.y + 1.0f) * 0.575f, 1e-4f);
}

TEST (XYPad, FilterCornersAreHeard)
{
    TRAXELO_NEEDS (haveAssets(), "the generated assets");
    Screen s;
    s.loop ("A", sine (3000, 1.0));
    touchPadWith (s, "FXFilter");
    auto levelAt = [&] (float dx) {
        s.drag (dx, 0, 3);
        s.drag (dx > 0 ? 2.0f : -2.0f, 0);
        s.seconds (0.3);
        const auto from = s.heardFrames();
        s.seconds (0.3);
        return rms (s.heard(), from, s.heardFrames() - from);
    };
    const double open = levelAt (400);       // cut 10000 Hz
    const double closed = levelAt (-800);    // cut 300 Hz
    EXPECT_GT (open, 0.1);
    EXPECT_LT (closed, 0.01 * open);
}

// Each effect keeps its own handle position: switching effects moves the handle back to where it
// was left for that effect, without sending the parameters again.
TEST (XYPad, EachEffectRemembersItsHandle)
{
    TRAXELO_NEEDS (haveAssets(), "the generated assets");
    Screen s;
    touchPadWith (s, "FXFlanger");
    s.drag (400, -400, 3);
    s.drag (2, -2);
    s.up ("FXPad");
    const auto corner = s.obj ("FXHandle").localPosition;
    ASSERT_GT (corner.x, 100.0f);
    s.press ("FXEcho");
    EXPECT_EQ (s.obj ("FXHandle").localPosition.x, 0.0f);
    EXPECT_EQ (s.obj ("FXHandle").localPosition.y, 0.0f);
    EXPECT_FLOAT_EQ (Screen::param ("Rate"), 2.0f);     // the flanger keeps what it had
    s.press ("FXFlanger");
    EXPECT_EQ (s.obj ("FXHandle").localPosition.x, corner.x);
    EXPECT_EQ (s.obj ("FXHandle").localPosition.y, corner.y);
    EXPECT_EQ (s.pad().V_type, 1);
}

// Sequences of switch presses: at most one effect on, the pads in its group, its button and
// label lit and the others dark.
TEST (Switches, AtMostOneEffectIsOn)
{
    TRAXELO_NEEDS (haveAssets(), "the generated assets");
    struct Case { std::vector<const char*> presses; const char* on; Group group; int type; };
    const Case cases[] = {
        { { "FXFilter" }, "FXFilter", Group::filter, 2 },
        { { "FXFlanger" }, "FXFlanger", Group::flanger, 1 },
        { { "FXEcho" }, "FXEcho", Group::echo, 0 },
        { { "FXFlanger", "FXEcho" }, "FXEcho", Group::echo, 0 },
        { { "FXEcho", "FXFilter" }, "FXFilter", Group::filter, 2 },
        { { "FXFilter", "FXFilter" }, nullptr, Group::plain, 2 },        // the type stays
        { { "FXFilter", "FXFlanger", "FXFlanger" }, nullptr, Group::plain, 1 },
        { { "FXEcho", "FXFlanger", "FXFilter", "FXEcho" }, "FXEcho", Group::echo, 0 },
    };
    const char* const all[] = { "FXFilter", "FXFlanger", "FXEcho" };
    for (const auto& c : cases)
    {
        std::string trace;
        for (auto* p : c.presses)
            trace += std::string (p) + " ";
        SCOPED_TRACE (trace);
        Screen s;
        s.press ("FXbtnsprt");
        for (auto* p : c.presses)
            s.press (p);
        for (auto* b : all)
        {
            const bool lit = c.on != nullptr && std::string (b) == c.on;
            EXPECT_EQ (s.get<fx::FXSwitcher> (b).flag(), lit) << b;
            EXPECT_EQ (s.get<shell::Texturer> (b).fi, lit) << b;
            const auto colour = s.obj (b).find ("Label")->getComponent<ui::Label>()->colour;
            EXPECT_EQ (colour.r == 1.0f && colour.g == 1.0f && colour.b == 1.0f, ! lit) << b;
        }
        EXPECT_EQ (s.mixer().routed(), c.group);
        EXPECT_EQ (s.voice ("A").group(), c.group);
        EXPECT_EQ (s.pad().V_type, c.type);
        // The toggle and every switch report their click.
        std::vector<std::string> expected { "bFx_FX" }, got;
        for (auto* p : c.presses)
            expected.push_back (p == std::string ("FXFilter") ? fx::click::filter
                                : p == std::string ("FXFlanger") ? fx::click::flanger : fx::click::echo);
        for (const auto& n : s.clicks)
            if (n.ends_with ("_FX"))
                got.push_back (n);
        EXPECT_EQ (got, expected);
    }
}

// A touch on the pad switches the filter on only while no effect is on.
TEST (Switches, TouchingThePadWithNoEffectSwitchesTheFilterOn)
{
    TRAXELO_NEEDS (haveAssets(), "the generated assets");
    struct Case { const char* before; Group group; bool filterOn; };
    const Case cases[] = {
        { nullptr, Group::filter, true },
        { "FXFlanger", Group::flanger, false },
        { "FXEcho", Group::echo, false },
        { "FXFilter", Group::filter, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.before != nullptr ? c.before : "no effect");
        Screen s;
        s.press ("FXbtnsprt");
        if (c.before != nullptr)
            s.press (c.before);
        s.press ("FXPad");
        EXPECT_EQ (fx::FXSwitcher_Biquad::FXBiquad, c.filterOn);
        EXPECT_EQ (s.voice ("S1").group(), c.group);
    }
}
