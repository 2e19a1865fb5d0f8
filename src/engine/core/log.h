#pragma once
// The engine log: four levels, any number of subscribers (the on-screen console), and a default
// sink to stderr plus a rotating file in the data folder. Thread-safe for the main thread and
// worker threads; the audio thread must never log.
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>
#include <filesystem>

namespace engine
{
enum class LogLevel { info, warning, error, exception };

const char* toString (LogLevel level) noexcept;

struct LogEntry
{
    LogLevel level = LogLevel::info;
    std::string text;
    double time = 0.0;          // engine time in seconds when it was logged (0 before the engine runs)
    std::string stackTrace;     // where it came from, when the writer knows (may be empty)
};

class Log final
{
public:
    using Subscriber = std::function<void (const LogEntry&)>;
    using Token = std::uint64_t;

    // Any thread but the audio thread.
    void write (LogLevel level, std::string_view text, std::string_view stackTrace = {});
    void info (std::string_view text)      { write (LogLevel::info, text); }
    void warning (std::string_view text)   { write (LogLevel::warning, text); }
    void error (std::string_view text)     { write (LogLevel::error, text); }
    void exception (std::string_view text) { write (LogLevel::exception, text); }

    // Subscribers are called on the thread that logged, outside no lock they could deadlock on:
    // a subscriber may itself log (the entry is then delivered after the current one). An
    // exception thrown by a subscriber reaches the writer; later entries are delivered as usual.
    Token subscribe (Subscriber subscriber);
    void unsubscribe (Token token);

    // Default sinks. stderr is on by default; `quiet` silences information lines there.
    void setStderr (bool enabled, bool quiet = false);
    // Appends to DIR/traxelo.log, rotating to traxelo.log.1 once the file passes maxBytes.
    void setFile (const std::filesystem::path& dir, std::uintmax_t maxBytes = 1u << 20);
    void closeFile();

    // The clock stamped on entries (the engine sets it to its time source).
    void setClock (std::function<double()> clock);

    // The most recent entries, newest last (kept for tests and for a console opened late).
    std::vector<LogEntry> recent (std::size_t max = 200) const;

private:
    struct Impl;
    Impl& impl() const;
};

// The process-wide log.
Log& log();
} // namespace engine
