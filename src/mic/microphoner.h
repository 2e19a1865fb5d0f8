#pragma once
// The recording of one microphone pad: up to MAX_REC_TIME seconds from the first microphone into
// a one-shot capture, cut to the time recorded (counted on the frame clock) and made the pad's
// sound. "micro" is 1 exactly while a pad records; it is set only once the capture has started,
// so a start that fails leaves nothing blocked. Main thread only.
//
// States: idle -> recording (StartRecording) -> idle (StopRecording: by the pad, by the time
// limit, or when the app goes to the background), the pad then holding the recorded sound.
#include "engine/audio/audio.h"
#include "engine/core/object.h"

#include <memory>
#include <string>

namespace mic
{
class Microphoner final : public engine::Component
{
public:
    engine::audio::ClipPtr clip;                // the pad's recorded sound (also its voice's clip)
    bool recording = false;
    int MAX_REC_TIME = 20;                      // longest recording, seconds
    bool micIn = false;                         // a microphone was found by the last Init()
    std::string deviceName;                     // the first microphone
    // Seconds recorded so far, summed from the frame times (double: 210 frames of 1/60 s sum to
    // 3.5 s within 1e-15, where a float would be off by a sample).
    double recordingTime = 0.0;
    engine::SceneObject* Obj_progress = nullptr; // the pad's "LAFM_progress_bar" while recording
    int V_frequency = 0;                         // requested rate; 0 = the app's capture rate

    // Looks for a microphone: true with deviceName set, otherwise logs "Microphone not Connected".
    bool Init();
    // Starts recording. False, with nothing changed, when no microphone is found, when the
    // capture cannot start, or while the sampler is capturing (the device serves one capture).
    bool StartRecording();
    // Ends a recording (nothing when not recording): the pad's record request goes off, the
    // progress bar hides, the sound recorded so far becomes the pad's sound, "micro" = 0.
    void StopRecording();
    // The first recordingTime x rate frames of the capture (at least 2, at most the whole
    // capture) as the pad's sound "RecordedSound", at the capture's rate and channels.
    void TrimClip();

    // The capture in progress (tests, benchmarks).
    const std::shared_ptr<engine::audio::Capture>& capture() const noexcept { return current; }

    void start() override;
    void update() override;
    void onApplicationPause (bool paused) override;
    void onDestroy() override;

private:
    void setLine (float right);
    std::shared_ptr<engine::audio::Capture> current;
};
} // namespace mic
