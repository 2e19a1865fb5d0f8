// The main thread's cost of the pad engine with every loop row and every one-shot pad playing:
// one frame of updates alone, and one frame with one fixed step, on the small main screen of the
// pad tests (six rows of four pads, twelve one-shot pads, 24 knobs, the stutter and preset
// buttons). The audio is rendered once before timing; in the steady state the engine sends the
// audio nothing, so the mixer is left out of the timed loop. `PlainStep` is the same screen with
// the pad components' work left out (an engine tick of the tree alone), the baseline that the
// other figures are read against.
#include "fixture.h"

#include "screens/screens.h"

#include <benchmark/benchmark.h>

namespace
{
using padtest::Instrument;

std::unique_ptr<Instrument> allPlaying()
{
    auto in = std::make_unique<Instrument>();
    in->frame();
    for (int r = 0; r < 6; ++r)
        in->press (padtest::padName (r, r % 4));
    in->frame();
    for (int k = 1; k <= 12; ++k)
        in->press ("S" + std::to_string (k));
    in->frame();
    return in;
}

void FrameWithOneFixedStep (benchmark::State& state)
{
    auto in = allPlaying();
    auto& e = in->engine();
    for (auto _ : state)
        e.tick (e.fixedDeltaTime());            // one fixed step and one frame
    state.SetLabel ("6 rows and 12 one-shots playing");
}
BENCHMARK (FrameWithOneFixedStep);

void FrameOnly (benchmark::State& state)
{
    auto in = allPlaying();
    auto& e = in->engine();
    e.timeScale = 0.0f;                          // updates only, no fixed step
    for (auto _ : state)
        e.tick (e.fixedDeltaTime());
    state.SetLabel ("6 rows and 12 one-shots playing");
}
BENCHMARK (FrameOnly);

void StutterHeldFrame (benchmark::State& state)
{
    auto in = allPlaying();
    in->down ("SyncButton");
    auto& e = in->engine();
    e.timeScale = 0.0f;
    for (auto _ : state)
        e.tick (e.fixedDeltaTime());
    state.SetLabel ("frame updates while the stutter is held");
}
BENCHMARK (StutterHeldFrame);

void PlainStep (benchmark::State& state)
{
    auto in = allPlaying();
    auto& e = in->engine();
    // The same tree with every component switched off: the engine's own cost of a step.
    e.visit ([] (engine::SceneObject& o) { for (auto& c : o.components()) c->setEnabled (false); });
    for (auto _ : state)
        e.tick (e.fixedDeltaTime());
    state.SetLabel ("components disabled");
}
BENCHMARK (PlainStep);
// The whole main screen as the program builds it (every panel, label and button of the layout,
// with the factory presets), all rows and one-shots playing, against the same screen silent.
std::unique_ptr<engine::Engine> mainScreen (bool playing)
{
    engine::EngineConfig cfg;
    cfg.memorySettings = true;
    cfg.logToFile = false;
    cfg.assetsDir = TRAXELO_ASSETS;
    auto e = std::make_unique<engine::Engine> (cfg);
    auto& sys = engine::audio::AudioSystem::instance();
    sys.shutdown();
    sys.startOffline (44100, 256);
    screens::registerScreens (*e);
    e->loadScreen (1);
    e->tick (1.0 / 60.0);
    sys.renderFor (1.0 / 60.0);
    auto press = [&] (const std::string& name) {
        if (auto* o = e->find (name))
            for (auto& c : o->components())
                c->onPress (true);
    };
    if (playing)
    {
        for (int r = 0; r < 6; ++r)
            press (padtest::padName (r, r % 4));
        for (int k = 1; k <= 12; ++k)
            press ("S" + std::to_string (k));
    }
    e->tick (1.0 / 60.0);
    sys.renderFor (1.0 / 60.0);
    return e;
}

// Arg 0: silent; 1: all rows and one-shots playing; 2: playing, with the pad engine's own
// components switched off afterwards (what the rest of the screen costs in that state).
void MainScreenFrameWithOneFixedStep (benchmark::State& state)
{
    auto e = mainScreen (state.range (0) != 0);
    if (state.range (0) == 2)
        e->visit ([] (engine::SceneObject& o) {
            for (auto& c : o.components())
                if (dynamic_cast<pads::Player*> (c.get()) || dynamic_cast<pads::ScrButton*> (c.get())
                    || dynamic_cast<pads::fxB*> (c.get()) || dynamic_cast<pads::FillAmounter*> (c.get())
                    || dynamic_cast<pads::PresetScr*> (c.get()) || dynamic_cast<pads::TriggerScript*> (c.get())
                    || dynamic_cast<pads::LoadingScript*> (c.get()) || dynamic_cast<shell::Texturer*> (c.get()))
                    c->setEnabled (false);
        });
    for (auto _ : state)
        e->tick (e->fixedDeltaTime());
    const char* labels[] = { "silent", "all rows and one-shots playing", "playing, pad components off" };
    state.SetLabel (labels[state.range (0)]);
}
BENCHMARK (MainScreenFrameWithOneFixedStep)->Arg (0)->Arg (1)->Arg (2);
} // namespace

BENCHMARK_MAIN();
