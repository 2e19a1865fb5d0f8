// Loop rows and their pads: the state machine of a row, exclusivity of its pads, presses between
// fixed steps, the textures and progress indicators, the analytics names of pad presses.
#include "fixture.h"

#include <gtest/gtest.h>

using namespace padtest;

namespace
{
// The audio engine's view of a voice and of the clock after the last mixed block.
double clockPosition() { return audio::AudioSystem::instance().clock().position(); }
} // namespace

TEST (Rows, PressesBetweenFixedSteps)
{
    struct Case
    {
        const char* what;
        std::vector<std::vector<const char*>> steps;   // pads pressed before each fixed step
        const char* playing;                           // the row's playing pad, "" for none
        std::array<int, 4> settings;                   // "A1" … "A4" afterwards
    };
    const Case cases[] = {
        { "switch a pad on", { { "A1" } }, "A1", { 1, 0, 0, 0 } },
        { "another pad of a playing row takes over", { { "A1" }, { "A2" } }, "A2", { 0, 1, 0, 0 } },
        { "the playing pad again stops the row", { { "A1" }, { "A1" } }, "", { 0, 0, 0, 0 } },
        { "two presses on one pad cancel out", { { "A1" }, { "A2", "A2" } }, "A1", { 1, 0, 0, 0 } },
        { "two presses on a silent pad cancel out", { { "A3", "A3" } }, "", { 0, 0, 0, 0 } },
        { "two pads of a silent row: first in child order wins", { { "A3", "A2" } }, "A2", { 0, 1, 0, 0 } },
        { "four pads at once", { { "A4", "A3", "A2", "A1" } }, "A1", { 1, 0, 0, 0 } },
        { "back to the first loop", { { "A1" }, { "A2" }, { "A1" } }, "A1", { 1, 0, 0, 0 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Instrument in;
        in.frame();
        for (const auto& step : c.steps)
        {
            for (const char* p : step)
                in.press (p);
            in.fixedSteps (1);
            // A start requested by the press is served in the same fixed step.
            EXPECT_FALSE (in.row ('A').toStart);
        }
        in.frame();

        auto& row = in.row ('A');
        const std::string playing = c.playing;
        EXPECT_EQ (row.isPlaying, ! playing.empty());
        for (int l = 0; l < 4; ++l)
        {
            const auto name = padName (0, l);
            SCOPED_TRACE (name);
            auto& b = in.pad (name);
            EXPECT_EQ (in.settings().getInt (name), c.settings[(std::size_t) l]);
            EXPECT_EQ (b.fi, c.settings[(std::size_t) l]);
            const bool on = name == playing;
            EXPECT_EQ (in.obj (name).getComponent<ui::TextureWidget>()->texture(), on ? in.padOn : in.padOff);
            EXPECT_EQ (in.obj (name).child (0)->activeSelf(), on);
        }
        auto& v = in.voice ("A");
        EXPECT_EQ (v.isPlaying(), ! playing.empty());
        if (! playing.empty())
        {
            EXPECT_EQ (row.csound, &in.obj (playing));
            EXPECT_EQ (row.num, playing[1] - '1');
            EXPECT_EQ (v.clip(), in.bank().loopsOf (0)[(std::size_t) (playing[1] - '1')]);
            EXPECT_DOUBLE_EQ (v.position(), clockPosition());
        }
        // No other row moved.
        for (char r = 'B'; r <= 'F'; ++r)
            EXPECT_FALSE (in.row (r).isPlaying);
    }
}

TEST (Rows, EveryPadStartsOffAndShowsItsOffTexture)
{
    Instrument in;
    in.frame();
    in.settings().setInt ("C2", 1);     // a state left from an earlier run is not restored
    in.engine().loadScreen (1);
    in.frame();
    for (int r = 0; r < 6; ++r)
        for (int l = 0; l < 4; ++l)
        {
            const auto name = padName (r, l);
            EXPECT_EQ (in.settings().getInt (name, -1), 0) << name;
            EXPECT_EQ (in.obj (name).getComponent<ui::TextureWidget>()->texture(), in.padOff) << name;
        }
    EXPECT_EQ (in.row ('C').csound, &in.obj ("C1"));
    EXPECT_FALSE (in.row ('C').isPlaying);
}

TEST (Rows, StoppSwitchesTheRowOffButLeavesAStartRequest)
{
    Instrument in;
    in.frame();
    in.press ("B3");
    in.frame();
    ASSERT_TRUE (in.voice ("B").isPlaying());

    auto& row = in.row ('B');
    row.toStart = true;
    row.stopp();
    EXPECT_FALSE (row.isPlaying);
    EXPECT_TRUE (row.toStart);
    EXPECT_EQ (in.settings().getInt ("B3"), 0);
    EXPECT_EQ (in.pad ("B3").fi, 0);
    EXPECT_FALSE (in.obj ("B3").child (0)->activeSelf());
    EXPECT_EQ (in.obj ("B3").getComponent<ui::TextureWidget>()->texture(), in.padOff);
    // Resuming as the pause controller does: the row starts again in phase on its next step.
    row.isPlaying = true;
    row.toStart = true;
    in.frame();
    EXPECT_TRUE (in.voice ("B").isPlaying());
    EXPECT_DOUBLE_EQ (in.voice ("B").position(), clockPosition());
}

TEST (Rows, StarterShowsTheSkinOfEveryPad)
{
    Instrument in;
    in.frame();
    in.press ("D2");
    in.frame();
    auto newOn = ui::Texture::solid ("green on", 1, 1, { 0, 1, 0, 1 });
    auto newOff = ui::Texture::solid ("green off", 1, 1, { 0, 0.3f, 0, 1 });
    for (int l = 0; l < 4; ++l)
    {
        in.pad (padName (3, l)).OnTexture = newOn;
        in.pad (padName (3, l)).OffTexture = newOff;
    }
    in.row ('D').Starter();
    for (int l = 0; l < 4; ++l)
        EXPECT_EQ (in.obj (padName (3, l)).getComponent<ui::TextureWidget>()->texture(), l == 1 ? newOn : newOff);
}

TEST (Rows, SoundSettingsOfThePadAreAppliedWhenItStarts)
{
    Instrument in;
    in.frame();
    in.settings().setFloat ("Volume_E2", 0.25f);
    in.settings().setFloat ("Pitch_E2", 1.5f);
    in.settings().setFloat ("Pan_E2", -0.5f);
    in.press ("E2");
    in.frame();
    auto& v = in.voice ("E");
    EXPECT_FLOAT_EQ (v.volume(), 0.25f);
    EXPECT_FLOAT_EQ (v.pitch(), 1.5f);
    EXPECT_FLOAT_EQ (v.pan(), -0.5f);
    EXPECT_TRUE (v.loop());

    // A missing key reads as 0 in the row.
    in.settings().deleteKey ("Volume_E3");
    in.press ("E3");
    in.frame();
    EXPECT_FLOAT_EQ (v.volume(), 0.0f);
}

TEST (Rows, PadPressesAreReportedByKindOfSound)
{
    struct Case { const char* pad; const char* report; };
    const Case cases[] = {
        { "A1", "bDrum1" }, { "B2", "bTune2" }, { "C3", "bVox3" }, { "D4", "bBass4" },
        { "E1", "bPerc1" }, { "F4", "bBack4" }, { "G1", "" }, { "a1", "" }, { "A", "bDrum" }, { "", "" },
        { "F12", "bBack12" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (pads::padClickName (c.pad), c.report) << c.pad;

    Instrument in;
    in.frame();
    in.clicks.clear();
    in.press ("C3");
    in.press ("F4");
    EXPECT_EQ (in.clicks, (std::vector<std::string> { "bVox3", "bBack4" }));
}

TEST (Rows, SetOffPrefsClearsThePad)
{
    Instrument in;
    in.frame();
    in.press ("A2");
    in.pad ("A2").SetOffPrefs();
    EXPECT_EQ (in.settings().getInt ("A2"), 0);
    EXPECT_EQ (in.pad ("A2").fi, 0);
    in.frame();
    EXPECT_FALSE (in.row ('A').isPlaying);   // the row never saw the press
}

TEST (Rows, APadWithoutAClipClearsItsStartRequestAndShowsNoProgress)
{
    Options o;
    o.editTables = [] (pads::PresetScr& bank) {
        bank.loopsOf (0)[4] = nullptr;      // B1
        bank.loopsOf (1)[0] = nullptr;      // A1 of preset 1: the cycle cannot be measured
    };
    Instrument in (o);
    in.frame();
    in.press ("B1");
    in.fixedSteps (1);
    auto& row = in.row ('B');
    EXPECT_TRUE (row.isPlaying);
    EXPECT_FALSE (row.toStart);
    EXPECT_EQ (in.voice ("B").clip(), nullptr);
    EXPECT_EQ (in.obj ("B1").getComponent<ui::TextureWidget>()->texture(), in.padOn);
    EXPECT_FALSE (in.obj ("B1").child (0)->activeSelf());
    in.frame();
    EXPECT_FALSE (in.voice ("B").isPlaying());

    // Another pad of the row still plays.
    in.press ("B2");
    in.frame();
    EXPECT_TRUE (in.voice ("B").isPlaying());
    EXPECT_TRUE (in.obj ("B2").child (0)->activeSelf());

    // Without loop 1 of row 0 the cycle has no length; rows still start, each wrapping at its
    // own clip's length.
    in.press ("PresetButton");
    in.frame();
    EXPECT_EQ (in.bank().T, 0.0f);
    EXPECT_TRUE (in.voice ("B").isPlaying());
}
