// The first-run tour on the full main screen, pressed through the touch router as a finger would:
// a fresh start shows the first hint, nine presses walk the hints in order with the dot of each
// step, the tour is then recorded as seen and not shown again, and the tutorial button restarts
// it. Also: the message overlay, the back key and a "mainTutor" written from outside hide it; a
// tour with fewer dots than hints, and a message overlay without a tour, work.
#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/input.h"
#include "engine/ui/ui.h"
#include "pads/fx_button.h"
#include "pads/panel_switcher.h"
#include "screens/screens.h"
#include "services/zor_events.h"
#include "shell/back_button.h"
#include "shell/messenger.h"
#include "shell/texturer.h"
#include "shell/tutorial.h"
#include "support/analytics_capture.h"
#include "support/needs.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
namespace ui = engine::ui;
using engine::SceneObject;

bool haveAssets() { return std::filesystem::exists (std::filesystem::path (TRAXELO_ASSETS_DIR) / "textures" / "orange"); }

constexpr const char* hintOrder[] = { "Loops", "Skins", "FX", "Trigger", "UpTools", "DownTools", "RecTrack", "RecLoop", "Load" };

struct FullScreen
{
    std::unique_ptr<engine::Engine> e;
    explicit FullScreen (const std::filesystem::path& data)
    {
        static const bool installed = [] { engine::audio::installHostHooks(); ui::install(); return true; }();
        (void) installed;
        engine::EngineConfig c;
        c.dataDir = data;
        c.assetsDir = TRAXELO_ASSETS_DIR;
        c.storageRoots = { data / "storage" };
        c.logToFile = false;
        e = std::make_unique<engine::Engine> (c);
        ui::setScreenSize (*e, 1280, 720);
        screens::registerScreens (*e);
        e->loadScreen (1);
        frames (3);
    }
    void frames (int n)
    {
        for (int i = 0; i < n; ++i)
            e->tick (1.0 / 60.0);
    }
    SceneObject& get (const std::string& name) { return *e->findIncludingInactive (name); }
    shell::tutorialDJ& tour() { return *get ("Tutorial").getComponent<shell::tutorialDJ>(); }
    int seen() { return e->settings().getInt ("mainTutor", -1); }
    bool overlayShown() { return ui::alphaOf (get ("Tutorial")) > 0.999f; }

    // A finger taps the object where a user would see it: the router gives the touch to whatever
    // lies on top there. Returns what was hit.
    SceneObject* tap (const std::string& name)
    {
        auto& o = get (name);
        auto p = ui::touchPoint (*e, o);
        if (! p)
        {
            // Covered objects still have a place on screen: tap the middle of their widget.
            auto* w = ui::widgetOf (o);
            if (w == nullptr)
                return nullptr;
            p = ui::localToScreen (o, w->localBounds().centre());
        }
        auto* hit = ui::hitTest (*e, *p);
        ui::fingerDown (*e, 0, *p);
        frames (1);
        ui::fingerUp (*e, 0, *p);
        frames (1);
        return hit;
    }

    // The hint panels at alpha 1.
    std::vector<std::string> shownHints()
    {
        std::vector<std::string> out;
        for (auto* n : hintOrder)
            if (ui::alphaOf (get (n)) > 0.999f)
                out.push_back (n);
        return out;
    }
    // The index of every lit dot.
    std::vector<int> litDots()
    {
        std::vector<int> out;
        auto dots = get ("DotLine").children();
        for (std::size_t i = 0; i < dots.size(); ++i)
            if (dots[i]->getComponent<ui::Sprite>()->spriteName() == shell::sprite::dotOn)
                out.push_back (static_cast<int> (i));
        return out;
    }
    bool lockOn() { return get ("TutLock").getComponent<shell::Texturer>()->fi; }
};

using Names = std::vector<std::string>;
using Dots = std::vector<int>;
} // namespace

