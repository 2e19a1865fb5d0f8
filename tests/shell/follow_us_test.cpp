// The follow-us pop-up on a small screen: a follow-us button and its list's container under the
// UI root. Presses go through the touch router, as a finger's would. The list opens and closes,
// the shade closes it, each link reports its click name, closes the pop-up and goes to the
// engine's link opener (logged, as on a host without a browser), and the link bands sit where
// the list's side puts them. Short sprite and link lists make fewer buttons or buttons that open
// nothing, without reading past their ends.
#include "shell/follow_us.h"

#include "engine/core/engine.h"
#include "engine/ui/ui.h"
#include "support/analytics_capture.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace
{
namespace ui = engine::ui;
using engine::SceneObject;
using shell::UIFollowUs;

struct FollowUsScreen
{
    std::unique_ptr<engine::Engine> e;
    UIFollowUs* f = nullptr;

    explicit FollowUsScreen (UIFollowUs::ListSide side, std::function<void (UIFollowUs&)> edit = {})
    {
        ui::install();
        engine::EngineConfig cfg;
        cfg.memorySettings = true;
        cfg.logToFile = false;
        cfg.assetsDir = TRAXELO_ASSETS_DIR;
        e = std::make_unique<engine::Engine> (cfg);
        ui::setScreenSize (*e, 1920, 1080);
        e->registerScreen ("Main", 1, [&] (engine::Screen& s) {
            auto& root = s.createObject ("UI Root");
            root.addComponent<ui::UiRoot>();
            auto& button = root.createChild ("FollowUsButton");
            button.localPosition = { 800, -300, 0 };
            auto& bw = button.addComponent<ui::Widget>();
            bw.setSize (108, 108);
            bw.depth = 10;
            auto& list = root.createChild ("FollowUsList");
            auto& lp = list.addComponent<ui::Panel>();
            lp.panelDepth = 25;
            lp.setSize (108, 600);
            lp.setAlpha (0.0f);
            f = &button.addComponent<UIFollowUs>();
            f->ReContainer = &list;
            f->popupSide = side;
            if (edit)
                edit (*f);
        });
        e->loadScreen (1);
        frames (2);
    }
    void frames (int n)
    {
        for (int i = 0; i < n; ++i)
            e->tick (1.0 / 60.0);
    }
    SceneObject& get (const std::string& name) { return *e->findIncludingInactive (name); }
    // A finger presses and lifts on the object; false when the object cannot be touched there.
    bool click (const std::string& name)
    {
        auto p = ui::touchPoint (*e, get (name));
        if (! p || ui::hitTest (*e, *p) != &get (name))
            return false;
        ui::fingerDown (*e, 0, *p);
        frames (1);
        ui::fingerUp (*e, 0, *p);
        frames (1);
        return true;
    }
    bool shadeTouchable() { return get ("FollowUsFade").getComponent<ui::TouchArea>()->isEnabled(); }
};

const char* const linkNames[] = { "FollowUsWebsite", "FollowUsFacebook", "FollowUsTwitter",
                                  "FollowUsSoundcloud", "FollowUsYoutube", "FollowUsInstagram" };

bool near (float a, float b) { return std::abs (a - b) < 0.5f; }
} // namespace

