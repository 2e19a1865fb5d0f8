#pragma once
// A single-producer, single-consumer ring of 16-bit samples between the audio thread (the
// producer, in the listener's tap) and the recorder's writer thread (the consumer). Wait-free on
// both sides: the producer reserves room for a whole block or drops it; it never blocks.
//
// The two positions count samples since the ring was reset and only grow; the room is
// capacity - (written - read). The producer publishes `written` with release after filling the
// samples and the consumer publishes `read` with release after copying them out, so each side
// sees the other's data complete (acquire loads).
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <new>
#include <span>

namespace recording
{
class SampleRing final
{
public:
    // Main thread, while neither side runs. Capacity is rounded up to a power of two.
    void allocate (std::size_t minimumSamples)
    {
        std::size_t cap = 1024;
        while (cap < minimumSamples)
            cap <<= 1;
        buffer = std::make_unique<std::int16_t[]> (cap);
        capacityValue = cap;
        reset();
    }
    void reset() noexcept
    {
        head.store (0, std::memory_order_relaxed);
        tail.store (0, std::memory_order_relaxed);
    }
    std::size_t capacity() const noexcept { return capacityValue; }

    // Producer: the free room as up to two spans that together hold exactly `count` samples, or
    // two empty spans when the ring has less room. Fill both, then `commit (count)`.
    struct Regions
    {
        std::span<std::int16_t> first, second;
        bool ok() const noexcept { return ! first.empty(); }
    };
    Regions reserve (std::size_t count) noexcept
    {
        const std::uint64_t w = head.load (std::memory_order_relaxed);
        const std::uint64_t r = tail.load (std::memory_order_acquire);
        if (count == 0 || capacityValue - (w - r) < count)
            return {};
        const std::size_t start = static_cast<std::size_t> (w & (capacityValue - 1));
        const std::size_t firstLen = std::min (count, capacityValue - start);
        return { { buffer.get() + start, firstLen }, { buffer.get(), count - firstLen } };
    }
    void commit (std::size_t count) noexcept
    {
        head.store (head.load (std::memory_order_relaxed) + count, std::memory_order_release);
    }

    // Consumer: the filled samples as up to two spans (oldest first). Copy them, then `release`.
    Regions peek() const noexcept
    {
        const std::uint64_t r = tail.load (std::memory_order_relaxed);
        const std::uint64_t w = head.load (std::memory_order_acquire);
        const std::size_t count = static_cast<std::size_t> (w - r);
        if (count == 0)
            return {};
        const std::size_t start = static_cast<std::size_t> (r & (capacityValue - 1));
        const std::size_t firstLen = std::min (count, capacityValue - start);
        return { { buffer.get() + start, firstLen }, { buffer.get(), count - firstLen } };
    }
    void release (std::size_t count) noexcept
    {
        tail.store (tail.load (std::memory_order_relaxed) + count, std::memory_order_release);
    }

private:
    std::unique_ptr<std::int16_t[]> buffer;
    std::size_t capacityValue = 0;
    // Apart, so the two threads do not share a cache line.
    alignas (64) std::atomic<std::uint64_t> head { 0 };   // written by the producer
    alignas (64) std::atomic<std::uint64_t> tail { 0 };   // written by the consumer
};
} // namespace recording
