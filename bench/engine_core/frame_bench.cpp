// One fixed step and one frame of a screen of 200 objects with a component each.
#include "engine/core/engine.h"

#include <benchmark/benchmark.h>

namespace
{
// A component that does what a pad's script does every step: a few settings reads.
struct PadLike final : engine::Component
{
    std::string key;
    int seen = 0;
    void start() override { key = object().name(); }
    void fixedUpdate() override { seen += engine().settings().getInt (key); }
    void update() override { seen += static_cast<int> (object().localPosition.x); }
};

struct Screen200
{
    engine::Engine e;
    Screen200() : e ([] { engine::EngineConfig c; c.memorySettings = true; c.logToFile = false; return c; }())
    {
        auto& root = e.createObject ("UI Root");
        for (int row = 0; row < 20; ++row)
        {
            auto& r = root.createChild ("row" + std::to_string (row), "ABC");
            for (int i = 0; i < 10; ++i)
                r.createChild ("p" + std::to_string (row) + "_" + std::to_string (i)).addComponent<PadLike>();
        }
        e.tick (0.02);  // start everything
    }
};

void FixedStepAndFrame (benchmark::State& state)
{
    Screen200 s;
    for (auto _ : state)
        s.e.tick (0.01);        // exactly one fixed step and one frame
    state.SetLabel ("200 objects, one step + one frame per iteration");
}
BENCHMARK (FixedStepAndFrame);

void FrameOnly (benchmark::State& state)
{
    Screen200 s;
    s.e.timeScale = 0.0f;       // no fixed steps
    for (auto _ : state)
        s.e.tick (0.01);
}
BENCHMARK (FrameOnly);

void TagSearch (benchmark::State& state)
{
    Screen200 s;
    for (auto _ : state)
        benchmark::DoNotOptimize (s.e.findWithTag ("ABC"));
}
BENCHMARK (TagSearch);
} // namespace

BENCHMARK_MAIN();
