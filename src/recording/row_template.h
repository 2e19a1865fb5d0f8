#pragma once
// The row template of the recordings and demo lists, as a screen editor would lay it out:
//
//   "RecElement" (tag "demos"): widget, AudioSource, RecElement_Scr
//     0 "Back"       the row's background, stretched over it
//     1 "Label"      the name
//     2 "BtnPlay"    play / stop (texture widget, button -> Play)
//     3 "Slider"     the position slider: 0 "Back", 1 "Track" (the skin's slider texture), 2 "Thumb"
//     4 "BtnDelete"  delete (button -> Delete)
//
// Children anchor to the row's edges, so setting the row's width lays them out. Main thread.
#include "engine/core/engine.h"
#include "engine/ui/ui.h"

#include <memory>

namespace recording
{
struct RowArt
{
    std::shared_ptr<engine::ui::Texture> back, play, stop, remove, sliderBack, sliderTrack, sliderThumb;
    // Rows forward drags to this scroll view (the list's), if set.
    engine::SceneObject* scrollView = nullptr;
    float width = 1200.0f, height = 110.0f;
};

// The art of a theme folder ("orange", "green") under textures/.
RowArt loadRowArt (engine::Engine& engine, const std::string& theme);

// Creates a row as a root object of the current screen.
engine::SceneObject& buildRecordRow (engine::Engine& engine, const RowArt& art);
} // namespace recording
