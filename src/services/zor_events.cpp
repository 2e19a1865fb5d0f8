/*
 * Carries ad requests from the app to one replaceable bridge and turns the plug-in's JSON messages
 * back into typed ad events. A request becomes an `AdCall`, passes through `IAdsBridge::run` to
 * the bridge's `deliver`, and leaves its trace in the shared `DebugConsole`. The component starts
 * once the configuration is parsed: `LoadPlugin` makes it the single `Instance`, attaches
 * handlers, registers the listeners and then releases the callbacks waiting in `EndInit`. From
 * then on `update` compares screen, time scale and orientation with the last frame and raises an
 * event per change. `PauseController` freezes time and sound while an ad covers the app, and
 * relies on `update` to call its `frame`.
 */
#include "services/zor_events.h"

#include "services/custom_resources_manager.h"
#include "services/java_call_error.h"
#include "services/zor_network.h"
#include "services/zor_parse_json_config.h"
#include "services/zor_social_api.h"

#include "engine/audio/audio.h"
#include "engine/bridge/bridge.h"
#include "engine/ui/ui.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <ctime>

namespace services
{
using Op = AdCall::Op;

namespace
{
std::string boolText (bool b) { return b ? "True" : "False"; }

// Owns the current bridge. It is empty until `NativeBridge` fills it on first use or
// `ReplaceBridge` puts one in, so read it through `NativeBridge` unless null is acceptable.
std::unique_ptr<IAdsBridge>& holder()
{
    static std::unique_ptr<IAdsBridge> b;
    return b;
}

// The console text of a call (before its answer is known for the queries that show it).
std::string consoleText (const AdCall& c, const AdAnswer& a)
{
    // `run` calls this after `deliver`, so the answer is already filled in. Operations that end in
    // the default, such as IsRewardedVideoReady or OrientationChangeEvent, add nothing to the
    // console; a caller that wants to show their result appends its own line, as the debug menu
    // does.
    switch (c.op)
    {
        case Op::NewSceneEvent:              return "NewSceneEvent\n";
        case Op::ResumeSceneEvent:           return "ResumeSceneEvent\n";
        case Op::PauseSceneEvent:            return "PauseSceneEvent\n";
        case Op::ApplicationInactiveEvent:   return "ApplicationInactiveEvent\n";
        case Op::RemoveInterstitialListener: return "RemoveInterstitialListener\n";
        case Op::ShowInterstitial:           return "ShowInterstitial\n";
        case Op::ShowMandatoryInterstitial:  return "ShowMandatoryInterstitial\n";
        case Op::ShowInterstitialOnExit:     return "ShowInterstitialOnExit\n";
        case Op::ShowRewardedVideo:          return "ShowRewardedVideo\n";
        case Op::SetUserInfo:                return "SetUserInfo\n";
        case Op::AddAdListener:
        case Op::RemoveAdListener:
            return std::string (c.op == Op::AddAdListener ? "AddAdListener" : "RemoveAdListener") + "\n  gameObjectName: " + c.first
                   + "\n  bannerType: " + c.second + "\n  result: " + boolText (a.boolean) + "\n";
        case Op::SetInterstitialListener:    return "SetInterstitialListener\n  gameObjectName: " + c.first + "\n";
        case Op::GetBannerWidth:             return "GetBannerWidth: " + std::to_string (a.integer) + "\n";
        case Op::GetBannerHeight:            return "GetBannerHeight: " + std::to_string (a.integer) + "\n";
        default:                             return {};
    }
}

std::string debugLine (const AdCall& c)
{
    // There is no default on purpose of coverage: compilers that warn about unhandled enum values
    // can then point at an operation added without a line here. A value that matches no case gives
    // an empty text.
    switch (c.op)
    {
        case Op::SetUserInfo:                return "Call Bridge. SetUserInfo. userInfo: " + c.first;
        case Op::NewSceneEvent:              return "Call Bridge. NewScene. From: com.qrv.events.Event.newScene";
        case Op::ResumeSceneEvent:           return "Call Bridge. ResumeSceneEvent";
        case Op::PauseSceneEvent:            return "Call Bridge. PauseSceneEvent";
        case Op::ApplicationInactiveEvent:   return "Call Bridge. ApplicationInactiveEvent";
        case Op::OrientationChangeEvent:     return "Call Bridge. OrientationChangeEvent. orientation: " + c.first;
        case Op::AddAdListener:              return "Call Bridge. AddAdListener. gameObjectName: " + c.first + "; bannerType: " + c.second;
        case Op::RemoveAdListener:           return "Call Bridge. RemoveAdListener. gameObjectName: " + c.first + "; bannerType: " + c.second;
        case Op::SetInterstitialListener:    return "Call Bridge. SetInterstitialListener. gameObjectName: " + c.first;
        case Op::RemoveInterstitialListener: return "Call Bridge. RemoveInterstitialListener";
        case Op::IsInterstitialLoaded:       return "Call Bridge. IsInterstitialLoaded";
        case Op::IsVideoLoaded:              return "Call Bridge. IsVideoLoaded";
        case Op::ShowInterstitial:           return "Call Bridge. ShowInterstitial";
        case Op::ShowMandatoryInterstitial:  return "Call Bridge. ShowMandatoryInterstitial";
        case Op::ShowInterstitialOnExit:     return "Call Bridge. ShowInterstitialOnExit";
        case Op::ShowRewardedVideo:          return "Call Bridge. ShowRewardedVideo";
        case Op::IsRewardedVideoReady:       return "Call Bridge. IsRewardedVideoReady";
        case Op::GetBannerWidth:             return "Call Bridge. GetBannerWidth";
        case Op::GetBannerHeight:            return "Call Bridge. GetBannerHeight";
        case Op::ShowAutoInApp:              return "Call Bridge. ShowAutoInApp";
    }
    return {};
}
} // namespace

//==================================================================================================
AdAnswer IAdsBridge::run (const AdCall& call)
{
    // Logged ahead of the call, so that the attempt is in the log even when the plug-in call
    // itself fails.
    if (call.op == Op::AddAdListener)
        ZorEvents::zorLogger().Log ("TRYING TO ADD LISTENER");
    // Delivery comes first because the console text quotes the answer, for example
    // "GetBannerWidth: 320". The console is written whatever `DebugMode` says; the flag governs
    // just the log line.
    const AdAnswer a = deliver (call);
    ZorEvents::DebugConsole += consoleText (call, a);
    if (DebugMode)
        ZorEvents::zorLogger().Log (debugLine (call));
    return a;
}

// These texts travel as the first argument of OrientationChangeEvent and end up in its debug line.
// A value outside the listed ones gives "Unknown".
const char* IAdsBridge::orientationName (engine::Orientation o)
{
    switch (o)
    {
        case engine::Orientation::landscapeLeft:      return "LandscapeLeft";
        case engine::Orientation::landscapeRight:     return "LandscapeRight";
        case engine::Orientation::portrait:           return "Portrait";
        case engine::Orientation::portraitUpsideDown: return "PortraitUpsideDown";
        case engine::Orientation::autoRotation:       return "AutoRotation";
    }
    return "Unknown";
}

// Each wrapper packs its arguments into an `AdCall` and lets `run` do the rest. Queries pick the
// one answer field that belongs to them, `boolean` or `integer`; the void operations drop the
// answer, so a failure there shows up only in what the bridge logs.
void IAdsBridge::SetUserInfo (const std::string& u) { run ({ Op::SetUserInfo, u }); }
void IAdsBridge::NewSceneEvent() { run ({ Op::NewSceneEvent }); }
void IAdsBridge::PauseSceneEvent() { run ({ Op::PauseSceneEvent }); }
void IAdsBridge::ResumeSceneEvent() { run ({ Op::ResumeSceneEvent }); }
void IAdsBridge::ApplicationInactiveEvent() { run ({ Op::ApplicationInactiveEvent }); }
void IAdsBridge::OrientationChangeEvent (engine::Orientation o) { run ({ Op::OrientationChangeEvent, orientationName (o) }); }
bool IAdsBridge::AddAdListener (const std::string& n, const std::string& t) { return run ({ Op::AddAdListener, n, t }).boolean; }
bool IAdsBridge::RemoveAdListener (const std::string& n, const std::string& t) { return run ({ Op::RemoveAdListener, n, t }).boolean; }
bool IAdsBridge::SetInterstitialListener (const std::string& n) { return run ({ Op::SetInterstitialListener, n }).boolean; }
void IAdsBridge::RemoveInterstitialListener() { run ({ Op::RemoveInterstitialListener }); }
bool IAdsBridge::IsInterstitialLoaded() { return run ({ Op::IsInterstitialLoaded }).boolean; }
bool IAdsBridge::IsVideoLoaded() { return run ({ Op::IsVideoLoaded }).boolean; }
void IAdsBridge::ShowInterstitial() { run ({ Op::ShowInterstitial }); }
void IAdsBridge::ShowMandatoryInterstitial() { run ({ Op::ShowMandatoryInterstitial }); }
void IAdsBridge::ShowInterstitialOnExit() { run ({ Op::ShowInterstitialOnExit }); }
void IAdsBridge::ShowRewardedVideo() { run ({ Op::ShowRewardedVideo }); }
bool IAdsBridge::IsRewardedVideoReady() { return run ({ Op::IsRewardedVideoReady }).boolean; }
std::int32_t IAdsBridge::GetBannerWidth() { return run ({ Op::GetBannerWidth }).integer; }
std::int32_t IAdsBridge::GetBannerHeight() { return run ({ Op::GetBannerHeight }).integer; }
void IAdsBridge::ShowAutoInApp() { run ({ Op::ShowAutoInApp }); }

// Records the call, then answers from two scripted queues, first in, first out. All yes/no
// operations share `booleans`: with {true, false}, an AddAdListener followed by IsVideoLoaded gets
// true, then false. Once a queue is empty the answer keeps its default, so a test must script the
// values in the exact order of the calls.
AdAnswer MockAdsBridge::deliver (const AdCall& call)
{
    calls.push_back (call);
    AdAnswer a;
    switch (call.op)
    {
        case Op::AddAdListener: case Op::RemoveAdListener: case Op::SetInterstitialListener: case Op::IsInterstitialLoaded:
        case Op::IsVideoLoaded: case Op::IsRewardedVideoReady:
            if (! booleans.empty())
            {
                a.boolean = booleans.front();
                booleans.erase (booleans.begin());
            }
            break;
        case Op::GetBannerWidth: case Op::GetBannerHeight:
            if (! integers.empty())
            {
                a.integer = integers.front();
                integers.erase (integers.begin());
            }
            break;
        default: break;
    }
    return a;
}

// Translates the operation into one static JNI call: method name, signature, kind of result and
// arguments are chosen in the switch and used once below it. A new operation needs its case here,
// or `w` reaches the call without a method name.
AdAnswer AndroidAdsBridge::deliver (const AdCall& c)
{
    using engine::bridge::Java;
    using engine::bridge::Returns;
    // Only the parameter part of a JNI signature; each case appends the return type. `S2` + "Z"
    // reads as two strings in, boolean out, and must match the Java method exactly, since JNI
    // looks methods up by name and signature together.
    const char* S1 = "(Ljava/lang/String;)";
    const char* S2 = "(Ljava/lang/String;Ljava/lang/String;)";
    struct Wire { const char* method; std::string sig; Returns returns; std::vector<engine::bridge::Arg> args; };
    Wire w;
    switch (c.op)
    {
        case Op::SetUserInfo:                w = { "setUserInfo", std::string (S1) + "V", Returns::nothing, { c.first } }; break;
        case Op::NewSceneEvent:              w = { "newScene", "()V", Returns::nothing, {} }; break;
        case Op::ResumeSceneEvent:           w = { "resumeScene", "()V", Returns::nothing, {} }; break;
        case Op::PauseSceneEvent:            w = { "pauseScene", "()V", Returns::nothing, {} }; break;
        case Op::ApplicationInactiveEvent:   w = { "applicationInactive", "()V", Returns::nothing, {} }; break;
        case Op::AddAdListener:              w = { "addAdListener", std::string (S2) + "Z", Returns::boolean, { c.first, c.second } }; break;
        case Op::RemoveAdListener:           w = { "removeAdListener", std::string (S2) + "Z", Returns::boolean, { c.first, c.second } }; break;
        case Op::SetInterstitialListener:    w = { "setInterstitialListener", std::string (S1) + "Z", Returns::boolean, { c.first } }; break;
        case Op::RemoveInterstitialListener: w = { "removeInterstitialListener", "()V", Returns::nothing, {} }; break;
        case Op::IsInterstitialLoaded:       w = { "isInterstitialLoaded", "()Z", Returns::boolean, {} }; break;
        case Op::IsVideoLoaded:              w = { "isVideoLoaded", "()Z", Returns::boolean, {} }; break;
        case Op::ShowInterstitial:           w = { "showInterstitial", "()V", Returns::nothing, {} }; break;
        case Op::ShowMandatoryInterstitial:  w = { "showMandatoryInterstitial", "()V", Returns::nothing, {} }; break;
        case Op::ShowInterstitialOnExit:     w = { "showInterstitialOnExit", "()V", Returns::nothing, {} }; break;
        case Op::ShowRewardedVideo:          w = { "showRewardedVideo", "()V", Returns::nothing, {} }; break;
        case Op::IsRewardedVideoReady:       w = { "isRewardedVideoReady", "()Z", Returns::boolean, {} }; break;
        case Op::GetBannerWidth:             w = { "getBannerWidth", "()I", Returns::integer, {} }; break;
        case Op::GetBannerHeight:            w = { "getBannerHeight", "()I", Returns::integer, {} }; break;
        case Op::OrientationChangeEvent:
        case Op::ShowAutoInApp:
            return {};                      // no plug-in call: the debug line only
    }
    // The span only views `w.args`, so `w` has to stay alive and unchanged until the call returns.
    const auto r = Java::callStatic (cls, w.method, w.sig, w.returns, std::span<const engine::bridge::Arg> (w.args));
    AdAnswer a;
    a.ok = r.ok;
    // A failed call is logged and reported through `ok`; nothing is thrown to the caller, and the
    // value fields stay at their defaults because `r` is not copied into them.
    if (! r.ok)
    {
        if (c.op == Op::AddAdListener)
            ZorEvents::zorLogger().Log ("EXCEPTION AT ADD LISTENER");
        ZorEvents::zorLogger().LogException (JavaCallError (std::string (w.method) + ": " + r.error));
        return a;
    }
    a.boolean = r.boolean;
    a.integer = r.integer;
    return a;
}

//==================================================================================================
std::int32_t Ad::Banner::GetBannerHeight()
{
    // A zero is taken as "no size yet" and the bridge is asked once more; the second answer is
    // returned as it is, even when it is zero again. With answers 0 and then 50 the result is 50.
    // Such a query therefore passes through `run` twice and leaves two console lines.
    const auto h = ZorEvents::NativeBridge().GetBannerHeight();
    return h != 0 ? h : ZorEvents::NativeBridge().GetBannerHeight();
}
std::int32_t Ad::Banner::GetBannerWidth()
{
    const auto w = ZorEvents::NativeBridge().GetBannerWidth();
    return w != 0 ? w : ZorEvents::NativeBridge().GetBannerWidth();
}
bool Ad::Interstitial::IsInterstitialLoaded() { return ZorEvents::NativeBridge().IsInterstitialLoaded(); }
bool Ad::Interstitial::IsVideoLoaded() { return ZorEvents::NativeBridge().IsVideoLoaded(); }
void Ad::Interstitial::ShowInterstitial() { ZorEvents::NativeBridge().ShowInterstitial(); }
void Ad::Interstitial::ShowMandatoryInterstitial() { ZorEvents::NativeBridge().ShowMandatoryInterstitial(); }
bool Ad::RewardedVideo::IsRewardedVideoReady() { return ZorEvents::NativeBridge().IsRewardedVideoReady(); }
// The same query as `IsRewardedVideoReady`: the bridge has no separate "loaded" state for rewarded
// videos.
bool Ad::RewardedVideo::IsRewardedVideoLoaded() { return ZorEvents::NativeBridge().IsRewardedVideoReady(); }
void Ad::RewardedVideo::ShowRewardedVideo() { ZorEvents::NativeBridge().ShowRewardedVideo(); }
void Ad::InnerInApp::Show() { ZorEvents::NativeBridge().ShowAutoInApp(); }

//==================================================================================================
namespace
{
engine::audio::Listener& listener() { return engine::audio::AudioSystem::instance().listener(); }
} // namespace

// Connects the ad events to pausing and resuming. The handlers carry the owner's lifetime token,
// so they lapse with the component and a later instance can attach its own without doubling them.
// Rewarded videos are in neither list, so they do not change time or sound here.
void PauseController::Init (ZorEvents& owner)
{
    std::weak_ptr<int> life = owner.lifetime();
    for (auto* e : { &Ad::Interstitial::Impression, &Ad::Interstitial::VideoImpression, &Ad::InnerInApp::Impression })
        e->add ([] { PauseApp(); }, life);
    // Several of these can arrive with no ad on screen. That is harmless, since `ResumeApp`
    // returns at once when nothing is paused.
    for (auto* e : { &Ad::Interstitial::Finished, &Ad::Interstitial::VideoFinished, &Ad::InnerInApp::Closed, &Ad::InnerInApp::Success,
                     // An event the app does not know while an ad covers it must not leave the app frozen.
                     &Ad::Unknown, &Ad::Interstitial::Unknown, &Ad::Interstitial::VideoUnknown, &Ad::InnerInApp::Unknown })
        e->add ([] { ResumeApp(); }, life);
}

// Freezes time and mutes the listener for an ad. Without a running engine nothing is changed, not
// even the flag, so there is nothing to undo later.
void PauseController::PauseApp()
{
    auto* eng = engine::Engine::current();
    if (eng == nullptr)
        return;
    // Only the first impression saves the state. If a second one arrives while the app is paused,
    // the time scale is already 0; saving that would make `ResumeApp` restore 0 and leave the app
    // frozen. The start time is kept too, so repeated impressions do not extend the time limit.
    if (! needToPause)
    {
        // The state the app was in when the ad came: restored exactly by ResumeApp.
        previousTimeScale = eng->timeScale;
        previousAudioPauseState = listener().paused();
        pausedSince = eng->unscaledTime();
    }
    needToPause = true;
    // The next `update` sees the scale drop to 0 and raises `PauseEvent`, so an ad pause is
    // reported like any other pause.
    eng->timeScale = 0.0f;
    listener().setPaused (true);
}

void PauseController::ResumeApp()
{
    if (! needToPause)
        return;                             // a close without an impression changes nothing
    // Clearing the flags ends the pause for `frame` as well, which would otherwise go on forcing
    // the scale back to 0.
    needToPause = false;
    repause = false;
    // Sound is restored even when no engine is left, because the listener belongs to the audio
    // system and not to the engine.
    if (auto* eng = engine::Engine::current())
        eng->timeScale = previousTimeScale;
    listener().setPaused (previousAudioPauseState);
}

// Runs at the end of each `update` of the live instance. It enforces the time limit of a pause and
// holds the pause across a change of screen.
void PauseController::frame (engine::Engine& eng)
{
    if (! needToPause)
    {
        repause = false;
        return;
    }
    // Measured on unscaled time, because the pause itself sets the time scale to 0. This is the
    // way out when the plug-in sends no closing event at all.
    if (eng.unscaledTime() - pausedSince >= maxPauseSeconds)
    {
        ZorEvents::zorLogger().LogWarning ("The ad did not close; the app goes on.");
        ResumeApp();
        return;
    }
    // `update` sets `repause` when the screen changes under an ad. If the new screen starts time
    // again, it is stopped here in the same frame. The flag stays set, so later attempts are
    // caught too until `ResumeApp` clears it, and the scale restored then is still the one saved
    // at the impression.
    if (repause && eng.timeScale > 0.0f)
    {
        eng.timeScale = 0.0f;
        listener().setPaused (true);
    }
}

// Resets the controller's static state, which would otherwise leak from one test into the next. It
// does not touch the engine's time scale or the listener.
void PauseController::resetForTests()
{
    needToPause = repause = false;
    previousAudioPauseState = false;
    previousTimeScale = 1.0f;
    pausedSince = 0.0;
}

//==================================================================================================
const ZorLogger& ZorEvents::zorLogger()
{
    static const ZorLogger logger ("ZorEvents: ");
    return logger;
}

IAdsBridge& ZorEvents::NativeBridge()
{
    // The bridge is chosen at compile time and made on first use. Because the check runs on each
    // call, replacing the bridge with null simply makes the next call create the platform's own
    // again.
    auto& b = holder();
    if (! b)
    {
#if defined(__ANDROID__)
        b = std::make_unique<AndroidAdsBridge>();
#else
        b = std::make_unique<DesktopAdsBridge>();
#endif
    }
    return *b;
}

std::unique_ptr<IAdsBridge> ZorEvents::ReplaceBridge (std::unique_ptr<IAdsBridge> next)
{
    // Returns null when no bridge had been made yet. References obtained earlier from
    // `NativeBridge` point into the returned object, so they are valid only as long as the caller
    // keeps it.
    auto old = std::move (holder());
    holder() = std::move (next);
    return old;
}

void ZorEvents::isInitPlugin (std::function<void()> callback)
{
    // After start-up the callback runs immediately, inside this call; before that it waits in
    // `EndInit` and runs once. It is queued without an owner token, so whatever it captures must
    // live until then. Pass one that holds a function, because the immediate path calls it
    // directly.
    if (isInit)
        callback();
    else
        EndInit.add (std::move (callback));
}

void ZorEvents::onInterstitialFailedStatic()
{
    if (Instance != nullptr)
        Instance->onInterstitialFailed();
}

void ZorEvents::ShowExitInterstitials (bool exit)
{
    if (exit)
        NativeBridge().ShowInterstitialOnExit();
    else
        NativeBridge().ShowMandatoryInterstitial();
}

// Decides whether the start interstitial is due, and answers true at most once per run. The checks
// that can change later, a missing connection or a refused listener, come before `shown` is set,
// so a later call may still succeed. Errors derived from `std::exception` are logged and count as
// "not due".
bool ZorEvents::isShowStartPopup()
{
    try
    {
        if (Instance == nullptr || firstShow)
            return false;
        // Repeated on each call that gets this far, even after the popup has been settled, so
        // `ListenerReady` reflects the latest attempt.
        ListenerReady = NativeBridge().SetInterstitialListener (Instance->object().name());
        if (shown || ! ZorNetwork::IsConnected())
            return false;
        if (! ListenerReady)
            return false;
        const std::time_t now = std::time (nullptr);
        std::tm local {};
        ::localtime_r (&now, &local);
        // `tm_yday` counts from 0, so the stored day runs from 1: January 1 gives 1 and February 1
        // gives 32. The default -1 below matches no day, which lets the first start ever count as
        // a new day.
        const int today = local.tm_yday + 1;
        auto& settings = Instance->engine().settings();
        shown = true;                       // settled for this run either way
        if (settings.getInt (NAME_LAST_STARTUP_DAY, -1) == today)
            return false;
        // Once a day: the day is stored when the start interstitial is due.
        settings.setInt (NAME_LAST_STARTUP_DAY, today);
        return true;
    }
    catch (const std::exception& e)
    {
        zorLogger().Log (std::string ("isShowStartPopup Error. Message: ") + e.what());
        return false;
    }
}

//==================================================================================================
void ZorEvents::onAdEvent (const std::string& text)
{
    // "none" matches no branch below, so a text that cannot be parsed ends in `OnAdUnknown`.
    // Parsing is told not to throw; bad input comes back as a discarded value instead.
    std::string bannerType = "none", event = "none";
    bool failed = false;
    const auto j = nlohmann::json::parse (text, nullptr, false);
    if (j.is_discarded() || ! j.is_object())
        failed = true;
    else
    {
        // The type is read before the event, and the first non-string stops the loop.
        // {"bannerType":"video","event":5} keeps "video" with event "none" and ends in
        // `OnVideoUnknown`; a numeric bannerType leaves both at "none". An absent key is no error
        // and becomes an empty text, which also leads to an unknown event.
        for (auto [key, out] : { std::pair { "bannerType", &bannerType }, std::pair { "event", &event } })
        {
            if (failed)
                break;
            auto it = j.find (key);
            if (it == j.end())
                *out = "";                  // absent
            else if (it->is_string())
                *out = it->get<std::string>();
            else
                failed = true;
        }
    }
    // The error is recorded but the method goes on: an unknown event must still be raised, because
    // `PauseController` uses it to release a paused app.
    if (failed)
    {
        DebugConsole += parseErrorText + text + "\n";
        zorLogger().LogError (parseErrorText + text);
    }

    if (bannerType == "banner")
    {
        if (event == "loaded") Ad::Banner::OnBannerLoaded();
        else if (event == "imp") Ad::Banner::OnBannerImpression();
        else if (event == "click") Ad::Banner::OnBannerClick();
        else Ad::Banner::OnBannerUnknown();
    }
    else if (bannerType == "interstitial")
    {
        if (event == "loaded") Ad::Interstitial::OnInterstitialLoaded();
        else if (event == "imp") Ad::Interstitial::OnInterstitialImpression();
        else if (event == "closed") Ad::Interstitial::OnInterstitialFinished();
        else Ad::Interstitial::OnInterstitialUnknown();
    }
    else if (bannerType == "video")
    {
        // "video" is the video form of the interstitial and raises the `Video...` events of
        // `Ad::Interstitial`; "rewardedVideo" is a separate type with its own events.
        if (event == "loaded") Ad::Interstitial::OnVideoLoaded();
        else if (event == "imp") Ad::Interstitial::OnVideoImpression();
        else if (event == "closed") Ad::Interstitial::OnVideoFinished();
        else Ad::Interstitial::OnVideoUnknown();
    }
    else if (bannerType == "rewardedVideo")
    {
        if (event == "ready") Ad::RewardedVideo::OnRewardedVideoReady();
        else if (event == "imp") Ad::RewardedVideo::OnRewardedVideoImpression();
        else if (event == "closed") Ad::RewardedVideo::OnRewardedVideoClosed();
        else if (event == "success")
        {
            // The reward is a JSON string holding a decimal integer; anything else counts as 0.
            std::int32_t reward = 0;
            std::string why;
            // `j` is known to be an object here, since the type could not have been read
            // otherwise. Each check relies on the one before it, and the first that fails leaves
            // its reason in `why`.
            const auto data = j.find ("data");
            if (data == j.end() || ! data->is_object())
                why = "no data object";
            else if (auto r = data->find ("reward"); r == data->end())
                why = "no reward";
            else if (! r->is_string())
                why = "the reward is not a string";
            else
            {
                const auto s = r->get<std::string>();
                const auto [p, ec] = std::from_chars (s.data(), s.data() + s.size(), reward);
                // The whole text must be consumed. "25" gives 25; "25x" parses 25 but stops at the
                // x, so the value is set back to 0; an empty text or one beyond 32 bits fails in
                // `from_chars` itself.
                if (ec != std::errc() || p != s.data() + s.size() || s.empty())
                {
                    reward = 0;
                    why = "the reward is not an integer: " + s;
                }
            }
            if (! why.empty())
            {
                DebugConsole += parseErrorText + text + "\n";
                zorLogger().LogError (parseErrorText + text + "\n" + why);
            }
            // Raised even when the reward could not be read, with 0, so handlers still learn that
            // the video was completed.
            Ad::RewardedVideo::OnRewardedVideoSuccess (reward);
        }
        else Ad::RewardedVideo::OnRewardedVideoUnknown();
    }
    else if (bannerType == "innerInApp")
    {
        if (event == "imp") Ad::InnerInApp::OnInnerInAppImpression();
        else if (event == "closed") Ad::InnerInApp::OnInnerInAppClosed();
        else if (event == "success") Ad::InnerInApp::OnInnerInAppSuccess();
        else Ad::InnerInApp::OnInnerInAppUnknown();
    }
    else
        Ad::OnAdUnknown();
}

//==================================================================================================
void ZorEvents::awake()
{
    // The parser has to exist before anything can wait for its end. The callback may run after
    // this component is gone, so it checks the token before it touches `this`.
    ZorParseJsonConfig::CreateParser (engine());
    std::weak_ptr<int> me = alive;
    ZorParseJsonConfig::isParseEnd ([this, me] {
        if (! me.expired())
            LoadPlugin();
    });
}

// Runs at the start of each `update`, so custom code can change the static `cc...` values at any
// time and see them applied within a frame. The interstitial flag goes through
// `ChangeAutoInterstitial`, and only on a real change, because that call rebuilds the forwarding
// handlers.
void ZorEvents::takeCustomCodeValues()
{
    if (! customCodeEnable)
        return;
    DebugMode = ccDebugMode;
    DebugMenu = ccDebugMenu;
    StartScreenOpacity = ccStartScreenOpacity;
    AutoPause = ccAutoPause;
    if (ccAutoInterstitial != AutoInterstitial)
        ChangeAutoInterstitial (ccAutoInterstitial);
}

void ZorEvents::attachForwards()
{
    // Assigning a new token expires the handlers of the previous one, so attaching twice still
    // forwards each event once. The token is separate from `alive` so that forwarding can be
    // switched off while the component lives.
    forwards = makeLifetime();
    std::weak_ptr<int> f = forwards;
    NewSceneEvent.add ([] { NativeBridge().NewSceneEvent(); }, f);
    PauseEvent.add ([] { NativeBridge().PauseSceneEvent(); }, f);
    ResumeEvent.add ([] { NativeBridge().ResumeSceneEvent(); }, f);
    ApplicationInactiveEvent.add ([] { NativeBridge().ApplicationInactiveEvent(); }, f);
    OrientationChangeEvent.add ([this] { NativeBridge().OrientationChangeEvent (engine().app().orientation); }, f);
}

void ZorEvents::detachForwards()
{
    forwards.reset();                       // the five handlers expire with it
}

// Without a readable project file the current values stay. The debug flag is combined with "or":
// the file can switch debugging on but not off again.
void ZorEvents::GetZorProjectFlags()
{
    project_file::Flags f;
    if (! project_file::read (engine(), f))
        return;
    AutoInterstitial = f.autoInterstitial;
    StartScreenOpacity = f.startScreenOpacity;
    DebugMode |= f.zorEventsDebug;
}

void ZorEvents::SetAutoIntFlag() { project_file::writeAutoInterstitial (engine(), AutoInterstitial); }
void ZorEvents::SetStartScreenOpacity() { project_file::writeStartScreenOpacity (engine(), StartScreenOpacity); }

void ZorEvents::ChangeAutoInterstitial (bool on)
{
    // Detaching first makes the result the same from either state: one set of forwards when on,
    // none when off. A component that is not the live instance stores the flag but attaches
    // nothing.
    AutoInterstitial = on;
    detachForwards();
    if (on && Instance == this)
        attachForwards();
}

// Start-up, reached when the configuration has been parsed. A second component destroys its own
// object and leaves the running one alone; a repeated call on the live instance returns, as going
// on would attach every handler twice.
void ZorEvents::LoadPlugin()
{
    if (Instance != nullptr && Instance != this)
    {
        object().destroy();
        return;
    }
    if (Instance == this)
        return;
    Instance = this;
    object().dontDestroyOnLoad();
    // The name is set before it is copied, because the plug-in listeners are registered under
    // `listenerObjectName` and the message handlers belong to this object.
    object().setName (objectName);
    listenerObjectName = object().name();
    // Here the interstitial flag can be copied directly, since the forwards are attached just
    // below according to its final value.
    if (customCodeEnable)
    {
        DebugMode = ccDebugMode;
        DebugMenu = ccDebugMenu;
        StartScreenOpacity = ccStartScreenOpacity;
        AutoInterstitial = ccAutoInterstitial;
        AutoPause = ccAutoPause;
    }
    if (AutoInterstitial)
        attachForwards();
    if (AutoPause)
        PauseController::Init (*this);
    std::weak_ptr<int> life = alive;
    InterstitialLoadedEvent.add ([] { zorLogger().Log ("ZorEvent: interstitialLoadedEvent"); }, life);
    InterstitialFailedEvent.add ([] {}, life);
    if (DebugMode)
        SetDebugMode (true);
    if (DebugMenu)
        attachTestHandlers();

    // On a phone the plug-in's callbacks come from Java threads; they are delivered each frame.
    static engine::Engine* delivering = nullptr;
    // The static remembers the engine already served, so a facade created again in the same engine
    // does not start delivery a second time.
    if (engine::bridge::Java::available() && delivering != &engine())
    {
        delivering = &engine();
        engine::bridge::Java::deliverMessagesTo (engine());
    }
    // The handlers are in place before the listeners are added below, so a message that follows a
    // registration finds its receiver.
    object().onMessage ("onAdEvent", [this] (const std::string& t) { onAdEvent (t); });
    object().onMessage ("onInterstitialLoaded", [this] (const std::string&) { onInterstitialLoaded(); });
    object().onMessage ("onInterstitialFailed", [this] (const std::string&) { onInterstitialFailed(); });

    // A listener the plug-in refuses (or a failing call) is logged by the bridge; start-up goes on.
    for (const char* kind : listenerKinds)
        NativeBridge().AddAdListener (listenerObjectName, kind);

    // The conditions are tested each time the menu would be drawn, so `DebugMenu` can change while
    // the app runs. With custom code enabled the built-in menu stays hidden.
    engine::ui::addGui (engine(), [this] (engine::ui::Gui& gui) {
        if (DebugMenu && ! customCodeEnable)
            DrawDebugMenu (gui);
    }, &object());

    // The flag first: a callback that registers while EndInit is raised runs at once.
    isInit = true;
    // Cleared after raising, so each waiting callback runs a single time.
    EndInit.raise();
    EndInit.clear();
}

// Mirrors ad events into the debug console for the test menu. The handlers are tied to `alive`,
// not to the forwarding token, so switching automatic interstitials off does not silence them.
void ZorEvents::attachTestHandlers()
{
    std::weak_ptr<int> life = alive;
    auto line = [life] (Event<>& e, std::string text) { e.add ([text] { DebugConsole += text + "\n"; }, life); };
    line (Ad::Unknown, "Event: Unknown. BannerType: Unknown ");
    line (Ad::Banner::Unknown, "Event: Unknown. BannerType: Banner ");
    line (Ad::Banner::Impression, "Event: Impression. BannerType: Banner ");
    line (Ad::Banner::Click, "Event: Click. BannerType: Banner ");
    line (Ad::Interstitial::Unknown, "Event: Unknown. BannerType: Interstitial ");
    line (Ad::Interstitial::Loaded, "Event: Loaded. BannerType: Interstitial ");
    line (Ad::Interstitial::Impression, "Event: Impression. BannerType: Interstitial ");
    line (Ad::Interstitial::Finished, "Event: Finished. BannerType: Interstitial ");
    line (Ad::Interstitial::VideoUnknown, "Event: Unknown. BannerType: Video ");
    line (Ad::Interstitial::VideoLoaded, "Event: Loaded. BannerType: Video ");
    line (Ad::Interstitial::VideoImpression, "Event: Impression. BannerType: Video ");
    line (Ad::Interstitial::VideoFinished, "Event: Finished. BannerType: Video ");
    line (Ad::RewardedVideo::Unknown, "Event: Unknown. BannerType: RewardedVideo ");
    line (Ad::RewardedVideo::Ready, "Event: Ready. BannerType: RewardedVideo ");
    line (Ad::RewardedVideo::Impression, "Event: Impression. BannerType: RewardedVideo ");
    // Attached by hand because this event carries the reward, while `line` takes only events
    // without arguments.
    Ad::RewardedVideo::Success.add ([] (std::int32_t reward) {
        DebugConsole += "Event: Success. BannerType: RewardedVideo Reward: " + std::to_string (reward) + "\n";
    }, life);
    line (Ad::RewardedVideo::Closed, "Event: Closed. BannerType: RewardedVideo ");
}

void ZorEvents::update()
{
    if (Instance != this)
        return;
    // First, so that the flags used below are this frame's values.
    takeCustomCodeValues();
    auto& eng = engine();

    // Scene check, every frame: a new screen is seen on its first frame.
    auto& screen = eng.screen();
    if (screen.name() != currentLevel)
    {
        // Must be worked out before `currentLevel` is overwritten: the marker is looked for on the
        // new screen, but the two name tests concern the one being left. Going from "" to "Menu"
        // is exempt as the first screen; from "Menu" to "Game" raises the event unless "Game"
        // holds the marker.
        const bool exempt = screen.find (NO_NEW_SCENE_EVENT) != nullptr || currentLevel == CUSTOM_CODE_SCENE_NAME || currentLevel.empty();
        currentLevel = screen.name();
        time = 0.0f;
        if (! exempt && AutoInterstitial)
            NewSceneEvent.raise();
        if (AutoPause && PauseController::needToPause)
            PauseController::repause = true;
    }
    else
        time += static_cast<float> (eng.deltaTime());

    const float scale = eng.timeScale;
    if (scale != currentTimescale)
    {
        // Only crossings of exactly 0 are reported: 1 to 0 raises `PauseEvent`, 0 to 0.5 raises
        // `ResumeEvent`, and 1 to 0.5 is just remembered.
        if (scale == 0.0f)
        {
            PauseEvent.raise();
            currentTimescale = 0.0f;
        }
        else
        {
            // Taken before the old scale is overwritten, since it decides whether this change is a
            // resume.
            const bool wasZero = currentTimescale == 0.0f;
            currentTimescale = scale;
            if (wasZero)
                ResumeEvent.raise();
        }
    }
    const int orientation = static_cast<int> (eng.app().orientation);
    if (orientation != CurrentOrientation)
    {
        CurrentOrientation = orientation;
        OrientationChangeEvent.raise();
    }
    // Last, so that a `repause` set above and a time scale changed by the new screen are handled
    // in this same frame.
    PauseController::frame (eng);
}

// Covers the case where no closing event arrives. If one comes later after all, `ResumeApp` finds
// nothing paused and ignores it.
void ZorEvents::onApplicationPause (bool paused)
{
    // Back in the foreground: whatever covered the app is gone.
    if (! paused && Instance == this && PauseController::needToPause)
        PauseController::ResumeApp();
}

void ZorEvents::onDestroy()
{
    // A rejected second component passes through here too and must not reset the state of the live
    // one.
    if (Instance != this)
        return;
    // Once the instance is gone no `update` calls `PauseController::frame`, so the time limit
    // could no longer end a pause. It is ended here instead.
    if (PauseController::needToPause)
        PauseController::ResumeApp();
    detachForwards();
    Instance = nullptr;
    // From now on `isInitPlugin` queues again, for the next instance. Callbacks still waiting for
    // this one are dropped below.
    isInit = false;
    listenerObjectName.clear();
    ListenerReady = false;
    EndInit.clear();
}

//==================================================================================================
void ZorEvents::DrawDebugMenu (engine::ui::Gui& gui)
{
    const float w = static_cast<float> (gui.screenWidth()) / 2.0f;
    // A copy, not a reference: the buttons below push to and pop from `menuStack`, which would
    // leave a reference to its last element dangling.
    const std::string folder = menuStack.back();
    gui.window (654322, { 0.0f, 0.0f, w, static_cast<float> (gui.screenHeight()) }, DebugConsoleTitle, [&] {
        if (! DebugConsole.empty())
            gui.label (DebugConsole);
        // The caption doubles as the folder name, so it has to match one of the comparisons below
        // exactly.
        auto open = [&] (const char* name) { if (gui.button (name)) menuStack.push_back (name); };
        // "Main" offers no way back, which keeps the stack from becoming empty and `back()` valid.
        // After the pop the drawing stops, since `folder` still names the page just left.
        if (folder != "Main" && gui.button ("back"))
        {
            menuStack.pop_back();
            return;
        }
        auto listeners = [&] (const char* kind) {
            if (gui.button ("Add\nListener ")) NativeBridge().AddAdListener (listenerObjectName, kind);
            if (gui.button ("Remove\nListener ")) NativeBridge().RemoveAdListener (listenerObjectName, kind);
        };
        if (folder == "Main")
        {
            open ("AD API");
            open ("SocialAPI");
            if (gui.button ("Clear Log")) DebugConsole.clear();
        }
        else if (folder == "AD API")
        {
            open ("Banner");
            open ("Interstitial");
            open ("Rewarded");
            if (gui.button ("Show Inner\nInApp")) Ad::InnerInApp::Show();
        }
        else if (folder == "Banner")
        {
            listeners ("banner");
            // The result is not used here because `run` already writes the size to the console.
            if (gui.button ("Get\nWidth")) Ad::Banner::GetBannerWidth();
            if (gui.button ("Get\nHeight")) Ad::Banner::GetBannerHeight();
        }
        else if (folder == "Interstitial")
        {
            if (gui.button ("Show\nInterstitial ")) Ad::Interstitial::ShowInterstitial();
            if (gui.button ("Show\nMandatory\nInterstitial ")) Ad::Interstitial::ShowMandatoryInterstitial();
            listeners ("interstitial");
        }
        else if (folder == "Rewarded")
        {
            if (gui.button ("Is Rewarded\nReady"))
                DebugConsole += "IsRewardedVideoReady: " + boolText (Ad::RewardedVideo::IsRewardedVideoReady()) + "\n";
            if (gui.button ("Show\nRewarded "))
            {
                // Asked once, so the printed answer and the decision to show the video cannot
                // differ. The menu adds the console line itself because `consoleText` has none for
                // this query.
                const bool ready = Ad::RewardedVideo::IsRewardedVideoReady();
                DebugConsole += "IsRewardedVideoReady: " + boolText (ready) + "\n";
                if (ready)
                    Ad::RewardedVideo::ShowRewardedVideo();
            }
            listeners ("rewardedVideo");
        }
        else if (folder == "SocialAPI")
        {
            if (gui.button ("FB API"))
                SocialAPI::FB().SetGender ("male").SetBirthday ("10/02/2000").SetMaritalStatus ("single").ConfigureFinished();
            if (gui.button ("VK API"))
                SocialAPI::VK().SetBirthday ("20.02.1990").SetGender ("female").SetMaritalStatus ("actively searching").ConfigureFinished();
        }
    });
}
} // namespace services
