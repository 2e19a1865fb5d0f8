#pragma once
// Opening links in the user's browser. Only absolute http and https links are opened. On a
// desktop the link is handed to `xdg-open` (found on PATH) as a single argument of a spawned
// process, never through a shell; its exit status is collected without blocking the frame loop
// (the engine polls it once per frame) and decides whether the link counts as opened. Where the
// host has no browser (the headless host, tests) the link is only logged. Main thread only.
#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace engine
{
// Whether `url` may be opened: "http://" or "https://" (either case) with a host, at most
// `maxLinkLength` characters, and only the characters a URL may carry (letters, digits and
// -._~:/?#[]@!$&'()*+,;=%): no blanks, quotes, control characters or non-ASCII bytes.
bool isWebLink (std::string_view url) noexcept;
constexpr std::size_t maxLinkLength = 2048;

class Links final
{
public:
    // log: write the link to the log and count it as opened (no browser on this host).
    // browser: run `xdg-open URL` and count it as opened when it exits with status 0.
    enum class Mode { log, browser };
    Mode mode = Mode::log;

    // The outcome, on the main thread: `opened`, or why not (for the log).
    using Done = std::function<void (bool opened, const std::string& reason)>;

    // Opens `url`. `done` runs at once for a refused link, a spawn that failed and in log mode,
    // otherwise on the first frame after `xdg-open` has exited. Failures are logged as warnings.
    void open (const std::string& url, Done done = {});

    // Collects the processes that have exited and reports them (the engine calls it every frame).
    void poll();
    // Links handed to `xdg-open` whose outcome is not known yet.
    std::size_t pending() const noexcept { return running.size(); }

    Links() = default;
    ~Links();
    Links (const Links&) = delete;
    Links& operator= (const Links&) = delete;

private:
    struct Running { pid_t pid; std::string url; Done done; };
    std::vector<Running> running;
};
} // namespace engine