TEST (UIFollowUs, TheButtonOpensAndClosesTheListAndTheShadeClosesIt)
{
    std::vector<std::string> clicks;
    testsupport::AnalyticsCapture capture ([&] (const std::string& n) { clicks.push_back (n); });
    FollowUsScreen s (UIFollowUs::ListSide::Top);
    auto& list = s.get ("FollowUsList");
    auto& shade = s.get ("FollowUsFade");
    // Closed: nothing of the list shows or takes a touch; after 0.1 s the shade is not touchable.
    s.frames (10);
    EXPECT_FALSE (s.f->showing);
    EXPECT_EQ (list.localScale.x, 0.0f);
    EXPECT_EQ (ui::alphaOf (list), 0.0f);
    EXPECT_FALSE (s.shadeTouchable());
    for (auto* n : linkNames)
        EXPECT_FALSE (ui::touchPoint (*s.e, s.get (n)).has_value()) << n;

    ASSERT_TRUE (s.click ("FollowUsButton"));
    EXPECT_TRUE (s.f->showing);
    EXPECT_TRUE (s.shadeTouchable());
    s.frames (30);                                  // the 0.3 s tweens are over
    EXPECT_EQ (list.localScale.x, 1.0f);
    EXPECT_EQ (ui::alphaOf (list), 1.0f);
    EXPECT_EQ (ui::alphaOf (shade), 1.0f);
    for (auto* n : linkNames)
        EXPECT_TRUE (ui::touchPoint (*s.e, s.get (n)).has_value()) << n;
    // The shade covers the whole screen, the follow-us button too: a press there closes.
    EXPECT_TRUE (shade.getComponent<ui::Sprite>()->worldBounds() == ui::screenBounds (*s.e));
    ASSERT_TRUE (s.click ("FollowUsFade"));
    EXPECT_FALSE (s.f->showing);
    EXPECT_FALSE (s.shadeTouchable());
    s.frames (30);
    EXPECT_EQ (list.localScale.x, 0.0f);
    EXPECT_EQ (ui::alphaOf (shade), 0.0f);

    // Open by the button, close by the button (called as its click does: the shade covers it).
    ASSERT_TRUE (s.click ("FollowUsButton"));
    s.frames (30);
    EXPECT_TRUE (s.f->showing);
    s.f->btnShowList->clickActions();
    EXPECT_FALSE (s.f->showing);
    // Open() while open only reports again; Close() while closed does nothing.
    s.f->Open();
    s.f->Open();
    EXPECT_TRUE (s.f->showing);
    s.f->Close();
    s.f->Close();
    EXPECT_FALSE (s.f->showing);
    EXPECT_EQ (clicks, (std::vector<std::string> { "bFollowUs", "bFollowUs", "bFollowUs", "bFollowUs" }));
}

TEST (UIFollowUs, ALinkReportsItsNameClosesTheListAndGoesToTheLinkOpener)
{
    struct Case { const char* object; const char* click; std::size_t url; };
    const Case cases[] = {
        { "FollowUsWebsite", "bSonvale", 0 },
        { "FollowUsFacebook", "bFacebook_FollowUs", 1 },
        { "FollowUsTwitter", "bTwitter_FollowUs", 2 },
        { "FollowUsSoundcloud", "bSoundcloud_FollowUs", 3 },
        { "FollowUsYoutube", "bYoutube_FollouUs", 4 },
        { "FollowUsInstagram", "bInstagram_FollowUs", 5 },
    };
    std::vector<std::string> clicks;
    testsupport::AnalyticsCapture capture ([&] (const std::string& n) { clicks.push_back (n); });
    FollowUsScreen s (UIFollowUs::ListSide::Top);
    const auto urls = UIFollowUs::defaultUrls();
    for (const auto& c : cases)
    {
        ASSERT_TRUE (s.click ("FollowUsButton")) << c.object;
        s.frames (30);
        clicks.clear();
        testsupport::LogCapture log;
        ASSERT_TRUE (s.click (c.object)) << c.object;
        EXPECT_EQ (clicks, std::vector<std::string> { c.click }) << c.object;
        EXPECT_FALSE (s.f->showing) << c.object;
        EXPECT_EQ (log.count (urls[c.url], engine::LogLevel::info), 1) << c.object;
        EXPECT_FALSE (log.contains ("Bad Url")) << c.object;
        s.frames (30);
    }
}

TEST (UIFollowUs, LinksSitInBandsOfTheListFromTheSideItOpensOn)
{
    struct Band { float bottom, top; };
    // Fractions of the list's height, link 0 (the web site) first.
    const Band top[] = { { 0.80f, 0.96f }, { 0.64f, 0.80f }, { 0.48f, 0.64f }, { 0.32f, 0.48f }, { 0.16f, 0.32f }, { 0.0f, 0.16f } };
    const Band bottom[] = { { 0.0f, 0.16f }, { 0.16f, 0.32f }, { 0.32f, 0.48f }, { 0.48f, 0.64f }, { 0.64f, 0.80f }, { 0.80f, 0.96f } };
    for (auto side : { UIFollowUs::ListSide::Top, UIFollowUs::ListSide::Bottom })
    {
        const bool isTop = side == UIFollowUs::ListSide::Top;
        FollowUsScreen s (side);
        s.f->Open();
        s.frames (30);
        const auto screen = ui::screenBounds (*s.e);
        const auto list = s.get ("FollowUsList").getComponent<ui::Panel>()->worldBounds();
        const auto button = s.get ("FollowUsButton").getComponent<ui::Widget>()->worldBounds();
        // The list is as wide as the button, and hangs from 0.85 of the screen or stands on 0.15.
        EXPECT_TRUE (near (list.xMin, button.xMin) && near (list.xMax, button.xMax)) << isTop;
        if (isTop)
            EXPECT_TRUE (near (list.yMin, screen.yMin + 0.15f * screen.height())) << list.yMin;
        else
            EXPECT_TRUE (near (list.yMax, screen.yMin + 0.85f * screen.height())) << list.yMax;
        EXPECT_TRUE (near (list.height(), 600.0f)) << list.height();
        for (std::size_t i = 0; i < 6; ++i)
        {
            const auto& b = (isTop ? top : bottom)[i];
            const auto r = s.get (linkNames[i]).getComponent<ui::Sprite>()->worldBounds();
            EXPECT_TRUE (near (r.yMin, list.yMin + b.bottom * list.height())) << isTop << " link " << i << ": " << r.yMin;
            EXPECT_TRUE (near (r.yMax, list.yMin + b.top * list.height())) << isTop << " link " << i << ": " << r.yMax;
            EXPECT_TRUE (near (r.width(), r.height())) << "round buttons keep their aspect";
            EXPECT_TRUE (near (r.centre().x, list.centre().x));
            EXPECT_EQ (s.get (linkNames[i]).getComponent<ui::Sprite>()->spriteName(), s.f->sprites[i]);
            EXPECT_TRUE (s.get (linkNames[i]).getComponent<ui::Sprite>()->hasSprite()) << "the atlas has " << s.f->sprites[i];
        }
    }
}

