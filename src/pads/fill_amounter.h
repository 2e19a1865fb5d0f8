#pragma once
// A knob of the knob panel, linked to one loop pad: it edits the pad's volume, pitch or pan
// (`knobtype` 0, 1, 2), stores every change in the pad sound settings at once and applies it to
// the row's voice while the pad is the row's current pad, and to a linked one-shot pad.
// The knob's value v (0 … 1) equals its angle under the limits 0 and 1. Settings from v:
//   volume = v,  pitch = v + 0.5 (0.5 … 1.5),  pan = (v - 0.5) * 2 (-1 … 1).
// It is drawn as a fill of `foreground` when its own sprite is "knob no spin ", otherwise by
// turning its first child to (v - 0.5) * -270 degrees. Main thread only.
#include "engine/core/object.h"
#include "engine/ui/ui.h"

namespace pads
{
class FillAmounter final : public engine::Component
{
public:
    static constexpr const char* fillSpriteName = "knob no spin ";

    engine::SceneObject* foreground = nullptr;  // its sprite is filled in fill drawing
    float min_angle = 0.0f;
    float max_angle = 1.0f;
    float drag_amount = 0.005f;                 // value per unit of upward drag
    float default_value = 0.0f;                 // restored by a double click
    engine::ui::CallbackList OnValueChange;
    float _angle = 0.0f;
    int knobtype = 0;                           // 0 volume, 1 pitch, 2 pan; others edit nothing
    engine::SceneObject* loops = nullptr;       // the loop pad whose settings the knob edits
    engine::SceneObject* fxs = nullptr;         // optional one-shot pad following the value
    // Present in the editor data, unused.
    float collider_scale = 1.0f, dalton = 0.0f, pos = 0.0f;

    float value() const;
    void setValue (float x);
    float angle() const { return _angle; }
    // Draws, stores and applies: the one place where a new value takes effect.
    void setAngle (float a);

    void OnDrag (engine::Vec2 delta);
    void OnDoubleClick();
    void changeKnob();
    void changeKnobangles();
    void Notify();

    void start() override;
    void onDrag (engine::Vec2 delta) override { OnDrag (delta); }
    void onDoubleClick() override { OnDoubleClick(); }

private:
    void draw (float a);
    std::string padName() const;
};
} // namespace pads
