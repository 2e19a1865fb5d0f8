// The hooks into ads and analytics as the main screen binds them, and the recordings tabs'
// caption colour following the theme.
#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/ui/ui.h"
#include "screens/hooks.h"
#include "screens/screens.h"
#include "services/zor_events.h"
#include "shell/full_screen_banner_controller.h"
#include "pause/pauser.h"
#include "shell/hooks.h"
#include "shell/skins.h"
#include "recording/record_list.h"
#include "support/log_capture.h"
#include "support/needs.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>

namespace
{
namespace ui = engine::ui;
namespace fs = std::filesystem;

bool haveAssets() { return fs::exists (fs::path (TRAXELO_ASSETS_DIR) / "textures" / "orange"); }

struct MainScreen
{
    std::unique_ptr<engine::Engine> e;
    explicit MainScreen (const fs::path& data, const std::string& proUrl = {})
    {
        static const bool installed = [] { engine::audio::installHostHooks(); ui::install(); return true; }();
        (void) installed;
        engine::EngineConfig c;
        c.dataDir = data;
        c.assetsDir = TRAXELO_ASSETS_DIR;
        c.storageRoots = { data / "storage" };
        c.logToFile = false;
        e = std::make_unique<engine::Engine> (c);
        if (! proUrl.empty())
            e->settings().setString (screens::proVersionUrlKey, proUrl);
        ui::setScreenSize (*e, 1280, 720);
        screens::registerScreens (*e);
        e->loadScreen (1);
        for (int i = 0; i < 3; ++i)
            e->tick (1.0 / 60.0);
    }
    engine::SceneObject& get (const std::string& name) { return *e->findIncludingInactive (name); }
};

// A finger's click and press as the touch router delivers them: to every component of the object.
void click (engine::SceneObject& o)
{
    for (auto& c : o.components())
        c->onClick();
}
void press (engine::SceneObject& o)
{
    for (auto& c : o.components())
        c->onPress (true);
}

struct AdCalls
{
    services::MockAdsBridge* mock = nullptr;
    std::unique_ptr<services::IAdsBridge> previous;
    AdCalls()
    {
        auto m = std::make_unique<services::MockAdsBridge>();
        mock = m.get();
        previous = services::ZorEvents::ReplaceBridge (std::move (m));
    }
    ~AdCalls() { services::ZorEvents::ReplaceBridge (std::move (previous)); }
    std::size_t interstitials() const
    {
        std::size_t n = 0;
        for (const auto& c : mock->calls)
            n += c.op == services::AdCall::Op::ShowInterstitial ? 1 : 0;
        return n;
    }
};
} // namespace

// Every listed button exists and is registered; closing the recordings list asks for one
// interstitial and logs the time; the banner room is hidden in a build without a banner.
TEST (MainScreenHooks, TheBindings)
{
    TRAXELO_NEEDS (haveAssets(), "the generated assets");
    testsupport::ScratchDir dir ("hooks-screen");
    AdCalls ads;
    MainScreen s (dir.path);
    auto* analytics = s.e->findComponent<shell::AnaliticsManager>();
    ASSERT_NE (analytics, nullptr);
    std::set<std::string> names;
    for (const auto& b : analytics->buttons)
    {
        ASSERT_NE (b.button, nullptr) << b.name;
        EXPECT_NE (b.button->getComponent<ui::Button>(), nullptr) << b.name;
        names.insert (b.name);
    }
    EXPECT_EQ (names, (std::set<std::string> { "bRecClose", "bGyroCheck", "bGyroFrame" }));

    auto* ads_ = s.e->findComponent<shell::FullScreenBannerController>();
    ASSERT_NE (ads_, nullptr);
    EXPECT_EQ (ads_->g, &s.get ("PauseOverlay"));
    EXPECT_TRUE (ads_->showBannerEach60Sec);
    EXPECT_EQ (ads_->timer, 90.0f);

    auto& close = s.get ("RecClose");
    ASSERT_NE (close.getComponent<shell::vizovbannera>(), nullptr);
    {
        testsupport::LogCapture log;
        s.e->tick (1.0 / 60.0);
        const std::size_t before = log.entries().size();
        click (close);
        EXPECT_EQ (ads.interstitials(), 1u);
        // The time since start, in seconds, is the line the button's click wrote.
        const auto lines = log.entries();
        bool timeLogged = false;
        for (std::size_t i = before; i < lines.size(); ++i)
            timeLogged = timeLogged || std::abs (std::atof (lines[i].text.c_str()) - s.e->time()) < 1e-6;
        EXPECT_TRUE (timeLogged);
    }

    auto& room = s.get ("BannerRoom");
    EXPECT_NE (room.getComponent<shell::bunner>(), nullptr);
    EXPECT_EQ (ui::alphaOf (room), 0.0f);                       // the build has no banner

    EXPECT_EQ (s.get ("Wordmark").getComponent<shell::GoToProVersion>(), nullptr);   // no link set
}

