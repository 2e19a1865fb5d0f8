// The offline real-time factor of a 60 s performance of the main screen with every loop row and
// every one-shot pad playing (perform_60s.perform), rendered to a WAV file as
// `traxelo perform SCRIPT --render-to FILE` does: seconds performed per second of wall time.
#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/host/headless.h"
#include "engine/host/hooks.h"
#include "engine/ui/ui.h"
#include "screens/screens.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;

void Perform60sRenderedToWav (benchmark::State& state)
{
    static const bool installed = [] { engine::audio::installHostHooks(); engine::ui::install(); return true; }();
    (void) installed;
    std::ifstream in (TRAXELO_PERFORM_SCRIPT);
    std::stringstream text;
    text << in.rdbuf();
    std::vector<engine::host::ScriptLine> lines;
    std::string error;
    if (! engine::host::parseScript (text.str(), lines, error))
    {
        state.SkipWithError (error.c_str());
        return;
    }
    const auto dir = fs::temp_directory_path() / ("traxelo-bench-perform-" + std::to_string (::getpid()));
    fs::create_directories (dir);
    for (auto _ : state)
    {
        engine::host::PerformOptions opts;
        opts.renderTo = dir / "out.wav";
        opts.fresh = true;
        opts.dataDir = dir / "data";
        engine::EngineConfig cfg;
        cfg.dataDir = opts.dataDir;
        cfg.assetsDir = TRAXELO_ASSETS;
        cfg.freshSettings = true;
        cfg.logToFile = false;
        engine::Engine eng (cfg);
        screens::registerScreens (eng);
        engine::host::HeadlessHost host (eng, opts);
        if (auto& ui = engine::uiHooks(); ui.setScreenSize)
            ui.setScreenSize (eng, opts.width, opts.height);
        eng.loadScreen (0);
        if (host.run (lines) != 0)
            state.SkipWithError ("the performance failed");
    }
    state.counters["realtime_factor"] = benchmark::Counter (60.0 * (double) state.iterations(), benchmark::Counter::kIsRate);
    state.counters["wav_bytes"] = (double) fs::file_size (dir / "out.wav");
    fs::remove_all (dir);
}
BENCHMARK (Perform60sRenderedToWav)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