TEST (Tour, AFreshStartShowsTheFirstHintOverEverything)
{
    TRAXELO_NEEDS (haveAssets(), "the generated assets");
    testsupport::ScratchDir dir ("traxelo-tour");
    FullScreen m (dir.path);
    EXPECT_TRUE (m.overlayShown());
    EXPECT_EQ (m.shownHints(), Names { "Loops" });
    EXPECT_EQ (m.litDots(), Dots { 0 });
    EXPECT_EQ (m.tour().phaseMainTutor, 0);
    EXPECT_FALSE (m.lockOn());
    EXPECT_EQ (m.seen(), -1);                // nothing recorded until the tour is done
    // The hint line of this platform is shown and styled; the other one is hidden.
    auto& hint = *m.get ("TutorialHint").getComponent<ui::Label>();
    EXPECT_EQ (hint.alpha(), 1.0f);
    EXPECT_EQ (hint.font, "Arial");
    EXPECT_EQ (hint.fontSize, 40);
    EXPECT_TRUE (hint.bold);
    EXPECT_EQ (hint.spacingX, 4.0f);
    EXPECT_EQ (ui::alphaOf (m.get ("TutorialHintDesktop")), 0.0f);
    // The overlay covers the screen: a tap on a pad, a one-shot or a button reaches the tour.
    for (auto* n : { "A1", "S5", "PresetButton", "TutLock", "ThemeButton", "FXbtnsprt" })
    {
        auto p = ui::touchPoint (*m.e, m.get (n));
        ASSERT_TRUE (p.has_value()) << n;
        EXPECT_EQ (ui::hitTest (*m.e, *p), &m.get ("Tutorial")) << n;
    }
}

TEST (Tour, NoHintCoversTheDotsOrTheLineUnderThem)
{
    TRAXELO_NEEDS (haveAssets(), "the generated assets");
    testsupport::ScratchDir dir ("traxelo-tour");
    FullScreen m (dir.path);
    auto overlaps = [] (ui::Bounds a, ui::Bounds b) { return a.xMin < b.xMax && b.xMin < a.xMax && a.yMin < b.yMax && b.yMin < a.yMax; };
    for (auto [w, h] : { std::pair { 1280, 720 }, std::pair { 2400, 1080 } })
    {
        ui::setScreenSize (*m.e, w, h);
        m.frames (2);
        const auto screen = ui::screenBounds (*m.e);
        // The hint line rises by its bob; take its highest place.
        auto line = ui::widgetOf (m.get ("TutorialHint"))->worldBounds();
        line.yMax += 10.0f;
        const auto dots = ui::widgetOf (m.get ("DotLine"))->worldBounds();
        for (auto* n : hintOrder)
        {
            const auto b = ui::widgetOf (m.get (n))->worldBounds();
            EXPECT_FALSE (overlaps (b, line)) << n << " at " << w;
            EXPECT_FALSE (overlaps (b, dots)) << n << " at " << w;
            EXPECT_TRUE (b.xMin >= screen.xMin && b.xMax <= screen.xMax && b.yMin >= screen.yMin && b.yMax <= screen.yMax) << n << " at " << w;
        }
    }
}

