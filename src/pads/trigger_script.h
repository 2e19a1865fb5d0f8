#pragma once
// The stutter button: while held ("sync" is 1) every loop row and top pad (but "L1") whose voice
// has passed 0.2 s jumps back to 0 each frame and the loop clock restarts with them, so all loops
// repeat their first 0.2 s together. The button's texture switch shows whether it is held.
// Main thread only.
#include "engine/core/object.h"

namespace pads
{
class TriggerScript final : public engine::Component
{
public:
    engine::SceneObject* preset = nullptr;     // carries the bank

    static constexpr double repeatLength = 0.2;

    void start() override;
    void onPress (bool pressed) override;
    void update() override;
};
} // namespace pads
