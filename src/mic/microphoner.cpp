#include "mic/microphoner.h"

#include "mic/device.h"
#include "mic/names.h"
#include "mic/sampler.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/ui/ui.h"
#include "pads/voice.h"

#include <algorithm>
#include <cmath>

namespace mic
{
void Microphoner::start()
{
    recording = false;
    engine().settings().setInt (key::micro, 0);
}

bool Microphoner::Init()
{
    micIn = false;
    recording = false;
    const auto device = firstMicrophone();
    if (! device)
        return false;
    micIn = true;
    deviceName = *device;
    engine::log().info (deviceName);
    return true;
}

bool Microphoner::StartRecording()
{
    const std::string& pad = object().name();
    if (auto* sampler = engine().findComponent<LAFM_MainScr>(); sampler != nullptr && sampler->listenings)
    {
        // One microphone: a new capture would silently end the sampler's.
        engine::log().info (pad + ": the sampler is using the microphone, not recording");
        return false;
    }
    if (! Init())
        return false;
    const int rate = V_frequency > 0 ? V_frequency : captureRate;
    auto started = engine::audio::Microphone::start (deviceName, false, MAX_REC_TIME, rate);
    if (started == nullptr)
    {
        // A device that is listed but cannot be opened (busy, gone) is no microphone either.
        engine::log().info (text::noMicrophone);
        micIn = false;
        return false;
    }
    current = std::move (started);
    engine().settings().setInt (key::micro, 1);
    recordingTime = 0.0;
    recording = true;

    Obj_progress = object().findDeep (name::progressBar);
    if (Obj_progress != nullptr)
    {
        setLine (0.01f);
        engine::ui::setAlpha (*Obj_progress, 1.0f);
    }
    return true;
}

void Microphoner::setLine (float right)
{
    if (Obj_progress == nullptr)
        return;
    if (auto* line = Obj_progress->find (name::progressLine))
        if (auto* w = engine::ui::widgetOf (*line); w != nullptr && w->anchor (engine::ui::Edge::right).relative != right)
            w->setAnchorRelative (engine::ui::Edge::right, right);
}

void Microphoner::update()
{
    if (! recording)
        return;
    recordingTime += engine().deltaTime();
    setLine ((float) (recordingTime * 0.99 / MAX_REC_TIME + 0.01));
    if (recordingTime > MAX_REC_TIME + timeSlack)
        StopRecording();
}

void Microphoner::StopRecording()
{
    if (! recording)
        return;
    auto& prefs = engine().settings();
    prefs.setInt (key::rec (object().name()), 0);
    if (Obj_progress != nullptr)
        engine::ui::setAlpha (*Obj_progress, 0.0f);
    recording = false;
    if (current != nullptr)
        current->stop();
    TrimClip();
    prefs.setInt (key::micro, 0);
}

void Microphoner::TrimClip()
{
    if (current == nullptr)
        return;
    // The frame times summed in floating point may fall a hair short of a whole sample count;
    // a millionth of a sample keeps 3.5 s of frames at 44100 Hz at exactly 154350 samples.
    const double frames = std::floor (recordingTime * current->frequency() + 1e-6);
    const auto n = std::clamp<std::int64_t> ((std::int64_t) frames, 2, std::max<std::int64_t> (2, current->frames()));
    clip = current->toClip (name::recordedClip, n);
    pads::addVoice (object()).setClip (clip);
    engine::log().info (object().name() + ": recorded " + std::to_string (clip->frames()) + " samples at "
                        + std::to_string (clip->frequency()) + " Hz");
    current.reset();
    engine().resources().releaseUnused();
}

void Microphoner::onApplicationPause (bool paused)
{
    if (! paused)
        return;
    // Only this pad's own capture stops: the sampler or another pad may hold the microphone.
    if (recording)
        StopRecording();
    engine::log().info (object().name() + " microphone disabled");
}

void Microphoner::onDestroy()
{
    if (recording && current != nullptr && engine::audio::AudioSystem::instance().isRunning())
        current->stop();
}
} // namespace mic
