// The analytics facade as a component: one live instance, the scene and time-scale reports, the
// app's pause and resume, the events raised only while an instance lives.
#include "fixture.h"

#include "services/statora.h"

namespace
{
using Statora::Call;
using Statora::EventManager;

// Puts a recording bridge under the analytics facade and runs an engine with two screens on top of
// it. A test creates the component, runs frames or changes engine state, and then compares the
// bridge's recorded calls and the instance's own events, which do not always match. The bridge in
// use is global, so the constructor keeps the one it replaces and the destructor puts it back.
// That happens before the base class takes the engine down.
struct StatoraWorld : svctest::World
{
    StatoraWorld()
    {
        auto m = std::make_unique<Statora::MockBridge>();
        // The plain pointer must be taken before the move, which leaves m empty. The bridge
        // belongs to the facade from then on, so mock is valid only until the destructor replaces
        // it.
        mock = m.get();
        previous = Statora::NativeBridge::Replace (std::move (m));
        e.registerScreen ("SceneCustomCode", 0, [] (engine::Screen&) {});
        e.registerScreen ("Main", 1, [] (engine::Screen&) {});
        e.loadScreen (0);
    }
    ~StatoraWorld() { Statora::NativeBridge::Replace (std::move (previous)); }
    std::vector<Call::Op> ops() const
    {
        std::vector<Call::Op> out;
        for (const auto& c : mock->calls)
            out.push_back (c.op);
        return out;
    }
    Statora::MockBridge* mock = nullptr;
    std::unique_ptr<Statora::INativeBridge> previous;
};

TEST (StatoraFacade, OneInstanceReportsStartScenesAndTimeScale)
{
    StatoraWorld w;
    EventManager::ButtonClick ("early");            // no instance yet: no event, but the bridge gets it
    auto& first = w.e.createObject ("Statora").addComponent<EventManager>();
    w.e.createObject ("Statora").addComponent<EventManager>();
    w.frame();
    ASSERT_EQ (EventManager::Instance, &first);
    int objects = 0;
    w.e.visit ([&] (engine::SceneObject& o) { objects += o.name() == "Statora"; });
    EXPECT_EQ (objects, 1);                        // the second removed itself
    EXPECT_TRUE (first.object().survivesScreenChange());

    int clicks = 0, scenes = 0, pauses = 0, resumes = 0;
    first.ButtonClickEvent.add ([&] { ++clicks; });
    first.NewSceneEvent.add ([&] { ++scenes; });
    first.PauseEvent.add ([&] { ++pauses; });
    first.ResumeEvent.add ([&] { ++resumes; });
    EventManager::ButtonClick ("bPreset");
    EXPECT_EQ (clicks, 1);

    w.frame();                                     // still the same scene: nothing more
    w.e.loadScreen (1);
    w.frame();
    w.frame();
    // Two frames ran on the new screen but the event came once: it follows the change of scene,
    // not the frame.
    EXPECT_EQ (scenes, 1);
    for (int i = 0; i < 3; ++i)
    {
        w.e.timeScale = 0.0f;
        w.frame();
    }
    w.e.timeScale = 0.5f;
    w.frame();
    w.e.timeScale = 1.0f;
    w.frame();
    // A time scale of zero raises the pause event on each frame, here three. The two frames at 0.5
    // and 1.0 raise a single resume between them.
    EXPECT_EQ (pauses, 3);
    EXPECT_EQ (resumes, 1);

    w.e.setApplicationPaused (true);
    w.e.setApplicationPaused (false);
    // The time-scale pauses and resume do not reach the bridge. The last two calls come from the
    // application's own pause and resume, and the resume is reported as StartApp again. The first
    // call is the "early" click.
    const std::vector<Call::Op> expected { Call::Op::ButtonClick, Call::Op::StartApp, Call::Op::StartScene, Call::Op::ButtonClick,
                                           Call::Op::StartScene, Call::Op::PauseApp, Call::Op::StartApp };
    EXPECT_EQ (w.ops(), expected);
    // Entries 2 and 4 are the StartScene calls; they carry the screen's build index and its name.
    EXPECT_EQ (w.mock->calls[2].number, 0);
    EXPECT_EQ (w.mock->calls[2].name, "SceneCustomCode");
    EXPECT_EQ (w.mock->calls[4].number, 1);
    EXPECT_EQ (w.mock->calls[4].name, "Main");
}

TEST (StatoraFacade, TheInstanceIsClearedWithItsObject)
{
    {
        StatoraWorld w;
        auto& m = w.e.createObject ("Statora").addComponent<EventManager>();
        w.frame();
        ASSERT_EQ (EventManager::Instance, &m);
        // After the next frame the pointer must be null, not left on the dead component, so that a
        // component created later can take the place.
        m.object().destroy();
        w.frame();
        EXPECT_EQ (EventManager::Instance, nullptr);
        w.e.createObject ("Statora").addComponent<EventManager>();
        w.frame();
        EXPECT_NE (EventManager::Instance, nullptr);
    }
    EXPECT_EQ (EventManager::Instance, nullptr);    // the engine went away
}

TEST (StatoraFacade, DesktopBridgeOnlyLogsInDebugMode)
{
    svctest::LogRecorder log;
    Statora::DesktopBridge desk;
    desk.ButtonClick ("a");
    desk.DebugMode = true;
    desk.ButtonClick ("b");
    desk.LogEvent ("e", Statora::Data { { "k", "v" } });
    // The click "a" came before DebugMode was set and leaves no line. The event's data is written
    // as JSON behind its name.
    EXPECT_EQ (log.at (engine::LogLevel::info), (std::vector<std::string> { "Statora: Call Native. ButtonClick with name: b",
                                                                           "Statora: Call Native. _ANcustom. name: e data: {\"k\":\"v\"}" }));
}
} // namespace
