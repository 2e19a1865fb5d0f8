// The frame loop's promises: fixed steps before the frame they belong to, their count for a given
// time, time scale 0, delayed calls, tasks across frames and delays.
#include "engine/core/engine.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
engine::EngineConfig memoryConfig()
{
    engine::EngineConfig c;
    c.memorySettings = true;
    c.logToFile = false;
    return c;
}

// Writes what the engine calls into a shared journal.
struct Journal final : engine::Component
{
    std::vector<std::string>* out = nullptr;
    std::string id;
    Journal (std::vector<std::string>* o, std::string i) : out (o), id (std::move (i)) {}
    void awake() override { out->push_back (id + ":awake"); }
    void start() override { out->push_back (id + ":start"); }
    void fixedUpdate() override { out->push_back (id + ":fixed"); }
    void update() override { out->push_back (id + ":update"); }
    void onDestroy() override { out->push_back (id + ":destroy"); }
};

struct Counter final : engine::Component
{
    int fixed = 0, frames = 0;
    void fixedUpdate() override { ++fixed; }
    void update() override { ++frames; }
};
} // namespace

TEST (Scheduler, FixedStepsRunBeforeTheirFrameAndStartComesFirst)
{
    std::vector<std::string> j;        // outlives the engine, whose end calls onDestroy
    engine::Engine e (memoryConfig());
    e.createObject ("a").addComponent<Journal> (&j, "a");
    e.tick (0.025);     // two whole steps, 0.005 s carried
    EXPECT_EQ (j, (std::vector<std::string> { "a:awake", "a:start", "a:fixed", "a:fixed", "a:update" }));
    j.clear();
    e.tick (0.005);     // the carry completes a third step
    EXPECT_EQ (j, (std::vector<std::string> { "a:fixed", "a:update" }));
}

TEST (Scheduler, FixedStepCountForAGivenTime)
{
    struct Case { double frame; int frames; std::uint64_t steps; };
    const Case cases[] = {
        { 1.0 / 60.0, 60, 100 },        // one second at 60 fps
        { 1.0 / 60.0, 36000, 60000 },   // ten minutes: no drift from inexact frame lengths
        { 0.01, 1000, 1000 },
        { 0.003, 10, 3 },
        { 0.1, 5, 50 },
    };
    for (auto& c : cases)
    {
        engine::Engine e (memoryConfig());
        auto& counter = e.createObject ("c").addComponent<Counter>();
        for (int i = 0; i < c.frames; ++i)
            e.tick (c.frame);
        EXPECT_EQ (e.fixedStepCount(), c.steps) << "frame " << c.frame << " x" << c.frames;
        EXPECT_EQ (static_cast<std::uint64_t> (counter.fixed), c.steps);
        EXPECT_EQ (counter.frames, c.frames);
    }
}

TEST (Scheduler, TimeScaleZeroStopsFixedStepsAndScaledCalls)
{
    engine::Engine e (memoryConfig());
    auto& counter = e.createObject ("c").addComponent<Counter>();
    int scaled = 0, unscaled = 0;
    e.invoke (0.05, [&] { ++scaled; });
    e.invoke (0.05, [&] { ++unscaled; }, nullptr, false);
    e.timeScale = 0.0f;
    for (int i = 0; i < 10; ++i)
        e.tick (0.01);
    EXPECT_EQ (counter.fixed, 0);
    EXPECT_EQ (counter.frames, 10);         // frames still run
    EXPECT_EQ (scaled, 0);
    EXPECT_EQ (unscaled, 1);
    EXPECT_DOUBLE_EQ (e.time(), 0.0);
    e.timeScale = 1.0f;
    for (int i = 0; i < 6; ++i)
        e.tick (0.01);
    EXPECT_EQ (scaled, 1);
    EXPECT_EQ (counter.fixed, 6);
}

TEST (Scheduler, DelayedCallsRunOnceInDueOrderAndDieWithTheirOwner)
{
    engine::Engine e (memoryConfig());
    std::vector<int> order;
    auto& owner = e.createObject ("owner");
    e.invoke (0.03, [&] { order.push_back (3); });
    e.invoke (0.01, [&] { order.push_back (1); });
    e.invoke (0.02, [&] { order.push_back (2); }, &owner);
    const auto cancelled = e.invoke (0.01, [&] { order.push_back (99); });
    e.cancelInvoke (cancelled);
    e.tick (0.015);
    EXPECT_EQ (order, (std::vector<int> { 1 }));
    owner.destroy();
    e.tick (0.1);
    EXPECT_EQ (order, (std::vector<int> { 1, 3 }));
}

namespace
{
engine::Task waitsAcrossFrames (std::vector<std::string>& j, engine::Engine& e)
{
    j.push_back ("begin@" + std::to_string (e.frameCount()));
    co_await engine::nextFrame();
    j.push_back ("frame@" + std::to_string (e.frameCount()));
    co_await engine::seconds (0.1);
    j.push_back ("delay@" + std::to_string (e.frameCount()));
    bool* flag = new bool (false);
    e.invoke (0.05, [flag] { *flag = true; });
    co_await engine::until ([flag] { return *flag; });
    delete flag;
    j.push_back ("until@" + std::to_string (e.frameCount()));
}

engine::Task forever (int& n)
{
    for (;;)
    {
        ++n;
        co_await engine::nextFrame();
    }
}

// Counts up once its wait of 0.05 s is over, in scaled or in unscaled time.
engine::Task waitThenCount (int& n, bool scaled)
{
    if (scaled)
        co_await engine::seconds (0.05);
    else
        co_await engine::realSeconds (0.05);
    ++n;
}
} // namespace

