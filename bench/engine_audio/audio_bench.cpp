// The audio engine's budgets (checked here, not in tests): the full main screen of design.md §6
// (six looping stereo rows at pitches other than 1, twelve one-shots, twelve piano voices, one
// effect, the reverb, the recorder's tap and the spectrum read every frame) per output frame, as
// a share of a 256-frame block and as the offline real-time factor on one core; and each effect
// group alone, against the plain group in the same run; the master limiter's cost per block (at
// rest and limiting, against a plain copy of the block) and a clip change's crossfade (a voice
// changing clips every block, against the same voice playing on).
#include "engine/audio/audio.h"
#include "engine/audio/rt/limiter.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <thread>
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

// The voices, effect and tap of the main screen at full load (the system already started).
struct FullScreen
{
    std::vector<std::unique_ptr<Voice>> voices;
    std::vector<std::int16_t> recorded = std::vector<std::int16_t> ((size_t) block * 2);
    Listener::TapToken tap = 0;

    FullScreen();
    ~FullScreen()
    {
        AudioSystem::instance().listener().unsubscribe (tap);
    }
    // One virtual frame of main-thread work: keep every voice sounding, read both spectra.
    void frame()
    {
        auto& sys = AudioSystem::instance();
        for (int i = 6; i < 30; ++i)
            if (! voices[(size_t) i]->isPlaying())
                voices[(size_t) i]->play();
        auto l = sys.listener().spectrum (0);
        auto r = sys.listener().spectrum (1);
        benchmark::DoNotOptimize (l);
        benchmark::DoNotOptimize (r);
    }
};

FullScreen::FullScreen()
{
    auto& sys = AudioSystem::instance();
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
    // The recorder's conversion, on the audio thread.
    tap = sys.listener().subscribe ([this] (std::span<const float> s, int) {
        for (std::size_t i = 0; i < s.size() && i < recorded.size(); ++i)
            recorded[i] = (std::int16_t) std::lrint (std::clamp (s[i], -0.95f, 0.95f) * 32767.0f);
    });
    for (int i = 0; i < 6; ++i) voices[(size_t) i]->playInPhase();
}

// Offline: one virtual frame of main-thread work, then its audio; with the master limiter (1,
// as the program runs) and without it (0). The full screen's mix goes past full scale, so the
// limiter works all along.
void fullLoad (benchmark::State& state)
{
    auto& sys = AudioSystem::instance();
    sys.startOffline (rate, block);
    sys.mixer().setLimiter (state.range (0) == 1);
    state.SetLabel (state.range (0) == 1 ? "limiter on" : "limiter off");
    std::int64_t frames = 0;
    {
        FullScreen screen;
        for (auto _ : state)
        {
            screen.frame();
            const auto before = sys.framesRendered();
            sys.renderFor (1.0 / 60);
            frames += sys.framesRendered() - before;
        }
    }
    setCounters (state, frames);
    sys.mixer().setLimiter (true);
    sys.shutdown();
}
BENCHMARK (fullLoad)->DenseRange (0, 1)->Unit (benchmark::kMicrosecond)->MinTime (2.0);