TEST (UIFollowUs, ShortListsMakeFewerButtonsOrButtonsThatOpenNothing)
{
    std::vector<std::string> clicks;
    testsupport::AnalyticsCapture capture ([&] (const std::string& n) { clicks.push_back (n); });
    {
        testsupport::LogCapture log;
        FollowUsScreen s (UIFollowUs::ListSide::Top, [] (UIFollowUs& f) { f.sprites.resize (3); });
        EXPECT_EQ (s.f->btns.size(), 3u);
        EXPECT_EQ (log.count ("3 link sprites where six are expected", engine::LogLevel::warning), 1);
        EXPECT_EQ (s.e->findIncludingInactive ("FollowUsSoundcloud"), nullptr);
    }
    {
        testsupport::LogCapture log;
        FollowUsScreen s (UIFollowUs::ListSide::Top, [] (UIFollowUs& f) {
            f.urls.resize (4);
            f.urls[1] = "ftp://example.com/not-a-web-page";
        });
        EXPECT_EQ (s.f->btns.size(), 6u);
        EXPECT_EQ (log.count ("4 links for 6 link buttons", engine::LogLevel::warning), 1);
        struct Case { const char* object; const char* click; bool bad; };
        for (const Case& c : { Case { "FollowUsYoutube", "bYoutube_FollouUs", true }, Case { "FollowUsFacebook", "bFacebook_FollowUs", true },
                               Case { "FollowUsTwitter", "bTwitter_FollowUs", false } })
        {
            s.f->Open();
            s.frames (30);
            clicks.clear();
            testsupport::LogCapture linkLog;
            ASSERT_TRUE (s.click (c.object)) << c.object;
            EXPECT_EQ (clicks, std::vector<std::string> { c.click }) << c.object;
            EXPECT_FALSE (s.f->showing);
            EXPECT_EQ (linkLog.count ("Bad Url", engine::LogLevel::warning), c.bad ? 1 : 0) << c.object;
            s.frames (30);
        }
    }
}

TEST (UIFollowUs, APopUpOpenedInTheFirstTenthOfASecondCanStillBeClosedByTheShade)
{
    FollowUsScreen s (UIFollowUs::ListSide::Top);
    ASSERT_TRUE (s.click ("FollowUsButton"));
    s.frames (30);                                  // past the 0.1 s step that makes the shade untouchable
    EXPECT_TRUE (s.f->showing);
    ASSERT_TRUE (s.click ("FollowUsFade"));
    EXPECT_FALSE (s.f->showing);
    s.frames (10);
    EXPECT_FALSE (s.shadeTouchable());
}

TEST (UIFollowUs, WithoutAContainerNothingIsMadeAndTheButtonStaysQuiet)
{
    testsupport::LogCapture log;
    FollowUsScreen s (UIFollowUs::ListSide::Top, [] (UIFollowUs& f) { f.ReContainer = nullptr; });
    EXPECT_TRUE (s.f->btns.empty());
    EXPECT_EQ (s.e->findIncludingInactive ("FollowUsFade"), nullptr);
    EXPECT_EQ (log.count ("no list container", engine::LogLevel::warning), 1);
    s.f->Open();
    EXPECT_FALSE (s.f->showing);
}
