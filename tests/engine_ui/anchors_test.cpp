// Widget geometry: anchors (relative edges plus pixel offsets, update modes, screen resizes),
// pivots, scaled parents, aspect ratios, and alpha that multiplies down the tree.
#include "ui_fixture.h"

using namespace uitest;

namespace
{
void expectBounds (const ui::Bounds& b, float x0, float y0, float x1, float y1, const std::string& what)
{
    EXPECT_NEAR (b.xMin, x0, 0.01f) << what;
    EXPECT_NEAR (b.yMin, y0, 0.01f) << what;
    EXPECT_NEAR (b.xMax, x1, 0.01f) << what;
    EXPECT_NEAR (b.yMax, y1, 0.01f) << what;
}
} // namespace

TEST (Anchors, RelativeEdgesAndPixelOffsets)
{
    struct Case
    {
        const char* what;
        // relative left, bottom, right, top (negative: edge not anchored) and absolute offsets
        float l, b, r, t, al, ab, ar, at;
        engine::Vec2 pivot;
        float x0, y0, x1, y1;
    };
    // The target spans x -100 … 300, y -50 … 150; the anchored widget is 80 x 40 before anchoring.
    const Case cases[] = {
        { "stretch over the target", 0, 0, 1, 1, 0, 0, 0, 0, { 0.5f, 0.5f }, -100, -50, 300, 150 },
        { "stretch with a bottom-left pivot", 0, 0, 1, 1, 0, 0, 0, 0, { 0.0f, 0.0f }, -100, -50, 300, 150 },
        { "inner quarter with offsets", 0.25f, 0, 0.75f, 0.5f, 10, 5, -10, -5, { 0.5f, 0.5f }, 10, -45, 190, 45 },
        { "left edge only keeps the size", 1, -1, -1, -1, 20, 0, 0, 0, { 0.5f, 0.5f }, 320, -20, 400, 20 },
        { "top edge only, below the target", -1, -1, -1, 0, 0, 0, 0, -10, { 0.5f, 0.5f }, -40, -100, 40, -60 },
        { "right and bottom edges, top-right pivot", -1, 1, 0.5f, -1, 0, 0, 0, 0, { 1.0f, 1.0f }, 20, 150, 100, 190 },
    };
    for (auto& c : cases)
    {
        World w;
        auto& target = w.widget ("Target", 100, 50, 400, 200);
        auto& wd = w.widget ("W", 0, 0, 80, 40);
        wd.pivot = c.pivot;
        auto* t = &target.object();
        if (c.l >= 0) wd.setAnchor (ui::Edge::left, t, c.l, c.al);
        if (c.b >= 0) wd.setAnchor (ui::Edge::bottom, t, c.b, c.ab);
        if (c.r >= 0) wd.setAnchor (ui::Edge::right, t, c.r, c.ar);
        if (c.t >= 0) wd.setAnchor (ui::Edge::top, t, c.t, c.at);
        ui::layout (w.e);
        expectBounds (wd.worldBounds(), c.x0, c.y0, c.x1, c.y1, c.what);
    }
}

TEST (Anchors, ScaledParentsAndAspect)
{
    World w;
    auto& target = w.widget ("Target", 100, 50, 400, 100);
    // A child of a scaled, moved parent still lands exactly on the target.
    auto& parent = w.root->createChild ("Scaled");
    parent.localPosition = { 300, -200, 0 };
    parent.localScale = { 2, 2, 1 };
    auto& inner = w.widget ("Inner", 0, 0, 10, 10, &parent);
    inner.stretchTo (&target.object());
    // Height-based aspect 2:1: 100 high gives 200 wide, centred on the target.
    auto& square = w.widget ("Aspect", 0, 0, 10, 10);
    square.aspect = ui::AspectMode::basedOnHeight;
    square.aspectRatio = 2.0f;
    square.stretchTo (&target.object());
    ui::layout (w.e);
    expectBounds (inner.worldBounds(), -100, 0, 300, 100, "scaled parent");
    EXPECT_NEAR (inner.width(), 200.0f, 0.01f);     // in the parent's units, which are doubled
    expectBounds (square.worldBounds(), 0, 0, 200, 100, "aspect from height");
}

