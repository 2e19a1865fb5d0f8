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
#include <type_traits>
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
// The awaiter is a temporary of the co_await expression, which g++ 12 may destroy twice (see
// `until`): it is trivially destructible and the condition lives on the heap until the promise
// takes it.
struct WaitAwaiter
{
    Task::Wait kind;
    double delay = 0.0;
    std::function<bool()>* condition = nullptr;     // owned until await_suspend or await_ready

    bool await_ready() noexcept
    {
        if (kind != Task::Wait::until || condition == nullptr || ! (*condition)())
            return false;
        delete condition;
        condition = nullptr;
        return true;
    }
    void await_suspend (Task::Handle h) noexcept
    {
        auto& p = h.promise();
        p.wait = kind;
        p.delay = delay;
        p.deadlineSet = false;
        if (condition != nullptr)
        {
            p.condition = std::move (*condition);
            delete condition;
            condition = nullptr;
        }
        else
            p.condition = nullptr;
    }
    void await_resume() const noexcept {}
};
} // namespace detail

// Resume on the next frame.
inline detail::WaitAwaiter nextFrame() { return { Task::Wait::frame, 0.0, nullptr }; }
// Resume once this many seconds of scaled time have passed (never while time scale is 0).
inline detail::WaitAwaiter seconds (double s) { return { Task::Wait::seconds, s, nullptr }; }
// Resume once this many seconds of unscaled time have passed.
inline detail::WaitAwaiter realSeconds (double s) { return { Task::Wait::realSeconds, s, nullptr }; }
// Resume on the first frame on which the condition holds (checked once per frame).
// Resume on the first frame on which the condition holds (checked once per frame).
//
// A condition written in place must not own anything (capture pointers, references or plain
// values): g++ 12 keeps a stale second copy of a co_await expression's temporaries and destroys
// both, so a lambda capturing a shared_ptr in `co_await until ([sp] { … })` releases it twice.
// Name such a condition first (`auto ready = [sp] { … }; co_await until (ready);`).
template <class Condition>
detail::WaitAwaiter until (Condition&& condition)
{
    static_assert (std::is_lvalue_reference_v<Condition>
                       || std::is_trivially_destructible_v<std::remove_cvref_t<Condition>>,
                   "a condition that owns something must be a named variable, not a temporary");
    return { Task::Wait::until, 0.0, new std::function<bool()> (std::forward<Condition> (condition)) };
}
} // namespace engine
