// The service bootstrap on the start-up screen, the quality setup by device memory, and the
// pause control around an ad in a rendered performance.
#include "services/custom_quality_setup.h"
#include "services/custom_resources_manager.h"
#include "services/statora.h"
#include "services/zor_events.h"
#include "services/zor_logger_console.h"
#include "services/zor_parse_json_config.h"

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/host/headless.h"
#include "engine/host/hooks.h"
#include "engine/ui/ui.h"
#include "screens/screens.h"
#include "support/log_capture.h"
#include "support/needs.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace
{
using services::CustomResourcesManager;

// Clears the state that the services keep in statics. That state outlives an Engine, so a case
// calls this before it builds one; otherwise the instance, flags or configuration error of the
// previous case would leak into the next.
void resetServices()
{
    services::ZorParseJsonConfig::resetForTests();
    CustomResourcesManager::resetForTests();
    services::ZorEvents::customCodeEnable = false;
}

// An assets folder of the factory configuration files and the given plug-in list.
fs::path assetsWith (const fs::path& dir, const std::vector<std::string>& plugins, bool validProject = true)
{
    // Also creates `dir` itself when it is missing, and an existing folder is no error. The copies
    // below overwrite, so calling this twice on one folder works.
    fs::create_directories (dir / "streaming");
    for (const char* f : { "zor_builds.txt", "zor_project.txt" })
        fs::copy_file (fs::path (TRAXELO_ASSETS_DIR) / "streaming" / f, dir / "streaming" / f, fs::copy_options::overwrite_existing);
    // Replaces the copied project file with truncated JSON and leaves the builds file valid. The
    // temporary stream closes at the end of the statement, so the text is on disk before an engine
    // reads it.
    if (! validProject)
        std::ofstream (dir / "streaming" / "zor_project.txt") << "{ \"project_info\": ";
    // With an empty list the CustomCode folder does not exist at all, so that case exercises a
    // missing folder and not an empty one.
    if (! plugins.empty())
        fs::create_directories (dir / "CustomCode");
    // The file name carries the plug-in's name: "ZorEvents" becomes CustomCode/ZorEvents.txt.
    for (const auto& p : plugins)
        std::ofstream (dir / "CustomCode" / (p + ".txt")) << "x\n";
    return dir;
}

// An engine with the start-up screen at index 0 and the main screen at 1. The constructor loads
// screen 0 but runs no frame, so a test can still register a callback or change the bootstrap
// before its first tick.
struct Startup
{
    explicit Startup (const fs::path& assets)
    {
        resetServices();
        engine::EngineConfig cfg;
        cfg.memorySettings = true;
        cfg.logToFile = false;
        cfg.assetsDir = assets;
        eng = std::make_unique<engine::Engine> (cfg);
        // The builder runs on each load of screen 0 and stores the newest component in
        // `bootstrap`. It captures `this`, so the Startup must stay at one address while the
        // engine lives.
        eng->registerScreen ("SceneCustomCode", 0, [this] (engine::Screen& s) {
            bootstrap = &s.createObject ("SceneCustomCode").addComponent<CustomResourcesManager>();
        });
        eng->registerScreen ("Main", 1, [] (engine::Screen& s) { s.createObject ("UI Root"); });
        eng->loadScreen (0);
    }
    ~Startup()
    {
        // The engine must go first. Left to the member destructors, it would be destroyed after
        // resetServices, and its components would shut down on services already reset.
        eng.reset();
        resetServices();
    }
    std::unique_ptr<engine::Engine> eng;
    // Not owned: the component belongs to the engine, so the pointer is dead once `eng` is reset.
    CustomResourcesManager* bootstrap = nullptr;
};

TEST (Bootstrap, StartsTheListedPlugInsInFileNameOrderAndOpensTheMainScreenAtTheEndOfTheFirstFrame)
{
    testsupport::LogCapture log;
    Startup s (TRAXELO_ASSETS_DIR);
    bool ended = false;
    // Registered after the load and before the first tick, while the start-up has yet to run; the
    // callback must have fired by the end of that one frame.
    CustomResourcesManager::isInitPlugin ([&] { ended = true; });
    EXPECT_EQ (s.eng->screen().name(), "SceneCustomCode");
    s.eng->tick (1.0 / 60);
    EXPECT_EQ (s.eng->screen().name(), "Main");
    EXPECT_TRUE (ended);
    EXPECT_TRUE (CustomResourcesManager::isInit);
    // The parser heads the list and the others follow it. The single string with line breaks
    // checks order as well as presence.
    EXPECT_TRUE (log.contains ("CustomResourceManager: Starts with plugins:\nZorConfigsParser\nCustomQualitySetup\nStatora\nZorEvents\nZorLogger\n",
                               engine::LogLevel::info));
    s.eng->tick (1.0 / 60);
    // One live instance of each, all surviving the screen change, in custom-code mode.
    ASSERT_NE (services::ZorEvents::Instance, nullptr);
    ASSERT_NE (Statora::EventManager::Instance, nullptr);
    EXPECT_NE (services::ZorLoggerConsole::Instance, nullptr);
    EXPECT_TRUE (services::CustomQualitySetup::used);
    EXPECT_TRUE (services::ZorEvents::customCodeEnable);
    // The bootstrap's settings reach the plug-ins within a frame.
    s.bootstrap->zorEventsAutoPause = true;
    // The pointer still holds the first bootstrap here: only the builder of screen 0 assigns it,
    // and opening the main screen does not run that builder.
    s.bootstrap->statoraDebugMode = true;
    s.eng->tick (1.0 / 60);
    EXPECT_TRUE (services::ZorEvents::ccAutoPause);
    EXPECT_TRUE (Statora::EventManager::ccDebugMode);
    EXPECT_TRUE (services::ZorEvents::Instance->AutoPause);
    // A second bootstrap (the start-up screen loaded again) removes itself.
    auto* first = s.bootstrap;
    // This load runs the builder again, which overwrites `s.bootstrap` with the second component.
    // That is why the first one was saved in `first`; comparing with `s.bootstrap` would test the
    // wrong object.
    s.eng->loadScreen (0);
    s.eng->tick (1.0 / 60);
    EXPECT_EQ (CustomResourcesManager::Instance, first);
}

TEST (Bootstrap, AnEmptyOrUnknownPlugInListStillReachesTheMainScreen)
{
    // Both elements are spelled out as vectors because a range-for over a braced list needs one
    // common element type.
    for (const std::vector<std::string>& list : { std::vector<std::string> {}, std::vector<std::string> { "SomethingElse" } })
    {
        // Declared before the Startup and so destroyed after it: the folder outlasts the engine
        // that reads from it.
        const testsupport::ScratchDir dir ("traxelo-bootstrap-empty");
        testsupport::LogCapture log;
        Startup s (assetsWith (dir.path, list));
        s.eng->tick (1.0 / 60);
        EXPECT_EQ (s.eng->screen().name(), "Main");
        EXPECT_TRUE (CustomResourcesManager::isInit);
        // The parser is listed although no file names it, and the unknown name adds no entry of
        // its own.
        EXPECT_TRUE (log.contains ("CustomResourceManager: Starts with plugins:\nZorConfigsParser\n"));
        EXPECT_EQ (services::ZorEvents::Instance, nullptr);
    }
}

// Both plug-ins have a file in the folder, but the bootstrap's own switch for one of them is off.
// The switch must win over the file, and the other plug-in must start as usual.
TEST (Bootstrap, SwitchedOffPlugInsAreNotStarted)
{
    const testsupport::ScratchDir dir ("traxelo-bootstrap-off");
    testsupport::LogCapture log;
    const auto assets = assetsWith (dir.path, { "EventManager", "ZorEvents" });
    resetServices();
    engine::EngineConfig cfg;
    cfg.memorySettings = true;
    cfg.logToFile = false;
    cfg.assetsDir = assets;
    {
        // The inner block destroys the engine before the final resetServices, the same order as in
        // Startup's destructor.
        engine::Engine eng (cfg);
        eng.registerScreen ("SceneCustomCode", 0, [] (engine::Screen& sc) {
            // The switch is cleared as soon as the component exists, before the first tick makes
            // the bootstrap act on it.
            sc.createObject ("SceneCustomCode").addComponent<CustomResourcesManager>().enableStatora = false;
        });
        eng.registerScreen ("Main", 1, [] (engine::Screen&) {});
        eng.loadScreen (0);
        eng.tick (1.0 / 60);
        eng.tick (1.0 / 60);
        EXPECT_EQ (Statora::EventManager::Instance, nullptr);
        EXPECT_NE (services::ZorEvents::Instance, nullptr);
        EXPECT_TRUE (log.contains ("Starts with plugins:\nZorConfigsParser\nZorEvents\n"));
    }
    resetServices();
}

TEST (Bootstrap, AnInvalidConfigurationQuitsWithItsMessageAndStartsNothing)
{
    const testsupport::ScratchDir dir ("traxelo-bootstrap-invalid");
    Startup s (assetsWith (dir.path, { "ZorEvents" }, false));
    bool ended = false;
    CustomResourcesManager::isInitPlugin ([&] { ended = true; });
    // A valid start-up reaches the main screen in one frame, so three frames show that the failed
    // one is stopped and not merely late.
    for (int i = 0; i < 3; ++i)
        s.eng->tick (1.0 / 60);
    EXPECT_TRUE (s.eng->quitRequested());
    // Must be read while `s` is alive, because its destructor resets the parser that holds the
    // message.
    EXPECT_FALSE (services::ZorParseJsonConfig::configurationError().empty());
    EXPECT_EQ (s.eng->screen().name(), "SceneCustomCode");
    EXPECT_FALSE (ended);
    EXPECT_EQ (services::ZorEvents::Instance, nullptr);
}

//==================================================================================================
TEST (QualitySetup, TheDevicesMemoryPicksTheTier)
{
    // Memory in MB, then the expected quality level, texture limit and report text. A texture
    // limit of 0 is full size, 1 half and 2 a quarter.
    struct Case { int memory; int quality; int texture; const char* report; };
    // The factory tiers: 1024 MB (quality 0, a quarter of the texture size), 2048 (1, half), 4096 (2, full).
    const Case cases[] {
        { 800, 0, 2, "RAM: 800 Level 0" },
        { 1500, 1, 1, "RAM: 1500 Level 1" },
        { 2048, 2, 0, "RAM: 2048 Level 2" },       // a tier is taken only below its threshold
        { 4000, 2, 0, "RAM: 4000 Level 2" },
        { 9000, 2, 0, "RAM: 9000 Level 3" },       // above every tier: the last one
    };
    // The reported level counts the thresholds that the memory reaches. 1500 reaches 1024 but not
    // 2048, giving level 1 and the second tier. 9000 reaches all three, giving level 3, one past
    // the last index, so the settings come from the last tier.
    for (const auto& c : cases)
    {
        resetServices();
        engine::EngineConfig cfg;
        cfg.memorySettings = true;
        cfg.logToFile = false;
        cfg.assetsDir = TRAXELO_ASSETS_DIR;
        cfg.memoryMB = c.memory;                   // what --memory-mb sets
        engine::Engine eng (cfg);
        eng.registerScreen ("S", 0, [] (engine::Screen&) {});
        eng.loadScreen (0);
        // Added after the screen is loaded; the tick below gives the component its first frame, in
        // which it applies a tier.
        auto& q = eng.createObject ("CustomQualitySetup").addComponent<services::CustomQualitySetup>();
        eng.tick (1.0 / 60);
        EXPECT_EQ (eng.app().qualityLevel, c.quality) << c.memory;
        EXPECT_EQ (eng.app().textureLimit, c.texture) << c.memory;
        EXPECT_EQ (q.testInfo, c.report);
    }
}

TEST (QualitySetup, TiersAreSortedClampedAndCustomModeKeepsTheTextureLimit)
{
    resetServices();
    engine::EngineConfig cfg;
    cfg.memorySettings = true;
    cfg.logToFile = false;
    engine::Engine eng (cfg);
    eng.registerScreen ("S", 0, [] (engine::Screen&) {});
    eng.loadScreen (0);
    auto& q = eng.createObject ("Q").addComponent<services::CustomQualitySetup>();
    // Written straight into the app info, so the result does not depend on the memory of the
    // machine that runs the test.
    eng.app().systemMemoryMB = 3000;
    eng.app().textureLimit = 1;
    // Each entry is threshold, quality level, texture limit. The list is given in descending order
    // and sorted below to 1024, 2048 before Calculate walks it.
    q.customQualitySettings = { { 2048, 1, 0 }, { 1024, 0, 2 } };
    std::stable_sort (q.customQualitySettings.begin(), q.customQualitySettings.end(),
                      [] (auto& a, auto& b) { return a.ram < b.ram; });
    q.CustomMode = true;
    q.Calculate();
    // 3000 is above both thresholds, so the level equals the list size, 2, and the 2048 tier
    // applies. Its quality 1 is taken, but in custom mode its texture limit 0 is not: the limit
    // stays at the 1 set above.
    EXPECT_EQ (q.testInfo, "RAM: 3000 Level 2");
    EXPECT_EQ (eng.app().qualityLevel, 1);
    EXPECT_EQ (eng.app().textureLimit, 1);
    // Levels and limits the engine lacks are clamped; an empty list changes nothing.
    q.CustomMode = false;
    // 3000 is below 9999, so this only tier is chosen. Quality 42 comes down to the highest level
    // and texture limit -3 comes up to 0.
    q.customQualitySettings = { { 9999, 42, -3 } };
    q.Calculate();
    EXPECT_EQ (eng.app().qualityLevel, engine::AppInfo::qualityLevelCount - 1);
    EXPECT_EQ (eng.app().textureLimit, 0);
    q.customQualitySettings.clear();
    eng.app().qualityLevel = 3;
    q.Calculate();
    EXPECT_EQ (eng.app().qualityLevel, 3);
    resetServices();
}

//==================================================================================================
bool haveAssets() { return fs::exists (fs::path (TRAXELO_ASSETS_DIR) / "presets" / "0" / "A1.wav"); }

// Performs a script on a fresh engine without a display and returns the rendered WAV as
// interleaved 16-bit samples. The data folder and the output both lie under `dir`, so two renders
// need two folders to stay independent.
std::vector<std::int16_t> render (const std::string& script, const fs::path& dir)
{
    engine::audio::installHostHooks();
    engine::ui::install();
    resetServices();
    std::vector<engine::host::ScriptLine> lines;
    std::string error;
    // EXPECT and not ASSERT, because the fatal macros return without a value and cannot be used in
    // a function that returns one.
    EXPECT_TRUE (engine::host::parseScript (script, lines, error)) << error;
    engine::host::PerformOptions opts;
    opts.renderTo = dir / "out.wav";
    opts.fresh = true;
    opts.dataDir = dir / "data";
    engine::EngineConfig cfg;
    cfg.dataDir = opts.dataDir;
    cfg.assetsDir = TRAXELO_ASSETS_DIR;
    cfg.freshSettings = true;
    cfg.logToFile = false;
    {
        // The block ends the host and then the engine before the file is opened below, so the WAV
        // is read only when its writer is gone.
        engine::Engine eng (cfg);
        screens::registerScreens (eng);
        engine::host::HeadlessHost host (eng, opts);
        engine::uiHooks().setScreenSize (eng, opts.width, opts.height);
        eng.settings().setInt ("mainTutor", 1);   // the tour seen: its overlay would cover the screen
        eng.loadScreen (0);
        EXPECT_EQ (host.run (lines), 0);
        EXPECT_EQ (eng.timeScale, 1.0f);                                   // restored exactly
        EXPECT_FALSE (engine::audio::AudioSystem::instance().listener().paused());
    }
    resetServices();
    std::ifstream in (dir / "out.wav", std::ios::binary);
    std::vector<char> bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
    std::vector<std::int16_t> out;
    // Skips the 44-byte header of a plain PCM WAV and joins little-endian byte pairs: 0x34 0xFF
    // gives 0xFF34, which is -204. The bytes go through uint8_t because a negative char would
    // sign-extend and overwrite the upper half. A file with no samples gives an empty result.
    for (std::size_t i = 44; i + 1 < bytes.size(); i += 2)
        out.push_back (static_cast<std::int16_t> (static_cast<std::uint8_t> (bytes[i]) | (static_cast<std::uint8_t> (bytes[i + 1]) << 8)));
    return out;
}

// Largest absolute sample of both channels from `from` up to but not including `to`, in seconds.
// Seconds 1 to 2 are indices 88200 to 176399. Doubling after the truncation keeps the start on a
// left sample. A range past the end yields 0, which would pass for silence, so callers check the
// length first.
int peak (const std::vector<std::int16_t>& s, double from, double to)
{
    int p = 0;
    for (std::size_t n = static_cast<std::size_t> (from * 44100) * 2; n < static_cast<std::size_t> (to * 44100) * 2 && n < s.size(); ++n)
        p = std::max (p, std::abs (static_cast<int> (s[n])));
    return p;
}

TEST (PauseControl, AnInterstitialSilencesTheAppAndTheRowComesBackInPhase)
{
    TRAXELO_NEEDS (haveAssets(), "the generated assets");
    const testsupport::ScratchDir a ("traxelo-ad-pause"), b ("traxelo-ad-none");
    const std::string start = "0.5 click A1\n";
    const std::string ad = "2 message ZorEvents onAdEvent \"{\\\"bannerType\\\":\\\"interstitial\\\",\\\"event\\\":\\\"imp\\\"}\"\n"
                           "4 message ZorEvents onAdEvent \"{\\\"bannerType\\\":\\\"interstitial\\\",\\\"event\\\":\\\"closed\\\"}\"\n";
    // The ad covers two of the seven seconds, which leaves as much music as the uninterrupted
    // five-second render has.
    const auto with = render (start + ad + "7 quit\n", a.path);
    const auto without = render (start + "5 quit\n", b.path);
    ASSERT_GT (with.size(), 44100u * 2u * 6u);
    ASSERT_GT (without.size(), 44100u * 2u * 4u);
    EXPECT_GT (peak (with, 1.0, 2.0), 1000);                   // the row plays
    // Starts 50 ms after the ad opens, to leave room for the fade-out and the block edge.
    EXPECT_EQ (peak (with, 2.05, 4.0), 0);                     // silence while the ad covers the app
    EXPECT_GT (peak (with, 4.1, 6.0), 1000);                   // and plays again after
    // After the close the render is the uninterrupted one, about two seconds later (the pause
    // starts and ends on block edges): the row resumed where it stopped, in phase with the loop
    // clock. The pause and resume fades sit at the edges, outside the compared stretch.
    auto worstAt = [&] (std::size_t shiftFrames) {
        int worst = 0;
        // Seconds 2.2 to 4.8 of the plain render match about 4.2 to 6.8 of the paused one, all
        // after the resume. The shift is doubled because it counts frames; an odd offset would
        // compare left with right.
        for (std::size_t n = static_cast<std::size_t> (2.2 * 44100) * 2; n < static_cast<std::size_t> (4.8 * 44100) * 2; ++n)
            worst = std::max (worst, std::abs (static_cast<int> (with[n + 2 * shiftFrames]) - static_cast<int> (without[n])));
        return worst;
    };
    std::size_t best = 0;
    // Above 65535, the largest difference between two 16-bit samples, so the first shift tried
    // replaces it.
    int bestWorst = 1 << 20;
    // Tries each shift from 87176 to 89224 frames. The strict comparison keeps the smallest shift
    // among equals.
    for (std::size_t shift = 2 * 44100 - 1024; shift <= 2 * 44100 + 1024; ++shift)
        if (const int w = worstAt (shift); w < bestWorst)
        {
            bestWorst = w;
            best = shift;
        }
    EXPECT_LE (bestWorst, 1);
    // 256 frames are about 5.8 ms at 44.1 kHz.
    EXPECT_LE (std::abs (static_cast<long> (best) - 2 * 44100), 256L) << best;   // within a block of 2 s
}
} // namespace