TEST (Anchors, FollowTheScreenOnResize)
{
    World w;
    // 200 x 100 in the top right corner, 50 from the right, 30 from the top; and a full-screen
    // backdrop inset by 20. Both run once: only the resize moves them.
    auto& corner = w.widget ("Corner", 0, 0, 200, 100);
    corner.anchorUpdate = ui::AnchorUpdate::onStart;
    corner.setAnchor (ui::Edge::right, w.root, 1, -50);
    corner.setAnchor (ui::Edge::top, w.root, 1, -30);
    auto& back = w.widget ("Back", 0, 0, 1, 1);
    back.anchorUpdate = ui::AnchorUpdate::onStart;
    back.setAnchors (w.root, 0, 0, 1, 1, 20, 20, -20, -20);
    struct Case { int w, h; float halfW, halfH; };
    // The design is 1920 x 1080 scaled to fit: wider screens get more UI units across.
    const Case sizes[] = { { 1920, 1080, 960, 540 }, { 2400, 1080, 1200, 540 }, { 1280, 720, 960, 540 }, { 1280, 1024, 960, 768 } };
    for (auto& s : sizes)
    {
        ui::setScreenSize (w.e, s.w, s.h);
        w.frame();
        const std::string what = std::to_string (s.w) + "x" + std::to_string (s.h);
        expectBounds (corner.worldBounds(), s.halfW - 250, s.halfH - 130, s.halfW - 50, s.halfH - 30, what);
        expectBounds (back.worldBounds(), -s.halfW + 20, -s.halfH + 20, s.halfW - 20, s.halfH - 20, what);
    }
}

TEST (Anchors, UpdateModes)
{
    World w;
    auto& target = w.widget ("Target", 0, 0, 100, 100);
    auto makeFollower = [&] (const char* name, ui::AnchorUpdate mode) -> ui::Widget& {
        auto& f = w.widget (name, 0, 0, 10, 10);
        f.anchorUpdate = mode;
        f.stretchTo (&target.object());
        return f;
    };
    auto& once = makeFollower ("Once", ui::AnchorUpdate::onStart);
    auto& always = makeFollower ("Always", ui::AnchorUpdate::onUpdate);
    auto& onEnable = makeFollower ("OnEnable", ui::AnchorUpdate::onEnable);
    w.frame();
    target.object().localPosition.x = 500;
    w.frame();
    EXPECT_NEAR (once.worldBounds().xMin, -50, 0.01f);
    EXPECT_NEAR (always.worldBounds().xMin, 450, 0.01f);
    EXPECT_NEAR (onEnable.worldBounds().xMin, -50, 0.01f);
    // Re-activation re-applies on-enable anchors; a setter re-applies run-once anchors.
    onEnable.object().setActive (false);
    w.frame();
    onEnable.object().setActive (true);
    once.setAnchorAbsolute (ui::Edge::left, 0);
    w.frame();
    EXPECT_NEAR (onEnable.worldBounds().xMin, 450, 0.01f);
    EXPECT_NEAR (once.worldBounds().xMin, 450, 0.01f);
}

TEST (Anchors, AnchorChainsResolveInOneLayoutPass)
{
    World w;
    // B is anchored to A, A to the screen; B comes first in the tree.
    auto& b = w.widget ("B", 0, 0, 10, 10);
    auto& a = w.widget ("A", 0, 0, 10, 10);
    a.setAnchors (w.root, 0, 0, 0.5f, 1);
    b.setAnchors (&a.object(), 0, 0, 1, 0.5f);
    ui::layout (w.e);
    expectBounds (b.worldBounds(), -960, -540, 0, 0, "chain");
}

TEST (PanelAlpha, MultipliesDownTheTree)
{
    struct Case { float panel, mid, leaf; bool visible; };
    const Case cases[] = {
        { 1, 1, 1, true }, { 0, 1, 1, false }, { 0.5f, 0.5f, 1, true }, { 1, 0.0005f, 1, false },
        { 0.05f, 0.05f, 0.5f, true },     // 0.00125: still at least 0.001
        { 0.05f, 0.02f, 0.5f, false },    // 0.0005
    };
    for (auto& c : cases)
    {
        World w;
        auto& panel = w.widget<ui::Panel> ("Panel", 0, 0, 100, 100);
        auto& mid = w.widget ("Mid", 0, 0, 100, 100, &panel.object());
        auto& leaf = w.widget<ui::Sprite> ("Leaf", 0, 0, 100, 100, &mid.object());
        panel.setAlpha (c.panel);
        mid.setAlpha (c.mid);
        leaf.setAlpha (c.leaf);
        EXPECT_NEAR (leaf.effectiveAlpha(), c.panel * c.mid * c.leaf, 1e-6f);
        EXPECT_EQ (leaf.isVisible(), c.visible) << c.panel << " " << c.mid << " " << c.leaf;
    }
}
