/*
 * Runs the main screen on its own engine and couples it to the one shared audio system, which is
 * restarted offline for each Screen. The touch helpers end in frame(), which advances the engine
 * and then renders the same stretch of sound, so the samples gathered by the listener's tap stay
 * in step with the screen. Lookups throw when something is absent, which stops a test at the
 * cause. The free functions generate test clips and measure what was heard.
 */
#include "fixture.h"

#include "pads/calls_out.h"
#include "screens/screens.h"

#include <cmath>
#include <filesystem>
#include <stdexcept>

namespace fxtest
{
Screen::Screen()
{
    engine::EngineConfig cfg;
    cfg.memorySettings = true;
    cfg.logToFile = false;
    cfg.assetsDir = TRAXELO_ASSETS_DIR;
    eng = std::make_unique<engine::Engine> (cfg);
    ui::setScreenSize (*eng, 1280, 720);
    auto& sys = audio::AudioSystem::instance();
    // The audio system outlives a Screen, so state left by an earlier user is dropped before the
    // offline start.
    sys.shutdown();
    sys.startOffline (rate, 256);
    sys.mixer().resetParameters();
    left.reserve ((std::size_t) rate * 20);
    tap = sys.listener().subscribe ([this] (std::span<const float> block, int channels) {
        // Samples are interleaved; stepping by the channel count keeps the left one.
        for (std::size_t i = 0; i + 1 < block.size(); i += (std::size_t) channels)
            left.push_back (block[i]);
    });
    analytics = std::make_unique<testsupport::AnalyticsCapture> ([this] (const std::string& n) { clicks.push_back (n); });
    screens::registerScreens (*eng);
    eng->settings().setInt ("mainTutor", 1);     // the tour seen: its overlay would take the touches
    eng->loadScreen (1);
    frame();
}

Screen::~Screen()
{
    analytics.reset();
    auto& sys = audio::AudioSystem::instance();
    // The tap's callback captures this Screen and must be gone before `left` is destroyed.
    sys.listener().unsubscribe (tap);
    eng.reset();
    sys.shutdown();
}

engine::SceneObject& Screen::obj (const std::string& name) const
{
    auto* o = eng->findIncludingInactive (name);
    if (o == nullptr)
        throw std::runtime_error ("missing object " + name);
    return *o;
}

audio::Voice& Screen::voice (const std::string& name) const
{
    auto* s = obj (name).getComponent<audio::AudioSource>();
    if (s == nullptr)
        throw std::runtime_error ("no voice on " + name);
    return s->voice();
}

float Screen::param (const char* name)
{
    // NaN equals nothing, so a comparison with an unknown parameter fails.
    return audio::AudioSystem::instance().mixer().getParameter (name).value_or (NAN);
}

void Screen::down (const std::string& name)
{
    const auto at = ui::touchPoint (*eng, obj (name));
    if (! at)
        throw std::runtime_error (name + " cannot be touched now");
    // Remembered because drag() and up() continue from this point.
    finger = *at;
    ui::fingerDown (*eng, 0, finger);
    frame();
}

void Screen::up (const std::string&)
{
    // Lifts the finger wherever drag() left it; the name only helps the caller's text.
    ui::fingerUp (*eng, 0, finger);
    frame();
}

void Screen::drag (float dx, float dy, int steps)
{
    for (int i = 0; i < steps; ++i)
    {
        finger.x += dx / (float) steps;
        finger.y += dy / (float) steps;
        ui::fingerMove (*eng, 0, finger);
        frame();
    }
}

void Screen::frame()
{
    // Ticking first lets changes made in this frame be heard in its own sound.
    eng->tick (1.0 / 60.0);
    audio::AudioSystem::instance().renderFor (1.0 / 60.0);
}

void Screen::loop (const std::string& name, audio::ClipPtr clip)
{
    auto& v = voice (name);
    v.setClip (std::move (clip));
    v.setLoop (true);
    v.setVolume (1.0f);
    v.play();
}

audio::ClipPtr sine (double hz, double seconds, float amplitude)
{
    std::vector<float> s ((std::size_t) (seconds * rate));
    for (std::size_t n = 0; n < s.size(); ++n)
        s[n] = amplitude * (float) std::sin (2.0 * M_PI * hz * (double) n / rate);
    return audio::Clip::fromSamples (std::move (s), 1, rate, "sine");
}

audio::ClipPtr burst (double hz, double burstSeconds, double totalSeconds, float amplitude)
{
    std::vector<float> s ((std::size_t) (totalSeconds * rate), 0.0f);
    const auto n1 = (std::size_t) (burstSeconds * rate);
    // The rest stays silent: 0.5 s of 1 s fills 22050 of 44100 samples. A burst longer than the
    // clip is cut off.
    for (std::size_t n = 0; n < n1 && n < s.size(); ++n)
        s[n] = amplitude * (float) std::sin (2.0 * M_PI * hz * (double) n / rate);
    return audio::Clip::fromSamples (std::move (s), 1, rate, "burst");
}

double rms (const std::vector<float>& s, std::size_t from, std::size_t count)
{
    double sum = 0.0;
    std::size_t n = 0;
    for (std::size_t i = from; i < from + count && i < s.size(); ++i, ++n)
        sum += (double) s[i] * s[i];
    // Divides by the samples actually read, so a range running past the end is not diluted; an
    // empty one gives 0.
    return n > 0 ? std::sqrt (sum / (double) n) : 0.0;
}

bool haveAssets()
{
    return std::filesystem::exists (std::filesystem::path (TRAXELO_ASSETS_DIR) / "textures" / "orange");
}
} // namespace fxtest
