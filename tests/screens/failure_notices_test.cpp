// Failures shown in the message overlay: which log entries become which message, and on the
// full main screen a recordings folder that cannot be made and a settings store that cannot be
// opened, each shown to the user in the overlay.
#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/host/headless.h"
#include "engine/ui/ui.h"
#include "screens/failure_notices.h"
#include "screens/screens.h"
#include "shell/messenger.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;
using engine::LogLevel;

bool haveAssets() { return fs::exists (fs::path (TRAXELO_ASSETS_DIR) / "textures" / "orange"); }

// Plays `script` on the full main screen and returns the overlay's text when the run ends
// ("" when it is not shown).
std::string overlayAfter (const std::string& script, const fs::path& dataDir, const fs::path& storage)
{
    static const bool installed = [] { engine::audio::installHostHooks(); engine::ui::install(); return true; }();
    (void) installed;
    engine::host::PerformOptions opts;
    opts.dataDir = dataDir;
    opts.storageRoots = { storage };
    opts.fresh = true;
    std::vector<engine::host::ScriptLine> lines;
    std::string error;
    EXPECT_TRUE (engine::host::parseScript (script, lines, error)) << error;
    engine::EngineConfig cfg;
    cfg.dataDir = dataDir;
    cfg.assetsDir = TRAXELO_ASSETS_DIR;
    cfg.storageRoots = opts.storageRoots;
    cfg.freshSettings = true;
    cfg.logToFile = false;
    engine::Engine e (cfg);
    e.app().systemLanguage = "English";
    screens::registerScreens (e);
    engine::host::HeadlessHost host (e, opts);
    engine::ui::setScreenSize (e, 1280, 720);
    e.settings().setInt ("mainTutor", 1);   // the tour seen: its overlay would cover the screen
    e.loadScreen (0);
    EXPECT_EQ (host.run (lines), 0);
    auto* m = shell::Messenger::find (e);
    return m != nullptr && m->isShown() ? m->text() : std::string();
}

struct Scratch
{
    fs::path path = fs::temp_directory_path() / ("traxelo-notices-" + std::to_string (::getpid()));
    Scratch() { fs::remove_all (path); fs::create_directories (path); }
    ~Scratch() { std::error_code ec; fs::remove_all (path, ec); }
};
} // namespace

TEST (FailureNotices, TheLogEntriesThatBecomeMessages)
{
    struct Case { LogLevel level; const char* text; const char* key; };
    const Case cases[] = {
        { LogLevel::info, "recorder: recovered the unfinished recording /x/TRAXELO_2_a.wav (2.0 s)", "recordingRecovered" },
        { LogLevel::error, "recorder: cannot create the folder /x/Music/Traxelo2: Not a directory", "recordingsUnwritable" },
        { LogLevel::error, "recorder: cannot create /x/TRAXELO_2_a.wav: Read-only file system", "recordingsUnwritable" },
        { LogLevel::info, "recorder: cannot create nothing, said as information", "" },
        { LogLevel::warning, "recorder: every recording slot is taken; /x is not listed", "" },
        { LogLevel::error, "audio: something else", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (screens::FailureNotices::messageFor ({ c.level, c.text, 0.0, {} }), c.key) << c.text;
}

TEST (FailureNotices, ARecordingsFolderThatCannotBeMadeIsShown)
{
    if (! haveAssets())
        GTEST_SKIP() << "no generated assets";
    Scratch dir;
    // A file where the recordings folder must go: the recorder cannot make it.
    fs::create_directories (dir.path / "storage");
    std::ofstream (dir.path / "storage" / "Music") << "in the way";
    const auto text = overlayAfter ("0.3 click RecButton_Rec\n1.0 quit\n", dir.path / "data", dir.path / "storage");
    EXPECT_EQ (text, "Recordings cannot be saved: the recordings folder cannot be written");
}

TEST (FailureNotices, ASettingsStoreThatCannotBeOpenedIsShown)
{
    if (! haveAssets())
        GTEST_SKIP() << "no generated assets";
    Scratch dir;
    std::ofstream (dir.path / "data") << "a file, not a folder";
    const auto text = overlayAfter ("0.5 quit\n", dir.path / "data", dir.path / "storage");
    EXPECT_EQ (text, "Settings cannot be saved: your changes last until Traxelo closes");
}

TEST (FailureNotices, NothingToTellShowsNothing)
{
    if (! haveAssets())
        GTEST_SKIP() << "no generated assets";
    Scratch dir;
    EXPECT_EQ (overlayAfter ("0.3 click RecButton_Rec\n0.8 click RecButton_Rec\n1.5 quit\n", dir.path / "data", dir.path / "storage"), "");
}
