#include "screens/hooks.h"

#include "screens/main_screen.h"

#include "engine/core/engine.h"
#include "engine/ui/ui.h"
#include "pads/loading_script.h"
#include "services/zor_parse_json_config.h"
#include "shell/full_screen_banner_controller.h"
#include "shell/hooks.h"

#include <utility>

namespace screens
{
namespace ui = engine::ui;

void attachHooks (engine::Screen& screen)
{
    auto& eng = *engine::Engine::current();
    auto* root = screen.find (names::uiRoot);
    if (root == nullptr)
        return;

    // The screen's buttons that report no click of their own, with the names their clicks are
    // known by (the others report themselves: "bRec", "bOpen", "bSkin").
    static const std::pair<const char*, const char*> listed[] = {
        { "RecClose", "bRecClose" }, { "GyroCheck", "bGyroCheck" }, { "GyroFrame", "bGyroFrame" },
    };
    auto& analytics = root->addComponent<shell::AnaliticsManager>();
    for (const auto& [object, name] : listed)
        if (auto* o = screen.find (object); o != nullptr && o->getComponent<ui::Button>() != nullptr)
            analytics.buttons.push_back ({ name, o });

    // Closing the recordings list is a break in the performance: the one place that asks for an
    // interstitial. An interstitial pauses the performance and the closed ad brings it back.
    auto& ads = root->addComponent<shell::FullScreenBannerController>();
    ads.g = screen.find ("PauseOverlay");
    if (auto* close = screen.find ("RecClose"))
    {
        close->addComponent<shell::vizovbannera>();
        if (close->getComponent<ui::Button>() != nullptr)
            ads.buttonsToShowFSBanner.push_back (close);
    }

    // The room kept for the banner, at the bottom centre of the screen where the project places it.
    auto& room = root->createChild ("BannerRoom");
    auto& w = room.addComponent<ui::Widget>();
    w.depth = 90;
    w.setAnchor (ui::Edge::left, root, 0.5f);
    w.setAnchor (ui::Edge::right, root, 0.5f);
    w.setAnchor (ui::Edge::bottom, root, 0.0f);
    w.setAnchor (ui::Edge::top, root, 0.0f);
    auto& banner = room.addComponent<shell::bunner>();
    // The settings loader keeps the room below a banner the ads facade reports.
    if (auto* loader = root->getComponent<pads::LoadingScript>())
        loader->bunner = &w;
    if (auto build = services::ZorParseJsonConfig::GetZorBuildParams())
        banner.hasBanner = build->hasBanner;

    // The wordmark opens the configured link (nothing is bound without one).
    const auto url = eng.settings().getString (proVersionUrlKey);
    if (auto* mark = screen.find ("Wordmark"); mark != nullptr && ! url.empty())
    {
        auto& link = mark->addComponent<shell::GoToProVersion>();
        link.url = url;
        link.ui_icon = mark;
    }
}
} // namespace screens
