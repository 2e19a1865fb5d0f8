#include "recording/audio_tap.h"

namespace recording
{
// Until the audio engine is part of the build, the listener hears nothing: a silent tap at the
// engine's default rate and block size.
AudioTap listenerTap()
{
    AudioTap t;
    t.subscribe = [] (AudioTap::Block) -> std::uint64_t { return 0; };
    t.unsubscribe = [] (std::uint64_t) {};
    t.sampleRate = [] { return 44100; };
    t.blockSize = [] { return 256; };
    return t;
}
} // namespace recording
