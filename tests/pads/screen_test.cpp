// The pad engine on the program's own main screen, driven by a performance script through the
// headless host as `traxelo perform` runs it, with the factory presets: pads switch their rows
// with their textures and progress indicators, the preset button steps the presets with their
// names, the stutter button shows its state, a one-shot pad lights, a knob changes its pad's
// volume, and the rendered file holds sound.
#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/host/headless.h"
#include "engine/host/hooks.h"
#include "engine/ui/ui.h"
#include "pads/fill_amounter.h"
#include "pads/voice.h"
#include "screens/screens.h"
#include "support/needs.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;
using json = nlohmann::json;

const json* findObject (const json& list, const std::string& name)
{
    for (const auto& o : list)
    {
        if (o["name"] == name)
            return &o;
        if (const auto* found = findObject (o["children"], name))
            return found;
    }
    return nullptr;
}

struct Dumps
{
    fs::path dir;
    json tree (const std::string& at) const
    {
        std::ifstream in (dir / ("tree-" + at + ".json"));
        return json::parse (in);
    }
    json settings (const std::string& at) const
    {
        std::ifstream in (dir / ("settings-" + at + ".json"));
        return json::parse (in);
    }
};

std::string texture (const json& tree, const std::string& name)
{
    const auto* o = findObject (tree["objects"], name);
    if (o == nullptr || ! o->contains ("widget") || ! (*o)["widget"].contains ("texture"))
        return "<none>";
    const std::string t = (*o)["widget"]["texture"];
    return fs::path (t).filename().string();      // the texture's name without its folder
}

std::string text (const json& tree, const std::string& path)
{
    // "PresetButton/Label": the child Label of PresetButton.
    const auto slash = path.find ('/');
    const auto* parent = findObject (tree["objects"], path.substr (0, slash));
    if (parent == nullptr)
        return "<none>";
    for (const auto& c : (*parent)["children"])
        if (c["name"] == path.substr (slash + 1) && c.contains ("widget"))
            return c["widget"].value ("text", "<none>");
    return "<none>";
}

bool firstBarActive (const json& tree, const std::string& pad)
{
    const auto* o = findObject (tree["objects"], pad);
    return o != nullptr && ! (*o)["children"].empty() && (*o)["children"][0]["active"].get<bool>();
}

// Runs a performance script on the program's screens as `traxelo perform` does (rendering to
// DIR/out.wav if asked); `inspect` sees the engine after the last line, before it ends.
bool perform (const std::string& script, const fs::path& dir, bool render,
              const std::function<void (engine::Engine&)>& inspect = {}, int block = 256)
{
    engine::audio::installHostHooks();
    engine::ui::install();
    std::vector<engine::host::ScriptLine> lines;
    std::string error;
    if (! engine::host::parseScript (script, lines, error))
    {
        ADD_FAILURE() << error;
        return false;
    }
    engine::host::PerformOptions opts;
    if (render)
        opts.renderTo = dir / "out.wav";
    opts.block = block;
    opts.fresh = true;
    opts.dataDir = dir / "data";
    engine::EngineConfig cfg;
    cfg.dataDir = opts.dataDir;
    cfg.assetsDir = TRAXELO_ASSETS_DIR;
    cfg.freshSettings = true;
    cfg.logToFile = false;
    engine::Engine eng (cfg);
    screens::registerScreens (eng);
    engine::host::HeadlessHost host (eng, opts);
    engine::uiHooks().setScreenSize (eng, opts.width, opts.height);
    eng.settings().setInt ("mainTutor", 1);   // the tour seen: its overlay would cover the screen
    eng.loadScreen (0);
    const int status = host.run (lines);
    if (inspect)
        inspect (eng);
    return status == 0;
}

bool haveAssets() { return fs::exists (fs::path (TRAXELO_ASSETS_DIR) / "presets" / "0" / "A1.wav"); }

} // namespace

