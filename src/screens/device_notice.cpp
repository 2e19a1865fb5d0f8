/*
 * Tells the user when the app plays into the null device, and leads to the audio settings.
 * attachDeviceNotice builds a hidden label with its component and click actions; update then shows
 * or hides it as the audio system's state changes. Both the button and the notice end in
 * openAudioSettings.
 */
#include "screens/device_notice.h"

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/ui/ui.h"

namespace screens
{
namespace ui = engine::ui;

void DeviceNotice::update()
{
    if (text == nullptr)
        return;
    auto& audio = engine::audio::AudioSystem::instance();
    const bool silent = audio.isRunning() && ! audio.isOffline() && audio.usesNullDevice();
    // The label's alpha doubles as the remembered state, so the text is looked up only when the
    // state flips.
    if ((text->alpha() > 0.5f) != silent)
    {
        auto& loc = ui::localization (engine());
        text->setText (loc.has ("noSoundDevice") ? loc.get ("noSoundDevice") : "No sound device: playing silently");
        text->setAlpha (silent ? 1.0f : 0.0f);
    }
}

void openAudioSettings (engine::Engine& e)
{
    // An unset callback and one that returns false both fall through to the log.
    if (e.openAudioSettings && e.openAudioSettings())
        return;
    auto& audio = engine::audio::AudioSystem::instance();
    const auto setup = audio.deviceSetup();
    // The order matters: an empty device type is read as the null device only once stopped and
    // offline audio are ruled out.
    const std::string playing = ! audio.isRunning()      ? std::string ("no audio runs")
                                : audio.isOffline()      ? std::string ("the audio renders offline")
                                : setup.type.empty()     ? std::string ("the null device plays")
                                                         : "the device is " + engine::audio::describe (setup);
    engine::log().info ("audio settings: the panel opens in the window; " + playing
                        + " (a script chooses a device with audio-device)");
}

void attachDeviceNotice (engine::Screen& screen)
{
    // Bound before the frame is looked for, so the button works on a screen without one. The
    // engine is fetched at the click, not captured.
    if (auto* button = screen.find ("AudioButton"))
        ui::addButton (*button).clickActions.add ([] { openAudioSettings (*engine::Engine::current()); });
    auto* frame = screen.find ("Visualizer");
    if (frame == nullptr)
        return;
    auto& o = frame->createChild ("DeviceNotice");
    auto& l = o.addComponent<ui::Label>();
    l.setSize (380, 90);
    l.stretchTo (frame);
    l.fontSize = 26;
    l.overflow = ui::Overflow::shrinkContent;
    l.maxLines = 2;
    l.colour = engine::Colour { 1.0f, 0.55f, 0.45f, 1.0f };
    l.depth = 40;
    // Starts hidden, which matches "not silent" in update's comparison.
    l.setAlpha (0.0f);
    o.addComponent<DeviceNotice>().text = &l;
    // Where the notice shows, a tap on it leads to the choice of a device.
    auto& tap = ui::addButton (o);
    tap.useStateColours = false;
    tap.clickActions.add ([] { openAudioSettings (*engine::Engine::current()); });
}
} // namespace screens
