// The file browser: its path helpers, what a folder listing holds, where browsing starts and how
// far up it goes, what happens when a folder cannot be listed, and how it closes.
#include "tracks/file_dialog_template.h"
#include "tracks/ui_open_file_dialog.h"
#include "shell/back_button.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/ui/ui.h"

#include <gtest/gtest.h>
#include "support/unprivileged.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace
{
namespace fs = std::filesystem;
namespace ui = engine::ui;
using tracks::FolderListing;
using tracks::UIOpenFileDialog;

// The process id in the folder name keeps test programs running at the same moment apart. Within
// one process the name alone does, so two live objects with one name would share a folder, and
// whichever ends first deletes it for both.
struct Scratch
{
    fs::path path;
    explicit Scratch (const std::string& name)
        : path (fs::temp_directory_path() / ("traxelo-browser-" + name + "-" + std::to_string (::getpid())))
    {
        // A run that was killed never reaches its destructor, and process ids are reused, so
        // anything left under this name goes before the test counts on an empty folder.
        fs::remove_all (path);
        fs::create_directories (path);
    }
    ~Scratch() { fs::remove_all (path); }
};

// Creates the parent folders too, so a test can name a file several levels down without preparing
// them. The inner block closes the stream before the resize, so the file is there to be given its
// length.
void touch (const fs::path& p, std::uintmax_t size = 100)
{
    fs::create_directories (p.parent_path());
    { std::ofstream out (p, std::ios::binary); }
    fs::resize_file (p, size);      // sparse: 38 MB cost nothing
}

// Cuts full paths down to their last part and keeps their order, so the checks below cover the
// sorting without spelling out the temporary folder.
std::vector<std::string> names (const std::vector<std::string>& paths)
{
    std::vector<std::string> out;
    for (auto& p : paths)
        out.push_back (tracks::FolderName (p, false));
    return out;
}
} // namespace

TEST (BrowserPaths, UpFolderFolderNameAndExtension)
{
    // `postfix` is the last three characters whatever they are, or the whole path when it is
    // shorter: "/storage" gives "age" and "ab" gives "ab". `up` keeps its trailing separator,
    // which is why going up lands on paths such as "/storage/".
    struct Case { std::string path, up, name, postfix; };
    const Case cases[] = {
        { "/storage/sdcard0/Music", "/storage/sdcard0/", "Music", "sic" },
        { "/storage/sdcard0/", "/storage/", "", "d0/" },            // a trailing separator is ignored
        { "/storage", "/", "storage", "age" },
        { "/", "/", "", "/" },                                      // the root stays the root
        { "", "", "", "" },
        { "song.mp3", "song.mp3", "song.mp3", "mp3" },              // no separator: unchanged
        { "C:\\Music\\song.wav", "C:\\Music\\", "song.wav", "wav" }, // backslashes separate too
        { "/a\\b/c", "/a\\b/", "c", "b/c" },
        { "/x/xmp3", "/x/", "xmp3", "mp3" },                        // no dot needed
        { "ab", "ab", "ab", "ab" },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        EXPECT_EQ (tracks::UpFolder (c.path), c.up);
        EXPECT_EQ (tracks::FolderName (c.path, true), c.name);
        // The flag makes no difference for these paths, with or without a separator at the end.
        EXPECT_EQ (tracks::FolderName (c.path, false), c.name);
        EXPECT_EQ (tracks::GetPostfixByPath (c.path), c.postfix);
    }
    EXPECT_EQ (tracks::withoutTrailingSeparators ("/a/b//"), "/a/b");
    // The root is all separator, so nothing remains of it; a caller has to expect an empty string
    // here.
    EXPECT_EQ (tracks::withoutTrailingSeparators ("/"), "");
}

