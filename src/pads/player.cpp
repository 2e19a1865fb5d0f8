/*
 * Pad settings drive the row: `fixedUpdate` compares each with `fi`, the value its button last
 * acted on, and `change` makes a differing pad current and starts or pauses it. For a start,
 * `AudioStarter` prepares the voice and raises `toStart`, which `serveStart` consumes after the
 * poll. The four pads share one voice, so switching pads swaps its clip.
 */
#include "pads/player.h"

#include "pads/names.h"
#include "pads/scr_button.h"
#include "pads/voice.h"

#include "engine/core/engine.h"

namespace pads
{
ScrButton* Player::button (engine::SceneObject* pad)
{
    return pad != nullptr ? pad->getComponent<ScrButton>() : nullptr;
}

void Player::showIndicator (engine::SceneObject* pad, bool on)
{
    if (pad == nullptr)
        return;
    if (auto* indicator = pad->child (0); indicator != nullptr && indicator->activeSelf() != on)
        indicator->setActive (on);
}

engine::audio::Voice* Player::voice() const
{
    if (ownVoice == nullptr)
        ownVoice = voiceOf (object());
    return ownVoice;
}

void Player::awake()
{
    addVoice (object()).setLoop (true);
    // The skin switcher initialises every row at start-up; until a row has been initialised
    // it does so itself, so that it is ready before anything starts.
    if (! initialised)
    {
        Initer();
        Starter();
    }
}

void Player::Initer()
{
    initialised = true;
    init();
    // A current pad chosen earlier survives a repeated initialisation; otherwise the row falls
    // back to its first child, which may be null.
    if (csound == nullptr)
    {
        csound = G[0];
        num = 0;
    }
    toStart = false;
    isPlaying = false;
}

void Player::init()
{
    auto& s = engine().settings();
    for (std::size_t i = 0; i < G.size(); ++i)
    {
        G[i] = object().child (i);
        buttons[i] = button (G[i]);
        if (G[i] == nullptr)
            continue;
        // A 1 kept from an earlier run would differ from `fi` 0 and count as a press at the first
        // fixed step.
        s.setInt (G[i]->name(), 0);
        if (auto* b = button (G[i]))
            b->fi = 0;
    }
}

void Player::Starter()
{
    for (auto* pad : G)
        if (auto* b = button (pad))
        {
            if (pad == csound && isPlaying)
                b->showOn();
            else
                b->showOff();
        }
}

void Player::change (const std::string& c)
{
    auto& s = engine().settings();
    engine::SceneObject* pressed = nullptr;
    for (auto* pad : object().children())
    {
        if (pad->name() == c)
        {
            pressed = pad;
            continue;
        }
        // At most one pad of a row is on.
        s.setInt (pad->name(), 0);
        if (auto* b = button (pad))
        {
            // `fi` follows the cleared setting; otherwise the poll would see a change on this pad,
            // make it current and pause the voice the pressed pad needs.
            b->fi = 0;
            b->showOff();
        }
        showIndicator (pad, false);
    }
    if (pressed == nullptr)
        return;

    csound = pressed;
    auto* v = voice();
    if (s.getInt (c) == 1)
    {
        if (auto* b = button (pressed))
            b->showOn();
        // Pad "A3" has loop number 3 and takes `ac[2]`; a number outside 1 to 4 leaves the voice's
        // clip as it is.
        if (const int d = loopNumber (c); v != nullptr && d >= 1 && d <= (int) ac.size())
            v->setClip (ac[(std::size_t) (d - 1)]);
        isPlaying = true;
        AudioStarter();
    }
    else
    {
        if (auto* b = button (pressed))
            b->showOff();
        toStart = false;
        if (v != nullptr)
            v->pause();
        showIndicator (pressed, false);
        isPlaying = false;
    }
}

void Player::AudioStarter()
{
    if (csound == nullptr)
        return;
    const auto& padName = csound->name();
    num = loopNumber (padName) - 1;
    toStart = true;
    if (auto* v = voice())
    {
        auto& s = engine().settings();
        v->setPitch (s.getFloat (key::pitch (padName)));
        v->setPan (s.getFloat (key::pan (padName)));
        v->setVolume (s.getFloat (key::volume (padName)));
    }
}

void Player::stopp()
{
    auto& s = engine().settings();
    for (auto* pad : object().children())
    {
        s.setInt (pad->name(), 0);
        if (auto* b = button (pad))
        {
            b->fi = 0;
            b->showOff();
        }
        showIndicator (pad, false);
    }
    isPlaying = false;
    if (auto* v = voice())
        v->pause();
}

void Player::serveStart()
{
    if (! toStart)
        return;
    if (auto* v = voice(); v != nullptr && v->clip() != nullptr)
    {
        // The audio thread starts the voice at the clock's position at the very frame it starts.
        v->playInPhase();
        showIndicator (csound, true);
    }
    // The request is dropped even when there is no clip, so a clip that arrives later does not
    // start by itself.
    toStart = false;
}

void Player::fixedUpdate()
{
    auto& s = engine().settings();
    for (std::size_t i = 0; i < G.size(); ++i)
    {
        auto* pad = G[i];
        if (buttons[i] == nullptr && pad != nullptr)
            buttons[i] = button (pad);      // a pad given its button after the row woke
        auto* b = buttons[i];
        if (b == nullptr)
            continue;
        // Pressing "A2" while "A1" plays reads 1 against 0, and `change` then clears both the
        // setting and `fi` of "A1", so that pad compares equal afterwards.
        if (const int wanted = s.getInt (pad->name()); wanted != b->fi)
        {
            change (pad->name());
            b->fi = s.getInt (pad->name());
        }
    }
    serveStart();
}
} // namespace pads
