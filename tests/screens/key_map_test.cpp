// The key map and the MIDI note map on the full main screen, played by a script: several keys
// held at once, notes through the same path as a MIDI input, the piano's keys left to the piano
// while its panel is open, the transport keys, and keys whose target is covered or hidden.
#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/host/headless.h"
#include "engine/ui/ui.h"
#include "piano/key_table.h"
#include "screens/key_map.h"
#include "screens/screens.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <set>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;

bool haveAssets() { return fs::exists (fs::path (TRAXELO_ASSETS_DIR) / "textures" / "orange"); }

struct Played
{
    std::map<double, nlohmann::json> settings;      // "dump T": time -> settings
    std::map<double, nlohmann::json> trees;         // "tree T": time -> the screen's objects
};

const nlohmann::json* findObject (const nlohmann::json& n, const std::string& name)
{
    if (n.is_object() && n.value ("name", std::string()) == name)
        return &n;
    const nlohmann::json* kids = nullptr;
    if (n.is_array())
        kids = &n;
    else if (n.is_object())
        for (const char* k : { "children", "objects", "roots" })
            if (n.contains (k))
                kids = &n[k];
    if (kids != nullptr)
        for (const auto& c : *kids)
            if (auto* f = findObject (c, name))
                return f;
    return nullptr;
}

std::string textureOf (const nlohmann::json& tree, const std::string& name)
{
    auto* o = findObject (tree, name);
    return o != nullptr && o->contains ("widget") ? (*o)["widget"].value ("texture", std::string()) : std::string();
}

// Runs `script` (its dumps named by time) and returns every dump.
Played play (const std::string& script)
{
    static const bool installed = [] { engine::audio::installHostHooks(); engine::ui::install(); return true; }();
    (void) installed;
    const auto dir = fs::temp_directory_path() / ("traxelo-keys-" + std::to_string (::getpid()));
    fs::remove_all (dir);
    fs::create_directories (dir);
    std::string text;
    std::vector<std::pair<double, bool>> dumps;     // time, a tree
    std::istringstream in (script);
    for (std::string line; std::getline (in, line);)
    {
        const bool tree = line.rfind ("tree ", 0) == 0;
        if (line.rfind ("dump ", 0) == 0 || tree)
        {
            dumps.emplace_back (std::stod (line.substr (5)), tree);
            text += line.substr (5) + (tree ? " dump-tree " : " dump-settings ")
                    + (dir / ("s" + std::to_string (dumps.size()) + ".json")).string() + "\n";
        }
        else
            text += line + "\n";
    }
    engine::host::PerformOptions opts;
    opts.dataDir = dir / "data";
    opts.storageRoots = { dir / "storage" };
    opts.fresh = true;
    std::vector<engine::host::ScriptLine> lines;
    std::string error;
    EXPECT_TRUE (engine::host::parseScript (text, lines, error)) << error;
    engine::EngineConfig cfg;
    cfg.dataDir = opts.dataDir;
    cfg.assetsDir = TRAXELO_ASSETS_DIR;
    cfg.storageRoots = opts.storageRoots;
    cfg.freshSettings = true;
    cfg.logToFile = false;
    Played out;
    {
        engine::Engine e (cfg);
        screens::registerScreens (e);
        engine::host::HeadlessHost host (e, opts);
        engine::ui::setScreenSize (e, 1280, 720);
        e.settings().setInt ("mainTutor", 1);   // the tour seen: its overlay would cover the screen
        e.loadScreen (0);
        EXPECT_EQ (host.run (lines), 0);
    }
    for (std::size_t i = 0; i < dumps.size(); ++i)
    {
        std::ifstream f (dir / ("s" + std::to_string (i + 1) + ".json"));
        (dumps[i].second ? out.trees : out.settings)[dumps[i].first] = nlohmann::json::parse (f, nullptr, false);
    }
    std::error_code ec;
    fs::remove_all (dir, ec);
    return out;
}

int pad (const nlohmann::json& s, const std::string& name) { return s.contains (name) ? s[name].get<int>() : 0; }
} // namespace

TEST (KeyMap, EveryTargetHasOneKeyAndOneNote)
{
    std::set<int> keys, notes;
    std::set<std::string> targets;
    for (const auto& b : screens::keyBindings)
    {
        EXPECT_TRUE (keys.insert (b.key).second) << b.target;
        // The audio settings have a key and no note (a MIDI controller plays, it does not set up).
        if (b.target != "AudioButton")
            EXPECT_TRUE (notes.insert (b.note).second) << b.target;
        else
            EXPECT_EQ (b.note, -1);
        EXPECT_TRUE (targets.insert (std::string (b.target)).second) << b.target;
    }
    for (char row : std::string ("ABCDEF"))
        for (int k = 1; k <= 4; ++k)
            EXPECT_EQ (targets.count (std::string (1, row) + std::to_string (k)), 1u);
    for (int k = 1; k <= 12; ++k)
        EXPECT_EQ (targets.count ("S" + std::to_string (k)), 1u);
    for (const char* t : { "PauseButton", "RecButton_Rec", "PresetButton", "AudioButton" })
        EXPECT_EQ (targets.count (t), 1u) << t;
    // The keys the piano does not use stay with the map while its panel is open.
    int free = 0;
    for (const auto& b : screens::keyBindings)
        free += piano::isPianoKey (b.key) ? 0 : 1;
    EXPECT_GE (free, 27);
}