TEST (Tour, NinePressesWalkTheHintsInOrderWithTheirDots)
{
    TRAXELO_NEEDS (haveAssets(), "the generated assets");
    testsupport::ScratchDir dir ("traxelo-tour");
    std::vector<std::string> clicks;
    testsupport::AnalyticsCapture capture ([&] (const std::string& n) { clicks.push_back (n); });
    FullScreen m (dir.path);
    // The Skins step puts the scrolled content back where it stood when the tour started.
    auto& scroll = m.get ("ScrollPanel");
    const auto startY = scroll.localPosition.y;

    struct Step { Names hints; Dots dots; };
    const Step steps[] = {
        { { "Skins" }, { 1 } },     { { "FX" }, { 2 } },        { { "Trigger" }, { 3 } },
        { { "UpTools" }, { 4 } },   { { "DownTools" }, { 5 } }, { { "RecTrack" }, { 6 } },
        { { "RecLoop" }, { 7 } },   { { "Load" }, { 8 } },      { {}, { 0 } },      // the ninth hides the tour
    };
    int press = 0;
    for (const auto& step : steps)
    {
        ++press;
        if (press == 1)
            scroll.localPosition.y = startY + 120.0f;
        // Anywhere on the overlay: a pad under it, the tutorial button, the middle of the screen.
        const char* where = press % 3 == 0 ? "A1" : press % 3 == 1 ? "Tutorial" : "TutLock";
        EXPECT_EQ (m.tap (where), &m.get ("Tutorial")) << "press " << press;
        EXPECT_EQ (m.shownHints(), step.hints) << "press " << press;
        EXPECT_EQ (m.litDots(), step.dots) << "press " << press;
        EXPECT_EQ (m.tour().phaseMainTutor, press);
        EXPECT_EQ (m.overlayShown(), press < 9) << "press " << press;
        EXPECT_EQ (m.seen(), press < 9 ? -1 : 1) << "press " << press;
        if (press == 1)
        {
            EXPECT_EQ (scroll.localPosition.y, startY);
        }
    }
    EXPECT_EQ (std::count (clicks.begin(), clicks.end(), "bTutorial"), 9);
    EXPECT_FALSE (m.lockOn());
    // The screen takes touches again: a pad press starts its loop.
    EXPECT_EQ (m.tap ("A1"), &m.get ("A1"));
    EXPECT_EQ (m.e->settings().getInt ("A1"), 1);
    EXPECT_EQ (std::count (clicks.begin(), clicks.end(), "bTutorial"), 9);
}

TEST (Tour, ASeenTourIsNotShownAgainAndItsButtonRestartsIt)
{
    TRAXELO_NEEDS (haveAssets(), "the generated assets");
    testsupport::ScratchDir dir ("traxelo-tour");
    {
        FullScreen m (dir.path);
        for (int i = 0; i < 9; ++i)
            m.tap ("Tutorial");
        ASSERT_EQ (m.seen(), 1);
    }
    {
        FullScreen m (dir.path);
        EXPECT_FALSE (m.overlayShown());
        EXPECT_EQ (m.shownHints(), Names {});
        EXPECT_EQ (m.tour().phaseMainTutor, 7);
        EXPECT_EQ (m.tap ("A1"), &m.get ("A1"));

        // The tutorial button shows the first hint again, the lock stays off and the tour stays
        // recorded as seen, so a restarted tour left unfinished does not come back.
        EXPECT_EQ (m.tap ("TutLock"), &m.get ("TutLock"));
        EXPECT_TRUE (m.overlayShown());
        EXPECT_EQ (m.shownHints(), Names { "Loops" });
        EXPECT_EQ (m.litDots(), Dots { 0 });
        EXPECT_EQ (m.tour().phaseMainTutor, 0);
        EXPECT_FALSE (m.lockOn());
        EXPECT_EQ (m.seen(), 1);
        // A restarted tour walks from its first step like a fresh one.
        for (const char* next : { "Skins", "FX", "Trigger" })
        {
            m.tap ("Tutorial");
            EXPECT_EQ (m.shownHints(), Names { next });
        }
        EXPECT_EQ (m.litDots(), Dots { 3 });
    }
    FullScreen again (dir.path);
    EXPECT_FALSE (again.overlayShown());
}

TEST (Tour, ARestartClosesTheOpenPanelsFirst)
{
    TRAXELO_NEEDS (haveAssets(), "the generated assets");
    testsupport::ScratchDir dir ("traxelo-tour");
    for (const char* panel : { "PianoButton", "VolumeButton", "FXbtnsprt" })
    {
        FullScreen m (dir.path);
        m.e->settings().setInt ("mainTutor", 1);
        m.frames (1);
        ASSERT_FALSE (m.overlayShown());
        m.tap (panel);
        const bool fx = std::string (panel) == "FXbtnsprt";
        auto* tool = m.get (panel).getComponent<pads::PanelSwitcher>();
        ASSERT_TRUE (fx ? pads::FXButton::stateFX : tool->isActive) << panel;
        m.tap ("TutLock");
        EXPECT_TRUE (m.overlayShown()) << panel;
        EXPECT_FALSE (pads::FXButton::stateFX) << panel;
        for (auto* o : m.e->findWithTag (pads::tag::toolButtons))
            EXPECT_FALSE (o->getComponent<pads::PanelSwitcher>()->isActive) << panel << " " << o->name();
    }
}

