// The touch router: which object a finger hits, and the events a finger produces.
#include "ui_fixture.h"

#include <functional>

using namespace uitest;

namespace
{
using Events = std::vector<std::string>;

// Holds a key down while a finger presses it or slides onto it, like the piano's touch areas.
struct HeldKey final : engine::Component
{
    bool held = false;
    // The router also sends the final release to the object first pressed, so this can clear a key
    // the finger left long ago.
    void onPress (bool down) override { held = down; }
    // Sliding onto a key counts as pressing it; the object the finger came from makes no
    // difference.
    void onDragOver (SceneObject*) override { held = true; }
    void onDragOut (SceneObject*) override { held = false; }
};
} // namespace

// Each case puts one question to a fresh World at UI point (10, 10), first through the plain query
// and then through a real tap, so hitTest and event delivery must agree.
TEST (Touch, HitOrder)
{
    struct Case
    {
        const char* what;
        std::function<void (World&)> build;
        // Name of the object that must win, or nullptr when nothing may be hit.
        const char* expect;
    };
    const Case cases[] = {
        { "highest depth first",
          [] (World& w) { w.touchable ("A", 0, 0, 200, 200, 1); w.touchable ("B", 0, 0, 200, 200, 5); w.touchable ("C", 0, 0, 200, 200, 3); },
          "B" },
        { "equal depth: the later in tree order",
          [] (World& w) { w.touchable ("A", 0, 0, 200, 200, 2); w.touchable ("B", 0, 0, 200, 200, 2); },
          "B" },
        { "a panel's depth orders its whole group",
          [] (World& w) {
              auto& p = w.widget<ui::Panel> ("P", 0, 0, 400, 400);
              // A has depth 0 and B has 100, yet A must win: panel depth is compared before widget
              // depth.
              p.panelDepth = 10;
              w.touchable ("A", 0, 0, 200, 200, 0, &p.object());
              w.touchable ("B", 0, 0, 200, 200, 100);
          },
          "A" },
        { "inactive objects take no touch",
          [] (World& w) { w.touchable ("A", 0, 0, 200, 200, 1); w.touchable ("B", 0, 0, 200, 200, 5).object().setActive (false); },
          "A" },
        { "disabled touch areas take no touch",
          [] (World& w) {
              w.touchable ("A", 0, 0, 200, 200, 1);
              w.touchable ("B", 0, 0, 200, 200, 5).object().getComponent<ui::TouchArea>()->setEnabled (false);
          },
          "A" },
        { "a widget hidden by its panel's alpha takes no touch",
          [] (World& w) {
              w.touchable ("A", 0, 0, 200, 200, 1);
              auto& p = w.widget<ui::Panel> ("P", 0, 0, 400, 400);
              // Only the panel's alpha is changed; B keeps its own, so the hit test has to take
              // the parent's into account.
              p.setAlpha (0.0f);
              w.touchable ("B", 0, 0, 200, 200, 5, &p.object());
          },
          "A" },
        { "outside a clipping panel",
          [] (World& w) {
              w.touchable ("A", 0, 0, 200, 200, 1);
              // The panel covers x from 400 to 600. B's local -500 puts it back at 0, right under
              // the probe but outside its panel's clip area, so its greater depth must not help.
              auto& p = w.widget<ui::Panel> ("P", 500, 0, 200, 200);
              p.clipping = true;
              w.touchable ("B", -500, 0, 200, 200, 5, &p.object());
          },
          "A" },
        { "only touch areas count", [] (World& w) { w.widget ("Plain", 0, 0, 200, 200).depth = 9; }, nullptr },
    };
    for (auto& c : cases)
    {
        World w;
        c.build (w);
        auto* hit = ui::hitTest (w.e, World::px (10, 10));
        if (c.expect == nullptr)
            EXPECT_EQ (hit, nullptr) << c.what;
        else
        {
            // The assertion guards the dereference below; a failure here ends the whole test, so
            // later cases do not run.
            ASSERT_NE (hit, nullptr) << c.what;
            EXPECT_EQ (hit->name(), c.expect) << c.what;
            w.tap (10, 10);
            ASSERT_FALSE (w.events.empty()) << c.what;
            // Only the first event is compared, since it names the object that took the press.
            EXPECT_EQ (w.events.front(), std::string (c.expect) + ":press") << c.what;
        }
    }
}

