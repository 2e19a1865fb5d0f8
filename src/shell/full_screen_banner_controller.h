#pragma once
// FullScreenBannerController: the performance's side of full-screen ads. When an interstitial is
// shown it pauses the performance through the pause control (the loop clock and every voice stop
// in step, as the pause button does) and, when the ad has closed, brings back what it paused, in
// phase with the loop clock; a performance the user had paused stays paused. The listed buttons
// log the time of each click, as does `unpause()` `timer` seconds after an ad.
//
// Idle -> paused by an ad (InterstitialImpression while running) -> idle (unpause). Main thread.
#include "engine/core/engine.h"
#include "services/zor_event.h"

#include <vector>

namespace shell
{
class FullScreenBannerController final : public engine::Component
{
public:
    bool showBannerEach60Sec = true;
    std::vector<engine::SceneObject*> buttonsToShowFSBanner;   // each carries an engine::ui::Button
    engine::SceneObject* g = nullptr;                          // carries the pause control
    float timer = 90.0f;                                       // seconds

    // The click of every listed button runs ShowFullScreenBanner().
    void SetBtnsDelegate();
    // Logs the time since start, in seconds.
    void ShowFullScreenBanner();
    // An interstitial is shown: pause() if showBannerEach60Sec.
    void InterstitialImpression();
    // Pauses the performance unless it is paused already.
    void pause();
    // The ad has closed: resumes what pause() paused; ShowFullScreenBanner() `timer` s later.
    void unpause();
    bool pausedByAd() const noexcept { return byAd; }

    // Binds the buttons and the interstitial's shown and closed events.
    void start() override;
    void onDestroy() override;

private:
    bool byAd = false;
    engine::Engine::CallId later = 0;
    services::Lifetime alive = services::makeLifetime();
};
} // namespace shell
