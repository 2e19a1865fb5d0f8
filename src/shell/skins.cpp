/*
 * Switches the screen between two themes by looking up a twin for each texture, sprite name and
 * colour it meets. The pair functions fill two maps keyed by texture pointer, and these must be
 * filled before `show` changes the theme, since a texture without an entry stays as it is. `show`
 * walks the object tree through `retheme`, then sets the clock label, the current skin and the
 * stored setting. `start` brings back the stored theme, `GoChange` flips it, and `update` keeps
 * the caption in step with the current skin.
 */
#include "shell/skins.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "services/statora.h"
#include "shell/texturer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace shell
{
namespace
{
namespace ui = engine::ui;
using engine::Colour;

// Names that carry their theme: the orange name, then the green one.
constexpr std::array<std::pair<const char*, const char*>, 4> themedNames { {
    { "lights on", "lights on green" },
    { "Touch", "Touch green" },
    { "indic ", "indic green" },
    { "scroll side", "scroll wite" },
} };

bool sameColour (Colour a, Colour b) noexcept
{
    // Half of one 8-bit step, about 0.002, so rounding noise still matches while a neighbouring
    // value such as 198/255 against 197/255 does not. Alpha is left out of the comparison, so a
    // faded theme colour is still recognised.
    constexpr float eps = 0.5f / 255.0f;
    return std::abs (a.r - b.r) < eps && std::abs (a.g - b.g) < eps && std::abs (a.b - b.b) < eps;
}

std::string twinName (const std::string& name, SkinSwap::Skin skin)
{
    // Names are compared exactly, including the trailing space in "indic ". With `green`, "Touch"
    // gives "Touch green"; "Touch green" itself matches no orange name and falls through
    // unchanged.
    for (auto& [o, g] : themedNames)
    {
        if (skin == SkinSwap::green && name == o)
            return g;
        if (skin == SkinSwap::orange && name == g)
            return o;
    }
    return name;
}
} // namespace

Colour orangeColour() noexcept { return { 239 / 255.0f, 197 / 255.0f, 137 / 255.0f, 1.0f }; }
Colour greenColour() noexcept { return { 201 / 255.0f, 235 / 255.0f, 49 / 255.0f, 1.0f }; }

void SkinSwap::pair (std::shared_ptr<ui::Texture> o, std::shared_ptr<ui::Texture> g)
{
    // A missing texture or one paired with itself gets no entry, so a lookup never yields null
    // from a pair added here.
    if (! o || ! g || o == g)
        return;
    // This line must come first, because the next one moves `g` away. With one-to-one pairs, each
    // map's value keeps alive the texture whose raw pointer is a key in the other map.
    toOrange[g.get()] = o;
    toGreen[o.get()] = std::move (g);
}

void SkinSwap::pairByName (engine::Engine& e, const std::string& orangeFolder, const std::string& greenFolder)
{
    auto greens = ui::loadTextures (e, greenFolder);
    std::unordered_map<std::string, std::shared_ptr<ui::Texture>> byName;
    // If two green textures share a name, the later one replaces the earlier.
    for (auto& g : greens)
        byName[g->name()] = g;
    for (auto& o : ui::loadTextures (e, orangeFolder))
    {
        // The themed twin is tried first, then the plain name: "Touch" looks for "Touch green" and
        // only then for "Touch". An orange texture that finds neither is left unpaired.
        auto it = byName.find (twinName (o->name(), green));
        if (it == byName.end())
            it = byName.find (o->name());
        if (it != byName.end())
            pair (o, it->second);
    }
}

void SkinSwap::pairByPosition (engine::Engine& e, const std::string& orangeFolder, const std::string& greenFolder)
{
    auto o = ui::loadTextures (e, orangeFolder);
    auto g = ui::loadTextures (e, greenFolder);
    if (o.size() != g.size())
        engine::log().warning ("skins: " + orangeFolder + " holds " + std::to_string (o.size()) + " textures and " + greenFolder + " "
                         + std::to_string (g.size()) + "; pairing the first " + std::to_string (std::min (o.size(), g.size())));
    for (std::size_t i = 0; i < std::min (o.size(), g.size()); ++i)
        pair (o[i], g[i]);
}

std::shared_ptr<ui::Texture> SkinSwap::to (Skin skin, const std::shared_ptr<ui::Texture>& t) const
{
    if (! t)
        return t;
    // `toGreen` is keyed by orange textures and `toOrange` by green ones, so a texture already in
    // the wanted skin normally misses and is returned itself.
    const auto& map = skin == green ? toGreen : toOrange;
    auto it = map.find (t.get());
    return it != map.end() ? it->second : t;
}

std::string SkinSwap::sprite (Skin skin, const std::string& name) const
{
    return twinName (name, skin);
}

Colour SkinSwap::colour (Skin skin, Colour c) const
{
    // Orange at alpha 0.4 asked for in green becomes 201, 235, 49 (over 255) still at alpha 0.4;
    // black or white passes through untouched.
    if (! sameColour (c, orangeColour()) && ! sameColour (c, greenColour()))
        return c;
    auto out = skin == green ? greenColour() : orangeColour();
    out.a = c.a;
    return out;
}

void changeskinbtn::retheme (engine::SceneObject& o, SkinSwap::Skin skin)
{
    // The checks below are mostly separate, so one component can have both its image and its tint
    // exchanged.
    for (auto& c : o.components())
    {
        if (auto* t = dynamic_cast<ui::TextureWidget*> (c.get()))
            t->setTexture (swapper.to (skin, t->texture()));
        else if (auto* s = dynamic_cast<ui::Sprite*> (c.get()))
            s->setSprite (swapper.sprite (skin, s->spriteName()));
        if (auto* w = dynamic_cast<ui::Widget*> (c.get()))
            w->colour = swapper.colour (skin, w->colour);
        // `normal` may be unset, so it is tested before it is read.
        if (auto* b = dynamic_cast<ui::Button*> (c.get()); b != nullptr && b->normal)
            b->normal = swapper.colour (skin, *b->normal);
        if (auto* t = dynamic_cast<Texturer*> (c.get()))
        {
            // Only the stored textures change here. The one on display is exchanged by the
            // `TextureWidget` branch above, so `fi` needs no replay.
            swapper.swap (skin, t->on);
            swapper.swap (skin, t->off);
        }
        else if (auto* l = dynamic_cast<labelColor*> (c.get()))
            l->on = swapper.colour (skin, l->on);
        // Each function is called for every component and has to pick out its own kind.
        for (auto& f : fieldSwaps)
            f (*c, skin, swapper);
    }
    for (auto* k : o.children())
        retheme (*k, skin);
}

void changeskinbtn::show (SkinSwap::Skin skin)
{
    if (skin == current)
        return;
    if (root != nullptr)
        retheme (*root, skin);
    else
        for (auto* o : engine().screen().roots())
            retheme (*o, skin);
    // This runs after the walk because the clock breaks the colour rule: on the way to green the
    // walk could tint it green, and on the way back its black is no theme colour and would stay
    // black.
    if (auto* l = clockLabel != nullptr ? clockLabel->getComponent<ui::Label>() : nullptr)
    {
        auto c = skin == SkinSwap::green ? Colour { 0.0f, 0.0f, 0.0f, 1.0f } : orangelabel;
        c.a = l->colour.a;
        l->colour = c;
    }
    current = skin;
    current_color = skin == SkinSwap::green ? greenlabel : orangelabel;
    engine().settings().setInt ("skin", skin == SkinSwap::green ? 1 : 0);
}

void changeskinbtn::GoChange()
{
    Statora::EventManager::ButtonClick ("bSkin");
    engine::log().info ("goChange");
    show (current == SkinSwap::green ? SkinSwap::orange : SkinSwap::green);
}

void changeskinbtn::start()
{
    // Any stored value other than 1 shows orange.
    show (engine().settings().getInt ("skin") == 1 ? SkinSwap::green : SkinSwap::orange);
    // `show` returns early when the skin is already current, as with orange at first start, so the
    // setting is written here too. A stored 7 thus becomes 0.
    engine().settings().setInt ("skin", current == SkinSwap::green ? 1 : 0);
}

void changeskinbtn::update()
{
    // "ThemeChanger" / caption label / word label / theme names (children 0 and 2). Any missing
    // part leaves the caption as it is.
    auto* changer = engine().find ("ThemeChanger");
    if (changer == nullptr)
        return;
    auto kids = changer->children();
    if (kids.empty())
        return;
    auto* caption = kids[0]->getComponent<ui::Label>();
    auto words = kids[0]->children();
    if (caption == nullptr || words.empty())
        return;
    auto* word = words[0]->getComponent<ui::Label>();
    auto names = words[0]->children();
    // Green reads the third name and orange the first, so green needs at least three children
    // under the word label.
    const std::size_t pick = current == SkinSwap::green ? 2 : 0;
    if (word == nullptr || names.size() <= pick)
        return;
    auto* name = names[pick]->getComponent<ui::Label>();
    if (name == nullptr)
        return;
    auto text = word->text() + " : " + name->text();
    // The text is set only when it differs, which spares the label a rewrite on each update.
    if (caption->text() != text)
        caption->setText (text);
}
} // namespace shell
