// The microphone on the program's main screen, through the headless host as `traxelo perform
// --mic-input` runs it, with a 1 kHz tone as the microphone: a pad records 3.5 s, holds exactly
// that, plays it to its end and stops on a press, records anew when held, stops by itself at
// 20 s; it plays through the chosen effect and into a recording of the mix; the reset stops it;
// the app's pause keeps what was recorded; a sampler pad records and plays.
//
// With TRAXELO_SHOTS_DIR set, screenshots of the pads recording, holding a sound and playing are
// written there (docs/screenshots is made so).
#include "fixture.h"

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/host/headless.h"
#include "engine/host/hooks.h"
#include "engine/ui/ui.h"
#include "pads/voice.h"
#include "screens/screens.h"
#include "support/needs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>

namespace
{
namespace fs = std::filesystem;
using namespace mictest;

struct PadState
{
    std::int64_t frames = -1;       // the pad's sound, -1 without one
    int frequency = 0;
    bool playing = false, recording = false;
    engine::audio::Group group = engine::audio::Group::master;
    int setting = 0, micro = 0;
};
std::map<std::string, PadState>& notes()
{
    static std::map<std::string, PadState> n;
    return n;
}

// "note NAME LABEL": what the pad NAME looks like now, kept under LABEL.
void addNoteCommand()
{
    engine::host::HeadlessHost::addCommand ("note", [] (engine::host::HeadlessHost& h, const engine::host::ScriptLine& l, std::string&) {
        auto* o = h.engine().find (l.words[1]);
        PadState p;
        if (o != nullptr)
            if (auto* v = pads::voiceOf (*o))
            {
                p.frames = v->clip() != nullptr ? v->clip()->frames() : -1;
                p.frequency = v->clip() != nullptr ? v->clip()->frequency() : 0;
                p.playing = v->isPlaying();
                p.group = v->group();
            }
        if (auto* r = o != nullptr ? o->getComponent<mic::Microphoner>() : nullptr)
            p.recording = r->recording;
        if (auto* s = h.engine().findComponent<mic::LAFM_MainScr>(); s != nullptr && o != nullptr && s->Obj_target == o)
            p.recording = s->isRecording_sv;
        p.setting = h.engine().settings().getInt (l.words[1]);
        p.micro = h.engine().settings().getInt ("micro");
        notes()[l.words[2]] = p;
        return true; }, 2, 2, true);
}

bool haveAssets() { return fs::exists (fs::path (TRAXELO_ASSETS_DIR) / "presets" / "0" / "A1.wav"); }

// Seconds of output (from `from` seconds on) whose 10 ms windows hold the tone.
double toneFrom (const std::vector<float>& left, double from)
{
    std::size_t at = (std::size_t) (from * rate);
    const std::size_t start = at;
    while (at + 441 <= left.size() && rms (left.data() + at, 441) > 0.05)
        at += 441;
    return (double) (at - start) / rate;
}
bool silentOver (const std::vector<float>& left, double from, double to)
{
    for (auto at = (std::size_t) (from * rate); at + 441 <= (std::size_t) (to * rate) && at + 441 <= left.size(); at += 441)
        if (rms (left.data() + at, 441) > 0.01)
            return false;
    return true;
}
// The left channel of a WAV file.
std::vector<float> leftOf (const fs::path& file)
{
    auto r = engine::audio::loadClipNow (file.string());
    std::vector<float> left;
    if (r.clip == nullptr)
        return left;
    const auto s = r.clip->samples();
    for (std::size_t i = 0; i < s.size(); i += (std::size_t) r.clip->channels())
        left.push_back (s[i]);
    return left;
}
} // namespace

