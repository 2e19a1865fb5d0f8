// The pause control on the program's main screen, rendered through the headless host as
// `traxelo perform --mic-input` runs it. Two runs of one performance (rows A and C, microphone
// pad M1 playing what it recorded, M2 recording, a mix recording): one pauses for a second and
// resumes, the other does not. The paused run is silent from the pause on, and after the resume
// it sounds exactly as the other run, shifted by the pause's length; its recording holds the same
// sound without the paused stretch. The same holds with a user track pad playing a loaded track.
#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/host/headless.h"
#include "engine/host/hooks.h"
#include "engine/ui/ui.h"
#include "mic/microphoner.h"
#include "pads/voice.h"
#include "pads/loading_script.h"
#include "pause/pauser.h"
#include "screens/screens.h"
#include "tracks/i_tunes.h"
#include "visualizer/mini_visualizer.h"
#include "support/needs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
namespace fs = std::filesystem;
constexpr int rate = 44100;
constexpr std::size_t fade = 64;     // the audio engine's declick fade on a pause and a resume, frames

bool haveAssets() { return fs::exists (fs::path (TRAXELO_ASSETS_DIR) / "presets" / "0" / "A1.wav"); }

// A sine of amplitude 0.5 (1 kHz: the microphone's input) as a mono 32-bit float WAV file.
void writeTone (const fs::path& path, double seconds, double hz = 1000.0)
{
    std::vector<float> mono ((std::size_t) (seconds * rate));
    for (std::size_t i = 0; i < mono.size(); ++i)
        mono[i] = 0.5f * (float) std::sin (2.0 * M_PI * hz * (double) i / rate);
    std::ofstream out (path, std::ios::binary);
    auto u32 = [&] (std::uint32_t v) { out.write (reinterpret_cast<const char*> (&v), 4); };
    auto u16 = [&] (std::uint16_t v) { out.write (reinterpret_cast<const char*> (&v), 2); };
    const auto bytes = (std::uint32_t) (mono.size() * 4);
    out.write ("RIFF", 4);
    u32 (36 + bytes);
    out.write ("WAVEfmt ", 8);
    u32 (16);
    u16 (3);
    u16 (1);
    u32 ((std::uint32_t) rate);
    u32 ((std::uint32_t) rate * 4);
    u16 (4);
    u16 (32);
    out.write ("data", 4);
    u32 (bytes);
    out.write (reinterpret_cast<const char*> (mono.data()), bytes);
}

// Interleaved stereo samples of a WAV file.
std::vector<float> samplesOf (const fs::path& file)
{
    auto r = engine::audio::loadClipNow (file.string());
    if (r.clip == nullptr)
        return {};
    return std::vector<float> (r.clip->samples().begin(), r.clip->samples().end());
}

struct Seen
{
    std::map<std::string, float> bars;          // the right edge of "Up" on pads A1, S1, M1 and L1
    bool paused = false, m1Playing = false, m2Recording = false, aPlaying = false, shotPlaying = false;
    bool trackLoaded = false, trackPlaying = false;     // the user track pad L1
    double trackPosition = -1.0;
};
std::map<std::string, Seen>& seen()
{
    static std::map<std::string, Seen> s;
    return s;
}

// "see LABEL": the state of the pause and of a few pads now, kept under LABEL.
void addSeeCommand()
{
    engine::host::HeadlessHost::addCommand ("see", [] (engine::host::HeadlessHost& h, const engine::host::ScriptLine& l, std::string&) {
        auto& e = h.engine();
        Seen s;
        if (auto* o = e.find ("PauseOverlay"))
            if (auto* p = o->getComponent<pausing::pauser>())
                s.paused = p->paused();
        auto playing = [&] (const char* name) {
            auto* o = e.find (name);
            auto* v = o != nullptr ? pads::voiceOf (*o) : nullptr;
            return v != nullptr && v->isPlaying();
        };
        s.m1Playing = playing ("M1");
        s.aPlaying = playing ("A");
        s.shotPlaying = playing ("S1");
        if (auto* o = e.find ("M2"))
            if (auto* r = o->getComponent<mic::Microphoner>())
                s.m2Recording = r->recording;
        auto bar = [&] (const char* name) {
            auto* o = e.find (name);
            auto* up = o != nullptr ? o->find ("Bar/Up") : nullptr;
            auto* w = up != nullptr ? up->getComponent<engine::ui::Sprite>() : nullptr;
            return w != nullptr ? w->rightAnchor.relative : -1.0f;
        };
        for (const char* pad : { "A1", "S1", "M1", "L1" })
            s.bars[pad] = bar (pad);
        if (auto* o = e.find ("L1"))
            if (auto* t = o->getComponent<tracks::iTunes>(); t != nullptr && t->voice() != nullptr)
            {
                s.trackLoaded = t->voice()->clip() != nullptr;
                s.trackPlaying = t->voice()->isPlaying();
                s.trackPosition = t->voice()->position();
            }
        seen()[l.words[1]] = s;
        return true; }, 1, 1, true);
}

