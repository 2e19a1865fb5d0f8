// The renderer: PNG screenshots without a display, positions at any screen size, depth order,
// panel alpha, clipping, tinting, rotation and text (including a fallback font for CJK).
#include "ui_fixture.h"
#include "support/needs.h"
#include "support/scratch_dir.h"

#include <fstream>
#include <unistd.h>

using namespace uitest;

namespace
{
std::uint32_t rgb (std::uint32_t argb) { return argb & 0xffffffu; }

ui::TextureWidget& solid (World& w, const std::string& name, float x, float y, float wd, float h, engine::Colour c, int depth = 0,
                          SceneObject* parent = nullptr)
{
    auto& t = w.widget<ui::TextureWidget> (name, x, y, wd, h, parent);
    t.setTexture (ui::Texture::solid (name, 4, 4, c));
    t.depth = depth;
    return t;
}

// Counts pixels brighter than black inside a box of the image.
int ink (const ui::RenderedImage& img, int x0, int y0, int x1, int y1)
{
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (rgb (img.at (x, y)) != 0)
                ++n;
    return n;
}
} // namespace

TEST (Render, ScreenshotWritesAPngOfTheRequestedSize)
{
    World w;
    solid (w, "Red", 0, 0, 400, 400, { 1, 0, 0, 1 });
    const testsupport::ScratchDir scratch ("traxelo-ui-shot");
    const auto& dir = scratch.path;
    struct Case { int w, h; bool ok; };
    for (auto c : { Case { 1280, 720, true }, Case { 2400, 1080, true }, Case { 0, 720, false }, Case { 100000, 10, false } })
    {
        const auto file = dir / ("shot-" + std::to_string (c.w) + ".png");
        EXPECT_EQ (ui::screenshot (w.e, file, c.w, c.h), c.ok) << c.w;
        if (! c.ok)
            continue;
        std::ifstream in (file, std::ios::binary);
        unsigned char head[24] = {};
        in.read (reinterpret_cast<char*> (head), sizeof head);
        ASSERT_EQ (in.gcount(), 24);
        EXPECT_EQ (head[1], 'P');
        EXPECT_EQ (head[2], 'N');
        EXPECT_EQ (head[3], 'G');
        const auto be = [&] (int at) { return (head[at] << 24) | (head[at + 1] << 16) | (head[at + 2] << 8) | head[at + 3]; };
        EXPECT_EQ (be (16), c.w);
        EXPECT_EQ (be (20), c.h);
    }
    // The screenshot leaves the screen size as it was.
    EXPECT_EQ (ui::screenWidth (w.e), 1920);
}

TEST (Render, PositionsFollowTheScreenScale)
{
    World w;
    solid (w, "Red", -480, 0, 400, 400, { 1, 0, 0, 1 });     // left half
    solid (w, "Blue", 480, 270, 200, 200, { 0, 0, 1, 1 });   // upper right
    struct Case { int w, h; };
    for (auto c : { Case { 1920, 1080 }, Case { 1280, 720 }, Case { 2400, 1080 } })
    {
        const auto img = ui::renderPixels (w.e, c.w, c.h);
        const float s = std::min (c.w / 1920.0f, c.h / 1080.0f);
        auto at = [&] (float x, float y) { return rgb (img.at (static_cast<int> (c.w / 2 + x * s), static_cast<int> (c.h / 2 - y * s))); };
        EXPECT_EQ (at (-480, 0), 0xff0000u) << c.w;
        EXPECT_EQ (at (480, 270), 0x0000ffu) << c.w;
        EXPECT_EQ (at (0, 0), 0u) << c.w;
        EXPECT_EQ (at (-480, 250), 0u) << c.w;                // above the red box
    }
}

