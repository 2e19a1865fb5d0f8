// The preset bank: start, stepping through the presets and the label, loading a preset while
// rows play, pause with a frozen clock, the pause request.
#include "fixture.h"

#include "engine/core/log.h"

#include <gtest/gtest.h>

using namespace padtest;

namespace
{
audio::LoopClock& loopClock() { return audio::AudioSystem::instance().clock(); }
} // namespace

TEST (Preset, StartLoadsTheEditorPresetAndReportsIt)
{
    Options o;
    o.openingPreset = 5;
    Instrument in (o);
    in.settings().setInt ("preset", 2);     // the preset of an earlier run is not restored
    in.settings().setInt ("toPause", 1);
    in.frame();
    auto& bank = in.bank();
    EXPECT_EQ (in.settings().getInt ("preset"), 5);
    EXPECT_EQ (in.settings().getInt ("toPause"), 0);
    EXPECT_FALSE (bank.pause);
    EXPECT_EQ (bank.Clip_loops, &bank.loopsOf (5));
    EXPECT_EQ (bank.Clip_shots, &bank.shotsOf (5));
    EXPECT_EQ (in.clicks, std::vector<std::string> { "bPreset" });
    EXPECT_EQ (Instrument::labelText (in.obj ("PresetButton/Label")), "Preset: Name 5");
    EXPECT_FLOAT_EQ (bank.T, 0.5f);
    EXPECT_DOUBLE_EQ (loopClock().loopLength(), 0.5);
    // Every row and one-shot pad holds its clip of the opening preset.
    for (int r = 0; r < 6; ++r)
    {
        auto& row = in.row ((char) ('A' + r));
        for (int l = 0; l < 4; ++l)
            EXPECT_EQ (row.ac[(std::size_t) l], bank.loopsOf (5)[(std::size_t) (r * 4 + l)]);
        EXPECT_EQ (in.voice (std::string (1, (char) ('A' + r))).clip(), row.ac[0]);
    }
    for (int k = 0; k < 12; ++k)
        EXPECT_EQ (in.voice ("S" + std::to_string (k + 1)).clip(), bank.shotsOf (5)[(std::size_t) k]);
}

TEST (Preset, EightStepsReturnToTheFirstPreset)
{
    Instrument in;
    in.frame();
    auto& bank = in.bank();
    for (int press = 1; press <= 8; ++press)
    {
        in.press ("PresetButton");
        in.fixedSteps (1);
        const int expected = press % 8;
        SCOPED_TRACE (press);
        EXPECT_EQ (bank.Preset, expected);
        EXPECT_EQ (in.settings().getInt ("preset"), expected);
        EXPECT_EQ (bank.Clip_loops, &bank.loopsOf (expected));
        EXPECT_EQ (Instrument::labelText (in.obj ("PresetButton/Label")), "Preset: Name " + std::to_string (expected));
    }
    EXPECT_EQ (in.clicks.size(), 9u);   // the start and every step report "bPreset"
}

TEST (Preset, RequestsOutsideTheEightPresets)
{
    struct Case { int requested; int afterPress; };
    // A request outside 0 … 7 keeps the tables and shows no preset name; the button then steps
    // on from it ((value + 1) mod 8 keeps the sign of the value).
    const Case cases[] = { { 9, 2 }, { 8, 1 }, { -3, -2 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.requested);
        Instrument in;
        in.frame();
        auto& bank = in.bank();
        in.settings().setInt ("preset", c.requested);
        in.fixedSteps (1);
        EXPECT_EQ (bank.Preset, c.requested);
        EXPECT_EQ (bank.Clip_loops, &bank.loopsOf (0));
        EXPECT_EQ (Instrument::labelText (in.obj ("PresetButton/Label")), "Preset: ");
        in.press ("PresetButton");
        EXPECT_EQ (in.settings().getInt ("preset"), c.afterPress);
    }
}

