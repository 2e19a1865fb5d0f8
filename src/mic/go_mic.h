#pragma once
// A microphone pad of the top row (tag "TopBtns", a name beginning with "M"): touch handling, play
// state and indicators. Its state lives in two persistent integers that other components may also
// write: the pad's name N (1: the sound should play) and "rec" + N (1: the pad should record).
// Every frame it acts on what changed since the frame before:
//   - "rec" + N changed: N = 0, then record (goMicRec) or stop recording (stopMicRec);
//   - N changed: play or stop the sound (OnPressDown1);
//   - a finger held on a loaded pad for more than 1 s while no pad records: "rec" + N = 1.
// A press on a loaded pad toggles N (or stops a recording); a press on an empty pad asks to record
// unless another pad records. A sound that played to its end turns the pad off, so the next press
// plays it again.
//
// Children: 0 an indicator shown while the sound plays, 2 a light coloured red while recording,
// "LAFM_progress_bar" shown while recording (its "LAFM_progress_line" grows). The pad itself is
// dim (alpha 0.5) until it has recorded, and shows OnTexture while its sound plays.
// Main thread only.
#include "engine/audio/audio.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/ui/ui.h"

#include <memory>
#include <string>

namespace mic
{
class Microphoner;

class goMic final : public engine::Component
{
public:
    int fi = 0;                     // the play state last acted on
    int fiRec = 0;                  // the record state last acted on
    double micTimer = 0.0;          // time of the last press on a loaded pad
    bool isPressed_mic = false;     // a finger is down on a loaded pad
    std::string s;                  // "rec" + the pad's name
    std::shared_ptr<engine::ui::Texture> OnTexture, OffTexture;   // while the sound plays / not
    engine::Colour C_recording { 1.0f, 0.25f, 0.2f, 1.0f };
    engine::Colour C_idle { 1.0f, 1.0f, 1.0f, 1.0f };

    void goMicRec();
    void stopMicRec();
    void OnPressDown1();
    void SetOffPrefs();
    void inittexture();

    void awake() override;          // the pad's voice exists before the effect chain routes it
    void start() override;
    void onPress (bool pressed) override;
    void update() override;

private:
    Microphoner* recorder() const;
    bool hasSound() const;
    void showPlaying (bool playing);
    void tintLight (engine::Colour c);
    std::string clickName() const;
    engine::audio::Voice* voice = nullptr;
    bool heardPlaying = false;      // the voice was seen playing since the last OnPressDown1
};
} // namespace mic
