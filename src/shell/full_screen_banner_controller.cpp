/*
 * Pauses the performance when an interstitial appears and resumes it when the ad has finished,
 * driven by the ads facade's two events. The byAd flag carries the state between them, so a pause
 * that was already there is not undone. Each unpause() also restarts one delayed log call.
 */
#include "shell/full_screen_banner_controller.h"

#include "engine/core/log.h"
#include "engine/ui/ui.h"
#include "pads/preset_scr.h"
#include "pause/pauser.h"
#include "services/zor_events.h"

#include <sstream>

namespace shell
{
namespace
{
pads::PresetScr* bank (engine::Engine& e)
{
    auto* o = e.find ("PresetButton");
    return o != nullptr ? o->getComponent<pads::PresetScr>() : nullptr;
}
} // namespace

void FullScreenBannerController::start()
{
    SetBtnsDelegate();
    std::weak_ptr<int> life = alive;
    services::Ad::Interstitial::Impression.add ([this] { InterstitialImpression(); }, life);
    services::Ad::Interstitial::Finished.add ([this] { unpause(); }, life);
}

// Dropping the token ends the life under which both event handlers were added.
void FullScreenBannerController::onDestroy()
{
    alive.reset();
    if (later != 0)
        engine().cancelInvoke (later);
}

void FullScreenBannerController::SetBtnsDelegate()
{
    // The contains() check lets this run again, after the list has grown for example, without
    // binding a button twice.
    for (auto* o : buttonsToShowFSBanner)
        if (auto* b = o != nullptr ? o->getComponent<engine::ui::Button>() : nullptr)
            if (! b->clickActions.contains (this))
                b->clickActions.add ([this] { ShowFullScreenBanner(); }, this);
}

void FullScreenBannerController::ShowFullScreenBanner()
{
    std::ostringstream s;
    s << engine().time();
    engine::log().info (s.str());
}

void FullScreenBannerController::InterstitialImpression()
{
    if (showBannerEach60Sec)
        pause();
}

void FullScreenBannerController::pause()
{
    auto* b = bank (engine());
    auto* control = g != nullptr ? g->getComponent<pausing::pauser>() : nullptr;
    // When either the preset bank or the pause control reports a pause, byAd stays false and
    // unpause() will resume nothing.
    if (control == nullptr || (b != nullptr && b->pause) || control->paused())
        return;
    control->AllStop();
    byAd = true;
}

void FullScreenBannerController::unpause()
{
    if (byAd)
    {
        byAd = false;
        // The user may have resumed meanwhile (a tap on the pause overlay); AllGo then does nothing.
        if (auto* control = g != nullptr ? g->getComponent<pausing::pauser>() : nullptr)
            control->AllGo();
    }
    // Only one call is ever pending: with a timer of 90, ads closing at 10 s and 40 s give a
    // single log at 130 s.
    if (later != 0)
        engine().cancelInvoke (later);
    later = engine().invoke (timer, [this] { later = 0; ShowFullScreenBanner(); }, &object(), false);
}
} // namespace shell
