#pragma once
// Where the recorder hears the final mix: the audio engine's listener in the app, a test's own
// block feeder in tests. Main thread, except that the audio thread calls the subscribed block
// function.
#include <cstdint>
#include <functional>
#include <span>

namespace recording
{
struct AudioTap
{
    // Called on the audio thread for every output block: interleaved samples and channel count.
    using Block = std::function<void (std::span<const float> interleaved, int channels)>;
    std::function<std::uint64_t (Block)> subscribe;
    // The block function may still run a little after this returns; whatever it captures must be
    // kept alive by the capture itself.
    std::function<void (std::uint64_t token)> unsubscribe;
    std::function<int()> sampleRate;
    std::function<int()> blockSize;
};

// The audio engine's listener.
AudioTap listenerTap();
} // namespace recording
