#pragma once
// `CustomQualitySetup` picks the engine's graphics quality level and, unless `CustomMode` is set,
// its texture resolution limit from the device's memory, using the tiers "quality_settings" of
// the project file: a device gets the first tier (sorted by `ram`) whose `ram` lies above its
// memory, and a device above every threshold the last tier. One pass per process: created ->
// waiting for the configuration -> applied; a second quality setup removes itself. Main thread.
#include "services/zor_event.h"
#include "services/zor_parse_json_config.h"

#include "engine/core/engine.h"

#include <string>
#include <vector>

namespace services
{
class CustomQualitySetup final : public engine::Component
{
public:
    static constexpr const char* objectName = "CustomQualitySetup";
    static inline bool used = false;
    static inline bool customCodeEnable = false;
    static inline bool ccCustomMode = false;

    bool CustomMode = false;
    std::vector<CustomQualitySetting> customQualitySettings;
    std::string testInfo;

    void StartCustomQuality();
    void Calculate();
    void SetLevel (int index);

private:
    void start() override;
    void onDestroy() override;
    bool owner = false;
    Lifetime alive = makeLifetime();
};
} // namespace services