// A keeps the finger from press to release. The objects passed on the way get over and out events
// that name A as the source, while the release goes to A alone.
TEST (Touch, FingerSlidingAcrossThreeObjects)
{
    World w;
    // With a width of 200 the objects span -400 to -200, -100 to 100 and 200 to 400, so the points
    // used below each lie inside one of them.
    for (auto [name, x] : { std::pair { "A", -300.0f }, { "B", 0.0f }, { "C", 300.0f } })
        w.touchable (name, x, 0, 200, 200).object().addComponent<HeldKey>();
    // One digit per object in the order A, B, C: "010" means only B is held.
    auto held = [&] {
        std::string s;
        for (auto* n : { "A", "B", "C" })
            s += w.e.find (n)->getComponent<HeldKey>()->held ? '1' : '0';
        return s;
    };
    w.down (-300, 0);
    EXPECT_EQ (held(), "100");
    w.move (-250, 0);                   // past the drag threshold, still on A
    w.move (0, 0);
    EXPECT_EQ (held(), "010");
    w.move (300, 0);
    EXPECT_EQ (held(), "001");
    // Lifting the finger must also send C its out event; without it C's key would stay held,
    // because the release goes to A.
    w.up (300, 0);
    EXPECT_EQ (held(), "000");
    const Events expected = { "A:press", "A:out<A", "B:over<A", "B:out<A", "C:over<A", "C:out<A", "A:release" };
    EXPECT_EQ (w.events, expected);     // released over C: no click
    // The moves add up as 50 + 250 + 300 = 600, so the move that crosses the threshold counts in
    // full. Drags are summed and not logged, which is why the expected list has none.
    EXPECT_FLOAT_EQ (w.e.find ("A")->getComponent<Recorder>()->dragged.x, 600.0f);
    EXPECT_FLOAT_EQ (w.e.find ("A")->getComponent<Recorder>()->dragged.y, 0.0f);
}

TEST (Touch, ClickNeedsTheReleaseOverThePressedObjectAndNoDrag)
{
    struct Case
    {
        const char* what;
        std::vector<Vec2> path;         // moves after the press at (0, 0); the release is at the last point
        Events expected;
    };
    const Case cases[] = {
        { "still", { { 0, 0 } }, { "A:press", "A:release", "A:click" } },
        { "a wobble below the drag threshold", { { 5, 3 }, { 2, 0 } }, { "A:press", "A:release", "A:click" } },
        // Past the drag threshold the finger made a drag: no click, wherever it is released.
        { "dragged within the object", { { 60, 0 }, { 80, 40 } }, { "A:press", "A:release" } },
        { "dragged away and released outside", { { 400, 0 } }, { "A:press", "A:out<A", "A:release" } },
        { "dragged away and back", { { 400, 0 }, { 10, 0 } }, { "A:press", "A:out<A", "A:over<A", "A:release" } },
    };
    for (auto& c : cases)
    {
        World w;
        w.touchable ("A", 0, 0, 200, 200);
        w.down (0, 0);
        // A reaches from -100 to 100, so (80, 40) is still on it and (400, 0) is well outside. A
        // path needs at least one point, because the release below reads its last one.
        for (auto p : c.path)
            w.move (p.x, p.y);
        w.up (c.path.back().x, c.path.back().y);
        EXPECT_EQ (w.events, c.expected) << c.what;
    }
}

TEST (Touch, DoubleClickVersusTwoSlowClicks)
{
    struct Case
    {
        const char* what;
        // One gap fewer than there are taps: { 0.1, 0.1 } means three.
        std::vector<double> gaps;       // seconds between successive taps on A
        // A tap that completes a pair is used up: of four quick taps 1 and 2 pair, then 3 and 4,
        // giving two, while a third tap alone starts a new pair.
        int doubles;
    };
    const Case cases[] = {
        { "two quick taps", { 0.2 }, 1 },
        { "two slow taps", { 0.5 }, 0 },
        { "three quick taps make one double click", { 0.1, 0.1 }, 1 },
        { "four quick taps make two", { 0.1, 0.1, 0.1 }, 2 },
    };
    for (auto& c : cases)
    {
        World w;
        w.touchable ("A", 0, 0, 200, 200);
        w.frame();
        w.tap (0, 0);
        for (double g : c.gaps)
        {
            // tap() runs no frame, so this tick supplies the whole gap between two taps.
            w.frame (g);
            w.tap (0, 0);
        }
        const auto clicks = std::count (w.events.begin(), w.events.end(), "A:click");
        const auto doubles = std::count (w.events.begin(), w.events.end(), "A:double");
        EXPECT_EQ (clicks, static_cast<long> (c.gaps.size() + 1)) << c.what;   // every tap clicks
        EXPECT_EQ (doubles, c.doubles) << c.what;
    }
    // Drags are neither clicks nor halves of a double click: two quick drags, or a tap and a
    // quick drag, or a tap, a drag and a tap, click at most once each side of the drag.
    struct Drags { const char* what; std::vector<bool> dragged; int clicks; };
    const Drags drags[] = {
        { "two quick drags", { true, true }, 0 },
        { "a tap, then a quick drag", { false, true }, 1 },
        { "a tap, a drag, a tap", { false, true, false }, 2 },
    };
    for (auto& c : drags)
    {
        World w;
        w.touchable ("A", 0, 0, 200, 200);
        w.frame();
        for (bool drag : c.dragged)
        {
            w.down (0, 0);
            if (drag)
                w.move (0, 60);
            w.up (0, drag ? 60 : 0);
            // Short enough for a double click: in the tap, drag, tap case the taps are 0.2 s
            // apart, the gap that made a double above, so only the drag between them can break the
            // pair.
            w.frame (0.1);
        }
        EXPECT_EQ (std::count (w.events.begin(), w.events.end(), "A:click"), c.clicks) << c.what;
        EXPECT_EQ (std::count (w.events.begin(), w.events.end(), "A:double"), 0) << c.what;
    }

    // Quick taps on two different objects are two clicks, not a double click.
    World w;
    w.touchable ("A", -300, 0, 200, 200);
    w.touchable ("B", 300, 0, 200, 200);
    w.tap (-300, 0);
    w.frame (0.1);
    w.tap (300, 0);
    // The second tap lands on B, so a pairing by time alone would show up here.
    EXPECT_EQ (std::count (w.events.begin(), w.events.end(), "B:double"), 0);
}