TEST (MicScreen, MicrophonePadsAndSamplerOnTheMainScreen)
{
    TRAXELO_NEEDS (haveAssets(), "the generated assets");
    const fs::path dir = fs::temp_directory_path() / ("traxelo-mic-screen-" + std::to_string (::getpid()));
    fs::create_directories (dir / "storage");
    writeWav (dir / "tone.wav", tone (25.0));
    const char* shots = std::getenv ("TRAXELO_SHOTS_DIR");
    auto shot = [&] (double t, const char* name) {
        return shots == nullptr ? std::string()
                                : std::to_string (t) + " screenshot " + (fs::path (shots) / name).string() + "\n";
    };
    const std::string script =
        "0.5 click M1\n" + shot (3.9, "mic-recording.png") +
        "4.0 click M1\n"
        "4.1 note M1 recorded\n" + shot (4.5, "mic-holding.png") +
        "5.0 click M1\n" + shot (6.0, "mic-playing.png") +
        "8.9 note M1 after-play\n"
        "9.0 click M1\n"
        "10.0 click M1\n"
        "11.0 down M1\n"
        "12.5 up M1\n"
        "13.0 note M1 held\n"
        "14.0 click M1\n"
        "14.1 note M1 anew\n"
        "15.0 click M2\n"
        "34.98 note M2 at-20s\n"
        "35.0 note M2 past-20s\n"
        // The effect chain routes the microphone pads with the other pads.
        "36.0 click FXbtnsprt\n"
        "36.5 click FXFilter\n"
        "37.0 note M1 filter\n"
        "37.2 click FXFilter\n"
        "37.4 click FXbtnsprt\n"
        // A recording of the mix while the pad plays.
        "38.0 click RecButton_Rec\n"
        "38.5 click M1\n"
        "40.5 click RecButton_Rec\n"
        "40.8 click RecClose\n"
        // The reset stops a playing pad.
        "41.0 click M1\n"
        "41.5 click ResetButton\n"
        "42.0 note M1 reset\n"
        // The app goes to the background while M3 records, and comes back.
        "43.0 click M3\n"
        "44.0 app pause\n"
        "44.1 note M3 paused\n"
        "44.5 app resume\n"
        // A sampler pad (the reset closed the one-shot pads' panel, which holds them): released
        // empty it records, a press finishes, a tap plays.
        "44.8 click FXButton\n"
        "45.0 click Sampler1\n" + shot (46.5, "sampler-recording.png") +
        "47.0 click Sampler1\n"
        "47.5 note Sampler1 sampled\n"
        "48.0 click Sampler1\n" + shot (48.5, "sampler-playing.png") +
        "48.5 note Sampler1 playing\n"
        "49.0 quit\n";

    addNoteCommand();
    notes().clear();
    engine::audio::installHostHooks();
    engine::ui::install();
    std::vector<engine::host::ScriptLine> lines;
    std::string error;
    ASSERT_TRUE (engine::host::parseScript (script, lines, error)) << error;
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
        ASSERT_EQ (host.run (lines), 0);
    }
    auto& n = notes();

    // 3.5 s of frames at 44.1 kHz, exactly.
    EXPECT_EQ (n["recorded"].frames, 154350);
    EXPECT_EQ (n["recorded"].frequency, 44100);
    EXPECT_FALSE (n["recorded"].recording);
    EXPECT_EQ (n["recorded"].micro, 0);
    // Played once through, then the pad went off by itself.
    EXPECT_FALSE (n["after-play"].playing);
    EXPECT_EQ (n["after-play"].setting, 0);
    // Held more than a second: recording anew (the press at 11.0 had toggled the sound on).
    EXPECT_TRUE (n["held"].recording);
    EXPECT_FALSE (n["held"].playing);
    EXPECT_EQ (n["held"].micro, 1);
    EXPECT_FALSE (n["anew"].recording);
    EXPECT_NEAR ((double) n["anew"].frames / 44100, 14.0 - 12.0, 0.05);
    // The time limit.
    EXPECT_TRUE (n["at-20s"].recording);
    EXPECT_FALSE (n["past-20s"].recording);
    EXPECT_EQ (n["past-20s"].frames, 882000);
    EXPECT_EQ (n["filter"].group, engine::audio::Group::filter);
    EXPECT_EQ (n["reset"].setting, 0);
    EXPECT_FALSE (n["reset"].playing);
    EXPECT_FALSE (n["paused"].recording);
    EXPECT_NEAR ((double) n["paused"].frames / 44100, 1.0, 0.02);
    EXPECT_EQ (n["paused"].micro, 0);
    EXPECT_FALSE (n["sampled"].recording);
    EXPECT_NEAR ((double) n["sampled"].frames / 44100, 2.0, 0.02);
    EXPECT_TRUE (n["playing"].playing);

    // What the listener heard: output frame n is virtual time n / rate, and what a frame does is
    // heard from the next block on.
    const auto heard = leftOf (dir / "out.wav");
    ASSERT_GT (heard.size(), (std::size_t) 45 * rate);
    const double lag = 256.0 / rate;
    EXPECT_TRUE (silentOver (heard, 0.0, 5.0 + lag - 0.01));                // recording is silent
    EXPECT_NEAR (toneFrom (heard, 5.0 + lag + 0.005), 3.5, 0.03);          // the whole recording
    EXPECT_TRUE (silentOver (heard, 8.55 + lag, 9.0 + lag - 0.01));
    EXPECT_NEAR (toneFrom (heard, 9.0 + lag + 0.005), 1.0, 0.03);          // until the press
    EXPECT_TRUE (silentOver (heard, 10.05 + lag, 11.0 + lag - 0.01));
    EXPECT_TRUE (silentOver (heard, 41.55 + lag, 43.0));                   // after the reset

    // The recording of the mix holds the pad's sound (the filter is off again).
    std::vector<fs::path> wavs;
    for (const auto& e : fs::recursive_directory_iterator (dir / "storage"))
        if (e.path().extension() == ".wav")
            wavs.push_back (e.path());
    ASSERT_EQ (wavs.size(), 1u);
    const auto mix = leftOf (wavs[0]);
    ASSERT_GT (mix.size(), (std::size_t) (2.3 * rate));
    EXPECT_TRUE (silentOver (mix, 0.0, 0.45));
    EXPECT_NEAR (toneFrom (mix, 0.55), 1.9, 0.1);

    if (! HasFailure())
    {
        std::error_code ec;
        fs::remove_all (dir, ec);
    }
}