struct Rendered
{
    std::vector<float> out, rec;
};

// Runs the script on the main screen; `track`, when given, is put in the storage root (the top
// folder of the file browser) as "track.wav" for a user track pad to load.
Rendered perform (const fs::path& dir, const std::string& script, const fs::path& track = {})
{
    fs::create_directories (dir / "storage");
    if (! track.empty())
        fs::copy_file (track, dir / "storage" / "track.wav", fs::copy_options::overwrite_existing);
    writeTone (dir / "tone.wav", 30.0);
    addSeeCommand();
    engine::audio::installHostHooks();
    engine::ui::install();
    std::vector<engine::host::ScriptLine> lines;
    std::string error;
    EXPECT_TRUE (engine::host::parseScript (script, lines, error)) << error;
    engine::host::PerformOptions opts;
    opts.renderTo = dir / "out.wav";
    opts.micInput = dir / "tone.wav";
    opts.fresh = true;
    opts.dataDir = dir / "data";
    opts.storageRoots = { dir / "storage" };
    engine::EngineConfig cfg;
    cfg.dataDir = opts.dataDir;
    cfg.assetsDir = TRAXELO_ASSETS_DIR;
    cfg.storageRoots = opts.storageRoots;
    cfg.freshSettings = true;
    cfg.logToFile = false;
    {
        engine::Engine eng (cfg);
        screens::registerScreens (eng);
        engine::host::HeadlessHost host (eng, opts);
        engine::uiHooks().setScreenSize (eng, opts.width, opts.height);
        eng.settings().setInt ("mainTutor", 1);   // the tour seen: its overlay would cover the screen
        eng.loadScreen (0);
        EXPECT_EQ (host.run (lines), 0);
    }
    Rendered r;
    r.out = samplesOf (dir / "out.wav");
    for (const auto& e : fs::recursive_directory_iterator (dir / "storage"))
        if (e.path().extension() == ".wav" && e.path().filename() != "track.wav")
        {
            EXPECT_TRUE (r.rec.empty()) << "one recording only: " << e.path();
            r.rec = samplesOf (e.path());
        }
    return r;
}

bool silent (const std::vector<float>& s, std::size_t from, std::size_t to)
{
    for (std::size_t i = from; i < to && i < s.size(); ++i)
        if (s[i] != 0.0f)
            return false;
    return true;
}

// The first frame at or after `from` where the two channels are not zero (stereo frames).
std::size_t soundFrom (const std::vector<float>& s, std::size_t from)
{
    for (std::size_t f = from; 2 * f + 1 < s.size(); ++f)
        if (s[2 * f] != 0.0f || s[2 * f + 1] != 0.0f)
            return f;
    return s.size() / 2;
}
std::size_t silenceFrom (const std::vector<float>& s, std::size_t from)
{
    for (std::size_t f = from; 2 * f + 1 < s.size(); ++f)
        if (silent (s, 2 * f, 2 * f + 2 * 64))
            return f;
    return s.size() / 2;
}

// The first frame at or after `from` where two renders differ (by more than `tolerance`).
std::size_t firstDifference (const std::vector<float>& x, const std::vector<float>& y, std::size_t from, float tolerance = 0.0f)
{
    for (std::size_t i = 2 * from; i < x.size() && i < y.size(); ++i)
        if (std::abs (x[i] - y[i]) > tolerance)
            return i / 2;
    return std::min (x.size(), y.size()) / 2;
}

