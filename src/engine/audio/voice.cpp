/*
 * Drives one playback slot by turning each call into a command for the audio engine. The
 * constructor claims a slot and a generation number, and every later command carries both. Setters
 * store the cleaned-up value in the object before sending it. State comes back the other way,
 * through atomics that position() and isPlaying() read only after the generation matches. A voice
 * that got no slot keeps a negative slotIndex: it sends nothing but still remembers what was set.
 */
#include "engine/audio/internal.h"

#include "engine/core/log.h"

#include <algorithm>
#include <cmath>

namespace engine::audio
{
Voice::Voice()
{
    auto& c = detail::core();
    slotIndex = c.allocateSlot (generation);
    if (slotIndex < 0)
    {
        engine::log().warning ("audio: out of voices; this voice stays silent");
        return;
    }
    rt::Command cmd;
    cmd.type = rt::Cmd::voiceAssign;
    cmd.slot = slotIndex;
    cmd.gen = generation;
    c.send (cmd);
}

Voice::~Voice()
{
    // A voice can outlive the audio system, and then core() must not be touched.
    if (slotIndex < 0 || ! detail::systemAlive())
        return;
    auto& c = detail::core();
    rt::Command cmd;
    cmd.type = rt::Cmd::voiceRelease;
    cmd.slot = slotIndex;
    cmd.gen = generation;
    const auto seq = c.send (cmd);
    // The clip view and the slot are both handed over under the release command's sequence number,
    // so the release has to be sent first.
    c.retain (std::move (view), seq);
    c.freeSlotAfter (slotIndex, seq);
}

void Voice::send (int type, double value, const void* ptr)
{
    if (slotIndex < 0)
        return;
    rt::Command cmd;
    cmd.type = (rt::Cmd) type;
    cmd.slot = slotIndex;
    cmd.gen = generation;
    cmd.value = value;
    cmd.ptr = ptr;
    detail::core().send (cmd);
}

void Voice::setClip (ClipPtr clip)
{
    if (slotIndex < 0)
    {
        current = std::move (clip);
        return;
    }
    std::shared_ptr<detail::ClipView> next;
    // A null or zero-frame clip leaves `next` null, so the command carries a null pointer, yet
    // `current` still takes the clip.
    if (clip != nullptr && clip->frames() > 0)
    {
        // The view holds raw pointers; the clip and reader stored beside it keep their targets
        // alive.
        next = std::make_shared<detail::ClipView>();
        next->clip = clip;
        next->view.frames = clip->frames();
        next->view.channels = clip->channels();
        next->view.rate = clip->frequency();
        if (clip->isStreamed())
        {
            next->reader = std::make_unique<rt::StreamReader> (clip->streamSource());
            next->view.reader = next->reader.get();
        }
        else
            next->view.data = clip->samples().data();
    }
    auto& c = detail::core();
    std::lock_guard lock (c.producer);
    rt::Command cmd;
    cmd.type = rt::Cmd::voiceClip;
    cmd.slot = slotIndex;
    cmd.gen = generation;
    cmd.ptr = next != nullptr ? &next->view : nullptr;
    const auto seq = c.send (cmd);
    // The engine may still hold the old view's address from an earlier command, so the view is
    // retained under this command's number instead of being dropped here.
    c.retain (std::move (view), seq);
    view = std::move (next);
    current = std::move (clip);
    lastSetPosition = 0.0;
}

void Voice::play() { send ((int) rt::Cmd::voicePlay); }
void Voice::playInPhase() { send ((int) rt::Cmd::voicePlayInPhase); }
void Voice::pause() { send ((int) rt::Cmd::voicePause); }
void Voice::stop()
{
    lastSetPosition = 0.0;
    send ((int) rt::Cmd::voiceStop);
}

void Voice::setPosition (double seconds)
{
    const double len = current != nullptr ? current->lengthSeconds() : 0.0;
    // NaN is tested first because std::clamp would pass it through. With a 10 s clip, 12 becomes
    // 10 and -1 becomes 0; with no clip the result is 0.
    lastSetPosition = std::isnan (seconds) ? 0.0 : std::clamp (seconds, 0.0, len);
    send ((int) rt::Cmd::voicePosition, lastSetPosition);
}

double Voice::position() const
{
    if (slotIndex < 0)
        return lastSetPosition;
    const auto& s = detail::core().engine.voiceState (slotIndex);
    // A different generation means the published state is not this voice's, so the last set value
    // is returned.
    if (s.gen.load (std::memory_order_acquire) != generation)
        return lastSetPosition;
    return s.position.load (std::memory_order_relaxed);
}

bool Voice::isPlaying() const
{
    if (slotIndex < 0)
        return false;
    const auto& s = detail::core().engine.voiceState (slotIndex);
    return s.gen.load (std::memory_order_acquire) == generation && s.playing.load (std::memory_order_relaxed);
}

void Voice::setVolume (float v)
{
    vol = std::isnan (v) ? 0.0f : std::clamp (v, 0.0f, 1.0f);
    send ((int) rt::Cmd::voiceVolume, vol);
}

void Voice::setPitch (float p)
{
    pitchValue = std::isnan (p) ? 1.0f : std::clamp (p, 0.0f, 8.0f);
    send ((int) rt::Cmd::voicePitch, pitchValue);
}

void Voice::setPan (float p)
{
    panValue = std::isnan (p) ? 0.0f : std::clamp (p, -1.0f, 1.0f);
    send ((int) rt::Cmd::voicePan, panValue);
}

void Voice::setLoop (bool l)
{
    looping = l;
    send ((int) rt::Cmd::voiceLoop, l ? 1.0 : 0.0);
}

void Voice::setMute (bool m)
{
    muted = m;
    send ((int) rt::Cmd::voiceMute, m ? 1.0 : 0.0);
}

void Voice::setGroup (Group g)
{
    outGroup = g;
    if (slotIndex < 0)
        return;
    rt::Command cmd;
    cmd.type = rt::Cmd::voiceGroup;
    cmd.slot = slotIndex;
    cmd.gen = generation;
    // The group travels in `index`, which send() has no parameter for, hence the command built by
    // hand.
    cmd.index = (std::uint8_t) g;
    detail::core().send (cmd);
}
} // namespace engine::audio