TEST (BrowserListing, WhatAFolderShows)
{
    Scratch s ("listing");
    const auto& d = s.path;
    // The size limit is inclusive: 38,000,000 bytes is listed, and one byte more is left out.
    touch (d / "exact.mp3", 38'000'000);
    touch (d / "over.mp3", 38'000'001);
    touch (d / "song.wav");
    // The ending is compared case by case, so "MP3" and "WAV" are missing from the expected files
    // while "mp3" and "wav" are there.
    touch (d / "song.MP3");
    touch (d / "song.WAV");
    touch (d / "song.ogg");
    // Listed although it has no dot, because just the last three characters are compared.
    touch (d / "xmp3");
    // A leading dot hides folders but not files, so this one is expected in the list.
    touch (d / ".hidden.mp3");
    touch (d / "Alpha.mp3");
    fs::create_directories (d / "beat.mp3");            // a folder named like a sound file
    fs::create_directories (d / ".config");             // hidden folders are not shown
    fs::create_directories (d / "Music");
    fs::create_directories (d / "albums");
    // Links are followed: one to a folder counts as a folder, and one to a sound file as a file
    // under the link's own name.
    fs::create_symlink (d / "Music", d / "linked folder");
    fs::create_symlink (d / "song.wav", d / "linked.wav");
    // A link without a target, and the two below that point at each other, cannot be resolved.
    // They must be left out one by one, without making the whole listing fail.
    fs::create_symlink (d / "missing.mp3", d / "dangling.mp3");
    fs::create_symlink (d / "loop b.mp3", d / "loop a.mp3");
    fs::create_symlink (d / "loop a.mp3", d / "loop b.mp3");
    // A pipe has a matching name but is no regular file, so it must not show up.
    ASSERT_EQ (::mkfifo ((d / "pipe.mp3").c_str(), 0600), 0);

    const FolderListing l = tracks::listFolder (d.string());
    ASSERT_TRUE (l.ok) << l.error;
    // Sorting ignores case: by byte value "Music" would come before "albums". "beat.mp3" stands
    // here and not among the files, so the kind of entry decides before the ending does.
    EXPECT_EQ (names (l.folders), (std::vector<std::string> { "albums", "beat.mp3", "linked folder", "Music" }));
    EXPECT_EQ (names (l.files), (std::vector<std::string> { ".hidden.mp3", "Alpha.mp3", "exact.mp3", "linked.wav", "song.wav", "xmp3" }));
    EXPECT_EQ (l.folders[0], (d / "albums").string());

    const FolderListing missing = tracks::listFolder ((d / "nope").string());
    EXPECT_FALSE (missing.ok);
    EXPECT_FALSE (missing.error.empty());
    EXPECT_FALSE (tracks::listFolder ((d / "song.wav").string()).ok);   // a file is no folder
}

// Root could list the folder whatever its permissions, so the checks run under an ordinary
// account. The files are made beforehand, and runAs hands them to that account if it has to
// switch.
TEST (BrowserListing, AFolderThatMayNotBeReadIsNotListedButShown)
{
    Scratch s ("locked");
    touch (s.path / "locked" / "inside.mp3");
    touch (s.path / "open.mp3");
    const auto account = testsupport::unprivilegedAccount();
    ASSERT_TRUE (account.has_value()) << "no ordinary user to run as";
    testsupport::runAs (*account, s.path, [&] {
        // Changing permissions takes ownership, which the account has by now, so this belongs
        // inside the body.
        fs::permissions (s.path / "locked", fs::perms::none);
        const auto locked = tracks::listFolder ((s.path / "locked").string());
        EXPECT_FALSE (locked.ok);
        EXPECT_FALSE (locked.error.empty());
        const auto parent = tracks::listFolder (s.path.string());
        EXPECT_TRUE (parent.ok);
        // The parent can be read, and telling that "locked" is a folder needs no right to look
        // inside it.
        EXPECT_EQ (names (parent.folders), (std::vector<std::string> { "locked" }));
        EXPECT_EQ (names (parent.files), (std::vector<std::string> { "open.mp3" }));
        // Without these rights an ordinary user could not empty the folder, and the removal at the
        // end of the test would fail.
        fs::permissions (s.path / "locked", fs::perms::owner_all);
    });
}

