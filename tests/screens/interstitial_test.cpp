// An interstitial over the program's main screen, rendered through the headless host as
// `traxelo perform` runs it, with the ads plug-in's callbacks sent to the ads facade as the phone
// sends them. Two runs of one performance (rows A and C): in one an interstitial is shown for a
// second. That run is silent while the ad is on screen and afterwards sounds exactly as the other,
// shifted by the ad's length: the performance paused in phase and came back. A performance the
// user had paused before the ad stays paused after it.
#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/host/headless.h"
#include "engine/host/hooks.h"
#include "engine/ui/ui.h"
#include "pads/player.h"
#include "pads/preset_scr.h"
#include "pause/pauser.h"
#include "screens/screens.h"
#include "shell/full_screen_banner_controller.h"
#include "support/needs.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;
constexpr int rate = 44100;
constexpr std::size_t fade = 64;     // the audio engine's declick fade on a pause and a resume, frames

bool haveAssets() { return fs::exists (fs::path (TRAXELO_ASSETS_DIR) / "presets" / "0" / "A1.wav"); }

struct Seen
{
    bool paused = false, bankPaused = false, byAd = false, aPlaying = false;
    double tau = -1.0;
};
std::map<std::string, Seen>& seen()
{
    static std::map<std::string, Seen> s;
    return s;
}

// "look LABEL": the pause control, the bank and row A now, kept under LABEL.
void addLookCommand()
{
    engine::host::HeadlessHost::addCommand ("look", [] (engine::host::HeadlessHost& h, const engine::host::ScriptLine& l, std::string&) {
        auto& e = h.engine();
        Seen s;
        if (auto* o = e.find ("PauseOverlay"))
            if (auto* p = o->getComponent<pausing::pauser>())
                s.paused = p->paused();
        if (auto* o = e.find ("PresetButton"))
            if (auto* b = o->getComponent<pads::PresetScr>())
            {
                s.bankPaused = b->pause;
                s.tau = b->tau();
            }
        if (auto* c = e.findComponent<shell::FullScreenBannerController>())
            s.byAd = c->pausedByAd();
        if (auto* a = e.find ("A"))
            if (auto* p = a->getComponent<pads::Player>())
                s.aPlaying = p->isPlaying;
        seen()[l.words[1]] = s;
        return true; }, 1, 1, true);
}

std::vector<float> perform (const fs::path& dir, const std::string& script)
{
    fs::create_directories (dir / "storage");
    addLookCommand();
    engine::audio::installHostHooks();
    engine::ui::install();
    std::vector<engine::host::ScriptLine> lines;
    std::string error;
    EXPECT_TRUE (engine::host::parseScript (script, lines, error)) << error;
    engine::host::PerformOptions opts;
    opts.renderTo = dir / "out.wav";
    opts.fresh = true;
    opts.dataDir = dir / "data";
    opts.storageRoots = { dir / "storage" };
    engine::EngineConfig cfg;
    cfg.dataDir = opts.dataDir;
    cfg.assetsDir = TRAXELO_ASSETS_DIR;
    cfg.storageRoots = opts.storageRoots;
    cfg.freshSettings = true;
    cfg.logToFile = false;
    {
        engine::Engine eng (cfg);
        screens::registerScreens (eng);
        engine::host::HeadlessHost host (eng, opts);
        engine::uiHooks().setScreenSize (eng, opts.width, opts.height);
        eng.settings().setInt ("mainTutor", 1);   // the tour seen: its overlay would cover the screen
        eng.loadScreen (0);          // the start-up screen starts the ads facade, then the main screen
        EXPECT_EQ (host.run (lines), 0);
    }
    auto r = engine::audio::loadClipNow ((dir / "out.wav").string());
    if (r.clip == nullptr)
        return {};
    return std::vector<float> (r.clip->samples().begin(), r.clip->samples().end());
}

bool silent (const std::vector<float>& s, std::size_t from, std::size_t to)
{
    for (std::size_t i = from; i < to && i < s.size(); ++i)
        if (s[i] != 0.0f)
            return false;
    return true;
}
std::size_t soundFrom (const std::vector<float>& s, std::size_t from)
{
    for (std::size_t f = from; 2 * f + 1 < s.size(); ++f)
        if (s[2 * f] != 0.0f || s[2 * f + 1] != 0.0f)
            return f;
    return s.size() / 2;
}
std::size_t silenceFrom (const std::vector<float>& s, std::size_t from)
{
    for (std::size_t f = from; 2 * f + 1 < s.size(); ++f)
        if (silent (s, 2 * f, 2 * f + 2 * 64))
            return f;
    return s.size() / 2;
}
std::size_t firstDifference (const std::vector<float>& x, const std::vector<float>& y, std::size_t from)
{
    for (std::size_t i = 2 * from; i < x.size() && i < y.size(); ++i)
        if (x[i] != y[i])
            return i / 2;
    return std::min (x.size(), y.size()) / 2;
}
float largestDifference (const std::vector<float>& x, std::size_t a, const std::vector<float>& y, std::size_t b, std::size_t n)
{
    float d = 0.0f;
    for (std::size_t i = 0; i < 2 * n && 2 * a + i < x.size() && 2 * b + i < y.size(); ++i)
        d = std::max (d, std::abs (x[2 * a + i] - y[2 * b + i]));
    return d;
}

