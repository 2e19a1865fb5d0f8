/*
 * Passes each call to the observer's matching function if one is set; the single observer is
 * created on first use and replaced whole by setObserver().
 */
#include "recording/analytics_pending.h"

namespace recording::analytics
{
namespace
{
Observer& observer()
{
    static Observer o;
    return o;
}
} // namespace

void buttonClick (std::string_view name)
{
    if (auto& o = observer(); o.buttonClick)
        o.buttonClick (name);
}

void custom (std::string_view name, const EventData& data)
{
    if (auto& o = observer(); o.custom)
        o.custom (name, data);
}

void setObserver (Observer o)
{
    observer() = std::move (o);
}
} // namespace recording::analytics