namespace
{
// A screen with a UI root and the back key's stack, and a file browser opened on it.
struct Browser : ::testing::Test
{
    std::unique_ptr<Scratch> dir;
    std::unique_ptr<engine::Engine> eng;
    // Set by open() and not owned here. Once the dialog has closed and its object is gone, it must
    // not be used.
    UIOpenFileDialog* dialog = nullptr;
    std::vector<std::string> lines;
    engine::Log::Token token = 0;
    int picked = 0;

    void SetUp() override
    {
        dir = std::make_unique<Scratch> (::testing::UnitTest::GetInstance()->current_test_info()->name());
        // The back actions are counted for the whole process, not per engine, so they are cleared
        // before and after each test; leftovers would upset the exact counts checked below.
        shell::BackButton::resetForTests();
        token = engine::log().subscribe ([this] (const engine::LogEntry& e) { lines.push_back (e.text); });
    }
    void TearDown() override
    {
        // The callback holds `this` and the log outlives the fixture, so the subscription has to
        // end before the fixture does.
        engine::log().unsubscribe (token);
        eng.reset();
        shell::BackButton::resetForTests();
    }
    // Builds the engine, a screen whose root has its own back action, and the dialog on top. That
    // makes two back actions while the dialog is open and one after it closes.
    void open (std::vector<fs::path> roots)
    {
        engine::EngineConfig cfg;
        cfg.memorySettings = true;
        cfg.logToFile = false;
        cfg.assetsDir = TRAXELO_ASSETS_DIR;
        cfg.storageRoots = std::move (roots);
        eng = std::make_unique<engine::Engine> (cfg);
        ui::setScreenSize (*eng, 1280, 720);
        eng->registerScreen ("Main", 1, [] (engine::Screen& s) {
            auto& root = s.createObject ("UI Root");
            root.addComponent<ui::UiRoot>();
            root.addComponent<shell::BackButton>();
        });
        eng->loadScreen (1);
        frames (1);
        // Starts at 1 under the key given to `loadername`, so a test can tell that closing the
        // dialog put it to 0.
        eng->settings().setInt ("iTunesL1", 1);
        auto& o = tracks::buildFileDialog (*eng, tracks::loadDialogArt (*eng, "orange"));
        o.setParent (eng->find ("UI Root"));
        dialog = o.getComponent<UIOpenFileDialog>();
        dialog->loadername = "iTunesL1";
        dialog->onFileSelected.add ([this] { ++picked; });
        // The dialog starts in this frame and makes its first listing, so the name and the
        // callback have to be set before it.
        frames (1);
    }
    void frames (int n)
    {
        for (int i = 0; i < n; ++i)
            eng->tick (1.0 / 60.0);
    }
    // Entries are named by their full path, in list order. The up entry is the parent's path with
    // a trailing separator, which tells it from a folder's own entry.
    std::vector<std::string> shown() const
    {
        std::vector<std::string> out;
        for (auto* e : dialog->entries())
            out.push_back (e->name());
        return out;
    }
    engine::SceneObject* entry (const std::string& name) const
    {
        for (auto* e : dialog->entries())
            if (e->name() == name)
                return e;
        return nullptr;
    }
    // Runs the button's actions directly, without pointer input. A missing entry records a failure
    // but leaves just this helper, and the test goes on with the list unchanged. Clicking a folder
    // replaces the list, so look entries up again afterwards.
    void click (const std::string& name)
    {
        auto* e = entry (name);
        ASSERT_NE (e, nullptr) << name;
        e->getComponent<ui::Button>()->clickActions();
        frames (1);
    }
    bool logged (const std::string& text) const
    {
        for (auto& l : lines)
            if (l.find (text) != std::string::npos)
                return true;
        return false;
    }
    std::string p (const fs::path& x) const { return x.string(); }
};
} // namespace

