// The audio thread's cost of one 256-frame block with the full main screen playing — six loop
// rows, twelve one-shots and twelve piano voices, the reverb open, a listener tap — with every pad
// voice routed into one group at a time. "main" is the route after start (no pad effect); the
// difference to it is what the group's effect costs. A block lasts 256 / 44100 s = 5805 us in real
// time; the time per iteration over that is the share of one core the audio thread needs.
#include "engine/audio/audio.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
namespace audio = engine::audio;
using audio::Group;
constexpr int rate = 44100, block = 256;

audio::ClipPtr noise (unsigned seed, double seconds)
{
    std::vector<float> s ((std::size_t) (seconds * rate) * 2);
    unsigned x = seed * 2654435761u + 1;
    for (auto& v : s)
    {
        x = x * 1664525u + 1013904223u;
        v = ((float) (x >> 8) / (float) (1u << 24) - 0.5f) * 0.1f;
    }
    return audio::Clip::fromSamples (std::move (s), 2, rate);
}

void BM_GroupUnderFullLoad (benchmark::State& state)
{
    const auto group = (Group) state.range (0);
    auto& sys = audio::AudioSystem::instance();
    sys.shutdown();
    sys.startOffline (rate, block);
    sys.mixer().resetParameters();
    sys.mixer().setParameter ("RoomLevel", 0.0f);
    float sink = 0.0f;
    const auto tap = sys.listener().subscribe ([&sink] (std::span<const float> b, int) { sink += b[0]; });
    std::vector<std::unique_ptr<audio::Voice>> voices;
    for (int i = 0; i < 30; ++i)
    {
        auto v = std::make_unique<audio::Voice>();
        v->setClip (noise ((unsigned) i, 2.0 + 0.1 * i));
        v->setLoop (true);
        v->setVolume (0.3f);
        v->setPitch (i >= 18 ? 0.75f + 0.05f * (float) (i - 18) : 1.0f);   // piano voices resample
        v->setGroup (i < 18 ? group : Group::master);
        v->play();
        voices.push_back (std::move (v));
    }
    sys.renderFrames (rate);           // a second to settle: groups active, reverb filled
    for (auto _ : state)
        sys.renderFrames (block);
    sys.listener().unsubscribe (tap);
    voices.clear();
    sys.shutdown();
    benchmark::DoNotOptimize (sink);
    state.SetLabel (audio::groupName (group));
}
} // namespace

BENCHMARK (BM_GroupUnderFullLoad)
    ->Arg ((int) Group::main)->Arg ((int) Group::plain)->Arg ((int) Group::filter)->Arg ((int) Group::flanger)
    ->Arg ((int) Group::echo)->Arg ((int) Group::plainLP)->Arg ((int) Group::filterLP)
    ->Arg ((int) Group::flangerLP)->Arg ((int) Group::echoLP)->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
