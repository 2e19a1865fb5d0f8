#pragma once
// Step-wise tasks: C++20 coroutines run by the engine on the main thread. A task runs at once
// until its first wait, then resumes after the frame's updates when its wait is over:
//
//     engine::Task LoadAndPlay (Loader& loader)
//     {
//         co_await engine::until ([&] { return loader.done(); });
//         co_await engine::seconds (0.5);
//         co_await engine::nextFrame();
//     }
//
// A task belongs to an object (or to no one) and ends with it; `Engine::stopTasks` ends them early.
#include <coroutine>
#include <exception>
#include <functional>
#include <utility>

namespace engine
{
class Task final
{
public:
    enum class Wait { none, frame, seconds, realSeconds, until };

    struct promise_type
    {
        Wait wait = Wait::none;
        double delay = 0.0;                 // for seconds: how long, turned into a deadline by the engine
        double deadline = 0.0;
        bool deadlineSet = false;
        std::function<bool()> condition;

        Task get_return_object() { return Task (std::coroutine_handle<promise_type>::from_promise (*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { failure = std::current_exception(); }
        std::exception_ptr failure;
    };
    using Handle = std::coroutine_handle<promise_type>;

    Task() = default;
    explicit Task (Handle h) noexcept : handle (h) {}
    Task (Task&& o) noexcept : handle (std::exchange (o.handle, {})) {}
    Task& operator= (Task&& o) noexcept
    {
        if (this != &o)
        {
            reset();
            handle = std::exchange (o.handle, {});
        }
        return *this;
    }
    ~Task() { reset(); }

    bool valid() const noexcept { return static_cast<bool> (handle); }
    bool done() const noexcept { return ! handle || handle.done(); }
    Handle release() noexcept { return std::exchange (handle, {}); }

private:
    void reset() noexcept
    {
        if (handle)
            handle.destroy();
        handle = {};
    }
    Handle handle;
};

namespace detail
{
struct WaitAwaiter
{
    Task::Wait kind;
    double delay = 0.0;
    std::function<bool()> condition;

    bool await_ready() const noexcept { return kind == Task::Wait::until && condition && condition(); }
    void await_suspend (Task::Handle h) noexcept
    {
        auto& p = h.promise();
        p.wait = kind;
        p.delay = delay;
        p.deadlineSet = false;
        p.condition = std::move (condition);
    }
    void await_resume() const noexcept {}
};
} // namespace detail

// Resume on the next frame.
inline detail::WaitAwaiter nextFrame() { return { Task::Wait::frame, 0.0, {} }; }
// Resume once this many seconds of scaled time have passed (never while time scale is 0).
inline detail::WaitAwaiter seconds (double s) { return { Task::Wait::seconds, s, {} }; }
// Resume once this many seconds of unscaled time have passed.
inline detail::WaitAwaiter realSeconds (double s) { return { Task::Wait::realSeconds, s, {} }; }
// Resume on the first frame on which the condition holds (checked once per frame).
inline detail::WaitAwaiter until (std::function<bool()> condition) { return { Task::Wait::until, 0.0, std::move (condition) }; }
} // namespace engine
