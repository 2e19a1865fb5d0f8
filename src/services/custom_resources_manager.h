#pragma once
// `CustomResourcesManager`, the bootstrap of the service layer on the start-up screen
// "SceneCustomCode": it starts the configuration parser, waits for both files, creates the
// service plug-ins the build lists as text resources under "CustomCode" (ads facade, analytics
// facade, log console, quality setup), hands them its settings, opens the app's first real screen
// (build index 1) and raises `EndInit`. It stays alive across screens, pushes its settings to the
// plug-ins every frame and draws their debug menus when they are switched on.
//
// Not started -> waiting for the configuration (Init) -> plug-ins created and screen switched
// (LoadPlugin) -> started (isInit, EndInit raised). An invalid configuration never gets past the
// wait: the parser asks the app to quit. Main thread only.
#include "services/zor_event.h"
#include "services/zor_logger.h"

#include "engine/core/engine.h"

#include <string>
#include <vector>

namespace services
{
// The top-level flags of "zor_project.txt" in the streaming-assets folder, read and written as the
// bootstrap's and the ads facade's project-file operations do. A file that is not a JSON object is
// neither read nor written (false); a missing file throws.
namespace project_file
{
struct Flags
{
    bool autoInterstitial = true;           // not "disable_auto_interstitial" (true when missing)
    float startScreenOpacity = 0.95f;       // "start_screen_opacity" (0.95 when missing or unreadable)
    bool enableConsole = false;             // "enable_zorlogger_console" is true
    bool zorEventsDebug = false, statoraDebug = false;   // named in "debug_mode_for_plugins"
};
bool read (engine::Engine& engine, Flags& out);
bool writeAutoInterstitial (engine::Engine& engine, bool autoInterstitial);
// Stored with two decimal places.
bool writeStartScreenOpacity (engine::Engine& engine, float opacity);
} // namespace project_file

class CustomResourcesManager final : public engine::Component
{
public:
    static constexpr const char* CUSTOM_ITEM_PATH = "CustomCode";

    static inline CustomResourcesManager* Instance = nullptr;
    static inline bool isInit = false;
    static inline bool isLoadScript = false;
    static inline Event<> EndInit;

    std::string nameScene = "SceneCustomCode";
    std::string pluginsNames;
    bool statoraDebugMode = false;
    bool statoraDebugMenu = false;
    bool zorEventsAutoInterstitial = true;
    float zorEventsStartScreenOpacity = 0.95f;
    bool zorEventsDebugMode = false;
    bool zorEventsDebugMenu = false;
    bool zorEventsAutoPause = false;
    bool enableLogConsole = false;
    int consoleToggleKey = '`';
    float consoleShakeAcceleration = 5.0f;
    bool cqsCustomMode = false;
    bool enableStatora = true;
    bool enableZorEvents = true;
    bool enableZorLogger = true;
    bool enableCustomQualitySetup = true;

    std::vector<std::string> classes;
    engine::SceneObject* zorEventsGO = nullptr;
    ZorLogger zorLogger { "CustomResourceManager: " };

    void Init();
    void LoadPlugin();
    void ThrowParams();
    void StartApp();
    static void isInitPlugin (std::function<void()> callback);
    void OnApplicationInactive();
    void DebugMenuHandler() { statoraDebugMenu = true; }
    void DebugMenuCloseHandler() { statoraDebugMenu = false; }

    // Edits of the project file in the streaming-assets folder (nothing in the running app calls them).
    void GetZorProjectFlags();
    void SetAutoIntFlag();
    void SetStartScreenOpacity();

    // Back to a process that has started nothing (tests).
    static void resetForTests();

private:
    void awake() override;
    void update() override;
    void onDestroy() override;
    Lifetime alive = makeLifetime();
    bool parsed = false, loaded = false;
};
} // namespace services
