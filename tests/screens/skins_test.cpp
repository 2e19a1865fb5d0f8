// The theme switch on the full main screen: after a press no object, switch or stored field shows
// the other theme's art or colour, buttons keep their state, the caption names the theme, the
// press is reported, and the theme is shown again at the next start.
#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/ui/ui.h"
#include "pads/fx_b.h"
#include "pads/scr_button.h"
#include "screens/screens.h"
#include "shell/skins.h"
#include "shell/texturer.h"
#include "support/analytics_capture.h"
#include "support/needs.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace
{
namespace ui = engine::ui;
using engine::SceneObject;
using shell::SkinSwap;

// The orange texture folder alone stands for the whole set of generated assets.
bool haveAssets() { return std::filesystem::exists (std::filesystem::path (TRAXELO_ASSETS_DIR) / "textures" / "orange"); }

// Building one of these boots an engine on `data` and opens the main screen; destroying it closes
// that engine. The stored settings live in `data`, so a second one built on the same folder
// behaves as the next start of the app, which the last test relies on.
struct FullScreen
{
    std::unique_ptr<engine::Engine> e;
    explicit FullScreen (const std::filesystem::path& data)
    {
        // The hooks belong to the process, not to one engine: the static runs the lambda on the
        // first construction only, however many screens the tests build, and before that first
        // engine exists.
        static const bool installed = [] { engine::audio::installHostHooks(); ui::install(); return true; }();
        (void) installed;
        engine::EngineConfig c;
        c.dataDir = data;
        c.assetsDir = TRAXELO_ASSETS_DIR;
        c.storageRoots = { data / "storage" };
        c.logToFile = false;
        e = std::make_unique<engine::Engine> (c);
        ui::setScreenSize (*e, 1280, 720);
        // The screens have to be registered before loadScreen can find one by its index.
        screens::registerScreens (*e);
        e->loadScreen (1);
        // A few frames let the components start up and apply the stored theme before a test looks
        // at them.
        for (int i = 0; i < 3; ++i)
            e->tick (1.0 / 60.0);
    }
    shell::changeskinbtn& skins() { return *e->findComponent<shell::changeskinbtn>(); }
    // The name must exist on the screen, because the result is dereferenced without a check.
    // Inactive objects are found too, so a closed panel's parts can be reached.
    SceneObject& get (const std::string& name) { return *e->findIncludingInactive (name); }
};

// Every texture of a theme's folders, minus those both themes share.
std::set<const ui::Texture*> artOf (engine::Engine& e, SkinSwap::Skin skin)
{
    std::set<const ui::Texture*> out;
    const bool green = skin == SkinSwap::green;
    // Textures are identified by address, so the set is useful only while loadTextures hands out
    // the same objects the widgets hold. The shownCount check in the first test would fail if it
    // loaded fresh copies.
    for (auto& t : ui::loadTextures (e, green ? "textures/green" : "textures/orange"))
        out.insert (t.get());
    // These folders differ between themes only by their last digit: "Bkg3" is green, "Bkg1" is
    // orange.
    for (const char* f : { "Bkg", "RightPanel", "Clock", "FX" })
        for (auto& t : ui::loadTextures (e, std::string ("resources/") + f + (green ? "3" : "1")))
            out.insert (t.get());
    return out;
}

// Alpha is left out, so a faded widget still counts as having the theme's colour. The tolerance is
// about half of one 8-bit step (1/255 is about 0.0039), so channels one step apart already count
// as different.
bool rgbIs (engine::Colour a, engine::Colour b)
{
    return std::abs (a.r - b.r) < 0.002f && std::abs (a.g - b.g) < 0.002f && std::abs (a.b - b.b) < 0.002f;
}

// What of `other`'s theme is left anywhere on the screen (names of the objects, for the message).
std::vector<std::string> leftovers (engine::Engine& e, SkinSwap::Skin other)
{
    const auto art = artOf (e, other);
    const auto colour = other == SkinSwap::green ? shell::greenColour() : shell::orangeColour();
    // Sprites are matched by name instead of by texture address. The match is on the whole string,
    // so the trailing space in "indic " matters.
    const std::set<std::string> sprites = other == SkinSwap::green
                                              ? std::set<std::string> { "lights on green", "Touch green", "indic green", "scroll wite" }
                                              : std::set<std::string> { "lights on", "Touch", "indic ", "scroll side" };
    std::vector<std::string> out;
    auto in = [&] (const std::shared_ptr<ui::Texture>& t) { return t && art.count (t.get()) > 0; };
    e.visit ([&] (SceneObject& o) {
        for (auto& c : o.components())
        {
            // The checks are separate ifs, not a chain, so one component can be listed more than
            // once, for instance for both its texture and its colour.
            if (auto* t = dynamic_cast<ui::TextureWidget*> (c.get()); t && in (t->texture()))
                out.push_back (o.name() + " texture " + t->texture()->name());
            if (auto* s = dynamic_cast<ui::Sprite*> (c.get()); s && sprites.count (s->spriteName()))
                out.push_back (o.name() + " sprite " + s->spriteName());
            if (auto* w = dynamic_cast<ui::Widget*> (c.get()); w && rgbIs (w->colour, colour))
                out.push_back (o.name() + " colour");
            // Both stored textures are checked, not just the one on show: a stale one would
            // otherwise stay hidden until the switch was next pressed.
            if (auto* t = dynamic_cast<shell::Texturer*> (c.get()); t && (in (t->on) || in (t->off)))
                out.push_back (o.name() + " switch art");
            if (auto* l = dynamic_cast<shell::labelColor*> (c.get()); l && rgbIs (l->on, colour))
                out.push_back (o.name() + " caption colour");
            if (auto* p = dynamic_cast<pads::fxB*> (c.get()); p && (in (p->OnTexture) || in (p->OffTexture)))
                out.push_back (o.name() + " one-shot art");
            if (auto* p = dynamic_cast<pads::ScrButton*> (c.get()); p && (in (p->OnTexture) || in (p->OffTexture)))
                out.push_back (o.name() + " pad art");
        }
    });
    return out;
}

// Counts objects by their first TextureWidget only, while leftovers also looks at sprites, colours
// and stored fields. It proves that the new theme's art really arrived, which an empty leftovers
// list alone would not.
std::size_t shownCount (engine::Engine& e, SkinSwap::Skin skin)
{
    const auto art = artOf (e, skin);
    std::size_t n = 0;
    e.visit ([&] (SceneObject& o) {
        if (auto* t = o.getComponent<ui::TextureWidget>(); t && t->texture() && art.count (t->texture().get()))
            ++n;
    });
    return n;
}
} // namespace