// Frames [a, a + n) of x against [b, b + n) of y: the largest difference.
float largestDifference (const std::vector<float>& x, std::size_t a, const std::vector<float>& y, std::size_t b, std::size_t n)
{
    float d = 0.0f;
    for (std::size_t i = 0; i < 2 * n; ++i)
        d = std::max (d, std::abs (x[2 * a + i] - y[2 * b + i]));
    return d;
}
} // namespace

TEST (PauseScreen, PauseAndResumeInPhaseWithARecording)
{
    TRAXELO_NEEDS (haveAssets(), "the generated assets");
    const fs::path dir = fs::temp_directory_path() / ("traxelo-pause-" + std::to_string (::getpid()));
    const std::string common =
        "0.5 click M1\n"             // M1 records the microphone for a second
        "1.5 click M1\n"
        "2.0 click A1\n"
        "2.0 click C2\n"
        "2.2 click M1\n"             // M1 plays what it recorded
        "2.3 click RecButton_Rec\n"  // the mix recording runs
        "2.4 click M2\n";            // M2 records
    seen().clear();
    const Rendered plain = perform (dir / "plain", common + "5.0 see plain\n5.5 click RecButton_Rec\n6.0 quit\n");
    const Rendered paused = perform (dir / "paused", common +
        "2.6 click PauseButton\n"
        "2.7 see paused\n"
        "2.8 message PauseOverlay AllStop\n"   // a second pause while paused changes nothing
        "3.6 click PauseOverlay\n"
        "3.7 see resumed\n"
        "3.8 click PauseOverlay\n"  // nor does a second resume
        "6.0 see later\n"
        "6.5 click RecButton_Rec\n7.0 quit\n");
    fs::remove_all (dir);
    ASSERT_FALSE (plain.out.empty());
    ASSERT_FALSE (paused.out.empty());

    auto& s = seen();
    EXPECT_TRUE (s["paused"].paused);
    EXPECT_FALSE (s["paused"].m1Playing);
    EXPECT_FALSE (s["paused"].m2Recording);       // the pause ended M2's recording
    EXPECT_FALSE (s["resumed"].paused);
    EXPECT_TRUE (s["resumed"].m1Playing);
    EXPECT_TRUE (s["resumed"].aPlaying);
    EXPECT_FALSE (s["resumed"].m2Recording);      // and the resume does not restart it
    EXPECT_TRUE (s["plain"].m2Recording);

    // The pause is served on the fixed step after the click at 2.6 s: the output fades out over
    // the engine's short declick fade and is silent until the click at 3.6 s resumes it.
    const std::size_t pausedAt = firstDifference (paused.out, plain.out, 0);
    const std::size_t silentAt = silenceFrom (paused.out, pausedAt);
    const std::size_t resumedAt = soundFrom (paused.out, silentAt);
    EXPECT_GT (pausedAt, (std::size_t) (2.6 * rate));
    EXPECT_LT (pausedAt, (std::size_t) (2.65 * rate));
    EXPECT_LE (silentAt - pausedAt, fade);
    EXPECT_GT (resumedAt, (std::size_t) (3.6 * rate));
    EXPECT_LT (resumedAt, (std::size_t) (3.65 * rate));
    // After the fades the paused run is the plain one shifted by the pause's length, to the frame.
    const std::size_t after = (std::size_t) (1.3 * rate);      // up to 5.0 s in the plain run
    EXPECT_LT (largestDifference (paused.out, resumedAt + fade, plain.out, pausedAt + fade, after), 1e-6f)
        << "paused at frame " << pausedAt << ", resumed at " << resumedAt;

    // One file, the same sound without the paused stretch: the paused run's recording is the
    // plain run's, frame for frame, but for the declick dip where the pause and the resume meet.
    ASSERT_FALSE (plain.rec.empty());
    ASSERT_FALSE (paused.rec.empty());
    const std::size_t recPausedAt = firstDifference (paused.rec, plain.rec, 0);
    const std::size_t recBackAt = recPausedAt + 3 * fade;
    EXPECT_GT (recPausedAt, (std::size_t) (0.25 * rate));
    const std::size_t n = std::min (plain.rec.size(), paused.rec.size()) / 2;
    EXPECT_GT (n, recBackAt + 2 * rate);
    EXPECT_LT (largestDifference (paused.rec, recBackAt, plain.rec, recBackAt, n - recBackAt), 1e-6f)
        << "recording paused at " << recPausedAt;
}

