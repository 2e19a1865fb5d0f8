// The piano in a scripted performance of the program (`traxelo perform`): the tool button opens
// the panel, scripts press the keys by name, a slide and the hardware keys play them, the set
// button steps the sets and a preset load returns it to set 1, the help shows the key letters,
// and the rendered file holds the notes.
#include "fixture.h"

#include "content/checks.h"
#include "engine/host/headless.h"
#include "engine/host/hooks.h"
#include "screens/screens.h"
#include "support/needs.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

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

json widget (const json& tree, const std::string& name)
{
    const auto* o = findObject (tree["objects"], name);
    return o != nullptr && o->contains ("widget") ? (*o)["widget"] : json::object();
}

std::string textureOf (const json& tree, const std::string& name)
{
    const auto w = widget (tree, name);
    return w.contains ("texture") ? fs::path (w["texture"].get<std::string>()).filename().string() : "<none>";
}

json readJson (const fs::path& f)
{
    std::ifstream in (f);
    return json::parse (in);
}

bool perform (const std::string& script, const fs::path& dir)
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
    opts.renderTo = dir / "out.wav";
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
    return host.run (lines) == 0;
}
} // namespace

TEST (PianoPerformance, KeysSetsAndHelpInAScriptedPerformance)
{
    TRAXELO_NEEDS (pianotest::haveAssets(), "the generated assets");
    const testsupport::ScratchDir scratch ("traxelo-piano-perform");
    const auto& dir = scratch.path;
    const std::string d = dir.string() + "/";
    const std::string script =
        "0.3 click PianoButton\n"
        "0.5 down Key_C\n"
        "0.6 dump-tree " + d + "tree-held.json\n"
        "0.7 up Key_C\n"
        "0.8 dump-tree " + d + "tree-released.json\n"
        // A slide from E over F to G (one white key is 1/7 of the 560-unit keyboard, in pixels).
        "1.0 down Key_E\n"
        "1.1 drag Key_E 100 0 6\n"
        "1.3 dump-tree " + d + "tree-slid.json\n"
        "1.4 up Key_E\n"
        "1.6 key down w\n"
        "1.7 dump-tree " + d + "tree-key.json\n"
        "1.8 key up w\n"
        "2.0 click PianoPresetButton\n"
        "2.1 click PianoPresetButton\n"
        "2.2 dump-tree " + d + "tree-set3.json\n"
        "2.3 click KeyHelpButton\n"
        "2.4 dump-tree " + d + "tree-help.json\n"
        "2.4 dump-settings " + d + "settings-help.json\n"
        "2.5 click PresetButton\n"
        "2.7 dump-tree " + d + "tree-preset.json\n"
        "3.0 quit\n";
    ASSERT_TRUE (perform (script, dir));

    const auto held = readJson (dir / "tree-held.json");
    EXPECT_EQ (textureOf (held, "Key_C"), "key white left on");
    EXPECT_EQ (textureOf (held, "Key_D"), "key white middle off");
    EXPECT_EQ (textureOf (readJson (dir / "tree-released.json"), "Key_C"), "key white left off");
    const auto slid = readJson (dir / "tree-slid.json");
    EXPECT_EQ (textureOf (slid, "Key_E"), "key white right off");
    EXPECT_EQ (textureOf (slid, "Key_G"), "key white middle on");
    EXPECT_EQ (textureOf (readJson (dir / "tree-key.json"), "Key_C#"), "key black on");
    const auto set3 = readJson (dir / "tree-set3.json");
    const auto* button = findObject (set3["objects"], "PianoPresetButton");
    ASSERT_NE (button, nullptr);
    std::string number;
    for (const auto& c : (*button)["children"])
        if (c["name"] == "Label")
            number = c["widget"].value ("text", "");
    EXPECT_EQ (number, "3");
    EXPECT_EQ (readJson (dir / "settings-help.json")["Help"], 1);
    EXPECT_NEAR (widget (readJson (dir / "tree-help.json"), "Label_1").value ("alpha", 0.0), 1.0, 1e-6);
    EXPECT_EQ (widget (readJson (dir / "tree-help.json"), "Label_1").value ("text", ""), "A");
    const auto preset = readJson (dir / "tree-preset.json");
    button = findObject (preset["objects"], "PianoPresetButton");
    for (const auto& c : (*button)["children"])
        if (c["name"] == "Label")
            number = c["widget"].value ("text", "");
    EXPECT_EQ (number, "1");

    // Notes were heard: C, then E, F and G along the slide, and C# from its key.
    const auto out = checks::readWav (dir / "out.wav");
    ASSERT_TRUE (out.ok);
    std::vector<float> mono;
    for (long i = (long) (0.5 * out.rate); i < (long) (0.95 * out.rate); ++i)
        mono.push_back (out.at (i, 0));
    EXPECT_NEAR (checks::cents (checks::estimatePitch (mono, out.rate, 0.05), 261.63), 0.0, 5.0);
    EXPECT_GT (checks::peakDb (out), -30.0);
}
