#pragma once
// The engine: screens of scene objects, the frame loop with its fixed steps, delayed calls,
// step-wise tasks, engine messages and the services (settings, input, app info, resources).
//
// One frame (`tick`), in this order:
//   1. frame-start hooks (the hosts deliver touches and keys here);
//   2. fixed steps: the scaled frame time is added to an accumulator, and while it holds a whole
//      step (0.01 s by default) every live component gets `fixedUpdate` (and `start` first if it
//      has not started); time scale 0 runs none;
//   3. `update` on every live component, then due delayed calls, then tasks whose wait is over,
//      then `lateUpdate`;
//   4. frame-end hooks (render, audio), then deferred destruction and any requested screen load.
// Everything here is main-thread only.
#include "engine/core/app.h"
#include "engine/core/input.h"
#include "engine/core/links.h"
#include "engine/core/object.h"
#include "engine/core/resources.h"
#include "engine/core/settings.h"
#include "engine/core/task.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine
{
class Screen final
{
public:
    Screen (Engine& e, std::string name, int buildIndex) : eng (e), screenName (std::move (name)), index (buildIndex) {}
    const std::string& name() const noexcept { return screenName; }
    int buildIndex() const noexcept { return index; }
    SceneObject& createObject (std::string name, std::string tag = {});
    std::vector<SceneObject*> roots() const;
    // The first object of this screen with the name, in tree order, active or not (the screen
    // builders link objects while everything is still being set up).
    SceneObject* find (std::string_view name) const;

private:
    friend class Engine;
    friend class SceneObject;
    Engine& eng;
    std::string screenName;
    int index;
    std::vector<std::unique_ptr<SceneObject>> rootObjects;
};

struct EngineConfig
{
    std::filesystem::path dataDir;              // empty: the user's default data folder
    std::filesystem::path assetsDir;            // empty: next to the program, ../assets
    std::vector<std::filesystem::path> storageRoots;  // empty: the default roots
    bool freshSettings = false;                 // start from an empty settings store
    bool memorySettings = false;                // keep settings in memory only (tests)
    double fixedStep = 0.01;
    bool logToFile = true;
    int memoryMB = 0;                           // > 0: the device memory to report instead of the machine's
};

class Engine final
{
public:
    explicit Engine (EngineConfig config = {});
    ~Engine();
    Engine (const Engine&) = delete;
    Engine& operator= (const Engine&) = delete;

    // The engine of this process (the most recently created one still alive).
    static Engine* current() noexcept;

    // Screens. A builder fills a new screen with its objects and components.
    using ScreenBuilder = std::function<void (Screen&)>;
    void registerScreen (std::string name, int buildIndex, ScreenBuilder builder);
    // Loads at once when called outside a frame, otherwise at the end of the current frame.
    // The objects of the old screen are destroyed, persistent objects stay. False if unknown.
    bool loadScreen (std::string_view name);
    bool loadScreen (int buildIndex);
    Screen& screen() noexcept { return *current_; }
    // The current screen's components have all started (a frame has run since it loaded).
    bool screenStarted() const noexcept { return screenUp; }

    // A new root object on the current screen.
    SceneObject& createObject (std::string name, std::string tag = {});

    // Lookups over the current screen and the persistent objects, in tree order (persistent
    // objects after the screen's). `find` and `findWithTag` see active objects only; a name may
    // be a path "A/B" (child B of the first active A).
    SceneObject* find (std::string_view name) const;
    SceneObject* findIncludingInactive (std::string_view name) const;
    std::vector<SceneObject*> findWithTag (std::string_view tag) const;
    template <class T>
    T* findComponent() const
    {
        T* found = nullptr;
        visit ([&] (SceneObject& o) { if (! found && o.activeInHierarchy()) found = o.getComponent<T>(); });
        return found;
    }
    // Every object, in tree order, active or not.
    void visit (const std::function<void (SceneObject&)>& fn) const;

    // Time.
    void tick (double realDeltaSeconds);        // one frame
    double time() const noexcept { return now; }                // scaled seconds since start
    double unscaledTime() const noexcept { return unscaledNow; }
    double deltaTime() const noexcept { return delta; }
    double fixedDeltaTime() const noexcept { return fixedStep; }
    double fixedTime() const noexcept { return fixedNow; }
    std::uint64_t frameCount() const noexcept { return frames; }
    std::uint64_t fixedStepCount() const noexcept { return fixedSteps; }
    float timeScale = 1.0f;
    bool insideFrame() const noexcept { return inFrame; }

    // Delayed calls: run once `delay` seconds (scaled unless `scaled` is false) have passed, after
    // the frame's updates. A call whose owner was destroyed is dropped.
    using CallId = std::uint64_t;
    CallId invoke (double delay, std::function<void()> fn, SceneObject* owner = nullptr, bool scaled = true);
    void cancelInvoke (CallId id);
    void cancelInvokes (SceneObject* owner);

    // Tasks run at once until their first wait.
    void startTask (Task task, SceneObject* owner = nullptr);
    void stopTasks (SceneObject* owner);
    std::size_t taskCount() const noexcept { return tasks.size(); }

    // Engine messages. With `requireReceiver` a missing object or handler is logged as an error;
    // otherwise it is ignored. Returns whether a handler ran.
    bool sendMessage (std::string_view objectName, const std::string& method, const std::string& argument,
                      bool requireReceiver = false);

    // Application lifecycle.
    void setApplicationPaused (bool paused);    // onApplicationPause on every live component
    bool applicationPaused() const noexcept { return appPaused; }
    void quit();                                 // onApplicationQuit on every live component, once
    bool quitRequested() const noexcept { return quitting; }

    // Services.
    Settings& settings() noexcept { return prefs; }
    Input& input() noexcept { return keys; }
    AppInfo& app() noexcept { return info; }
    Resources& resources() noexcept { return res; }
    // Links opened in the user's browser. By default a link is only logged; the window host
    // switches to the browser. See links.h for what is opened and how the outcome arrives.
    Links& links() noexcept { return lnk; }
    void openUrl (const std::string& url, Links::Done done = {}) { lnk.open (url, std::move (done)); }
    // Opens the audio settings panel (device type, output and input, sample rate, buffer size);
    // set by a host that can show it (the window), unset elsewhere. False when it cannot open.
    std::function<bool()> openAudioSettings;

    // Host hooks, run at the start and at the end of every frame.
    void addFrameStartHook (std::function<void()> hook) { startHooks.push_back (std::move (hook)); }
    void addFrameEndHook (std::function<void()> hook) { endHooks.push_back (std::move (hook)); }
    // Extra per-frame callback lists for engine modules (the UI toolkit's anchors and tweens run
    // after the components' updates).
    void addLateFrameHook (std::function<void()> hook) { lateHooks.push_back (std::move (hook)); }

    // Internal: objects and components register themselves.
    void registerComponent (Component* c);
    void requestDestroy (SceneObject* o);
    void componentWoken (Component* c);

private:
    struct DelayedCall { CallId id; double due; bool scaled; SceneObject* owner; std::function<void()> fn; };
    struct RunningTask { Task::Handle handle; SceneObject* owner; std::uint64_t sinceFrame; };

    void startPending();
    void runFixedStep();
    void runUpdates();
    void runDelayedCalls();
    void runTasks();
    bool resumeTask (RunningTask& t);
    void prepareWait (Task::promise_type& p);
    void flushDestroyed();
    void doLoadScreen (std::size_t registered);
    void forLive (const std::function<void (Component&)>& fn);
    bool live (const Component* c) const noexcept;
    void forgetObject (SceneObject* o);
    std::unique_ptr<SceneObject> takeRoot (SceneObject* o);
    void adoptRoot (std::unique_ptr<SceneObject> o);
    void adoptPersistent (std::unique_ptr<SceneObject> o);
    void markTree (SceneObject& o, Screen* screen, bool persistent);

    EngineConfig config;
    Settings prefs;
    Input keys;
    AppInfo info;
    Resources res;
    Links lnk;

    struct RegisteredScreen { std::string name; int buildIndex; ScreenBuilder builder; };
    std::vector<RegisteredScreen> registered;
    std::unique_ptr<Screen> current_;
    std::vector<std::unique_ptr<SceneObject>> persistentRoots;
    long pendingScreen = -1;

    std::vector<Component*> componentList;      // creation order; nulls are compacted at frame end
    std::vector<SceneObject*> destroyQueue;
    std::vector<DelayedCall> calls;
    CallId nextCall = 1;
    std::vector<RunningTask> tasks;

    std::vector<std::function<void()>> startHooks, endHooks, lateHooks;

    double fixedStep = 0.01, accumulator = 0.0;
    double now = 0.0, unscaledNow = 0.0, delta = 0.0, fixedNow = 0.0;
    std::atomic<double> logTime { 0.0 };        // `now` for the log's stamps, read on any thread
    std::uint64_t frames = 0, fixedSteps = 0;
    bool inFrame = false, appPaused = false, quitting = false, building = false, screenUp = false;

    friend class SceneObject;
    friend class Screen;
};
} // namespace engine
