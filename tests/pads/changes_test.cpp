// Changes a performer makes while the rows play, heard on rendered audio: switching a row to
// another loop and loading a preset make no step larger than the music's own, a one-shot
// pressed together with the preset button sounds, and a loud set stays within full scale.
#include "fixture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace padtest;

namespace
{
constexpr double twoPi = 6.283185307179586;
constexpr float rowLevel = 0.12f;

// A seamless 0.5 s loop: a sine with a whole number of cycles. Loop 1 of every row starts at
// phase 0 (as a loop starts on its beat); loop 2 starts a quarter cycle on, so that a switch
// between them at any moment would step.
audio::ClipPtr sineLoop (int cyclesPerLoop, double phase, float level, const std::string& name)
{
    std::vector<float> s ((std::size_t) rate / 2);
    for (std::size_t n = 0; n < s.size(); ++n)
        s[n] = level * (float) std::sin (twoPi * cyclesPerLoop * (double) n / (double) s.size() + phase);
    return audio::Clip::fromSamples (std::move (s), 1, rate, name);
}

void sineTables (pads::PresetScr& bank, float level)
{
    for (int p = 0; p < 8; ++p)
        for (int r = 0; r < 6; ++r)
            for (int l = 0; l < 4; ++l)
                bank.loopsOf (p)[(std::size_t) (r * 4 + l)] =
                    sineLoop (20 + 7 * r + 3 * l + 2 * p, l == 1 ? twoPi / 4 : 0.0, level, padName (r, l));
}

float maxStep (const std::vector<float>& heard, std::int64_t from, std::int64_t to)
{
    float m = 0.0f;
    from = std::max<std::int64_t> (from, 1);
    to = std::min<std::int64_t> (to, (std::int64_t) heard.size() / 2);
    for (std::int64_t n = from; n < to; ++n)
        for (int c = 0; c < 2; ++c)
            m = std::max (m, std::abs (heard[(std::size_t) (2 * n + c)] - heard[(std::size_t) (2 * (n - 1) + c)]));
    return m;
}

struct ChangeCheck
{
    float around = 0.0f;     // the largest step of the music before and after, summed
    float at = 0.0f;         // the largest step where the change is heard
};

// The change made in frame `frame` is heard from the first block of that frame's audio, the
// limiter's look-ahead later.
ChangeCheck check (Instrument& in, int frame, int outRate)
{
    const auto latency = (std::int64_t) audio::AudioSystem::instance().mixer().latencyFrames();
    const auto at = in.spans()[(std::size_t) frame].first + latency;
    const auto ms = [outRate] (double t) { return (std::int64_t) std::llround (t * outRate / 1000.0); };
    ChangeCheck c;
    c.around = maxStep (in.heard(), at - ms (100), at - ms (5)) + maxStep (in.heard(), at + ms (30), at + ms (130));
    c.at = maxStep (in.heard(), at - ms (5), at + ms (30));
    return c;
}
} // namespace

TEST (Changes, ALoopSwitchAndAPresetLoadWithAllRowsPlayingMakeNoStepBeyondTheMusicsOwn)
{
    for (const int outRate : { 22050, 48000, 96000 })
    {
        SCOPED_TRACE (std::to_string (outRate) + " Hz");
        Options o;
        o.outputRate = outRate;
        o.block = 333;
        o.editTables = [] (pads::PresetScr& bank) { sineTables (bank, rowLevel); };
        Instrument in (o);
        for (char row = 'A'; row <= 'F'; ++row)
            in.press (std::string (1, row) + "1");
        in.frames (25);
        in.press ("A2");               // frame 25: row A switches loops mid-cycle
        in.frames (25);
        in.press ("PresetButton");     // frame 50: every row restarts on the next preset
        in.frames (25);
        ASSERT_EQ (in.bank().Preset, 1);
        for (char row = 'A'; row <= 'F'; ++row)
            EXPECT_TRUE (in.voice (std::string (1, row)).isPlaying()) << row;

        const auto loopSwitch = check (in, 25, outRate);
        const auto presetLoad = check (in, 50, outRate);
        // A cut would step by up to a row's level (0.085 a side); the music's own steps are a
        // few thousandths.
        EXPECT_LT (loopSwitch.around, 0.03f);
        EXPECT_LE (loopSwitch.at, loopSwitch.around * 1.1f);
        EXPECT_LE (presetLoad.at, presetLoad.around * 1.1f);
        EXPECT_GT (loopSwitch.at, 0.0f);
    }
}

