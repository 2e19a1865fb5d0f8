/*
 * Builds a panel that fills its own bounds with a shade and puts a centred dialog on top.
 * dialogArea() computes the dialog's rectangle for painting, layout and the click test alike, so
 * the three agree at any size. Closing just calls the callback given at construction; the panel
 * does not remove itself.
 */
#include "engine/host/audio_panel.h"

#include "engine/audio/device_panel.h"
#include "engine/core/engine.h"
#include "engine/ui/ui.h"

namespace engine::host
{
namespace
{
// The main screen's colours: the orange of its captions on the dark panels.
const juce::Colour accent (0xffefc589);
const juce::Colour surface (0xff1b1e25);
const juce::Colour shade (0xb0000000);

// Falls back to the English text when the localization has no entry for the key, so a label is not
// left without words.
std::string text (Engine& e, const std::string& key, const std::string& fallback)
{
    auto& loc = ui::localization (e);
    return loc.has (key) ? loc.get (key) : fallback;
}
} // namespace

AudioPanel::AudioPanel (Engine& e, std::function<void()> onClose) : closed (std::move (onClose))
{
    setWantsKeyboardFocus (true);
    title.setText (juce::String::fromUTF8 (text (e, "audioSettings", "Audio settings").c_str()), juce::dontSendNotification);
    title.setFont (juce::Font (28.0f, juce::Font::bold));
    title.setColour (juce::Label::textColourId, accent);
    title.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (title);

    closeButton.setButtonText (juce::String::fromUTF8 (text (e, "close", "Close").c_str()));
    closeButton.setColour (juce::TextButton::buttonColourId, accent.withAlpha (0.2f));
    closeButton.setColour (juce::TextButton::textColourOffId, accent);
    closeButton.onClick = [this] { close(); };
    addAndMakeVisible (closeButton);

    selector = audio::makeDeviceSelector();
    // resized() repeats this null test, so the child that was added is also the one that is laid
    // out.
    if (selector != nullptr)
        addAndMakeVisible (*selector);
    else
    {
        missing.setText ("The audio system does not run in real time: no device to choose.", juce::dontSendNotification);
        missing.setJustificationType (juce::Justification::centred);
        addAndMakeVisible (missing);
    }
}

AudioPanel::~AudioPanel() = default;

juce::Rectangle<int> AudioPanel::dialogArea() const
{
    const auto all = getLocalBounds();
    // A 1280x720 window gives 640x580; a 600x400 one gives 560x360, keeping 20 pixels free on each
    // side.
    return all.withSizeKeepingCentre (std::min (640, all.getWidth() - 40), std::min (580, all.getHeight() - 40));
}

void AudioPanel::paint (juce::Graphics& g)
{
    g.fillAll (shade);
    const auto d = dialogArea().toFloat();
    g.setColour (surface);
    g.fillRoundedRectangle (d, 18.0f);
    g.setColour (accent.withAlpha (0.75f));
    // The two-pixel outline is centred on its path, so pulling the path in by one pixel keeps it
    // inside the filled shape.
    g.drawRoundedRectangle (d.reduced (1.0f), 18.0f, 2.0f);
}

void AudioPanel::resized()
{
    auto d = dialogArea().reduced (24, 18);
    auto top = d.removeFromTop (44);
    // The button is cut off first; the title gets the rest of the strip.
    closeButton.setBounds (top.removeFromRight (120).withSizeKeepingCentre (120, 36));
    title.setBounds (top);
    d.removeFromTop (10);
    if (selector != nullptr)
        selector->setBounds (d);
    else
        missing.setBounds (d);
}

void AudioPanel::mouseDown (const juce::MouseEvent& e)
{
    // A click on the shade around the dialog closes the panel, as a tap beside a dialog does.
    if (! dialogArea().contains (e.getPosition()))
        close();
}

void AudioPanel::close()
{
    if (closed)
        closed();
}
} // namespace engine::host
