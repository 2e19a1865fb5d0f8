#pragma once
// Demo tracks: arrangements of a preset's loops, section by section, as a performer would play
// them on the pads, with the preset's riser and impact one-shots at the drop.
#include "music.h"

#include <string>
#include <vector>

namespace content
{
struct DemoTrack
{
    std::string title;   // also the file name, without ".wav"
    int preset;
};
const std::vector<DemoTrack>& demoTracks();
Stereo renderDemo (const DemoTrack& track, const RenderedPreset& material);
} // namespace content
