// The effect chain on rendered audio: where the pad voices play after start and after each
// switch, that each group sounds like its effect, that a voice plays on without a gap while its
// group changes, and the held low-pass with no effect chosen and with the filter.
#include "fixture.h"

#include "fx/names.h"
#include "support/needs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace fxtest;

namespace
{
const char* const padTags[] = { "ABC", "TopBtns", "fx" };

// Every pad voice's group, checked against one group.
void expectAllPadsIn (Screen& s, Group g)
{
    int voices = 0;
    for (const char* tag : padTags)
        for (auto* o : s.engine().findWithTag (tag))
            if (auto* src = o->getComponent<audio::AudioSource>())
            {
                ++voices;
                EXPECT_EQ (src->voice().group(), g) << o->name() << " in " << audio::groupName (src->voice().group());
            }
    EXPECT_GE (voices, 18);          // six rows and twelve one-shots at least
    }

// Smallest and largest RMS of 10 ms windows over a stretch of the output.
std::pair<double, double> windowRange (const std::vector<float>& s, std::size_t from, std::size_t to)
{
    const std::size_t w = rate / 100;
    double lo = 1e9, hi = 0.0;
    for (std::size_t i = from; i + w <= to; i += w / 2)
    {
        const double r = rms (s, i, w);
        lo = std::min (lo, r);
        hi = std::max (hi, r);
    }
    return { lo, hi };
}
} // namespace

TEST (Routing, AfterStartEveryPadPlaysIntoMainAndTheReverbIsSilent)
{
    TRAXELO_NEEDS (haveAssets(), "the generated assets");
    Screen s;
    expectAllPadsIn (s, Group::main);
    EXPECT_EQ (Screen::param ("RoomLevel"), -10000.0f);
    // The centre of the XY pad is where every effect starts.
    const std::pair<const char*, float> start[] = { { "Cut", 5150 }, { "Res", 0.575f }, { "Rate", 1 },
                                                    { "Depth", 0.5f }, { "Delay", 150 }, { "Decay", 0.15f } };
    for (auto [name, v] : start)
        EXPECT_FLOAT_EQ (Screen::param (name), v) << name;
}

// Each switch routes every pad into its group, and the group sounds like its effect compared
// with the same signal through the plain group.
TEST (Routing, EachSwitchIsHeardThroughItsGroup)
{
    TRAXELO_NEEDS (haveAssets(), "the generated assets");
    struct Case
    {
        const char* button;
        Group group;
        std::function<audio::ClipPtr()> clip;
        // Measure of the output after the switch (from, to in frames); true when the effect shows.
        // `start` is where the loop's first cycle began in the output; cycles are one second.
        std::function<bool (const std::vector<float>&, std::size_t, std::size_t, double plainRms, std::size_t start)> heard;
    };
    const Case cases[] = {
        // The filter starts at 5150 Hz, 24 dB per octave: a 12 kHz tone nearly vanishes.
        { "FXFilter", Group::filter, [] { return sine (12000, 1.0); },
          [] (const auto& o, std::size_t a, std::size_t b, double plain, std::size_t) { return rms (o, a, b - a) < 0.1 * plain; } },
        // The flanger's sweep beats against the dry tone: the level of a steady tone wobbles.
        { "FXFlanger", Group::flanger, [] { return sine (2000, 1.0); },
          [] (const auto& o, std::size_t a, std::size_t b, double, std::size_t) {
              const auto [lo, hi] = windowRange (o, a, b);
              return hi > 1.3 * lo; } },
        // The echo repeats a short burst 150 ms later at 0.15 of its level.
        { "FXEcho", Group::echo, [] { return burst (1000, 0.03, 1.0); },
          [] (const auto& o, std::size_t a, std::size_t, double, std::size_t start) {
              // The burst of the loop cycle that follows the switch, and its repeat.
              const std::size_t cycle = start + ((a - start) / rate + 1) * rate;
              const double first = rms (o, cycle, rate * 3 / 100);
              const double echo = rms (o, cycle + rate * 15 / 100, rate * 3 / 100);
              return first > 0.1 && std::abs (echo / first - 0.15) < 0.03; } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.button);
        Screen s;
        s.press ("FXbtnsprt");
        // The voice starts with the next rendered block.
        const std::size_t start = s.heardFrames();
        s.loop ("A", c.clip());
        s.seconds (1.0);
        s.press ("FXFilter");        // the plain group is heard after an effect is switched off
        s.press ("FXFilter");
        expectAllPadsIn (s, Group::plain);
        s.seconds (0.5);
        const std::size_t p0 = s.heardFrames();
        s.seconds (1.0);
        const double plain = rms (s.heard(), p0, s.heardFrames() - p0);
        ASSERT_GT (plain, 0.01);

        s.press (c.button);
        expectAllPadsIn (s, c.group);
        s.seconds (0.5);
        const std::size_t a = s.heardFrames();
        s.seconds (2.0);
        EXPECT_TRUE (c.heard (s.heard(), a, s.heardFrames(), plain, start));
    }
}

