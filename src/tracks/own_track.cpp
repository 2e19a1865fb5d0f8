/*
 * Keeps a track's voice, slider and button in step. While the voice plays, update moves the slider
 * to match it; while it is stopped, the slider sets the voice's position. The settingSlider flag
 * separates the code's own slider changes from the user's.
 */
#include "tracks/own_track.h"

#include "engine/core/engine.h"

namespace tracks
{
engine::audio::Voice* OwnTrack::voice() const
{
    auto* s = object().getComponent<engine::audio::AudioSource>();
    return s != nullptr ? &s->voice() : nullptr;
}

engine::ui::Slider* OwnTrack::slider() const
{
    return Slider != nullptr ? Slider->getComponent<engine::ui::Slider>() : nullptr;
}

engine::ui::TextureWidget* OwnTrack::button() const
{
    return playb != nullptr ? playb->getComponent<engine::ui::TextureWidget>() : nullptr;
}

void OwnTrack::setSlider (float v)
{
    if (auto* s = slider())
    {
        // Without the flag, the change callback would seek the voice each time update moves the
        // slider.
        settingSlider = true;
        s->setValue (v);
        settingSlider = false;
    }
}

void OwnTrack::start()
{
    // Must be read before update first swaps the button's texture to Tex_stop.
    if (auto* b = button())
        Tex_play = b->texture();
    if (auto* s = slider())
    {
        s->onChange.add ([this] {
            if (! settingSlider)
                SeekSlider();
        }, this);
        setSlider (0.0f);
    }
}

void OwnTrack::update()
{
    auto* v = voice();
    if (v == nullptr || v->clip() == nullptr)
        return;
    auto* b = button();
    const bool playing = v->isPlaying();
    if (playing)
    {
        if (b != nullptr && b->texture() != Tex_stop)
            b->setTexture (Tex_stop);
        const double length = v->clip()->lengthSeconds();
        // 30 s into a clip of 120 s gives 0.25; an empty clip gives 0 instead of a division by
        // zero.
        setSlider (length > 0.0 ? static_cast<float> (v->position() / length) : 0.0f);
    }
    else
    {
        if (wasPlaying && ! handStopped)
            setSlider (1.0f);                   // it played to its end
        if (b != nullptr && b->texture() != Tex_play)
            b->setTexture (Tex_play);
        // After a natural end the slider is at 1, so this puts the voice at the clip's end, where
        // OnPressBut recognises it and rewinds.
        SeekSlider();
    }
    wasPlaying = playing;
}

void OwnTrack::stopByHand()
{
    if (auto* v = voice())
    {
        if (v->isPlaying())
            handStopped = true;
        v->stop();
    }
}

void OwnTrack::SeekSlider()
{
    auto* v = voice();
    auto* s = slider();
    if (v == nullptr || v->clip() == nullptr || s == nullptr)
        return;
    v->setPosition (v->clip()->lengthSeconds() * static_cast<double> (s->value()));
}

void OwnTrack::OnPressBut()
{
    auto* v = voice();
    if (v == nullptr)
        return;
    if (v->isPlaying())
    {
        stopByHand();
        return;
    }
    // Silences the other rows before this one starts.
    recording::stopAllRowVoices (engine());
    if (v->clip() != nullptr && v->position() >= v->clip()->lengthSeconds() - 0.01)
    {
        setSlider (0.0f);
        SeekSlider();
    }
    handStopped = false;
    v->play();
}
} // namespace tracks
