#pragma once
// A tool button (tag "ToolsBtns"): opens or closes its tool panel in the loop rows' place or
// beside them — the piano, the knob panel in volume, pitch or pan mode, or the one-shot pads. At
// most one tool panel is open: opening one clears the others' `isActive` and textures, and closes
// the effects panel. Panels show and hide through their widgets' alpha. Main thread only.
#include "engine/core/object.h"

#include <string>
#include <string_view>

namespace pads
{
namespace tag
{
inline constexpr const char* toolButtons = "ToolsBtns";
inline constexpr const char* knobPanel = "Volumes";
} // namespace tag

class PanelSwitcher final : public engine::Component
{
public:
    bool isActive = false;                       // this tool panel is open
    engine::SceneObject* mpUP = nullptr;         // shown whenever a tool panel closes
    engine::SceneObject* OneShotsPanel = nullptr;
    engine::SceneObject* ppDown = nullptr;       // the piano panel
    int Control_type = 0;                        // knob mode it gives: 0 volume, 1 pitch, 2 pan
    bool stateFX = false;                        // present in the editor data, unused

    // Opens or closes this tool panel (also called by the effects toggle, the reset and the tour
    // to close an open one).
    void clicked();

    void start() override;
    void onPress (bool pressed) override;
};

// The analytics name of a press on a tool button ("PianoButton" -> "bPiano_Piano"; empty for a
// name that is not a tool button).
std::string toolClickName (std::string_view button);
} // namespace pads
