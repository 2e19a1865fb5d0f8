// The user track pads: press and hold, the import from the browser or the media library with its
// progress, every failure text, newer imports winning, and the play funnel.
#include "tracks/i_tunes.h"
#include "tracks/file_dialog_template.h"
#include "tracks/ui_open_file_dialog.h"
#include "shell/app_analyti.h"
#include "recording/audio_listener_recorder.h"
#include "support/analytics_capture.h"
#include "shell/back_button.h"
#include "shell/messenger.h"

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/ui/ui.h"

#include "../engine_audio/sound_files.h"

#include <gtest/gtest.h>
#include "support/needs.h"

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include "support/analytics_capture.h"

namespace
{
namespace fs = std::filesystem;
namespace ui = engine::ui;
using engine::audio::AudioSystem;

// A 16-bit PCM WAV of a sine, with the size fields as given (-1: the right value).
std::vector<unsigned char> wavBytes (double seconds, int rate = 44100, std::int64_t riffSize = -1, std::int64_t dataSize = -1,
                                     bool withData = true)
{
    // Rounded, not cut off, so a product a hair below a whole number loses no frame; 0.75 s at
    // 44100 gives 33075 frames.
    const auto frames = (std::size_t) std::llround (seconds * rate);
    std::vector<unsigned char> b;
    // Low byte first, as WAV wants it: 44100 is 0xAC44 and is written as 44 AC 00 00.
    auto u32 = [&] (std::uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back ((unsigned char) (v >> (8 * i))); };
    auto u16 = [&] (std::uint16_t v) { b.push_back ((unsigned char) v); b.push_back ((unsigned char) (v >> 8)); };
    // Two channels of two bytes make 4 bytes a frame, so one second at 44100 is 176400 bytes.
    const std::uint32_t bytes = (std::uint32_t) (frames * 4);
    b.insert (b.end(), { 'R', 'I', 'F', 'F' });
    // The size counts what follows this field: 4 for WAVE, 24 for the format chunk and 8 for the
    // data header make 36, plus the samples. The parameter is 64 bits wide so that 0xFFFFFFFF can
    // be asked for and still differ from -1.
    u32 (riffSize >= 0 ? (std::uint32_t) riffSize : 36 + bytes);
    b.insert (b.end(), { 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ' });
    u32 (16); u16 (1); u16 (2); u32 ((std::uint32_t) rate); u32 ((std::uint32_t) rate * 4); u16 (4); u16 (16);
    if (! withData)
        return b;
    // Without data the file ends before this point, after 36 bytes, while the RIFF size above
    // still counts the samples.
    b.insert (b.end(), { 'd', 'a', 't', 'a' });
    // Only the field changes: with a given size of 0 the samples still follow, but the header
    // denies them.
    u32 (dataSize >= 0 ? (std::uint32_t) dataSize : bytes);
    for (std::size_t i = 0; i < frames; ++i)
    {
        const auto v = (std::int16_t) (12000 * std::sin (2 * 3.14159265 * 440.0 * (double) i / rate));
        u16 ((std::uint16_t) v);
        u16 ((std::uint16_t) v);
    }
    return b;
}

// Builds a small screen by hand with a single pad, L1, and the parts it works with: the messenger,
// the place for the browser and the mix recorder. Tests drive the pad through press(), import() or
// its callbacks, let time pass with frames(), and then read the settings, the messenger's text and
// the captured log and analytics. The table tests call TearDown and SetUp themselves to give each
// row a new engine.
struct Pads : ::testing::Test
{
    fs::path dir = fs::temp_directory_path() / ("traxelo-pads-" + std::to_string (::getpid()));
    std::unique_ptr<engine::Engine> eng;
    // The engine's scene owns the objects behind these four pointers. They are filled in when the
    // screen is built and must not be used after eng is reset.
    engine::SceneObject* pad = nullptr;
    tracks::iTunes* tunes = nullptr;
    shell::Messenger* messenger = nullptr;
    recording::AudioListenerRecorder* recorder = nullptr;
    std::vector<std::string> lines, clicks, customs;
    Statora::Data lastCustom;
    std::unique_ptr<testsupport::AnalyticsCapture> analytics;
    engine::Log::Token token = 0;

    void SetUp() override
    {
        fs::remove_all (dir);
        fs::create_directories (dir / "root" / "Music");
        shell::BackButton::resetForTests();
        // This is shared by the whole process, so funnel data left by an earlier test would
        // otherwise show up in this one.
        App_Analyti::dataiTunes.clear();
        AudioSystem::instance().startOffline (44100, 256);
        // Subscribed before the engine exists, so its start is recorded too. The callback writes
        // into this fixture, which is why TearDown has to give the token back.
        token = engine::log().subscribe ([this] (const engine::LogEntry& e) { lines.push_back (e.text); });
        analytics = std::make_unique<testsupport::AnalyticsCapture> ([this] (const std::string& n) { clicks.emplace_back (n); },
                                                                     [this] (const std::string& n, const Statora::Data& d) {
                                                                         customs.emplace_back (n);
                                                                         lastCustom = d;
                                                                     });
        engine::EngineConfig cfg;
        cfg.memorySettings = true;
        cfg.logToFile = false;
        cfg.dataDir = dir / "data";
        cfg.assetsDir = TRAXELO_ASSETS_DIR;
        cfg.storageRoots = { dir / "root" };
        eng = std::make_unique<engine::Engine> (cfg);
        ui::setScreenSize (*eng, 1280, 720);
        eng->registerScreen ("Main", 1, [this] (engine::Screen& s) {
            auto& root = s.createObject ("UI Root");
            root.addComponent<ui::UiRoot>();
            root.addComponent<shell::BackButton>();
            auto& camera = s.createObject ("Main Camera");
            recorder = &camera.addComponent<recording::AudioListenerRecorder>();

            auto& overlay = root.createChild ("Messenger");
            // The overlay starts transparent with its touch area and its fade off, so it neither
            // shows nor takes touches until the messenger is used.
            overlay.addComponent<ui::TextureWidget>().setAlpha (0.0f);
            overlay.addComponent<ui::TouchArea>().setEnabled (false);
            auto& fade = overlay.addComponent<ui::TweenAlpha>();
            fade.from = 1.0f;
            fade.to = 0.0f;
            // 0.6 s is 36 frames of the test clock, well inside the 61 frames that the tests wait
            // for the closing.
            fade.duration = 0.6;
            fade.setEnabled (false);
            auto& text = overlay.createChild ("Message");
            text.addComponent<ui::Label>();
            messenger = &overlay.addComponent<shell::Messenger>();
            messenger->message = &text;

            auto& dialogs = root.createChild ("DialogRoot");
            pad = &root.createChild ("L1", "TopBtns");
            pad->addComponent<ui::Sprite>();
            pad->addComponent<ui::TouchArea>();
            // The bar has to be the first child, since the tests read child (0) as the sign that
            // the pad plays. It starts hidden because nothing plays yet.
            pad->createChild ("Bar").setActive (false);
            pad->createChild ("Name");
            pad->addComponent<engine::audio::AudioSource>();
            tunes = &pad->addComponent<tracks::iTunes>();
            tunes->FadeMessanger = messenger;
            tunes->dialog_root = &dialogs;
            const auto art = tracks::loadDialogArt (*engine::Engine::current(), "orange");
            // The art is captured by copy: the local variable is gone by the time the pad asks for
            // a browser.
            tunes->fileDialog_prefab = [art] (engine::Engine& e) -> engine::SceneObject& { return tracks::buildFileDialog (e, art); };
        });
        eng->loadScreen (1);
        frames (1);
    }
    void TearDown() override
    {
        // The listener is removed before the engine goes, so nothing logged during its destruction
        // reaches lines. The engine in turn goes before the audio system.
        engine::log().unsubscribe (token);
        analytics.reset();
        eng.reset();
        AudioSystem::instance().shutdown();
        shell::BackButton::resetForTests();
        fs::remove_all (dir);
    }
    void frames (int n)
    {
        for (int i = 0; i < n; ++i)
        {
            // Both clocks move by 1/60 s, so 60 frames are one second for the pad's timers and for
            // the playing clip alike.
            eng->tick (1.0 / 60.0);
            AudioSystem::instance().renderFor (1.0 / 60.0);
        }
    }
    void press (double seconds)
    {
        // Calls the pad's handler directly, without the touch router. The hold is counted in
        // frames: 0.1 s is 6, 1.5 s is 90, and the minimum is one. The last frame lets the pad act
        // on the release before the caller looks.
        tunes->onPress (true);
        frames (std::max (1, (int) std::lround (seconds * 60.0)));
        tunes->onPress (false);
        frames (1);
    }
    int setting (const std::string& key) { return eng->settings().getInt (key); }
    tracks::UIOpenFileDialog* dialog() const
    {
        auto* o = eng->findIncludingInactive ("FileDialog");
        // A browser already marked as destroyed can still be found by name; it counts as closed
        // here.
        return o != nullptr && ! o->isDestroyed() ? o->getComponent<tracks::UIOpenFileDialog>() : nullptr;
    }
    void giveClip (double seconds = 2.0)
    {
        // Interleaved stereo: 2 s make 88200 frames, or 176400 floats. The clip is put straight
        // into the voice, so the pad is loaded without any import and its messages.
        std::vector<float> s ((std::size_t) (seconds * 44100) * 2, 0.25f);
        tunes->voice()->setClip (engine::audio::Clip::fromSamples (std::move (s), 2, 44100, "given"));
    }
    bool logged (const std::string& text) const
    {
        // Compares whole lines, so an expected text must be given complete, with its path.
        for (auto& l : lines)
            if (l == text)
                return true;
        return false;
    }
    // Imports a file as the media library would hand it over, and waits for the import to end.
    void import (const fs::path& path)
    {
        // The loop looks at loading() before it runs a frame, so it relies on the import having
        // begun when startTask returns. It gives up after 600 frames, ten seconds of test time.
        eng->startTask (tunes->toCoroutine (path.string()), pad);
        for (int i = 0; i < 600 && tunes->loading(); ++i)
            frames (1);
        // A fatal failure leaves only this helper; the test that called it carries on.
        ASSERT_FALSE (tunes->loading());
    }
    std::string write (const std::string& name, const std::vector<unsigned char>& bytes)
    {
        const auto p = dir / "root" / "Music" / name;
        audiotest::writeBytes (p, bytes);
        return p.string();
    }
};
} // namespace

TEST_F (Pads, PressAndHold)
{
    struct Case
    {
        const char* what;
        bool loaded;
        int micro;
        bool recording;
        double hold;
        bool opens;         // the browser opens
        int play;           // the play state afterwards
        int biTunes;        // clicks reported
    };
    // An empty pad reports its click even when a microphone pad keeps the browser shut, but not
    // while the mix recorder writes. The limit for a hold lies between the 0.5 s that plays and
    // the 1.5 s that opens the browser.
    const Case cases[] = {
        { "empty pad: opens the browser", false, 0, false, 0.1, true, 0, 1 },
        { "empty pad while a microphone pad records: nothing", false, 1, false, 0.1, false, 0, 1 },
        { "empty pad while the mix recorder writes: nothing", false, 0, true, 0.1, false, 0, 0 },
        { "loaded pad, released after 0.5 s: plays", true, 0, false, 0.5, false, 1, 0 },
        { "loaded pad, held 1.5 s: the browser opens to replace it", true, 0, false, 1.5, true, 0, 0 },
        { "loaded pad held 1.5 s while a microphone pad records: only plays", true, 1, false, 1.5, false, 1, 0 },
        { "loaded pad held 1.5 s while the mix recorder writes: only plays", true, 0, true, 1.5, false, 1, 0 },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The framework has already run SetUp once, so each row first ends the current engine. The
        // last one is left for the framework's own TearDown.
        TearDown();
        SetUp();
        // SetUp does not empty this list, which would still hold the clicks of the row before.
        clicks.clear();
        if (c.loaded)
            giveClip();
        eng->settings().setInt ("micro", c.micro);
        // Only the flag is set, no mix is recorded; the pad must be held back by the flag alone.
        recorder->recOutput = c.recording;
        press (c.hold);
        frames (2);
        EXPECT_EQ (dialog() != nullptr, c.opens);
        EXPECT_EQ (setting ("L1"), c.play);
        EXPECT_EQ ((int) clicks.size(), c.biTunes);
        if (c.biTunes > 0)
        {
            EXPECT_EQ (clicks[0], "biTunes");
        }
        if (c.loaded)
        {
            // When the browser opens over a loaded pad, the old track must stay silent too.
            EXPECT_EQ (tunes->voice()->isPlaying(), c.play == 1);
        }
        // The bar, the play state in the settings and the voice have to agree in every row.
        EXPECT_EQ (pad->child (0)->activeSelf(), c.play == 1);
        recorder->recOutput = false;
    }
}

TEST_F (Pads, ALoadedPadTogglesAndAPendingRequestIsCancelledByAPress)
{
    // Half a second is 30 frames, so the 60 frames after the first press outlast the clip.
    giveClip (0.5);
    press (0.1);
    EXPECT_EQ (setting ("L1"), 1);
    frames (60);                            // it played to its end: shown as stopped
    EXPECT_EQ (setting ("L1"), 0);
    EXPECT_FALSE (pad->child (0)->activeSelf());
    // After running out, the pad must start again on a single press; the press after that stops
    // it.
    press (0.1);
    EXPECT_EQ (setting ("L1"), 1);
    press (0.1);
    EXPECT_EQ (setting ("L1"), 0);
    EXPECT_FALSE (tunes->voice()->isPlaying());
    // A request set by someone else is cleared by the next press, which plays nothing.
    eng->settings().setInt ("iTunesL1", 1);
    // No frame runs between these calls or after them, so the request has to be cleared inside
    // onPress itself.
    tunes->onPress (true);
    tunes->onPress (false);
    EXPECT_EQ (setting ("iTunesL1"), 0);
    EXPECT_EQ (setting ("L1"), 0);
}

TEST_F (Pads, ChoosingAFileInTheBrowserLoadsItAndTheFirstPlayReportsTheFunnel)
{
    const auto path = write ("song.wav", wavBytes (1.5));
    press (0.1);
    auto* d = dialog();
    ASSERT_NE (d, nullptr);
    // Opening the browser marks the import as requested under this key.
    EXPECT_EQ (setting ("iTunesL1"), 1);
    frames (3);
    d->DirLoad ((dir / "root" / "Music").string());
    frames (3);
    engine::SceneObject* entry = nullptr;
    for (auto* e : d->entries())
        if (e->name() == path)
            entry = e;
    ASSERT_NE (entry, nullptr);
    // Runs the button's actions directly, so the entry need not be in view or reachable by touch.
    entry->getComponent<ui::Button>()->clickActions();
    EXPECT_EQ (setting ("iTunesL1"), 0);          // the browser's close clears the request
    for (int i = 0; i < 120 && tunes->loading(); ++i)
        frames (1);
    ASSERT_NE (tunes->clip(), nullptr);
    EXPECT_EQ (tunes->clip()->name(), path);
    EXPECT_TRUE (tunes->clip()->isStreamed());
    EXPECT_NEAR (tunes->clip()->lengthSeconds(), 1.5, 0.01);
    EXPECT_TRUE (logged ("StartCoroutine in Path: " + path));
    EXPECT_EQ (ui::alphaOf (*pad), 1.0f);
    EXPECT_FALSE (messenger->isShown());          // fading out
    // One second is 60 frames; the extra one makes sure the delayed closing has taken place.
    frames (61);
    EXPECT_TRUE (logged ("closing"));
    EXPECT_EQ (messenger->text(), "Closing...");
    EXPECT_EQ (setting ("L1"), 0);                // loaded, not playing yet

    press (0.1);
    EXPECT_TRUE (tunes->voice()->isPlaying());
    ASSERT_EQ (customs, (std::vector<std::string> { "iTunesLoadPlay" }));
    EXPECT_EQ (lastCustom, (Statora::Data { { "iTunesOpen", "yes" }, { "iTunesPlay", "play" } }));
    // The first play sends the collected data and empties it, which is why a later play has
    // nothing to report.
    EXPECT_TRUE (App_Analyti::dataiTunes.empty());
    // The first of these presses stops the track and the second plays it again, so a second play
    // really is checked.
    press (0.1);
    press (0.1);
    EXPECT_EQ (customs.size(), 1u);               // later plays report nothing
}

TEST_F (Pads, ImportsThatPlay)
{
    struct Case { const char* what; std::string name; std::vector<unsigned char> bytes; double seconds; };
    const std::vector<Case> cases = {
        { "a canonical WAV", "plain.wav", wavBytes (1.0), 1.0 },
        { "a WAV written to a pipe: both size fields 0xFFFFFFFF", "piped.wav", wavBytes (1.0, 44100, 0xFFFFFFFF, 0xFFFFFFFF), 1.0 },
        { "an upper-case extension: the content decides", "LOUD.WAV", wavBytes (0.5), 0.5 },
        { "a name with % and #: that very file", "a%41#b.wav", wavBytes (0.75), 0.75 },
    };
    // This other file lasts 2.0 s and the wanted one 0.75 s, so a mix-up would show in the length
    // as well as in the name.
    write ("aA#b.wav", wavBytes (2.0));           // what "a%41#b.wav" would mean as an address
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto path = write (c.name, c.bytes);
        import (path);
        ASSERT_NE (tunes->clip(), nullptr);
        // The pad is not reset between rows. From the second row on a clip is already there, and
        // only the name shows that this import replaced it.
        EXPECT_EQ (tunes->clip()->name(), path);
        EXPECT_NEAR (tunes->clip()->lengthSeconds(), c.seconds, 0.01);
    }
}

TEST_F (Pads, EveryImportFailureShowsItsTextAndKeepsThePreviousTrack)
{
    struct Case
    {
        const char* what;
        // The fixture is passed in because the table is built before the rows run: each row needs
        // the pad and engine of its own SetUp, not those of this moment.
        std::function<void (Pads&)> run;
        std::string text;
        std::vector<std::string> log;
    };
    // No row writes this file. The path stays valid across the resets because dir is fixed for the
    // whole test.
    const auto missing = (dir / "root" / "Music" / "missing.mp3").string();
    const std::vector<Case> cases = {
        { "the file cannot be read", [missing] (Pads& t) { t.import (missing); }, "Unknown error",
          { "file:/// file not found: " + missing, "end file not found: " + missing, "lasterror: file not found: " + missing } },
        { "a WAV whose data size is 0", [] (Pads& t) { t.import (t.write ("zero.wav", wavBytes (1.0, 44100, -1, 0))); }, "Invalid audio data",
          { "Invalid audio data" } },
        { "a WAV shorter than its header", [] (Pads& t) { auto b = wavBytes (1.0); b.resize (30); t.import (t.write ("short.wav", b)); },
          "Invalid audio data", { "Invalid audio data" } },
        { "a WAV without its data", [] (Pads& t) { t.import (t.write ("nodata.wav", wavBytes (1.0, 44100, -1, -1, false))); },
          "Invalid audio data", { "Invalid audio data" } },
        { "an MP3 that holds no audio", [] (Pads& t) { t.import (t.write ("noise.mp3", std::vector<unsigned char> (5000, 0x41))); },
          "No data in an audio file", { (dir / "root" / "Music" / "noise.mp3").string() } },
        { "the media library could not export", [] (Pads& t) {
              // The result of an export is ignored unless an import is requested, so the request
              // has to be set first.
              t.eng->settings().setInt ("iTunesL1", 1);
              t.tunes->fileWasExportedFromLibrary ("");
          }, "Could not export an audio file", { "Was Exported to ", "Could not export an audio file" } },
        { "the media library exported another type", [] (Pads& t) {
              // The test never creates this file, yet the answer is about its type, so the name
              // has to be judged before the file is opened.
              t.eng->settings().setInt ("iTunesL1", 1);
              t.tunes->fileWasExportedFromLibrary ("/x/song.ogg");
          }, "Select mp3 or WAV audio...", { "Was Exported to /x/song.ogg", "Select mp3 or WAV audio..." } },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TearDown();
        SetUp();
        giveClip();
        // Kept to check below that the pad still holds the very same clip, not a reloaded one.
        const auto before = tunes->clip();
        c.run (*this);
        frames (1);
        EXPECT_EQ (messenger->text(), c.text);
        for (auto& l : c.log)
            EXPECT_TRUE (logged (l)) << l;
        EXPECT_EQ (tunes->clip(), before);
        frames (61);
        EXPECT_EQ (setting ("iTunesL1"), 0);      // the request is cleared a second later
        EXPECT_TRUE (logged ("closing"));
    }
}

TEST_F (Pads, AnExportedFileIsLoadedOnlyWhileAnImportIsRequested)
{
    const auto path = write ("export.wav", wavBytes (0.5));
    // Nothing has been requested, so the call must leave no trace: no clip and no log line.
    tunes->fileWasExportedFromLibrary (path);
    frames (5);
    EXPECT_EQ (tunes->clip(), nullptr);
    EXPECT_FALSE (logged ("Was Exported to " + path));
    eng->settings().setInt ("iTunesL1", 1);
    eng->sendMessage ("L1", "fileWasExportedFromLibrary", path);
    // Checked with no frame in between, so the message has to reach the pad within sendMessage.
    EXPECT_TRUE (logged ("temp file was exported. going to load it now"));
    for (int i = 0; i < 60 && tunes->loading(); ++i)
        frames (1);
    ASSERT_NE (tunes->clip(), nullptr);
    EXPECT_EQ (tunes->clip()->name(), path);
}

TEST_F (Pads, CancelledAndFinishedMediaLibraryResultsEndTheImport)
{
    for (const char* method : { "mediaPlayerCancelled", "mediaPlayerFinished" })
    {
        SCOPED_TRACE (method);
        eng->settings().setInt ("iTunesL1", 1);
        frames (1);
        EXPECT_TRUE (eng->sendMessage ("L1", method, "true"));
        // 30 and 31 frames make 61: the message is already on its way out after half a second,
        // while the request is checked just after a full one.
        frames (30);
        EXPECT_FALSE (messenger->isShown());
        frames (31);
        EXPECT_EQ (setting ("iTunesL1"), 0);
        EXPECT_TRUE (logged ("closing"));
        // Otherwise the "closing" of the first method would satisfy the check for the second.
        lines.clear();
        // A browser that is still open is cancelled and given 30 frames to go, so the second
        // method starts without it.
        if (auto* d = dialog())
            d->OnCancel();
        frames (30);
    }
}

TEST_F (Pads, ANewerImportWinsOverAnOlderOneStillLoading)
{
    TRAXELO_NEEDS (audiotest::canWriteMp3(), "a libsndfile that writes MP3");
    const auto slow = dir / "root" / "Music" / "slow.mp3";
    ASSERT_TRUE (audiotest::writeSound (slow, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100, 2, audiotest::testTone (44100, 2, 20.0)));
    const auto quick = write ("quick.wav", wavBytes (0.5));
    tunes->offlineBytesPerSecond = 64.0 * 1024;     // the MP3 takes several seconds to read
    eng->startTask (tunes->toCoroutine (slow.string()), pad);
    frames (10);
    EXPECT_TRUE (tunes->loading());
    // 32 MiB a second is about 559000 bytes a frame, and the half-second WAV has 88244.
    tunes->offlineBytesPerSecond = 32.0 * 1024 * 1024;   // the WAV reads within a frame
    eng->startTask (tunes->toCoroutine (quick), pad);
    frames (3);
    // The older import gave up: it neither shows its progress nor keeps reading.
    EXPECT_FALSE (tunes->loading());
    // Progress logged by the older import before it was overtaken is allowed; only lines from here
    // on count against it.
    lines.clear();
    frames (30);
    for (auto& l : lines)
        EXPECT_EQ (l.find ("progress"), std::string::npos) << l;
    ASSERT_NE (tunes->clip(), nullptr);
    EXPECT_EQ (tunes->clip()->name(), quick);
}

TEST_F (Pads, AStreamedImportShowsItsProgressUntilItCompletes)
{
    TRAXELO_NEEDS (audiotest::canWriteMp3(), "a libsndfile that writes MP3");
    const auto song = dir / "root" / "Music" / "song.mp3";
    ASSERT_TRUE (audiotest::writeSound (song, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100, 2, audiotest::testTone (44100, 2, 30.0)));
    // Slow enough for the reading to spread over many frames, so that several percentages can be
    // seen.
    tunes->offlineBytesPerSecond = 256.0 * 1024;
    std::vector<std::string> shown;
    eng->startTask (tunes->toCoroutine (song.string()), pad);
    for (int i = 0; i < 1200 && tunes->loading(); ++i)
    {
        // Looks before each frame, so the text shown right at the start is caught. Repeats are
        // dropped: 0%, 0%, 1% is kept as 0%, 1%.
        if (messenger->isShown() && (shown.empty() || shown.back() != messenger->text()))
            shown.push_back (messenger->text());
        frames (1);
    }
    ASSERT_NE (tunes->clip(), nullptr);
    EXPECT_NEAR (tunes->clip()->lengthSeconds(), 30.0, 0.1);
    ASSERT_GE (shown.size(), 3u);
    EXPECT_EQ (shown.front(), "progress: 0%");
    int last = -1;
    for (auto& s : shown)
    {
        // True only when the text begins with the prefix. The check is fatal because the next line
        // skips those 10 characters and reads a number: "progress: 42%" gives 42, as stoi stops at
        // the percent sign.
        ASSERT_EQ (s.rfind ("progress: ", 0), 0u) << s;
        const int pct = std::stoi (s.substr (10));
        // Starting from -1 lets 0 pass as the first value; after that each has to be higher than
        // the one before.
        EXPECT_GT (pct, last);
        // Completion ends the progress messages, so 100 is not shown.
        EXPECT_LT (pct, 100);
        last = pct;
        // The log words it differently from the screen: "progress %: 42" stands for "progress:
        // 42%".
        EXPECT_TRUE (logged ("progress %: " + std::to_string (pct)));
    }
}