TEST_F (Browser, StartsAtTheFirstStorageRootThatExistsAndNeverClimbsAboveIt)
{
    const auto ext = dir->path / "extSdCard", sd = dir->path / "sdcard0";
    touch (ext / "Music" / "a" / "deep.mp3");
    touch (sd / "other.mp3");
    // The first root does not exist and is passed over; of the two that do, the earlier one wins,
    // so nothing from `sd` may appear.
    open ({ dir->path / "absent", ext, sd });
    EXPECT_EQ (dialog->SearchRootPath(), p (ext) + "/");
    // The top folder: no up entry.
    EXPECT_EQ (shown(), (std::vector<std::string> { p (ext / "Music") }));
    EXPECT_EQ (entry (p (ext / "Music"))->child (0)->getComponent<ui::Label>()->text(), "Music");

    click (p (ext / "Music"));
    EXPECT_EQ (shown(), (std::vector<std::string> { p (ext) + "/", p (ext / "Music" / "a") }));
    // Child 0 of an entry is its label and child 1 its icon.
    EXPECT_EQ (entry (p (ext) + "/")->child (0)->getComponent<ui::Label>()->text(), "..");
    EXPECT_EQ (entry (p (ext) + "/")->child (1)->getComponent<ui::Sprite>()->spriteName(), "icon-up");
    click (p (ext / "Music" / "a"));
    EXPECT_EQ (shown(), (std::vector<std::string> { p (ext / "Music") + "/", p (ext / "Music" / "a" / "deep.mp3") }));
    EXPECT_EQ (entry (p (ext / "Music" / "a" / "deep.mp3"))->child (1)->getComponent<ui::Sprite>()->spriteName(), "icon-file");
    click (p (ext / "Music") + "/");
    click (p (ext) + "/");
    // Back at the top, with the trailing separator: still no way further up.
    EXPECT_EQ (shown(), (std::vector<std::string> { p (ext / "Music") }));
    // Asked for a folder above the top, it shows that folder without an up entry.
    dialog->DirLoad (p (dir->path) + "/");
    // With the test folder at /tmp/x, an up entry would be named "/tmp/", since the trailing
    // separator is ignored when going up.
    for (auto& e : shown())
        EXPECT_NE (e, p (dir->path.parent_path()) + "/");
}

TEST_F (Browser, AFolderThatCannotBeListedGivesWayToItsParent)
{
    const auto top = dir->path / "root";
    touch (top / "keep.mp3");
    fs::create_directories (top / "gone" / "deeper");
    open ({ top });
    fs::remove_all (top / "gone");
    // Each failure moves one level up: "root/gone/deeper" fails, then "root/gone/", then "root/"
    // can be listed. The later paths come from going up, hence the trailing separator in the
    // second message.
    dialog->DirLoad (p (top / "gone" / "deeper"));
    EXPECT_EQ (shown(), (std::vector<std::string> { p (top / "keep.mp3") }));
    EXPECT_TRUE (logged ("File browser: cannot list " + p (top / "gone" / "deeper")));
    EXPECT_TRUE (logged ("File browser: cannot list " + p (top / "gone") + "/"));
}

TEST_F (Browser, ATopFolderThatCannotBeListedShowsAnEmptyList)
{
    // No storage root exists: the top is the music folder, and that is missing too.
    const char* oldHome = std::getenv ("HOME");
    const std::string saved = oldHome != nullptr ? oldHome : "";
    ::setenv ("HOME", (dir->path / "home").c_str(), 1);
    // HOME is changed before this call because the dialog picks its top folder while it starts.
    open ({ dir->path / "absent" });
    EXPECT_EQ (dialog->SearchRootPath(), p (dir->path / "home") + "/Music/");
    EXPECT_TRUE (shown().empty());
    // The search for a folder that can be listed ends at the top, even though a parent further up
    // exists.
    EXPECT_TRUE (logged ("File browser: the list stays empty"));
    ::setenv ("HOME", saved.c_str(), 1);
}

TEST_F (Browser, IsLaidOutAndShownTwoFramesAfterAListing)
{
    touch (dir->path / "r" / "a.mp3");
    open ({ dir->path / "r" });
    // open() ran the start and one frame: the countdown is at 2.
    auto* panel = dialog->object().getComponent<ui::Panel>();
    // The entries are in the list already, but the panel stays transparent until the layout is
    // done.
    EXPECT_EQ (panel->alpha(), 0.0f);
    frames (1);
    EXPECT_EQ (panel->alpha(), 1.0f);
    EXPECT_EQ (dialog->doAlpha, 0);
    EXPECT_EQ (dialog->object().localPosition.y, 50.0f);
}

