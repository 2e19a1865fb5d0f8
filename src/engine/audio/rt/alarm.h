#pragma once
// A sleep that another thread can cut short: the sleeper waits until a time (or for ever), and
// ring() wakes it at once, also when it rings just before the sleep begins (the ring is kept until
// the next sleep takes it).
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace engine::audio::rt
{
class Alarm final
{
public:
    void ring()
    {
        {
            const std::lock_guard lock (mutex);
            rung = true;
        }
        wake.notify_one();
    }
    // True when rung (rather than woken by the time).
    template <typename TimePoint>
    bool sleepUntil (TimePoint until)
    {
        std::unique_lock lock (mutex);
        const bool r = wake.wait_until (lock, until, [this] { return rung; });
        rung = false;
        return r;
    }
    void sleep()
    {
        std::unique_lock lock (mutex);
        wake.wait (lock, [this] { return rung; });
        rung = false;
    }

private:
    std::mutex mutex;
    std::condition_variable wake;
    bool rung = false;
};
} // namespace engine::audio::rt
