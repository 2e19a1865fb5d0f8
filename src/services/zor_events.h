#pragma once
// The ads facade `ZorEvents`: a component on the object "ZorEvents" (one live instance, alive
// across screen changes) that starts the native ads plug-in, registers itself as the listener of
// every ad kind, turns the plug-in's callback texts into the typed events of `Ad`, and offers
// static operations to query and show ads. It also reports the app's life cycle to the plug-in
// (new screen, pause and resume of the game's time, inactive app, orientation), pauses the app
// while an interstitial or inner offer is on screen (`PauseController`), and decides whether a
// start interstitial is due today.
//
// Facade: created -> waiting for the configuration -> started (`isInit`, `EndInit` raised, five
// listeners registered) or removed (a second instance). Main thread only; the plug-in's
// callbacks arrive as engine messages on the main thread.
#include "services/zor_event.h"
#include "services/zor_logger.h"

#include "engine/core/app.h"
#include "engine/core/engine.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine::ui { class Gui; }

namespace services
{
class ZorEvents;

// One call of the facade to its bridge.
struct AdCall
{
    enum class Op
    {
        SetUserInfo, NewSceneEvent, PauseSceneEvent, ResumeSceneEvent, ApplicationInactiveEvent, OrientationChangeEvent,
        AddAdListener, RemoveAdListener, SetInterstitialListener, RemoveInterstitialListener, IsInterstitialLoaded,
        IsVideoLoaded, ShowInterstitial, ShowMandatoryInterstitial, ShowInterstitialOnExit, ShowRewardedVideo,
        IsRewardedVideoReady, GetBannerWidth, GetBannerHeight, ShowAutoInApp
    };
    Op op;
    std::string first;       // userInfo, gameObjectName, orientation name
    std::string second;      // bannerType
};
struct AdAnswer
{
    bool ok = true;          // false: the plug-in call failed (logged)
    bool boolean = false;
    std::int32_t integer = 0;
};

// The platform side of the ads facade. Each operation hands its call to `deliver`, appends its
// text to `ZorEvents::DebugConsole` and, in debug mode, logs its "Call Bridge. " line.
class IAdsBridge
{
public:
    virtual ~IAdsBridge() = default;
    bool DebugMode = false;

    void SetUserInfo (const std::string& userInfo);
    void NewSceneEvent();
    void PauseSceneEvent();
    void ResumeSceneEvent();
    void ApplicationInactiveEvent();
    void OrientationChangeEvent (engine::Orientation orientation);
    bool AddAdListener (const std::string& gameObjectName, const std::string& bannerType);
    bool RemoveAdListener (const std::string& gameObjectName, const std::string& bannerType);
    bool SetInterstitialListener (const std::string& gameObjectName);
    void RemoveInterstitialListener();
    bool IsInterstitialLoaded();
    bool IsVideoLoaded();
    void ShowInterstitial();
    void ShowMandatoryInterstitial();
    void ShowInterstitialOnExit();
    void ShowRewardedVideo();
    bool IsRewardedVideoReady();
    std::int32_t GetBannerWidth();
    std::int32_t GetBannerHeight();
    void ShowAutoInApp();

    static const char* orientationName (engine::Orientation o);

protected:
    AdAnswer run (const AdCall& call);
    virtual AdAnswer deliver (const AdCall& call) = 0;
};

// The desktop's: no plug-in; the console text and debug lines, answers false or 0.
class DesktopAdsBridge final : public IAdsBridge
{
protected:
    AdAnswer deliver (const AdCall&) override { return {}; }
};

// Tests and tools: keeps every call, answers from its queues (false or 0 when empty).
class MockAdsBridge final : public IAdsBridge
{
public:
    std::vector<AdCall> calls;
    std::vector<bool> booleans;          // answered in order
    std::vector<std::int32_t> integers;

protected:
    AdAnswer deliver (const AdCall& call) override;
};

// The phone's: static JNI calls on the plug-in class "com.qrv.events.Event", looked up on the
// first call and kept (a failed lookup is tried again next time). A failed call is logged as an
// exception and answers false or 0.
class AndroidAdsBridge final : public IAdsBridge
{
public:
    explicit AndroidAdsBridge (std::string eventClass = "com.qrv.events.Event") : cls (std::move (eventClass)) {}

protected:
    AdAnswer deliver (const AdCall& call) override;

private:
    std::string cls;
};

// The ad kinds with their events and operations.
struct Ad
{
    static inline Event<> Unknown;
    static void OnAdUnknown() { Unknown.raise(); }