// A one-shot sounding at the pause stays paused after the resume; the rows come back.
TEST (PauseScreen, AOneShotStaysPausedAfterTheResume)
{
    TRAXELO_NEEDS (haveAssets(), "the generated assets");
    const fs::path dir = fs::temp_directory_path() / ("traxelo-pause-shot-" + std::to_string (::getpid()));
    seen().clear();
    const Rendered r = perform (dir, "0.5 click FXButton\n1.0 click A1\n1.0 click S1\n1.05 see before\n"
                                     "1.1 click PauseButton\n1.3 see paused\n1.5 click PauseOverlay\n1.6 see resumed\n2.0 quit\n");
    fs::remove_all (dir);
    auto& s = seen();
    EXPECT_TRUE (s["before"].shotPlaying);
    EXPECT_TRUE (s["paused"].paused);
    EXPECT_FALSE (s["paused"].shotPlaying);
    EXPECT_FALSE (s["paused"].aPlaying);
    EXPECT_FALSE (s["resumed"].shotPlaying);
    EXPECT_TRUE (s["resumed"].aPlaying);
    ASSERT_FALSE (r.out.empty());
    EXPECT_TRUE (silent (r.out, (std::size_t) (2 * 1.2 * rate), (std::size_t) (2 * 1.45 * rate)));
}

// A user track loaded through the file browser into L1 plays beside row A. The pause silences
// it with the rows from the next fixed step and keeps its position; the resume plays it on from
// there, and the render after the resume is the render without the pause, shifted by its length.
TEST (PauseScreen, AUserTrackPausesAndComesBackInPhase)
{
    TRAXELO_NEEDS (haveAssets(), "the generated assets");
    const fs::path dir = fs::temp_directory_path() / ("traxelo-pause-track-" + std::to_string (::getpid()));
    fs::create_directories (dir);
    writeTone (dir / "track.wav", 12.0, 441.0);
    // The browser names each entry by its whole path, which holds the run's folder.
    auto script = [&] (const std::string& run, const std::string& rest) {
        return "0.2 click A1\n"
               "0.5 click L1\n"                                    // the browser opens on the storage root
               "1.0 click \"" + (dir / run / "storage" / "track.wav").string() + "\"\n"
               "2.0 click L1\n"                                    // the loaded track plays
               "2.5 see playing\n" + rest;
    };
    seen().clear();
    const Rendered plain = perform (dir / "plain", script ("plain", "5.5 quit\n"), dir / "track.wav");
    const Rendered paused = perform (dir / "paused", script ("paused",
        "2.6 click PauseButton\n"
        "2.7 see paused\n"
        "3.5 see still\n"
        "3.6 click PauseOverlay\n"
        "3.7 see resumed\n"
        "6.5 quit\n"), dir / "track.wav");
    fs::remove_all (dir);
    ASSERT_FALSE (plain.out.empty());
    ASSERT_FALSE (paused.out.empty());

    auto& s = seen();
    ASSERT_TRUE (s["playing"].trackLoaded);
    EXPECT_TRUE (s["playing"].trackPlaying);
    EXPECT_TRUE (s["playing"].aPlaying);
    EXPECT_TRUE (s["paused"].paused);
    EXPECT_FALSE (s["paused"].trackPlaying);
    EXPECT_GT (s["paused"].trackPosition, 0.5);
    EXPECT_EQ (s["still"].trackPosition, s["paused"].trackPosition);   // held where it stopped
    EXPECT_TRUE (s["resumed"].trackPlaying);
    EXPECT_TRUE (s["resumed"].aPlaying);
    EXPECT_GT (s["resumed"].trackPosition, s["paused"].trackPosition);

    const std::size_t pausedAt = firstDifference (paused.out, plain.out, 0);
    const std::size_t silentAt = silenceFrom (paused.out, pausedAt);
    const std::size_t resumedAt = soundFrom (paused.out, silentAt);
    EXPECT_GT (pausedAt, (std::size_t) (2.6 * rate));
    EXPECT_LT (pausedAt, (std::size_t) (2.65 * rate));
    EXPECT_LE (silentAt - pausedAt, fade);
    EXPECT_GT (resumedAt, (std::size_t) (3.6 * rate));
    EXPECT_LT (resumedAt, (std::size_t) (3.65 * rate));
    const std::size_t after = (std::size_t) (2.0 * rate);
    EXPECT_LT (largestDifference (paused.out, resumedAt + fade, plain.out, pausedAt + fade, after), 1e-6f)
        << "paused at frame " << pausedAt << ", resumed at " << resumedAt;
}