// With a link set, the wordmark opens it.
TEST (MainScreenHooks, TheWordmarkOpensTheSetLink)
{
    TRAXELO_NEEDS (haveAssets(), "the generated assets");
    testsupport::ScratchDir dir ("hooks-link");
    MainScreen s (dir.path, "https://example.org/pro");
    testsupport::LogCapture log;
    auto* link = s.get ("Wordmark").getComponent<shell::GoToProVersion>();
    ASSERT_NE (link, nullptr);
    click (s.get ("Wordmark"));
    s.e->tick (1.0 / 60.0);
    EXPECT_EQ (log.count ("not opened): https://example.org/pro"), 1u);
    EXPECT_FALSE (log.contains (shell::GoToProVersion::badUrl));
}

// The selected recordings tab's caption is in the colour of the theme shown, through switches
// and across a start in the green theme; the other tab's is white.
TEST (MainScreenHooks, RecordingsTabsTakeTheThemeColour)
{
    TRAXELO_NEEDS (haveAssets(), "the generated assets");
    testsupport::ScratchDir dir ("hooks-tabs");
    auto rgb = [] (engine::Colour a, engine::Colour b) {
        return std::abs (a.r - b.r) < 0.002f && std::abs (a.g - b.g) < 0.002f && std::abs (a.b - b.b) < 0.002f;
    };
    auto caption = [] (MainScreen& s, const char* tab) { return s.get (tab).child (0)->getComponent<ui::Label>()->colour; };
    const engine::Colour white { 1, 1, 1, 1 };
    {
        MainScreen s (dir.path);
        auto& skins = *s.e->findComponent<shell::changeskinbtn>();
        for (int round = 0; round < 3; ++round)
        {
            const auto theme = skins.current_color;
            press (s.get ("Demos"));
            EXPECT_TRUE (rgb (caption (s, "Demos"), theme)) << "round " << round;
            EXPECT_TRUE (rgb (caption (s, "Records"), white)) << "round " << round;
            press (s.get ("Records"));
            EXPECT_TRUE (rgb (caption (s, "Records"), theme)) << "round " << round;
            EXPECT_TRUE (rgb (caption (s, "Demos"), white)) << "round " << round;
            skins.GoChange();
        }
        EXPECT_EQ (s.e->settings().getInt ("skin"), 1);
    }
    MainScreen again (dir.path);                 // starts green
    press (again.get ("Records"));
    EXPECT_TRUE (rgb (caption (again, "Records"), shell::greenColour()));
}

// The interstitial's events on the main screen, without sound: the switch `showBannerEach60Sec`
// off leaves the performance alone; on, the impression pauses it and the close resumes it; a
// close without an impression, and a second close, change nothing.
TEST (MainScreenHooks, TheInterstitialEventsPauseAndResume)
{
    TRAXELO_NEEDS (haveAssets(), "the generated assets");
    testsupport::ScratchDir dir ("hooks-ad-events");
    MainScreen s (dir.path);
    auto& ads = *s.e->findComponent<shell::FullScreenBannerController>();
    auto& control = *s.get ("PauseOverlay").getComponent<pausing::pauser>();
    struct Step { bool each60; void (*event)(); bool paused; };
    for (const Step& step : { Step { false, &services::Ad::Interstitial::OnInterstitialImpression, false },
                              Step { true, &services::Ad::Interstitial::OnInterstitialFinished, false },
                              Step { true, &services::Ad::Interstitial::OnInterstitialImpression, true },
                              Step { true, &services::Ad::Interstitial::OnInterstitialImpression, true },
                              Step { true, &services::Ad::Interstitial::OnInterstitialFinished, false },
                              Step { true, &services::Ad::Interstitial::OnInterstitialFinished, false } })
    {
        ads.showBannerEach60Sec = step.each60;
        step.event();
        s.e->tick (1.0 / 60.0);
        EXPECT_EQ (control.paused(), step.paused);
        EXPECT_EQ (ads.pausedByAd(), step.paused);
    }
}
