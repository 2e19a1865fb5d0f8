#pragma once
// Tilt from the keyboard on a desktop, which has no accelerometer: each press of '[' or ']' tilts
// the simulated device by 0.25 g along x (left, right; up to 1.5 g either way), '\' lays it flat
// again. Only key presses change the acceleration, so a host that sets it otherwise (the headless
// host's `tilt`) is left alone. Main thread only.
#include "engine/core/object.h"

namespace fx
{
class TiltKeys final : public engine::Component
{
public:
    static constexpr float step = 0.25f, limit = 1.5f;
    void update() override;
};
} // namespace fx