TEST (Touch, SeveralFingersAtOnce)
{
    World w;
    w.touchable ("A", -300, 0, 200, 200);
    w.touchable ("B", 300, 0, 200, 200);
    // The last argument is the finger's id. Each finger keeps its own pressed object, so B can
    // finish its click while A is still held.
    w.down (-300, 0, 0);
    w.down (300, 0, 1);
    w.move (303, 2, 1);                 // a wobble below the drag threshold
    w.up (303, 2, 1);
    w.up (-300, 0, 0);
    const Events expected = { "A:press", "B:press", "B:release", "B:click", "A:release", "A:click" };
    EXPECT_EQ (w.events, expected);

    // With multi-touch off a second finger does nothing.
    w.frame (1.0);
    // The second that just passed keeps the next tap on A from pairing with its earlier click, as
    // 0.5 s is already slow.
    w.events.clear();
    ui::setMultiTouch (w.e, false);
    w.down (-300, 0, 0);
    w.down (300, 0, 1);
    // The ignored finger's release must be silent too, and must not end finger 0's press on A.
    w.up (300, 0, 1);
    w.up (-300, 0, 0);
    const Events single = { "A:press", "A:release", "A:click" };
    EXPECT_EQ (w.events, single);
}

TEST (Touch, TouchPointsAndLocalPositions)
{
    World w;
    auto& a = w.touchable ("A", 100, 50, 200, 100);
    ui::setScreenSize (w.e, 1280, 720);    // 2/3 pixel per UI unit
    const auto p = ui::touchPoint (w.e, a.object());
    ASSERT_TRUE (p.has_value());
    // 100 units right of the centre is 640 + 66.67 = 706.67 pixels; y is subtracted below because
    // pixels count downwards.
    EXPECT_NEAR (p->x, 640 + 100 * 2.0f / 3.0f, 0.01f);
    EXPECT_NEAR (p->y, 360 - 50 * 2.0f / 3.0f, 0.01f);
    // The screen's centre is UI point (0, 0), which seen from A at (100, 50) is (-100, -50): the
    // result is in UI units, without the 2/3 factor.
    const Vec2 local = ui::screenToLocal (a.object(), { 640, 360 });
    EXPECT_NEAR (local.x, -100, 0.01f);
    EXPECT_NEAR (local.y, -50, 0.01f);
    // No touch point when hidden, inactive or without a touch area.
    a.setAlpha (0.0f);
    EXPECT_FALSE (ui::touchPoint (w.e, a.object()).has_value());
    // Alpha is restored first, so that the next check depends on the inactive state alone.
    a.setAlpha (1.0f);
    a.object().setActive (false);
    EXPECT_FALSE (ui::touchPoint (w.e, a.object()).has_value());
    EXPECT_FALSE (ui::touchPoint (w.e, *w.root).has_value());
}

TEST (Touch, DestroyedObjectsAreForgotten)
{
    World w;
    auto& a = w.touchable ("A", 0, 0, 200, 200);
    w.down (0, 0);
    // Destruction is deferred to the next tick, and the finger stays down throughout. After that
    // tick the reference `a` must not be used.
    a.object().destroy();
    w.frame();                          // the object leaves the tree here
    // Far enough to be a drag, so a router still holding the old object would send it events here,
    // and a release below.
    w.move (100, 0);
    w.up (100, 0);
    const Events expected = { "A:press" };
    EXPECT_EQ (w.events, expected);
}
