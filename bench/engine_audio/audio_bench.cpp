// The audio engine's budgets (checked here, not in tests): the full main screen of design.md §6
// (six looping stereo rows at pitches other than 1, twelve one-shots, twelve piano voices, one
// effect, the reverb, the recorder's tap and the spectrum read every frame) per output frame, as
// a share of a 256-frame block and as the offline real-time factor on one core; and each effect
// group alone, against the plain group in the same run.
#include "engine/audio/audio.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace engine::audio;

namespace
{
constexpr int rate = 44100;
constexpr int block = 256;

ClipPtr tone (double seconds, double freq, int channels)
{
    const auto frames = (std::size_t) (seconds * rate);
    std::vector<float> s (frames * (std::size_t) channels);
    std::uint32_t x = 1;
    for (std::size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
        {
            x = x * 1664525u + 1013904223u;
            s[i * (std::size_t) channels + (std::size_t) c] = 0.3f * (float) std::sin (6.2831853 * freq * (1 + 0.5 * c) * (double) i / rate)
                                                              + 0.05f * ((float) (x >> 8) / 8388608.0f - 1.0f);
        }
    return Clip::fromSamples (std::move (s), channels, rate);
}

void setCounters (benchmark::State& state, std::int64_t frames)
{
    const double seconds = (double) frames / rate;
    state.counters["ns_per_frame"] = benchmark::Counter ((double) frames * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // Audio seconds per CPU second, and the share of one core that real-time play would take.
    state.counters["realtime_factor"] = benchmark::Counter (seconds, benchmark::Counter::kIsRate);
    state.counters["core_percent_live"] = benchmark::Counter (seconds / 100.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The main screen at full load.
void fullLoad (benchmark::State& state)
{
    auto& sys = AudioSystem::instance();
    sys.startOffline (rate, block);
    std::vector<std::unique_ptr<Voice>> voices;
    const float rowPitch[6] = { 0.9f, 1.1f, 1.25f, 0.8f, 1.5f, 0.75f };
    std::vector<ClipPtr> loops, shots, keys;
    for (int i = 0; i < 6; ++i) loops.push_back (tone (4.0, 110.0 * (i + 1), 2));
    for (int i = 0; i < 12; ++i) shots.push_back (tone (0.3 + 0.05 * i, 200.0 + 50 * i, 2));
    for (int i = 0; i < 12; ++i) keys.push_back (tone (1.5, 261.6 * std::pow (2.0, i / 12.0), 1));
    sys.clock().setLoopLength (4.0);
    for (int i = 0; i < 30; ++i)
    {
        auto v = std::make_unique<Voice>();
        if (i < 6) { v->setClip (loops[(size_t) i]); v->setLoop (true); v->setPitch (rowPitch[i]); v->setGroup (Group::filter); }
        else if (i < 18) { v->setClip (shots[(size_t) i - 6]); v->setGroup (Group::filter); }
        else { v->setClip (keys[(size_t) i - 18]); v->setPitch (1.1f); }
        v->setPan (-0.8f + 0.05f * (float) i);
        voices.push_back (std::move (v));
    }
    sys.mixer().setParameter ("Cut", 2000);
    sys.mixer().setParameter ("RoomLevel", -600);
    std::vector<std::int16_t> recorded ((size_t) block * 2);
    const auto tap = sys.listener().subscribe ([&recorded] (std::span<const float> s, int) {
        for (std::size_t i = 0; i < s.size() && i < recorded.size(); ++i)
            recorded[i] = (std::int16_t) std::lrint (std::clamp (s[i], -0.95f, 0.95f) * 32767.0f);
    });
    for (int i = 0; i < 6; ++i) voices[(size_t) i]->playInPhase();
    std::int64_t frames = 0;
    int frame = 0;
    for (auto _ : state)
    {
        // One virtual frame: every voice sounding (one-shots and keys retriggered when done), the
        // spectrum of both channels read, then the frame's audio rendered.
        for (int i = 6; i < 30; ++i)
            if (! voices[(size_t) i]->isPlaying())
                voices[(size_t) i]->play();
        auto l = sys.listener().spectrum (0);
        auto r = sys.listener().spectrum (1);
        benchmark::DoNotOptimize (l);
        benchmark::DoNotOptimize (r);
        const auto before = sys.framesRendered();
        sys.renderFor (1.0 / 60);
        frames += sys.framesRendered() - before;
        ++frame;
    }
    setCounters (state, frames);
    sys.listener().unsubscribe (tap);
    voices.clear();
    sys.shutdown();
}
BENCHMARK (fullLoad)->Unit (benchmark::kMicrosecond)->MinTime (2.0);

// One looping stereo voice at pitch 1.2 through one group; the plain group is the baseline.
void oneGroup (benchmark::State& state)
{
    auto& sys = AudioSystem::instance();
    sys.startOffline (rate, block);
    const auto g = (Group) state.range (0);
    state.SetLabel (groupName (g));
    Voice v;
    v.setClip (tone (2.0, 220.0, 2));
    v.setLoop (true);
    v.setPitch (1.2f);
    v.setGroup (g);
    sys.mixer().setParameter ("RoomLevel", g == Group::main ? -600.0f : -10000.0f);
    v.play();
    std::int64_t frames = 0;
    for (auto _ : state)
    {
        sys.renderFrames (block * 16);
        frames += block * 16;
    }
    setCounters (state, frames);
    sys.shutdown();
}
BENCHMARK (oneGroup)->DenseRange (0, groupCount - 1)->Unit (benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
