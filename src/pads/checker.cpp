/*
 * Turns a click into a stored request that `LoopScreen::update` can poll.
 */
#include "pads/checker.h"

#include "engine/core/engine.h"

namespace pads
{
void checker::onClick()
{
    if (g != nullptr)
        engine().settings().setInt (g->name(), 1);
}
} // namespace pads
