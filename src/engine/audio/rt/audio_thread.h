#pragma once
// Marks the code that runs as the audio callback, so a test build can count what happens there
// (allocations, lock acquisitions, file writes) and debug checks can refuse audio-thread misuse.
namespace engine::audio::rt
{
// True while the calling thread is inside the mixer's render callback.
bool inAudioCallback() noexcept;

class AudioCallbackScope final
{
public:
    AudioCallbackScope() noexcept;
    ~AudioCallbackScope();
    AudioCallbackScope (const AudioCallbackScope&) = delete;
    AudioCallbackScope& operator= (const AudioCallbackScope&) = delete;

private:
    bool previous;
};
} // namespace engine::audio::rt