TEST (MainScreen, APerformanceOfPadsPresetsStutterOneShotsAndKnobs)
{
    TRAXELO_NEEDS (haveAssets(), "the generated assets");
    const testsupport::ScratchDir scratch ("traxelo-pads-screen");
    const auto& dir = scratch.path;
    const std::string d = dir.string() + "/";
    const std::string script =
        // The pad sound settings of an earlier run: A1 at half volume.
        "0 set int FirstSettings 1\n"
        "0 set float Volume_A1 0.5\n"
        "0.3 click A1\n"
        "0.3 click B2\n"
        "0.4 click S3\n"
        "0.5 dump-tree " + d + "tree-a.json\n"
        "0.6 click A2\n"
        "0.6 click B2\n"
        "0.8 dump-tree " + d + "tree-b.json\n"
        "0.8 dump-settings " + d + "settings-b.json\n"
        "1.0 down SyncButton\n"
        "1.2 dump-tree " + d + "tree-c.json\n"
        "1.2 dump-settings " + d + "settings-c.json\n"
        "1.3 up SyncButton\n"
        "1.5 click PresetButton\n"
        "1.7 dump-tree " + d + "tree-d.json\n"
        "1.7 dump-settings " + d + "settings-d.json\n"
        "1.9 down K_A1\n"
        "2.0 drag K_A1 0 40 4\n"
        "2.2 up K_A1\n"
        "2.3 dump-settings " + d + "settings-e.json\n"
        "2.5 quit\n";
    ASSERT_TRUE (perform (script, dir, true));
    const Dumps dumps { dir };

    const auto a = dumps.tree ("a");
    EXPECT_EQ (texture (a, "A1"), "pad A on");
    EXPECT_EQ (texture (a, "A2"), "pad A off");
    EXPECT_EQ (texture (a, "B2"), "pad B on");
    EXPECT_EQ (texture (a, "C1"), "pad C off");
    EXPECT_TRUE (firstBarActive (a, "A1"));
    EXPECT_FALSE (firstBarActive (a, "A2"));
    EXPECT_EQ (texture (a, "S3"), "oneshot on");
    EXPECT_TRUE (firstBarActive (a, "S3"));
    EXPECT_EQ (texture (a, "S4"), "oneshot off");
    EXPECT_EQ (text (a, "PresetButton/Label"), "Preset: Deep House");
    EXPECT_EQ (texture (a, "SyncButton"), "sync off");

    // A2 takes over row A, B2 switched off again.
    const auto b = dumps.tree ("b");
    const auto sb = dumps.settings ("b");
    EXPECT_EQ (texture (b, "A1"), "pad A off");
    EXPECT_EQ (texture (b, "A2"), "pad A on");
    EXPECT_EQ (texture (b, "B2"), "pad B off");
    EXPECT_FALSE (firstBarActive (b, "A1"));
    EXPECT_TRUE (firstBarActive (b, "A2"));
    EXPECT_FALSE (firstBarActive (b, "B2"));
    EXPECT_EQ (sb["A1"], 0);
    EXPECT_EQ (sb["A2"], 1);
    EXPECT_EQ (sb["B2"], 0);
    // The first-run defaults were not written over the kept settings.
    EXPECT_FLOAT_EQ (sb["Volume_A1"].get<float>(), 0.5f);

    const auto c = dumps.tree ("c");
    EXPECT_EQ (texture (c, "SyncButton"), "sync on");
    EXPECT_EQ (dumps.settings ("c")["sync"], 1);

    const auto dTree = dumps.tree ("d");
    EXPECT_EQ (text (dTree, "PresetButton/Label"), "Preset: Boom Bap");
    EXPECT_EQ (texture (dTree, "SyncButton"), "sync off");
    EXPECT_EQ (texture (dTree, "A2"), "pad A on");             // pads keep their states
    EXPECT_EQ (dumps.settings ("d")["preset"], 1);

    // The knob of A1 (its panel is hidden, so the host delivers the drag to the knob itself, in
    // UI units with y up as the router would): 40 pixels down on a 1280 x 720 screen are 60 UI
    // units down, which lowers A1's volume by 0.3 from the kept 0.5.
    const float volume = dumps.settings ("e")["Volume_A1"].get<float>();
    EXPECT_NEAR (volume, 0.2f, 1e-5);

    // The rendered file holds the performance's sound.
    std::ifstream wav (dir / "out.wav", std::ios::binary);
    std::vector<char> bytes ((std::istreambuf_iterator<char> (wav)), std::istreambuf_iterator<char>());
    ASSERT_GT (bytes.size(), 44u + 44100u * 4u * 2u);
    int peak = 0;
    for (std::size_t i = 44; i + 1 < bytes.size(); i += 2)
        peak = std::max (peak, std::abs ((int) (std::int16_t) ((std::uint8_t) bytes[i] | ((std::uint8_t) bytes[i + 1] << 8))));
    EXPECT_GT (peak, 3000);
}

