#pragma once
// Lock-free single-producer single-consumer queues used between the main thread and the audio
// thread. The producer may write several items and publish them together (commit), which is how
// a batch of commands reaches the audio at one frame.
#include <atomic>
#include <cstddef>
#include <memory>
#include <type_traits>

namespace engine::audio::rt
{
// A ring of trivially copyable items. Capacity is a power of two.
template <typename T>
class SpscQueue final
{
    static_assert (std::is_trivially_copyable_v<T>);

public:
    explicit SpscQueue (std::size_t capacityPow2)
        : items (std::make_unique<T[]> (capacityPow2)), mask (capacityPow2 - 1) {}

    // Producer: stages an item; false when the ring is full. Not visible until commit().
    bool push (const T& item) noexcept
    {
        if (staged - tail.load (std::memory_order_acquire) > mask)
            return false;
        items[staged & mask] = item;
        ++staged;
        return true;
    }
    // Producer: publishes every staged item at once.
    void commit() noexcept { head.store (staged, std::memory_order_release); }
    bool hasUncommitted() const noexcept { return staged != head.load (std::memory_order_relaxed); }

    // Consumer: calls fn for every published item, oldest first.
    template <typename Fn>
    std::size_t popAll (Fn&& fn) noexcept
    {
        const auto h = head.load (std::memory_order_acquire);
        auto t = tail.load (std::memory_order_relaxed);
        std::size_t n = 0;
        for (; t != h; ++t, ++n)
            fn (items[t & mask]);
        tail.store (t, std::memory_order_release);
        return n;
    }

private:
    std::unique_ptr<T[]> items;
    std::size_t mask;
    alignas (64) std::atomic<std::size_t> head { 0 };   // published by the producer
    alignas (64) std::atomic<std::size_t> tail { 0 };   // advanced by the consumer
    alignas (64) std::size_t staged = 0;                // producer only
};

// A ring of floats: the audio thread writes whole blocks, a worker thread reads.
class FloatRing final
{
public:
    explicit FloatRing (std::size_t capacityPow2)
        : data (std::make_unique<float[]> (capacityPow2)), mask (capacityPow2 - 1) {}

    std::size_t capacity() const noexcept { return mask + 1; }
    std::size_t freeSpace() const noexcept
    {
        return capacity() - (head.load (std::memory_order_relaxed) - tail.load (std::memory_order_acquire));
    }
    std::size_t available() const noexcept
    {
        return head.load (std::memory_order_acquire) - tail.load (std::memory_order_relaxed);
    }
    // Producer: all or nothing.
    bool write (const float* src, std::size_t n) noexcept
    {
        if (freeSpace() < n)
            return false;
        auto h = head.load (std::memory_order_relaxed);
        for (std::size_t i = 0; i < n; ++i)
            data[(h + i) & mask] = src[i];
        head.store (h + n, std::memory_order_release);
        return true;
    }
    // Consumer: up to n floats.
    std::size_t read (float* dst, std::size_t n) noexcept
    {
        const auto avail = available();
        if (n > avail)
            n = avail;
        auto t = tail.load (std::memory_order_relaxed);
        for (std::size_t i = 0; i < n; ++i)
            dst[i] = data[(t + i) & mask];
        tail.store (t + n, std::memory_order_release);
        return n;
    }

private:
    std::unique_ptr<float[]> data;
    std::size_t mask;
    alignas (64) std::atomic<std::size_t> head { 0 };
    alignas (64) std::atomic<std::size_t> tail { 0 };
};

// Latest-value hand-over of a fixed-size buffer from one writer to one reader without locks:
// three buffers, the writer fills its own and swaps it with the middle one.
template <typename Buffer>
class TripleBuffer final
{
public:
    Buffer& writeBuffer() noexcept { return buffers[writeIndex]; }
    // Writer: makes the written buffer the newest.
    void publish() noexcept
    {
        const auto old = middle.exchange (writeIndex | freshBit, std::memory_order_acq_rel);
        writeIndex = old & indexMask;
    }
    // Reader: the newest published buffer (the same one again if nothing new came; then
    // *fresh is false).
    const Buffer& read (bool* fresh = nullptr) noexcept
    {
        const bool isNew = (middle.load (std::memory_order_relaxed) & freshBit) != 0;
        if (isNew)
        {
            const auto old = middle.exchange (readIndex, std::memory_order_acq_rel);
            readIndex = old & indexMask;
        }
        if (fresh != nullptr)
            *fresh = isNew;
        return buffers[readIndex];
    }

private:
    static constexpr unsigned freshBit = 4, indexMask = 3;
    Buffer buffers[3] {};
    unsigned writeIndex = 0, readIndex = 1;
    std::atomic<unsigned> middle { 2 };
};
} // namespace engine::audio::rt
