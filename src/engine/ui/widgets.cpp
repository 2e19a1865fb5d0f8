// Widgets: geometry, alpha, anchors and the layout pass; panels, the UI root and the anchor
// component. Drawing lives in render.cpp.
#include "engine/core/log.h"
#include "engine/ui/internal.h"

#include <algorithm>
#include <sstream>

namespace engine::ui
{
// ---- callback lists --------------------------------------------------------------------------

void CallbackList::add (Fn fn, const void* key)
{
    // Empty functions are dropped, and so is a key that is already listed, so registering twice
    // still gives one call. A null key skips the duplicate check, so keyless callbacks can pile
    // up.
    if (! fn || (key != nullptr && contains (key)))
        return;
    items.push_back ({ std::move (fn), key });
}

// Clearing first means the duplicate check in add() cannot reject the new entry. Passing an empty
// function leaves the list empty.
void CallbackList::set (Fn fn, const void* key)
{
    items.clear();
    add (std::move (fn), key);
}

void CallbackList::remove (const void* key)
{
    // A null key matches the keyless entries, so remove (nullptr) drops all of them at once.
    std::erase_if (items, [key] (const Item& i) { return i.key == key; });
}

bool CallbackList::contains (const void* key) const noexcept
{
    return std::any_of (items.begin(), items.end(), [key] (const Item& i) { return i.key == key; });
}

void CallbackList::operator()() const
{
    // Iterates over a copy, so a callback may add or remove entries without breaking the loop.
    // Such changes take effect from the next call; an entry removed midway still runs this time.
    const auto copy = items;
    for (auto& i : copy)
        i.fn();
}

namespace detail
{
Bounds mapBounds (const Affine& m, const Bounds& b) noexcept
{
    // All four corners are mapped because rotation or a negative scale can make any of them the
    // new extreme. With an x scale of -1, a box from 0 to 2 becomes -2 to 0, and the min/max below
    // puts the edges back in order.
    const Vec2 p[4] = { m.apply ({ b.xMin, b.yMin }), m.apply ({ b.xMax, b.yMin }), m.apply ({ b.xMin, b.yMax }), m.apply ({ b.xMax, b.yMax }) };
    Bounds r { p[0].x, p[0].y, p[0].x, p[0].y };
    for (auto& q : p)
    {
        r.xMin = std::min (r.xMin, q.x);
        r.xMax = std::max (r.xMax, q.x);
        r.yMin = std::min (r.yMin, q.y);
        r.yMax = std::max (r.yMax, q.y);
    }
    return r;
}

namespace
{
Affine ownTransform (const SceneObject& o) noexcept
{
    // Composed so that a local point is scaled first, then rotated, then moved. Changing the order
    // would make the scale or rotation act on localPosition as well.
    Affine m = Affine::translation (o.localPosition.x, o.localPosition.y);
    if (auto* w = dynamic_cast<const Widget*> (o.widget()); w != nullptr && w->rotation != 0.0f)
        m = m.then (Affine::rotationDegrees (w->rotation));
    return m.then (Affine::scaling (o.localScale.x, o.localScale.y));
}

Affine contentShift (const SceneObject& o) noexcept
{
    // The first panel with a non-zero offset wins. The shift applies to the space of the children
    // only, so the panel's own bounds stay put while its content moves.
    for (auto& c : o.components())
        if (auto* p = dynamic_cast<const Panel*> (c.get()))
            if (p->contentOffset.x != 0.0f || p->contentOffset.y != 0.0f)
                return Affine::translation (p->contentOffset.x, p->contentOffset.y);
    return {};
}
} // namespace

Affine objectToWorld (const SceneObject& o) noexcept
{
    const Affine own = ownTransform (o);
    // Recurses up to the root, going through childSpaceToWorld() for the parent so that content
    // offsets on the way are included. Nothing is cached, so the cost grows with nesting depth.
    return o.parent() == nullptr ? own : childSpaceToWorld (*o.parent()).then (own);
}

Affine childSpaceToWorld (const SceneObject& o) noexcept
{
    return objectToWorld (o).then (contentShift (o));
}

Panel* panelOf (const SceneObject& o) noexcept
{
    // The search starts at the object itself, so an object carrying a panel belongs to that panel
    // and not to an outer one.
    for (auto* p = &o; p != nullptr; p = p->parent())
        for (auto& c : p->components())
            if (auto* panel = dynamic_cast<Panel*> (c.get()))
                return panel;
    return nullptr;
}

std::pair<int, int> depthKey (const SceneObject& o) noexcept
{
    auto* p = panelOf (o);
    auto* w = widgetOf (o);
    // Pairs compare by their first member, so panel depth outranks widget depth: { 1, 0 } sorts
    // after { 0, 50 }. A missing panel or widget counts as 0.
    return { p != nullptr ? p->panelDepth : 0, w != nullptr ? w->depth : 0 };
}

void deliver (SceneObject& o, const std::function<void (Component&)>& fn)
{
    // Works from a copied list, so a component that fn adds neither disturbs the loop nor gets
    // called in this round.
    std::vector<Component*> list;
    for (auto& c : o.components())
        list.push_back (c.get());
    for (auto* c : list)
    {
        // Checked again before each component, because the previous handler may have destroyed or
        // deactivated the object.
        if (o.isDestroyed() || ! o.activeInHierarchy())
            return;
        if (c->isEnabled())
            fn (*c);
    }
}

void walk (Engine& e, bool activeOnly, const std::function<void (SceneObject&)>& fn)
{
    std::function<void (SceneObject&)> rec = [&] (SceneObject& o) {
        // Returning here prunes the whole subtree. Parents are passed to fn before their children.
        if (activeOnly && ! o.activeSelf())
            return;
        fn (o);
        // The child count is read again on each step, so children that fn appends are visited too.
        for (std::size_t i = 0; i < o.childCount(); ++i)
            rec (*o.child (i));
    };
    for (auto* r : e.screen().roots())
        rec (*r);
    // Collected first and walked afterwards, so fn does not run while the engine is still visiting
    // its objects.
    std::vector<SceneObject*> persistent;
    e.visit ([&] (SceneObject& o) {
        if (o.parent() == nullptr && o.survivesScreenChange())
            persistent.push_back (&o);
    });
    for (auto* r : persistent)
        rec (*r);
}

namespace
{
std::uint64_t passCounter = 0;
} // namespace
} // namespace detail

// Friend of Widget: the parts of the layout pass that touch a widget's private state.
struct LayoutPass
{
    static void visit (detail::UiState& s, Widget& w, std::uint64_t pass)
    {
        const bool activeNow = w.object().activeInHierarchy() && w.isEnabled();
        // Only the change from inactive to active marks the anchors dirty; staying active does
        // not.
        if (w.anchorUpdate == AnchorUpdate::onEnable && activeNow && ! w.wasActive)
            w.anchorsDirty = true;
        // Recorded before the early return, otherwise a deactivation would go unnoticed and the
        // next activation would not trigger onEnable anchors.
        w.wasActive = activeNow;
        if (! activeNow)
            return;
        // A widget may already have been handled in this pass, when another one anchored to it
        // asked for its bounds.
        if (! w.isAnchored() || w.lastAnchorFrame == pass)
            return;
        if (w.anchorsDirty || w.anchorUpdate == AnchorUpdate::onUpdate || w.seenScreen != s.screenRevision)
        {
            w.updateAnchors();
            w.seenScreen = s.screenRevision;
        }
        w.lastAnchorFrame = pass;
    }
    // A target's bounds in UI units, bringing its own anchors up to date first.
    static Bounds targetBounds (Engine& e, SceneObject& t)
    {
        if (t.getComponent<UiRoot>() != nullptr)
            return screenBounds (e);
        // The first widget component on the target supplies the bounds.
        for (auto& c : t.components())
            if (auto* tw = c->isWidget() ? static_cast<Widget*> (c.get()) : nullptr)
            {
                // Resolving the target first makes the result independent of walk order. The
                // resolving flag ends cycles: if A is anchored to B and B to A, B uses A's present
                // bounds instead of recursing forever.
                if (tw->isAnchored() && ! tw->resolving && tw->lastAnchorFrame != currentPass && t.activeInHierarchy())
                {
                    if (auto* s = detail::findState (e))
                        visit (*s, *tw, currentPass);
                }
                return detail::mapBounds (detail::objectToWorld (t), tw->localBounds());
            }
        // A target without a widget acts as a box of zero size at its origin, so the relative part
        // of an anchor has no effect and only the absolute offset counts.
        const Vec2 p = detail::objectToWorld (t).apply ({ 0, 0 });
        return { p.x, p.y, p.x, p.y };
    }
    // Set by runLayout() before its walk, so nested visits compare against the same pass number.
    static inline std::uint64_t currentPass = 0;
};

// ---- widget ----------------------------------------------------------------------------------

Widget::Widget() = default;
Widget::~Widget() = default;

float Widget::effectiveAlpha() const noexcept
{
    // Multiplies in one widget per ancestor: own alpha 0.5 under parents with 0.5 and 0.8 gives
    // 0.2.
    float a = colour.a;
    for (auto* p = object().parent(); p != nullptr; p = p->parent())
        for (auto& c : p->components())
            if (auto* w = dynamic_cast<const Widget*> (c.get()))
            {
                a *= w->colour.a;
                break;
            }
    return a;
}

bool Widget::isVisible() const noexcept
{
    return isEnabled() && object().activeInHierarchy() && effectiveAlpha() >= 0.001f;
}

void Widget::setSize (float width, float height)
{
    // Negative sizes become 0. With an aspect mode set, the other argument is ignored:
    // basedOnWidth with width 200 and ratio 2 gives height 100. Only that mode divides, hence its
    // check for a positive ratio.
    width = std::max (0.0f, width);
    height = std::max (0.0f, height);
    if (aspect == AspectMode::basedOnWidth && aspectRatio > 0.0f)
        height = width / aspectRatio;
    else if (aspect == AspectMode::basedOnHeight)
        width = height * aspectRatio;
    w = width;
    h = height;
}

AnchorPoint& Widget::anchor (Edge e) noexcept
{
    switch (e)
    {
        case Edge::left: return leftAnchor;
        case Edge::right: return rightAnchor;
        case Edge::bottom: return bottomAnchor;
        case Edge::top: break;
    }
    return topAnchor;
}

// Only stores the anchor and marks it dirty; position and size change when the anchors are next
// resolved.
void Widget::setAnchor (Edge e, SceneObject* target, float relative, float absolute)
{
    anchor (e) = { target, relative, absolute };
    anchorsDirty = true;
}

void Widget::setAnchorRelative (Edge e, float relative)
{
    anchor (e).relative = relative;
    anchorsDirty = true;
}

void Widget::setAnchorAbsolute (Edge e, float absolute)
{
    anchor (e).absolute = absolute;
    anchorsDirty = true;
}

void Widget::setAnchors (SceneObject* target, float l, float b, float r, float t, float al, float ab, float ar, float at)
{
    leftAnchor = { target, l, al };
    bottomAnchor = { target, b, ab };
    rightAnchor = { target, r, ar };
    topAnchor = { target, t, at };
    anchorsDirty = true;
}

void Widget::clearAnchors()
{
    // Position and size stay as the last resolve left them.
    leftAnchor = rightAnchor = bottomAnchor = topAnchor = {};
}

bool Widget::isAnchored() const noexcept
{
    return leftAnchor.target != nullptr || rightAnchor.target != nullptr || bottomAnchor.target != nullptr || topAnchor.target != nullptr;
}

Bounds Widget::localBounds() const noexcept
{
    // The pivot is the local origin: width 100 with pivot.x 0.25 spans -25 to 75.
    return { -pivot.x * w, -pivot.y * h, (1.0f - pivot.x) * w, (1.0f - pivot.y) * h };
}

std::uint64_t Widget::drawState() const noexcept
{
    // Covers size, pivot and draw region only; a change of position, colour or depth leaves this
    // value the same.
    detail::Hasher hash;
    hash.add (w).add (h).add (pivot.x).add (pivot.y);
    hash.add (drawRegion.xMin).add (drawRegion.yMin).add (drawRegion.xMax).add (drawRegion.yMax);
    return hash.h;
}

Bounds Widget::worldBounds() const noexcept
{
    return detail::mapBounds (detail::objectToWorld (object()), localBounds());
}

void Widget::start()
{
    anchorsDirty = true;
}

void Widget::updateAnchors()
{
    if (! isAnchored() || resolving)
        return;
    resolving = true;
    auto& o = object();
    auto& e = o.engine();
    // Edges are computed in the parent's child space, because that is the space localPosition is
    // measured in.
    const detail::Affine worldToParent = o.parent() != nullptr ? detail::childSpaceToWorld (*o.parent()).inverted() : detail::Affine {};
    // Interpolates along the target's span, then adds the offset: a span of 100 to 300 with
    // relative 0.5 and absolute 10 gives 210.
    auto edge = [&] (const AnchorPoint& ap, bool horizontal) {
        const Bounds pb = detail::mapBounds (worldToParent, LayoutPass::targetBounds (e, *ap.target));
        const float lo = horizontal ? pb.xMin : pb.yMin, hi = horizontal ? pb.xMax : pb.yMax;
        return lo + (hi - lo) * ap.relative + ap.absolute;
    };
    // w and h are stored unscaled, so a span is divided by the scale. A scale of 0 is treated as 1
    // to avoid dividing by zero.
    const float sx = o.localScale.x != 0.0f ? o.localScale.x : 1.0f;
    const float sy = o.localScale.y != 0.0f ? o.localScale.y : 1.0f;
    // An axis without both of its anchors keeps its current size, unless the aspect ratio derives
    // it from the other axis.
    float nw = w, nh = h;
    float lo = 0, hi = 0, bo = 0, to = 0;
    const bool hBoth = leftAnchor.target != nullptr && rightAnchor.target != nullptr;
    const bool vBoth = bottomAnchor.target != nullptr && topAnchor.target != nullptr;
    if (hBoth)
    {
        lo = edge (leftAnchor, true);
        hi = edge (rightAnchor, true);
        nw = (hi - lo) / sx;
    }
    if (vBoth)
    {
        bo = edge (bottomAnchor, false);
        to = edge (topAnchor, false);
        nh = (to - bo) / sy;
    }
    // Keep the aspect ratio from the side it is based on, centred in the anchored span.
    if (aspect == AspectMode::basedOnHeight)
        nw = nh * aspectRatio;
    else if (aspect == AspectMode::basedOnWidth && aspectRatio > 0.0f)
        nh = nw / aspectRatio;
    // Starts from the current position, so z and any unanchored axis are kept. Spanning 100 to 300
    // with pivot.x 0.25 puts x at 150. With basedOnHeight, a width of 100, scale 1 and pivot 0
    // also give 150, which centres the widget at 150 to 250.
    Vec3 pos = o.localPosition;
    if (hBoth)
        pos.x = aspect == AspectMode::basedOnHeight ? (lo + hi) * 0.5f + (pivot.x - 0.5f) * nw * sx : lo + pivot.x * (hi - lo);
    else if (leftAnchor.target != nullptr)
        pos.x = edge (leftAnchor, true) + pivot.x * nw * sx;
    else if (rightAnchor.target != nullptr)
        pos.x = edge (rightAnchor, true) - (1.0f - pivot.x) * nw * sx;
    // A single anchor places that edge and keeps the height: bottom at 20, height 40, scale 1 and
    // pivot.y 0.5 give y 40, while top at 100 gives 80.
    if (vBoth)
        pos.y = aspect == AspectMode::basedOnWidth ? (bo + to) * 0.5f + (pivot.y - 0.5f) * nh * sy : bo + pivot.y * (to - bo);
    else if (bottomAnchor.target != nullptr)
        pos.y = edge (bottomAnchor, false) + pivot.y * nh * sy;
    else if (topAnchor.target != nullptr)
        pos.y = edge (topAnchor, false) - (1.0f - pivot.y) * nh * sy;
    o.localPosition = pos;
    // Anchors that cross give a negative span, which is stored as 0.
    w = std::max (0.0f, nw);
    h = std::max (0.0f, nh);
    anchorsDirty = false;
    resolving = false;
}

std::string Widget::describe() const
{
    std::ostringstream s;
    s << "\"alpha\":" << colour.a << ",\"depth\":" << depth << ",\"size\":[" << w << "," << h << "]";
    return s.str();
}

Widget* widgetOf (const SceneObject& object) noexcept
{
    // Starts at the object itself, then takes the nearest ancestor with a widget.
    for (auto* p = &object; p != nullptr; p = p->parent())
        if (auto* w = dynamic_cast<Widget*> (p->widget()))
            return w;
    return nullptr;
}

void setAlpha (SceneObject& object, float alpha)
{
    if (auto* w = dynamic_cast<Widget*> (object.widget()))
        w->setAlpha (alpha);
}

float alphaOf (const SceneObject& object)
{
    auto* w = dynamic_cast<Widget*> (object.widget());
    return w != nullptr ? w->alpha() : 1.0f;
}

Vec2 worldPosition (const SceneObject& object) noexcept
{
    return detail::objectToWorld (object).apply ({ 0.0f, 0.0f });
}

bool setWorldPosition (SceneObject& object, Vec2 world) noexcept
{
    Vec2 local = world;
    if (auto* p = object.parent())
    {
        const detail::Affine m = detail::childSpaceToWorld (*p);
        // A near-zero determinant means the parent space is collapsed, for example by a scale of
        // 0, and cannot be inverted. The position is then left untouched.
        if (std::abs (m.a * m.d - m.b * m.c) < 1e-12f)
            return false;
        local = m.inverted().apply (world);
    }
    object.localPosition.x = local.x;
    object.localPosition.y = local.y;
    return true;
}

std::string Panel::describe() const
{
    std::ostringstream s;
    s << Widget::describe() << ",\"panelDepth\":" << panelDepth;
    return s.str();
}

// ---- the UI root -----------------------------------------------------------------------------

void UiRoot::awake()
{
    auto& s = detail::state (object().engine());
    // Keeps each root listed once, even if awake() runs again for the same object.
    if (std::find (s.roots.begin(), s.roots.end(), &object()) == s.roots.end())
        s.roots.push_back (&object());
    // Gives the root a size before the first layout pass; runLayout() refreshes it on every pass.
    const Bounds b = screenBounds (object().engine());
    setSize (b.width(), b.height());
}

void UiRoot::onDestroy()
{
    if (auto* s = detail::findState (object().engine()))
        std::erase (s->roots, &object());
}

std::string UiRoot::describe() const
{
    return Widget::describe() + ",\"root\":true";
}

// ---- the anchor component --------------------------------------------------------------------

void Anchor::update()
{
    if (runOnlyOnce && ran)
        return;
    apply();
}

void Anchor::apply()
{
    auto& o = object();
    auto& e = o.engine();
    const Bounds target = container != nullptr ? LayoutPass::targetBounds (e, *container) : screenBounds (e);
    // With a target from 0 to 800, side.x 1, relativeOffset.x -0.1 and pixelOffset.x -5, x becomes
    // 800 * 0.9 - 5 = 715.
    const Vec2 world { target.xMin + target.width() * (side.x + relativeOffset.x) + pixelOffset.x,
                       target.yMin + target.height() * (side.y + relativeOffset.y) + pixelOffset.y };
    const Vec2 local = o.parent() != nullptr ? detail::childSpaceToWorld (*o.parent()).inverted().apply (world) : world;
    o.localPosition.x = local.x;
    o.localPosition.y = local.y;
    // Set here and not in update(), so a direct call to apply() also uses up the single run of
    // runOnlyOnce.
    ran = true;
}

// ---- the layout pass -------------------------------------------------------------------------

namespace detail
{
void runLayout (UiState& s)
{
    // Roots are sized before the walk, so widgets resolved below already see the current screen
    // size.
    const Bounds sb = screenBounds (s.engine);
    for (auto* r : s.roots)
        if (auto* w = r->getComponent<UiRoot>())
            w->setSize (sb.width(), sb.height());
    const std::uint64_t pass = ++passCounter;
    LayoutPass::currentPass = pass;
    // Inactive objects are walked too, so that on-enable anchors notice the re-activation.
    walk (s.engine, false, [&] (SceneObject& o) {
        for (auto& c : o.components())
        {
            if (! c->isWidget())
                continue;               // the cheap test first: most components are no widgets
            // The static cast relies on isWidget() being true only for classes derived from
            // Widget.
            auto* w = static_cast<Widget*> (c.get());
            // Labels update before their anchors are resolved, so a size changed by the update is
            // the one the anchors work with.
            if (auto* label = dynamic_cast<Label*> (w); label != nullptr && o.activeInHierarchy())
                label->update();
            LayoutPass::visit (s, *w, pass);
        }
    });
    s.laidOut = true;
}
} // namespace detail
} // namespace engine::ui