// A looping tone plays on through every change of group: no 10 ms window of the output falls
// silent, and the voice's position keeps advancing.
TEST (Routing, AVoicePlaysOnWithoutAGapWhileItsGroupChanges)
{
    TRAXELO_NEEDS (haveAssets(), "the generated assets");
    Screen s;
    s.press ("FXbtnsprt");
    s.loop ("A", sine (220, 1.0));
    s.seconds (0.5);
    const std::size_t from = s.heardFrames();
    const char* presses[] = { "FXFilter", "FXFlanger", "FXEcho", "FXEcho", "FXFilter", "FXFilter" };
    double lastPosition = -1.0;
    int wraps = 0;
    for (const char* p : presses)
    {
        s.press (p);
        for (int f = 0; f < 15; ++f)
        {
            s.frame();
            const double pos = s.voice ("A").position();
            if (pos < lastPosition)
                ++wraps;
            lastPosition = pos;
        }
        EXPECT_TRUE (s.voice ("A").isPlaying()) << p;
    }
    // The steady level of the tone through the plain group is 0.25 / sqrt 2; the flanger may
    // dip it by its comb, never near silence.
    const auto [lo, hi] = windowRange (s.heard(), from, s.heardFrames());
    EXPECT_GT (lo, 0.04);
    EXPECT_LT (hi, 0.5);
    EXPECT_LE (wraps, 2);             // 2.6 s of a 1 s loop: the position only wraps at its end
}

// Low-pass held with no effect chosen: the pads stay in the main group and the output does not
// change by a sample. With the filter chosen: into its low-passed twin while held, back on release.
TEST (Routing, LowPassHeldWithNoEffectAndWithTheFilter)
{
    TRAXELO_NEEDS (haveAssets(), "the generated assets");
    struct Case { bool filterOn; Group held, released; };
    const Case cases[] = { { false, Group::main, Group::main }, { true, Group::filterLP, Group::filter } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.filterOn ? "filter" : "no effect");
        Screen s;
        s.press ("FXbtnsprt");
        if (c.filterOn)
        {
            s.press ("FXFilter");
            s.pad().V_FX_biquad_sv ({ 1.0f, -1.0f });     // wide open: the tone passes the filter
        }
        s.press ("FXbtnsprt");
        // 3 kHz repeats every 147 samples: windows a multiple of that apart hold the same samples.
        s.loop ("A", sine (3000, 1.0));
        s.seconds (0.5);
        const std::size_t before = s.heardFrames();
        s.frames (6);
        s.down ("LowPassButton");
        EXPECT_EQ (s.settings().getInt (fx::key::lowPass), 1);
        s.frame();
        expectAllPadsIn (s, c.held);
        s.seconds (0.3);
        auto aligned = [before] (std::size_t at) { return before + (at - before + 146) / 147 * 147; };
        const std::size_t during = aligned (s.heardFrames());
        s.frames (7);
        const std::size_t n = 735 * 6;
        if (! c.filterOn)
        {
            double worst = 0.0;
            for (std::size_t i = 0; i < n; ++i)
                worst = std::max (worst, (double) std::abs (s.heard()[before + i] - s.heard()[during + i]));
            EXPECT_LT (worst, 1e-6);
        }
        else
        {
            // The twin's low-pass at 800 Hz, 24 dB per octave, takes a 3 kHz tone far down.
            EXPECT_LT (rms (s.heard(), during, n), 0.1 * rms (s.heard(), before, n));
        }
        s.up ("LowPassButton");
        EXPECT_EQ (s.settings().getInt (fx::key::lowPass), 0);
        s.frame();
        expectAllPadsIn (s, c.released);
        s.seconds (0.3);
        const std::size_t after = aligned (s.heardFrames());
        s.frames (7);
        EXPECT_NEAR (rms (s.heard(), after, n), rms (s.heard(), before, n), 0.02 * rms (s.heard(), before, n));
    }
}
