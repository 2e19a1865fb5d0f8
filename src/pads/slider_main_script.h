#pragma once
// The vertical slider: a toolkit slider (child "VerticalSliderB_slider", position 0 … 1 from
// bottom to top) whose position maps to `Value` every frame, and a button (child
// "VerticalSliderB_button"). A mute slider maps s to s^1.75 and its button mutes it; any other
// slider maps through two straight pieces that meet at (`V_other_value`, `V_other_midle`) and its
// button returns it to the middle. Main thread only.
#include "engine/core/object.h"
#include "engine/ui/ui.h"

#include <memory>
#include <string>

namespace pads
{
class SliderButtonScript;

class SliderMainScript final : public engine::Component
{
public:
    static constexpr const char* sliderName = "VerticalSliderB_slider";
    static constexpr const char* buttonName = "VerticalSliderB_button";
    static constexpr float power = 1.75f;
    static constexpr float inversePower = 0.5714286f;   // 1 / 1.75

    bool isMute = false;
    std::shared_ptr<engine::ui::Texture> Tex_mute_off;
    float V_other_value = 0.5f;      // position where the output is V_other_midle
    float V_other_min = -1.0f;       // output at position 0
    float V_other_midle = 0.0f;
    float V_other_max = 1.0f;        // output at position 1
    float Value = 0.0f;              // the output, recomputed every frame
    float Old_value = 0.0f;          // mirrors Value
    std::string SaveName;            // "KeyPitch" or "KeyVolume" choose the opening output

    // Places the slider so that its output is NewValue (and unmutes a muted mute slider).
    void SetVolue (float NewValue);

    void start() override;
    void update() override;

    engine::ui::Slider* slider() const;
    SliderButtonScript* button() const;
};

class SliderButtonScript final : public engine::Component
{
public:
    std::shared_ptr<engine::ui::Texture> Tex_on, Tex_off, Tex_new;
    bool isMute = false;             // mute mode
    bool isMuteStat = false;         // muted now
    float V_value = 0.5f;            // position a press restores in centre mode
    bool isMuteStat_sv() const noexcept { return isMuteStat; }

    void ScrInitMute (std::shared_ptr<engine::ui::Texture> T_off);
    void ScrInitOther (float V_val);

    void awake() override;
    void onPress (bool pressed) override;
    void fixedUpdate() override;

private:
    engine::ui::Slider* slider() const;
};
} // namespace pads