TEST (Tour, WhatHidesItForGood)
{
    TRAXELO_NEEDS (haveAssets(), "the generated assets");
    // Each way the tour goes before its last step, at its first and at a middle step; after it the
    // screen takes touches, "mainTutor" is 1 and the next start shows no tour.
    struct Case { const char* name; int presses; std::function<void (FullScreen&)> hide; };
    const Case cases[] = {
        { "message", 0, [] (FullScreen& m) { shell::Messenger::find (*m.e)->Show ("Loading"); } },
        { "message", 4, [] (FullScreen& m) { shell::Messenger::find (*m.e)->Show ("Loading"); } },
        { "back key", 0, [] (FullScreen& m) { m.e->input().keyDown (engine::key::back); m.frames (1); m.e->input().keyUp (engine::key::back); } },
        { "back key", 5, [] (FullScreen& m) { m.e->input().keyDown (engine::key::back); m.frames (1); m.e->input().keyUp (engine::key::back); } },
        { "setting", 0, [] (FullScreen& m) { m.e->settings().setInt ("mainTutor", 1); } },
        { "setting", 3, [] (FullScreen& m) { m.e->settings().setInt ("mainTutor", 1); } },
    };
    for (const auto& c : cases)
    {
        testsupport::ScratchDir dir ("traxelo-tour");
        {
            FullScreen m (dir.path);
            for (int i = 0; i < c.presses; ++i)
                m.tap ("Tutorial");
            ASSERT_TRUE (m.overlayShown()) << c.name;
            c.hide (m);
            m.frames (2);
            EXPECT_FALSE (m.overlayShown()) << c.name << " " << c.presses;
            EXPECT_EQ (m.shownHints(), Names {}) << c.name << " " << c.presses;
            EXPECT_EQ (m.seen(), 1) << c.name;
            EXPECT_FALSE (m.e->quitRequested()) << c.name;      // the back key closed the tour, not the app
            if (auto* msg = shell::Messenger::find (*m.e); msg->isShown())
                msg->Off();
            m.frames (60);
            EXPECT_EQ (m.tap ("S1"), &m.get ("S1")) << c.name;
        }
        FullScreen again (dir.path);
        EXPECT_FALSE (again.overlayShown()) << c.name;
    }
}

TEST (Tour, BackKeyStepsBackOutOfTheTourThenQuits)
{
    TRAXELO_NEEDS (haveAssets(), "the generated assets");
    testsupport::ScratchDir dir ("traxelo-tour");
    FullScreen m (dir.path);
    const auto before = shell::BackButton::count();
    ASSERT_TRUE (before.has_value());
    EXPECT_EQ (*before, 2u);                 // quit, and the tour's close
    m.e->input().keyDown (engine::key::back);
    m.frames (1);
    m.e->input().keyUp (engine::key::back);
    m.frames (40);                           // past the key's repeat lock
    EXPECT_EQ (shell::BackButton::count(), std::optional<std::size_t> (1));
    EXPECT_FALSE (m.e->quitRequested());
    // Restarted from its button the tour closes on the back key again.
    m.tap ("TutLock");
    EXPECT_EQ (shell::BackButton::count(), std::optional<std::size_t> (2));
    m.e->input().keyDown (engine::key::back);
    m.frames (1);
    m.e->input().keyUp (engine::key::back);
    EXPECT_FALSE (m.overlayShown());
    EXPECT_FALSE (m.e->quitRequested());
    // Walking the tour to its end leaves the stack as it found it.
    m.tap ("TutLock");
    for (int i = 0; i < 9; ++i)
        m.tap ("Tutorial");
    EXPECT_EQ (shell::BackButton::count(), std::optional<std::size_t> (1));
}

