// The theme pairs and the switch on a small screen: folders of different lengths pair up to the
// shorter one, theme colours and themed sprite names swap both ways, a switch keeps its state,
// and a theme button caption with missing parts is left alone.
#include "shell/skins.h"
#include "shell/texturer.h"

#include "engine/core/engine.h"
#include "engine/ui/ui.h"
#include "support/log_capture.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace
{
namespace ui = engine::ui;
namespace fs = std::filesystem;
using shell::SkinSwap;

// With no folder given, the engine keeps its default assets directory. Only the pairing test
// passes one.
std::unique_ptr<engine::Engine> makeEngine (const fs::path& assets = {})
{
    ui::install();
    engine::EngineConfig cfg;
    cfg.memorySettings = true;
    cfg.logToFile = false;
    if (! assets.empty())
        cfg.assetsDir = assets;
    return std::make_unique<engine::Engine> (cfg);
}

// Alpha is left out on purpose, because a theme swap must keep it and it is checked separately.
// The tolerance is about half of one 8-bit step (1/255 is about 0.0039), so neighbouring 8-bit
// values still count as different.
bool sameRgb (engine::Colour a, engine::Colour b)
{
    return std::abs (a.r - b.r) < 0.002f && std::abs (a.g - b.g) < 0.002f && std::abs (a.b - b.b) < 0.002f;
}
} // namespace

TEST (SkinSwap, FoldersPairByPositionUpToTheShorterOneWithOneWarning)
{
    // One image serves for every file, so the textures differ only in identity and not in pixels.
    // The pairs below can match only if the right texture object comes back.
    const fs::path png = fs::path (TRAXELO_ASSETS_DIR) / "textures" / "orange" / "theme button.png";
    ASSERT_TRUE (fs::exists (png));
    testsupport::ScratchDir dir ("traxelo-skinswap");
    struct Case { int orange, green; std::size_t pairs; bool warned; };
    // With 3 orange and 2 green files, two pairs form and one warning is logged. An empty folder
    // against two files also warns, since the counts differ even though nothing pairs.
    for (const Case& c : { Case { 3, 3, 3, false }, Case { 3, 2, 2, true }, Case { 1, 4, 1, true }, Case { 0, 2, 0, true } })
    {
        // Each case gets its own folder, such as "3-2", so files copied for an earlier case cannot
        // change the counts.
        const auto name = std::to_string (c.orange) + "-" + std::to_string (c.green);
        for (auto [folder, n] : { std::pair { "o", c.orange }, std::pair { "g", c.green } })
        {
            fs::create_directories (dir / name / folder);
            for (int i = 0; i < n; ++i)
                fs::copy_file (png, dir / name / folder / ("0" + std::to_string (i) + ".png"));
        }
        auto e = makeEngine (dir.path);
        testsupport::LogCapture log;
        SkinSwap s;
        s.pairByPosition (*e, name + "/o", name + "/g");
        EXPECT_EQ (s.size(), c.pairs) << name;
        EXPECT_EQ (log.count ("pairing the first", engine::LogLevel::warning), c.warned ? 1u : 0u) << name;
        // Loading the folders again must return the same textures that pairByPosition saw, or the
        // lookups below would find no partner.
        const auto o = ui::loadTextures (*e, name + "/o");
        const auto g = ui::loadTextures (*e, name + "/g");
        for (std::size_t i = 0; i < c.pairs; ++i)
        {
            EXPECT_EQ (s.to (SkinSwap::green, o[i]), g[i]);
            EXPECT_EQ (s.to (SkinSwap::orange, g[i]), o[i]);
            EXPECT_EQ (s.to (SkinSwap::orange, o[i]), o[i]);        // already of that theme
        }
        for (std::size_t i = c.pairs; i < o.size(); ++i)
            EXPECT_EQ (s.to (SkinSwap::green, o[i]), o[i]);         // unpaired: kept
    }
    // An empty swapper given no texture returns none, so a widget without a texture can go through
    // the swap.
    EXPECT_EQ (SkinSwap().to (SkinSwap::green, nullptr), nullptr);
}

