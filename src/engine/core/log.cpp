/*
 * Stamps each entry and, under one mutex, sends it to whichever of stderr and the file are on and
 * to a list of the last 1000, then calls the subscribers with the mutex released. Entries logged
 * by a subscriber reach those sinks at once, but their delivery waits in a queue owned by the
 * outermost write() on that thread. All Log objects share one state, built on first use.
 */
#include "engine/core/log.h"

#include <cstdio>
#include <deque>
#include <fstream>

namespace engine
{
const char* toString (LogLevel level) noexcept
{
    switch (level)
    {
        case LogLevel::info:      return "info";
        case LogLevel::warning:   return "warning";
        case LogLevel::error:     return "error";
        case LogLevel::exception: return "exception";
    }
    return "info";
}

struct Log::Impl
{
    mutable std::mutex mutex;
    std::vector<std::pair<Token, Subscriber>> subscribers;
    Token nextToken = 1;
    bool toStderr = true, quiet = false;
    std::filesystem::path filePath;
    std::ofstream file;
    std::uintmax_t maxBytes = 1u << 20, fileBytes = 0;
    std::function<double()> clock;
    std::deque<LogEntry> recent;

    // Delivery is serialised per thread of logging: entries logged from inside a subscriber are
    // queued and delivered after the current one, so subscribers never recurse.
    static thread_local bool delivering;
    static thread_local std::vector<LogEntry>* pending;
};

thread_local bool Log::Impl::delivering = false;
thread_local std::vector<LogEntry>* Log::Impl::pending = nullptr;

Log::Impl& Log::impl() const
{
    static Impl instance;
    return instance;
}

void Log::write (LogLevel level, std::string_view text, std::string_view stackTrace)
{
    auto& d = impl();
    LogEntry entry { level, std::string (text), 0.0, std::string (stackTrace) };
    // Subscribers are copied under the mutex and called after it is released, so they may log,
    // subscribe or unsubscribe themselves. One that is removed in the meantime can still receive
    // this entry.
    std::vector<Subscriber> subs;
    {
        std::lock_guard lock (d.mutex);
        // The clock runs with the mutex held, so it must not log: locking again on the same thread
        // would deadlock.
        if (d.clock)
            entry.time = d.clock();
        if (d.toStderr && ! (d.quiet && level == LogLevel::info))
            std::fprintf (stderr, "[%s] %s\n", toString (level), entry.text.c_str());
        if (d.file.is_open())
        {
            d.file << '[' << toString (level) << "] " << entry.text << '\n';
            d.file.flush();
            // An estimate: 12 stands for the brackets, level, space and newline, which really take
            // 8 bytes for info and 13 for exception.
            d.fileBytes += entry.text.size() + 12;
            if (d.fileBytes > d.maxBytes)
            {
                d.file.close();
                std::error_code ec;
                // The rename replaces an earlier ".1", so only one old file is kept at a time.
                std::filesystem::rename (d.filePath, std::filesystem::path (d.filePath) += ".1", ec);
                d.file.open (d.filePath, std::ios::out | std::ios::trunc);
                d.fileBytes = 0;
            }
        }
        d.recent.push_back (entry);
        if (d.recent.size() > 1000)
            d.recent.pop_front();
        subs.reserve (d.subscribers.size());
        for (auto& [token, s] : d.subscribers)
            subs.push_back (s);
    }

    if (Impl::delivering)
    {
        if (Impl::pending != nullptr)
            Impl::pending->push_back (std::move (entry));
        return;
    }
    std::vector<LogEntry> queue;
    // Reset however delivery ends: a subscriber that throws must not leave this thread's later
    // entries queued into a vector that no longer exists.
    struct Delivery
    {
        explicit Delivery (std::vector<LogEntry>& q) { Impl::delivering = true; Impl::pending = &q; }
        ~Delivery() { Impl::pending = nullptr; Impl::delivering = false; }
    } delivery (queue);
    for (auto& s : subs)
        s (entry);
    for (std::size_t i = 0; i < queue.size(); ++i)
    {
        // A copy, and a loop by index, because a subscriber that logs here appends to the queue
        // and may reallocate it. Queued entries go to the subscribers captured for the outer
        // entry.
        const LogEntry e = queue[i];
        for (auto& s : subs)
            s (e);
    }
}

Log::Token Log::subscribe (Subscriber subscriber)
{
    auto& d = impl();
    std::lock_guard lock (d.mutex);
    const Token t = d.nextToken++;
    d.subscribers.emplace_back (t, std::move (subscriber));
    return t;
}

void Log::unsubscribe (Token token)
{
    auto& d = impl();
    std::lock_guard lock (d.mutex);
    std::erase_if (d.subscribers, [token] (auto& p) { return p.first == token; });
}

void Log::setStderr (bool enabled, bool quiet)
{
    auto& d = impl();
    std::lock_guard lock (d.mutex);
    d.toStderr = enabled;
    d.quiet = quiet;
}

void Log::setFile (const std::filesystem::path& dir, std::uintmax_t maxBytes)
{
    auto& d = impl();
    std::lock_guard lock (d.mutex);
    std::error_code ec;
    std::filesystem::create_directories (dir, ec);
    d.filePath = dir / "traxelo.log";
    d.maxBytes = maxBytes;
    d.file.close();
    d.file.open (d.filePath, std::ios::out | std::ios::app);
    // The file is opened for appending, so what it already holds counts towards the limit.
    d.fileBytes = std::filesystem::exists (d.filePath, ec) ? std::filesystem::file_size (d.filePath, ec) : 0;
}

void Log::closeFile()
{
    auto& d = impl();
    std::lock_guard lock (d.mutex);
    d.file.close();
}

void Log::setClock (std::function<double()> clock)
{
    auto& d = impl();
    std::lock_guard lock (d.mutex);
    d.clock = std::move (clock);
}

std::vector<LogEntry> Log::recent (std::size_t max) const
{
    auto& d = impl();
    std::lock_guard lock (d.mutex);
    // Clamped so the range cannot start before the first entry: with 50 kept and the default of
    // 200, all 50 are returned, oldest first.
    const std::size_t n = std::min (max, d.recent.size());
    return { d.recent.end() - static_cast<std::ptrdiff_t> (n), d.recent.end() };
}

Log& log()
{
    static Log instance;
    return instance;
}
} // namespace engine