namespace
{
TEST (Bootstrap, ProjectFileEditsReadAndWriteTheTopLevelKeys)
{
    const testsupport::ScratchDir dir ("traxelo-bootstrap-edit");
    // No frame is run in this test: the bootstrap's file operations are called directly and need
    // only the loaded start-up screen.
    Startup s (assetsWith (dir.path, {}));
    auto& b = *s.bootstrap;
    b.GetZorProjectFlags();                           // the factory file: automatic interstitials off
    EXPECT_FALSE (b.zorEventsAutoInterstitial);
    EXPECT_FLOAT_EQ (b.zorEventsStartScreenOpacity, 0.95f);
    b.zorEventsAutoInterstitial = true;
    b.zorEventsStartScreenOpacity = 0.456f;
    b.SetAutoIntFlag();
    b.SetStartScreenOpacity();
    // Turned back in memory, so the true read next can only come from the file. Both keys are
    // checked after both writes, so the second write must have kept what the first one stored.
    b.zorEventsAutoInterstitial = false;
    b.GetZorProjectFlags();
    EXPECT_TRUE (b.zorEventsAutoInterstitial);
    EXPECT_FLOAT_EQ (b.zorEventsStartScreenOpacity, 0.46f);   // two decimals
    // Still a valid project file for the parser.
    std::ifstream in (dir.path / "streaming" / "zor_project.txt");
    std::stringstream text;
    text << in.rdbuf();
    services::ZorParseJsonConfig::resetForTests();
    EXPECT_TRUE (services::ZorParseJsonConfig::parseProjectInfo (text.str()));
    // The ads facade's own operations read and write the same keys.
    auto& ads = s.eng->createObject ("Ads").addComponent<services::ZorEvents>();
    ads.GetZorProjectFlags();
    EXPECT_TRUE (ads.AutoInterstitial);
    EXPECT_FLOAT_EQ (ads.StartScreenOpacity, 0.46f);
    // Written through the facade and read back through the bootstrap, which holds its own copy of
    // the flag until it reads the file again.
    ads.AutoInterstitial = false;
    ads.SetAutoIntFlag();
    b.GetZorProjectFlags();
    EXPECT_FALSE (b.zorEventsAutoInterstitial);
    // A file that is not a JSON object is left alone.
    std::ofstream (dir.path / "streaming" / "zor_project.txt") << "[1, 2]";
    b.SetAutoIntFlag();
    std::ifstream again (dir.path / "streaming" / "zor_project.txt");
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::string all ((std::istreambuf_iterator<char> (again)), std::istreambuf_iterator<char>());
    EXPECT_EQ (all, "[1, 2]");
}
} // namespace