TEST (Render, DepthOrderPanelsAndAlpha)
{
    World w;
    // Three boxes at one place: the highest depth is on top.
    solid (w, "Low", -600, 0, 100, 100, { 1, 0, 0, 1 }, 1);
    solid (w, "High", -600, 0, 100, 100, { 0, 1, 0, 1 }, 7);
    solid (w, "Mid", -600, 0, 100, 100, { 0, 0, 1, 1 }, 3);
    // A panel of depth 5 draws above everything outside it, whatever the widget depths.
    solid (w, "Outside", -200, 0, 100, 100, { 1, 0, 0, 1 }, 99);
    auto& panel = w.widget<ui::Panel> ("Panel", 0, 0, 10, 10);
    panel.panelDepth = 5;
    solid (w, "Inside", -200, 0, 100, 100, { 0, 1, 0, 1 }, 0, &panel.object());
    // A hidden panel hides its subtree; a half-transparent one blends it.
    auto& hidden = w.widget<ui::Panel> ("Hidden", 0, 0, 10, 10);
    hidden.setAlpha (0.0f);
    solid (w, "Gone", 200, 0, 100, 100, { 1, 1, 1, 1 }, 0, &hidden.object());
    auto& half = w.widget<ui::Panel> ("Half", 0, 0, 10, 10);
    half.setAlpha (0.5f);
    solid (w, "Grey", 600, 0, 100, 100, { 1, 1, 1, 1 }, 0, &half.object());
    const auto img = ui::renderPixels (w.e, 1920, 1080);
    EXPECT_EQ (rgb (img.at (960 - 600, 540)), 0x00ff00u);
    EXPECT_EQ (rgb (img.at (960 - 200, 540)), 0x00ff00u);
    EXPECT_EQ (rgb (img.at (960 + 200, 540)), 0u);
    const auto grey = rgb (img.at (960 + 600, 540));
    EXPECT_NEAR (static_cast<int> (grey & 0xff), 128, 2);
}

// The renderer keeps resampled and tinted copies of the art it drew. A texture let go and a new
// one made in its place (a theme change, a reload) draws the new one, tinted or not.
TEST (Render, ANewTextureInTheOldOnesPlaceDrawsItsOwnPixels)
{
    World w;
    auto& plain = solid (w, "Plain", -300, 0, 200, 200, { 1, 1, 1, 1 });
    auto& tinted = solid (w, "Tinted", 300, 0, 200, 200, { 1, 1, 1, 1 });
    tinted.colour = { 1.0f, 1.0f, 0.0f, 1.0f };          // no blue
    const engine::Colour colours[] = { { 1, 0, 0, 1 }, { 0, 1, 0, 1 }, { 0, 0, 1, 1 }, { 1, 1, 1, 1 }, { 0, 1, 1, 1 } };
    for (int round = 0; round < 3; ++round)
        for (const auto& c : colours)
        {
            const auto u8 = [] (float v) { return static_cast<std::uint32_t> (v * 255.0f); };
            const std::uint32_t want = (u8 (c.r) << 16) | (u8 (c.g) << 8) | u8 (c.b);
            plain.setTexture (ui::Texture::solid ("art", 4, 4, c));     // the old texture goes
            tinted.setTexture (ui::Texture::solid ("art", 4, 4, c));
            const auto img = ui::renderPixels (w.e, 1920, 1080);
            EXPECT_EQ (rgb (img.at (960 - 300, 540)), want) << "round " << round;
            EXPECT_EQ (rgb (img.at (960 + 300, 540)), want & 0xffff00u) << "round " << round;
        }
}

