#pragma once
// The two colour themes of the main screen. `SkinSwap` pairs every orange-theme texture, sprite
// name and colour with its green twin; `changeskinbtn` walks the main screen and exchanges each
// for its twin, so the whole screen changes theme in one step and every button keeps its state
// (a switch that is on shows the other theme's "on" art). The theme is kept in the setting
// "skin" (1 green, 0 orange) and shown again at the next start. Main thread only.
#include "engine/core/object.h"
#include "engine/ui/ui.h"

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace shell
{
// The theme colours as the screens use them.
engine::Colour orangeColour() noexcept;     // #EFC589FF
engine::Colour greenColour() noexcept;      // #C9EB31FF

class SkinSwap final
{
public:
    enum Skin { orange = 0, green = 1 };

    // Pairs the textures of two folders that hold the same names ("textures/orange",
    // "textures/green"). A name that carries its theme ("lights on" / "lights on green") pairs
    // with its twin instead of itself.
    void pairByName (engine::Engine& e, const std::string& orangeFolder, const std::string& greenFolder);
    // Pairs two folders' textures by position in name order ("resources/Bkg1", "resources/Bkg3").
    // Folders of different lengths pair up to the shorter count, with one warning.
    void pairByPosition (engine::Engine& e, const std::string& orangeFolder, const std::string& greenFolder);
    void pair (std::shared_ptr<engine::ui::Texture> o, std::shared_ptr<engine::ui::Texture> g);

    // The twin of `t` in `skin`, or `t` itself when it has none (or is already of that skin).
    std::shared_ptr<engine::ui::Texture> to (Skin skin, const std::shared_ptr<engine::ui::Texture>& t) const;
    void swap (Skin skin, std::shared_ptr<engine::ui::Texture>& t) const { t = to (skin, t); }
    // Atlas sprites whose name carries the theme.
    std::string sprite (Skin skin, const std::string& name) const;
    // The theme colour of `skin` for a colour of either theme (alpha kept); any other colour as is.
    engine::Colour colour (Skin skin, engine::Colour c) const;

    std::size_t size() const noexcept { return toGreen.size(); }

private:
    std::unordered_map<const engine::ui::Texture*, std::shared_ptr<engine::ui::Texture>> toGreen, toOrange;
};

class changeskinbtn final : public engine::Component
{
public:
    engine::Colour orangelabel = orangeColour();
    engine::Colour greenlabel = greenColour();
    engine::Colour current_color = orangeColour();   // read by the recordings panel for its tabs

    SkinSwap swapper;
    // Where the walk starts (the main screen's root); nullptr: every object of the screen.
    engine::SceneObject* root = nullptr;
    // The clock's time: the theme colour on the orange display, black on the lit green one.
    engine::SceneObject* clockLabel = nullptr;
    // Components of other subsystems keep textures of their own (a pad's on and off art); the
    // screen registers one function per kind that exchanges those fields.
    std::vector<std::function<void (engine::Component&, SkinSwap::Skin, const SkinSwap&)>> fieldSwaps;

    // The theme button: switches to the other theme and remembers it.
    void GoChange();
    // Shows `skin` (no report); does nothing when it is shown already.
    void show (SkinSwap::Skin skin);
    SkinSwap::Skin shown() const noexcept { return current; }

    // Shows the remembered theme.
    void start() override;
    // Rewrites the theme button's caption ("Theme : Orange").
    void update() override;

private:
    SkinSwap::Skin current = SkinSwap::orange;
    void retheme (engine::SceneObject& o, SkinSwap::Skin skin);
};
} // namespace shell
