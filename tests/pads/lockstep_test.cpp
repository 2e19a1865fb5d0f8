// Lock-step on rendered audio. Every loop is noise of its own, so the mix of the playing rows is
// predictable only if every row is exactly at the loop clock's position: one frame off on a
// single row shows as a difference the size of the signal.
#include "fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using namespace padtest;

namespace
{
// What the main thread had told the audio when a frame's audio was rendered: which rows play
// which clip.
struct RowState
{
    bool playing = false;
    std::uint32_t seed = 0;         // of the voice's clip; 0 without one
    std::int64_t frames = 0;
    bool operator== (const RowState&) const = default;
};
using Snapshot = std::array<RowState, 6>;
using Seeds = std::map<const audio::Clip*, std::uint32_t>;

Snapshot snapshot (Instrument& in, const Seeds& seeds)
{
    Snapshot s;
    for (int r = 0; r < 6; ++r)
    {
        auto& row = in.row ((char) ('A' + r));
        auto& st = s[(std::size_t) r];
        st.playing = row.isPlaying;
        if (const auto& clip = in.voice (std::string (1, (char) ('A' + r))).clip())
        {
            st.seed = seeds.at (clip.get());
            st.frames = clip->frames();
        }
    }
    return s;
}

// A performance: at frame f, press these objects (a leading '+' puts a finger down, '-' lifts it).
using Script = std::multimap<int, std::string>;

struct Rendered
{
    std::vector<float> heard;
    std::vector<Instrument::Span> spans;
    std::vector<Snapshot> states;                 // per span
    std::int64_t latency = 0;                     // output frames behind the mix (the limiter)
};

Rendered perform (const Script& script, int frames, int block = 256)
{
    Rendered out;
    Options o;
    o.block = block;
    Instrument in (o);
    Seeds seeds;
    for (int p = 0; p < 8; ++p)
        for (int r = 0; r < 6; ++r)
            for (int l = 0; l < 4; ++l)
                seeds[in.bank().loopsOf (p)[(std::size_t) (r * 4 + l)].get()] = loopSeed (p, r, l);
    for (int f = 0; f < frames; ++f)
    {
        auto [first, last] = script.equal_range (f);
        for (auto it = first; it != last; ++it)
        {
            const auto& what = it->second;
            if (what[0] == '+')
                in.down (what.substr (1));
            else if (what[0] == '-')
                in.up (what.substr (1));
            else
                in.press (what);
        }
        in.frame();
        out.states.push_back (snapshot (in, seeds));
    }
    out.heard = in.heard();
    out.spans = in.spans();
    out.latency = audio::AudioSystem::instance().mixer().latencyFrames();
    return out;
}

// Compares the left channel with the model "every playing row at the clock's position", frame by
// frame. The first 441 frames after any change (a start, a stop, a new clip, a clock reset) are
// de-click ramps and crossfades (10 ms) and are left out. The heard mix runs the master
// limiter's look-ahead behind the model. `shiftRow` moves one row of the model by `shift` frames.
struct Match { double gain = 0.0, worst = 0.0; std::int64_t compared = 0; };

Match compare (const Rendered& r, int fromSpan, int shiftRow = -1, int shift = 0)
{
    constexpr int declick = 441;
    std::vector<double> model, heard;
    std::int64_t clockBefore = 0;
    const Snapshot* heardBefore = nullptr;     // the state of the last span that rendered frames
    for (std::size_t i = 0; i < r.spans.size(); ++i)
    {
        const auto& s = r.spans[i];
        if (s.count == 0)
            continue;                          // a frame shorter than a block renders nothing
        const bool reset = s.clockAtEnd != clockBefore + s.count;
        const std::int64_t resetAt = reset ? s.count - s.clockAtEnd : s.count;
        const bool changed = heardBefore == nullptr || reset || r.states[i] != *heardBefore;
        heardBefore = &r.states[i];
        for (std::int64_t k = 0; k < s.count; ++k)
        {
            if ((int) i < fromSpan || (changed && k < declick))
                continue;
            const std::int64_t clock = k >= resetAt ? k - resetAt : clockBefore + k;
            const std::int64_t pos = s.loopLength > 0 ? clock % s.loopLength : clock;
            double m = 0.0;
            for (int row = 0; row < 6; ++row)
            {
                const auto& st = r.states[i][(std::size_t) row];
                if (! st.playing || st.seed == 0)
                    continue;
                const std::int64_t frames = st.frames;
                std::int64_t p = (pos + (row == shiftRow ? shift : 0)) % frames;
                if (p < 0)
                    p += frames;
                m += noise (st.seed, p);
            }
            const auto at = (std::size_t) (2 * (s.first + k + r.latency));
            if (at >= r.heard.size())
                continue;
            model.push_back (m);
            heard.push_back (r.heard[at]);
        }
        clockBefore = s.clockAtEnd;
    }
    Match out;
    double mm = 0.0, mh = 0.0;
    for (std::size_t n = 0; n < model.size(); ++n)
    {
        mm += model[n] * model[n];
        mh += model[n] * heard[n];
    }
    out.gain = mm > 0.0 ? mh / mm : 0.0;
    for (std::size_t n = 0; n < model.size(); ++n)
        out.worst = std::max (out.worst, std::abs (heard[n] - out.gain * model[n]));
    out.compared = (std::int64_t) model.size();
    return out;
}
} // namespace