    struct Banner
    {
        static inline Event<> Loaded, Impression, Click, Unknown;
        static void OnBannerLoaded() { Loaded.raise(); }
        static void OnBannerImpression() { Impression.raise(); }
        static void OnBannerClick() { Click.raise(); }
        static void OnBannerUnknown() { Unknown.raise(); }
        // The plug-in's banner size; an answer of 0 is asked once more.
        static std::int32_t GetBannerHeight();
        static std::int32_t GetBannerWidth();
    };
    struct Interstitial
    {
        static inline Event<> Loaded, Impression, Finished, Unknown, VideoLoaded, VideoImpression, VideoFinished, VideoUnknown;
        static void OnInterstitialLoaded() { Loaded.raise(); }
        static void OnInterstitialImpression() { Impression.raise(); }
        static void OnInterstitialFinished() { Finished.raise(); }
        static void OnInterstitialUnknown() { Unknown.raise(); }
        static void OnVideoLoaded() { VideoLoaded.raise(); }
        static void OnVideoImpression() { VideoImpression.raise(); }
        static void OnVideoFinished() { VideoFinished.raise(); }
        static void OnVideoUnknown() { VideoUnknown.raise(); }
        static bool IsInterstitialLoaded();
        static bool IsVideoLoaded();
        static void ShowInterstitial();
        static void ShowMandatoryInterstitial();
    };
    struct RewardedVideo
    {
        static inline Event<> Ready, Impression, Closed, Unknown;
        static inline Event<std::int32_t> Success;
        static void OnRewardedVideoReady() { Ready.raise(); }
        static void OnRewardedVideoImpression() { Impression.raise(); }
        static void OnRewardedVideoSuccess (std::int32_t reward) { Success.raise (reward); }
        static void OnRewardedVideoClosed() { Closed.raise(); }
        static void OnRewardedVideoUnknown() { Unknown.raise(); }
        static bool IsRewardedVideoReady();
        static bool IsRewardedVideoLoaded();
        static void ShowRewardedVideo();
    };
    struct InnerInApp
    {
        static inline Event<> Impression, Success, Closed, Unknown;
        static void OnInnerInAppImpression() { Impression.raise(); }
        static void OnInnerInAppSuccess() { Success.raise(); }
        static void OnInnerInAppClosed() { Closed.raise(); }
        static void OnInnerInAppUnknown() { Unknown.raise(); }
        static void Show();
    };
};

// Freezes the game's time and audio while an ad covers the app. The state found when a pause
// begins (time scale, global audio pause) is saved once and restored exactly on resume. A pause
// never outlasts `maxPauseSeconds` of real time, an unknown ad event ends it, and so does the app
// coming back to the foreground: the app is never left frozen.
struct PauseController
{
    static inline bool needToPause = false;
    static inline bool previousAudioPauseState = false;
    static inline float previousTimeScale = 1.0f;
    static constexpr double maxPauseSeconds = 60.0;

    static void Init (ZorEvents& owner);
    static void PauseApp();
    static void ResumeApp();
    // Main thread, once per frame from the facade: the bound on a pause, the re-pause after a
    // screen load.
    static void frame (engine::Engine& engine);
    static inline bool repause = false;       // a screen loaded during a pause
    static inline double pausedSince = 0.0;   // unscaled engine time
    static void resetForTests();
};

class ZorEvents final : public engine::Component
{
public:
    static constexpr const char* objectName = "ZorEvents";
    static constexpr const char* NAME_LAST_STARTUP_DAY = "LastStartupDay";
    static constexpr const char* NO_NEW_SCENE_EVENT = "NoNewSceneInterstitial";
    static constexpr const char* CUSTOM_CODE_SCENE_NAME = "SceneCustomCode";
    static constexpr const char* parseErrorText = "Error Parse Event. json : ";
    static constexpr std::array<const char*, 5> listenerKinds { "banner", "interstitial", "video", "rewardedVideo", "innerInApp" };

