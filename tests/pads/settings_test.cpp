// Pad sound settings: the first-run defaults, a second start, the start-up routine on every
// preset load, the reset, and the knobs' view of the defaults on the very first run.
#include "fixture.h"

#include <gtest/gtest.h>

using namespace padtest;

namespace
{
// Reads all 24 pads back from the settings. The fallback of -1 differs from the defaults of 1, 1
// and 0, so a missing key fails the comparison instead of passing for a default.
void expectDefaults (Instrument& in, const char* when)
{
    SCOPED_TRACE (when);
    for (int r = 0; r < 6; ++r)
        for (int l = 0; l < 4; ++l)
        {
            const auto p = padName (r, l);
            ASSERT_TRUE (in.settings().hasKey ("Volume_" + p)) << p;
            EXPECT_EQ (in.settings().getFloat ("Volume_" + p, -1), 1.0f) << p;
            EXPECT_EQ (in.settings().getFloat ("Pitch_" + p, -1), 1.0f) << p;
            EXPECT_EQ (in.settings().getFloat ("Pan_" + p, -1), 0.0f) << p;
        }
}
} // namespace

TEST (PadSettings, FirstRunWritesDefaultsAndASecondStartWritesNothing)
{
    Instrument in;
    EXPECT_EQ (in.settings().getInt ("FirstSettings"), 1);   // written while the screen was built
    in.frame();
    expectDefaults (in, "first run");

    in.settings().setFloat ("Volume_B2", 0.3f);
    in.settings().setFloat ("Pan_F4", -1.0f);
    in.settings().setFloat ("Pitch_A1", 1.4f);
    // The reload keeps the settings store, so FirstSettings is still 1. Three different keys on
    // three pads were changed, and one default written over them would show.
    in.engine().loadScreen (1);                               // the next start of the screen
    in.frame();
    EXPECT_FLOAT_EQ (in.settings().getFloat ("Volume_B2"), 0.3f);
    EXPECT_FLOAT_EQ (in.settings().getFloat ("Pan_F4"), -1.0f);
    EXPECT_FLOAT_EQ (in.settings().getFloat ("Pitch_A1"), 1.4f);
    // … and the knobs show the kept values.
    EXPECT_FLOAT_EQ (in.knob ("B2").value(), 0.3f);
}

TEST (PadSettings, KnobsSeeTheDefaultsOnTheFirstRunWhateverStartsFirst)
{
    // Each order gets its own Instrument, so the second pass is a first run as well.
    for (const bool knobsFirst : { false, true })
    {
        SCOPED_TRACE (knobsFirst ? "knobs start before the loader" : "loader starts first");
        Options o;
        o.knobsBeforeLoader = knobsFirst;
        Instrument in (o);
        in.frame();
        for (int r = 0; r < 6; ++r)
            for (int l = 0; l < 4; ++l)
                EXPECT_FLOAT_EQ (in.knob (padName (r, l)).value(), 1.0f) << padName (r, l);
    }
}

TEST (PadSettings, APresetLoadRunsTheStartUpRoutineAgain)
{
    Instrument in;
    in.frame();
    in.settings().setFloat ("Volume_C1", 0.4f);
    // The value 2 is a marker: only a run of the start-up routine during the preset load puts it
    // back to 0, while the kept 0.4 shows that the defaults were not written with it.
    for (auto* k : in.engine().findWithTag ("KrutilkaMain"))
        k->getComponent<pads::FillAmounter>()->knobtype = 2;
    in.press ("PresetButton");
    in.frame();
    for (auto* k : in.engine().findWithTag ("KrutilkaMain"))
        EXPECT_EQ (k->getComponent<pads::FillAmounter>()->knobtype, 0) << k->name();
    EXPECT_FLOAT_EQ (in.settings().getFloat ("Volume_C1"), 0.4f);   // no default rewritten
}

TEST (PadSettings, ResetWritesTheDefaultsOfEveryPad)
{
    Instrument in;
    in.frame();
    in.knob ("A3").knobtype = 1;
    in.knob ("A3").setValue (0.9f);
    in.knob ("E2").setValue (0.1f);
    in.settings().setFloat ("Pan_D4", 0.7f);
    // Reset has to create missing keys too. With Pitch_F1 gone, the check would read the fallback
    // -1 unless Reset wrote 1 again.
    in.settings().deleteKey ("Pitch_F1");
    in.obj ("UI Root").getComponent<pads::LoadingScript>()->Reset();
    expectDefaults (in, "after reset");
    EXPECT_EQ (in.knob ("A3").knobtype, 0);
    EXPECT_EQ (in.settings().getInt ("FirstSettings"), 1);
    // Neither routine touches a voice that is already playing.
}

TEST (PadSettings, DefaultsLeaveAPlayingRowAlone)
{
    Instrument in;
    in.frame();
    in.settings().setFloat ("Volume_B1", 0.5f);
    in.press ("B1");
    in.frame();
    // Reset stores 1 for B1, but the voice took 0.5 when the pad was pressed and keeps it. Stored
    // values reach the row at a press, so it changes to 1 only when B2 takes over.
    in.obj ("UI Root").getComponent<pads::LoadingScript>()->Reset();
    in.frame();
    EXPECT_FLOAT_EQ (in.voice ("B").volume(), 0.5f);
    in.press ("B2");
    in.frame();
    EXPECT_FLOAT_EQ (in.voice ("B").volume(), 1.0f);
}
