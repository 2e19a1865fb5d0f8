/*
 * Turns drags, double clicks and stored settings into a knob angle, and the angle into a setting
 * and live voice parameters. Input passes through `setValue`, which clamps it, then `setAngle`,
 * which draws, stores and applies it, and last the `OnValueChange` callbacks. On a mode switch
 * `knobtype` has to be set before `changeKnob`, because the mode selects both the key that is read
 * and the one that is written.
 */
#include "pads/fill_amounter.h"

#include "pads/names.h"
#include "pads/player.h"
#include "pads/voice.h"

#include "engine/core/engine.h"

#include <algorithm>

namespace pads
{
std::string FillAmounter::padName() const
{
    return loops != nullptr ? loops->name() : std::string {};
}

float FillAmounter::value() const
{
    return (_angle - min_angle) / (max_angle - min_angle);
}

void FillAmounter::setValue (float x)
{
    // With limits 0 and 1, a value of 0.98 dragged by 10 units at 0.005 would be 1.03 and is held
    // at 1.
    setAngle (min_angle + std::clamp (x, 0.0f, 1.0f) * (max_angle - min_angle));
    Notify();
}

void FillAmounter::draw (float a)
{
    auto* own = object().getComponent<engine::ui::Sprite>();
    if (own != nullptr && own->spriteName() == fillSpriteName)
    {
        if (auto* fg = foreground != nullptr ? foreground->getComponent<engine::ui::Sprite>() : nullptr)
            fg->fillAmount = a;
        return;
    }
    // Value 0 turns the hand to 135 degrees, 0.5 to 0 and 1 to -135.
    if (auto* hand = object().child (0))
        if (auto* w = dynamic_cast<engine::ui::Widget*> (hand->widget()))
            w->rotation = (a - 0.5f) * -270.0f;
}

void FillAmounter::setAngle (float a)
{
    draw (a);
    _angle = a;

    // An unlinked knob, or one in another mode, still turns, but nothing is stored or heard.
    if (knobtype < 0 || knobtype > 2 || loops == nullptr)
        return;
    const auto name = padName();
    auto* fxVoice = fxs != nullptr ? voiceOf (*fxs) : nullptr;
    // The row's voice follows only while the knob's pad is the row's current pad.
    engine::audio::Voice* rowVoice = nullptr;
    if (auto* row = loops->parent())
        if (auto* player = row->getComponent<Player>(); player != nullptr && player->csound == loops)
            rowVoice = player->voice();

    auto& s = engine().settings();
    switch (knobtype)
    {
        case 2:
        {
            const float p = (a - 0.5f) * 2.0f;
            s.setFloat (key::pan (name), p);
            if (fxVoice != nullptr) fxVoice->setPan (p);
            if (rowVoice != nullptr) rowVoice->setPan (p);
            break;
        }
        case 1:
        {
            const float p = a + 0.5f;
            s.setFloat (key::pitch (name), p);
            if (fxVoice != nullptr) fxVoice->setPitch (p);
            if (rowVoice != nullptr) rowVoice->setPitch (p);
            break;
        }
        default:
        {
            const float p = a;
            s.setFloat (key::volume (name), p);
            // One-shots sit 40 % lower than the loop at the same knob position.
            if (fxVoice != nullptr) fxVoice->setVolume (0.6f * p);
            if (rowVoice != nullptr) rowVoice->setVolume (p);
            break;
        }
    }
}

void FillAmounter::OnDrag (engine::Vec2 delta)
{
    setValue (value() + delta.y * drag_amount);
}

void FillAmounter::OnDoubleClick()
{
    setValue (default_value);
}

void FillAmounter::Notify()
{
    OnValueChange();
}

void FillAmounter::start()
{
    auto& s = engine().settings();
    const auto name = padName();
    // The stored setting is mapped back to a knob value, so a pitch of 1.2 gives 0.7. Until
    // `changeKnob` runs, a double click returns to this loaded value.
    switch (knobtype)
    {
        case 0: default_value = s.getFloat (key::volume (name), 0.0f); break;
        case 1: default_value = s.getFloat (key::pitch (name), value() + 0.5f) - 0.5f; break;
        case 2: default_value = s.getFloat (key::pan (name), value()) * 0.5f + 0.5f; break;
        default: break;
    }
    setValue (default_value);
}

void FillAmounter::changeKnob()
{
    auto& s = engine().settings();
    const auto name = padName();
    switch (knobtype)
    {
        case 2:
            setValue (s.getFloat (key::pan (name), value()) * 0.5f + 0.5f);
            // From here on a double click goes to the centre, which is pan 0, instead of the value
            // loaded at the start.
            default_value = 0.5f;
            break;
        case 1:
            setValue (s.getFloat (key::pitch (name), value() + 0.5f) - 0.5f);
            default_value = 0.5f;
            break;
        case 0:
            setValue (s.getFloat (key::volume (name), 0.0f));
            default_value = 1.0f;
            break;
        default:
            break;
    }
    changeKnobangles();
}

void FillAmounter::changeKnobangles()
{
    // With limits 0 and 1 the division changes nothing, so this only redraws; it neither stores
    // nor notifies.
    const float v = (_angle - min_angle) / (max_angle - min_angle);
    draw (v);
    _angle = v;
}
} // namespace pads
