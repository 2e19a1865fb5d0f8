#include "engine/core/links.h"

#include "engine/core/log.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <utility>

extern char** environ;

namespace engine
{
namespace
{
constexpr const char* program = "xdg-open";

bool urlCharacter (unsigned char c) noexcept
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return std::strchr ("-._~:/?#[]@!$&'()*+,;=%", c) != nullptr && c != '\0';
}

bool startsWithNoCase (std::string_view s, std::string_view prefix) noexcept
{
    if (s.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
    {
        char c = s[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char> (c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

// The link as the log shows it: other characters as '?', long links cut.
std::string shown (std::string_view url)
{
    std::string out;
    for (unsigned char c : url.substr (0, 300))
        out += (c >= 0x20 && c < 0x7f) ? static_cast<char> (c) : '?';
    if (url.size() > 300)
        out += "...";
    return out;
}

void report (const Links::Done& done, bool opened, const std::string& reason)
{
    if (done)
        done (opened, reason);
}
} // namespace

bool isWebLink (std::string_view url) noexcept
{
    if (url.empty() || url.size() > maxLinkLength)
        return false;
    std::size_t rest = 0;
    if (startsWithNoCase (url, "https://"))
        rest = 8;
    else if (startsWithNoCase (url, "http://"))
        rest = 7;
    else
        return false;
    for (unsigned char c : url)
        if (! urlCharacter (c))
            return false;
    // The authority runs to the first '/', '?' or '#'; its host follows any "user@" and comes
    // before any ":port".
    const std::string_view authority = url.substr (rest, url.find_first_of ("/?#", rest) - rest);
    const auto at = authority.rfind ('@');
    std::string_view host = at == std::string_view::npos ? authority : authority.substr (at + 1);
    if (! host.empty() && host.front() == '[')
        return host.find (']') != std::string_view::npos && host.find (']') > 1;
    host = host.substr (0, host.find (':'));
    return ! host.empty();
}

Links::~Links()
{
    // Reap what has finished; a launcher still running is left to the system.
    for (auto& r : running)
    {
        int status = 0;
        ::waitpid (r.pid, &status, WNOHANG);
    }
}

void Links::open (const std::string& url, Done done)
{
    if (! isWebLink (url))
    {
        const std::string reason = "only http and https links are opened";
        log().warning ("Link not opened: \"" + shown (url) + "\": " + reason);
        report (done, false, reason);
        return;
    }
    if (mode == Mode::log)
    {
        log().info ("Link (this host has no browser, so it is not opened): " + url);
        report (done, true, {});
        return;
    }

    // The link is one argument of xdg-open: no shell sees it. The child gets no descriptor of
    // ours but standard output and error (a browser it starts could otherwise keep the instance
    // lock or the settings store open after we exit), reads from /dev/null, and starts with the
    // default signal dispositions and an empty signal mask.
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    ::posix_spawn_file_actions_init (&actions);
    ::posix_spawnattr_init (&attr);
    ::posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_addclosefrom_np (&actions, 3);
    sigset_t none, defaults;
    sigemptyset (&none);
    sigemptyset (&defaults);
    sigaddset (&defaults, SIGPIPE);
    sigaddset (&defaults, SIGINT);
    sigaddset (&defaults, SIGTERM);
    sigaddset (&defaults, SIGCHLD);
    ::posix_spawnattr_setsigmask (&attr, &none);
    ::posix_spawnattr_setsigdefault (&attr, &defaults);
    ::posix_spawnattr_setflags (&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::string arg0 = program, arg1 = url;
    char* argv[] = { arg0.data(), arg1.data(), nullptr };
    pid_t pid = -1;
    const int err = ::posix_spawnp (&pid, program, &actions, &attr, argv, environ);
    ::posix_spawn_file_actions_destroy (&actions);
    ::posix_spawnattr_destroy (&attr);
    if (err != 0)
    {
        const std::string reason = err == ENOENT ? std::string (program) + " was not found (the package xdg-utils provides it)"
                                                 : std::string (program) + " could not be started: " + std::strerror (err);
        log().warning ("Link not opened: " + url + ": " + reason);
        report (done, false, reason);
        return;
    }
    log().info ("Opening link with " + std::string (program) + ": " + url);
    running.push_back ({ pid, url, std::move (done) });
}

void Links::poll()
{
    for (std::size_t i = 0; i < running.size();)
    {
        int status = 0;
        const pid_t r = ::waitpid (running[i].pid, &status, WNOHANG);
        if (r == 0 || (r < 0 && errno == EINTR))
        {
            ++i;
            continue;
        }
        Running item = std::move (running[i]);
        running.erase (running.begin() + static_cast<std::ptrdiff_t> (i));
        std::string reason;
        if (r < 0)
            reason = std::string ("the exit status of ") + program + " could not be read: " + std::strerror (errno);
        else if (WIFEXITED (status) && WEXITSTATUS (status) != 0)
            reason = std::string (program) + " exited with status " + std::to_string (WEXITSTATUS (status));
        else if (WIFSIGNALED (status))
            reason = std::string (program) + " was ended by signal " + std::to_string (WTERMSIG (status));
        if (! reason.empty())
            log().warning ("Link not opened: " + item.url + ": " + reason);
        // The callback may open another link, which appends to the list: `i` stays valid.
        report (item.done, reason.empty(), reason);
    }
}
} // namespace engine
