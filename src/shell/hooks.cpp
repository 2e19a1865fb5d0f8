/*
 * Connects buttons to the analytics, ads and link-opening services, and sizes the strip kept for
 * an ad banner. The components are independent of each other, and the bindings are made in their
 * start(). The banner strip is settled once in awake(): either its anchors are computed from the
 * UI root and the screen, or it is made transparent.
 */
#include "shell/hooks.h"

#include "shell/tools.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/ui/ui.h"
#include "services/zor_events.h"

#include <cmath>

namespace shell
{
namespace ui = engine::ui;

void AnaliticsManager::start()
{
    for (const auto& entry : buttons)
    {
        auto* b = entry.button != nullptr ? entry.button->getComponent<ui::Button>() : nullptr;
        if (b == nullptr)
        {
            engine::log().warning (missingWarning);
            // Buttons before the gap stay registered and those after it do not: with the second of
            // three missing, only the first is bound.
            return;
        }
        Tools::ZorAnaliticsListenOnClickEvent (*b, entry.name);
    }
}

void vizovbannera::OnClick()
{
    services::Ad::Interstitial::ShowInterstitial();
}

// Returns false and leaves out untouched when the height is not positive, which also avoids
// dividing by zero. For a design height of 1280 on a 1080 x 1920 screen, B is 1280 * 1080 / 1920 =
// 720, so top is 112.5 cut to 112, and left and right are -640 and 640. In landscape B is the full
// 1280 and top is 200.
bool bunner::offsets (float designHeight, int screenWidth, int screenHeight, Offsets& out) noexcept
{
    if (screenHeight <= 0)
        return false;
    const double H = designHeight;
    // In floating point: the screen's aspect as an integer quotient would be 0 in portrait.
    const double B = screenHeight >= screenWidth ? H * static_cast<double> (screenWidth) / static_cast<double> (screenHeight) : H;
    out.top = static_cast<int> (std::trunc (B * static_cast<double> (factor)));
    out.left = static_cast<int> (std::trunc (H * -0.5));
    out.right = static_cast<int> (std::trunc (H * 0.5));
    return true;
}

void bunner::EnableBanner()
{
    auto& eng = engine();
    auto* rootObject = eng.find ("UI Root");
    auto* root = rootObject != nullptr ? rootObject->getComponent<ui::UiRoot>() : nullptr;
    // Falls back to the engine's own UI root when no object of that name carries one.
    if (root == nullptr)
        if (auto* first = ui::uiRoot (eng))
            root = first->getComponent<ui::UiRoot>();
    auto* w = dynamic_cast<ui::Widget*> (object().widget());
    Offsets o;
    if (root == nullptr || w == nullptr || ! offsets (root->manualHeight, ui::screenWidth (eng), ui::screenHeight (eng), o))
        return;
    w->setAnchorAbsolute (ui::Edge::top, static_cast<float> (o.top));
    w->setAnchorAbsolute (ui::Edge::left, static_cast<float> (o.left));
    w->setAnchorAbsolute (ui::Edge::right, static_cast<float> (o.right));
}

void bunner::awake()
{
    if (hasBanner)
        EnableBanner();
    else
        ui::setAlpha (object(), 0.0f);
}

void GoToProVersion::OpenUrl()
{
    // The engine's link opener takes web links only and hands them to the user's browser (a host
    // without one logs them); anything refused or failed is a bad link.
    engine().openUrl (url, [] (bool opened, const std::string&) {
        if (! opened)
            engine::log().warning (badUrl);
    });
}

// Either object may be absent, and one without a button component is given one, so a plain icon
// becomes clickable.
void GoToProVersion::start()
{
    for (auto* o : { ui_icon, ui_button })
    {
        if (o == nullptr)
            continue;
        auto* b = o->getComponent<ui::Button>();
        if (b == nullptr)
            b = &ui::addButton (*o);
        b->clickActions.add ([this] { OpenUrl(); }, this);
    }
}
} // namespace shell
