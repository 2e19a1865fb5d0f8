// The main thread's cost of the visualizers on the full main screen as the program builds it
// (factory presets, every row and one-shot playing, so that every loop pad's and one-shot's
// progress bar runs and the spectrum grid is lit): one frame with one fixed step with the grid
// and the bars running, against the same frame with them switched off, in one run, so their
// ratio (and difference) is what they cost. `...WithAudio` renders the frame's audio too, so the
// listener's spectrum is fresh every frame and its transform, which the grid's read does on the
// main thread, is counted (the audio render is the same in both halves). `...Drawn` draws each
// frame too, with the grid lit against the grid dark. `GridUpdate` is the grid's own frame alone.
#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/ui/ui.h"
#include "screens/screens.h"
#include "visualizer/mini_visualizer.h"
#include "visualizer/visualizer_init.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace
{
std::unique_ptr<engine::Engine> mainScreen()
{
    engine::EngineConfig cfg;
    cfg.memorySettings = true;
    cfg.logToFile = false;
    cfg.assetsDir = TRAXELO_ASSETS;
    auto e = std::make_unique<engine::Engine> (cfg);
    auto& sys = engine::audio::AudioSystem::instance();
    sys.shutdown();
    sys.startOffline (44100, 256);
    engine::ui::setScreenSize (*e, 1280, 720);
    screens::registerScreens (*e);
    e->loadScreen (1);
    e->tick (1.0 / 60.0);
    sys.renderFor (1.0 / 60.0);
    auto press = [&] (const std::string& name) {
        if (auto* o = e->find (name))
            for (auto& c : o->components())
                c->onPress (true);
    };
    for (const char* row : { "A", "B", "C", "D", "E", "F" })
        press (std::string (row) + "1");
    for (int k = 1; k <= 12; ++k)
        press ("S" + std::to_string (k));
    // A second of music, so that the grid's levels have risen.
    for (int i = 0; i < 60; ++i)
    {
        e->tick (1.0 / 60.0);
        sys.renderFor (1.0 / 60.0);
    }
    return e;
}

// Arg 1: the grid and the bars running; 0: both switched off.
void switchVisualizers (engine::Engine& e, bool on)
{
    e.visit ([on] (engine::SceneObject& o) {
        for (auto& c : o.components())
            if (dynamic_cast<visualizer::VisualizerInit*> (c.get()) != nullptr || dynamic_cast<visualizer::MiniVisualizer*> (c.get()) != nullptr)
                c->setEnabled (on);
    });
}

const char* label (bool on) { return on ? "grid and bars running" : "grid and bars off"; }

void MainScreenFrame (benchmark::State& state)
{
    auto e = mainScreen();
    switchVisualizers (*e, state.range (0) != 0);
    for (auto _ : state)
        e->tick (e->fixedDeltaTime());          // one fixed step and one frame
    state.SetLabel (label (state.range (0) != 0));
}
BENCHMARK (MainScreenFrame)->Arg (1)->Arg (0);

void MainScreenFrameWithAudio (benchmark::State& state)
{
    auto e = mainScreen();
    switchVisualizers (*e, state.range (0) != 0);
    auto& sys = engine::audio::AudioSystem::instance();
    for (auto _ : state)
    {
        e->tick (e->fixedDeltaTime());
        sys.renderFrames (441);                 // the fixed step's audio: a fresh spectrum
    }
    state.SetLabel (std::string (label (state.range (0) != 0)) + ", audio rendered");
}
BENCHMARK (MainScreenFrameWithAudio)->Arg (1)->Arg (0);

// The frame drawn as well, into a 1280 x 720 image as the renderer draws the window (with the
// grid lit: 240 more sprites than with it off, where the cells stay hidden).
void MainScreenFrameDrawn (benchmark::State& state)
{
    auto e = mainScreen();
    switchVisualizers (*e, state.range (0) != 0);
    if (state.range (0) == 0)
        e->visit ([] (engine::SceneObject& o) {
            if (auto* cell = o.getComponent<visualizer::VisualizerCell>())
                cell->setAlpha (0.0f);
        });
    for (auto _ : state)
    {
        e->tick (e->fixedDeltaTime());
        benchmark::DoNotOptimize (engine::ui::renderPixels (*e, 1280, 720));
    }
    state.SetLabel (std::string (label (state.range (0) != 0)) + ", drawn");
}
BENCHMARK (MainScreenFrameDrawn)->Arg (1)->Arg (0);

void GridUpdate (benchmark::State& state)
{
    auto e = mainScreen();
    auto* grid = e->findComponent<visualizer::VisualizerInit>();
    if (grid == nullptr)
    {
        state.SkipWithError ("no spectrum grid on the main screen");
        return;
    }
    for (auto _ : state)
        grid->update();
    state.SetLabel (std::to_string (grid->rows()) + " x " + std::to_string (grid->columns()) + " cells");
}
BENCHMARK (GridUpdate);
} // namespace

BENCHMARK_MAIN();