TEST (MainScreen, KnobsOfTheOpenedKnobPanelTurnAndReturnByTouch)
{
    TRAXELO_NEEDS (haveAssets(), "the generated assets");
    // Until the panel switcher exists, the test opens the knob panel in the rows' place itself,
    // as the switcher will: the rows hidden, the knobs shown.
    engine::host::HeadlessHost::addCommand ("open-knob-panel", [] (engine::host::HeadlessHost& h, const engine::host::ScriptLine&, std::string&) {
        auto& e = h.engine();
        for (auto* row : e.findWithTag ("ABC"))
            engine::ui::setAlpha (*row, 0.0f);
        for (auto* o : e.findWithTag ("Volumes"))
            engine::ui::setAlpha (*o, 1.0f);
        return true;
    }, 0, 0);
    const testsupport::ScratchDir scratch ("traxelo-pads-knobs");
    const auto& dir = scratch.path;
    const std::string d = dir.string() + "/";
    const char* shots = std::getenv ("TRAXELO_SHOTS_DIR");
    // At 1280 x 720 a screen pixel is 1.5 UI units: 40 pixels up are 60 units, 0.3 of a knob.
    std::string script =
        "0.1 click A1\n"
        "0.3 open-knob-panel\n"
        "0.5 down K_A1\n"
        "0.5 drag K_A1 0 40 4\n"
        "0.7 up K_A1\n"
        "0.8 dump-settings " + d + "after-drag.json\n"
        "0.9 down K_B2\n"
        "0.9 drag K_B2 0 200 4\n"
        "1.1 up K_B2\n"
        "1.2 down K_C3\n"
        "1.2 drag K_C3 0 -100 4\n"
        "1.4 up K_C3\n"
        "1.5 dump-settings " + d + "after-drags.json\n";
    if (shots != nullptr)
        script += std::string ("1.6 screenshot ") + shots + "/pads-knobs.png\n";
    script +=
        "1.8 doubleclick K_A1\n"
        "2.0 doubleclick K_B2\n"
        "2.2 dump-settings " + d + "after-doubleclicks.json\n"
        "2.4 quit\n";
    float rowVolume = -1.0f, fillA1 = -1.0f;
    ASSERT_TRUE (perform (script, dir, false, [&] (engine::Engine& e) {
        rowVolume = pads::voiceOf (*e.find ("A")) != nullptr ? pads::voiceOf (*e.find ("A"))->volume() : -1.0f;
        if (auto* lights = e.find ("K_A1/Lights"))
            fillA1 = lights->getComponent<engine::ui::Sprite>()->fillAmount;
    }));
    auto settings = [&] (const char* name) { std::ifstream in (dir / name); return json::parse (in); };

    const auto drag = settings ("after-drag.json");
    EXPECT_NEAR (drag["Volume_A1"].get<float>(), 0.7f, 1e-5);   // dragged down by 0.3
    const auto drags = settings ("after-drags.json");
    EXPECT_FLOAT_EQ (drags["Volume_B2"].get<float>(), 0.0f);      // past the bottom: stops at 0
    EXPECT_FLOAT_EQ (drags["Volume_C3"].get<float>(), 1.0f);      // past the top: stops at 1
    // A double click returns a knob to the value it loaded at start.
    const auto back = settings ("after-doubleclicks.json");
    EXPECT_FLOAT_EQ (back["Volume_A1"].get<float>(), 1.0f);
    EXPECT_FLOAT_EQ (back["Volume_B2"].get<float>(), 1.0f);
    // A1 is row A's current pad: its voice followed the knob; the lit arc shows the value.
    EXPECT_FLOAT_EQ (rowVolume, 1.0f);
    EXPECT_FLOAT_EQ (fillA1, 1.0f);
}

