#pragma once
// Scene objects and components: the tree a screen is made of.
//
// A SceneObject has a name, a tag, an active flag, a parent, ordered children, components and a
// local position and scale. Components are the behaviour: the engine calls `awake` when the
// component is created on an active object (or when its object first becomes active), `start`
// before the first frame or fixed step it would get, then `update` every frame and `fixedUpdate`
// every fixed step while its object is active in the hierarchy and the component is enabled.
// Destruction is deferred to the end of the frame. Main thread only.
#include "engine/core/math.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

namespace engine
{
class Engine;
class SceneObject;
class Screen;

// Counts the changes that may bring a component to life (one created or woken, a component
// enabled, an object activated or moved): the engine looks for components to start only after
// such a change. Atomic only so that engines on different threads (tests) never miss a change.
inline std::atomic<std::uint64_t> liveChanges { 0 };

class Component
{
public:
    Component() = default;
    virtual ~Component() = default;
    Component (const Component&) = delete;
    Component& operator= (const Component&) = delete;

    SceneObject& object() const noexcept { return *owner; }
    Engine& engine() const noexcept;
    bool isEnabled() const noexcept { return enabled; }
    void setEnabled (bool e) noexcept
    {
        if (e && ! enabled)
            ++liveChanges;
        enabled = e;
    }
    bool hasStarted() const noexcept { return started; }

    // Lifecycle, called by the engine.
    virtual void awake() {}
    virtual void start() {}
    virtual void update() {}
    virtual void lateUpdate() {}
    virtual void fixedUpdate() {}
    virtual void onApplicationPause (bool paused) {}
    virtual void onApplicationQuit() {}
    virtual void onDestroy() {}

    // Touch callbacks, delivered to every enabled component of the touched object.
    virtual void onPress (bool pressed) {}
    virtual void onClick() {}
    virtual void onDoubleClick() {}
    virtual void onDrag (Vec2 delta) {}
    // A finger that was pressed on `dragged` now moves over (or leaves) this object.
    virtual void onDragOver (SceneObject* dragged) {}
    virtual void onDragOut (SceneObject* dragged) {}

    // Widgets (the UI toolkit's components) answer true; the renderer and the touch router look
    // for them.
    virtual bool isWidget() const noexcept { return false; }

private:
    friend class SceneObject;
    friend class Engine;
    SceneObject* owner = nullptr;
    bool enabled = true;
    bool awoken = false;
    bool started = false;
    bool destroyed = false;
};

class SceneObject final
{
public:
    using MessageHandler = std::function<void (const std::string& argument)>;

    SceneObject (Engine& engine, std::string name, std::string tag = {});
    ~SceneObject();
    SceneObject (const SceneObject&) = delete;
    SceneObject& operator= (const SceneObject&) = delete;

    Engine& engine() const noexcept { return *eng; }
    const std::string& name() const noexcept { return objName; }
    void setName (std::string n) { objName = std::move (n); }
    const std::string& tag() const noexcept { return objTag; }
    void setTag (std::string t) { objTag = std::move (t); }

    bool activeSelf() const noexcept { return active; }
    bool activeInHierarchy() const noexcept;
    // Activating an object wakes the components that have not been woken yet.
    void setActive (bool value);

    SceneObject* parent() const noexcept { return parentObj; }
    std::size_t childCount() const noexcept { return kids.size(); }
    SceneObject* child (std::size_t index) const noexcept { return index < kids.size() ? kids[index].get() : nullptr; }
    std::vector<SceneObject*> children() const;
    // Index among the parent's children (0 for a root).
    std::size_t siblingIndex() const noexcept;

    // Creates a child at the end of the children (or at `index`).
    SceneObject& createChild (std::string name, std::string tag = {});
    SceneObject& createChildAt (std::size_t index, std::string name, std::string tag = {});
    // Moves this object under `newParent` (nullptr: to the roots of its screen), keeping it last.
    void setParent (SceneObject* newParent);

    // A direct child by name, or a path of names "A/B/C" below this object; inactive objects are
    // found too. nullptr when there is none.
    SceneObject* find (std::string_view path) const;
    // The first object named `name` anywhere below this one, in tree order.
    SceneObject* findDeep (std::string_view name) const;

    // Components.
    template <class T, class... Args>
    T& addComponent (Args&&... args)
    {
        auto c = std::make_unique<T> (std::forward<Args> (args)...);
        T& ref = *c;
        attach (std::move (c));
        return ref;
    }
    template <class T>
    T* getComponent() const noexcept
    {
        for (auto& c : comps)
            if (auto* t = dynamic_cast<T*> (c.get()); t != nullptr && ! c->destroyed)
                return t;
        return nullptr;
    }
    template <class T>
    T* getComponentInChildren() const noexcept
    {
        if (auto* t = getComponent<T>())
            return t;
        for (auto& k : kids)
            if (auto* t = k->getComponentInChildren<T>())
                return t;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const noexcept { return comps; }
    // The object's widget component, if it has one.
    Component* widget() const noexcept;

    // Engine messages: `Engine::sendMessage(name, method, argument)` calls the handler
    // registered under `method` on the object named `name`.
    void onMessage (std::string method, MessageHandler handler);
    bool receive (const std::string& method, const std::string& argument);

    // Transform (the UI toolkit interprets it: pixels in the parent's space).
    Vec3 localPosition;
    Vec3 localScale { 1.0f, 1.0f, 1.0f };

    // Deferred: the object leaves the tree at the end of the frame; its components get onDestroy.
    void destroy();
    bool isDestroyed() const noexcept { return destroyRequested; }

    // Survives screen changes (only for roots).
    void dontDestroyOnLoad();
    bool survivesScreenChange() const noexcept { return persistent; }

    // The screen that owns this object's root (nullptr for persistent objects).
    Screen* screen() const noexcept;

private:
    friend class Engine;
    friend class Screen;
    void attach (std::unique_ptr<Component> c);
    void wakeComponents();
    void detachChild (SceneObject* child, std::unique_ptr<SceneObject>& out);

    Engine* eng;
    std::string objName, objTag;
    bool active = true;
    bool destroyRequested = false;
    bool persistent = false;
    SceneObject* parentObj = nullptr;
    Screen* owningScreen = nullptr;
    std::vector<std::unique_ptr<SceneObject>> kids;
    std::vector<std::unique_ptr<Component>> comps;
    std::vector<std::pair<std::string, MessageHandler>> handlers;
};
} // namespace engine
