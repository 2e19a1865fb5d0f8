#include "recording/audio_tap.h"

#include "engine/audio/audio.h"

namespace recording
{
AudioTap listenerTap()
{
    AudioTap t;
    t.subscribe = [] (AudioTap::Block block) -> std::uint64_t {
        return engine::audio::AudioSystem::instance().listener().subscribe (std::move (block));
    };
    t.unsubscribe = [] (std::uint64_t token) { engine::audio::AudioSystem::instance().listener().unsubscribe (token); };
    // 0 while no device or renderer runs; the recorder then assumes the defaults.
    t.sampleRate = [] { return engine::audio::AudioSystem::instance().sampleRate(); };
    t.blockSize = [] { return engine::audio::AudioSystem::instance().blockSize(); };
    return t;
}
} // namespace recording
