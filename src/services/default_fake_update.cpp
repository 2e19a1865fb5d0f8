/*
 * Moves a loading screen on through two competing routes, the facade's start callback and a timer,
 * which both end in loadNext. Delayed callbacks test a weak token first, because they may fire
 * after the component is gone. The window redraws whatever text loading currently holds.
 */
#include "services/default_fake_update.h"

#include "services/zor_events.h"

#include "engine/ui/ui.h"

namespace services
{
void DefaultFakeUpdate::start()
{
    loading = STATUSES[0];
    std::weak_ptr<int> me = alive;
    engine().invoke (maxWaitSeconds, [this, me] {
        if (! me.expired() && ! moving)
        {
            ZorEvents::zorLogger().LogWarning ("The loading screen waited too long; it goes on.");
            loadNext();
        }
    }, &object(), false);
    ZorEvents::isInitPlugin ([this, me] {
        if (! me.expired())
            onFacadeStarted();
    });
    engine::ui::addGui (engine(), [this] (engine::ui::Gui& gui) {
        const float w = static_cast<float> (gui.screenWidth()), h = static_cast<float> (gui.screenHeight());
        gui.window (777001, { w / 2 - w / 10, h / 2 - h / 15, w / 4, w / 10 }, "", [&] { gui.label (loading, { 1, 1, 1, 1 }, w / 20); });
    }, &object());
}

void DefaultFakeUpdate::onFacadeStarted()
{
    if (! ZorEvents::isShowStartPopup() && ! debugMode)
    {
        loadNext();
        return;
    }
    std::weak_ptr<int> me = alive;
    // Both handlers subscribe before SetStatus, so a status raised during that call still reaches
    // them.
    ZorEvents::ChangeStatus.add ([this] (const std::string& status, float) { loading = status; }, me);
    ZorEvents::EndShowStatus.add ([this, me] {
        engine().invoke (1.2, [this, me] { if (! me.expired()) loadNext(); }, &object());
    }, me);
    ZorEvents::SetStatus ({ STATUSES.begin(), STATUSES.end() }, true);
}

void DefaultFakeUpdate::loadNext()
{
    // The timer and the facade route can both arrive here; without this flag the second would
    // request another load.
    if (moving)
        return;
    moving = true;
    const int index = engine().screen().buildIndex();
    ZorEvents::zorLogger().Log ("Active scene build index: " + std::to_string (index));
    engine().loadScreen (index + 1);
}
} // namespace services