TEST_F (Browser, PickingAFileRunsTheCallbacksOnceAndClosesTheDialog)
{
    const auto top = dir->path / "r";
    touch (top / "a.mp3");
    open ({ top });
    frames (20);                                          // fully open
    EXPECT_EQ (dialog->object().localScale.x, 1.0f);
    EXPECT_EQ (shell::BackButton::count(), 2u);
    // The entry is fetched once and clicked directly, because click() would run a frame in
    // between; both clicks and the cancel have to arrive before the dialog can move on.
    auto* file = entry (p (top / "a.mp3"));
    ASSERT_NE (file, nullptr);
    file->getComponent<ui::Button>()->clickActions();
    file->getComponent<ui::Button>()->clickActions();     // a second click while it closes
    dialog->OnCancel();                                   // and a close on top of it
    EXPECT_EQ (picked, 1);
    EXPECT_EQ (dialog->filePath, p (top / "a.mp3"));
    EXPECT_EQ (eng->settings().getInt ("iTunesL1"), 0);
    // The back action goes as soon as closing begins, not when the object disappears, so a back
    // press during the animation already reaches the screen's own action.
    EXPECT_EQ (shell::BackButton::count(), 1u);           // only the dialog's action went
    frames (5);
    EXPECT_NE (eng->findIncludingInactive ("FileDialog"), nullptr);     // shrinking away
    // Thirty frames since the click, half a second at 60 per second, are enough for the object to
    // be gone.
    frames (25);
    EXPECT_EQ (eng->findIncludingInactive ("FileDialog"), nullptr);
}

TEST_F (Browser, TheBackKeyTheBackdropAndTheCancelButtonCloseItAlike)
{
    for (const char* how : { "back", "FileBackdrop", "FileCancel" })
    {
        SCOPED_TRACE (how);
        // Every way of closing gets a new engine and back stack. The fixture has already been set
        // up for the first pass, so this pair ends that setup and begins another, which keeps
        // subscribing and unsubscribing in balance.
        TearDown();
        SetUp();
        const auto top = dir->path / "r";
        touch (top / "a.mp3");
        open ({ top });
        ASSERT_EQ (shown().size(), 1u);
        ASSERT_EQ (shell::BackButton::count(), 2u);
        if (std::string (how) == "back")
        {
            eng->input().keyDown (engine::key::back);
            // The key is held over a frame so that the tick sees it pressed.
            frames (1);
            eng->input().keyUp (engine::key::back);
        }
        else
            dialog->object().findDeep (how)->getComponent<ui::Button>()->clickActions();
        frames (30);
        // Closing without a choice must not run the file callback.
        EXPECT_EQ (picked, 0);
        EXPECT_EQ (shell::BackButton::count(), 1u);
        EXPECT_EQ (eng->settings().getInt ("iTunesL1"), 0);
        EXPECT_EQ (eng->findIncludingInactive ("FileDialog"), nullptr);
        // The dialog used up the first press, so it did not reach the quit action underneath.
        EXPECT_FALSE (eng->quitRequested());
        // The next back press acts on the action below: it quits.
        eng->input().keyDown (engine::key::back);
        frames (1);
        eng->input().keyUp (engine::key::back);
        EXPECT_TRUE (eng->quitRequested());
    }
}

TEST_F (Browser, ADialogDestroyedWithoutClosingLeavesNoActionToRun)
{
    touch (dir->path / "r" / "a.mp3");
    open ({ dir->path / "r" });
    // Skips the closing steps that would take the dialog's back action off the stack, so the
    // action outlives its element.
    dialog->object().destroy();
    frames (1);
    eng->input().keyDown (engine::key::back);
    frames (1);
    // One press does both: it drops the stale action and carries on to the screen's action, which
    // quits.
    EXPECT_TRUE (logged ("Dropped the back action of a closed element"));
    EXPECT_TRUE (eng->quitRequested());
}
