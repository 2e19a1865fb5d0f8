#pragma once
// The eight factory presets: harmony, tempo, kits and the four variations of every row, and the
// renderer that turns them into 24 loops and 12 one-shots each. All loops of a preset are two
// bars of 4/4 at the preset's tempo, rendered into a wrapping buffer.
#include "dsp.h"
#include "instruments.h"

#include <array>
#include <string>

namespace content
{
constexpr int kPresetCount = 8;
constexpr int kRows = 6;
constexpr int kVariations = 4;
constexpr int kShots = 12;
constexpr int kBars = 2;

struct PresetInfo
{
    std::string name;    // English display name
    std::string style;
    double bpm;
    std::string key;     // e.g. "A minor"
};
PresetInfo presetInfo (int preset);

// Loop length in frames: whole bars at the preset's tempo.
size_t loopFrames (int preset);

struct RenderedPreset
{
    std::array<Stereo, kRows * kVariations> loops;  // row * 4 + variation
    std::array<Stereo, kShots> shots;
};
RenderedPreset renderPreset (int preset);
} // namespace content
