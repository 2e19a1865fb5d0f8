#pragma once
// Sees every report that reaches the analytics facade's bridge: while a capture lives, a bridge
// of its own stands in place of the platform's and hands each call to the callbacks (the button
// clicks, and the custom events with their data).
#include "services/statora.h"

#include <functional>
#include <memory>
#include <string>

namespace testsupport
{
class AnalyticsCapture final
{
public:
    using Clicks = std::function<void (const std::string& name)>;
    using Events = std::function<void (const std::string& name, const Statora::Data& data)>;

    explicit AnalyticsCapture (Clicks clicks, Events events = {})
    {
        previous = Statora::NativeBridge::Replace (std::make_unique<Forward> (std::move (clicks), std::move (events)));
    }
    ~AnalyticsCapture() { Statora::NativeBridge::Replace (std::move (previous)); }
    AnalyticsCapture (const AnalyticsCapture&) = delete;
    AnalyticsCapture& operator= (const AnalyticsCapture&) = delete;

private:
    struct Forward final : Statora::INativeBridge
    {
        Forward (Clicks c, Events e) : clicks (std::move (c)), events (std::move (e)) {}
        void deliver (const Statora::Call& call) override
        {
            if (call.op == Statora::Call::Op::ButtonClick && clicks)
                clicks (call.name);
            if (call.op == Statora::Call::Op::LogEventData && events)
                events (call.name, call.data);
        }
        Clicks clicks;
        Events events;
    };
    std::unique_ptr<Statora::INativeBridge> previous;
};
} // namespace testsupport
