/*
 * Chooses the graphics level that fits the device's memory. start claims the single pass through
 * the shared flag and waits for the project configuration; StartCustomQuality then collects and
 * sorts the tiers, Calculate finds the index of the fitting one, and SetLevel writes the result to
 * the engine's settings.
 */
#include "services/custom_quality_setup.h"

#include "engine/ui/ui.h"

#include <algorithm>

namespace services
{
void CustomQualitySetup::start()
{
    if (customCodeEnable)
        CustomMode = ccCustomMode;
    if (used)
    {
        object().destroy();
        return;
    }
    if (object().parent() == nullptr && ! object().survivesScreenChange())
        object().dontDestroyOnLoad();
    used = true;
    owner = true;
    ZorParseJsonConfig::CreateParser (engine());
    std::weak_ptr<int> me = alive;
    // The parse can end after this component is gone; the expired token then keeps the callback
    // from touching it.
    ZorParseJsonConfig::isParseEnd ([this, me] {
        if (! me.expired())
            StartCustomQuality();
    });
#if ! defined(NDEBUG)
    engine::ui::addGui (engine(), [this] (engine::ui::Gui& gui) { gui.label (testInfo); }, &object());
#endif
}

void CustomQualitySetup::onDestroy()
{
    // A duplicate that removed itself is not the owner, so its end leaves the flag set.
    if (owner)
        used = false;                       // its engine is ending
}

void CustomQualitySetup::StartCustomQuality()
{
    const auto project = ZorParseJsonConfig::GetZorProjectInfo();
    if (! project || project->customQualitySettings.empty())
        return;                             // no tiers: the engine keeps its settings
    for (const auto& tier : project->customQualitySettings)
        customQualitySettings.push_back (tier);
    // Tiers of equal ram keep their file order.
    std::stable_sort (customQualitySettings.begin(), customQualitySettings.end(),
                      [] (const CustomQualitySetting& a, const CustomQualitySetting& b) { return a.ram < b.ram; });
    Calculate();
}

void CustomQualitySetup::Calculate()
{
    const int memory = engine().app().systemMemoryMB;
    testInfo = "RAM: " + std::to_string (memory);
    int index = 0;
    // With tiers of 1000, 2000 and 4000 MB, a device with 2000 passes the first two and gets index
    // 2; one with 8000 gets index 3, which SetLevel brings back to 2.
    while (index < static_cast<int> (customQualitySettings.size()) && customQualitySettings[static_cast<std::size_t> (index)].ram <= memory)
        ++index;
    SetLevel (index);
}

void CustomQualitySetup::SetLevel (int index)
{
    testInfo += " Level " + std::to_string (index);
    if (customQualitySettings.empty())
        return;
    // Needs the check above: with no tiers the upper bound would be -1, below the lower bound,
    // which std::clamp does not allow.
    const int last = static_cast<int> (customQualitySettings.size()) - 1;
    const auto& tier = customQualitySettings[static_cast<std::size_t> (std::clamp (index, 0, last))];
    auto& app = engine().app();
    // Only levels and limits the engine has.
    app.qualityLevel = std::clamp (tier.qualityLevel, 0, engine::AppInfo::qualityLevelCount - 1);
    if (! CustomMode)
        app.textureLimit = std::clamp (tier.masterTextureLimit, 0, engine::AppInfo::maxTextureLimit);
}
} // namespace services
