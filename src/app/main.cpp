// traxelo: the program. With no command it opens the window; `perform SCRIPT` runs a scripted
// performance in the headless host; `probe FILE…` decodes sound files and reports them;
// `soundcloud COMMAND…` runs the SoundCloud client's operations.
#include "engine/audio/audio.h"
#include "engine/audio/probe.h"
#include "engine/core/engine.h"
#include "engine/core/instance_lock.h"
#include "engine/core/log.h"
#include "engine/host/headless.h"
#include "engine/host/hooks.h"
#include "engine/host/window_host.h"
#include "engine/ui/ui.h"
#include "screens/screens.h"
#include "services/zor_parse_json_config.h"
#include "soundcloud/soundcloud_cli.h"

#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// Assets live beside the program: build/bin/traxelo uses build/assets.
std::filesystem::path defaultAssets (const char* argv0)
{
    // The link names the running executable whatever the working directory is. When it can't be
    // read, argv0 is resolved against the working directory instead.
    std::error_code ec;
    auto exe = std::filesystem::read_symlink ("/proc/self/exe", ec);
    if (ec)
        exe = std::filesystem::absolute (argv0, ec);
    return exe.parent_path().parent_path() / "assets";
}

// Must run before a command is chosen, because perform() and window() look up their hooks through
// uiHooks() and treat an empty one as absent.
void installModules()
{
    // The engine modules fill the hosts' hooks here.
    engine::audio::installHostHooks();
    engine::ui::install();
    engine::host::installWindowHost();
}

// The script's text. A folder, or a file larger than any script (such as a device that never
// ends), is refused.
bool readScript (const std::filesystem::path& file, std::string& text, std::string& error)
{
    constexpr std::size_t maxScriptBytes = 64u << 20;
    std::error_code ec;
    if (std::filesystem::is_directory (file, ec))
    {
        error = "cannot read " + file.string() + ": it is a folder";
        return false;
    }
    std::ifstream in (file, std::ios::binary);
    if (! in)
    {
        error = "cannot read " + file.string();
        return false;
    }
    std::vector<char> buf (1 << 16);
    while (in.read (buf.data(), static_cast<std::streamsize> (buf.size())) || in.gcount() > 0)
    {
        text.append (buf.data(), static_cast<std::size_t> (in.gcount()));
        if (text.size() > maxScriptBytes)
        {
            error = "cannot read " + file.string() + ": larger than " + std::to_string (maxScriptBytes >> 20) + " MB";
            return false;
        }
    }
    if (in.bad())
    {
        error = "cannot read " + file.string();
        return false;
    }
    return true;
}

// An invalid configuration file stops the app at start: its message on standard error, status 3.
int withConfiguration (int status)
{
    const auto& error = services::ZorParseJsonConfig::configurationError();
    if (error.empty())
        return status;
    std::fprintf (stderr, "traxelo: invalid configuration: %s\n", error.c_str());
    return 3;
}

// One instance per data folder: a start on a folder that another Traxelo holds says so and
// stops with status 4 before it opens anything there (settings store, log, recordings). A folder
// that cannot be locked at all (read-only, a bad path) is left to the store's own handling.
constexpr int folderInUseStatus = 4;
bool lockDataFolder (const std::filesystem::path& chosen, engine::DataFolderLock& lock)
{
    const auto dir = chosen.empty() ? engine::defaultDataDir() : chosen;
    long holder = 0;
    std::string why;
    switch (lock.acquire (dir, holder, why))
    {
        case engine::DataFolderLock::Result::locked:
            return true;
        case engine::DataFolderLock::Result::inUse:
        {
            const std::string who = holder > 0 ? " (process " + std::to_string (holder) + ")" : std::string();
            std::fprintf (stderr,
                          "traxelo: the data folder %s is in use by another Traxelo%s.\n"
                          "traxelo: close that one first, or start this one with --data-dir and another folder.\n",
                          dir.string().c_str(), who.c_str());
            return false;
        }
        case engine::DataFolderLock::Result::failed:
            std::fprintf (stderr, "traxelo: %s; going on without the single-instance check\n", why.c_str());
            return true;
    }
    return true;
}

