#pragma once
// RecElement_Scr: one row of the recordings list or the demo list. It shows a recording's name,
// plays it on the row's own voice (loading the WAV file on the first press), follows the playing
// position with its slider and seeks where the slider is put. Only one row plays at a time:
// pressing play stops every voice of the rows tagged "demos".
//
// The row object carries an AudioSource, a child "Label" (the name), a child "Slider" (a Slider
// control whose second child is the track texture) and this component. Main thread only.
#include "engine/audio/audio.h"
#include "engine/core/object.h"
#include "engine/core/task.h"
#include "engine/ui/ui.h"

#include <memory>
#include <string>

namespace recording
{
class RecPanel_Scr;

// A row that plays on its own voice. A voice that stops without `stopByHand` has played to its
// end, which the row shows with its slider at the end: the next press then starts from the
// beginning, however late the frame that notices it.
class RowVoice
{
public:
    virtual ~RowVoice() = default;
    virtual void stopByHand() = 0;
};

class RecElement_Scr final : public engine::Component, public RowVoice
{
public:
    std::int32_t Num = 0;                               // the slot the row shows
    engine::SceneObject* Obj_play_button = nullptr;     // texture widget + button
    engine::SceneObject* Slider = nullptr;              // Slider control, value 0..1
    engine::SceneObject* pathLabel = nullptr;           // the name label
    std::shared_ptr<engine::ui::Texture> Tex_stop;      // shown while playing (set by the screen)
    std::shared_ptr<engine::ui::Texture> Tex_play;      // shown otherwise; taken from the button at start

    // The play/stop button.
    void Play();
    // The delete button.
    void Delete();
    // Moves the voice to where the slider stands.
    void SeekSlider();
    // Points the row at slot N. A row whose slot now holds another recording drops the clip it
    // had loaded, so that it never plays a recording it does not show.
    void SetNum (int N);
    // Loads a WAV file and plays it (a step-wise task).
    engine::Task LoadAudioFile (std::string path);

    void stopByHand() override;
    engine::audio::Voice* voice() const;
    float sliderValue() const;
    void setSliderValue (float v);

    void start() override;
    void update() override;

private:
    engine::ui::Slider* slider() const;
    void showOnButton (const std::shared_ptr<engine::ui::Texture>& t);
    std::shared_ptr<engine::ui::Texture> buttonTexture() const;
    bool settingSlider = false;     // the row moves its own slider: no seek
    bool loading = false;
    std::string clipPath;           // the file the voice's clip was loaded from
    bool wasPlaying = false;        // as seen by the last frame
    float sliderWidth = -1.0f;      // the slider's width when its thumb was last placed
    bool handStopped = false;       // stopped by a press (this row's or another's), not by the end
};

// Stops the voice of every object tagged "demos" that has one, as a press does.
void stopAllRowVoices (engine::Engine& engine);
} // namespace recording
