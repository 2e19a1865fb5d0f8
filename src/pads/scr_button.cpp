/*
 * Turns presses on a loop pad into a flip of the setting stored under the pad's name, and swaps
 * its texture on request. A press changes neither fi nor the texture; those wait for other calls.
 */
#include "pads/scr_button.h"

#include "pads/calls_out.h"

#include "engine/core/engine.h"

namespace pads
{
std::string padClickName (std::string_view pad)
{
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
    calls_out::buttonClick (padClickName (object().name()));
    auto& s = engine().settings();
    // Flips the setting: 0 becomes 1, and 1 becomes 0.
    s.setInt (object().name(), (s.getInt (object().name()) + 1) % 2);
}

void ScrButton::SetOffPrefs()
{
    auto& s = engine().settings();
    s.setInt (object().name(), 0);
    // Brings fi along with the setting, so the two agree and no change is left to notice.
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
