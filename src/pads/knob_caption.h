#pragma once
// The knob panel's caption ("KnobMode"): shows the mode the knobs are in (volume, pitch or pan),
// whoever changed it (a tool button, a preset load, the reset). It follows the first knob's mode
// every frame and changes its localised text when that differs. Main thread only.
#include "engine/core/object.h"

namespace pads
{
class FillAmounter;

class KnobCaption final : public engine::Component
{
public:
    // The text key of a knob mode: "volume", "pitch", "pan"; empty for a mode that edits nothing.
    static const char* keyOf (int knobtype) noexcept;

    void start() override;
    void update() override;

private:
    FillAmounter* knob = nullptr;         // the first knob, looked up once
    int shown = -1;
};
} // namespace pads