// Everything at once: rows A and C, the one-shot S6, microphone pad M1 playing what it recorded,
// M2 recording, a track playing on L1 and a mix recording. The pause silences it all from the
// fixed step after the click; the resume brings the rows and the top pads back in phase, and once
// the part of S6 that the pause cut off has died away in the unpaused render (the one-shot stays
// paused), the two renders are the same, shifted by the pause's length. The recording is one file.
TEST (PauseScreen, EverythingAtOncePausesAtTheNextFixedStepAndComesBackInPhase)
{
    TRAXELO_NEEDS (haveAssets(), "the generated assets");
    const fs::path dir = fs::temp_directory_path() / ("traxelo-pause-all-" + std::to_string (::getpid()));
    fs::create_directories (dir);
    writeTone (dir / "track.wav", 12.0, 441.0);
    auto script = [&] (const std::string& run, const std::string& rest) {
        return "0.1 click L1\n"
               "0.3 click \"" + (dir / run / "storage" / "track.wav").string() + "\"\n"
               "1.0 click M1\n"             // M1 records the microphone for a second
               "2.0 click M1\n"
               "2.0 click A1\n"
               "2.0 click C2\n"
               "2.2 click M1\n"             // M1 plays what it recorded
               "2.25 click L1\n"            // the track plays
               "2.3 click RecButton_Rec\n"
               "2.4 click M2\n"             // M2 records
               "2.5 click S6\n"             // a one-shot of half a second
               "2.55 see before\n" + rest;
    };
    seen().clear();
    const Rendered plain = perform (dir / "plain", script ("plain", "5.5 click RecButton_Rec\n6.0 quit\n"), dir / "track.wav");
    const Rendered paused = perform (dir / "paused", script ("paused",
        "2.6 click PauseButton\n"
        "2.7 see paused\n"
        "3.6 click PauseOverlay\n"
        "3.7 see resumed\n"
        "6.5 click RecButton_Rec\n7.0 quit\n"), dir / "track.wav");
    fs::remove_all (dir);
    ASSERT_FALSE (plain.out.empty());
    ASSERT_FALSE (paused.out.empty());
    EXPECT_FALSE (paused.rec.empty());

    auto& s = seen();
    EXPECT_TRUE (s["before"].aPlaying);
    EXPECT_TRUE (s["before"].m1Playing);
    EXPECT_TRUE (s["before"].m2Recording);
    EXPECT_TRUE (s["before"].trackPlaying);
    EXPECT_TRUE (s["paused"].paused);
    EXPECT_FALSE (s["paused"].aPlaying);
    EXPECT_FALSE (s["paused"].m1Playing);
    EXPECT_FALSE (s["paused"].m2Recording);
    EXPECT_FALSE (s["paused"].trackPlaying);
    EXPECT_TRUE (s["resumed"].aPlaying);
    EXPECT_TRUE (s["resumed"].m1Playing);
    EXPECT_TRUE (s["resumed"].trackPlaying);
    EXPECT_FALSE (s["resumed"].m2Recording);

    // With this many voices the two runs of one process may mix them in another order, which
    // flips the last bit of a 16-bit sample now and then; the renders are compared to 3 bits.
    const float lastBits = 3.0f / 32768.0f;
    const std::size_t pausedAt = firstDifference (paused.out, plain.out, 0, lastBits);
    const std::size_t silentAt = silenceFrom (paused.out, pausedAt);
    const std::size_t resumedAt = soundFrom (paused.out, silentAt);
    EXPECT_GT (pausedAt, (std::size_t) (2.6 * rate));
    EXPECT_LT (pausedAt, (std::size_t) (2.65 * rate));
    EXPECT_LE (silentAt - pausedAt, fade);
    EXPECT_TRUE (silent (paused.out, 2 * silentAt, 2 * (std::size_t) (3.6 * rate)));
    EXPECT_GT (resumedAt, (std::size_t) (3.6 * rate));
    EXPECT_LT (resumedAt, (std::size_t) (3.65 * rate));
    // In the unpaused render the rest of S6 that the pause cut off, with its tail through the
    // effects, has died away 1.4 s after the pause.
    const std::size_t shotGone = (std::size_t) (1.4 * rate);
    EXPECT_LT (largestDifference (paused.out, resumedAt + shotGone, plain.out, pausedAt + shotGone, (std::size_t) (1.2 * rate)), lastBits)
        << "paused at frame " << pausedAt << ", resumed at " << resumedAt;
}

