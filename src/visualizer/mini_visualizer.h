#pragma once
// A pad's progress bar, the pad's first child: its sprite "Up" grows from the left with the
// playback position of the voice behind the pad, each fixed step. The voice is the pad's own when
// it has one (one-shots, top pads), else the loop row's (a loop pad's bar shows the row's loop
// position). A voice with no clip or a zero-length clip leaves the bar as it is. The pad
// components switch the bar on and off. Main thread only.
#include "engine/core/object.h"

#include <string>

namespace visualizer
{
class MiniVisualizer final : public engine::Component
{
public:
    engine::SceneObject* Obj_up = nullptr;       // the child "Up"
    engine::SceneObject* Obj_parent = nullptr;   // the pad's parent (a loop pad's row)
    std::string parent, praParent;               // the pad's name and its parent's parent's

    // The share of the clip the voice has played, 0 … 1; negative when there is nothing to show.
    static double progress (double position, double length);

    void awake() override;
    void fixedUpdate() override;
};
} // namespace visualizer
