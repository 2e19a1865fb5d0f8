#include "screens/device_notice.h"

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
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
    if ((text->alpha() > 0.5f) != silent)
    {
        auto& loc = ui::localization (engine());
        text->setText (loc.has ("noSoundDevice") ? loc.get ("noSoundDevice") : "No sound device: playing silently");
        text->setAlpha (silent ? 1.0f : 0.0f);
    }
}

void attachDeviceNotice (engine::Screen& screen)
{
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
    l.setAlpha (0.0f);
    o.addComponent<DeviceNotice>().text = &l;
}
} // namespace screens