double threadCpuSeconds (int who)
{
    rusage u {};
    getrusage (who, &u);
    return (double) u.ru_utime.tv_sec + u.ru_stime.tv_sec + 1e-6 * (double) (u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

// Live: the null device plays the full screen at real-time pace for three seconds; the share of
// one core is the process's CPU time minus this (main) thread's, over the wall time.
void fullLoadLive (benchmark::State& state)
{
    auto& sys = AudioSystem::instance();
    for (auto _ : state)
    {
        sys.startRealtime (rate, block);
        double share = 0;
        {
            FullScreen screen;
            std::this_thread::sleep_for (std::chrono::milliseconds (200));
            const auto wall0 = std::chrono::steady_clock::now();
            const double all0 = threadCpuSeconds (RUSAGE_SELF), main0 = threadCpuSeconds (RUSAGE_THREAD);
            for (int f = 0; f < 180; ++f)
            {
                screen.frame();
                std::this_thread::sleep_for (std::chrono::microseconds (16667));
            }
            const double wall = std::chrono::duration<double> (std::chrono::steady_clock::now() - wall0).count();
            const double audio = (threadCpuSeconds (RUSAGE_SELF) - all0) - (threadCpuSeconds (RUSAGE_THREAD) - main0);
            share = 100.0 * audio / wall;
        }
        state.SetLabel (sys.usesNullDevice() ? "null device" : "device");
        sys.shutdown();
        state.counters["audio_thread_core_percent"] = share;
    }
}
BENCHMARK (fullLoadLive)->Iterations (1)->Unit (benchmark::kMillisecond);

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

// The master limiter on one 256-frame stereo block: 0 the block copied in only (the baseline),
// 1 the limiter at rest (the mix below the ceiling), 2 limiting (peaks at twice the ceiling, the
// gain moving all along). Every mode copies the block in from a prepared second of audio.
void limiterBlock (benchmark::State& state)
{
    const int mode = (int) state.range (0);
    state.SetLabel (mode == 0 ? "copy only" : mode == 1 ? "at rest" : "limiting");
    engine::audio::rt::MasterLimiter limiter;
    limiter.prepare (rate);
    const float level = mode == 2 ? 1.9f : 0.5f;
    constexpr int blocks = 172;
    std::vector<float> srcL ((size_t) (block * blocks)), srcR ((size_t) (block * blocks)), l ((size_t) block), r ((size_t) block);
    for (size_t n = 0; n < srcL.size(); ++n)
    {
        srcL[n] = level * (float) std::sin (0.0123 * (double) n) * (float) (0.6 + 0.4 * std::sin (0.0007 * (double) n));
        srcR[n] = level * (float) std::sin (0.0171 * (double) n);
    }
    int k = 0;
    for (auto _ : state)
    {
        std::copy_n (srcL.begin() + k * block, block, l.begin());
        std::copy_n (srcR.begin() + k * block, block, r.begin());
        k = k + 1 == blocks ? 0 : k + 1;
        if (mode != 0)
            limiter.process (l.data(), r.data(), block);
        benchmark::DoNotOptimize (l.data());
        benchmark::DoNotOptimize (r.data());
        benchmark::ClobberMemory();
    }
    state.counters["ns_per_block"] = benchmark::Counter ((double) state.iterations() * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (limiterBlock)->DenseRange (0, 2)->Unit (benchmark::kNanosecond);

// A looping stereo voice at pitch 1.1 on the plain group: 0 plays on, 1 changes between two clips
// at every 256-frame block (so a 10 ms crossfade is always running: the old clip's copied tail,
// the new clip's ramp). The difference is the crossfade's cost per block.
void clipChange (benchmark::State& state)
{
    auto& sys = AudioSystem::instance();
    sys.startOffline (rate, block);
    const bool changing = state.range (0) == 1;
    state.SetLabel (changing ? "a new clip every block" : "playing on");
    const ClipPtr clips[2] = { tone (4.0, 220.0, 2), tone (4.0, 330.0, 2) };
    sys.clock().setLoop (clips[0].get());
    Voice v;
    v.setClip (clips[0]);
    v.setLoop (true);
    v.setPitch (1.1f);
    v.setGroup (Group::plain);
    v.playInPhase();
    int which = 0;
    std::int64_t blocks = 0;
    for (auto _ : state)
    {
        if (changing)
        {
            CommandBatch batch;
            which = 1 - which;
            v.setClip (clips[which]);
            v.playInPhase();
        }
        sys.renderFrames (block);
        ++blocks;
    }
    state.counters["ns_per_block"] = benchmark::Counter ((double) blocks * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    sys.shutdown();
}
BENCHMARK (clipChange)->DenseRange (0, 1)->Unit (benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
