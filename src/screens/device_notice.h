#pragma once
// The notice that the app plays without sound: when no audio device opened and the null device
// plays (in real time), a line in the spectrum's frame says so for as long as it lasts. It takes
// no touch and hides nothing. Main thread only.
#include "engine/core/object.h"

namespace engine::ui
{
class Label;
}

namespace screens
{
class DeviceNotice final : public engine::Component
{
public:
    engine::ui::Label* text = nullptr;
    void update() override;
};

// Puts the notice into the spectrum's frame of the main screen.
void attachDeviceNotice (engine::Screen& screen);
} // namespace screens