    static inline ZorEvents* Instance = nullptr;
    static inline bool isInit = false;
    static inline Event<> EndInit;
    static inline std::string listenerObjectName;
    static inline bool ListenerReady = false;
    static inline bool customCodeEnable = false, ccDebugMode = false, ccDebugMenu = false;
    static inline bool ccAutoInterstitial = false, ccAutoPause = false;
    static inline float ccStartScreenOpacity = 0.95f;
    static inline std::string DebugConsoleTitle = "Console";
    static inline std::string DebugConsole;
    static inline bool shown = false, firstShow = false;
    static const ZorLogger& zorLogger();

    // The bridge: the phone's on a phone, the desktop's elsewhere; Replace puts another in place.
    static IAdsBridge& NativeBridge();
    static std::unique_ptr<IAdsBridge> ReplaceBridge (std::unique_ptr<IAdsBridge> next);
    static void SetDebugMode (bool on) { NativeBridge().DebugMode = on; }

    // Life-cycle events (the forwards to the plug-in hang on them while AutoInterstitial is on).
    static inline Event<> NewSceneEvent, PauseEvent, ResumeEvent, ApplicationInactiveEvent, OrientationChangeEvent,
        InterstitialLoadedEvent, InterstitialFailedEvent, EndShowStatus;
    static inline Event<const std::string&, float> ChangeStatus;

    bool AutoInterstitial = true;
    bool AutoPause = false;
    float StartScreenOpacity = 0.95f;
    bool DebugMode = false;
    bool DebugMenu = false;
    std::string currentLevel;
    float time = 0.0f;
    float currentTimescale = 1.0f;
    // The engine has no "undefined" orientation; -1 stands for it, so the first frame reports.
    int CurrentOrientation = -1;

    // Calls `callback` now if the facade has started, else when it does.
    static void isInitPlugin (std::function<void()> callback);
    static void OnApplicationInactive() { ApplicationInactiveEvent.raise(); }
    void OnNewScene() { NewSceneEvent.raise(); }
    void OnPauseEvent() { PauseEvent.raise(); }
    void OnResumeEvent() { ResumeEvent.raise(); }
    static bool isShowStartPopup();
    static bool isShowExitPopup() { return ListenerReady; }
    static void ShowExitInterstitials (bool exit);
    static void SetStatus (const std::vector<std::string>& statuses, bool isProgress) {}

    // The plug-in's callbacks (also reachable as engine messages of the same names).
    void onAdEvent (const std::string& text);
    void onInterstitialLoaded() { InterstitialLoadedEvent.raise(); }
    void onInterstitialFailed() { InterstitialFailedEvent.raise(); }
    static void onAdEventStatic (const std::string&) {}
    static void onInterstitialLoadedStatic() {}
    static void onInterstitialFailedStatic();

    // The facade's own project-file operations (the bootstrap's, on AutoInterstitial and
    // StartScreenOpacity); nothing in the running app calls them.
    void GetZorProjectFlags();
    void SetAutoIntFlag();
    void SetStartScreenOpacity();

    void ChangeAutoInterstitial (bool on);
    void LoadPlugin();
    void DrawDebugMenu (engine::ui::Gui& gui);
    const Lifetime& lifetime() const { return alive; }

private:
    void awake() override;
    void update() override;
    void onApplicationPause (bool paused) override;
    void onDestroy() override;
    void takeCustomCodeValues();
    void attachForwards();
    void detachForwards();
    void attachTestHandlers();

    Lifetime alive = makeLifetime();
    Lifetime forwards;                        // the five forwards hang on this; reset detaches them
    std::vector<std::string> menuStack { "Main" };
};
} // namespace services