TEST (LockStep, EveryPlayingRowIsAtTheClocksPositionToTheFrame)
{
    // 0.5 s loops (30 frames of 1/60 s). Rows start at odd times, also many cycles later, are
    // switched off and on, change loops, go through a stutter and a preset change.
    const Script script = {
        { 3, "A1" }, { 17, "B2" }, { 51, "C3" }, { 200, "D4" }, { 231, "A1" }, { 262, "A1" },
        { 300, "E1" }, { 333, "+SyncButton" }, { 361, "-SyncButton" }, { 377, "F2" },
        { 401, "PresetButton" }, { 433, "B3" }, { 452, "C3" }, { 470, "C1" }, { 489, "PresetButton" },
        { 490, "D1" }, { 511, "F2" }, { 512, "F3" },
    };
    // Blocks shorter than a frame, of an odd length, and longer than a frame (frames that render
    // nothing and frames whose changes land together in the next block).
    for (const int block : { 256, 73, 1024 })
    {
        SCOPED_TRACE ("block " + std::to_string (block));
        const auto r = perform (script, 560, block);
        const auto m = compare (r, 0);
        ASSERT_GT (m.compared, 44100 * 8);
        // Constant-power pan at the centre, volume 1.
        EXPECT_NEAR (m.gain, std::cos (M_PI / 4), 1e-3);
        EXPECT_LT (m.worst, 1e-4);

        // The check would see a single row one frame off.
        for (int row : { 0, 3, 5 })
            for (int shift : { -1, 1 })
                EXPECT_GT (compare (r, 0, row, shift).worst, 0.01) << row << " shifted by " << shift;
    }
}

TEST (LockStep, RowsStartedLateSoundExactlyAsRowsStartedTogether)
{
    const Script late = { { 3, "A1" }, { 17, "B2" }, { 51, "C3" }, { 200, "D4" }, { 263, "E1" }, { 301, "F3" } };
    const Script together = { { 3, "A1" }, { 3, "B2" }, { 3, "C3" }, { 3, "D4" }, { 3, "E1" }, { 3, "F3" } };
    const auto a = perform (late, 420);
    const auto b = perform (together, 420);
    ASSERT_EQ (a.heard.size(), b.heard.size());
    // From the span after the last start on, the two are the same, sample for sample: equal up
    // to the rounding of a float sum taken in another voice order (the mixer's voice slots are
    // reused in any order), far below one step of the 16-bit output.
    const auto from = (std::size_t) (2 * a.spans[302].first);
    double worst = 0.0;
    for (std::size_t n = from; n < a.heard.size(); ++n)
        worst = std::max (worst, (double) std::abs (a.heard[n] - b.heard[n]));
    EXPECT_LT (worst, 1.0e-6);
    EXPECT_GT (a.heard.size() - from, 44100u);
    // Before the last start they differ (F is missing in the late one).
    EXPECT_NE (a.heard[(std::size_t) (2 * a.spans[250].first)], b.heard[(std::size_t) (2 * b.spans[250].first)]);
}
