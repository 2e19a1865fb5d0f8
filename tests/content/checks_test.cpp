// The measurements behind the asset checks, on small signals whose answer is known: a seam
// check that cannot tell a cut waveform from a clean wrap, or a pitch estimate that is off by
// a few cents, would let broken assets through.
#include "checks.h"

#include <gtest/gtest.h>

namespace
{
constexpr double kPi = 3.14159265358979323846;

checks::Audio stereoOf (const std::vector<float>& mono)
{
    checks::Audio a;
    a.rate = 44100; a.channels = 2; a.frames = long (mono.size()); a.ok = true;
    for (float v : mono) { a.samples.push_back (v); a.samples.push_back (v); }
    return a;
}

std::vector<float> sine (double hz, long frames, double amp)
{
    std::vector<float> v (static_cast<size_t> (frames));
    for (long i = 0; i < frames; ++i) v[size_t (i)] = float (amp * std::sin (2.0 * kPi * hz * double (i) / 44100.0));
    return v;
}
} // namespace

TEST (SeamCheck, TellsACleanWrapFromACutWaveform)
{
    struct Case { const char* what; std::vector<float> signal; bool click; };
    // 441 Hz fits exactly 441 cycles into 44100 frames; 450 frames more end mid-cycle.
    std::vector<float> onset = sine (441.0, 44100, 0.0);
    for (long i = 0; i < 400; ++i)   // a percussive hit right at the loop start, with a 1 ms rise
        onset[size_t (i)] = float (std::sin (i * 0.9) * std::min (1.0, i / 44.0) * std::exp (-i / 120.0) * 0.8);
    std::vector<float> cut = sine (310.25, 44100, 0.5);   // ends near a crest
    std::fill (cut.begin(), cut.begin() + 2000, 0.0f);    // and the loop starts silent
    const Case cases[] = {
        { "whole cycles", sine (441.0, 44100, 0.5), false },
        { "cut mid-cycle", sine (441.0, 44100 + 25, 0.5), true },
        { "hit at the start after a quiet end", onset, false },
        { "sounding end cut into a silent start", cut, true },
        { "silence", std::vector<float> (4096, 0.0f), false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.what);
        double ratio = checks::wrapClickRatio (stereoOf (c.signal));
        EXPECT_EQ (ratio > 4.0, c.click) << "ratio " << ratio;
    }
}

TEST (PitchEstimate, ResolvesAFewCentsOnHarmonicTones)
{
    for (double detune : { 0.0, 6.0, -6.0 })
        for (double base : { 261.63, 440.0, 493.88 })
        {
            const double hz = base * std::pow (2.0, detune / 1200.0);
            std::vector<float> tone (44100);
            for (size_t i = 0; i < tone.size(); ++i)
            {
                double t = double (i) / 44100.0;
                tone[i] = float ((std::sin (2 * kPi * hz * t) + 0.5 * std::sin (4 * kPi * hz * t) + 0.3 * std::sin (6 * kPi * hz * t))
                                 * std::exp (-t * 2.0) * 0.4);
            }
            double est = checks::estimatePitch (tone, 44100);
            EXPECT_NEAR (checks::cents (est, base), detune, 0.5) << base << " Hz detuned by " << detune;
        }
}

TEST (PitchEstimate, FindsNothingInNoise)
{
    std::vector<float> noise (44100);
    uint32_t s = 12345;
    for (auto& v : noise) { s = s * 1664525u + 1013904223u; v = float ((s >> 8) / 8388608.0 - 1.0) * 0.3f; }
    EXPECT_EQ (checks::estimatePitch (noise, 44100), 0.0);
}