TEST (MainScreen, TwoQuickDragsOnAKnobLeaveTheValueTheDragsSet)
{
    // Two drags of 20 pixels down, released within a double click's time: each is a drag, not a
    // click, so together they are no double click and the knob keeps what they set (0.7).
    TRAXELO_NEEDS (haveAssets(), "the generated assets");
    const testsupport::ScratchDir scratch ("traxelo-pads-two-drags");
    const auto& dir = scratch.path;
    const std::string script =
        "0.1 click A1\n"
        "0.3 click VolumeButton\n"
        "0.5 down K_A1\n"
        "0.5 drag K_A1 0 20 2\n"
        "0.55 up K_A1\n"
        "0.6 down K_A1\n"
        "0.6 drag K_A1 0 20 2\n"
        "0.65 up K_A1\n"
        "0.8 dump-settings " + (dir / "after.json").string() + "\n"
        "0.9 quit\n";
    ASSERT_TRUE (perform (script, dir, false));
    std::ifstream in (dir / "after.json");
    const auto after = json::parse (in);
    EXPECT_NEAR (after["Volume_A1"].get<float>(), 0.7f, 1e-5);
}

namespace
{
// The samples of a 16-bit stereo WAV file written by the program (after its 44-byte header).
std::vector<std::int16_t> wavSamples (const fs::path& file)
{
    std::ifstream in (file, std::ios::binary);
    std::vector<char> bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
    std::vector<std::int16_t> out;
    for (std::size_t i = 44; i + 1 < bytes.size(); i += 2)
        out.push_back ((std::int16_t) ((std::uint8_t) bytes[i] | ((std::uint8_t) bytes[i + 1] << 8)));
    return out;
}
} // namespace

TEST (MainScreen, FactoryLoopsStartedLateSoundAsLoopsStartedTogether)
{
    TRAXELO_NEEDS (haveAssets(), "the generated assets");
    // The same performance twice on the factory presets, rows entering one by one or all at once;
    // both then step the preset and stutter at the same moments.
    const std::string late = "0.2 click A1\n1.3 click B2\n2.7 click C3\n5.1 click D4\n7.9 click E1\n9.4 click F2\n";
    const std::string together = "0.2 click A1\n0.2 click B2\n0.2 click C3\n0.2 click D4\n0.2 click E1\n0.2 click F2\n";
    const std::string rest = "11.0 click PresetButton\n12.5 down SyncButton\n13.0 up SyncButton\n14.0 quit\n";
    const testsupport::ScratchDir scratchA ("traxelo-pads-late"), scratchB ("traxelo-pads-together");
    const auto &a = scratchA.path, &b = scratchB.path;
    ASSERT_TRUE (perform (late + rest, a, true));
    ASSERT_TRUE (perform (together + rest, b, true));
    const auto x = wavSamples (a / "out.wav"), y = wavSamples (b / "out.wav");
    ASSERT_EQ (x.size(), y.size());
    ASSERT_GT (x.size(), 44100u * 2u * 13u);

    // From a frame after F2's start on they agree to the last bit of the 16-bit output (a float
    // sum taken in another voice order may round one step the other way).
    const std::size_t from = (std::size_t) ((9.4 + 2.0 / 60.0) * 44100) * 2;
    int worst = 0;
    for (std::size_t n = from; n < x.size(); ++n)
        worst = std::max (worst, std::abs ((int) x[n] - (int) y[n]));
    EXPECT_LE (worst, 1);
    // Before it, the row that had not started yet is missing.
    int before = 0;
    for (std::size_t n = (std::size_t) (8.0 * 44100) * 2; n < (std::size_t) (9.0 * 44100) * 2; ++n)
        before = std::max (before, std::abs ((int) x[n] - (int) y[n]));
    EXPECT_GT (before, 1000);
}

