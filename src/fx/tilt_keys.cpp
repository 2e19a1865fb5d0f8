/*
 * Simulates tilt by stepping the input's x acceleration, at most one key per frame: from 1.4, ']'
 * stops at 1.5, not 1.65.
 */
#include "fx/tilt_keys.h"

#include "engine/core/engine.h"

#include <algorithm>

namespace fx
{
void TiltKeys::update()
{
    auto& in = engine().input();
    auto g = in.acceleration();
    if (in.getKeyDown ('['))
        g.x = std::max (-limit, g.x - step);
    else if (in.getKeyDown (']'))
        g.x = std::min (limit, g.x + step);
    else if (in.getKeyDown ('\\'))
        g = { 0.0f, 0.0f, -1.0f };
    else
        return;
    in.setAcceleration (g);
}
} // namespace fx
