// The touch router: hit tests over the visible touch areas, and the event sequence of each finger
// (press, drag, drag-over, drag-out, release, click, double click).
#include "engine/ui/internal.h"

#include <algorithm>

namespace engine::ui
{
namespace
{
using detail::Affine;
using detail::UiState;

// The best candidate so far. Candidates rank by panelDepth, then depth, then order, so a later
// field matters only when the earlier ones tie.
struct Hit
{
    SceneObject* object = nullptr;
    int panelDepth = 0, depth = 0;
    std::size_t order = 0;
};

// Walks a subtree depth first and keeps the topmost touch area under `world` in `best`. `order`
// and `best` are references shared by the whole walk, while space, alpha, depths and clip pass
// down by value or pointer, so siblings do not affect each other's. A non-null `only` limits which
// object may be hit; its ancestors still contribute transforms, alpha and clipping.
void hitWalk (SceneObject& o, const Affine& parentSpace, float parentAlpha, int panelDepth, int widgetDepth,
              const Bounds* clip, Vec2 world, std::size_t& order, Hit& best, const SceneObject* only)
{
    if (! o.activeSelf() || o.isDestroyed())
        return;
    const Widget* w = dynamic_cast<const Widget*> (o.widget());
    const Panel* panel = o.getComponent<Panel>();
    // A local point is scaled first, then rotated, then moved; changing the order of these steps
    // would shift touch areas.
    Affine own = Affine::translation (o.localPosition.x, o.localPosition.y);
    if (w != nullptr && w->rotation != 0.0f)
        own = own.then (Affine::rotationDegrees (w->rotation));
    own = own.then (Affine::scaling (o.localScale.x, o.localScale.y));
    const Affine m = parentSpace.then (own);
    float alpha = parentAlpha;
    if (w != nullptr)
    {
        // Alpha multiplies down the tree, but depth is replaced rather than added. An object
        // without a widget keeps the depth of its nearest ancestor that has one. Two nested alphas
        // of 0.03 give 0.0009, which is below the cutoff and ends the walk here.
        alpha *= w->colour.a;
        widgetDepth = w->depth;
    }
    if (alpha < 0.001f)
        return;                         // a hidden widget hides its subtree from touches too
    if (panel != nullptr)
        panelDepth = panel->panelDepth;
    Bounds myClip;
    if (panel != nullptr && panel->clipping)
    {
        // Nested clips intersect: x from 0 to 100 inside x from 40 to 200 leaves 40 to 100.
        // `myClip` lives in this call's frame, which outlasts the recursion into the children that
        // receive its address.
        myClip = detail::mapBounds (m, panel->localBounds());
        if (clip != nullptr)
            myClip = { std::max (myClip.xMin, clip->xMin), std::max (myClip.yMin, clip->yMin),
                       std::min (myClip.xMax, clip->xMax), std::min (myClip.yMax, clip->yMax) };
        clip = &myClip;
    }
    // Counted before the children are visited, so at equal depths a child beats its parent and a
    // later sibling beats an earlier one.
    ++order;
    if (only == nullptr || only == &o)
        if (auto* area = o.getComponent<TouchArea>(); area != nullptr && area->isEnabled())
        {
            // The box is tested in the object's own space, so rotation and scale are respected;
            // the clip is tested in world space, where it was built.
            const Vec2 local = m.inverted().apply (world);
            const bool inside = area->localBox().contains (local) && (clip == nullptr || clip->contains (world));
            if (inside)
            {
                // Panel depth 2 with widget depth 0 beats panel depth 1 with widget depth 50.
                const bool better = best.object == nullptr || panelDepth > best.panelDepth
                                 || (panelDepth == best.panelDepth && (widgetDepth > best.depth || (widgetDepth == best.depth && order > best.order)));
                if (better)
                    best = { &o, panelDepth, widgetDepth, order };
            }
        }
    // The content offset moves only the children. The panel's own touch area and clip were
    // computed from `m`, so they stay put while the contents scroll beneath them.
    Affine childSpace = m;
    if (panel != nullptr && (panel->contentOffset.x != 0.0f || panel->contentOffset.y != 0.0f))
        childSpace = m.then (Affine::translation (panel->contentOffset.x, panel->contentOffset.y));
    for (std::size_t i = 0; i < o.childCount(); ++i)
        hitWalk (*o.child (i), childSpace, alpha, panelDepth, widgetDepth, clip, world, order, best, only);
}

SceneObject* hitAt (UiState& s, Vec2 screen)
{
    if (! s.laidOut)
        detail::runLayout (s);
    const Vec2 world = s.screenToWorld (screen);
    Hit best;
    std::size_t order = 0;
    for (auto* r : s.engine.screen().roots())
        hitWalk (*r, {}, 1.0f, 0, 0, nullptr, world, order, best, nullptr);
    // Only parentless objects are gathered because hitWalk descends by itself. They are walked
    // last with the same `order`, so they win ties against the screen's roots.
    std::vector<SceneObject*> persistent;
    s.engine.visit ([&] (SceneObject& o) {
        if (o.parent() == nullptr && o.survivesScreenChange())
            persistent.push_back (&o);
    });
    for (auto* r : persistent)
        hitWalk (*r, {}, 1.0f, 0, 0, nullptr, world, order, best, nullptr);
    return best.object;
}

// Forgets objects that have left the tree (destroyed at the end of an earlier frame).
void dropDead (UiState& s)
{
    // The stored pointers may outlive their objects, so they are only compared by address here;
    // isDestroyed is asked of objects the engine still visits.
    std::vector<SceneObject*> wanted;
    auto want = [&] (SceneObject* p) {
        if (p != nullptr && std::find (wanted.begin(), wanted.end(), p) == wanted.end())
            wanted.push_back (p);
    };
    for (auto& f : s.fingers)
    {
        want (f.pressed);
        want (f.hover);
    }
    want (s.lastClickObject);
    if (wanted.empty())
        return;
    std::vector<SceneObject*> alive;
    s.engine.visit ([&] (SceneObject& o) {
        if (std::find (wanted.begin(), wanted.end(), &o) != wanted.end() && ! o.isDestroyed())
            alive.push_back (&o);
    });
    auto check = [&] (SceneObject*& p) {
        if (p != nullptr && std::find (alive.begin(), alive.end(), p) == alive.end())
            p = nullptr;
    };
    for (auto& f : s.fingers)
    {
        check (f.pressed);
        check (f.hover);
    }
    check (s.lastClickObject);
}

bool guiWants (const UiState& s, Vec2 pos)
{
    return std::any_of (s.guiWindows.begin(), s.guiWindows.end(), [pos] (const Rect& r) { return r.contains (pos); });
}

// Delivers one callback to an object's components with `finger` as the current finger.
void send (UiState& s, int finger, SceneObject* o, const std::function<void (Component&)>& fn)
{
    if (o == nullptr || o->isDestroyed())
        return;
    // Saving the old value lets deliveries nest: a callback that triggers another finger's event
    // gets its own finger back afterwards.
    const int before = s.deliveringFinger;
    s.deliveringFinger = finger;
    detail::deliver (*o, fn);
    s.deliveringFinger = before;
}

bool usable (const UiState& s, int finger) noexcept
{
    return finger >= 0 && finger < static_cast<int> (s.fingers.size()) && (s.multiTouch || finger == 0);
}

void moveTo (UiState& s, int finger, Vec2 pos)
{
    auto& f = s.fingers[static_cast<std::size_t> (finger)];
    // Pixels with y down become UI units with y up. At scale 2, moving from (100, 100) to (110,
    // 90) gives (5, 5).
    Vec2 delta { (pos.x - f.pos.x) / s.scale, -(pos.y - f.pos.y) / s.scale };
    f.pos = pos;
    if (f.pressed == nullptr)
        return;
    if (! f.dragging)
    {
        // Measured from the press point, not the last position. With a threshold of 10, two moves
        // of 6 in one direction send nothing and then a single drag of 12.
        const Vec2 total { (pos.x - f.pressPos.x) / s.scale, -(pos.y - f.pressPos.y) / s.scale };
        if (total.length() < s.touch.dragThreshold)
            return;
        f.dragging = true;
        delta = total;      // the movement below the threshold is not lost
    }
    SceneObject* dragged = f.pressed;
    if (delta.x != 0.0f || delta.y != 0.0f)
        send (s, finger, dragged, [delta] (Component& c) { c.onDrag (delta); });
    // Tested after onDrag, so whatever the handler moved is already in its new place.
    SceneObject* h = hitAt (s, pos);
    if (h != f.hover)
    {
        SceneObject* old = f.hover;
        // Updated before the callbacks, so a nested event sees the new hover object and does not
        // report the same change again.
        f.hover = h;
        send (s, finger, old, [dragged] (Component& c) { c.onDragOut (dragged); });
        send (s, finger, h, [dragged] (Component& c) { c.onDragOver (dragged); });
    }
}
} // namespace

SceneObject* hitTest (Engine& engine, Vec2 screen) { return hitAt (detail::state (engine), screen); }

// Gives the screen position of the touch area's centre, or nullopt when the object is inactive,
// destroyed, faded out or has no enabled area. Clipping and covering objects are not considered,
// so hitTest at that point may return something else.
std::optional<Vec2> touchPoint (Engine& engine, const SceneObject& object)
{
    auto& s = detail::state (engine);
    if (! s.laidOut)
        detail::runLayout (s);
    if (! object.activeInHierarchy() || object.isDestroyed())
        return std::nullopt;
    auto* area = object.getComponent<TouchArea>();
    if (area == nullptr || ! area->isEnabled())
        return std::nullopt;
    float a = 1.0f;
    for (auto* p = &object; p != nullptr; p = p->parent())
        if (auto* w = dynamic_cast<const Widget*> (p->widget()))
            a *= w->colour.a;
    if (a < 0.001f)
        return std::nullopt;
    const Bounds box = area->localBox();
    const Vec2 world = detail::objectToWorld (object).apply (box.centre());
    return s.worldToScreen (world);
}

void fingerDown (Engine& engine, int finger, Vec2 pos)
{
    auto& s = detail::state (engine);
    if (! usable (s, finger))
        return;
    auto& f = s.fingers[static_cast<std::size_t> (finger)];
    if (f.down)
        fingerUp (engine, finger, f.pos);     // a release that never arrived
    dropDead (s);
    f = {};
    f.down = true;
    f.pos = f.pressPos = pos;
    // The window under the press owns the whole touch: later moves and the release go to guiEvents
    // even when the finger leaves the window.
    if (guiWants (s, pos))
    {
        f.gui = true;
        s.guiEvents.push_back ({ detail::GuiEvent::Kind::down, pos });
        return;
    }
    SceneObject* h = hitAt (s, pos);
    f.pressed = f.hover = h;
    send (s, finger, h, [] (Component& c) { c.onPress (true); });
}

void fingerMove (Engine& engine, int finger, Vec2 pos)
{
    auto& s = detail::state (engine);
    if (! usable (s, finger))
        return;
    auto& f = s.fingers[static_cast<std::size_t> (finger)];
    if (! f.down)
    {
        f.pos = pos;
        return;
    }
    if (f.gui)
    {
        f.pos = pos;
        s.guiEvents.push_back ({ detail::GuiEvent::Kind::move, pos });
        return;
    }
    // The pressed object may have gone since the last event, so pointers are cleared before moveTo
    // uses them.
    dropDead (s);
    moveTo (s, finger, pos);
}

void fingerUp (Engine& engine, int finger, Vec2 pos)
{
    auto& s = detail::state (engine);
    if (! usable (s, finger))
        return;
    auto& f = s.fingers[static_cast<std::size_t> (finger)];
    if (! f.down)
        return;
    if (f.gui)
    {
        s.guiEvents.push_back ({ detail::GuiEvent::Kind::up, pos });
        f = {};
        f.pos = pos;
        return;
    }
    dropDead (s);
    // The last stretch counts as a move, so a release far from the press can start a drag and
    // thereby rule out the click.
    if (pos.x != f.pos.x || pos.y != f.pos.y)
        moveTo (s, finger, pos);
    // Copied out and reset before any callback, so a handler that sends new finger events finds
    // this finger already up.
    SceneObject* pressed = f.pressed;
    SceneObject* hover = f.hover;
    const bool dragging = f.dragging, cancelled = f.clickCancelled;
    f = {};
    f.pos = pos;
    if (pressed == nullptr)
        return;
    // A finger that ends over another object leaves it.
    if (dragging && hover != nullptr && hover != pressed)
        send (s, finger, hover, [pressed] (Component& c) { c.onDragOut (pressed); });
    send (s, finger, pressed, [] (Component& c) { c.onPress (false); });
    // A finger that went past the drag threshold made a drag, not a click, wherever it ends; it
    // also ends a run of clicks, so the next click does not pair with one before the drag.
    if (dragging)
    {
        s.lastClickObject = nullptr;
        return;
    }
    // Checked after onPress(false), whose handler may have destroyed or deactivated the object.
    if (hover != pressed || cancelled || pressed->isDestroyed() || ! pressed->activeInHierarchy())
        return;
    send (s, finger, pressed, [] (Component& c) { c.onClick(); });
    const double now = engine.unscaledTime();
    // The pair is consumed by a double click. With a limit of 0.3, clicks at 1.0, 1.2 and 1.3 give
    // click, click plus double click, then a plain click that starts a new pair.
    if (s.lastClickObject == pressed && now - s.lastClickTime <= s.touch.doubleClickTime)
    {
        s.lastClickObject = nullptr;
        send (s, finger, pressed, [] (Component& c) { c.onDoubleClick(); });
    }
    else
    {
        s.lastClickObject = pressed;
        s.lastClickTime = now;
    }
}

// Outside a delivery the stored finger is negative, and finger 0 is reported.
int currentFinger (Engine& engine) noexcept
{
    const auto& s = detail::state (engine);
    return s.deliveringFinger >= 0 ? s.deliveringFinger : 0;
}

Vec2 fingerPosition (Engine& engine, int finger) noexcept
{
    const auto& s = detail::state (engine);
    if (finger < 0 || finger >= static_cast<int> (s.fingers.size()))
        return {};
    return s.fingers[static_cast<std::size_t> (finger)].pos;
}

Vec2 screenToLocal (const SceneObject& object, Vec2 screen)
{
    const auto& s = detail::state (object.engine());
    return detail::objectToWorld (object).inverted().apply (s.screenToWorld (screen));
}

Vec2 localToScreen (const SceneObject& object, Vec2 local)
{
    const auto& s = detail::state (object.engine());
    return s.worldToScreen (detail::objectToWorld (object).apply (local));
}

// The flag is read once as the release begins, before onPress(false), and the next press clears
// it. Dragging continues unaffected.
void cancelClick (Engine& engine, int finger)
{
    auto& s = detail::state (engine);
    if (finger >= 0 && finger < static_cast<int> (s.fingers.size()))
        s.fingers[static_cast<std::size_t> (finger)].clickCancelled = true;
}

void setMultiTouch (Engine& engine, bool on) { detail::state (engine).multiTouch = on; }
TouchSettings& touchSettings (Engine& engine) { return detail::state (engine).touch; }
} // namespace engine::ui
