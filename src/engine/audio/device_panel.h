#pragma once
// The audio settings panel's controls: JUCE's device selector (device type, output and input
// device, the input channel, sample rate, buffer size) working on the real-time device manager,
// so that a choice takes effect at once. For the window host only (it includes JUCE); the app
// asks for the panel through Engine::openAudioSettings.
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace engine::audio
{
// Main (message) thread. Null unless the audio system runs in real time. The selector must be
// gone before the audio system shuts down or starts again.
std::unique_ptr<juce::Component> makeDeviceSelector();
} // namespace engine::audio