int usage (int status)
{
    std::fprintf (status == 0 ? stdout : stderr,
                  "usage: traxelo [--data-dir DIR] [--assets DIR] [--fresh] [--memory-mb MB]  open the window\n"
                  "       traxelo perform SCRIPT [options]                      run a scripted performance\n"
                  "       traxelo probe FILE...                                 decode sound files and report them\n"
                  "       traxelo soundcloud [--data-dir DIR] COMMAND...        run SoundCloud client operations\n"
                  "perform options: --data-dir DIR --assets DIR --storage-root DIR (repeatable) --render-to FILE\n"
                  "                 --mic-input FILE --rate HZ --block FRAMES --seconds N --size WxH --realtime --fresh\n"
                  "                 --memory-mb MB (the device memory the quality setup sees)\n"
                  "                 --set int|float|string KEY VALUE (a setting written before the screens start)\n");
    return status;
}

engine::EngineConfig configFrom (const engine::host::PerformOptions& o, const char* argv0)
{
    engine::EngineConfig c;
    c.dataDir = o.dataDir;
    c.assetsDir = o.assetsDir.empty() ? defaultAssets (argv0) : o.assetsDir;
    c.storageRoots = o.storageRoots;
    c.freshSettings = o.fresh;
    c.memoryMB = o.memoryMB;
    return c;
}

int perform (const std::vector<std::string>& args, const char* argv0)
{
    if (args.empty())
        return usage (2);
    engine::host::PerformOptions opts;
    std::string error;
    if (! engine::host::parsePerformOptions ({ args.begin() + 1, args.end() }, opts, error))
    {
        std::fprintf (stderr, "traxelo perform: %s\n", error.c_str());
        return 2;
    }
    opts.script = args[0];
    std::string text;
    if (! readScript (opts.script, text, error))
    {
        std::fprintf (stderr, "traxelo perform: %s\n", error.c_str());
        return 2;
    }
    std::vector<engine::host::ScriptLine> script;
    if (! engine::host::parseScript (text, script, error))
    {
        std::fprintf (stderr, "traxelo perform: %s: %s\n", opts.script.c_str(), error.c_str());
        return 2;
    }

    engine::DataFolderLock lock;
    if (! lockDataFolder (opts.dataDir, lock))
        return folderInUseStatus;
    engine::Engine eng (configFrom (opts, argv0));
    engine::host::applySettings (eng, opts);
    eng.app().screenWidth = opts.width;
    eng.app().screenHeight = opts.height;
    screens::registerScreens (eng);
    engine::host::HeadlessHost host (eng, opts);
    // Lines run once the main screen is built and every component on it has started, whatever
    // their time: before that a pad may not exist, or exist and not work yet.
    host.setReadyCheck ([&eng] { return eng.screen().name() == screens::mainScreenName && eng.screenStarted(); });
    if (auto& ui = engine::uiHooks(); ui.setScreenSize)
        ui.setScreenSize (eng, opts.width, opts.height);
    eng.loadScreen (0);
    return withConfiguration (host.run (script));
}

int window (const std::vector<std::string>& args, const char* argv0)
{
    engine::host::PerformOptions opts;
    std::string error;
    if (! engine::host::parsePerformOptions (args, opts, error))
    {
        std::fprintf (stderr, "traxelo: %s\n", error.c_str());
        return usage (2);
    }
    auto& ui = engine::uiHooks();
    if (! ui.runWindow)
    {
        std::fprintf (stderr, "traxelo: this build has no window host; use 'traxelo perform SCRIPT'\n");
        return 1;
    }
    engine::DataFolderLock lock;
    if (! lockDataFolder (opts.dataDir, lock))
        return folderInUseStatus;
    engine::Engine eng (configFrom (opts, argv0));
    engine::host::applySettings (eng, opts);
    screens::registerScreens (eng);
    eng.loadScreen (0);
    return withConfiguration (ui.runWindow (eng));
}
} // namespace

int main (int argc, char** argv)
{
    engine::returnLargeBuffersToTheSystem();
    // A file size limit is met like a full disk: the write fails and is reported, instead of the
    // signal ending the process with files half written.
    std::signal (SIGXFSZ, SIG_IGN);
    std::vector<std::string> args (argv + 1, argv + argc);
    installModules();
    if (! args.empty() && (args[0] == "--help" || args[0] == "-h" || args[0] == "help"))
        return usage (0);
    if (! args.empty() && args[0] == "probe")
        return engine::audio::probeMain (argc - 1, argv + 1);
    if (! args.empty() && args[0] == "soundcloud")
        return SoundCloud::soundcloudMain (argc - 1, argv + 1);
    if (! args.empty() && args[0] == "perform")
        return perform ({ args.begin() + 1, args.end() }, argv[0]);
    return window (args, argv[0]);
}