const std::string shown = "message ZorEvents onAdEvent \"{\\\"bannerType\\\": \\\"interstitial\\\", \\\"event\\\": \\\"imp\\\"}\"\n";
const std::string closed = "message ZorEvents onAdEvent \"{\\\"bannerType\\\": \\\"interstitial\\\", \\\"event\\\": \\\"closed\\\"}\"\n";
} // namespace

TEST (Interstitial, PausesThePerformanceInPhaseAndBringsItBack)
{
    TRAXELO_NEEDS (haveAssets(), "the generated assets");
    testsupport::ScratchDir dir ("interstitial");
    const std::string common = "2.0 click A1\n2.0 click C2\n";
    seen().clear();
    const auto plain = perform (dir.path / "plain", common + "4.5 look plain\n5.0 quit\n");
    const auto ad = perform (dir.path / "ad", common +
        "2.6 " + shown +
        "2.7 look shown\n"
        "3.5 look still\n"
        "3.6 " + closed +
        "3.7 look back\n"
        "6.0 quit\n");
    ASSERT_FALSE (plain.empty());
    ASSERT_FALSE (ad.empty());

    auto& s = seen();
    EXPECT_TRUE (s["shown"].paused);
    EXPECT_TRUE (s["shown"].bankPaused);
    EXPECT_TRUE (s["shown"].byAd);
    EXPECT_DOUBLE_EQ (s["still"].tau, s["shown"].tau);       // the loop clock stands while the ad is shown
    EXPECT_FALSE (s["back"].paused);
    EXPECT_FALSE (s["back"].bankPaused);
    EXPECT_FALSE (s["back"].byAd);
    EXPECT_TRUE (s["back"].aPlaying);

    // Silent from the impression to the close, then the plain run shifted by the ad's length.
    // The ad also holds the whole audio output (the ads facade's pause), whose declick fade meets
    // the voices' own: the two runs line up to within that fade, and then frame for frame.
    const std::size_t pausedAt = firstDifference (ad, plain, 0);
    const std::size_t silentAt = silenceFrom (ad, pausedAt);
    const std::size_t resumedAt = soundFrom (ad, silentAt);
    EXPECT_GT (pausedAt, (std::size_t) (2.6 * rate));
    EXPECT_LT (pausedAt, (std::size_t) (2.65 * rate));
    EXPECT_LE (silentAt - pausedAt, 3 * fade);
    EXPECT_GT (resumedAt, (std::size_t) (3.6 * rate));
    EXPECT_LT (resumedAt, (std::size_t) (3.65 * rate));
    const std::size_t after = (std::size_t) (1.5 * rate), settle = 4 * fade;
    long shift = 0;
    float best = 1e9f;
    for (long k = -2 * (long) fade; k <= 2 * (long) fade; ++k)
        if (const float d = largestDifference (ad, resumedAt + settle, plain, (std::size_t) ((long) (pausedAt + settle) + k), after); d < best)
        {
            best = d;
            shift = k;
        }
    EXPECT_LT (best, 1e-6f) << "paused at frame " << pausedAt << ", resumed at " << resumedAt << ", best shift " << shift;
}

TEST (Interstitial, APerformanceThatWasPausedStaysPaused)
{
    TRAXELO_NEEDS (haveAssets(), "the generated assets");
    testsupport::ScratchDir dir ("interstitial-paused");
    seen().clear();
    const auto out = perform (dir.path / "run", std::string ("2.0 click A1\n") +
        "2.4 click PauseButton\n"
        "2.6 " + shown +
        "2.7 look shown\n"
        "3.0 " + closed +
        "3.1 look closed\n"
        "3.5 click PauseOverlay\n"
        "3.6 look resumed\n"
        "4.0 quit\n");
    ASSERT_FALSE (out.empty());
    auto& s = seen();
    EXPECT_TRUE (s["shown"].paused);
    EXPECT_FALSE (s["shown"].byAd);               // the user's pause, not the ad's
    EXPECT_TRUE (s["closed"].paused);             // the closed ad leaves it paused
    EXPECT_TRUE (s["closed"].bankPaused);
    EXPECT_FALSE (s["resumed"].paused);           // the overlay brings it back
    EXPECT_TRUE (s["resumed"].aPlaying);
    EXPECT_GT (soundFrom (out, (std::size_t) (3.5 * rate)), (std::size_t) (3.5 * rate));
    EXPECT_TRUE (silent (out, 2 * (std::size_t) (2.5 * rate), 2 * (std::size_t) (3.5 * rate)));
}
