/*
 * Turns touches into two stored settings per pad and acts on them once a frame. onPress() writes
 * the settings; update() compares them with fi and fiRec, the values last handled, and calls the
 * play or record step that fits. A write from another component therefore has the same effect as a
 * touch. start() must have run before a press, since it builds the key in s.
 */
#include "mic/go_mic.h"

#include "mic/microphoner.h"
#include "mic/names.h"

#include "engine/core/engine.h"
#include "pads/voice.h"
#include "services/statora.h"

namespace mic
{
namespace ui = engine::ui;

void goMic::awake()
{
    voice = &pads::addVoice (object());
    voice->setLoop (false);
}

// The settings persist between runs, so both are cleared along with fi and fiRec. With the pairs
// equal, the first update() sees no change and neither plays nor records.
void goMic::start()
{
    auto& prefs = engine().settings();
    const std::string& n = object().name();
    prefs.setInt (n, 0);
    fi = 0;
    s = key::rec (n);
    prefs.setInt (s, 0);
    fiRec = 0;
    micTimer = 0.0;
    if (auto* bar = object().findDeep (name::progressBar))
        ui::setAlpha (*bar, 0.0f);
}

Microphoner* goMic::recorder() const { return object().getComponent<Microphoner>(); }

bool goMic::hasSound() const { return voice != nullptr && voice->clip() != nullptr; }

std::string goMic::clickName() const
{
    // "M3" reports "bMic3".
    const std::string& n = object().name();
    // substr (1) throws on an empty string, hence the test.
    return "bMic" + (n.empty() ? std::string() : n.substr (1));
}

void goMic::onPress (bool pressed)
{
    auto& prefs = engine().settings();
    const std::string& n = object().name();
    if (hasSound())
    {
        if (pressed)
        {
            // A pending or running recording is only ended here; N is left alone because update()
            // zeroes it when it sees the change. Otherwise N flips: 0 to 1, 1 to 0.
            if (prefs.getInt (s) != 0)
                prefs.setInt (s, 0);
            else
                prefs.setInt (n, (prefs.getInt (n) + 1) % 2);
            micTimer = engine().time();
        }
        isPressed_mic = pressed;
    }
    else if (pressed)
    {
        // A second pad cannot start while another records; pressing the recording pad stops it.
        prefs.setInt (s, prefs.getInt (key::micro) == 0 ? 1 : 0);
    }
}

void goMic::update()
{
    auto& prefs = engine().settings();
    const std::string& n = object().name();
    if (const int rec = prefs.getInt (s); rec != fiRec)
    {
        // Stored before the call, because a refused goMicRec() puts fiRec back to 0. Storing it
        // afterwards would leave 1 against a setting of 0, and the next frame would run
        // stopMicRec().
        fiRec = rec;
        prefs.setInt (n, 0);
        if (rec == 1)
            goMicRec();
        else
            stopMicRec();
    }
    if (prefs.getInt (n) != fi)
        OnPressDown1();
    // heardPlaying keeps a voice that has not yet reported playing from being taken for one that
    // has finished.
    if (fi == 1 && voice != nullptr)
    {
        // A sound that has played to its end (stopped and rewound, not paused) turns the pad off,
        // so that the next press plays it again.
        if (voice->isPlaying())
            heardPlaying = true;
        else if (heardPlaying && voice->position() == 0.0)
        {
            // The setting and fi change together, so the next frame finds no difference and
            // OnPressDown1() reports no click for a sound that ended by itself.
            prefs.setInt (n, 0);
            fi = 0;
            showPlaying (false);
        }
    }
    // The request is picked up by the next update(). With a press at 10.0 s it is made on the
    // first frame past 11.0 s.
    if (isPressed_mic && engine().time() - micTimer > 1.0 + timeSlack && prefs.getInt (key::micro) == 0)
        prefs.setInt (s, 1);
}

void goMic::tintLight (engine::Colour c)
{
    if (auto* light = object().child (2))
        if (auto* w = ui::widgetOf (*light))
            w->colour = { c.r, c.g, c.b, w->colour.a };
}

void goMic::showPlaying (bool playing)
{
    if (auto* indicator = object().child (0); indicator != nullptr && indicator->activeSelf() != playing)
        indicator->setActive (playing);
    if (auto* w = dynamic_cast<ui::TextureWidget*> (ui::widgetOf (object())))
    {
        const auto& t = playing ? OnTexture : OffTexture;
        if (t != nullptr && w->texture() != t)
            w->setTexture (t);
    }
}

void goMic::goMicRec()
{
    Statora::EventManager::ButtonClick (clickName());
    if (voice != nullptr)
        voice->stop();
    // Read before the pad is made opaque, so that a refusal can restore it.
    const float before = ui::alphaOf (object());
    ui::setAlpha (object(), 1.0f);
    tintLight (C_recording);
    // Ends the hold, so a finger still down after a refusal does not ask again every frame.
    isPressed_mic = false;
    auto* r = recorder();
    if (r == nullptr || ! r->StartRecording())
    {
        // Refused (no microphone, or the sampler has it): the pad goes back to how it looked.
        engine().settings().setInt (s, 0);
        fiRec = 0;
        tintLight (C_idle);
        ui::setAlpha (object(), before);
    }
}

// Also runs after the recorder has stopped at its time limit, since that clears the request too;
// StopRecording() then returns at once and only the click and the light remain.
void goMic::stopMicRec()
{
    Statora::EventManager::ButtonClick (clickName());
    if (auto* r = recorder())
        r->StopRecording();
    tintLight (C_idle);
}

void goMic::OnPressDown1()
{
    Statora::EventManager::ButtonClick (clickName());
    // Taken over even when the pad has no sound, so the change is handled once and not again each
    // frame.
    fi = engine().settings().getInt (object().name());
    heardPlaying = false;
    const bool play = fi == 1 && hasSound();
    if (voice != nullptr)
    {
        if (play)
            voice->play();
        else
            voice->stop();
    }
    showPlaying (play);
}

// Writes the settings and their last-handled copies together, so update() sees nothing to do and
// no click is reported.
void goMic::SetOffPrefs()
{
    auto& prefs = engine().settings();
    // A recording in progress ends too: its capture must not run on with nobody to stop it.
    if (auto* r = recorder(); r != nullptr && r->recording)
        r->StopRecording();
    prefs.setInt (object().name(), 0);
    fi = 0;
    prefs.setInt (s, 0);
    fiRec = 0;
    tintLight (C_idle);
    if (voice != nullptr)
        voice->stop();
    showPlaying (false);
}

void goMic::inittexture()
{
    ui::setAlpha (object(), engine().settings().getInt (object().name()) == 1 ? 1.0f : 0.5f);
}
} // namespace mic
