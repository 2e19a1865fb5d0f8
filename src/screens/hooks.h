#pragma once
// The main screen's hooks into ads and analytics: the analytics binder and its button list, the
// interstitial pause, the ad button, the banner room and the link on the wordmark.
#include "engine/core/object.h"

namespace screens
{
// The persistent string that names the wordmark's link; the wordmark opens nothing without one.
inline constexpr const char* proVersionUrlKey = "ProVersionUrl";

void attachHooks (engine::Screen& screen);
}