TEST (Skins, EachPressSwitchesTheWholeScreenAndIsReported)
{
    TRAXELO_NEEDS (haveAssets(), "the generated assets");
    testsupport::ScratchDir dir ("traxelo-skins");
    std::vector<std::string> clicks;
    testsupport::AnalyticsCapture capture ([&] (const std::string& n) { clicks.push_back (n); });
    FullScreen m (dir.path);
    auto& s = m.skins();
    ASSERT_EQ (s.shown(), SkinSwap::orange);
    // The fallback of -1 tells a missing key from a stored 0, so this also shows that the default
    // theme is written at start.
    EXPECT_EQ (m.e->settings().getInt ("skin", -1), 0);
    EXPECT_EQ (leftovers (*m.e, SkinSwap::green), std::vector<std::string> {});
    EXPECT_GT (leftovers (*m.e, SkinSwap::orange).size(), 20u);     // the check sees the shown theme

    // Green, orange, green: the third press checks that a theme can be entered again after it has
    // been left.
    struct Step { SkinSwap::Skin skin; int setting; const char* captionKey; };
    for (const Step& step : { Step { SkinSwap::green, 1, "themeGreen" }, Step { SkinSwap::orange, 0, "themeOrange" },
                              Step { SkinSwap::green, 1, "themeGreen" } })
    {
        const auto other = step.skin == SkinSwap::green ? SkinSwap::orange : SkinSwap::green;
        (*m.get ("ThemeButton").getComponent<ui::Button>()).clickActions();
        m.e->tick (1.0 / 60.0);
        EXPECT_EQ (s.shown(), step.skin);
        EXPECT_EQ (m.e->settings().getInt ("skin", -1), step.setting);
        EXPECT_EQ (leftovers (*m.e, other), std::vector<std::string> {}) << step.captionKey;
        EXPECT_GT (shownCount (*m.e, step.skin), 20u);
        EXPECT_TRUE (rgbIs (s.current_color, step.skin == SkinSwap::green ? shell::greenColour() : shell::orangeColour()));
        const auto& l = ui::localization (*m.e);
        EXPECT_EQ (m.get ("ThemeButton").getComponent<ui::Label>()->text(), l.get ("theme") + " : " + l.get (step.captionKey));
    }
    // Three presses must give exactly three reports, so a double report fails as well as a missing
    // one.
    EXPECT_EQ (std::count (clicks.begin(), clicks.end(), "bSkin"), 3);
}

