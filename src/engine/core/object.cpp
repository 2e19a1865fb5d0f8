/*
 * Maintains the scene tree, in which each object owns its children and components through
 * unique_ptr and points back up with raw pointers. The engine holds the roots, so moving an object
 * means taking its unique_ptr from the old holder and handing it to the new one. A component is
 * woken once, guarded by its awoken flag: at once in attach, or later through wakeComponents when
 * activation or a move makes its object active. While the engine is building, attach and setActive
 * leave components asleep. The hex colour parser also lives here.
 */
#include "engine/core/engine.h"
#include "engine/core/log.h"

#include <algorithm>

namespace engine
{
// The owner is null until attach sets it, so a component must not call this from its constructor.
Engine& Component::engine() const noexcept { return owner->engine(); }

Colour Colour::fromHex (const char* hex) noexcept
{
    if (hex == nullptr)
        return {};
    if (*hex == '#')
        ++hex;
    // Alpha is preset to 255, so six digits give an opaque colour: "#FF8000" reads as 255, 128, 0
    // and becomes 1, 0.502, 0, 1.
    unsigned v[4] = { 255, 255, 255, 255 };
    int n = 0;
    // Takes whole pairs only: a lone last digit and anything after the fourth pair are ignored.
    for (; n < 4 && hex[0] != '\0' && hex[1] != '\0'; ++n, hex += 2)
    {
        auto nib = [] (char c) -> int {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            return -1;
        };
        const int hi = nib (hex[0]), lo = nib (hex[1]);
        if (hi < 0 || lo < 0)
            return {};
        v[n] = static_cast<unsigned> (hi * 16 + lo);
    }
    // Short forms are not expanded: "#FFF" yields one pair, so it gives white.
    if (n < 3)
        return {};
    return { v[0] / 255.0f, v[1] / 255.0f, v[2] / 255.0f, v[3] / 255.0f };
}

SceneObject::SceneObject (Engine& engine, std::string name, std::string tag)
    : eng (&engine), objName (std::move (name)), objTag (std::move (tag)) {}

SceneObject::~SceneObject() = default;

bool SceneObject::activeInHierarchy() const noexcept
{
    for (auto* o = this; o != nullptr; o = o->parentObj)
        if (! o->active)
            return false;
    return true;
}

void SceneObject::setActive (bool value)
{
    if (active == value)
        return;
    active = value;
    if (value)
        ++liveChanges;
    // Under an inactive ancestor nothing wakes yet; activating that ancestor later reaches this
    // object through the recursion in wakeComponents.
    if (value && ! eng->building && activeInHierarchy())
        wakeComponents();
}

void SceneObject::wakeComponents()
{
    // Checks only this object's own flag, so callers must first know that the ancestors are
    // active. An inactive child keeps its whole subtree asleep.
    if (! active || destroyRequested)
        return;
    // Index loops: awake may add components or children.
    for (std::size_t i = 0; i < comps.size(); ++i)
    {
        Component* c = comps[i].get();
        if (! c->awoken && ! c->destroyed)
        {
            // Set before the call, so that an awake which triggers another waking pass cannot be
            // woken twice.
            c->awoken = true;
            ++liveChanges;
            c->awake();
            eng->componentWoken (c);
        }
    }
    for (std::size_t i = 0; i < kids.size(); ++i)
        kids[i]->wakeComponents();
}

std::vector<SceneObject*> SceneObject::children() const
{
    std::vector<SceneObject*> out;
    out.reserve (kids.size());
    for (auto& k : kids)
        out.push_back (k.get());
    return out;
}

std::size_t SceneObject::siblingIndex() const noexcept
{
    if (parentObj == nullptr)
        return 0;
    for (std::size_t i = 0; i < parentObj->kids.size(); ++i)
        if (parentObj->kids[i].get() == this)
            return i;
    return 0;
}

SceneObject& SceneObject::createChild (std::string name, std::string tag)
{
    return createChildAt (kids.size(), std::move (name), std::move (tag));
}

SceneObject& SceneObject::createChildAt (std::size_t index, std::string name, std::string tag)
{
    auto o = std::make_unique<SceneObject> (*eng, std::move (name), std::move (tag));
    o->parentObj = this;
    o->owningScreen = owningScreen;
    o->persistent = persistent;
    SceneObject& ref = *o;
    // An index past the end is clamped: with three children, index 10 appends.
    kids.insert (kids.begin() + static_cast<std::ptrdiff_t> (std::min (index, kids.size())), std::move (o));
    return ref;
}

// Leaves `out` untouched when `child` is not in the list, which setParent detects as a null
// pointer.
void SceneObject::detachChild (SceneObject* child, std::unique_ptr<SceneObject>& out)
{
    for (auto it = kids.begin(); it != kids.end(); ++it)
        if (it->get() == child)
        {
            out = std::move (*it);
            kids.erase (it);
            return;
        }
}

void SceneObject::setParent (SceneObject* newParent)
{
    if (newParent == parentObj || newParent == this)
        return;
    for (auto* p = newParent; p != nullptr; p = p->parentObj)
        if (p == this)
            return;                                     // would make a cycle
    std::unique_ptr<SceneObject> self;
    if (parentObj != nullptr)
        parentObj->detachChild (this, self);
    else
        self = eng->takeRoot (this);
    if (! self)
        return;
    ++liveChanges;
    if (newParent != nullptr)
    {
        parentObj = newParent;
        newParent->kids.push_back (std::move (self));
    }
    else
    {
        parentObj = nullptr;
        eng->adoptRoot (std::move (self));
    }
    // Components that slept under an inactive former parent may now be due to wake.
    if (activeInHierarchy())
        wakeComponents();
}

SceneObject* SceneObject::find (std::string_view path) const
{
    const SceneObject* at = this;
    while (! path.empty() && at != nullptr)
    {
        // For "A/B" the first pass matches "A" and leaves "B"; the second finds no slash and
        // empties the path, ending the loop. A missing name ends it with null.
        const auto slash = path.find ('/');
        const auto part = path.substr (0, slash);
        const SceneObject* next = nullptr;
        for (auto& k : at->kids)
            if (k->objName == part)
            {
                next = k.get();
                break;
            }
        at = next;
        path = slash == std::string_view::npos ? std::string_view {} : path.substr (slash + 1);
    }
    return at == this ? nullptr : const_cast<SceneObject*> (at);
}

// Depth first: a child's whole subtree is searched before its next sibling.
SceneObject* SceneObject::findDeep (std::string_view name) const
{
    for (auto& k : kids)
    {
        if (k->objName == name)
            return k.get();
        if (auto* f = k->findDeep (name))
            return f;
    }
    return nullptr;
}

Component* SceneObject::widget() const noexcept
{
    for (auto& c : comps)
        if (! c->destroyed && c->isWidget())
            return c.get();
    return nullptr;
}

// Keeps one handler per method name; registering again replaces the earlier one.
void SceneObject::onMessage (std::string method, MessageHandler handler)
{
    for (auto& [m, h] : handlers)
        if (m == method)
        {
            h = std::move (handler);
            return;
        }
    handlers.emplace_back (std::move (method), std::move (handler));
}

bool SceneObject::receive (const std::string& method, const std::string& argument)
{
    for (auto& [m, h] : handlers)
        if (m == method)
        {
            auto copy = h;                      // the handler may replace itself
            copy (argument);
            return true;
        }
    return false;
}

void SceneObject::attach (std::unique_ptr<Component> c)
{
    // Must come before registration and awake, since the component reaches its object and engine
    // through the owner.
    c->owner = this;
    Component* raw = c.get();
    comps.push_back (std::move (c));
    eng->registerComponent (raw);
    ++liveChanges;
    // While a screen is being built, components wake together once the whole tree exists.
    if (! eng->building && activeInHierarchy() && ! destroyRequested)
    {
        raw->awoken = true;
        ++liveChanges;
        raw->awake();
        eng->componentWoken (raw);
    }
}

void SceneObject::destroy()
{
    if (destroyRequested)
        return;
    eng->requestDestroy (this);
}

void SceneObject::dontDestroyOnLoad()
{
    if (parentObj != nullptr || persistent)
        return;
    auto self = eng->takeRoot (this);
    if (! self)
        return;
    eng->adoptPersistent (std::move (self));
}

Screen* SceneObject::screen() const noexcept { return owningScreen; }
} // namespace engine
