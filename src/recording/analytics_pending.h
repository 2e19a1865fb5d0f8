#pragma once
// Stand-in for the analytics facade, which does not exist yet: the recording screens report their
// button clicks and funnel events here, and these calls do nothing. When the facade lands, these
// two functions forward to it and nothing else changes. Main thread only.
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace recording::analytics
{
using EventData = std::map<std::string, std::string>;

void buttonClick (std::string_view name);
void custom (std::string_view name, const EventData& data);

// Tests: sees every call that would reach the facade (nothing is installed in the app).
struct Observer
{
    std::function<void (std::string_view name)> buttonClick;
    std::function<void (std::string_view name, const EventData& data)> custom;
};
void setObserver (Observer observer);
} // namespace recording::analytics
