#pragma once
// Failures the user should know of, shown in the message overlay in the user's language as well
// as logged: a settings store that could not be opened (the settings then last only until the
// app closes), a recordings folder that cannot be written (the record button then records
// nothing), and an unfinished recording that was recovered at start. The recorder reports the
// last two in the log; this reads them there (from the moment the screen is made), so the
// recorder needs no link to the overlay. One message at a time: the next
// shows once the user has dismissed the current one. Main thread only (log entries from other
// threads are queued).
#include "engine/core/log.h"
#include "engine/core/object.h"

#include <deque>
#include <mutex>
#include <string>

namespace screens
{
class FailureNotices final : public engine::Component
{
public:
    // The string-table key of the message for a log entry ("" for entries it does not show).
    static std::string messageFor (const engine::LogEntry& entry);

    void awake() override;
    void update() override;
    void onDestroy() override;

private:
    void queue (const std::string& key);
    engine::Log::Token token = 0;
    bool subscribed = false;
    std::mutex lock;
    std::deque<std::string> waiting;    // string-table keys
    std::deque<std::string> seen;       // shown once per run each
};

void attachFailureNotices (engine::Screen& screen);
} // namespace screens
