#pragma once
// Helpers for the audio tests: an offline audio system per test, clips made from formulas, and
// measurements of what the listener hears.
#include "engine/audio/audio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace audiotest
{
using namespace engine::audio;

constexpr double pi = 3.14159265358979323846;

struct Format
{
    int rate;
    int block;
};
inline std::string formatName (const testing::TestParamInfo<Format>& info)
{
    // gtest accepts letters, digits and underscores in these names, so { 44100, 512 } becomes
    // 44100Hz_512.
    return std::to_string (info.param.rate) + "Hz_" + std::to_string (info.param.block);
}
// The table the listening tests run across: common rates, and odd block sizes.
inline const std::vector<Format> formats = { { 22050, 127 }, { 44100, 512 }, { 48000, 333 }, { 96000, 1024 } };

// Stereo output captured through the listener's tap.
struct Output
{
    std::vector<float> l, r;
    std::size_t size() const { return l.size(); }
};

class TapRecorder final
{
public:
    TapRecorder()
    {
        // The callback writes through this, so the recorder must stay at one address until its
        // destructor unsubscribes. That is why render moves the Output out and not the recorder.
        token = AudioSystem::instance().listener().subscribe ([this] (std::span<const float> s, int ch) {
            // Samples are interleaved and at least two channels are expected; stepping by ch lands
            // on the first channel of each frame, and l and r grow together.
            for (std::size_t i = 0; i + 1 < s.size(); i += (std::size_t) ch)
            {
                out.l.push_back (s[i]);
                out.r.push_back (s[i + 1]);
            }
        });
    }
    ~TapRecorder() { AudioSystem::instance().listener().unsubscribe (token); }
    Output out;

private:
    Listener::TapToken token;
};

// Renders `seconds` of output (whole frames) and returns what the tap saw.
inline Output render (double seconds)
{
    TapRecorder cap;
    auto& sys = AudioSystem::instance();
    sys.renderFrames ((std::int64_t) std::llround (seconds * sys.sampleRate()));
    return std::move (cap.out);
}

inline ClipPtr sine (double freq, double seconds, int rate, float amp = 0.5f, int channels = 1)
{
    const auto frames = (std::size_t) std::llround (seconds * rate);
    std::vector<float> s (frames * (std::size_t) channels);
    for (std::size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            s[i * (std::size_t) channels + (std::size_t) c] = amp * (float) std::sin (2.0 * pi * freq * (double) i / rate);
    return Clip::fromSamples (std::move (s), channels, rate, "sine");
}

// Deterministic white noise in -amp..amp.
inline ClipPtr noise (double seconds, int rate, float amp = 0.5f, std::uint32_t seed = 1, float sign = 1.0f)
{
    const auto frames = (std::size_t) std::llround (seconds * rate);
    std::vector<float> s (frames);
    std::uint32_t x = seed;
    for (auto& v : s)
    {
        x = x * 1664525u + 1013904223u;
        // The top 24 bits (0 to 16777215) fit a float exactly; dividing by 8388608 and subtracting
        // 1 gives -1 up to just under 1. The same seed with sign -1 gives the exact negative, so
        // two such clips can cancel.
        v = sign * amp * ((float) (x >> 8) / 8388608.0f - 1.0f);
    }
    return Clip::fromSamples (std::move (s), 1, rate, "noise");
}

inline double rms (const std::vector<float>& v, std::size_t from = 0, std::size_t to = (std::size_t) -1)
{
    to = std::min (to, v.size());
    double sum = 0;
    for (std::size_t i = from; i < to; ++i)
        sum += (double) v[i] * v[i];
    // An empty range, or a from beyond the end, gives 0 and not a division by zero.
    return to > from ? std::sqrt (sum / (double) (to - from)) : 0.0;
}

inline double db (double ratio) { return 20.0 * std::log10 (ratio); }

inline float maxAbs (const std::vector<float>& v, std::size_t from = 0, std::size_t to = (std::size_t) -1)
{
    to = std::min (to, v.size());
    float m = 0;
    for (std::size_t i = from; i < to; ++i)
        m = std::max (m, std::abs (v[i]));
    return m;
}

inline float maxStep (const std::vector<float>& v, std::size_t from = 1)
{
    float m = 0;
    // Starts at 1 or later because each step looks back at v[i - 1].
    for (std::size_t i = std::max<std::size_t> (from, 1); i < v.size(); ++i)
        m = std::max (m, std::abs (v[i] - v[i - 1]));
    return m;
}

// Starts the offline audio system for each test and puts the mixer back afterwards.
class OfflineTest : public testing::Test
{
protected:
    void startAudio (int rate, int block)
    {
        ASSERT_TRUE (AudioSystem::instance().startOffline (rate, block));
        AudioSystem::instance().mixer().resetParameters();
        AudioSystem::instance().mixer().setLimiter (true);
        AudioSystem::instance().listener().setPaused (false);
        AudioSystem::instance().clock().setPaused (false);
        AudioSystem::instance().clock().setLoopLength (0.0);
        AudioSystem::instance().clock().reset();
    }
    void TearDown() override { AudioSystem::instance().shutdown(); }
};

class FormatTest : public OfflineTest, public testing::WithParamInterface<Format>
{
protected:
    // These measure voices and groups to the sample: the master limiter (with its look-ahead
    // delay) has tests of its own.
    void SetUp() override
    {
        startAudio (GetParam().rate, GetParam().block);
        AudioSystem::instance().mixer().setLimiter (false);
    }
    int rate() const { return GetParam().rate; }
};
} // namespace audiotest
