// What a running microphone capture costs the audio thread, per output block of 256 frames at
// 44.1 kHz: the offline mixer rendering a block with and without a capture fed from a file (the
// feed that `perform --mic-input` uses, run on the audio thread after every block), and the
// input device callback's share (writing one block into the capture buffer). Compare the
// times of one run: BM_RenderBlock/1 against BM_RenderBlock/0 is the feed's cost.
#include "engine/audio/audio.h"
#include "engine/audio/rt/capture_buffer.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>
#include <vector>

using namespace engine::audio;

namespace
{
constexpr int rate = 44100;
constexpr int block = 256;

std::vector<float> tone (double seconds)
{
    std::vector<float> s ((std::size_t) (seconds * rate));
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = 0.5f * (float) std::sin (2.0 * 3.14159265358979 * 1000.0 * (double) i / rate);
    return s;
}

std::filesystem::path writeTone()
{
    const auto path = std::filesystem::temp_directory_path() / ("traxelo-mic-bench-" + std::to_string (::getpid()) + ".wav");
    const auto s = tone (30.0);
    std::ofstream out (path, std::ios::binary);
    auto u32 = [&] (std::uint32_t v) { out.write (reinterpret_cast<const char*> (&v), 4); };
    auto u16 = [&] (std::uint16_t v) { out.write (reinterpret_cast<const char*> (&v), 2); };
    const auto bytes = (std::uint32_t) (s.size() * 4);
    out.write ("RIFF", 4); u32 (36 + bytes); out.write ("WAVEfmt ", 8); u32 (16);
    u16 (3); u16 (1); u32 (rate); u32 (rate * 4); u16 (4); u16 (32);
    out.write ("data", 4); u32 (bytes);
    out.write (reinterpret_cast<const char*> (s.data()), bytes);
    return path;
}

// Every iteration is one block: the Time column is the cost per block (a 256-frame block lasts
// 5.8 ms at 44.1 kHz); frames_per_second is how many frames it could do in a second of one core.
void perBlock (benchmark::State& state)
{
    state.counters["frames_per_second"] = benchmark::Counter ((double) state.iterations() * block, benchmark::Counter::kIsRate);
}

// The mixer with a microphone pad's voice playing a recording, with (1) or without (0) a capture
// running beside it.
void BM_RenderBlock (benchmark::State& state)
{
    const bool capturing = state.range (0) == 1;
    auto& sys = AudioSystem::instance();
    sys.startOffline (rate, block);
    const auto file = writeTone();
    sys.setMicrophoneFile (file.string());
    Voice pad;
    auto t = tone (20.0);
    pad.setClip (Clip::fromSamples (std::move (t), 1, rate, "RecordedSound"));
    pad.setLoop (true);
    pad.setGroup (Group::main);
    pad.play();
    std::shared_ptr<Capture> capture;
    if (capturing)
        capture = Microphone::start (Microphone::devices().front(), true, 20, rate);
    sys.renderFrames (block * 8);
    for (auto _ : state)
        sys.renderFrames (block);
    perBlock (state);
    if (capture != nullptr)
        capture->stop();
    pad.stop();
    sys.setMicrophoneFile ("");
    sys.shutdown();
    std::filesystem::remove (file);
}
BENCHMARK (BM_RenderBlock)->Arg (0)->Arg (1);

// The input device callback's work for one block: 256 samples into a 20 s looping buffer.
void BM_InputCallbackBlock (benchmark::State& state)
{
    rt::CaptureBuffer buffer ((std::int64_t) 20 * rate, rate, true);
    const auto input = tone ((double) block / rate + 0.01);
    for (auto _ : state)
    {
        buffer.write (input.data(), block);
        benchmark::ClobberMemory();
    }
    perBlock (state);
}
BENCHMARK (BM_InputCallbackBlock);
} // namespace

BENCHMARK_MAIN();
