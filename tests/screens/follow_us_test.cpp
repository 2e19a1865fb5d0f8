// The follow-us panel on the full main screen, at phone and desktop sizes: the follow-us button
// opens it over everything, its six links are on screen, apart and touchable under their names,
// and a link logs its address (there is no browser here) and closes the panel. The back key
// closes the open panel before it would quit the app.
#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/ui/ui.h"
#include "screens/screens.h"
#include "shell/back_button.h"
#include "shell/follow_us.h"
#include "support/analytics_capture.h"
#include "support/log_capture.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

namespace
{
namespace ui = engine::ui;
using engine::SceneObject;

struct FullScreen
{
    std::unique_ptr<engine::Engine> e;
    FullScreen (const std::filesystem::path& data, int w, int h)
    {
        static const bool installed = [] { engine::audio::installHostHooks(); ui::install(); return true; }();
        (void) installed;
        engine::EngineConfig c;
        c.dataDir = data;
        c.assetsDir = TRAXELO_ASSETS_DIR;
        c.storageRoots = { data / "storage" };
        c.logToFile = false;
        c.freshSettings = true;
        e = std::make_unique<engine::Engine> (c);
        ui::setScreenSize (*e, w, h);
        screens::registerScreens (*e);
        e->settings().setInt ("mainTutor", 1);   // the tour seen: its overlay would cover the screen
        e->loadScreen (1);
        frames (3);
    }
    void frames (int n)
    {
        for (int i = 0; i < n; ++i)
            e->tick (1.0 / 60.0);
    }
    SceneObject& get (const std::string& name) { return *e->findIncludingInactive (name); }
    // Where a finger on the object lands, when the object is the one it would touch.
    std::optional<engine::Vec2> reachable (const std::string& name)
    {
        auto p = ui::touchPoint (*e, get (name));
        if (! p || ui::hitTest (*e, *p) != &get (name))
            return std::nullopt;
        return p;
    }
    void click (engine::Vec2 p)
    {
        ui::fingerDown (*e, 0, p);
        frames (1);
        ui::fingerUp (*e, 0, p);
        frames (1);
    }
};

const char* const links[] = { "FollowUsWebsite", "FollowUsFacebook", "FollowUsTwitter", "FollowUsSoundcloud", "FollowUsYoutube", "FollowUsInstagram" };
} // namespace

TEST (FollowUsScreen, ThePanelOpensOverTheScreenWithSixNamedLinksAndALinkClosesIt)
{
    for (auto [w, h] : { std::pair { 1280, 720 }, std::pair { 2400, 1080 } })
    {
        const std::string size = std::to_string (w) + "x" + std::to_string (h);
        testsupport::ScratchDir data ("traxelo-follow-us");
        std::vector<std::string> clicks;
        testsupport::AnalyticsCapture capture ([&] (const std::string& n) { clicks.push_back (n); });
        FullScreen s (data.path, w, h);
        for (auto* n : links)
            EXPECT_FALSE (s.reachable (n)) << size << " " << n << " before the panel opens";
        auto button = s.reachable ("FollowUsButton");
        ASSERT_TRUE (button) << size;
        clicks.clear();
        s.click (*button);
        s.frames (30);
        auto* f = s.get ("FollowUsButton").getComponent<shell::UIFollowUs>();
        ASSERT_NE (f, nullptr);
        EXPECT_TRUE (f->showing) << size;
        const auto screen = ui::screenBounds (*s.e);
        std::vector<ui::Bounds> seen;
        for (auto* n : links)
        {
            EXPECT_TRUE (s.reachable (n)) << size << " " << n;
            const auto r = s.get (n).getComponent<ui::Sprite>()->worldBounds();
            EXPECT_TRUE (r.xMin >= screen.xMin && r.xMax <= screen.xMax && r.yMin >= screen.yMin && r.yMax <= screen.yMax) << size << " " << n;
            for (auto& o : seen)
                EXPECT_TRUE (r.yMin >= o.yMax - 0.5f || r.yMax <= o.yMin + 0.5f) << size << " " << n << " overlaps another link";
            seen.push_back (r);
        }
        // The shade is over every other panel: a press beside the links lands on it.
        EXPECT_EQ (ui::hitTest (*s.e, { static_cast<float> (w) * 0.3f, static_cast<float> (h) * 0.5f }), &s.get ("FollowUsFade")) << size;

        testsupport::LogCapture log;
        s.click (*s.reachable ("FollowUsInstagram"));
        EXPECT_FALSE (f->showing) << size;
        EXPECT_EQ (log.count ("https://www.instagram.com/sonvale/", engine::LogLevel::info), 1) << size;
        EXPECT_EQ (clicks, (std::vector<std::string> { "bFollowUs", "bInstagram_FollowUs" })) << size;
        s.frames (30);
        for (auto* n : links)
            EXPECT_FALSE (s.reachable (n)) << size << " " << n << " after the panel closed";
        EXPECT_TRUE (s.reachable ("FollowUsButton")) << size;
    }
}

TEST (FollowUsScreen, TheBackKeyClosesTheOpenPanelAndOnlyThenQuits)
{
    testsupport::ScratchDir data ("traxelo-follow-us-back");
    FullScreen s (data.path, 1280, 720);
    auto* f = s.get ("FollowUsButton").getComponent<shell::UIFollowUs>();
    ASSERT_NE (f, nullptr);
    const auto before = shell::BackButton::count();
    ASSERT_TRUE (before.has_value());
    auto back = [&] {
        s.e->input().keyDown (engine::key::back);
        s.frames (1);
        s.e->input().keyUp (engine::key::back);
        s.frames (40);                              // past the back key's 0.5 s lock
    };
    // Closed by the shade, by a link and by the back key: each close takes its back action away.
    for (const char* how : { "FollowUsFade", "FollowUsTwitter", "back" })
    {
        s.click (*s.reachable ("FollowUsButton"));
        s.frames (30);
        ASSERT_TRUE (f->showing) << how;
        EXPECT_EQ (shell::BackButton::count(), *before + 1) << how;
        if (std::string (how) == "back")
            back();
        else
            s.click (*s.reachable (how));
        EXPECT_FALSE (f->showing) << how;
        EXPECT_EQ (shell::BackButton::count(), before) << how;
        EXPECT_FALSE (s.e->quitRequested()) << how;
        s.frames (30);
    }
    back();
    EXPECT_TRUE (s.e->quitRequested()) << "with the panel closed the back key quits";
}
