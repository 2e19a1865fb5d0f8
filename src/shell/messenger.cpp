/*
 * Shows a message over the screen and fades it out on a tap or on request. On() and Off() are the
 * two transitions, and Show() is On() followed by the text. The state is not stored: isShown()
 * reads it back from the alpha, the touch area and the fade tween.
 */
#include "shell/messenger.h"

#include "engine/core/engine.h"
#include "engine/ui/ui.h"

namespace shell
{
namespace
{
// The open requests of the two user track pads.
constexpr const char* padRequests[] = { "iTunesL1", "iTunesL2" };
} // namespace

void Messenger::On()
{
    if (auto* touch = object().getComponent<engine::ui::TouchArea>())
        touch->setEnabled (true);
    if (auto* fade = object().getComponent<engine::ui::TweenAlpha>())
    {
        // The fade is rewound and stopped before the alpha is set, so a fade still running from
        // Off() cannot pull the new message away.
        fade->resetToBeginning();
        fade->setEnabled (false);
    }
    engine::ui::setAlpha (object(), 1.0f);
    if (tutor != nullptr)
        tutor->hideTutor();
}

void Messenger::Off()
{
    auto& prefs = engine().settings();
    for (const char* key : padRequests)
        prefs.setInt (key, 0);
    if (auto* fade = object().getComponent<engine::ui::TweenAlpha>())
    {
        fade->resetToBeginning();
        fade->playForward();
    }
    else
        engine::ui::setAlpha (object(), 0.0f);
    // Touches stop as soon as the fade begins, so a second tap does not restart it.
    if (auto* touch = object().getComponent<engine::ui::TouchArea>())
        touch->setEnabled (false);
}

void Messenger::OnClick()
{
    Off();
}

void Messenger::Show (const std::string& text)
{
    On();
    setText (text);
}

void Messenger::setText (const std::string& text)
{
    if (message != nullptr)
        if (auto* label = message->getComponent<engine::ui::Label>())
            label->setText (text);
}

std::string Messenger::text() const
{
    if (message != nullptr)
        if (auto* label = message->getComponent<engine::ui::Label>())
            return label->text();
    return {};
}

// A missing touch area or tween counts as fulfilled. An enabled tween means a fade is under way,
// even while the alpha is still close to 1.
bool Messenger::isShown() const
{
    auto* touch = object().getComponent<engine::ui::TouchArea>();
    auto* fade = object().getComponent<engine::ui::TweenAlpha>();
    return engine::ui::alphaOf (object()) >= 0.999f && (touch == nullptr || touch->isEnabled())
        && (fade == nullptr || ! fade->isEnabled());
}

Messenger* Messenger::find (engine::Engine& engine)
{
    // Inactive objects are searched too, so an overlay that is switched off can still be found.
    auto* o = engine.findIncludingInactive (name::messenger);
    return o != nullptr ? o->getComponent<Messenger>() : nullptr;
}
} // namespace shell