TEST (Scheduler, TasksWaitAcrossFramesForDelaysAndConditions)
{
    std::vector<std::string> j;
    engine::Engine e (memoryConfig());
    e.startTask (waitsAcrossFrames (j, e));
    EXPECT_EQ (j, (std::vector<std::string> { "begin@0" }));    // runs at once until its first wait
    e.tick (0.02);
    EXPECT_EQ (j.back(), "frame@1");
    for (int i = 0; i < 4; ++i)
        e.tick (0.02);                                          // t = 0.1: 0.08 since the delay began
    EXPECT_EQ (j.back(), "frame@1");
    e.tick (0.02);
    EXPECT_EQ (j.back(), "delay@6");
    for (int i = 0; i < 3; ++i)
        e.tick (0.02);
    EXPECT_EQ (j.back(), "until@9");                            // the call ran at 0.17 s, frame 9
    EXPECT_EQ (e.taskCount(), 0u);
}

TEST (Scheduler, TasksEndWithTheirOwnerAndTimeScaleHoldsDelays)
{
    engine::Engine e (memoryConfig());
    auto& owner = e.createObject ("owner");
    int n = 0;
    e.startTask (forever (n), &owner);
    e.tick (0.01);
    e.tick (0.01);
    EXPECT_EQ (n, 3);
    owner.destroy();
    e.tick (0.01);
    e.tick (0.01);
    EXPECT_EQ (n, 3);
    EXPECT_EQ (e.taskCount(), 0u);

    // At time scale 0 a scaled wait never ends while an unscaled one does; back at scale 1 the
    // scaled wait takes its whole 0.05 s from there, and at 0.5 twice as long.
    int scaled = 0, unscaled = 0;
    e.startTask (waitThenCount (scaled, true));
    e.startTask (waitThenCount (unscaled, false));
    e.timeScale = 0.0f;
    for (int i = 0; i < 20; ++i)
        e.tick (0.01);
    EXPECT_EQ (unscaled, 1);
    EXPECT_EQ (scaled, 0);
    e.timeScale = 1.0f;
    for (int i = 0; i < 4; ++i)
        e.tick (0.01);
    EXPECT_EQ (scaled, 0);
    e.tick (0.01);
    EXPECT_EQ (scaled, 1);

    int slow = 0;
    e.startTask (waitThenCount (slow, true));
    e.timeScale = 0.5f;
    for (int i = 0; i < 9; ++i)
        e.tick (0.01);
    EXPECT_EQ (slow, 0);
    e.tick (0.01);
    EXPECT_EQ (slow, 1);
    EXPECT_EQ (e.taskCount(), 0u);
}

TEST (Scheduler, DestructionIsDeferredToTheEndOfTheFrame)
{
    std::vector<std::string> j;
    engine::Engine e (memoryConfig());
    auto& a = e.createObject ("a");
    a.addComponent<Journal> (&j, "a");
    auto& child = a.createChild ("child");
    child.addComponent<Journal> (&j, "child");

    // A component that destroys its sibling object during update: the object is still there
    // and still found for the rest of the frame.
    struct Destroyer final : engine::Component
    {
        bool stillFound = false;
        void update() override
        {
            if (auto* a = engine().find ("a"))
            {
                a->destroy();
                stillFound = engine().find ("a") != nullptr && engine().find ("a/child") != nullptr;
            }
        }
    };
    auto& d = e.createObject ("d").addComponent<Destroyer>();
    j.clear();
    e.tick (0.01);
    EXPECT_TRUE (d.stillFound);
    EXPECT_EQ (e.find ("a"), nullptr);
    EXPECT_EQ (e.findIncludingInactive ("child"), nullptr);
    // Both components got onDestroy, once.
    EXPECT_EQ (std::count (j.begin(), j.end(), "a:destroy"), 1);
    EXPECT_EQ (std::count (j.begin(), j.end(), "child:destroy"), 1);
    e.tick (0.01);
    EXPECT_EQ (std::count (j.begin(), j.end(), "a:update"), 1);
}

namespace
{
engine::Task waitsOnANamedCondition (std::shared_ptr<int> value, long* countWhileWaiting)
{
    auto ready = [value] { return *value > 0; };    // owns a reference: named, not a temporary
    co_await engine::until (ready);
    *countWhileWaiting = value.use_count();
}
} // namespace

TEST (Scheduler, AConditionThatOwnsAReferenceReleasesItOnce)
{
    auto value = std::make_shared<int> (0);
    long during = 0;
    {
        engine::Engine e (memoryConfig());
        e.startTask (waitsOnANamedCondition (value, &during));
        e.tick (0.01);
        *value = 1;
        e.tick (0.01);
        EXPECT_EQ (e.taskCount(), 0u);
    }
    // main, the task's parameter, the named lambda and the engine's copy of the condition
    EXPECT_EQ (during, 4);
    EXPECT_EQ (value.use_count(), 1);
}
