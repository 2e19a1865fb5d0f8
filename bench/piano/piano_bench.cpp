// The piano on the program's main screen (every panel of the layout, the factory presets and
// piano sets), as `traxelo` builds it:
//
// - PianoVoicesPerBlock: what one output block of 256 frames at 44.1 kHz costs the audio thread
//   with no piano voice sounding and with all twelve sounding (factory notes, looped so that they
//   sound for the whole run, at pitch 1.5 so that every voice resamples). `core_percent` is the
//   block's cost as a share of the block's own duration on one core; the difference of the two
//   runs is the piano's share.
// - MainThreadFrame: one frame with one fixed step, with the piano panel closed, open and idle,
//   open with twelve keys held and twelve voices sounding, and that last state with the piano's
//   components switched off (the rest of the screen's cost in that state).
#include "piano/keyboard.h"

#include "screens/screens.h"

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/ui/ui.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

namespace
{
namespace audio = engine::audio;
constexpr int rate = 44100, block = 256;

void pressObject (engine::SceneObject& o, bool down)
{
    for (auto& c : o.components())
        c->onPress (down);
}

struct Screen
{
    std::unique_ptr<engine::Engine> e;
    piano::A12KeysScr* keys = nullptr;
};

// The main screen; `open` opens the piano panel by its tool button, `voices` keys are held
// (each starting a voice), the pitch slider at 1.5.
Screen mainScreen (bool open, int voices)
{
    engine::EngineConfig cfg;
    cfg.memorySettings = true;
    cfg.logToFile = false;
    cfg.assetsDir = TRAXELO_ASSETS;
    Screen s;
    s.e = std::make_unique<engine::Engine> (cfg);
    auto& sys = audio::AudioSystem::instance();
    sys.shutdown();
    sys.startOffline (rate, block);
    engine::ui::setScreenSize (*s.e, 1280, 720);
    screens::registerScreens (*s.e);
    s.e->loadScreen (1);
    auto frame = [&] {
        s.e->tick (1.0 / 60.0);
        sys.renderFor (1.0 / 60.0);
    };
    frame();
    if (auto* board = s.e->findIncludingInactive ("12Keys"))
        s.keys = board->getComponent<piano::A12KeysScr>();
    if (open)
        if (auto* tool = s.e->find ("PianoButton"))
            pressObject (*tool, true);
    if (auto* pitch = s.e->findIncludingInactive ("PitchSlider/VerticalSliderB_slider"))
        pitch->getComponent<engine::ui::Slider>()->setValue (0.75f);        // pitch 1.5
    frame();
    for (int k = 0; k < voices && s.keys != nullptr; ++k)
        if (auto* key = s.keys->Obj_keys[(std::size_t) k])
            if (auto* area = key->find ("12Keys_key_collider2"))
                pressObject (*area, true);
    frame();
    frame();
    if (s.keys != nullptr)
        for (auto* v : s.keys->voices())
            if (v->voice()->clip() != nullptr)
                v->voice()->setLoop (true);         // keep sounding for the whole run
    frame();
    return s;
}

void PianoVoicesPerBlock (benchmark::State& state)
{
    auto s = mainScreen (true, (int) state.range (0));
    auto& sys = audio::AudioSystem::instance();
    int sounding = 0;
    for (auto* v : s.keys->voices())
        sounding += v->voice()->isPlaying() ? 1 : 0;
    const auto begin = std::chrono::steady_clock::now();
    for (auto _ : state)
        sys.renderFrames (block);
    const double spent = std::chrono::duration<double> (std::chrono::steady_clock::now() - begin).count();
    const double blockSeconds = (double) block / rate;
    state.counters["core_percent"] = 100.0 * spent / ((double) state.iterations() * blockSeconds);
    state.SetLabel (std::to_string (sounding) + " piano voices sounding");
    sys.shutdown();
}
BENCHMARK (PianoVoicesPerBlock)->Arg (0)->Arg (12)->Unit (benchmark::kMicrosecond);

void MainThreadFrame (benchmark::State& state)
{
    const int mode = (int) state.range (0);
    auto s = mainScreen (mode != 0, mode >= 2 ? 12 : 0);
    if (mode == 3)
        s.e->visit ([] (engine::SceneObject& o) {
            for (auto& c : o.components())
                if (dynamic_cast<piano::A12KeysScr*> (c.get()) || dynamic_cast<piano::A12KeysKeyScr*> (c.get())
                    || dynamic_cast<piano::A12KeysColliderScr*> (c.get()) || dynamic_cast<piano::A12KeysSounderScr*> (c.get())
                    || dynamic_cast<piano::A12KeysKeyboard*> (c.get()))
                    c->setEnabled (false);
        });
    for (auto _ : state)
        s.e->tick (s.e->fixedDeltaTime());          // one fixed step and one frame
    const char* labels[] = { "piano panel closed", "piano panel open", "open, 12 keys held and sounding",
                             "open and sounding, piano components off" };
    state.SetLabel (labels[mode]);
    audio::AudioSystem::instance().shutdown();
}
BENCHMARK (MainThreadFrame)->DenseRange (0, 3)->Unit (benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
