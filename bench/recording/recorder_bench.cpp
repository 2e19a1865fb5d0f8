// The mix recorder's costs: what the tap takes from the audio thread per block (against a plain
// copy of the same block, measured in the same run), and how fast the writer gets audio to disk.
#include "recording/mix_writer.h"
#include "recording/wav.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace
{
struct Scratch
{
    std::filesystem::path dir;
    Scratch()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "traxelo-bench-XXXXXX").string();
        dir = ::mkdtemp (tmpl.data());
    }
    ~Scratch() { std::filesystem::remove_all (dir); }
};

std::vector<float> noiseBlock (std::size_t frames)
{
    std::vector<float> b (frames * 2);
    std::uint32_t x = 12345;
    for (auto& s : b)
    {
        x = x * 1664525u + 1013904223u;
        s = static_cast<float> (static_cast<std::int32_t> (x)) / 2147483648.0f * 1.2f;   // some past full scale
    }
    return b;
}

// Baseline: copying the block, which the audio engine does anyway before it calls a tap.
void BM_CopyBlock (benchmark::State& state)
{
    const auto frames = static_cast<std::size_t> (state.range (0));
    const auto in = noiseBlock (frames);
    std::vector<float> out (in.size());
    for (auto _ : state)
    {
        std::memcpy (out.data(), in.data(), in.size() * sizeof (float));
        benchmark::DoNotOptimize (out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (state.iterations() * static_cast<std::int64_t> (frames));
}
BENCHMARK (BM_CopyBlock)->Arg (256)->Arg (2048);

// The tap while recording: convert the block into the ring. The writer thread drains the ring to
// a real file meanwhile, as in the app; a block that finds the ring full is dropped (counted).
void BM_TapRecording (benchmark::State& state)
{
    const auto frames = static_cast<std::size_t> (state.range (0));
    Scratch s;
    recording::MixWriter w;
    w.prepare (48000, static_cast<int> (frames), 4.0);
    std::string error;
    w.open (s.dir / "tap.wav", 48000, error);
    w.recOutput = true;
    const auto in = noiseBlock (frames);
    std::uint64_t blocks = 0;
    for (auto _ : state)
    {
        w.onBlock (in, 2);
        ++blocks;
        // Keep the ring from filling faster than a disk could take it: every 4 s of audio,
        // wait for the writer outside the timing.
        if (blocks * frames % (48000 * 3) < frames)
        {
            state.PauseTiming();
            while (w.framesWritten() + 48000 < blocks * frames - w.droppedBlocks() * frames)
                std::this_thread::yield();
            state.ResumeTiming();
        }
    }
    const double blockSeconds = static_cast<double> (frames) / 48000.0;
    state.counters["dropped"] = static_cast<double> (w.droppedBlocks());
    state.counters["block_s"] = blockSeconds;
    state.SetItemsProcessed (state.iterations() * static_cast<std::int64_t> (frames));
    w.close();
}
BENCHMARK (BM_TapRecording)->Arg (256)->Arg (2048);

// The tap while idle or suspended: one flag test.
void BM_TapIdle (benchmark::State& state)
{
    recording::MixWriter w;
    const auto in = noiseBlock (256);
    for (auto _ : state)
    {
        w.onBlock (in, 2);
        benchmark::ClobberMemory();
    }
}
BENCHMARK (BM_TapIdle);

// The file alone: appends of 64 KiB (about a third of a second of audio) to a new WAV file.
void BM_FileAppend (benchmark::State& state)
{
    Scratch s;
    std::vector<std::uint8_t> chunk (64 * 1024, 0x5a);
    int n = 0;
    recording::wav::File f;
    std::string error;
    f.create (s.dir / ("f" + std::to_string (n++) + ".wav"), 48000, error);
    for (auto _ : state)
    {
        f.append (chunk.data(), chunk.size());
        if (f.dataBytes() >= (256u << 20))      // start a new file every 256 MiB
        {
            state.PauseTiming();
            f.close();
            std::filesystem::remove (s.dir / ("f" + std::to_string (n - 1) + ".wav"));
            f.create (s.dir / ("f" + std::to_string (n++) + ".wav"), 48000, error);
            state.ResumeTiming();
        }
    }
    f.close();
    state.SetBytesProcessed (state.iterations() * static_cast<std::int64_t> (chunk.size()));
}
BENCHMARK (BM_FileAppend);

// The whole path: open, 4 s of 48 kHz audio through the tap in 256-frame blocks, close (which
// waits until the writer has put all of it on disk). "audio_x" is seconds of audio per second.
void BM_WriterThroughput (benchmark::State& state)
{
    Scratch s;
    recording::MixWriter w;
    w.prepare (48000, 256, 4.5);
    const auto in = noiseBlock (256);
    int n = 0;
    for (auto _ : state)
    {
        std::string error;
        const auto path = s.dir / ("t" + std::to_string (n++) + ".wav");
        w.open (path, 48000, error);
        w.recOutput = true;
        for (int b = 0; b < 48000 * 4 / 256; ++b)
            w.onBlock (in, 2);
        w.close();
        state.PauseTiming();
        std::filesystem::remove (path);
        state.ResumeTiming();
    }
    state.SetBytesProcessed (state.iterations() * 48000 * 4 * 4);
    state.counters["audio_x"] = benchmark::Counter (static_cast<double> (state.iterations()) * 4.0, benchmark::Counter::kIsRate);
}
BENCHMARK (BM_WriterThroughput)->Unit (benchmark::kMillisecond)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