TEST (Tour, AClickOnTheOverlayAsksForAnInterstitial)
{
    TRAXELO_NEEDS (haveAssets(), "the generated assets");
    testsupport::ScratchDir dir ("traxelo-tour");
    auto mock = std::make_unique<services::MockAdsBridge>();
    auto* ads = mock.get();
    auto previous = services::ZorEvents::ReplaceBridge (std::move (mock));
    {
        FullScreen m (dir.path);
        ads->calls.clear();
        m.tap ("Tutorial");
        m.tap ("Tutorial");
        const auto shows = std::count_if (ads->calls.begin(), ads->calls.end(),
                                          [] (const services::AdCall& c) { return c.op == services::AdCall::Op::ShowInterstitial; });
        EXPECT_EQ (shows, 2);
    }
    services::ZorEvents::ReplaceBridge (std::move (previous));
}

// ---- a small tour of its own -----------------------------------------------------------------

namespace
{
// An overlay with `dots` dots, the nine hints (some may be left out) and a tutorial button.
struct SmallTour
{
    std::unique_ptr<engine::Engine> e;
    shell::tutorialDJ* tour = nullptr;
    SceneObject* overlay = nullptr;
    SceneObject* line = nullptr;

    SmallTour (int dots, std::vector<std::string> missing = {})
    {
        engine::EngineConfig c;
        c.memorySettings = true;
        c.logToFile = false;
        e = std::make_unique<engine::Engine> (c);
        ui::setScreenSize (*e, 1280, 720);
        overlay = &e->createObject ("Tutorial");
        overlay->addComponent<ui::Widget>().setAlpha (0.0f);
        auto& t = overlay->addComponent<shell::tutorialDJ>();
        tour = &t;
        SceneObject** fields[] = { &t.Loops, &t.Skins, &t.FX, &t.Trigger, &t.UpTools, &t.DownTools, &t.RecTrack, &t.RecLoop, &t.Load };
        for (std::size_t i = 0; i < 9; ++i)
        {
            if (std::find (missing.begin(), missing.end(), hintOrder[i]) != missing.end())
                continue;
            auto& h = overlay->createChild (hintOrder[i]);
            h.addComponent<ui::Widget>().setAlpha (0.0f);
            *fields[i] = &h;
        }
        line = &overlay->createChild ("DotLine");
        for (int i = 0; i < dots; ++i)
            line->createChild ("Dot").addComponent<ui::Sprite>().setSprite (shell::sprite::dotOff);
        t.DotLine = line;
        e->tick (1.0 / 60.0);
    }
    std::vector<int> lit()
    {
        std::vector<int> out;
        auto kids = line->children();
        for (std::size_t i = 0; i < kids.size(); ++i)
            if (kids[i]->getComponent<ui::Sprite>()->spriteName() == shell::sprite::dotOn)
                out.push_back (static_cast<int> (i));
        return out;
    }
};
} // namespace

TEST (Tour, FewerDotsThanHintsLightWhatThereIs)
{
    // A press past the last dot lights none; the tour still walks and ends.
    for (int dots : { 0, 1, 3, 9, 12 })
    {
        SmallTour s (dots);
        std::vector<Dots> seen { s.lit() };
        for (int i = 0; i < 9; ++i)
        {
            s.tour->OnPress (true);
            s.e->tick (1.0 / 60.0);
            seen.push_back (s.lit());
        }
        for (std::size_t step = 0; step < seen.size(); ++step)
        {
            const int index = static_cast<int> (step % 9);
            EXPECT_EQ (seen[step], index < dots ? Dots { index } : Dots {}) << dots << " dots, step " << step;
        }
        EXPECT_FALSE (s.tour->isShowing()) << dots;
        EXPECT_EQ (s.e->settings().getInt ("mainTutor"), 1);
    }
}

