// Opening links: which texts count as web links, and the browser mode run for real against a
// stand-in `xdg-open` that this test writes on PATH (it records its arguments and exits 0 or 1),
// and against a PATH without one. A link that was not opened is never reported as opened.
#include "engine/core/engine.h"
#include "engine/core/links.h"
#include "support/log_capture.h"
#include "support/scoped_env.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;
using engine::Links;

// What the callback of `open` was given. The tests keep it in an optional, so "no answer yet"
// (empty) stays distinct from "answered: not opened".
struct Outcome
{
    bool opened = false;
    std::string reason;
};

std::string readFile (const fs::path& p)
{
    std::ifstream in (p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A folder holding an executable `xdg-open` that writes each argument on a line of `args` (and
// whether descriptor `watchFd` was open in it to `fd`), then exits with `status`.
struct StandIn
{
    // Declared first because the paths below are initialised from it, and members are initialised
    // in the order of their declaration.
    testsupport::ScratchDir dir { "traxelo-links" };
    fs::path bin = dir / "bin";
    fs::path args = dir / "args";
    fs::path fdState = dir / "fd";

    explicit StandIn (int status, int watchFd = -1)
    {
        fs::create_directories (bin);
        std::ofstream s (bin / "xdg-open");
        // The shell's printf repeats its format for each argument, so a link split in two would
        // show up as two lines in `args`.
        s << "#!/bin/sh\n"
          << "printf '%s\\n' \"$@\" > '" << args.string() << "'\n";
        // `$$` is the shell's own process id, so the script looks at the descriptors it was itself
        // started with. With the default of -1 the check is left out and `fd` is not written.
        if (watchFd >= 0)
            s << "if [ -e /proc/$$/fd/" << watchFd << " ]; then echo open; else echo closed; fi > '" << fdState.string() << "'\n";
        s << "exit " << status << "\n";
        // Closed before anyone runs it: the text must be flushed to disk, and Linux refuses to
        // execute a file that is still open for writing.
        s.close();
        fs::permissions (bin / "xdg-open", fs::perms::owner_all);
    }
};

// Polls until the outcome arrives. The bound only keeps a broken run from hanging the suite.
std::optional<Outcome> waitFor (Links& links, const std::optional<Outcome>& result)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (30);
    // `result` refers to the caller's own optional, which the callback given to `open` fills, so
    // an outcome delivered during poll() ends the loop.
    while (! result && std::chrono::steady_clock::now() < giveUp)
    {
        links.poll();
        if (! result)
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    // Still empty if the time ran out, which the callers' ASSERT_TRUE turns into a failure.
    return result;
}
} // namespace

TEST (Links, OnlyHttpAndHttpsLinksWithAHostAndUrlCharactersCount)
{
    struct Case { std::string url; bool ok; };
    const Case cases[] = {
        { "http://example.com", true },
        { "https://example.com/", true },
        { "HTTPS://Example.com/a/b?q=1&r=%20#top", true },
        { "https://user@example.com:8080/x", true },
        { "https://[::1]:8080/", true },
        { "https://example.com/a;b&c=$(touch%20x)'y'", true },     // all URL characters: harmless as one argument
        { "", false },
        { "example.com", false },
        { "ftp://example.com/file", false },
        { "file:///etc/passwd", false },
        { "javascript:alert(1)", false },
        { "mailto:someone@example.com", false },
        { "httpx://example.com", false },
        { " https://example.com", false },
        { "-https://example.com", false },
        { "https://", false },
        { "https:///path", false },
        { "https://user@/path", false },
        { "http://:80/", false },
        { "https://[]/", false },
        { "https://exa mple.com", false },
        { "https://example.com/a\nb", false },
        { "https://example.com/\"q\"", false },
        { "https://example.com/`id`", false },
        { "https://example.com/<b>", false },
        { "https://example.com/\xc3\xa9", false },
        { std::string ("https://example.com/\0x", 22), false },
        { "https://example.com/" + std::string (engine::maxLinkLength - 20, 'a'), true },
        { "https://example.com/" + std::string (engine::maxLinkLength - 19, 'a'), false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (engine::isWebLink (c.url), c.ok) << c.url;
}

TEST (Links, TheBrowserModeHandsTheLinkToXdgOpenAsOneArgumentAndChecksItsExitStatus)
{
    // The URL carries what a shell would act on; the stand-in must see it verbatim, and nothing
    // may have run it.
    const std::string url = "https://example.com/a;b&c=$(touch%20pwned)'x'";
    // 7 beside 1 shows that the reason carries the actual exit status and not a fixed number.
    for (int status : { 0, 1, 7 })
    {
        StandIn xdg (status);
        testsupport::ScopedEnv path ("PATH", xdg.bin.string() + ":/usr/bin:/bin");
        testsupport::LogCapture log;
        Links links;
        links.mode = Links::Mode::browser;
        std::optional<Outcome> result;
        links.open (url, [&] (bool opened, const std::string& reason) { result = Outcome { opened, reason }; });
        // The outcome is not delivered from inside `open` here: the program has been started and
        // counts as pending until a poll collects it.
        EXPECT_EQ (links.pending(), 1u);
        ASSERT_TRUE (waitFor (links, result)) << "xdg-open never finished";
        EXPECT_EQ (links.pending(), 0u);
        EXPECT_EQ (result->opened, status == 0) << status;
        // One line, equal to the whole URL: nothing was split at `;` or `&`, and neither the
        // quotes nor `%20` were changed.
        EXPECT_EQ (readFile (xdg.args), url + "\n");
        EXPECT_FALSE (fs::exists (xdg.dir / "pwned"));
        EXPECT_FALSE (fs::exists ("pwned"));
        if (status == 0)
            EXPECT_TRUE (result->reason.empty());
        else
        {
            EXPECT_NE (result->reason.find ("exited with status " + std::to_string (status)), std::string::npos) << result->reason;
            EXPECT_EQ (log.count ("Link not opened: " + url, engine::LogLevel::warning), 1);
        }
    }
}

TEST (Links, WithoutXdgOpenOrForALinkThatIsNotWebTheLinkIsNotOpenedAndNothingRuns)
{
    StandIn xdg (0);
    struct Case { const char* name; std::string path; std::string url; const char* reason; };
    const Case cases[] = {
        { "no xdg-open on PATH", (xdg.dir / "empty").string(), "https://example.com/", "xdg-open was not found" },
        { "not a web link", xdg.bin.string(), "file:///etc/passwd", "only http and https" },
        { "a blank in the link", xdg.bin.string(), "https://example.com/ --help", "only http and https" },
    };
    // Has to exist before the loop, so that the first case searches a real but empty folder.
    fs::create_directories (xdg.dir / "empty");
    for (const auto& c : cases)
    {
        testsupport::ScopedEnv path ("PATH", c.path);
        testsupport::LogCapture log;
        Links links;
        links.mode = Links::Mode::browser;
        std::optional<Outcome> result;
        links.open (c.url, [&] (bool opened, const std::string& reason) { result = Outcome { opened, reason }; });
        // No poll has run: unlike a started program, a refusal calls back before `open` returns.
        ASSERT_TRUE (result) << c.name << ": the outcome comes at once";
        EXPECT_FALSE (result->opened) << c.name;
        EXPECT_NE (result->reason.find (c.reason), std::string::npos) << c.name << ": " << result->reason;
        EXPECT_EQ (links.pending(), 0u) << c.name;
        EXPECT_EQ (log.count ("Link not opened", engine::LogLevel::warning), 1) << c.name;
        EXPECT_FALSE (fs::exists (xdg.args)) << c.name;
    }
}

TEST (Links, TheLogModeOnlyLogsTheLinkAndNeverStartsAProgram)
{
    StandIn xdg (0);
    testsupport::ScopedEnv path ("PATH", xdg.bin.string() + ":/usr/bin:/bin");
    testsupport::LogCapture log;
    // The mode is left at its default, which is the one that only logs.
    Links links;
    std::optional<Outcome> result;
    links.open ("https://example.com/page", [&] (bool opened, const std::string& reason) { result = Outcome { opened, reason }; });
    ASSERT_TRUE (result);
    // In this mode the logged link counts as opened, and the callback has already run without a
    // poll.
    EXPECT_TRUE (result->opened);
    EXPECT_EQ (log.count ("https://example.com/page", engine::LogLevel::info), 1);
    EXPECT_EQ (links.pending(), 0u);
    EXPECT_FALSE (fs::exists (xdg.args));
}

TEST (Links, XdgOpenInheritsNoDescriptorOfTheApp)
{
    // A descriptor opened without close-on-exec, as a library might: a browser started by
    // xdg-open would otherwise keep it (the instance lock, the settings store) after we exit.
    testsupport::ScratchDir files ("traxelo-links-fd");
    const int raw = ::open ((files / "held").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE (raw, 0);
    const int fd = ::fcntl (raw, F_DUPFD, 200);
    ::close (raw);
    ASSERT_GE (fd, 200);
    StandIn xdg (0, fd);
    testsupport::ScopedEnv path ("PATH", xdg.bin.string() + ":/usr/bin:/bin");
    Links links;
    links.mode = Links::Mode::browser;
    std::optional<Outcome> result;
    links.open ("https://example.com/", [&] (bool opened, const std::string& reason) { result = Outcome { opened, reason }; });
    ASSERT_TRUE (waitFor (links, result));
    EXPECT_TRUE (result->opened);
    // The descriptor is still open in this process at this point, so "closed" can only come from
    // what was done for the child. An empty file would fail as well.
    EXPECT_EQ (readFile (xdg.fdState), "closed\n");
    ::close (fd);
}

TEST (Links, TheEngineCollectsTheOutcomeInItsFrames)
{
    // Exits with 1, so the callback must bring a failure through the engine, not just any answer.
    StandIn xdg (1);
    testsupport::ScopedEnv path ("PATH", xdg.bin.string() + ":/usr/bin:/bin");
    engine::EngineConfig cfg;
    cfg.memorySettings = true;
    cfg.logToFile = false;
    engine::Engine e (cfg);
    // Set before openUrl; in the default mode no program would be started and there would be
    // nothing to collect.
    e.links().mode = Links::Mode::browser;
    std::optional<Outcome> result;
    e.openUrl ("https://example.com/x", [&] (bool opened, const std::string& reason) { result = Outcome { opened, reason }; });
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (30);
    // Nothing here calls poll(): the ticks alone must deliver the outcome. The limit is in real
    // time because the program runs in real time, whatever frame length the ticks are given.
    while (! result && std::chrono::steady_clock::now() < giveUp)
    {
        e.tick (1.0 / 60.0);
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    ASSERT_TRUE (result);
    EXPECT_FALSE (result->opened);
    // Shows that the failure came from a program that did run and got the link, not from a refusal
    // beforehand.
    EXPECT_EQ (readFile (xdg.args), "https://example.com/x\n");
}
