/*
 * Turns a press on a pad into an analytics click and a flip of the integer setting stored under
 * the pad's own name. The press itself changes no texture: showOn() and showOff() are separate
 * calls.
 */
#include "pads/scr_button.h"


#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "services/statora.h"

#include <algorithm>

namespace pads
{
std::string padClickName (std::string_view pad)
{
    // Must come before the switch, since reading pad[0] of an empty view is undefined.
    if (pad.empty())
        return {};
    const char* kind = nullptr;
    switch (pad[0])
    {
        case 'A': kind = "bDrum"; break;
        case 'B': kind = "bTune"; break;
        case 'C': kind = "bVox"; break;
        case 'D': kind = "bBass"; break;
        case 'E': kind = "bPerc"; break;
        case 'F': kind = "bBack"; break;
        default: return {};
    }
    return std::string (kind) + std::string (pad.substr (1));
}

void ScrButton::onPress (bool pressed)
{
    if (pressed)
        OnPressDown1();
}

void ScrButton::OnPressDown1()
{
    Statora::EventManager::ButtonClick (padClickName (object().name()));
    auto& s = engine().settings();
    // A pad is 0 or 1; any other stored value is a bad value, taken as the nearer of the two so
    // that the toggle cannot overflow.
    const int stored = s.getInt (object().name());
    const int state = std::clamp (stored, 0, 1);
    if (state != stored)
        engine::log().warning ("pad " + object().name() + " held " + std::to_string (stored) + ", taken as "
                               + std::to_string (state));
    // 0 becomes 1 and 1 becomes 0. A stored 7 was clamped to 1, so this press writes 0; a stored
    // -3 counts as 0 and becomes 1.
    s.setInt (object().name(), (state + 1) % 2);
}

void ScrButton::SetOffPrefs()
{
    auto& s = engine().settings();
    s.setInt (object().name(), 0);
    // Brings `fi` level with the setting, so that code comparing the two sees no change left to
    // handle.
    fi = s.getInt (object().name());
}

void ScrButton::showOn()
{
    if (auto* w = object().getComponent<engine::ui::TextureWidget>())
        w->setTexture (OnTexture);
}

void ScrButton::showOff()
{
    if (auto* w = object().getComponent<engine::ui::TextureWidget>())
        w->setTexture (OffTexture);
}
} // namespace pads
