#include "pads/fx_b.h"

#include "pads/voice.h"

#include "engine/core/engine.h"

namespace pads
{
void fxB::awake()
{
    voice = &addVoice (object());
    voice->setLoop (false);
}

void fxB::onPress (bool pressed)
{
    if (pressed)
        OnPressDown2();
}

void fxB::OnPressDown2()
{
    pressed = true;
    pressedAtStep = engine().fixedStepCount();
    if (auto* v = voiceOf (object()))
    {
        // From the start of the clip, also over itself while it sounds.
        v->setPosition (0.0);
        v->play();
    }
}

bool fxB::pressedThisStep() const
{
    // A press between fixed steps N - 1 and N reads N - 1; during step N the count is N.
    return pressed && pressedAtStep + 1 >= engine().fixedStepCount();
}

void fxB::Stop()
{
    if (auto* v = voiceOf (object()))
        v->stop();
}

void fxB::Starter()
{
    show (OffTexture);
}

void fxB::show (const std::shared_ptr<engine::ui::Texture>& t)
{
    if (widget == nullptr)
        widget = object().getComponent<engine::ui::TextureWidget>();
    // This runs every frame, so the texture is assigned only when it differs.
    if (widget != nullptr && widget->texture() != t)
        widget->setTexture (t);
}

void fxB::update()
{
    const bool sounding = voice != nullptr && voice->isPlaying();
    show (sounding ? OnTexture : OffTexture);
    if (auto* indicator = object().child (0); indicator != nullptr && indicator->activeSelf() != sounding)
        indicator->setActive (sounding);
}
} // namespace pads
