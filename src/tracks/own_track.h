#pragma once
// OwnTrack: a simple player row of its own: a play/stop button, a position slider and a label,
// bound to the audio voice of its object. Playing: the button shows the stop texture and the
// slider follows the sound. Stopped: the play texture, and the slider chooses where playback
// starts; after playing to its end it shows the end, and the next press starts from 0. Starting
// it stops every voice of the rows tagged "demos" first. Main thread only.
#include "engine/audio/audio.h"
#include "engine/core/object.h"
#include "engine/ui/ui.h"
#include "recording/rec_element_scr.h"

#include <memory>

namespace tracks
{
class OwnTrack final : public engine::Component, public recording::RowVoice
{
public:
    engine::SceneObject* playb = nullptr;           // the play button (a texture widget)
    engine::SceneObject* Slider = nullptr;          // a Slider control
    engine::SceneObject* Label = nullptr;
    std::shared_ptr<engine::ui::Texture> Tex_stop;
    std::shared_ptr<engine::ui::Texture> Tex_play;  // taken from the button at start
    std::shared_ptr<engine::ui::Texture> Tex_new;

    void OnPressBut();
    void SeekSlider();
    void stopByHand() override;

    void start() override;
    void update() override;

private:
    engine::audio::Voice* voice() const;
    engine::ui::Slider* slider() const;
    engine::ui::TextureWidget* button() const;
    void setSlider (float v);
    bool settingSlider = false;
    bool wasPlaying = false;
    bool handStopped = false;
};
} // namespace tracks
