/*
 * Records from the microphone into a buffer, cuts the silence off both ends and hands the result
 * to a pad's voice. A pad's release or long hold calls Init() on the shared sampler, update() then
 * follows level and time, and FinishRec() cuts and delivers the sample. isRecording_sv spans the
 * whole sampling, while listenings covers only the time the microphone runs, so the detector can
 * end the second without the first. Pads read isRecording_sv to tell a finishing press from an
 * ordinary one.
 */
#include "mic/sampler.h"

#include "mic/device.h"
#include "mic/names.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "pads/voice.h"

#include <cmath>
#include <sstream>
#include <vector>

namespace mic
{
namespace ui = engine::ui;

// With sound at indices 300 to 900 of a long capture the result is { 300, 901 }; with sound at 40
// to 60 it is { 40, 101 }. A span of 80 samples ends at 80 at the latest.
std::optional<CutRange> soundRange (std::span<const float> d) noexcept
{
    std::size_t first = 0;
    while (first < d.size() && d[first] == 0.0f)
        ++first;
    if (first == d.size())
        return std::nullopt;
    std::size_t last = d.size() - 1;
    // Needs no bounds check: d[first] is not zero, so the walk stops there at the latest.
    while (d[last] == 0.0f)
        --last;
    // The sample ends at the first zero after the sound from which only zeros follow, and never
    // before index 101.
    const std::size_t end = std::min (d.size(), std::max<std::size_t> (last + 1, 101));
    return CutRange { first, end };
}

//-------------------------------------------------------------------------------------------------
bool LAFM_MainScr::InitMicro()
{
    listenings = false;
    const auto device = firstMicrophone();
    micIn = device.has_value();
    if (micIn)
        deviceName = *device;
    return micIn;
}

bool LAFM_MainScr::Init (engine::SceneObject* Obj)
{
    // A sampling that waits for its finishing press also refuses, because _clip and Obj_target
    // still belong to it.
    if (isRecording_sv || Obj == nullptr)
        return false;
    auto& prefs = engine().settings();
    if (prefs.getInt (key::micro) == 1)
    {
        // One microphone: a new capture would silently end the microphone pad's recording.
        engine::log().info (Obj->name() + ": a microphone pad is recording, no sampling");
        return false;
    }
    if (! InitMicro() || prefs.getInt (key::listener) == 1)
        return false;

    // FinishRec() leaves the old capture in place, so it is let go here, before the sampler asks
    // for another buffer.
    _clip.reset();
    engine().resources().releaseUnused();
    // At the default values the 20 s buffer outlasts the 15 s limit by 5 s, so update() ends the
    // capture before writing wraps. CutClip() reads from index 0 and relies on this; keep
    // MAX_REC_TIME above V_time_max.
    auto capture = engine::audio::Microphone::start (deviceName, true, MAX_REC_TIME, captureRate);
    if (capture == nullptr)
    {
        // Listed but not usable (busy, gone): no microphone, and nothing is left half started.
        engine::log().info (text::noMicrophone);
        micIn = false;
        return false;
    }
    _clip = std::move (capture);
    isRecording_sv = true;
    Obj_target = Obj;
    engine::log().info (Obj->name());

    Obj_progress = Obj->findDeep (name::progressBar);
    if (Obj_progress != nullptr)
    {
        setLine (0.2f);
        ui::setAlpha (*Obj_progress, 1.0f);
    }
    position = 0;
    listenings = true;
    V_time = engine().time();
    if (auto* error = engine().find (name::errorDisplay))
        if (auto* label = error->getComponent<ui::Label>())
        {
            std::ostringstream t;
            t << V_time;
            label->setText (t.str());
        }
    return true;
}

void LAFM_MainScr::setLine (float right)
{
    if (Obj_progress == nullptr)
        return;
    if (auto* line = Obj_progress->find (name::progressLine))
        if (auto* w = ui::widgetOf (*line); w != nullptr && w->anchor (ui::Edge::right).relative != right)
            w->setAnchorRelative (ui::Edge::right, right);
}

// Leaves listenings as it is; a caller that carries on has to clear it.
void LAFM_MainScr::StopListening()
{
    if (_clip != nullptr && _clip->isCapturing())
        _clip->stop();
}

void LAFM_MainScr::update()
{
    // Once the detector has stopped the microphone, the time limit is no longer checked and the
    // line stands still.
    if (! listenings || _clip == nullptr)
        return;
    const double elapsed = engine().time() - V_time;
    if (elapsed > V_time_max + timeSlack)
    {
        FinishRec();
        return;
    }
    // Runs from 0.2, the value set by Init(), to 1.0 at the limit: 7.5 s of 15 s gives 0.6.
    setLine ((float) (elapsed / V_time_max * 0.8 + 0.2));

    // The last sample_size samples before the write position (wrapping round the buffer's end).
    position = _clip->position();
    // Cleared first, so a slot that read() might leave unwritten counts as silence and not as the
    // previous frame's sound.
    samples.fill (0.0f);
    _clip->read (position - sample_size, samples);
    double sum = 0.0;
    for (float x : samples)
        sum += (double) x * x;
    detect ((float) std::sqrt (sum / sample_size));
}

// The idle factor 0.1 reacts fast and the triggered factor 0.95 lets go slowly. From an average of
// 0, one step with rms 0.1 gives 0.9 * 0.0414 = 0.037 and triggers; silence then needs 26 steps to
// bring it below 0.01.
void LAFM_MainScr::detect (float rms)
{
    const float a = triggered ? alpha_h : alpha_l;
    average_volume = a * average_volume + (1.0f - a) * std::log10 (rms + 1.0f);
    if (! triggered && average_volume >= treshold_l)
    {
        triggered = true;
        if (onMicUp)
        {
            onMicUp (*this);
            if (! triggered)
                return;
        }
    }
    if (triggered && average_volume < treshold_h)
    {
        triggered = false;
        if (record_on_treshold)
        {
            StopListening();
            // Cleared before the hook runs. isRecording_sv stays true, so FinishRec() can still
            // deliver the sample.
            listenings = false;
            if (onRecCompleted)
                onRecCompleted (*this);
        }
        if (onMicDown)
            onMicDown (*this);
    }
}

// The microphone stops before the buffer is cut. A capture of nothing but zeros gives no clip, and
// the voice is then handed null. isRecording_sv falls last, so Init() refuses until the delivery
// is complete.
void LAFM_MainScr::FinishRec()
{
    if (! isRecording_sv || Obj_target == nullptr)
        return;
    if (listenings)
        StopListening();
    listenings = false;
    CutClip();
    pads::addVoice (*Obj_target).setClip (clip);
    if (clip != nullptr)
        engine::log().info (Obj_target->name() + ": sampled " + std::to_string (clip->frames()) + " samples at "
                            + std::to_string (clip->frequency()) + " Hz");
    if (Obj_progress != nullptr)
        ui::setAlpha (*Obj_progress, 0.0f);
    Obj_progress = nullptr;
    clip = nullptr;
    engine().resources().releaseUnused();
    isRecording_sv = false;
}

void LAFM_MainScr::CutClip()
{
    clip = nullptr;
    if (_clip == nullptr)
        return;
    // Takes the whole buffer, however short the recording was; soundRange() drops the zeros at its
    // end.
    std::vector<float> d ((std::size_t) (_clip->frames() * _clip->channels()));
    _clip->read (0, d);
    if (const auto range = soundRange (d))
    {
        // Whole frames of the capture's own format.
        const auto ch = (std::size_t) _clip->channels();
        // Rounds the start down and the end up to whole frames, since the range counts single
        // samples. In stereo { 5, 103 } becomes 4 to 104; an odd start would swap the channels.
        const std::size_t begin = range->begin / ch * ch;
        const std::size_t end = std::min (d.size(), (range->end + ch - 1) / ch * ch);
        clip = engine::audio::Clip::fromSamples (std::vector<float> (d.begin() + (std::ptrdiff_t) begin, d.begin() + (std::ptrdiff_t) end),
                                                 _clip->channels(), _clip->frequency(), name::sampledClip);
    }
    engine().resources().releaseUnused();
}

void LAFM_MainScr::onDestroy()
{
    if (listenings && engine::audio::AudioSystem::instance().isRunning())
        StopListening();
}

//-------------------------------------------------------------------------------------------------
void LAFM_ButtonSample::awake()
{
    voice = &pads::addVoice (object());
    voice->setLoop (false);
}

void LAFM_ButtonSample::start()
{
    if (auto* bar = object().findDeep (name::progressBar))
        ui::setAlpha (*bar, 0.0f);
}

LAFM_MainScr* LAFM_ButtonSample::sampler() const
{
    return Obj_LAFM != nullptr ? Obj_LAFM->getComponent<LAFM_MainScr>() : nullptr;
}

bool LAFM_ButtonSample::hasSound() const { return voice != nullptr && voice->clip() != nullptr; }

bool LAFM_ButtonSample::StartInit()
{
    auto* s = sampler();
    return s != nullptr && s->Init (&object());
}

void LAFM_ButtonSample::onPress (bool pressed)
{
    auto* s = sampler();
    const bool sampling = s != nullptr && s->isRecording_sv;
    if (pressed)
    {
        // A press on any pad using this sampler ends the sampling, but the sample goes to the pad
        // that started it. isPressed is not set, so releasing a loaded pad afterwards does not
        // play it.
        if (sampling)
            s->FinishRec();
        else if (hasSound())
        {
            isPressed = true;
            V_Timer = engine().time();
        }
        return;
    }
    // An empty pad starts on release, so its own press cannot count as the finishing one. A loaded
    // pad also waits for the release, as a hold means recording anew.
    if (! sampling && ! hasSound())
        StartInit();
    else if (isPressed && hasSound() && voice != nullptr)
    {
        if (voice->isPlaying())
            voice->stop();
        else
            voice->play();
    }
    isPressed = false;
}

void LAFM_ButtonSample::onDragOut (engine::SceneObject*)
{
    // Cancels both the hold and the play or stop that the release would cause.
    isPressed = false;
}

void LAFM_ButtonSample::update()
{
    auto* s = sampler();
    if (isPressed && engine().time() - V_Timer > V_timer_reload + timeSlack && s != nullptr && ! s->isRecording_sv)
    {
        if (voice != nullptr)
            voice->stop();
        // Cleared whether or not the start succeeds, so a refusal is not retried each frame and
        // the release does not play the old sound.
        isPressed = false;
        StartInit();
    }
    // Stops a voice that still reports playing at the clip's end; otherwise the next tap would
    // stop it instead of playing it again.
    if (voice != nullptr && voice->isPlaying() && voice->clip() != nullptr
        && voice->position() >= voice->clip()->lengthSeconds())
        voice->stop();
    const bool playing = voice != nullptr && voice->isPlaying();
    if (auto* w = dynamic_cast<ui::TextureWidget*> (ui::widgetOf (object())))
    {
        const auto& t = playing ? OnTexture : OffTexture;
        if (t != nullptr && w->texture() != t)
            w->setTexture (t);
    }
}
} // namespace mic
