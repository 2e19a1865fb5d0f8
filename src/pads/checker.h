#pragma once
// A button that asks for a reset (a confirmation button, for instance). Main thread only.
#include "engine/core/object.h"

namespace pads
{
// A button that asks for a reset: a click sets the persistent integer named like `g` to 1.
class checker final : public engine::Component
{
public:
    engine::SceneObject* g = nullptr;
    void onClick() override;
};
} // namespace pads
