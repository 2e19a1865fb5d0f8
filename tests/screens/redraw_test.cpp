// Drawing only what changed: the full main screen is played by a script (pads, a preset step,
// panel switches with their tweens, a knob drag, the recordings panel), and after every frame the
// areas the window would repaint are painted over the previous frame's pixels. The result must
// be the whole frame rendered afresh, pixel for pixel, while most frames repaint a small part of
// the screen.
#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/host/headless.h"
#include "engine/ui/render.h"
#include "engine/ui/ui.h"
#include "screens/screens.h"
#include "support/needs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;
namespace ui = engine::ui;

bool haveAssets() { return fs::exists (fs::path (TRAXELO_ASSETS_DIR) / "textures" / "orange"); }

// Pixels that differ between two images of one size (premultiplied ARGB compared as stored).
int differing (const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
    int n = 0;
    for (int y = 0; y < da.height; ++y)
        for (int x = 0; x < da.width; ++x)
            if (da.getPixelColour (x, y).getARGB() != db.getPixelColour (x, y).getARGB())
                ++n;
    return n;
}

void savePng (const juce::Image& img, const fs::path& file)
{
    juce::File f (file.string());
    f.deleteFile();
    juce::FileOutputStream out (f);
    juce::PNGImageFormat().writeImageToStream (img, out);
}

struct Run
{
    int frames = 0, compared = 0, mismatchedFrames = 0, firstMismatch = -1;
    std::vector<double> shares;         // part of the screen repainted, per frame
};

Run play (const std::string& script, int width, int height)
{
    static const bool installed = [] { engine::audio::installHostHooks(); ui::install(); return true; }();
    (void) installed;
    const auto dir = fs::temp_directory_path() / ("traxelo-redraw-" + std::to_string (::getpid()));
    fs::remove_all (dir);
    engine::host::PerformOptions opts;
    opts.dataDir = dir / "data";
    opts.storageRoots = { dir / "storage" };
    opts.fresh = true;
    opts.width = width;
    opts.height = height;
    std::vector<engine::host::ScriptLine> lines;
    std::string error;
    EXPECT_TRUE (engine::host::parseScript (script, lines, error)) << error;

    engine::EngineConfig cfg;
    cfg.dataDir = opts.dataDir;
    cfg.assetsDir = TRAXELO_ASSETS_DIR;
    cfg.storageRoots = opts.storageRoots;
    cfg.freshSettings = true;
    cfg.logToFile = false;
    engine::Engine e (cfg);
    e.app().screenWidth = width;
    e.app().screenHeight = height;
    screens::registerScreens (e);
    engine::host::HeadlessHost host (e, opts);
    ui::setScreenSize (e, width, height);

    Run run;
    ui::FrameDamage damage;
    juce::Image shown (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    const char* shots = std::getenv ("TRAXELO_SHOTS_DIR");
    e.addFrameEndHook ([&] {
        const auto& areas = damage.update (e, width, height);
        double painted = 0.0;
        for (auto& r : areas)
            painted += static_cast<double> (r.getWidth()) * r.getHeight();
        run.shares.push_back (painted / (static_cast<double> (width) * height));
        {
            juce::Graphics g (shown);
            g.reduceClipRegion (areas);
            ui::drawFrame (e, g, damage.frame());
        }
        // Every third frame (and each of the first ten) is checked against a whole frame.
        if (run.frames < 10 || run.frames % 3 == 0)
        {
            const auto full = ui::renderImage (e, width, height);
            ++run.compared;
            if (differing (shown, full) != 0)
            {
                if (run.firstMismatch < 0)
                {
                    run.firstMismatch = run.frames;
                    if (shots != nullptr)
                    {
                        savePng (shown, fs::path (shots) / "redraw-incremental.png");
                        savePng (full, fs::path (shots) / "redraw-full.png");
                    }
                }
                ++run.mismatchedFrames;
                shown = full.createCopy();      // go on from a correct picture
            }
        }
        ++run.frames;
    });
    e.settings().setInt ("mainTutor", 1);   // the tour seen: its overlay would cover the screen
    e.loadScreen (0);
    EXPECT_EQ (host.run (lines), 0);
    if (shots != nullptr)
        savePng (shown, fs::path (shots) / ("redraw-" + std::to_string (width) + "x" + std::to_string (height) + ".png"));
    std::error_code ec;
    fs::remove_all (dir, ec);
    return run;
}

// Presses, a preset step, tweened panel switches, a knob drag and the recordings panel.
const char* const performance = R"(
0.3 click A1
0.5 click B2
0.7 click D1
0.9 click S3
1.2 click PianoButton
1.9 click FXButton
2.4 click VolumeButton
2.9 down K_A1
2.95 drag K_A1 0 -60 6
3.1 up K_A1
3.3 click FXbtnsprt
3.6 down FXPad
3.65 drag FXPad 160 80 8
3.8 drag FXPad -40 -120 4
3.9 up FXPad
4.2 click FXbtnsprt
4.5 click PresetButton
5.2 click B2
5.4 click RecButton_Open
6.2 click RecClose
6.6 click ThemeButton
7.4 click PauseButton
7.8 click PauseOverlay
8.2 quit
)";
} // namespace

TEST (Redraw, RepaintingWhatChangedGivesTheWholeFrame)
{
    TRAXELO_NEEDS (haveAssets(), "the generated assets");
    for (auto [w, h] : { std::pair { 1280, 720 }, { 2400, 1080 } })
    {
        const auto run = play (performance, w, h);
        ASSERT_GT (run.frames, 400);
        EXPECT_EQ (run.mismatchedFrames, 0) << w << "x" << h << ": first at frame " << run.firstMismatch << " of " << run.compared << " compared";
        // The point of it: most frames repaint a small part of the screen.
        auto shares = run.shares;
        std::sort (shares.begin(), shares.end());
        EXPECT_LT (shares[shares.size() / 2], 0.2) << w << "x" << h;
        EXPECT_EQ (run.shares.front(), 1.0);        // the first frame is drawn whole
    }
}

TEST (Redraw, AScreenWhereNothingMovesRepaintsNothing)
{
    TRAXELO_NEEDS (haveAssets(), "the generated assets");
    const auto run = play ("3 quit\n", 1280, 720);
    ASSERT_GT (run.frames, 120);
    // After the opening (the screen's start-up tweens), frames repaint nothing.
    const auto tail = std::vector<double> (run.shares.end() - 30, run.shares.end());
    EXPECT_EQ (*std::max_element (tail.begin(), tail.end()), 0.0);
    EXPECT_EQ (run.mismatchedFrames, 0);
}
