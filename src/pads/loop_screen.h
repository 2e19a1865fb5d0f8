#pragma once
// The pad reset: a press (or a `checker` elsewhere) sets the persistent integer named like the
// reset object to 1, and the next frame `toReset()` stops everything the user set going — tool
// panels, loop rows, one-shots, top pads, the effects panel and the effect — and puts every pad
// sound setting back to its default, knobs in volume mode. Main thread only.
#include "engine/core/object.h"

#include <array>
#include <string>

namespace pads
{
class LoopScreen final : public engine::Component
{
public:
    // The echo, flanger and filter switches, in that order.
    std::array<engine::SceneObject*, 3> fxbtns {};
    std::string s;                               // the object's own name: the request's key

    void toReset();

    void start() override;
    void onPress (bool pressed) override;
    void update() override;
};
} // namespace pads
