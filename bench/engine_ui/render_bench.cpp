// One frame of the full main screen: the layout pass, a hit test, and rendering into an image at
// phone and desktop sizes. "frameShare" is the part of a 60 Hz frame (16.7 ms) that one call takes
// (1 = the whole frame), "perSecond" how many calls fit in a second.
#include "engine/core/engine.h"
#include "engine/ui/ui.h"
#include "screens/main_screen.h"

#include <benchmark/benchmark.h>

namespace
{
namespace ui = engine::ui;

struct Screen
{
    engine::Engine e { config() };
    static engine::EngineConfig config()
    {
        engine::EngineConfig c;
        c.memorySettings = true;
        c.logToFile = false;
        c.assetsDir = TRAXELO_ASSETS_DIR;
        return c;
    }
    Screen()
    {
        e.registerScreen ("Main", 1, [] (engine::Screen& s) { screens::buildMainScreen (s); });
        e.loadScreen (1);
        e.tick (1.0 / 60.0);
    }
};

void budget (benchmark::State& state)
{
    // Calls per second, and the share of a 60 Hz frame (16.7 ms) one call takes.
    state.counters["perSecond"] = benchmark::Counter (static_cast<double> (state.iterations()), benchmark::Counter::kIsRate);
    state.counters["frameShare"] = benchmark::Counter (static_cast<double> (state.iterations()) / 60.0,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_RenderFrame (benchmark::State& state)
{
    Screen s;
    const int w = static_cast<int> (state.range (0)), h = static_cast<int> (state.range (1));
    ui::renderPixels (s.e, w, h);       // warm the caches (tinted images, glyphs)
    for (auto _ : state)
        benchmark::DoNotOptimize (ui::renderPixels (s.e, w, h));
    budget (state);
}
BENCHMARK (BM_RenderFrame)->Args ({ 1280, 720 })->Args ({ 1920, 1080 })->Args ({ 2400, 1080 })->Unit (benchmark::kMillisecond);

void BM_LayoutPass (benchmark::State& state)
{
    Screen s;
    for (auto _ : state)
        ui::layout (s.e);
    budget (state);
}
BENCHMARK (BM_LayoutPass)->Unit (benchmark::kMicrosecond);

void BM_EngineFrame (benchmark::State& state)
{
    // A whole frame of the main screen without drawing: updates, tweens, anchors.
    Screen s;
    for (auto _ : state)
        s.e.tick (1.0 / 60.0);
    budget (state);
}
BENCHMARK (BM_EngineFrame)->Unit (benchmark::kMicrosecond);

void BM_HitTest (benchmark::State& state)
{
    Screen s;
    ui::setScreenSize (s.e, 1280, 720);
    const auto p = ui::touchPoint (s.e, *s.e.find ("C3"));
    for (auto _ : state)
        benchmark::DoNotOptimize (ui::hitTest (s.e, *p));
    budget (state);
}
BENCHMARK (BM_HitTest)->Unit (benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
