/*
 * Runs the main screen with its piano against an offline audio system, so that tests can touch
 * keys and measure the resulting sound. The constructor sets up the engine, log capture, audio and
 * screen in that order. Finger calls then feed touches to the UI, and each frame() ticks the
 * engine and renders a stretch of audio. The listener callback appends that audio to one
 * interleaved stereo buffer, which the measuring methods read by absolute frame number.
 */
#include "fixture.h"

#include "screens/main_screen.h"
#include "screens/piano.h"

#include "engine/core/log.h"

#include <filesystem>
#include <numbers>
#include <stdexcept>

namespace pianotest
{
bool haveAssets()
{
    return std::filesystem::exists (std::filesystem::path (TRAXELO_ASSETS_DIR) / "piano" / "set1" / "01.wav");
}

audio::ClipPtr sine (double hz, double seconds, float a, std::string name)
{
    // Rounds to whole frames: 0.5 s at a rate of 48000 would give 24000 samples.
    const auto n = (std::size_t) std::llround (seconds * rate);
    std::vector<float> s (n);
    for (std::size_t i = 0; i < n; ++i)
        s[i] = a * (float) std::sin (2.0 * std::numbers::pi * hz * (double) i / rate);
    return audio::Clip::fromSamples (std::move (s), 1, rate, std::move (name));
}

Piano::Piano (Options o) : opts (std::move (o))
{
    engine::EngineConfig cfg;
    cfg.memorySettings = true;
    cfg.logToFile = false;
    cfg.assetsDir = TRAXELO_ASSETS_DIR;
    eng = std::make_unique<engine::Engine> (cfg);
    eng->app().isMobile = opts.mobile;
    // Subscribed before the screen loads, so errors logged while it is being built are collected
    // too.
    logToken = engine::log().subscribe ([this] (const engine::LogEntry& e) {
        if (e.level == engine::LogLevel::error)
            errors.push_back (e.text);
    });

    auto& sys = audio::AudioSystem::instance();
    // The audio system is one shared instance, so whatever ran before is shut down before the
    // offline start.
    sys.shutdown();
    sys.startOffline (rate, block);
    out.reserve ((std::size_t) rate * 2 * 30);
    // Only stereo blocks are kept, because the readers take sample 2 * i as the left channel of
    // frame i.
    tap_ = sys.listener().subscribe ([this] (std::span<const float> b, int channels) {
        if (channels == 2)
            out.insert (out.end(), b.begin(), b.end());
    });

    ui::setScreenSize (*eng, 1280, 720);
    eng->registerScreen ("Main", 1, [this] (engine::Screen& s) {
        screens::buildMainScreen (s);
        screens::attachPiano (s);
        if (opts.whileBuilding)
            opts.whileBuilding (s);
    });
    eng->loadScreen (1);
    if (opts.openPanel)
    {
        // As the piano's tool button shows it.
        ui::setAlpha (obj ("OneShotsPanel"), 0.0f);
        ui::setAlpha (obj ("PianoPanel"), 1.0f);
    }
    frame();
}

Piano::~Piano()
{
    // Both callbacks capture this object, so they are removed before its members go away. The
    // engine is destroyed while the audio system is still running.
    auto& sys = audio::AudioSystem::instance();
    sys.listener().unsubscribe (tap_);
    engine::log().unsubscribe (logToken);
    eng.reset();
    sys.shutdown();
}

engine::SceneObject& Piano::obj (const std::string& name) const
{
    auto* o = eng->findIncludingInactive (name);
    if (o == nullptr)
        throw std::runtime_error ("no object " + name);
    return *o;
}

piano::A12KeysScr& Piano::keyboard() const { return *obj ("12Keys").getComponent<piano::A12KeysScr>(); }
piano::A12KeysKeyScr& Piano::key (int index) const { return *keyboard().key (index); }
piano::changepiano& Piano::switcher() const { return *obj ("PianoPresetButton").getComponent<piano::changepiano>(); }
piano::A12KeysSounderScr& Piano::voice (int index) const { return *keyboard().voices().at ((std::size_t) index); }
pads::SliderMainScript& Piano::slider (const std::string& name) const { return *obj (name).getComponent<pads::SliderMainScript>(); }

void Piano::downAt (int finger, engine::Vec2 screen)
{
    fingerPos[finger] = screen;
    ui::fingerDown (*eng, finger, screen);
}

void Piano::down (int finger, const std::string& object)
{
    auto p = ui::touchPoint (*eng, obj (object));
    if (! p)
        throw std::runtime_error (object + " cannot be touched");
    downAt (finger, *p);
}

// The finger must already be down, since the path starts at its stored position. From x = 100 to x
// = 300 it visits 150, 200, 250 and 300.
void Piano::moveTo (int finger, const std::string& object)
{
    auto p = ui::touchPoint (*eng, obj (object));
    if (! p)
        throw std::runtime_error (object + " cannot be touched");
    // In steps, as a finger slides.
    const engine::Vec2 from = fingerPos[finger];
    for (int i = 1; i <= 4; ++i)
    {
        const float t = (float) i / 4.0f;
        ui::fingerMove (*eng, finger, { from.x + (p->x - from.x) * t, from.y + (p->y - from.y) * t });
    }
    fingerPos[finger] = *p;
}

void Piano::up (int finger) { ui::fingerUp (*eng, finger, fingerPos[finger]); }

void Piano::tap (const std::string& object)
{
    down (0, object);
    // A frame passes with the finger held, so the engine sees the press before the release.
    frame();
    up (0);
    frame();
}

void Piano::frame()
{
    eng->tick (1.0 / 60.0);
    audio::AudioSystem::instance().renderFrames (spanFrames);
}

// The range is cut at the end of what was heard, so the result can be shorter than count, or
// empty.
std::vector<float> Piano::left (std::int64_t first, std::int64_t count) const
{
    std::vector<float> l;
    for (std::int64_t i = first; i < first + count && i < heardFrames(); ++i)
        l.push_back (out[(std::size_t) (2 * i)]);
    return l;
}

// Correlates the left channel with a cosine and a sine at hz, so the tone's phase does not matter.
// For a sine of amplitude 0.5 over whole periods, re is about 0 and im about 0.25 n, which gives
// 0.5. Dividing by the frames actually read keeps a cut range from lowering the result.
double Piano::amplitudeAt (double hz, std::int64_t first, std::int64_t count) const
{
    double re = 0, im = 0;
    std::int64_t n = 0;
    for (std::int64_t i = first; i < first + count && i < heardFrames(); ++i, ++n)
    {
        const double ph = 2.0 * std::numbers::pi * hz * (double) i / rate;
        re += out[(std::size_t) (2 * i)] * std::cos (ph);
        im += out[(std::size_t) (2 * i)] * std::sin (ph);
    }
    return n > 0 ? 2.0 * std::sqrt (re * re + im * im) / (double) n : 0.0;
}
} // namespace pianotest