// A playing pad's bar grows with its position; a paused one stands still. The same for a loop
// pad and a one-shot, a user track pad playing a loaded track and a microphone pad playing what
// it recorded: each case starts its pads at 1.0 s.
TEST (PadBars, ABarFollowsItsVoice)
{
    TRAXELO_NEEDS (haveAssets(), "the generated assets");
    const fs::path dir = fs::temp_directory_path() / ("traxelo-bars-" + std::to_string (::getpid()));
    fs::create_directories (dir);
    writeTone (dir / "track.wav", 6.0, 441.0);
    struct Case
    {
        std::string what, start;
        std::vector<std::string> pads;
        bool track = false;
    };
    const std::vector<Case> cases {
        { "loop", "0.5 click FXButton\n1.0 click A1\n1.0 click S1\n", { "A1", "S1" } },
        // The browser names each entry by its whole path, which holds the run's folder.
        { "track", "0.2 click L1\n0.5 click \"" + (dir / "track" / "storage" / "track.wav").string() + "\"\n1.0 click L1\n", { "L1" }, true },
        { "mic", "0.1 click M1\n0.9 click M1\n1.0 click M1\n", { "M1" } },   // M1 records the microphone, then plays it
    };
    for (const auto& c : cases)
    {
        seen().clear();
        perform (dir / c.what, c.start + "1.1 see early\n1.3 see later\n1.35 click PauseButton\n1.5 see paused\n1.7 see still\n2.0 quit\n",
                 c.track ? dir / "track.wav" : fs::path());
        auto& s = seen();
        for (const auto& pad : c.pads)
        {
            SCOPED_TRACE (c.what + ": " + pad);
            EXPECT_GT (s["early"].bars[pad], 0.0f);
            EXPECT_GT (s["later"].bars[pad], s["early"].bars[pad]);
            EXPECT_EQ (s["still"].bars[pad], s["paused"].bars[pad]);
        }
    }
    fs::remove_all (dir);
}

TEST (PadBars, ProgressIsTheShareOfTheClip)
{
    struct Case { double position, length, share; };
    for (const auto& c : std::vector<Case> { { 0.0, 2.0, 0.0 }, { 0.5, 2.0, 0.25 }, { 2.0, 2.0, 1.0 }, { 3.0, 2.0, 1.0 },
                                             { 0.5, 0.0, -1.0 }, { 0.0, -1.0, -1.0 } })
        EXPECT_DOUBLE_EQ (visualizer::MiniVisualizer::progress (c.position, c.length), c.share) << c.position << " of " << c.length;
}

TEST (Language, CodeFromTheSystemLanguage)
{
    const std::vector<std::pair<std::string, std::string>> cases {
        { "German", "DE" }, { "Russian", "RU" }, { "French", "FR" }, { "Spanish", "SP" }, { "Italian", "IT" },
        { "Polish", "PO" }, { "Portuguese", "PO" }, { "Chinese", "CN" }, { "ChineseSimplified", "CN" },
        { "ChineseTraditional", "CN" }, { "Japanese", "JP" }, { "English", "EN" }, { "Unknown", "UN" } };
    for (const auto& [name, code] : cases)
        EXPECT_EQ (pads::LoadingScript::languageCode (name), code) << name;
}