TEST (Changes, AOneShotPressedWithThePresetButtonSoundsItsNewClip)
{
    // In one frame, in either order: the bank loads the preset on the fixed step that follows.
    struct Case { const char* name; bool shotFirst; };
    for (const Case c : { Case { "shot, then preset", true }, Case { "preset, then shot", false } })
    {
        SCOPED_TRACE (c.name);
        Instrument in;
        in.frames (2);
        if (c.shotFirst) in.press ("S3");
        in.press ("PresetButton");
        if (! c.shotFirst) in.press ("S3");
        in.frames (1);
        ASSERT_EQ (in.bank().Preset, 1);
        auto& shot = in.voice ("S3");
        EXPECT_EQ (shot.clip(), in.bank().shotsOf (1)[2]);
        EXPECT_TRUE (shot.isPlaying());
        const auto from = in.heardFrames();
        in.frames (3);
        // The one-shot's clip (0.05, at constant power) is what is heard.
        EXPECT_NEAR (in.heard()[(std::size_t) (2 * (in.heardFrames() - 1))], 0.05f * (float) std::cos (M_PI / 4), 1e-4);
        EXPECT_GT (in.heardFrames(), from);
    }
}

TEST (Changes, AOneShotSoundingBeforeAPresetLoadFadesOut)
{
    Instrument in;
    in.press ("S3");
    in.frames (2);
    ASSERT_TRUE (in.voice ("S3").isPlaying());
    const auto before = in.heardFrames();
    in.press ("PresetButton");
    in.frames (3);
    EXPECT_FALSE (in.voice ("S3").isPlaying());
    // Down to silence along a fade: no step of the one-shot's whole level.
    float step = 0.0f;
    for (std::int64_t n = before + 1; n < in.heardFrames(); ++n)
        step = std::max (step, std::abs (in.heard()[(std::size_t) (2 * n)] - in.heard()[(std::size_t) (2 * (n - 1))]));
    EXPECT_LT (step, 0.001f);
    EXPECT_EQ (in.heard()[(std::size_t) (2 * (in.heardFrames() - 1))], 0.0f);
}

TEST (Changes, ALoudSetOfSixRowsAndTwelveOneShotsStaysWithinFullScale)
{
    Options o;
    o.editTables = [] (pads::PresetScr& bank) {
        sineTables (bank, 0.45f);
        for (int p = 0; p < 8; ++p)
            for (int k = 0; k < 12; ++k)
                bank.shotsOf (p)[(std::size_t) k] = sineLoop (100 + 13 * k, 0.0, 0.45f, "S" + std::to_string (k + 1));
    };
    Instrument in (o);
    for (char row = 'A'; row <= 'F'; ++row)
        in.press (std::string (1, row) + "1");
    for (int k = 1; k <= 12; ++k)
    {
        in.press ("S" + std::to_string (k));
        in.frame();
    }
    in.frames (20);
    float peak = 0.0f;
    for (float s : in.heard())
        peak = std::max (peak, std::abs (s));
    EXPECT_LE (peak, audio::Mixer::limiterCeiling);
    EXPECT_GT (peak, 0.9f);                     // the set is loud: it is held, not quiet
    // In 16 bits (as the render writes): no sample at full scale.
    EXPECT_LT (std::lrint (peak * 32768.0f), 32767);
}