TEST (MainScreen, TheRenderRunsOnTheScriptsClockAndAFactoryLoopPlaysAsItsFile)
{
    // Sample n of the render is virtual time n / rate: a press at t is first heard after t, by
    // no more than the wait for the next block, the limiter's look-ahead and the first frame of
    // a fade-in (which is 0). Then the loop is its file, bit for bit, at the clock's position.
    TRAXELO_NEEDS (haveAssets(), "the generated assets");
    const auto file = engine::audio::loadClipNow ((fs::path (TRAXELO_ASSETS_DIR) / "presets" / "0" / "A1.wav").string());
    ASSERT_NE (file.clip, nullptr) << file.error;
    ASSERT_EQ (file.clip->channels(), 2);
    ASSERT_EQ (file.clip->frequency(), 44100);
    for (const int block : { 64, 256, 1024 })
    {
        SCOPED_TRACE ("block " + std::to_string (block));
        const testsupport::ScratchDir scratch ("traxelo-pads-render-clock");
        const auto& dir = scratch.path;
        int latency = -1;
        ASSERT_TRUE (perform ("1 click A1\n2 click A1\n3 click S1\n4.5 quit\n", dir, true,
                              [&] (engine::Engine&) { latency = engine::audio::AudioSystem::instance().mixer().latencyFrames(); }, block));
        ASSERT_EQ (latency, 65);
        const auto pcm = wavSamples (dir / "out.wav");
        ASSERT_GE (pcm.size(), (std::size_t) (4.4 * 44100) * 2);
        auto firstHeard = [&] (double t) {
            const auto from = (std::size_t) std::llround (t * 44100);
            for (std::size_t n = from; 2 * n + 1 < pcm.size(); ++n)
                if (pcm[2 * n] != 0 || pcm[2 * n + 1] != 0)
                    return (long) (n - from);
            return -1L;
        };
        EXPECT_EQ (firstHeard (0.0), firstHeard (1.0) + 44100);        // silence before the press
        for (const double t : { 1.0, 3.0 })
        {
            const long heard = firstHeard (t);
            EXPECT_GE (heard, 1) << t;
            EXPECT_LE (heard, block + latency + 1) << t;
            const long wait = (long) ((std::llround (t * 44100) + block - 1) / block * block - std::llround (t * 44100));
            EXPECT_EQ (heard, wait + latency + 1) << t;
        }
        // From the end of A1's fade-in until it stops, the render is the file, bit for bit, from
        // the frame where the row entered on (found by its first eight frames).
        const auto at = (std::size_t) (44100 + firstHeard (1.0) + 64);
        const auto until = (std::size_t) (2 * 44100);
        const auto samples = file.clip->samples();
        const auto loopFrames = (std::size_t) file.clip->frames();
        auto pcmOf = [&] (std::size_t frame, std::size_t c) {
            return (std::int16_t) std::clamp (std::lrint (samples[(frame % loopFrames) * 2 + c] * 32768.0f), -32768L, 32767L);
        };
        std::size_t entered = loopFrames;
        for (std::size_t k = 0; k < loopFrames && entered == loopFrames; ++k)
        {
            bool same = true;
            for (std::size_t j = 0; j < 8 && same; ++j)
                same = pcm[2 * (at + j)] == pcmOf (k + j, 0) && pcm[2 * (at + j) + 1] == pcmOf (k + j, 1);
            if (same)
                entered = k;
        }
        ASSERT_LT (entered, loopFrames);
        std::size_t differ = 0;
        for (std::size_t n = at; n < until; ++n)
            for (std::size_t c = 0; c < 2; ++c)
                differ += pcm[2 * n + c] != pcmOf (entered + (n - at), c);
        EXPECT_EQ (differ, 0u);
    }
}