TEST (SkinSwap, ThemeColoursAndThemedSpriteNames)
{
    SkinSwap s;
    auto halfOrange = shell::orangeColour();
    halfOrange.a = 0.5f;
    const engine::Colour other { 0.2f, 0.3f, 0.4f, 1.0f };
    struct Case { engine::Colour in; SkinSwap::Skin to; engine::Colour out; };
    // The third case asks for the theme the colour already has, and the last matches neither theme
    // colour. Both must come back unchanged.
    for (const Case& c : { Case { shell::orangeColour(), SkinSwap::green, shell::greenColour() },
                           Case { shell::greenColour(), SkinSwap::orange, shell::orangeColour() },
                           Case { shell::greenColour(), SkinSwap::green, shell::greenColour() },
                           Case { other, SkinSwap::green, other } })
        EXPECT_TRUE (sameRgb (s.colour (c.to, c.in), c.out));
    const auto kept = s.colour (SkinSwap::green, halfOrange);
    EXPECT_TRUE (sameRgb (kept, shell::greenColour()));
    EXPECT_FLOAT_EQ (kept.a, 0.5f);                                 // a hidden caption stays hidden

    struct Name { const char* orange; const char* green; };
    // The names follow no single suffix rule. "indic " ends in a space, which the way back must
    // restore, "scroll side" changes its last word, and "cell" has no themed form and stays the
    // same in both directions.
    for (const Name& n : { Name { "lights on", "lights on green" }, Name { "Touch", "Touch green" }, Name { "indic ", "indic green" },
                           Name { "scroll side", "scroll wite" }, Name { "cell", "cell" } })
    {
        EXPECT_EQ (s.sprite (SkinSwap::green, n.orange), n.green);
        EXPECT_EQ (s.sprite (SkinSwap::orange, n.green), n.orange);
        // Asking for green twice must not add the ending twice, as in "lights on green green".
        EXPECT_EQ (s.sprite (SkinSwap::green, n.green), n.green);
    }
}

TEST (ChangeSkin, SwitchesKeepTheirStateAndAShortCaptionIsLeftAlone)
{
    auto e = makeEngine();
    // Both textures of a pair share name and size, and the two "off" ones share their colour too,
    // so the swap has to go by the pairs registered below.
    auto onO = ui::Texture::solid ("on", 1, 1, shell::orangeColour()), onG = ui::Texture::solid ("on", 1, 1, shell::greenColour());
    auto offO = ui::Texture::solid ("off", 1, 1, {}), offG = ui::Texture::solid ("off", 1, 1, {});

    auto& root = e->createObject ("Root");
    auto& holder = root.createChild ("UnscrollObjects");
    auto& skins = holder.addComponent<shell::changeskinbtn>();
    skins.swapper.pair (onO, onG);
    skins.swapper.pair (offO, offG);
    skins.root = &root;
    std::vector<shell::Texturer*> switches;
    // Gives switches[0] as the one that is on and switches[1] as the one that is off, an order the
    // checks below rely on.
    for (bool fi : { true, false })
    {
        auto& b = root.createChild (fi ? "On" : "Off");
        b.addComponent<ui::TextureWidget>();
        auto& t = b.addComponent<shell::Texturer>();
        t.on = onO;
        t.off = offO;
        t.fi = fi;
        auto& cap = b.createChild ("Caption");
        cap.addComponent<ui::Label>();
        cap.addComponent<shell::labelColor>().on = shell::orangeColour();
        switches.push_back (&t);
    }
    // The theme button with its word but without the theme names under it.
    auto& changer = root.createChild ("ThemeChanger");
    auto& button = changer.createChild ("ThemeButton");
    button.addComponent<ui::Label>().setText ("as built");
    button.createChild ("ThemeWord").addComponent<ui::Label>().setText ("Theme");
    for (int i = 0; i < 3; ++i)
        e->tick (1.0 / 60.0);
    // GoChange() toggles, so every later expectation depends on starting from orange. The assert
    // stops the test here if that does not hold.
    ASSERT_EQ (skins.shown(), SkinSwap::orange);

    skins.GoChange();
    e->tick (1.0 / 60.0);
    EXPECT_EQ (skins.shown(), SkinSwap::green);
    EXPECT_EQ (e->settings().getInt ("skin"), 1);
    EXPECT_TRUE (switches[0]->fi);
    EXPECT_EQ (switches[0]->shown(), onG);
    EXPECT_FALSE (switches[1]->fi);
    EXPECT_EQ (switches[1]->shown(), offG);
    // The caption is the only child of each switch, so child 0 is its label. The colour is read
    // anew at each call, after the skin has changed.
    auto captionOf = [] (shell::Texturer* t) { return t->object().child (0)->getComponent<ui::Label>()->colour; };
    EXPECT_TRUE (sameRgb (captionOf (switches[0]), shell::greenColour()));
    // The caption of a switch that is off stays white in either theme. Only the "on" colour takes
    // part in the swap.
    EXPECT_TRUE (sameRgb (captionOf (switches[1]), { 1, 1, 1, 1 }));
    // Turning the switch on after the theme change must show the green texture. This proves that
    // the swap also replaced the stored texture that was not visible at the time.
    switches[1]->ChangeTexture();
    EXPECT_EQ (switches[1]->shown(), onG);
    EXPECT_EQ (button.getComponent<ui::Label>()->text(), "as built");

    skins.GoChange();
    // No frame runs after this second change, so the switch must already show its orange texture
    // when GoChange() returns.
    EXPECT_EQ (switches[0]->shown(), onO);
    EXPECT_EQ (e->settings().getInt ("skin"), 0);
}
