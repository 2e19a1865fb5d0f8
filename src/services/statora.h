#pragma once
// The analytics facade `Statora::EventManager`: the app's one entry point for analytics. Each
// static report writes its log line (prefix "Statora: "), raises the live instance's event (when
// there is one) and hands the report to the platform bridge, which on a phone calls the static
// methods of the native analytics plug-in through JNI; on a desktop the bridge only logs. The
// instance also reports scene changes, app start, pause and resume by itself.
//
// Facade: created -> waiting for the configuration -> running (Instance set, start reported), or
// removed (a second instance). Main thread only.
#include "services/zor_event.h"
#include "services/zor_logger.h"

#include "engine/core/engine.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine::ui { class Gui; }

namespace Statora
{
using Data = std::map<std::string, std::string>;

// One report as it reaches a bridge.
struct Call
{
    enum class Op
    {
        StartApp, PauseApp, StartScene, ButtonClick, GameOver, LootAppend, LootConsume, StartLevel, LevelWin,
        LevelLose, InappShopButtonClick, InappItemButtonClick, InappPurchaseCompleted, InappPurchaseFailed,
        InappPurchaseCancelled, InappPurchaseRefunded, InappPurchaseRestored, LogEvent, LogEventData,
        LogTimedEvent, LogTimedEventData, EndTimedEvent
    };
    Op op;
    std::string name;           // scene, button, mode, loot, level, item, event name
    std::string second;         // mode, target, inapp item id
    std::int32_t number = 0;    // sceneID, volume
    bool result = false;
    Data data;
};

// The platform side of the facade, in the order of its operations. Each public operation builds
// its `Call`, hands it to `deliver`, and writes the debug line when `DebugMode` is on.
class INativeBridge
{
public:
    virtual ~INativeBridge() = default;
    bool DebugMode = false;

    void StartApp();
    void PauseApp();
    void StartScene (std::int32_t sceneID, const std::string& sceneName);
    void ButtonClick (const std::string& buttonName);
    void GameOver (const std::string& mode);
    void LootAppend (const std::string& name, std::int32_t volume);
    void LootConsume (const std::string& name, std::int32_t volume, const std::string& target);
    void StartLevel (const std::string& name, const std::string& mode);
    void LevelWin (const std::string& name, const std::string& mode);
    void LevelLose (const std::string& name, const std::string& mode);
    void InappShopButtonClick();
    void InappItemButtonClick (const std::string& name, const std::string& inappItemID);
    void InappPurchaseCompleted (const std::string& inappItemID);
    void InappPurchaseFailed (const std::string& inappItemID);
    void InappPurchaseCancelled (const std::string& inappItemID);
    void InappPurchaseRefunded (const std::string& inappItemID);
    void InappPurchaseRestored (bool result);
    void LogEvent (const std::string& logEventName);
    void LogEvent (const std::string& logEventName, const Data& data);
    void LogTimedEvent (const std::string& timedEventName);
    void LogTimedEvent (const std::string& timedEventName, const Data& data);
    void EndTimedEvent (const std::string& timedEventName);

    // The debug line of a call, after its prefix: "StartApp", "ButtonClick with name: bPreset" …
    static std::string describe (const Call& call);
    // A map as the debug lines show it: {key1=value1, key2=value2}.
    static std::string mapText (const Data& data);

protected:
    void run (const Call& call);
    virtual void deliver (const Call& call) = 0;
    // The debug line for a call; the default is "Call Native. " + describe(call).
    virtual std::string debugLine (const Call& call) const;
};

// The desktop bridge: no plug-in, only the debug lines (its data variants write
// "Call Native. _ANcustom. name: " name " data: " JSON).
class DesktopBridge final : public INativeBridge
{
protected:
    void deliver (const Call&) override {}
    std::string debugLine (const Call& call) const override;
};

// A bridge for tests and tools: keeps every call, writes "Call Mock. " lines in debug mode.
class MockBridge final : public INativeBridge
{
public:
    std::vector<Call> calls;

protected:
    void deliver (const Call& call) override { calls.push_back (call); }
    std::string debugLine (const Call& call) const override { return "Call Mock. " + describe (call); }
};

// The phone's bridge: static calls on the native analytics plug-in through the engine's Java
// bridge. The event class is looked up by StartApp and kept; until then (or when it is missing)
// event reports send nothing. A failed call is logged as an exception and the app goes on.
class AndroidBridge final : public INativeBridge
{
public:
    struct Classes
    {
        std::string events = "com.qrv.analytics.EventGenerator";
        std::string lifecycle = "com.qrv.analytics.LifecycleListener";
        // The platform's player class and its static field holding the current activity.
        std::string player = "com.traxelo.engine.Player";
        std::string activityField = "currentActivity";
        std::string activitySignature = "Landroid/app/Activity;";
    };
    AndroidBridge() = default;
    explicit AndroidBridge (Classes c) : classes (std::move (c)) {}
    bool hasEventClass() const noexcept { return eventClassFound; }

protected:
    void deliver (const Call& call) override;

private:
    Classes classes;
    bool eventClassFound = false;
};

// The one bridge of the facade: the phone's on a phone, the desktop's elsewhere, made on first use.
class NativeBridge final
{
public:
    static INativeBridge& bridge();
    // Puts another bridge in place (tests); returns the one it replaces.
    static std::unique_ptr<INativeBridge> Replace (std::unique_ptr<INativeBridge> next);

