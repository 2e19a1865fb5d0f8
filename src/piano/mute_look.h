#pragma once
// Shows the piano volume slider's mute state on its button: the button's `Tex_on` while muted,
// `Tex_off` otherwise, through the button's `Tex_new` (which the button shows at its next fixed
// step). On the button object, beside its pads::SliderButtonScript. Main thread only.
#include "engine/core/object.h"

namespace piano
{
class MuteButtonLook final : public engine::Component
{
public:
    void update() override;
};
} // namespace piano
