/*
 * Runs the game: it holds the screens and the objects that outlive them, moves the clocks and
 * calls the components in a set order. tick is the centre: it takes the fixed steps, then the
 * updates, delayed calls, tasks and late updates, and last the destructions and the pending screen
 * load. Work asked for in the middle of a frame is only noted in a queue, a flag or a null slot,
 * and is settled at a fixed point later, so the loops over the shared lists keep valid indices and
 * pointers. Components are held by raw pointer in one list, while the object trees own them.
 */
#include "engine/core/engine.h"
#include "engine/core/log.h"

#include <algorithm>
#include <cmath>

namespace engine
{
namespace
{
Engine* currentEngine = nullptr;
// Fixed steps are taken while the accumulator holds a whole step less this much, so that frame
// lengths like 1/60 s that are not exact in binary still give the expected count of steps.
constexpr double stepEpsilon = 1e-9;
} // namespace

SceneObject& Screen::createObject (std::string name, std::string tag)
{
    auto o = std::make_unique<SceneObject> (eng, std::move (name), std::move (tag));
    o->owningScreen = this;
    // The reference is taken before the pointer moves into the list. It stays valid when
    // rootObjects grows, since only the owning pointers move, not the objects.
    SceneObject& ref = *o;
    rootObjects.push_back (std::move (o));
    return ref;
}

std::vector<SceneObject*> Screen::roots() const
{
    std::vector<SceneObject*> out;
    for (auto& r : rootObjects)
        out.push_back (r.get());
    return out;
}

SceneObject* Screen::find (std::string_view name) const
{
    // A root and its whole subtree are searched before the next root, so a deep match under the
    // first root wins over a second root of the same name.
    for (auto& r : rootObjects)
    {
        if (r->name() == name)
            return r.get();
        if (auto* o = r->findDeep (name))
            return o;
    }
    return nullptr;
}

// fixedStep reads the member config, not the moved-from parameter. This works because config is
// declared before fixedStep in the class and is therefore initialised first.
Engine::Engine (EngineConfig cfg) : config (std::move (cfg)), fixedStep (config.fixedStep)
{
    currentEngine = this;
    info.dataDir = config.dataDir.empty() ? defaultDataDir() : config.dataDir;
    info.assetsDir = config.assetsDir;
    info.streamingAssetsDir = info.assetsDir / "streaming";
    info.storageRoots = config.storageRoots.empty() ? defaultStorageRoots() : config.storageRoots;
    info.systemLanguage = languageFromLocale();
    info.systemMemoryMB = config.memoryMB > 0 ? config.memoryMB : readSystemMemoryMB();
    res.setRoot (info.assetsDir);

    std::error_code ec;
    // With memorySettings nothing here touches the disk: no data folder, no log file and no
    // settings store.
    if (! config.memorySettings)
    {
        std::filesystem::create_directories (info.dataDir, ec);
        if (ec)
            log().error ("cannot create the data folder " + info.dataDir.string() + ": " + ec.message());
        // ec still holds the result of creating the folder, so a log file is set up only in a
        // folder that exists. A folder that was there before is no error.
        if (config.logToFile && ! ec)
            log().setFile (info.dataDir);
        info.settingsInMemory = ! prefs.open (info.dataDir / "settings.db", config.freshSettings);
    }
    // The log stamps entries from any thread; it reads a copy of the time made for it.
    log().setClock ([this] { return logTime.load (std::memory_order_relaxed); });
    // An unnamed screen with index -1 stands in until the first load, because createObject, find
    // and takeRoot use current_ without a null check.
    current_ = std::make_unique<Screen> (*this, "", -1);
}

// The order matters. Tasks and calls go first, then onDestroy runs while all objects still exist,
// and the raw component list is emptied before the trees that own the components are freed.
Engine::~Engine()
{
    for (auto& t : tasks)
        if (t.handle)
            t.handle.destroy();
    tasks.clear();
    calls.clear();
    forLive ([] (Component& c) { c.onDestroy(); });
    componentList.clear();
    current_.reset();
    persistentRoots.clear();
    // The clock function captures this engine, so it must be taken out of the log before the
    // engine is gone.
    log().setClock ({});
    // A newer engine may have taken the slot since; destroying the older one must not clear it.
    if (currentEngine == this)
        currentEngine = nullptr;
}

Engine* Engine::current() noexcept { return currentEngine; }

// ---- screens ---------------------------------------------------------------------------------

void Engine::registerScreen (std::string name, int buildIndex, ScreenBuilder builder)
{
    registered.push_back ({ std::move (name), buildIndex, std::move (builder) });
}

bool Engine::loadScreen (std::string_view name)
{
    for (std::size_t i = 0; i < registered.size(); ++i)
        if (registered[i].name == name)
        {
            // Inside a frame only the index is kept, since components of the old screen may still
            // be running. A second request in the same frame replaces the first.
            if (inFrame)
                pendingScreen = static_cast<long> (i);
            else
                doLoadScreen (i);
            return true;
        }
    log().error ("no screen named " + std::string (name));
    return false;
}

bool Engine::loadScreen (int buildIndex)
{
    // The index is turned into a name and handed to the other overload, so the choice between now
    // and later is made in one place. The first screen registered under that name is the one
    // loaded.
    for (std::size_t i = 0; i < registered.size(); ++i)
        if (registered[i].buildIndex == buildIndex)
            return loadScreen (registered[i].name);
    log().error ("no screen with build index " + std::to_string (buildIndex));
    return false;
}

void Engine::doLoadScreen (std::size_t index)
{
    // The old screen's objects go; persistent objects stay.
    if (current_)
    {
        // requestDestroy only marks and queues, so rootObjects does not change during this loop.
        // The flush must come while the old screen is still current_, because takeRoot looks for
        // the roots there.
        for (auto& r : current_->rootObjects)
            requestDestroy (r.get());
        flushDestroyed();
    }
    current_ = std::make_unique<Screen> (*this, registered[index].name, registered[index].buildIndex);
    screenUp = false;
    building = true;
    registered[index].builder (*current_);
    building = false;
    // Waking waits until the builder has returned, so the objects it made all exist by then. The
    // size is read again on each turn, as waking may add roots; these are woken too.
    for (std::size_t i = 0; i < current_->rootObjects.size(); ++i)
        current_->rootObjects[i]->wakeComponents();
}

SceneObject& Engine::createObject (std::string name, std::string tag)
{
    return current_->createObject (std::move (name), std::move (tag));
}

// Takes a root out of its list and hands its ownership to the caller, looking at the current
// screen first and then at the persistent roots. The result is null when the object is a root of
// neither.
std::unique_ptr<SceneObject> Engine::takeRoot (SceneObject* o)
{
    auto take = [o] (std::vector<std::unique_ptr<SceneObject>>& v) -> std::unique_ptr<SceneObject> {
        for (auto it = v.begin(); it != v.end(); ++it)
            if (it->get() == o)
            {
                auto out = std::move (*it);
                v.erase (it);
                return out;
            }
        return {};
    };
    if (auto r = take (current_->rootObjects))
        return r;
    return take (persistentRoots);
}

// Screen and persistence are stored in each object, so a moved tree has to be marked down to its
// last child.
void Engine::markTree (SceneObject& o, Screen* screen, bool persistent)
{
    o.owningScreen = screen;
    o.persistent = persistent;
    for (auto& k : o.kids)
        markTree (*k, screen, persistent);
}

void Engine::adoptRoot (std::unique_ptr<SceneObject> o)
{
    // A persistent object returns to the persistent list with its marks unchanged; any other joins
    // whichever screen is current now.
    if (o->persistent)
    {
        persistentRoots.push_back (std::move (o));
        return;
    }
    markTree (*o, current_.get(), false);
    current_->rootObjects.push_back (std::move (o));
}

void Engine::adoptPersistent (std::unique_ptr<SceneObject> o)
{
    markTree (*o, nullptr, true);
    persistentRoots.push_back (std::move (o));
}

// ---- lookups ---------------------------------------------------------------------------------

void Engine::visit (const std::function<void (SceneObject&)>& fn) const
{
    // Indices are used and sizes read again on each turn, so fn may add children or roots while
    // the walk is under way; those added behind the current place are visited as well.
    std::function<void (SceneObject&)> walk = [&] (SceneObject& o) {
        fn (o);
        for (std::size_t i = 0; i < o.kids.size(); ++i)
            walk (*o.kids[i]);
    };
    if (current_)
        for (std::size_t i = 0; i < current_->rootObjects.size(); ++i)
            walk (*current_->rootObjects[i]);
    for (std::size_t i = 0; i < persistentRoots.size(); ++i)
        walk (*persistentRoots[i]);
}

namespace
{
// Depth-first search in tree order; stops at the first match. With `activeOnly`, inactive
// objects and everything below them are skipped.
SceneObject* firstIn (const std::vector<std::unique_ptr<SceneObject>>& roots, std::string_view name, bool activeOnly)
{
    // Testing activeSelf is enough here: the walk comes down from the root and turns back at the
    // first inactive object, so everything above the current one is already known to be active.
    std::function<SceneObject* (SceneObject&)> walk = [&] (SceneObject& o) -> SceneObject* {
        if (activeOnly && ! o.activeSelf())
            return nullptr;
        if (o.name() == name)
            return &o;
        for (std::size_t i = 0; i < o.childCount(); ++i)
            if (auto* f = walk (*o.child (i)))
                return f;
        return nullptr;
    };
    for (auto& r : roots)
        if (auto* f = walk (*r))
            return f;
    return nullptr;
}
} // namespace

static SceneObject* findPath (const Engine& e, std::string_view name, bool activeOnly,
                              const std::vector<std::unique_ptr<SceneObject>>& screenRoots,
                              const std::vector<std::unique_ptr<SceneObject>>& persistent)
{
    // For "A/B/C" the head is "A" and "B/C" is looked up below it. Without a slash the head is the
    // whole name. Only the first object matching the head is tried, with the screen's roots before
    // the persistent ones.
    const auto slash = name.find ('/');
    const auto head = name.substr (0, slash);
    SceneObject* at = firstIn (screenRoots, head, activeOnly);
    if (at == nullptr)
        at = firstIn (persistent, head, activeOnly);
    if (at == nullptr || slash == std::string_view::npos)
        return at;
    SceneObject* f = at->find (name.substr (slash + 1));
    // The search for the head skipped inactive objects, but the rest of the path may have led
    // through one, so the result is tested again together with its ancestors.
    if (f != nullptr && activeOnly && ! f->activeInHierarchy())
        return nullptr;
    return f;
}

SceneObject* Engine::find (std::string_view name) const
{
    return findPath (*this, name, true, current_->rootObjects, persistentRoots);
}

SceneObject* Engine::findIncludingInactive (std::string_view name) const
{
    return findPath (*this, name, false, current_->rootObjects, persistentRoots);
}

std::vector<SceneObject*> Engine::findWithTag (std::string_view tag) const
{
    std::vector<SceneObject*> out;
    visit ([&] (SceneObject& o) {
        if (o.tag() == tag && o.activeInHierarchy())
            out.push_back (&o);
    });
    return out;
}

// ---- components ------------------------------------------------------------------------------

void Engine::registerComponent (Component* c) { componentList.push_back (c); }
// Waking needs no bookkeeping: startPending scans the list for live components that have not
// started.
void Engine::componentWoken (Component*) {}

// The null test comes first because forgetObject leaves null slots in the list until the next
// flush.
bool Engine::live (const Component* c) const noexcept
{
    return c != nullptr && ! c->destroyed && c->awoken && c->enabled && c->owner->activeInHierarchy();
}

// Each component is tested right before its call, so one that an earlier callback disabled or
// destroyed is skipped in the same pass.
void Engine::forLive (const std::function<void (Component&)>& fn)
{
    const std::size_t n = componentList.size();      // components added meanwhile wait for the next pass
    for (std::size_t i = 0; i < n; ++i)
        if (Component* c = componentList[i]; live (c))
            fn (*c);
}

// ---- the frame -------------------------------------------------------------------------------

void Engine::tick (double realDelta)
{
    if (realDelta < 0.0)
        realDelta = 0.0;
    // From here until it is cleared, loadScreen only records its request.
    inFrame = true;
    for (std::size_t i = 0; i < startHooks.size(); ++i)
        startHooks[i]();

    delta = realDelta * timeScale;
    accumulator += delta;
    // With steps of 0.01 and frames of 1/60 s, the first frame takes one step and keeps 0.0067,
    // the second takes two and keeps 0.0033, the third takes two and keeps about zero: five steps
    // in 0.05 s. The time scale is tested on each turn, so a step that sets it to 0 stops the
    // remaining ones.
    while (timeScale > 0.0f && accumulator >= fixedStep - stepEpsilon)
    {
        accumulator -= fixedStep;
        fixedNow += fixedStep;
        runFixedStep();
    }
    // The last step may be taken up to stepEpsilon early, which leaves a tiny negative rest.
    if (accumulator < 0.0)
        accumulator = 0.0;

    // The frame clock moves after the fixed steps, so fixedUpdate still sees the time of the
    // previous frame in time(), while fixedTime() has already advanced.
    now += delta;
    logTime.store (now, std::memory_order_relaxed);
    unscaledNow += realDelta;
    ++frames;
    runUpdates();
    runDelayedCalls();
    runTasks();
    lnk.poll();
    forLive ([] (Component& c) { c.lateUpdate(); });
    for (std::size_t i = 0; i < lateHooks.size(); ++i)
        lateHooks[i]();
    for (std::size_t i = 0; i < endHooks.size(); ++i)
        endHooks[i]();

    keys.endFrame();
    prefs.retryPending();
    // Objects are freed while inFrame is still set, so an onDestroy that asks for a screen only
    // records it, and the load below picks it up.
    flushDestroyed();
    inFrame = false;
    if (pendingScreen >= 0)
    {
        const auto s = static_cast<std::size_t> (pendingScreen);
        pendingScreen = -1;
        doLoadScreen (s);
    }
}

// Every live component that has not started starts before any of them gets its next call.
void Engine::startPending()
{
    forLive ([] (Component& c) {
        if (! c.started)
        {
            // The flag is set before the call, so a start that throws is not run again.
            c.started = true;
            c.start();
        }
    });
}

void Engine::runFixedStep()
{
    ++fixedSteps;
    startPending();
    // The pass above may itself have added or enabled components. They are in reach of this pass
    // but have not started, so the test holds them back until the next startPending.
    forLive ([] (Component& c) {
        if (c.started)
            c.fixedUpdate();
    });
}

void Engine::runUpdates()
{
    startPending();
    // Set after the start pass, so update can already rely on screenStarted().
    screenUp = true;
    forLive ([] (Component& c) {
        if (c.started)
            c.update();
    });
}

// ---- delayed calls ---------------------------------------------------------------------------

Engine::CallId Engine::invoke (double delay, std::function<void()> fn, SceneObject* owner, bool scaled)
{
    // The due time is fixed now on the chosen clock: at time 2.0 a delay of 0.5 is due at 2.5. A
    // negative delay counts as 0. With time scale 0 the scaled clock stands still, and so do the
    // calls waiting on it.
    const CallId id = nextCall++;
    calls.push_back ({ id, (scaled ? now : unscaledNow) + std::max (0.0, delay), scaled, owner, std::move (fn) });
    return id;
}

void Engine::cancelInvoke (CallId id)
{
    // The entry is only emptied; runDelayedCalls erases it on its next pass.
    for (auto& c : calls)
        if (c.id == id)
            c.fn = nullptr;
}

void Engine::cancelInvokes (SceneObject* owner)
{
    for (auto& c : calls)
        if (c.owner == owner)
            c.fn = nullptr;
}

void Engine::runDelayedCalls()
{
    // Due calls run in the order of their due time (then of their creation); calls made by a
    // running call wait for the next frame.
    std::vector<DelayedCall> due;
    // Due calls leave the list before any of them runs, because a running call may add to calls
    // and invalidate the iterator. Erasing keeps the rest in creation order, which the stable sort
    // relies on for equal due times.
    for (auto it = calls.begin(); it != calls.end();)
    {
        const double clock = it->scaled ? now : unscaledNow;
        if (! it->fn)
            it = calls.erase (it);
        else if (it->due <= clock + stepEpsilon)
        {
            due.push_back (std::move (*it));
            it = calls.erase (it);
        }
        else
            ++it;
    }
    std::stable_sort (due.begin(), due.end(), [] (auto& a, auto& b) { return a.due < b.due; });
    for (auto& c : due)
        if (c.fn && (c.owner == nullptr || ! c.owner->isDestroyed()))
            c.fn();
}

// ---- tasks -----------------------------------------------------------------------------------

void Engine::prepareWait (Task::promise_type& p)
{
    // The deadline counts from the moment the wait begins: a wait of 2 seconds that starts at 10
    // ends at 12. deadlineSet protects a deadline that is already fixed.
    if ((p.wait == Task::Wait::seconds || p.wait == Task::Wait::realSeconds) && ! p.deadlineSet)
    {
        p.deadline = (p.wait == Task::Wait::seconds ? now : unscaledNow) + p.delay;
        p.deadlineSet = true;
    }
}

// Runs the task to its next wait. True means it waits again; false means it has finished, and the
// caller must then destroy the handle.
bool Engine::resumeTask (RunningTask& t)
{
    t.handle.resume();
    auto& p = t.handle.promise();
    if (p.failure)
    {
        // The stored exception is thrown again only to reach its text for the log; it goes no
        // further, so one failing task does not stop the frame.
        try { std::rethrow_exception (p.failure); }
        catch (const std::exception& e) { log().exception (std::string ("task failed: ") + e.what()); }
        catch (...) { log().exception ("task failed"); }
        p.failure = nullptr;
    }
    if (t.handle.done())
        return false;
    prepareWait (p);
    t.sinceFrame = frames;
    return true;
}

void Engine::startTask (Task task, SceneObject* owner)
{
    if (! task.valid())
        return;
    // release passes the coroutine to the engine, which must destroy it from now on. A task that
    // finishes without waiting is destroyed here and never enters the list.
    RunningTask t { task.release(), owner, frames };
    if (resumeTask (t))
        tasks.push_back (t);
    else
        t.handle.destroy();
}

void Engine::stopTasks (SceneObject* owner)
{
    for (auto& t : tasks)
        if (t.owner == owner && t.handle)
        {
            // The slot stays, with an empty handle, so that the indices of a running runTasks
            // remain right; the erase at the end of a pass or a flush removes it.
            t.handle.destroy();
            t.handle = {};
        }
}

void Engine::runTasks()
{
    // Tasks started during this pass lie beyond n and are first looked at in the next frame.
    const std::size_t n = tasks.size();
    for (std::size_t i = 0; i < n; ++i)
    {
        RunningTask t = tasks[i];
        if (! t.handle)
            continue;
        if (t.owner != nullptr && t.owner->isDestroyed())
        {
            t.handle.destroy();
            tasks[i].handle = {};
            continue;
        }
        // A task with an inactive owner is held, but its deadline is not moved: if it was due at
        // 12 and the owner returns at 15, it resumes on the next pass.
        if (t.owner != nullptr && ! t.owner->activeInHierarchy())
            continue;
        auto& p = t.handle.promise();
        bool ready = false;
        switch (p.wait)
        {
            case Task::Wait::none:
            // A task that began its wait in frame 10 has sinceFrame 10, so it is ready in frame 11
            // at the earliest, even when it was started just before this pass.
            case Task::Wait::frame:       ready = frames > t.sinceFrame; break;
            case Task::Wait::seconds:     ready = now + stepEpsilon >= p.deadline; break;
            case Task::Wait::realSeconds: ready = unscaledNow + stepEpsilon >= p.deadline; break;
            case Task::Wait::until:       ready = ! p.condition || p.condition(); break;
        }
        if (! ready)
            continue;
        // Resuming may start new tasks (appended to the vector): work on a copy.
        if (! resumeTask (t))
        {
            t.handle.destroy();
            tasks[i].handle = {};
        }
        else
            tasks[i] = t;
    }
    std::erase_if (tasks, [] (const RunningTask& t) { return ! t.handle; });
}

// ---- messages and lifecycle ------------------------------------------------------------------

bool Engine::sendMessage (std::string_view objectName, const std::string& method, const std::string& argument,
                          bool requireReceiver)
{
    // find sees active objects only, so an inactive receiver counts as missing.
    SceneObject* o = find (objectName);
    if (o == nullptr)
    {
        if (requireReceiver)
            log().error ("sendMessage " + method + ": no object named " + std::string (objectName));
        return false;
    }
    if (! o->receive (method, argument))
    {
        if (requireReceiver)
            log().error ("sendMessage: " + std::string (objectName) + " has no receiver for " + method);
        return false;
    }
    return true;
}

void Engine::setApplicationPaused (bool paused)
{
    // The state is stored first, so the handlers already read the new value.
    appPaused = paused;
    forLive ([paused] (Component& c) { c.onApplicationPause (paused); });
}

void Engine::quit()
{
    if (quitting)
        return;
    quitting = true;
    forLive ([] (Component& c) { c.onApplicationQuit(); });
}

// ---- destruction -----------------------------------------------------------------------------

void Engine::requestDestroy (SceneObject* o)
{
    // An object is queued once however often it is asked for. It is freed in flushDestroyed, so
    // pointers to it hold until then.
    if (o->destroyRequested)
        return;
    o->destroyRequested = true;
    destroyQueue.push_back (o);
}

void Engine::forgetObject (SceneObject* o)
{
    for (auto& c : o->comps)
    {
        // Only components that have woken hear onDestroy. The mark is set before the call, so live
        // already rejects the component while its handler runs.
        if (c->awoken && ! c->destroyed)
        {
            c->destroyed = true;
            c->onDestroy();
        }
        c->destroyed = true;
        // The slot is nulled rather than erased, which keeps the positions of the other components
        // until flushDestroyed compacts the list.
        std::replace (componentList.begin(), componentList.end(), c.get(), static_cast<Component*> (nullptr));
    }
    for (auto& t : tasks)
        if (t.owner == o && t.handle)
        {
            t.handle.destroy();
            t.handle = {};
        }
    for (auto& c : calls)
        if (c.owner == o)
            c.fn = nullptr;
    for (auto& k : o->kids)
        forgetObject (k.get());
}

void Engine::flushDestroyed()
{
    // onDestroy may destroy more objects: loop until the queue stays empty.
    while (! destroyQueue.empty())
    {
        // The queue is moved out so that requests made by onDestroy land in an empty one and are
        // handled in the next round.
        auto queue = std::move (destroyQueue);
        destroyQueue.clear();
        // An object whose ancestor is also queued goes with the ancestor.
        auto queued = [&] (SceneObject* o) { return std::find (queue.begin(), queue.end(), o) != queue.end(); };
        std::vector<SceneObject*> tops;
        for (auto* o : queue)
        {
            bool under = false;
            // If A and its child B are both queued, only A becomes a top. Freeing A frees B too,
            // so B must not be detached on its own afterwards.
            for (auto* p = o->parentObj; p != nullptr; p = p->parentObj)
                if (queued (p))
                    under = true;
            if (! under)
                tops.push_back (o);
        }
        // All handlers of this round run before the first object is freed, so an onDestroy can
        // still reach the other objects going with it.
        for (auto* o : tops)
            forgetObject (o);
        for (auto* o : tops)
        {
            std::unique_ptr<SceneObject> owned;
            if (o->parentObj != nullptr)
                o->parentObj->detachChild (o, owned);
            else
                owned = takeRoot (o);
            // `owned` dies here with its subtree.
        }
    }
    std::erase (componentList, nullptr);
    std::erase_if (tasks, [] (const RunningTask& t) { return ! t.handle; });
}
} // namespace engine
