/*
 * Turns certain log entries and one startup flag into messages for the user. awake subscribes to
 * the log, messageFor maps an entry to a string-table key, and queue stores it under `lock`, as
 * entries may come from other threads. update hands the keys to the messenger one by one.
 */
#include "screens/failure_notices.h"

#include "shell/messenger.h"

#include "engine/core/engine.h"
#include "engine/ui/ui.h"

#include <algorithm>

namespace screens
{
namespace
{
// English texts for string tables that lack the key.
std::string fallback (const std::string& key)
{
    if (key == "settingsInMemory")
        return "Settings cannot be saved: your changes last until Traxelo closes";
    if (key == "recordingsUnwritable")
        return "Recordings cannot be saved: the recordings folder cannot be written";
    if (key == "recordingRecovered")
        return "An unfinished recording was recovered and added to your recordings";
    return key;
}

// A text shorter than the prefix compares unequal, so it needs no length check.
bool startsWith (const std::string& s, std::string_view prefix) { return s.compare (0, prefix.size(), prefix) == 0; }
} // namespace

std::string FailureNotices::messageFor (const engine::LogEntry& e)
{
    // The match rests on the exact start of the log text: rewording the recorder's messages
    // silently ends these notices.
    if (startsWith (e.text, "recorder: recovered the unfinished recording"))
        return "recordingRecovered";
    if (e.level >= engine::LogLevel::error && startsWith (e.text, "recorder: cannot create"))
        return "recordingsUnwritable";
    return {};
}

void FailureNotices::queue (const std::string& key)
{
    const std::lock_guard<std::mutex> l (lock);
    // `seen` is never emptied, so a repeated failure does not bring its message back after it was
    // dismissed.
    if (std::find (seen.begin(), seen.end(), key) != seen.end())
        return;
    seen.push_back (key);
    waiting.push_back (key);
}

void FailureNotices::awake()
{
    if (engine().app().settingsInMemory)
        queue ("settingsInMemory");
    // Subscribed when the screen is made, before any component starts: the recorder repairs
    // unfinished recordings in its start.
    token = engine::log().subscribe ([this] (const engine::LogEntry& e) {
        if (auto key = messageFor (e); ! key.empty())
            queue (key);
    });
    subscribed = true;
}

void FailureNotices::update()
{
    std::string key;
    {
        const std::lock_guard<std::mutex> l (lock);
        if (waiting.empty())
            return;
        // The key is only copied here and stays queued until the messenger is free. Only update
        // removes keys, so the front is still this one at pop_front.
        key = waiting.front();
    }
    auto* m = shell::Messenger::find (engine());
    if (m == nullptr || m->isShown())
        return;                         // the current message first
    {
        const std::lock_guard<std::mutex> l (lock);
        waiting.pop_front();
    }
    auto& loc = engine::ui::localization (engine());
    // Runs without `lock`: a log entry written during the call would re-enter queue, and
    // std::mutex cannot be locked twice by one thread.
    m->Show (loc.has (key) ? loc.get (key) : fallback (key));
}

void FailureNotices::onDestroy()
{
    // The subscribed lambda holds `this`, so it must be gone before the component is.
    if (subscribed)
        engine::log().unsubscribe (token);
    subscribed = false;
}

void attachFailureNotices (engine::Screen& screen)
{
    screen.createObject ("FailureNotices").addComponent<FailureNotices>();
}
} // namespace screens