    static bool DebugMode() { return bridge().DebugMode; }
    static void SetDebugMode (bool on) { bridge().DebugMode = on; }
    static void StartApp() { bridge().StartApp(); }
    static void ResumeApp() { bridge().StartApp(); }
    static void PauseApp() { bridge().PauseApp(); }

    static std::string GetAppID();
    static std::string GetURL();
    static std::string GetDeviceInfo();
    static std::string GetGeoInfo();
    static std::string GetAppInfo();
};

// Texts the plug-in side may fill; nothing in this app reads them.
struct NativeInfo
{
    static inline std::string appID, url, deviceInfo, geoInfo, appInfo;
    static const std::string& GetAppID() { return appID; }
    static const std::string& GetURL() { return url; }
    static const std::string& GetDeviceInfo() { return deviceInfo; }
    static const std::string& GetGeoInfo() { return geoInfo; }
    static const std::string& GetAppInfo() { return appInfo; }
};

class EventManager final : public engine::Component
{
public:
    static constexpr const char* objectName = "Statora";
    static constexpr const char* KEY_CUSTOM_EVENT_NAME = "custom_event_name";
    static constexpr const char* KEY_END_TIMED_EVENT = "end_timed_event";

    static inline EventManager* Instance = nullptr;
    static const services::ZorLogger& zorLogger();

    static inline bool customCodeEnable = false;
    static inline bool ccDebugMode = false;
    static inline bool ccDebugMenu = false;
    static inline services::Event<> ccDebugMenuCallback, ccDebugMenuCloseCallback;
    static inline std::string ccDebugMenuCallbackMethodName, ccDebugMenuCloseCallbackMethodName;

    std::string currentLevel;
    float currentTimescale = 1.0f;
    bool DebugMode = false;
    bool DebugMenu = false;
    bool isGenerateEvent = false;
    static inline const std::array<const char*, 16> listGenerateEvents {
        "StartScene", "ButtonClick", "LootAppend", "LootConsume", "StartLevel", "LevelWin", "LevelLose", "GameOver",
        "InappShopButtonClick", "InappItemButtonClick", "InappPurchaseCompleted", "InappPurchaseFailed",
        "InappPurchaseCancelled", "InappPurchaseRefunded", "InappPurchaseRestored", "LogEvent"
    };

    services::Event<> NewSceneEvent, PauseEvent, ResumeEvent, StartLevelEvent, LevelWinEvent, LevelLoseEvent,
        InappShopButtonClickEvent, InappItemButtonClickEvent, InappPurchaseCompletedEvent, InappPurchaseFailedEvent,
        InappPurchaseCancelledEvent, InappPurchaseRefundedEvent, InappPurchaseRestoredEvent, LootAppendEvent,
        LootConsumeEvent, StartSceneEvent, ButtonClickEvent, GameOverEvent, CustomEvent, LogEventEvent,
        LogTimedEventEvent, EndTimedEventEvent;

