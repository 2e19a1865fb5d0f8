#pragma once
// The audio voice an object carries (loop rows, one-shot pads, top pads): its AudioSource's.
// Main thread only.
#include "engine/audio/audio.h"
#include "engine/core/object.h"

namespace pads
{
// The object's voice, or nullptr when it carries none.
engine::audio::Voice* voiceOf (const engine::SceneObject& object) noexcept;
// Gives the object a voice (the one it has, if any).
engine::audio::Voice& addVoice (engine::SceneObject& object);
} // namespace pads
