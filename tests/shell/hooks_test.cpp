// The app's small hooks into ads and analytics on their own: the funnel records, the room kept
// for the banner, the analytics binder, the ad button and the link button.
#include "shell/app_analyti.h"
#include "shell/hooks.h"

#include "engine/core/engine.h"
#include "engine/ui/ui.h"
#include "services/zor_events.h"
#include "support/analytics_capture.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace
{
namespace ui = engine::ui;
using Data = std::map<std::string, std::string>;

std::unique_ptr<engine::Engine> makeEngine()
{
    ui::install();
    engine::EngineConfig cfg;
    cfg.memorySettings = true;
    cfg.logToFile = false;
    return std::make_unique<engine::Engine> (cfg);
}

// Every custom event that reaches the analytics bridge while it lives.
struct Reports
{
    std::vector<std::pair<std::string, Data>> events;
    std::vector<std::string> clicks;
    testsupport::AnalyticsCapture capture {
        [this] (const std::string& n) { clicks.push_back (n); },
        [this] (const std::string& n, const Data& d) { events.emplace_back (n, d); }
    };
};

// The ads facade's calls while it lives.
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
};
} // namespace

// The recording funnel is reported once it holds more than one step, as one event with every
// step, and is then empty; with fewer steps nothing goes out and the record stays as it was.
TEST (Funnel, ReportsTwoStepsOrMoreOnceAndKeepsFewer)
{
    struct Case { Data record; bool reported; };
    for (const Case& c : { Case { {}, false },
                           Case { { { "RecordStart", "start" } }, false },
                           Case { { { "RecordStart", "start" }, { "RecordStop", "stop" } }, true },
                           Case { { { "RecordStart", "start" }, { "RecordStop", "stop" }, { "PlayPlay", "play" } }, true } })
    {
        Reports r;
        App_Analyti::dataiTunes = { { "iTunesOpen", "yes" } };
        App_Analyti::dataRecord = c.record;
        App_Analyti::InsertFunel ("RecordStopPlay");
        App_Analyti::InsertFunel ("RecordStopPlay");        // a second report finds nothing to send
        if (c.reported)
        {
            ASSERT_EQ (r.events.size(), 1u) << c.record.size() << " steps";
            EXPECT_EQ (r.events[0].first, "RecordStopPlay");
            EXPECT_EQ (r.events[0].second, c.record);
            EXPECT_TRUE (App_Analyti::dataRecord.empty());
        }
        else
        {
            EXPECT_TRUE (r.events.empty()) << c.record.size() << " steps";
            EXPECT_EQ (App_Analyti::dataRecord, c.record);
        }
        EXPECT_EQ (App_Analyti::dataiTunes, (Data { { "iTunesOpen", "yes" } }));   // the import's record is its own
        EXPECT_TRUE (r.clicks.empty());
    }
    App_Analyti::dataRecord = { { "RecordStart", "start" } };
    App_Analyti::InitData();
    EXPECT_TRUE (App_Analyti::dataRecord.empty());
    EXPECT_FALSE (App_Analyti::dataiTunes.empty());
    App_Analyti::dataiTunes.clear();

    Reports r;
    App_Analyti::InsertEvent ("bRec");
    EXPECT_EQ (r.clicks, (std::vector<std::string> { "bRec" }));
    EXPECT_TRUE (r.events.empty());
}

// The banner room in portrait scales the design height to the screen's width; in landscape it
// is the design height. A screen without height gives nothing.
TEST (BannerRoom, OffsetsForPortraitLandscapeAndNoScreen)
{
    struct Case { float design; int w, h; bool set; shell::bunner::Offsets out; };
    for (const Case& c : {
             Case { 1280, 1080, 1920, true, { 112, -640, 640 } },    // 1280 * 1080 / 1920 = 720; 720 * 0.15625 = 112.5
             Case { 1280, 1920, 1080, true, { 200, -640, 640 } },    // landscape: 1280 * 0.15625
             Case { 1280, 1080, 1080, true, { 200, -640, 640 } },    // square counts as portrait: 1280 * 1
             Case { 1080, 720, 1280, true, { 94, -540, 540 } },      // 607.5 * 0.15625 = 94.9
             Case { 1080, 2400, 1080, true, { 168, -540, 540 } },    // 168.75
             Case { 1081, 1920, 1080, true, { 168, -540, 540 } },    // odd height: -540.5 and 540.5 truncate to zero
             Case { 1280, 0, 1920, true, { 0, -640, 640 } },         // no width: no height of banner
             Case { 1280, 1080, 0, false, {} },
             Case { 1280, 0, 0, false, {} } })
    {
        shell::bunner::Offsets o { 7, 7, 7 };
        EXPECT_EQ (shell::bunner::offsets (c.design, c.w, c.h, o), c.set) << c.w << "x" << c.h;
        EXPECT_EQ (o, (c.set ? c.out : shell::bunner::Offsets { 7, 7, 7 })) << c.w << "x" << c.h;
    }
}