TEST (Preset, ALoadRestartsThePlayingRowsTogetherAtTheClocksStart)
{
    Instrument in;
    in.frame();
    in.press ("A2");
    in.press ("C1");
    in.press ("F4");
    in.frames (40);
    in.press ("F4");                          // F stops again
    in.frames (7);
    ASSERT_GT (loopClock().position(), 0.1);

    in.press ("PresetButton");
    in.frame();
    auto& bank = in.bank();
    const auto& loops = bank.loopsOf (1);
    // The load reset the clock and restarted the rows in the same block: the first block after
    // the load starts at clock 0, and every playing row is exactly at the clock's position.
    const auto& span = in.spans().back();
    EXPECT_EQ (span.clockAtEnd, span.count);
    struct Row { char row; int loop; bool playing; };
    for (const Row r : { Row { 'A', 1, true }, Row { 'B', 0, false }, Row { 'C', 0, true }, Row { 'F', 3, false } })
    {
        SCOPED_TRACE (r.row);
        auto& v = in.voice (std::string (1, r.row));
        EXPECT_EQ (in.row (r.row).isPlaying, r.playing);
        EXPECT_EQ (v.isPlaying(), r.playing);
        EXPECT_EQ (v.clip(), loops[(std::size_t) ((r.row - 'A') * 4 + r.loop)]);
        if (r.playing)
        {
            EXPECT_DOUBLE_EQ (v.position(), loopClock().position());
        }
    }
    // Pads keep their states across the load.
    EXPECT_EQ (in.settings().getInt ("A2"), 1);
    EXPECT_EQ (in.settings().getInt ("C1"), 1);
    EXPECT_EQ (in.settings().getInt ("F4"), 0);
}

TEST (Preset, PauseFreezesTheClockAndPadsStillStartAtIt)
{
    Instrument in;
    in.frame();
    in.press ("A1");
    in.frames (10);
    auto& bank = in.bank();
    bank.pause = true;
    in.frame();                               // the clock follows the flag on the next step
    const auto frozen = loopClock().frames();
    in.frames (20);
    EXPECT_EQ (loopClock().frames(), frozen);

    in.press ("B1");
    in.frame();
    // B entered at the frozen position and plays on from there; the clock stands still.
    const auto& span = in.spans().back();
    const double expected = std::fmod ((double) (frozen + span.count) / rate, 0.5);
    EXPECT_NEAR (in.voice ("B").position(), expected, 0.5 / rate);
    EXPECT_TRUE (in.voice ("B").isPlaying());
    EXPECT_EQ (loopClock().frames(), frozen);

    bank.pause = false;
    in.frame();
    EXPECT_GT (loopClock().frames(), frozen);
}

TEST (Preset, APauseRequestStopsEverythingOnce)
{
    Instrument in;
    in.frame();
    in.press ("A1");
    in.press ("S3");
    in.frames (3);
    bool logged = false;
    auto token = engine::log().subscribe ([&] (const engine::LogEntry& e) { logged = logged || e.text == "TO PAUSE"; });
    in.settings().setInt ("toPause", 1);
    in.frames (2);
    engine::log().unsubscribe (token);
    EXPECT_TRUE (logged);
    EXPECT_EQ (in.settings().getInt ("toPause"), 0);
    EXPECT_TRUE (in.bank().pause);
    EXPECT_TRUE (in.row ('A').isPlaying);     // kept, so that the row can be resumed
    EXPECT_FALSE (in.voice ("A").isPlaying());
    EXPECT_FALSE (in.voice ("S3").isPlaying());
}

TEST (Preset, SynchRestartsThePlayingRowsFromTheirBeginning)
{
    Instrument in;
    in.frame();
    in.press ("D1");
    in.frames (12);
    in.bank().Synch();
    in.frame();
    const auto& span = in.spans().back();
    EXPECT_NEAR (in.voice ("D").position(), (double) span.count / rate, 0.5 / rate);
    EXPECT_FALSE (in.voice ("E").isPlaying());
}
