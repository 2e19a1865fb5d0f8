// What a preset change costs the main thread with the factory presets: decoding a preset's 36
// files at once (`Cold`, the first load or a jump to a preset that was not preloaded) against
// taking over the next preset that was decoded on worker threads while the current one played
// (`Preloaded`, the preset button's usual step).
#include "pads/preset_library.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <thread>

namespace
{
const std::filesystem::path presets = std::filesystem::path (TRAXELO_ASSETS) / "presets";

void Cold (benchmark::State& state)
{
    pads::PresetScr bank;
    for (auto _ : state)
    {
        pads::PresetLibrary lib (presets, false);
        lib.fill (bank, 0);
        benchmark::DoNotOptimize (bank.loopsOf (0)[0]);
    }
    state.SetLabel ("24 loops and 12 one-shots decoded on the main thread");
}
BENCHMARK (Cold)->Unit (benchmark::kMillisecond);

void Preloaded (benchmark::State& state)
{
    pads::PresetScr bank;
    std::unique_ptr<pads::PresetLibrary> lib;
    for (auto _ : state)
    {
        state.PauseTiming();
        lib = std::make_unique<pads::PresetLibrary> (presets, true);
        lib->fill (bank, 0);                                  // starts decoding preset 1
        std::this_thread::sleep_for (std::chrono::milliseconds (400));   // preset 0 plays meanwhile
        state.ResumeTiming();
        lib->fill (bank, 1);                                  // the press on the preset button
        benchmark::DoNotOptimize (bank.loopsOf (1)[0]);
    }
    state.SetLabel ("the next preset, decoded in the background");
}
BENCHMARK (Preloaded)->Unit (benchmark::kMillisecond)->Iterations (5);
} // namespace

BENCHMARK_MAIN();