    // Reports. Each logs, raises the instance's event if there is an instance, and calls the bridge.
    static void StartLevel (const std::string& nameLevel, const std::string& mode);
    static void LevelWin (const std::string& nameLevel, const std::string& mode);
    static void LevelLose (const std::string& nameLevel, const std::string& mode);
    static void InappShopButtonClick();
    static void InappItemButtonClick (const std::string& name, const std::string& inappItemID);
    static void InappPurchaseCompleted (const std::string& inappItemID);
    static void InappPurchaseFailed (const std::string& inappItemID);
    static void InappPurchaseCancelled (const std::string& inappItemID);
    static void InappPurchaseRefunded (const std::string& inappItemID);
    static void InappPurchaseRestored (bool result);
    static void LootAppend (const std::string& name, std::int32_t volume);
    static void LootConsume (const std::string& name, std::int32_t volume, const std::string& target);
    static void StartScene (std::int32_t sceneID, const std::string& sceneName);
    static void ButtonClick (const std::string& nameButton);
    static void GameOver (const std::string& mode);

    // Named events. An empty name or (for the data forms) a key the plug-in reserves is refused
    // with an error line and nothing is sent; they answer whether the event went out.
    static bool LogEvent (const std::string& logEventName);
    static bool LogTimedEvent (const std::string& timedEventName);
    static bool EndTimedEvent (const std::string& timedEventName);
    static bool LogEvent (const std::string& logEventName, const Data* data);
    static bool LogEvent (const std::string& logEventName, const Data& data) { return LogEvent (logEventName, &data); }
    static bool LogTimedEvent (const std::string& timedEventName, const Data* data);
    static bool LogTimedEvent (const std::string& timedEventName, const Data& data) { return LogTimedEvent (timedEventName, &data); }
    static bool Custom (const std::string& customEventName, const Data* data);
    static bool Custom (const std::string& customEventName, const Data& data) { return Custom (customEventName, &data); }
    static bool Custom (const std::string& customEventName) { return Custom (customEventName, Data {}); }
    static void EmptyEvent() {}

    // The debug menu (drawn by the facade itself unless the bootstrap draws it).
    void DrawDebugMenu (engine::ui::Gui& gui);
    // Debug tools: the test-event generator.
    void StartGenerateEvents();
    void StopGenerateEvents();
    void FireTestEvent (const std::string& kind);

    // Runs once the configuration is parsed.
    void LoadPlugin();

private:
    void start() override;
    void update() override;
    void onApplicationPause (bool paused) override;
    void onDestroy() override;

    services::Lifetime alive = services::makeLifetime();
    std::vector<std::string> menuStack { "Main" };
    engine::Engine::CallId generator = 0;
    std::uint64_t guiId = 0;
};
} // namespace Statora

// The older entry point: forwards every report unchanged to Statora::EventManager.
namespace ZorAnalytics
{
struct EventManager
{
    static void StartLevel (const std::string& n, const std::string& m) { Statora::EventManager::StartLevel (n, m); }
    static void LevelWin (const std::string& n, const std::string& m) { Statora::EventManager::LevelWin (n, m); }
    static void LevelLose (const std::string& n, const std::string& m) { Statora::EventManager::LevelLose (n, m); }
    static void InappShopButtonClick() { Statora::EventManager::InappShopButtonClick(); }
    static void InappItemButtonClick (const std::string& n, const std::string& id) { Statora::EventManager::InappItemButtonClick (n, id); }
    static void InappPurchaseCompleted (const std::string& id) { Statora::EventManager::InappPurchaseCompleted (id); }
    static void InappPurchaseFailed (const std::string& id) { Statora::EventManager::InappPurchaseFailed (id); }
    static void InappPurchaseCancelled (const std::string& id) { Statora::EventManager::InappPurchaseCancelled (id); }
    static void InappPurchaseRefunded (const std::string& id) { Statora::EventManager::InappPurchaseRefunded (id); }
    static void InappPurchaseRestored (bool r) { Statora::EventManager::InappPurchaseRestored (r); }
    static void LootAppend (const std::string& n, std::int32_t v) { Statora::EventManager::LootAppend (n, v); }
    static void LootConsume (const std::string& n, std::int32_t v, const std::string& t) { Statora::EventManager::LootConsume (n, v, t); }
    static void StartScene (std::int32_t id, const std::string& n) { Statora::EventManager::StartScene (id, n); }
    static void ButtonClick (const std::string& n) { Statora::EventManager::ButtonClick (n); }
    static void GameOver (const std::string& m) { Statora::EventManager::GameOver (m); }
    static bool Custom (const std::string& n, const Statora::Data& d) { return Statora::EventManager::Custom (n, d); }
    static void EmptyEvent() {}
};
} // namespace ZorAnalytics
