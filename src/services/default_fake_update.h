#pragma once
// `DefaultFakeUpdate`, a loading screen's component: it waits for the ads facade, then opens the
// next screen (build index + 1) unless a start interstitial is due or `debugMode` is on; then it
// shows the status texts and moves on once the status display ends. Neither wait lasts longer than
// `maxWaitSeconds` of real time: a facade that never starts, or a status display that never ends,
// does not keep the user on the loading screen. Main thread only.
#include "services/zor_event.h"

#include "engine/core/engine.h"

#include <array>
#include <string>

namespace services
{
class DefaultFakeUpdate final : public engine::Component
{
public:
    static inline const std::array<const char*, 4> STATUSES { "Loading", "Loading.", "Loading..", "Loading..." };
    static constexpr double maxWaitSeconds = 5.0;
    std::string loading;
    bool debugMode = false;

private:
    void start() override;
    void onFacadeStarted();
    void loadNext();
    Lifetime alive = makeLifetime();
    bool moving = false;
};
} // namespace services
