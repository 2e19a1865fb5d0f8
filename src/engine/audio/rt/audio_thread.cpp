/*
 * Keeps one flag per thread; a scope sets it and restores the previous value on exit, so scopes
 * nest.
 */
#include "engine/audio/rt/audio_thread.h"

namespace engine::audio::rt
{
namespace
{
thread_local bool insideCallback = false;
}

bool inAudioCallback() noexcept { return insideCallback; }

AudioCallbackScope::AudioCallbackScope() noexcept : previous (insideCallback) { insideCallback = true; }
AudioCallbackScope::~AudioCallbackScope() { insideCallback = previous; }
} // namespace engine::audio::rt
