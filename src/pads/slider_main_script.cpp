/*
 * Converts a slider position into an output value each frame, and back again when code sets the
 * output. The main script and its button work on the same slider, which each looks up by name
 * whenever it is needed. The button moves the slider or flips its mute flag, and the main script
 * picks that up in its next update.
 */
#include "pads/slider_main_script.h"

#include <cmath>

namespace pads
{
namespace
{
engine::ui::Slider* sliderBeside (const engine::SceneObject& o, bool fromButton)
{
    // The button is a sibling of the slider, so its search starts at the parent; the main script
    // searches from its own object.
    const auto* main = fromButton ? o.parent() : &o;
    if (main == nullptr)
        return nullptr;
    auto* s = main->find (SliderMainScript::sliderName);
    return s != nullptr ? s->getComponent<engine::ui::Slider>() : nullptr;
}
} // namespace

engine::ui::Slider* SliderMainScript::slider() const
{
    return sliderBeside (object(), false);
}

SliderButtonScript* SliderMainScript::button() const
{
    auto* b = object().find (buttonName);
    return b != nullptr ? b->getComponent<SliderButtonScript>() : nullptr;
}

void SliderMainScript::start()
{
    if (auto* b = button())
    {
        // Hands the button its mode before an opening output is set below.
        if (isMute)
        {
            b->Tex_off = Tex_mute_off;
            b->isMute = true;
        }
        else
        {
            b->V_value = V_other_value;
        }
    }
    if (SaveName == "KeyPitch")
        SetVolue (1.0f);
    else if (SaveName == "KeyVolume")
        SetVolue (0.65f);
}

void SliderMainScript::update()
{
    auto* s = slider();
    if (s == nullptr)
        return;
    const float pos = s->value();
    if (isMute)
    {
        // The mute flag overrides the output but leaves the slider where it is, so unmuting brings
        // the old level back.
        Value = std::pow (pos, power);
        if (auto* b = button(); b != nullptr && b->isMuteStat)
            Value = 0.0f;
    }
    else if (pos < V_other_value)
    {
        // With the default range, position 0.25 gives -1 + 1 * 0.25 / 0.5 = -0.5.
        Value = V_other_min + (V_other_midle - V_other_min) * pos / V_other_value;
    }
    else
    {
        Value = V_other_midle + (V_other_max - V_other_midle) * (pos - V_other_value) / (1.0f - V_other_value);
    }
    Old_value = Value;
}

void SliderMainScript::SetVolue (float NewValue)
{
    Value = NewValue;
    auto* s = slider();
    if (isMute)
    {
        // Undoes the power curve of update: an output of 0.65 puts the slider at about 0.78.
        if (s != nullptr)
            s->setValue (std::pow (NewValue, inversePower));
        // The slider has to move first, because the button ignores a press while the position is
        // 0. Setting an output of 0 therefore leaves a muted slider muted.
        if (auto* b = button(); b != nullptr && b->isMuteStat)
            if (auto* bo = object().find (buttonName))
                bo->receive ("OnPress", "true");    // unmutes as a user press would
        return;
    }
    if (s == nullptr)
        return;
    // This inverse puts the middle output at position 0.5 (the forward curve puts it at
    // V_other_value; the two agree for 0.5).
    if (NewValue < V_other_midle)
        s->setValue ((NewValue - V_other_min) * 0.5f / (V_other_midle - V_other_min));
    else
        s->setValue ((NewValue - V_other_midle) * 0.5f / (V_other_max - V_other_midle) + 0.5f);
}

engine::ui::Slider* SliderButtonScript::slider() const
{
    return sliderBeside (object(), true);
}

void SliderButtonScript::awake()
{
    // Lets SetVolue press the button by message; an argument other than "true" counts as a
    // release.
    object().onMessage ("OnPress", [this] (const std::string& argument) { onPress (argument == "true"); });
}

void SliderButtonScript::ScrInitMute (std::shared_ptr<engine::ui::Texture> T_off)
{
    Tex_off = std::move (T_off);
    isMute = true;
}

void SliderButtonScript::ScrInitOther (float V_val)
{
    V_value = V_val;
}

void SliderButtonScript::onPress (bool pressed)
{
    if (! pressed)
        return;
    auto* s = slider();
    if (s == nullptr)
        return;
    if (! isMute)
        s->setValue (V_value);
    else if (s->value() != 0.0f)
        isMuteStat = ! isMuteStat;      // a slider at 0 can be neither muted nor unmuted
}

void SliderButtonScript::fixedUpdate()
{
    if (! isMute || Tex_new == nullptr)
        return;
    if (auto* w = object().getComponent<engine::ui::TextureWidget>(); w != nullptr && w->texture() != Tex_new)
        w->setTexture (Tex_new);
}
} // namespace pads
