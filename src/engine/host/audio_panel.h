#pragma once
// The audio settings panel in the window: a shade over the engine's screen and, in the middle, a
// dialog with JUCE's device selector (device type, output device, input device and the input
// channel the microphone takes, sample rate, buffer size) and a close button. A choice takes effect
// at once; the settings store keeps it for the next start (engine::audio::keepDeviceSetup). The
// close button, Escape (taken by the window that holds the panel) or a click on the shade closes
// it; the music plays on meanwhile.
// Main (message) thread only.
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace engine
{
class Engine;
} // namespace engine

namespace engine::host
{
class AudioPanel final : public juce::Component
{
public:
    // `onClose` runs when the user closes the panel (the owner deletes it afterwards).
    AudioPanel (Engine& engine, std::function<void()> onClose);
    ~AudioPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;

private:
    juce::Rectangle<int> dialogArea() const;
    void close();

    std::function<void()> closed;
    juce::Label title;
    juce::TextButton closeButton;
    std::unique_ptr<juce::Component> selector;
    juce::Label missing;                // without a real-time audio system, in place of the selector
};
} // namespace engine::host
