/*
 * Drives a pad from two integers in the settings: one requests the file browser, the other
 * requests playback. Presses and engine messages mostly just write or check these integers, and
 * update compares them with the values it last acted on, so each change is handled once. A chosen
 * or exported file goes to toCoroutine, which loads it across frames and puts the clip into the
 * pad's voice. Imports end in iTunesClose, whose delayed iClose clears the open request again.
 */
#include "tracks/i_tunes.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/ui/ui.h"
#include "shell/app_analyti.h"
#include "recording/audio_listener_recorder.h"
#include "services/statora.h"
#include "tracks/ui_open_file_dialog.h"

#include <cmath>
#include <filesystem>
#include <fstream>

namespace tracks
{
namespace ui = engine::ui;
namespace fs = std::filesystem;

namespace
{
constexpr const char* microKey = "micro";
constexpr const char* emptySprite = "File icon off@2x";
constexpr double holdSeconds = 1.0;
constexpr double closeDelay = 1.0;

// A file address that names exactly this path: every byte outside the unreserved set is
// percent-encoded, so "%", "#" or "?" in a file name stay part of the name.
std::string fileAddress (const std::string& scheme, const std::string& path)
{
    static const char* hex = "0123456789ABCDEF";
    std::string p = path;
    std::error_code ec;
    // A relative path is made absolute first, because a file address has no working directory to
    // resolve it against.
    if (! p.empty() && p[0] != '/')
        p = fs::absolute (fs::path (p), ec).string();
    std::size_t from = 0;
    if (scheme == "file:///")
        while (from < p.size() && p[from] == '/')
            ++from;
    std::string out = scheme;
    for (std::size_t i = from; i < p.size(); ++i)
    {
        // The character tests need a non-negative value, and the shift below needs the plain byte:
        // 0xC3 gives the digits 12 and 3, written as "%C3".
        const auto c = static_cast<unsigned char> (p[i]);
        if (std::isalnum (c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~')
            out += static_cast<char> (c);
        else
        {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// The file can be opened for reading as a regular file (then a failed load is about its content).
bool readableFile (const std::string& path)
{
    // With an error code the check reports a missing or unreachable path as false instead of
    // throwing.
    std::error_code ec;
    if (! fs::is_regular_file (fs::path (path), ec))
        return false;
    std::ifstream in (path, std::ios::binary);
    return static_cast<bool> (in);
}

bool endsWith (const std::string& s, const std::string& tail)
{
    // The length test must come first; without it the unsigned subtraction would wrap for a string
    // shorter than the tail.
    return s.size() >= tail.size() && s.compare (s.size() - tail.size(), tail.size(), tail) == 0;
}

// Counts a running import for as long as the load task lives (it may be ended early).
struct LoadCount
{
    int& n;
    explicit LoadCount (int& c) : n (c) { ++n; }
    ~LoadCount() { --n; }
};
} // namespace

engine::audio::Voice* iTunes::voice() const
{
    auto* source = object().getComponent<engine::audio::AudioSource>();
    return source != nullptr ? &source->voice() : nullptr;
}

engine::audio::ClipPtr iTunes::clip() const
{
    auto* v = voice();
    return v != nullptr ? v->clip() : nullptr;
}

bool iTunes::recording() const
{
    auto* recorder = engine().findComponent<recording::AudioListenerRecorder>();
    return recorder != nullptr && recorder->recOutput.load();
}

// Both integers persist between runs, so they are cleared together with the copies update compares
// against. Otherwise a value left from an earlier run could open the browser or start the track at
// launch. The request key is built from the object's name here, so the object must have its final
// name by now.
void iTunes::awake()
{
    if (auto* sprite = object().getComponent<ui::Sprite>())
        sprite->setSprite (emptySprite);
    auto& prefs = engine().settings();
    prefs.setInt (object().name(), 0);
    fi = 0;
    s = "iTunes" + object().name();
    prefs.setInt (s, 0);
    fiTunes = 0;
    micTimer = 0.0f;
    object().onMessage ("fileWasExportedFromLibrary", [this] (const std::string& path) { fileWasExportedFromLibrary (path); });
    object().onMessage ("mediaPlayerCancelled", [this] (const std::string&) { mediaPlayerCancelled(); });
    object().onMessage ("mediaPlayerFinished", [this] (const std::string& a) { mediaPlayerFinished (a == "true" || a == "1"); });
}

void iTunes::onPress (bool pressed)
{
    auto& prefs = engine().settings();
    if (clip() == nullptr)
    {
        if (pressed && ! recording())
        {
            App_Analyti::InsertEvent ("biTunes");
            // While the "micro" setting is nonzero the press withdraws the request instead of
            // making one.
            prefs.setInt (s, prefs.getInt (microKey) == 0 ? 1 : 0);
        }
        return;
    }
    if (pressed)
    {
        // While a request is still set, a press on a loaded pad only withdraws it; playback is
        // toggled by the next press.
        if (prefs.getInt (s) != 0)
            prefs.setInt (s, 0);
        else
            prefs.setInt (object().name(), prefs.getInt (object().name()) == 1 ? 0 : 1);
        micTimer = static_cast<float> (engine().time());
    }
    isPressed_mic = pressed;
}

// The open request is handled before playback on purpose: a change of it clears the play flag, and
// the second half then sees that in the same frame, stops the voice and hides the indicator.
void iTunes::update()
{
    auto& prefs = engine().settings();
    const int request = prefs.getInt (s);
    if (request != fiTunes)
    {
        fiTunes = request;
        prefs.setInt (object().name(), 0);
        if (request == 1)
            goTunes();
        else
            prefs.setInt (s, 0);
    }

    const int play = prefs.getInt (object().name());
    if (play != fi)
    {
        fi = play;
        auto* v = voice();
        auto* indicator = object().child (0);
        if (play == 1)
        {
            // The end-of-track test below also finds a stopped voice at position 0, which is how a
            // voice that has not yet started looks. Requiring it to have been seen playing keeps a
            // fresh start from being taken for the end.
            heardPlaying = false;
            if (v != nullptr && v->clip() != nullptr)
                v->play();
            if (indicator != nullptr)
                indicator->setActive (true);
            // goTunes fills this data and it is emptied after sending, so the event goes out once
            // per opening of the browser, not at each start of the track.
            if (! App_Analyti::dataiTunes.empty())
            {
                App_Analyti::dataiTunes["iTunesPlay"] = "play";
                Statora::EventManager::Custom ("iTunesLoadPlay", App_Analyti::dataiTunes);
                App_Analyti::dataiTunes.clear();
            }
        }
        else
        {
            if (v != nullptr)
                v->stop();
            if (indicator != nullptr)
                indicator->setActive (false);
        }
        showFace();
    }
    else if (fi == 1)
    {
        // A track that played to its end shows as stopped, so the next press starts it again. A
        // voice at its end stops and rewinds to 0; a paused one (the pause control) keeps its
        // place and stays on, so that the resume plays it on from there.
        if (auto* v = voice(); v != nullptr && v->clip() != nullptr)
        {
            if (v->isPlaying())
                heardPlaying = true;
            else if (heardPlaying && v->position() <= 0.0)
                prefs.setInt (object().name(), 0);
        }
    }

    // A press at 10.0 s raises the request on the first frame after 11.0 s. The press itself has
    // already toggled playback; handling the request stops the track anyway. goTunes then clears
    // isPressed_mic, so a finger that stays down does not ask again.
    if (isPressed_mic && engine().time() - micTimer > holdSeconds && prefs.getInt (microKey) == 0 && ! recording())
        prefs.setInt (s, 1);
}

void iTunes::goTunes()
{
    if (auto* v = voice())
        v->stop();
    isPressed_mic = false;
    App_Analyti::dataiTunes.clear();
    App_Analyti::dataiTunes["iTunesOpen"] = "yes";
    ShowOpenFileDialog();
}

void iTunes::stopTunes()
{
    engine().settings().setInt (s, 0);
}

void iTunes::ShowOpenFileDialog()
{
    if (! fileDialog_prefab)
    {
        engine::log().warning ("iTunes " + object().name() + ": no file browser to open");
        return;
    }
    auto& dialogObject = fileDialog_prefab (engine());
    if (dialog_root != nullptr)
        dialogObject.setParent (dialog_root);
    auto* dialog = dialogObject.getComponent<UIOpenFileDialog>();
    if (dialog == nullptr)
        return;
    dialog->loadername = s;
    // The path is read when the selection is made and passed by value, so the task keeps its own
    // copy. The task is bound to the pad's object, not to the dialog, which may close while the
    // load is running.
    dialog->onFileSelected.add ([this, dialog] { engine().startTask (toCoroutine (dialog->filePath), &object()); });
}

void iTunes::show (const std::string& key, const std::string& exact)
{
    if (FadeMessanger == nullptr)
        return;
    auto& l10n = ui::localization (engine());
    FadeMessanger->Show (l10n.has (key) ? l10n.get (key) : exact);
}

// Common exit for a failed import: the user sees the translated text, or the exact one if there is
// no translation, the log gets its own text, and the request is closed. The voice's clip is left
// alone.
void iTunes::fail (const std::string& key, const std::string& exact, const std::string& logText)
{
    show (key, exact);
    engine::log().info (logText);
    iTunesClose();
}

// Loads the file a frame at a time. After each wait it checks whether a newer import has started,
// and if so leaves without touching the clip, the overlay or the request, which now belong to the
// newer one.
engine::Task iTunes::toCoroutine (std::string path)
{
    const LoadCount counting (activeLoads);
    // Each import takes the next number: if the first holds 1 and a second starts with 2, the
    // first finds 1 != 2 when it resumes and ends.
    const auto generation = ++loadGeneration;
    int shownPercent = -1;
    auto l10n = [this] (const std::string& key, const std::string& exact) {
        auto& l = ui::localization (engine());
        return l.has (key) ? l.get (key) : exact;
    };
    // Shows each whole percent of the load's progress once, as the reading reaches it.
    auto progressOf = [&] (const engine::audio::LoadJob& job) {
        // Rounded down: 0.427 and 0.429 both give 42, which is shown once. 100 is left out, since
        // the outcome follows at once.
        const int percent = static_cast<int> (std::floor (job.progress() * 100.0f));
        if (percent == shownPercent || percent >= 100)
            return;
        shownPercent = percent;
        if (FadeMessanger != nullptr)
            FadeMessanger->Show (l10n ("progress", "progress: ") + std::to_string (shownPercent) + "%");
        engine::log().info ("progress %: " + std::to_string (shownPercent));
    };

    engine::log().info ("StartCoroutine in Path: " + path);
    auto job = engine::audio::loadClipPaced (fileAddress ("file://", path), engine::audio::LoadMode::streamed, offlineBytesPerSecond);
    while (! job->done())
    {
        if (generation != loadGeneration)
            co_return;                      // a newer import on this pad took over
        progressOf (*job);
        co_await engine::nextFrame();
    }
    // Checked again because the job may finish during the same wait in which a newer import
    // starts; the loop then ends without reaching its own check.
    if (generation != loadGeneration)
        co_return;

    std::string error = job->error();
    // Tells a file that cannot be opened from one that cannot be decoded. Only the first is worth
    // a second address form; a readable file with an error goes on to the decoding failure below.
    const bool readable = readableFile (path);
    if (! error.empty() && ! readable)
    {
        // The file itself could not be read: try the other address form once.
        engine::log().info ("file:/// " + error);
        job = engine::audio::loadClipPaced (fileAddress ("file:///", path), engine::audio::LoadMode::streamed, offlineBytesPerSecond);
        while (! job->done())
        {
            if (generation != loadGeneration)
                co_return;
            progressOf (*job);
            co_await engine::nextFrame();
        }
        if (generation != loadGeneration)
            co_return;
        error = job->error();
        if (! error.empty())
            engine::log().info ("end " + error);
        if (! error.empty())
        {
            iTunesClose();
            show ("errorUnknown", "Unknown error");
            engine::log().info ("lasterror: " + error);
            iTunesClose();
            co_return;
        }
    }

    const auto dot = path.find_last_of ('.');
    // The extension only selects the failure message. A path without a dot gives an empty type and
    // so the general message.
    const std::string type = dot == std::string::npos ? std::string() : path.substr (dot + 1);
    const bool isWav = type == "wav";
    const auto loaded = error.empty() ? job->clip() : nullptr;
    if (loaded == nullptr || loaded->frames() <= 0)
    {
        // The file was read but holds no audio we can play.
        if (! error.empty())
            engine::log().info ("cannot decode " + path + ": " + error);
        if (isWav)
            fail ("errorInvalidAudio", "Invalid audio data", "Invalid audio data");
        else
            fail ("errorNoData", "No data in an audio file", path);
        co_return;
    }

    if (auto* v = voice())
        v->setClip (loaded->renamed (path));      // stopped: the next short press plays it
    // A press on the old clip may have set the play flag during the load. It is cleared so that
    // the pad does not show the new, stopped clip as playing.
    if (engine().settings().getInt (object().name()) == 1)
        engine().settings().setInt (object().name(), 0);
    ui::setAlpha (object(), 1.0f);
    // Called directly because update refreshes the face only when the play flag changes, and here
    // it is usually 0 already.
    showFace();
    iTunesClose();
}

void iTunes::showFace()
{
    if (face == nullptr)
        return;
    auto* w = face->getComponent<ui::TextureWidget>();
    if (w == nullptr)
        return;
    const bool loaded = clip() != nullptr;
    w->setAlpha (loaded ? 1.0f : 0.0f);
    // The texture follows the play flag, not the voice, so a paused track keeps its playing face.
    if (loaded)
        w->setTexture (engine().settings().getInt (object().name()) == 1 ? Tex_on : Tex_off);
}

// The request stays set for another second, until iClose runs. The delayed call is bound to the
// pad's object, as its lambda uses this.
void iTunes::iTunesClose()
{
    engine().invoke (closeDelay, [this] { iClose(); }, &object());
    if (FadeMessanger != nullptr)
        FadeMessanger->Off();
}

void iTunes::iClose()
{
    // update notices the change from 1 to 0 and also clears the play flag.
    engine().settings().setInt (s, 0);
    engine::log().info ("closing");
    if (FadeMessanger != nullptr)
    {
        auto& l = ui::localization (engine());
        FadeMessanger->setText (l.has ("closing") ? l.get ("closing") : "Closing...");
    }
}

void iTunes::fileWasExportedFromLibrary (const std::string& path)
{
    // An answer that arrives when no request is open, for instance after a press withdrew it, is
    // ignored.
    if (engine().settings().getInt (s) != 1)
        return;
    engine::log().info ("Was Exported to " + path);
    if (path.empty())
    {
        fail ("errorExport", "Could not export an audio file", "Could not export an audio file");
        return;
    }
    if (! endsWith (path, "mp3") && ! endsWith (path, "wav"))
    {
        fail ("errorFileType", "Select mp3 or WAV audio...", "Select mp3 or WAV audio...");
        return;
    }
    engine::log().info ("temp file was exported. going to load it now");
    engine().startTask (toCoroutine (path), &object());
}

void iTunes::mediaPlayerCancelled()
{
    if (FadeMessanger != nullptr)
    {
        FadeMessanger->On();
        FadeMessanger->Off();
    }
    iTunesClose();
}

// The result flag is not used: the request is closed however the player ended.
void iTunes::mediaPlayerFinished (bool)
{
    iTunesClose();
}

void iTunes::inittexture()
{
    ui::setAlpha (object(), engine().settings().getInt (object().name()) == 1 ? 1.0f : 0.5f);
}
} // namespace tracks