TEST (Skins, ASwitchKeepsItsStateInTheOtherTheme)
{
    TRAXELO_NEEDS (haveAssets(), "the generated assets");
    testsupport::ScratchDir dir ("traxelo-skins");
    FullScreen m (dir.path);
    // One switch is set on and the other off, so that both states go through the theme change.
    auto& filter = *m.get ("FXFilter").getComponent<shell::Texturer>();
    auto& flanger = *m.get ("FXFlanger").getComponent<shell::Texturer>();
    filter.On();
    flanger.Off();
    // Taken before the change, as the swapper needs the orange textures to look up their green
    // counterparts.
    const auto filterOn = filter.shown(), flangerOff = flanger.shown();
    m.skins().GoChange();
    EXPECT_TRUE (filter.fi);
    EXPECT_FALSE (flanger.fi);
    EXPECT_EQ (filter.shown(), m.skins().swapper.to (SkinSwap::green, filterOn));
    // Without this, a swapper that returned its input unchanged would pass the line above.
    EXPECT_NE (filter.shown(), filterOn);
    EXPECT_EQ (flanger.shown(), m.skins().swapper.to (SkinSwap::green, flangerOff));
    // A press after the switch shows the new theme's art of the other state.
    filter.ChangeTexture();
    // The filter was on, so one toggle has to land on its off texture, which the theme change must
    // have replaced while it was not on show.
    EXPECT_EQ (filter.shown(), filter.off);
    EXPECT_EQ (artOf (*m.e, SkinSwap::green).count (filter.off.get()), 1u);
}

TEST (Skins, TheThemeIsShownAgainAtTheNextStart)
{
    TRAXELO_NEEDS (haveAssets(), "the generated assets");
    testsupport::ScratchDir dir ("traxelo-skins");
    // The cases share one folder and build on each other: one press from the default orange gives
    // green, one press from the stored green gives orange, and no press keeps that orange.
    for (auto [presses, skin] : { std::pair { 1, SkinSwap::green }, std::pair { 1, SkinSwap::orange }, std::pair { 0, SkinSwap::orange } })
    {
        {
            // The inner scope destroys this engine before the next one opens the same folder, as a
            // real restart would.
            FullScreen m (dir.path);
            for (int i = 0; i < presses; ++i)
                m.skins().GoChange();
            ASSERT_EQ (m.skins().shown(), skin);
        }
        FullScreen again (dir.path);
        EXPECT_EQ (again.skins().shown(), skin);
        EXPECT_EQ (again.e->settings().getInt ("skin", -1), skin == SkinSwap::green ? 1 : 0);
        EXPECT_EQ (leftovers (*again.e, skin == SkinSwap::green ? SkinSwap::orange : SkinSwap::green), std::vector<std::string> {});
    }
}
