#pragma once
// The microphone sampler: records a short sample from the first microphone onto a sampler pad.
// `LAFM_MainScr` is the sampler (one object shared by all sampler pads); `LAFM_ButtonSample` is
// on each pad, with its own voice and a hidden child "LAFM_progress_bar" whose
// "LAFM_progress_line" grows while the pad records.
//
// Sampler states: idle -> capturing (Init: isRecording_sv and listenings) -> idle again by a press
// (FinishRec) or after V_time_max seconds; with record_on_treshold the level detector can stop
// the microphone first (listenings false), and the sample then waits for the finishing press.
// Level detector, once per frame while capturing: rms of the last sample_size captured samples,
// smoothed as average = a * average + (1 - a) * log10(rms + 1) with a = alpha_h while triggered,
// alpha_l otherwise; it triggers at treshold_l or above and releases below treshold_h.
//
// A capture refuses to start while a microphone pad records ("micro" 1), while the mix recorder
// writes ("Listener" 1), when no microphone is found or when the capture cannot start.
// Main thread only.
#include "engine/audio/audio.h"
#include "engine/core/object.h"
#include "engine/ui/ui.h"

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace mic
{
// The stretch of a capture that holds sound: from the first sample that is not exactly 0 to the
// last one, but at least up to index 101 (or the end); nothing when every sample is 0. Silence
// inside the sound is kept. One pass from each end.
struct CutRange
{
    std::size_t begin = 0, end = 0;
};
std::optional<CutRange> soundRange (std::span<const float> samples) noexcept;

class LAFM_MainScr final : public engine::Component
{
public:
    using Hook = std::function<void (LAFM_MainScr&)>;

    bool isRecording_sv = false;                // a sampling runs, from Init until FinishRec
    double V_time = 0.0;                        // when the capture began (engine time)
    float V_time_max = 15.0f;                   // longest capture, seconds
    engine::SceneObject* Obj_target = nullptr;  // the pad that receives the sample
    engine::SceneObject* Obj_progress = nullptr; // its "LAFM_progress_bar"
    Hook onMicUp, onMicDown, onRecCompleted;    // nothing in the app sets them
    engine::audio::ClipPtr clip;                // the finished, cut sample
    std::shared_ptr<engine::audio::Capture> _clip;   // the microphone's capture buffer
    bool record_on_treshold = false;            // the detector's release ends the capture
    bool listenings = false;                    // the microphone captures
    float average_volume = 0.0f;
    float alpha_l = 0.1f;
    float alpha_h = 0.95f;
    float treshold_l = 0.02f;                   // triggers at or above
    float treshold_h = 0.01f;                   // a triggered detector releases below
    static constexpr int sample_size = 712;
    std::array<float, sample_size> samples {};
    bool triggered = false;
    int MAX_REC_TIME = 20;                      // length of the capture buffer, seconds
    bool micIn = false;
    std::string deviceName;
    std::int64_t position = 0;                  // the capture's write position, samples

    // Starts a capture for the pad Obj; false (nothing changed) when refused.
    bool Init (engine::SceneObject* Obj);
    // Ends the capture and gives the cut sample to the target pad.
    void FinishRec();
    bool InitMicro();
    void StopListening();
    void CutClip();
    // One step of the level detector with this window's rms (what every frame runs).
    void detect (float rms);

    void update() override;
    void onDestroy() override;

private:
    void setLine (float right);
};

class LAFM_ButtonSample final : public engine::Component
{
public:
    float V_timer_reload = 2.0f;                // seconds of holding that record anew
    engine::SceneObject* Obj_LAFM = nullptr;    // the sampler
    bool isPressed = false;                     // a hold is being timed
    double V_Timer = 0.0;                       // when the hold began
    std::shared_ptr<engine::ui::Texture> OnTexture, OffTexture;   // while the sound plays / not

    bool StartInit();

    void awake() override;
    void start() override;
    void onPress (bool pressed) override;
    void onDragOut (engine::SceneObject* dragged) override;
    void update() override;

private:
    LAFM_MainScr* sampler() const;
    bool hasSound() const;
    engine::audio::Voice* voice = nullptr;
};
} // namespace mic
