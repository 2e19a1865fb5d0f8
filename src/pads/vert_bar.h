#pragma once
// A vertical scroller, on an object with a slider (value 0 … 1) and a widget: the slider moves
// `panel` up from its rest position `y0` by up to a quarter of its height, and `thumb` follows
// the panel within half the scroller's height. Main thread only.
#include "engine/core/object.h"

namespace pads
{
class VertBar final : public engine::Component
{
public:
    engine::SceneObject* panel = nullptr;
    engine::SceneObject* thumb = nullptr;
    float y0 = 0.0f;                             // the panel's rest position

    void invoker();                              // the slider back to 0
    void goBar();                                // the panel follows the slider (its change)

    void start() override;
    void update() override;
};
} // namespace pads