TEST (Render, ClippingTintRotationAndDrawRegion)
{
    World w;
    auto& clip = w.widget<ui::Panel> ("Clip", -600, 0, 200, 200);
    clip.clipping = true;
    solid (w, "Wide", 0, 0, 600, 100, { 1, 1, 1, 1 }, 0, &clip.object());
    auto& tinted = solid (w, "Tinted", -200, 0, 100, 100, { 1, 1, 1, 1 });
    tinted.colour = { 1, 0, 0, 1 };
    // A bar 200 wide and 20 high, turned a quarter: now 20 wide and 200 high.
    auto& bar = solid (w, "Bar", 200, 0, 200, 20, { 0, 1, 0, 1 });
    bar.rotation = 90.0f;
    // Half of a box drawn: the left half.
    auto& halfBox = solid (w, "Half", 600, 0, 200, 100, { 0, 0, 1, 1 });
    halfBox.drawRegion = { 0, 0, 0.5f, 1 };
    const auto img = ui::renderPixels (w.e, 1920, 1080);
    EXPECT_EQ (rgb (img.at (960 - 600, 540)), 0xffffffu);
    EXPECT_EQ (rgb (img.at (960 - 600 + 150, 540)), 0u) << "cut by the panel";
    EXPECT_EQ (rgb (img.at (960 - 200, 540)), 0xff0000u);
    EXPECT_EQ (rgb (img.at (960 + 200, 540 - 80)), 0x00ff00u);
    EXPECT_EQ (rgb (img.at (960 + 200 + 80, 540)), 0u);
    EXPECT_EQ (rgb (img.at (960 + 600 - 50, 540)), 0x0000ffu);
    EXPECT_EQ (rgb (img.at (960 + 600 + 50, 540)), 0u);
}

TEST (Render, LabelsDrawInsideTheirBoxAndFallBackForCjk)
{
    World w;
    auto& lbl = w.widget<ui::Label> ("Text", 0, 0, 600, 100);
    lbl.fontSize = 60;
    lbl.setText ("Preset: Deep House");
    const auto img = ui::renderPixels (w.e, 1920, 1080);
    EXPECT_GT (ink (img, 660, 490, 1260, 590), 500);
    EXPECT_EQ (ink (img, 0, 0, 1920, 480), 0);
    EXPECT_EQ (ink (img, 0, 600, 1920, 1080), 0);

    TRAXELO_NEEDS (! ui::fallbackFontFamily().empty(), "a CJK font");
    // Two different ideographs draw differently (missing glyphs would be identical boxes).
    lbl.setText ("漢");
    const auto a = ui::renderPixels (w.e, 1920, 1080);
    lbl.setText ("字");
    const auto b = ui::renderPixels (w.e, 1920, 1080);
    int diff = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i)
        diff += rgb (a.pixels[i]) != rgb (b.pixels[i]);
    EXPECT_GT (diff, 200);
    EXPECT_GT (ink (a, 660, 490, 1260, 590), 300);
}

// The texture limit: images are drawn from a copy halved that many times, so the fine detail of a
// picture drawn at its own size goes (a device with little memory loads smaller textures).
TEST (Render, TheTextureLimitDrawsImagesFromSmallerCopies)
{
    World w (TRAXELO_ASSETS_DIR);
    auto tex = w.e.resources().load<ui::Texture> ("textures/orange/background main");
    TRAXELO_NEEDS (tex != nullptr, "the generated assets");
    auto& t = w.widget<ui::TextureWidget> ("Back", 0, 0, 1920, 1080);
    t.setTexture (tex);
    // Detail: the sum of the differences between horizontal neighbours.
    auto detail = [&] (int limit) {
        w.e.app().textureLimit = limit;
        const auto img = ui::renderPixels (w.e, 1920, 1080);
        long sum = 0;
        for (int y = 0; y < img.height; y += 4)
            for (int x = 1; x < img.width; ++x)
                for (int shift : { 0, 8, 16 })
                    sum += std::abs (static_cast<int> ((img.at (x, y) >> shift) & 0xff) - static_cast<int> ((img.at (x - 1, y) >> shift) & 0xff));
        return sum;
    };
    const long full = detail (0), half = detail (1), eighth = detail (3);
    EXPECT_EQ (detail (0), full);                  // the same limit draws the same
    EXPECT_LT (half, full);
    EXPECT_LT (eighth, half);
    EXPECT_EQ (detail (9), eighth);                // beyond the engine's limits: the smallest there is
}
