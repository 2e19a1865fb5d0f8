#pragma once
// The sound device on the main screen. The notice that the app plays without sound: when no audio
// device opened and the null device plays (in real time), a line in the spectrum's frame says so
// for as long as it lasts; a tap on it opens the audio settings. The audio settings button
// ("AudioButton", in the bottom bar before the tools, F2 on the keyboard) opens the audio
// settings panel where the host has one (the window). Main thread only.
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

// Opens the audio settings panel; where the host has none (a performance), the log says which
// device plays and how a script chooses one.
void openAudioSettings (engine::Engine& engine);

// Puts the notice into the spectrum's frame of the main screen and makes the audio settings
// button and the notice open the panel.
void attachDeviceNotice (engine::Screen& screen);
} // namespace screens
