// The spectrum grid on the program's main screen, run through the headless host as `traxelo
// perform` runs it: dark before anything plays, lit and moving while rows play, standing still
// while paused, moving again after the resume, and dark again once everything has stopped. The
// theme button recolours it.
#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/host/headless.h"
#include "engine/host/hooks.h"
#include "engine/ui/ui.h"
#include "screens/screens.h"
#include "shell/skins.h"
#include "visualizer/visualizer_init.h"
#include "support/needs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
namespace fs = std::filesystem;

bool haveAssets() { return fs::exists (fs::path (TRAXELO_ASSETS_DIR) / "presets" / "0" / "A1.wav"); }

// What the grid showed at one moment: every cell's alpha by [row][column], and one cell's colour.
struct Shown
{
    std::vector<std::vector<float>> alphas;
    engine::Colour firstCell;
    int rows = 0, columns = 0;
    bool templateActive = true;

    int lit() const
    {
        int n = 0;
        for (const auto& r : alphas)
            n += (int) std::count_if (r.begin(), r.end(), [] (float a) { return a >= 0.001f; });
        return n;
    }
    std::set<int> litRows() const
    {
        std::set<int> s;
        for (std::size_t y = 0; y < alphas.size(); ++y)
            if (std::any_of (alphas[y].begin(), alphas[y].end(), [] (float a) { return a >= 0.001f; }))
                s.insert ((int) y);
        return s;
    }
};
std::map<std::string, Shown>& shown()
{
    static std::map<std::string, Shown> s;
    return s;
}

// "grid LABEL": the grid as it is at the end of this frame, kept under LABEL.
void addGridCommand()
{
    engine::host::HeadlessHost::addCommand ("grid", [] (engine::host::HeadlessHost& h, const engine::host::ScriptLine& l, std::string&) {
        Shown s;
        auto* g = h.engine().findComponent<visualizer::VisualizerInit>();
        if (g != nullptr)
        {
            s.rows = g->rows();
            s.columns = g->columns();
            s.templateActive = g->Obj_to_clone != nullptr && g->Obj_to_clone->activeSelf();
            for (int y = 0; y < s.rows; ++y)
            {
                s.alphas.emplace_back();
                for (int x = 0; x < s.columns; ++x)
                {
                    auto* o = g->Obj_clone (y, x);
                    auto* w = o != nullptr ? o->getComponent<engine::ui::Sprite>() : nullptr;
                    s.alphas.back().push_back (w != nullptr ? w->alpha() : -1.0f);
                }
            }
            if (auto* o = g->Obj_clone (0, 0))
                s.firstCell = o->getComponent<engine::ui::Sprite>()->colour;
        }
        shown()[l.words[1]] = s;
        return true; }, 1, 1, true);
}

void perform (const fs::path& dir, const std::string& script)
{
    addGridCommand();
    engine::audio::installHostHooks();
    engine::ui::install();
    std::vector<engine::host::ScriptLine> lines;
    std::string error;
    ASSERT_TRUE (engine::host::parseScript (script, lines, error)) << error;
    engine::host::PerformOptions opts;
    opts.fresh = true;
    opts.dataDir = dir / "data";
    opts.storageRoots = { dir / "storage" };
    fs::create_directories (dir / "storage");
    engine::EngineConfig cfg;
    cfg.dataDir = opts.dataDir;
    cfg.assetsDir = TRAXELO_ASSETS_DIR;
    cfg.storageRoots = opts.storageRoots;
    cfg.freshSettings = true;
    cfg.logToFile = false;
    engine::Engine eng (cfg);
    screens::registerScreens (eng);
    engine::host::HeadlessHost host (eng, opts);
    engine::uiHooks().setScreenSize (eng, opts.width, opts.height);
    eng.settings().setInt ("mainTutor", 1);   // the tour seen: its overlay would cover the screen
    eng.loadScreen (0);
    EXPECT_EQ (host.run (lines), 0);
}
} // namespace

TEST (GridScreen, MovesWithTheMusicStandsStillWhilePausedAndGoesDarkInSilence)
{
    TRAXELO_NEEDS (haveAssets(), "the generated assets");
    const fs::path dir = fs::temp_directory_path() / ("traxelo-grid-" + std::to_string (::getpid()));
    shown().clear();
    perform (dir,
             "0.9 grid before\n"
             "1.0 click A1\n1.0 click B1\n1.0 click D1\n1.0 click F1\n"
             "2.00 grid playing1\n2.05 grid playing2\n2.10 grid playing3\n"
             "2.2 click PauseButton\n"
             "2.4 grid paused1\n3.0 grid paused2\n"
             "3.2 click PauseOverlay\n"
             "3.8 grid resumed\n"
             "4.0 click A1\n4.0 click B1\n4.0 click D1\n4.0 click F1\n"
             "12.0 grid quiet\n12.1 quit\n");
    fs::remove_all (dir);

    auto& s = shown();
    ASSERT_EQ (s.size(), 8u);
    // The main screen's grid: ten bands of 24 cells, built from the template, which is hidden.
    EXPECT_EQ (s["before"].rows, 10);
    EXPECT_EQ (s["before"].columns, 24);
    EXPECT_FALSE (s["before"].templateActive);
    EXPECT_EQ (s["before"].lit(), 0);

    // Playing: cells are lit in most bands, and they change from frame to frame.
    for (const char* label : { "playing1", "playing2", "playing3" })
    {
        EXPECT_GT (s[label].lit(), 10) << label;
        EXPECT_GE (s[label].litRows().size(), 6u) << label;
    }
    EXPECT_NE (s["playing1"].alphas, s["playing2"].alphas);
    EXPECT_NE (s["playing2"].alphas, s["playing3"].alphas);

    // Paused: the grid holds what it showed, lit.
    EXPECT_GT (s["paused1"].lit(), 10);
    EXPECT_EQ (s["paused1"].alphas, s["paused2"].alphas);
    // Resumed: moving again.
    EXPECT_GT (s["resumed"].lit(), 10);
    EXPECT_NE (s["resumed"].alphas, s["paused2"].alphas);
    // Everything stopped: the levels have fallen away.
    EXPECT_EQ (s["quiet"].lit(), 0);
}

TEST (GridScreen, TheThemeButtonRecoloursTheCells)
{
    TRAXELO_NEEDS (haveAssets(), "the generated assets");
    const fs::path dir = fs::temp_directory_path() / ("traxelo-grid-theme-" + std::to_string (::getpid()));
    shown().clear();
    perform (dir, "0.5 grid orange\n0.6 click ThemeButton\n0.8 grid green\n0.9 click ThemeButton\n1.1 grid back\n1.2 quit\n");
    fs::remove_all (dir);
    auto& s = shown();
    // The first column has the theme colour, dimmed in the outermost band.
    const float b = visualizer::VisualizerInit::rowBrightness (0, 10, 0.45f);
    for (const auto& [label, c] : { std::pair { "orange", shell::orangeColour() }, std::pair { "green", shell::greenColour() },
                                    std::pair { "back", shell::orangeColour() } })
    {
        EXPECT_NEAR (s[label].firstCell.r, b * c.r, 1e-5f) << label;
        EXPECT_NEAR (s[label].firstCell.g, b * c.g, 1e-5f) << label;
        EXPECT_NEAR (s[label].firstCell.b, b * c.b, 1e-5f) << label;
    }
}
