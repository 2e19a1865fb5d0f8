#pragma once
// The microphone's capture buffer: a fixed ring of samples with a write position. Written by one
// thread (the input device callback, or the audio thread playing a microphone file), read by the
// main thread at any time; samples are relaxed atomics so a read during a write is well defined.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>

namespace engine::audio::rt
{
class CaptureBuffer final
{
public:
    CaptureBuffer (std::int64_t frames, int rate, bool loop)
        : data (std::make_unique<std::atomic<float>[]> ((std::size_t) std::max<std::int64_t> (frames, 1))),
          length (std::max<std::int64_t> (frames, 1)), frequency (rate), looping (loop)
    {
        for (std::int64_t i = 0; i < length; ++i)
            data[(std::size_t) i].store (0.0f, std::memory_order_relaxed);
    }

    // Writer thread. A non-looping buffer stops capturing when full.
    void write (const float* src, int n) noexcept
    {
        if (! capturing.load (std::memory_order_relaxed))
            return;
        auto pos = writePos.load (std::memory_order_relaxed);
        for (int i = 0; i < n; ++i)
        {
            if (pos >= length)
            {
                if (! looping)
                {
                    capturing.store (false, std::memory_order_relaxed);
                    break;
                }
                pos = 0;
            }
            data[(std::size_t) pos].store (src == nullptr ? 0.0f : src[i], std::memory_order_relaxed);
            ++pos;
        }
        if (looping && pos >= length)
            pos = 0;
        writePos.store (pos, std::memory_order_release);
    }

    float at (std::int64_t i) const noexcept { return data[(std::size_t) i].load (std::memory_order_relaxed); }

    std::int64_t frames() const noexcept { return length; }
    int rate() const noexcept { return frequency; }
    bool loop() const noexcept { return looping; }
    std::int64_t position() const noexcept { return writePos.load (std::memory_order_acquire); }
    bool isCapturing() const noexcept { return capturing.load (std::memory_order_relaxed); }
    void stop() noexcept { capturing.store (false, std::memory_order_relaxed); }

private:
    std::unique_ptr<std::atomic<float>[]> data;
    std::int64_t length;
    int frequency;
    bool looping;
    std::atomic<std::int64_t> writePos { 0 };
    std::atomic<bool> capturing { true };
};

// A microphone file played into a capture buffer at the render pace (audio thread after hand-over).
struct MicFeed
{
    std::shared_ptr<CaptureBuffer> capture;   // kept alive by the main thread while fed
    const float* source = nullptr;            // mono, already at the capture's rate
    std::int64_t sourceFrames = 0;
    std::shared_ptr<const void> keep;         // owns the source samples
    std::int64_t cursor = 0;
    double owed = 0.0;
};
} // namespace engine::audio::rt