// On a screen: with a banner the room's anchors take the offsets from the UI root's design
// height when the room is created; without one it is hidden. (The engine keeps a screen at
// least a pixel high, so the zero height is in the table above.)
TEST (BannerRoom, PlacesTheWidgetOrHidesIt)
{
    struct Case { bool hasBanner; int w, h; float top, left, right, alpha; };
    for (const Case& c : { Case { true, 1080, 1920, 112, -640, 640, 1 }, Case { true, 1920, 1080, 200, -640, 640, 1 },
                           Case { true, 1080, 2400, 90, -640, 640, 1 }, Case { false, 1080, 1920, 3, -3, 3, 0 } })
    {
        auto e = makeEngine();
        ui::setScreenSize (*e, c.w, c.h);
        e->registerScreen ("Banner", 2, [&c] (engine::Screen& s) {
            auto& root = s.createObject ("UI Root");
            root.addComponent<ui::UiRoot>().manualHeight = 1280;
            auto& room = root.createChild ("BannerRoom");
            room.addComponent<ui::Widget>().setAnchors (&root, 0.5f, 0.0f, 0.5f, 0.0f, -3, 0, 3, 3);
            room.addComponent<shell::bunner>().hasBanner = c.hasBanner;
        });
        ASSERT_TRUE (e->loadScreen ("Banner"));
        auto& room = *e->find ("BannerRoom");
        auto& w = *room.getComponent<ui::Widget>();
        EXPECT_EQ (w.topAnchor.absolute, c.top) << c.w << "x" << c.h;
        EXPECT_EQ (w.leftAnchor.absolute, c.left) << c.w << "x" << c.h;
        EXPECT_EQ (w.rightAnchor.absolute, c.right) << c.w << "x" << c.h;
        EXPECT_EQ (ui::alphaOf (room), c.alpha);
    }
}

// The binder hands each listed button to the shared click handler, once however often it runs;
// a missing element stops it with the warning, leaving the rest unregistered.
TEST (AnaliticsManager, RegistersTheListInOrderAndStopsAtAMissingButton)
{
    auto e = makeEngine();
    auto& a = e->createObject ("A");
    auto& b = e->createObject ("B");
    auto& bare = e->createObject ("NoButton");
    auto& ba = ui::addButton (a);
    auto& bb = ui::addButton (b);
    {
        testsupport::LogCapture log;
        auto& m = e->createObject ("Manager").addComponent<shell::AnaliticsManager>();
        m.buttons = { { "bA", &a }, { "bB", &b } };
        e->tick (1.0 / 60.0);
        auto& again = e->createObject ("Again").addComponent<shell::AnaliticsManager>();
        again.buttons = m.buttons;
        e->tick (1.0 / 60.0);
        EXPECT_EQ (ba.clickActions.size(), 1u);
        EXPECT_EQ (bb.clickActions.size(), 1u);
        EXPECT_FALSE (log.contains (shell::AnaliticsManager::missingWarning));
    }
    for (const auto& list : { std::vector<shell::AnaliticalObject> { { "bA", nullptr }, { "bB", &b } },
                              std::vector<shell::AnaliticalObject> { { "bNone", &bare }, { "bB", &b } } })
    {
        auto& c = e->createObject ("C");
        auto& bc = ui::addButton (c);
        testsupport::LogCapture log;
        auto& m = e->createObject ("Manager").addComponent<shell::AnaliticsManager>();
        m.buttons = list;
        m.buttons.push_back ({ "bC", &c });
        e->tick (1.0 / 60.0);
        EXPECT_EQ (log.count (shell::AnaliticsManager::missingWarning, engine::LogLevel::warning), 1u);
        EXPECT_TRUE (bc.clickActions.empty());        // after the missing one nothing is registered
    }
    Reports r;
    ba.onClick();                                   // the shared handler reports nothing itself
    EXPECT_TRUE (r.clicks.empty());
}

// The ad button asks for one interstitial per click.
TEST (AdButton, AClickAsksForAnInterstitial)
{
    AdCalls ads;
    auto e = makeEngine();
    auto& o = e->createObject ("AdButton");
    ui::addButton (o);
    o.addComponent<shell::vizovbannera>();
    e->tick (1.0 / 60.0);
    o.getComponent<shell::vizovbannera>()->onClick();
    std::size_t shown = 0;
    for (const auto& call : ads.mock->calls)
        shown += call.op == services::AdCall::Op::ShowInterstitial ? 1 : 0;
    EXPECT_EQ (shown, 1u);
}

// The link button hands its link to the engine's link opener (which only logs it here) from its
// icon and its button; what the opener refuses is "Bad Url".
TEST (LinkButton, OpensWebLinksAndRefusesTheRest)
{
    struct Case { const char* url; bool opens; };
    for (const Case& c : { Case { "https://example.org/pro", true }, Case { "HTTP://example.org", true },
                           Case { "", false }, Case { "example.org", false }, Case { "ftp://example.org", false },
                           Case { "file:///etc/passwd", false }, Case { "https://", false },
                           Case { "https://example.org/a b", false }, Case { "https://example.org/\";rm -rf ~", false },
                           Case { "javascript:alert(1)", false }, Case { "https://example.org/\n", false } })
    {
        auto e = makeEngine();
        auto& icon = e->createObject ("Icon");
        auto& button = e->createObject ("Button");
        auto& link = e->createObject ("Link").addComponent<shell::GoToProVersion>();
        link.url = c.url;
        link.ui_icon = &icon;
        link.ui_button = &button;
        e->tick (1.0 / 60.0);
        testsupport::LogCapture log;
        icon.getComponent<ui::Button>()->onClick();
        button.getComponent<ui::Button>()->onClick();
        e->tick (1.0 / 60.0);
        EXPECT_EQ (log.count (shell::GoToProVersion::badUrl, engine::LogLevel::warning), c.opens ? 0u : 2u) << c.url;
        EXPECT_EQ (log.count (std::string ("has no browser, so it is not opened): ") + c.url), c.opens ? 2u : 0u) << c.url;
    }
}
