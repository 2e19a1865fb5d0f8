#pragma once
// The log lines written while a LogCapture lives. The process-wide log keeps every test's lines,
// so a check on it could pass on a line an earlier test wrote; a test that checks the log
// records its own lines with one of these.
#include "engine/core/log.h"

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport
{
class LogCapture final
{
public:
    LogCapture()
        : token (engine::log().subscribe ([this] (const engine::LogEntry& e) {
              std::lock_guard lock (mutex);
              lines.push_back (e);
          }))
    {
    }
    ~LogCapture() { engine::log().unsubscribe (token); }
    LogCapture (const LogCapture&) = delete;
    LogCapture& operator= (const LogCapture&) = delete;

    // Every entry so far, oldest first (worker threads log too, hence the copy under the lock).
    std::vector<engine::LogEntry> entries() const
    {
        std::lock_guard lock (mutex);
        return lines;
    }
    // Whether a line containing `text` was logged (at `level`, when one is given).
    bool contains (std::string_view text, std::optional<engine::LogLevel> level = std::nullopt) const
    {
        return count (text, level) > 0;
    }
    // How many lines contain `text` (at `level`, when one is given).
    int count (std::string_view text, std::optional<engine::LogLevel> level = std::nullopt) const
    {
        int n = 0;
        for (const auto& e : entries())
            n += (! level || e.level == *level) && e.text.find (text) != std::string::npos;
        return n;
    }
    // The texts at one level.
    std::vector<std::string> texts (engine::LogLevel level) const
    {
        std::vector<std::string> out;
        for (const auto& e : entries())
            if (e.level == level)
                out.push_back (e.text);
        return out;
    }

private:
    mutable std::mutex mutex;
    std::vector<engine::LogEntry> lines;
    engine::Log::Token token;
};
} // namespace testsupport
