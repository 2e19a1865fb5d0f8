#pragma once
// A loop pad: a toggle whose state lives in the persistent integer named like the pad. A press
// reports the click and toggles the setting; the pad's row notices the change on its next fixed
// step and does the rest. The pad shows one of two textures; its first child is its progress
// indicator. Main thread only.
#include "engine/core/object.h"
#include "engine/ui/ui.h"

#include <memory>
#include <string>
#include <string_view>

namespace pads
{
class ScrButton final : public engine::Component
{
public:
    int fi = 0;                                           // state as last seen by the row
    std::shared_ptr<engine::ui::Texture> OnTexture;       // shown while the pad is on
    std::shared_ptr<engine::ui::Texture> OffTexture;      // shown while it is off

    void OnPressDown1();
    void SetOffPrefs();
    void showOn();
    void showOff();

    void onPress (bool pressed) override;
};

// The analytics name of a press on the pad: the row's kind of sound and the rest of the name
// ("A1" -> "bDrum1", "F4" -> "bBack4"); empty for a row letter outside A … F.
std::string padClickName (std::string_view pad);
} // namespace pads