TEST (Tour, MissingPartsAreSkipped)
{
    // No tutorial button, no scrolled panel, no labels, two hints left out: the steps that have a
    // panel show it and the rest show nothing; a release does nothing.
    SmallTour s (9, { "Skins", "Load" });
    ASSERT_TRUE (s.tour->isShowing());
    s.tour->OnPress (false);
    EXPECT_EQ (s.tour->phaseMainTutor, 0);
    std::vector<SceneObject*> current;
    for (int i = 0; i < 9; ++i)
    {
        s.tour->OnPress (true);
        current.push_back (s.tour->currentStage);
    }
    EXPECT_EQ (current[0], nullptr);         // Skins
    EXPECT_EQ (current[1], s.tour->FX);
    EXPECT_EQ (current[7], nullptr);         // Load
    EXPECT_FALSE (s.tour->isShowing());
    s.tour->RestartTutor();
    EXPECT_TRUE (s.tour->isShowing());
    EXPECT_EQ (ui::alphaOf (*s.tour->Loops), 1.0f);
}

TEST (Tour, TheButtonStopsATourWhileItsLockIsOn)
{
    // The lock marks a running tour: the button then stops it instead of starting it again.
    SmallTour s (9);
    auto& lock = s.e->createObject ("TutLock");
    lock.addComponent<ui::TextureWidget>();
    auto& t = lock.addComponent<shell::Texturer>();
    s.tour->TutLock = &lock;
    s.e->tick (1.0 / 60.0);
    s.tour->OnPress (true);
    s.tour->OnPress (true);
    t.On();
    s.tour->RestartTutor();
    EXPECT_FALSE (s.tour->isShowing());
    EXPECT_FALSE (t.fi);
    EXPECT_EQ (s.tour->phaseMainTutor, 2);
    EXPECT_EQ (s.e->settings().getInt ("mainTutor"), 1);
    // With the lock off it starts from its first hint, and leaves the lock off.
    s.tour->RestartTutor();
    EXPECT_TRUE (s.tour->isShowing());
    EXPECT_FALSE (t.fi);
    EXPECT_EQ (s.tour->phaseMainTutor, 0);
    EXPECT_EQ (s.tour->currentStage, s.tour->Loops);
    EXPECT_EQ (s.lit(), Dots { 0 });
}

TEST (Tour, AMessageOverlayWithoutATourShowsAndFades)
{
    engine::EngineConfig c;
    c.memorySettings = true;
    c.logToFile = false;
    engine::Engine e (c);
    auto& o = e.createObject ("Messenger");
    o.addComponent<ui::TextureWidget>().setAlpha (0.0f);
    o.addComponent<ui::TouchArea>().setEnabled (false);
    auto& text = o.createChild ("Message");
    text.addComponent<ui::Label>();
    auto& m = o.addComponent<shell::Messenger>();
    m.message = &text;
    ASSERT_EQ (m.tutor, nullptr);
    e.tick (1.0 / 60.0);
    m.Show ("Loading");
    EXPECT_TRUE (m.isShown());
    EXPECT_EQ (m.text(), "Loading");
    m.OnClick();
    EXPECT_FALSE (m.isShown());
}

TEST (Tour, TweenStartsFromWhereItsObjectStands)
{
    engine::EngineConfig c;
    c.memorySettings = true;
    c.logToFile = false;
    engine::Engine e (c);
    auto& o = e.createObject ("Bob");
    auto& t = o.addComponent<ui::TweenPosition>();
    t.to = { 0.0f, 50.0f, 0.0f };
    t.setEnabled (false);
    o.addComponent<shell::tweenfrom>();
    e.tick (1.0 / 60.0);
    o.localPosition = { 30.0f, -250.0f, 0.0f };       // laid out after start
    for (int i = 0; i < 3; ++i)
        e.tick (1.0 / 60.0);
    EXPECT_EQ (t.from, (engine::Vec3 { 0.0f, 0.0f, 0.0f }));
    for (int i = 0; i < 5; ++i)
        e.tick (1.0 / 60.0);
    EXPECT_EQ (t.from, (engine::Vec3 { 30.0f, -250.0f, 0.0f }));
}