TEST (KeyMap, KeysAndNotesPlayThePadsSeveralAtOnce)
{
    if (! haveAssets())
        GTEST_SKIP() << "no generated assets";
    const auto p = play (
        "0.3 key down 1\n0.3 key down 2\n0.3 key down 3\n"      // three keys go down together
        "0.4 key up 1\n0.4 key up 2\n0.4 key up 3\n"
        "dump 0.5\n"
        "0.6 midi on 41\n0.7 midi off 41\n"                       // B2 by its note
        "0.8 midi on 56 0\n"                                      // velocity 0 is a note-off: nothing
        "dump 0.9\n"
        "1.0 key down z\n1.0 midi on 59\n1.1 key up z\n1.1 midi off 59\n"    // A4 and F4
        "dump 1.2\n"
        "1.3 quit\n");
    const auto& a = p.settings.at (0.5);
    EXPECT_EQ (pad (a, "A1"), 1);
    EXPECT_EQ (pad (a, "B1"), 1);
    EXPECT_EQ (pad (a, "C1"), 1);
    EXPECT_EQ (pad (a, "D1"), 0);
    const auto& b = p.settings.at (0.9);
    EXPECT_EQ (pad (b, "B2"), 1);
    EXPECT_EQ (pad (b, "B1"), 0);      // one pad of a row at a time
    EXPECT_EQ (pad (b, "F1"), 0);
    const auto& c = p.settings.at (1.2);
    EXPECT_EQ (pad (c, "A4"), 1);
    EXPECT_EQ (pad (c, "F4"), 1);
    EXPECT_EQ (pad (c, "A1"), 0);
}

TEST (KeyMap, ThePianosKeysBelongToThePianoWhileItsPanelIsOpen)
{
    if (! haveAssets())
        GTEST_SKIP() << "no generated assets";
    const auto p = play (
        "0.3 click PianoButton\n"
        "1.0 key down a\n1.1 key up a\n"        // the piano's C, not A3
        "1.2 key down w\n1.3 key up w\n"        // the piano's C#, not B2
        "1.4 key down 1\n1.5 key up 1\n"        // not the piano's: A1
        "1.6 midi on 46\n1.7 midi off 46\n"     // notes stay the map's: C3
        "dump 1.8\n"
        "2.0 click FXButton\n"                  // the one-shots again: the piano's panel closes
        "2.6 key down a\n2.7 key up a\n"        // the map's again: A3
        "dump 2.8\n"
        "3 quit\n");
    const auto& open = p.settings.at (1.8);
    EXPECT_EQ (pad (open, "A3"), 0);
    EXPECT_EQ (pad (open, "B2"), 0);
    EXPECT_EQ (pad (open, "A1"), 1);
    EXPECT_EQ (pad (open, "C3"), 1);
    const auto& closed = p.settings.at (2.8);
    EXPECT_EQ (pad (closed, "A3"), 1);
    EXPECT_EQ (pad (closed, "A1"), 0);      // its row's other pad goes off
}

TEST (KeyMap, TheTransportKeysAndACoveredTarget)
{
    if (! haveAssets())
        GTEST_SKIP() << "no generated assets";
    const auto p = play (
        "0.3 key down tab\n0.4 key up tab\n"                // preset
        "dump 1.0\n"
        "1.1 key down enter\n1.2 key up enter\n"            // record
        "tree 1.5\n"
        "1.6 key down enter\n1.7 key up enter\n"            // stop: the recordings panel opens
        "tree 2.2\n"
        "2.3 key down 1\n2.4 key up 1\n"                    // the panel covers the pads: nothing
        "2.5 midi on 36\n2.6 midi off 36\n"                 // nor by its note
        "dump 2.8\n"
        "2.9 quit\n");
    EXPECT_EQ (p.settings.at (1.0).value ("preset", 0), 1);
    EXPECT_EQ (textureOf (p.trees.at (1.5), "RecButton_Rec"), "record on");
    EXPECT_EQ (textureOf (p.trees.at (2.2), "RecButton_Rec"), "record off");
    EXPECT_EQ (pad (p.settings.at (2.8), "A1"), 0);
}
