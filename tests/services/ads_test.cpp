// The ads facade: callback texts to typed events, its start and listeners, the life-cycle
// forwards, the pause control and the start interstitial decision (with the mock bridge).
#include "fixture.h"

#include "services/zor_events.h"
#include "services/zor_network.h"
#include "services/default_fake_update.h"
#include "services/zor_social_api.h"

#include <chrono>

#include "engine/audio/audio.h"

#include <ctime>

namespace
{
using services::Ad;
using services::AdCall;
using services::PauseController;
using services::ZorEvents;

// Which event each callback raised: "kind.event" or "kind.event(reward)".
struct Heard
{
    // Holds the raised events in order. The tests compare the whole vector, so a text that raises
    // two events fails just as one that raises the wrong event.
    std::vector<std::string> got;
    // The events are static and outlast this object, while the handlers keep its address, so the
    // subscriptions are made with this token. Being declared after got, it is destroyed before the
    // vector the handlers write to.
    services::Lifetime life = services::makeLifetime();
    Heard()
    {
        // The name is captured by value because the handler runs long after this lambda has
        // returned and its parameter is gone.
        auto on = [this] (services::Event<>& e, std::string name) { e.add ([this, name] { got.push_back (name); }, life); };
        on (Ad::Unknown, "Ad.Unknown");
        on (Ad::Banner::Loaded, "Banner.Loaded"); on (Ad::Banner::Impression, "Banner.Impression");
        on (Ad::Banner::Click, "Banner.Click"); on (Ad::Banner::Unknown, "Banner.Unknown");
        on (Ad::Interstitial::Loaded, "Interstitial.Loaded"); on (Ad::Interstitial::Impression, "Interstitial.Impression");
        on (Ad::Interstitial::Finished, "Interstitial.Finished"); on (Ad::Interstitial::Unknown, "Interstitial.Unknown");
        on (Ad::Interstitial::VideoLoaded, "Interstitial.VideoLoaded"); on (Ad::Interstitial::VideoImpression, "Interstitial.VideoImpression");
        on (Ad::Interstitial::VideoFinished, "Interstitial.VideoFinished"); on (Ad::Interstitial::VideoUnknown, "Interstitial.VideoUnknown");
        on (Ad::RewardedVideo::Ready, "RewardedVideo.Ready"); on (Ad::RewardedVideo::Impression, "RewardedVideo.Impression");
        on (Ad::RewardedVideo::Closed, "RewardedVideo.Closed"); on (Ad::RewardedVideo::Unknown, "RewardedVideo.Unknown");
        // Success carries a value and so cannot go through the helper above. The amount becomes
        // part of the recorded name, so a reward of 5 is heard as "RewardedVideo.Success(5)" and a
        // wrong amount fails the same comparison as a wrong event.
        Ad::RewardedVideo::Success.add ([this] (std::int32_t r) { got.push_back ("RewardedVideo.Success(" + std::to_string (r) + ")"); }, life);
        on (Ad::InnerInApp::Impression, "InnerInApp.Impression"); on (Ad::InnerInApp::Success, "InnerInApp.Success");
        on (Ad::InnerInApp::Closed, "InnerInApp.Closed"); on (Ad::InnerInApp::Unknown, "InnerInApp.Unknown");
    }
};

// A test world whose ad calls end in a recording mock. The facade, the pause control and the audio
// listener keep their state in statics, so the constructor puts known values there and the
// destructor undoes the switches; otherwise the outcome of a test would depend on the one run
// before it.
struct AdsWorld : svctest::World
{
    AdsWorld()
    {
        // The raw pointer is taken before the move, since the unique_ptr is empty afterwards. The
        // facade owns the mock from then on, and mock stays valid until the destructor swaps the
        // bridge back.
        auto m = std::make_unique<services::MockAdsBridge>();
        mock = m.get();
        previous = ZorEvents::ReplaceBridge (std::move (m));
        ZorEvents::DebugConsole.clear();
        // The start interstitial decision is settled once per run through these flags; a value
        // left over from another test would answer for this one.
        ZorEvents::shown = ZorEvents::firstShow = false;
        PauseController::resetForTests();
        // An impression saves the listener's state and a close puts it back, so a pause left over
        // here would be taken for the player's own setting.
        engine::audio::AudioSystem::instance().listener().setPaused (false);
        // The indices are used by the tests: 0 is the start-up screen, 1 an ordinary one, and 2
        // contains the marker object that suppresses the new-scene call. Screen 0 is loaded before
        // a facade exists, so it is the first screen the facade sees.
        e.registerScreen ("SceneCustomCode", 0, [] (engine::Screen&) {});
        e.registerScreen ("Main", 1, [] (engine::Screen&) {});
        e.registerScreen ("Quiet", 2, [] (engine::Screen& s) { s.createObject (ZorEvents::NO_NEW_SCENE_EVENT); });
        e.loadScreen (0);
    }
    // This body runs before the members and the base class are destroyed, so the engine is still
    // alive when the bridge changes, and calls made while it shuts down reach the restored bridge
    // and not the mock.
    ~AdsWorld()
    {
        ZorEvents::ReplaceBridge (std::move (previous));
        ZorEvents::customCodeEnable = ZorEvents::ccAutoPause = ZorEvents::ccAutoInterstitial = false;
        engine::audio::AudioSystem::instance().listener().setPaused (false);
    }
    // Starts the facade with the interstitial forwards on and the pause control as asked. The
    // switches must be set before addComponent, which starts the component at once. The engine's
    // object keeps the component, so the reference must not be used after this world ends.
    ZorEvents& facade (bool autoPause = false)
    {
        // As the bootstrap runs it: the switches come from its pushed values.
        ZorEvents::customCodeEnable = true;
        ZorEvents::ccAutoPause = autoPause;
        ZorEvents::ccAutoInterstitial = true;
        // The name is arbitrary on purpose: the start renames the object to "ZorEvents", which one
        // of the tests below checks.
        auto& o = e.createObject ("whatever");
        return o.addComponent<ZorEvents>();        // the configuration is read at once: it starts
    }
    // Filters the mock's record for one operation, so calls of other kinds made in between do not
    // disturb a check.
    std::vector<AdCall::Op> ops (AdCall::Op only) const
    {
        std::vector<AdCall::Op> out;
        for (const auto& c : mock->calls)
            if (c.op == only)
                out.push_back (c.op);
        return out;
    }
    // The total since the mock was installed, not since the last check. Tests therefore expect
    // running totals, such as 2 and then 3 banner height calls.
    int count (AdCall::Op op) const { return static_cast<int> (ops (op).size()); }
    services::MockAdsBridge* mock = nullptr;
    std::unique_ptr<services::IAdsBridge> previous;
};

// Sends texts through the same entry point the platform callbacks use and checks two results for
// each: the single event raised, and whether an error line was written to both the debug console
// and the log.
TEST (AdCallbacks, EachKindAndEventRaisesItsEventAndBadTextsEndUnknownOrAsZero)
{
    AdsWorld w;
    auto& z = w.facade();
    struct Case { const char* text; const char* raised; bool parseError; };
    // An unknown kind or event in well-formed JSON raises an Unknown event without an error. A
    // reward has to be a string that fits 32 bits: "5" gives 5, while the number 5, "x",
    // "99999999999" (above 2147483647) and no data at all still raise Success, with 0 and an error
    // line.
    const Case cases[] {
        { R"({"bannerType":"banner","event":"loaded"})", "Banner.Loaded", false },
        { R"({"bannerType":"banner","event":"imp"})", "Banner.Impression", false },
        { R"({"bannerType":"banner","event":"click"})", "Banner.Click", false },
        { R"({"bannerType":"banner","event":"closed"})", "Banner.Unknown", false },
        { R"({"bannerType":"banner"})", "Banner.Unknown", false },
        { R"({"bannerType":"interstitial","event":"loaded"})", "Interstitial.Loaded", false },
        { R"({"bannerType":"interstitial","event":"imp"})", "Interstitial.Impression", false },
        { R"({"bannerType":"interstitial","event":"closed"})", "Interstitial.Finished", false },
        { R"({"bannerType":"interstitial","event":"click"})", "Interstitial.Unknown", false },
        { R"({"bannerType":"video","event":"loaded"})", "Interstitial.VideoLoaded", false },
        { R"({"bannerType":"video","event":"imp"})", "Interstitial.VideoImpression", false },
        { R"({"bannerType":"video","event":"closed"})", "Interstitial.VideoFinished", false },
        { R"({"bannerType":"video","event":"x"})", "Interstitial.VideoUnknown", false },
        { R"({"bannerType":"rewardedVideo","event":"ready"})", "RewardedVideo.Ready", false },
        { R"({"bannerType":"rewardedVideo","event":"imp"})", "RewardedVideo.Impression", false },
        { R"({"bannerType":"rewardedVideo","event":"closed"})", "RewardedVideo.Closed", false },
        { R"({"bannerType":"rewardedVideo","event":"loaded"})", "RewardedVideo.Unknown", false },
        { R"({"bannerType":"rewardedVideo","event":"success","data":{"reward":"5"}})", "RewardedVideo.Success(5)", false },
        { R"({"bannerType":"rewardedVideo","event":"success","data":{"reward":5}})", "RewardedVideo.Success(0)", true },
        { R"({"bannerType":"rewardedVideo","event":"success","data":{"reward":"x"}})", "RewardedVideo.Success(0)", true },
        { R"({"bannerType":"rewardedVideo","event":"success","data":{"reward":"99999999999"}})", "RewardedVideo.Success(0)", true },
        { R"({"bannerType":"rewardedVideo","event":"success"})", "RewardedVideo.Success(0)", true },
        { R"({"bannerType":"innerInApp","event":"imp"})", "InnerInApp.Impression", false },
        { R"({"bannerType":"innerInApp","event":"closed"})", "InnerInApp.Closed", false },
        { R"({"bannerType":"innerInApp","event":"success"})", "InnerInApp.Success", false },
        { R"({"bannerType":"innerInApp","event":"loaded"})", "InnerInApp.Unknown", false },
        { R"({"bannerType":"popup","event":"imp"})", "Ad.Unknown", false },
        { R"({"event":"imp"})", "Ad.Unknown", false },
        { "not json at all", "Ad.Unknown", true },
        { R"(["bannerType","banner"])", "Ad.Unknown", true },
        { R"({"bannerType":7,"event":"imp"})", "Ad.Unknown", true },
        // The kind was read before the wrong type: it stays, the event does not.
        { R"({"bannerType":"banner","event":false})", "Banner.Unknown", true },
        { "", "Ad.Unknown", true },
    };
    for (const auto& c : cases)
    {
        // Made anew for each text, so got starts empty and the handlers of the pass before are
        // gone.
        Heard heard;
        svctest::LogRecorder log;
        // The console text is static and would keep earlier lines. The last case is an empty text
        // whose expected line is just the common prefix, and any earlier error would satisfy that
        // search.
        ZorEvents::DebugConsole.clear();
        z.onAdEvent (c.text);
        EXPECT_EQ (heard.got, std::vector<std::string> { c.raised }) << c.text;
        const std::string line = std::string ("Error Parse Event. json : ") + c.text;
        // Comparing with the flag checks both directions: a bad text has to write the line, and a
        // good text must not.
        EXPECT_EQ (ZorEvents::DebugConsole.find (line) != std::string::npos, c.parseError) << c.text;
        bool logged = false;
        // A match at position 0 is enough, so the log line may carry further details after the
        // JSON text.
        for (const auto& t : log.at (engine::LogLevel::error))
            logged |= t.rfind ("ZorEvents: " + line, 0) == 0;
        EXPECT_EQ (logged, c.parseError) << c.text;
    }
}

TEST (AdsFacade, StartRegistersFiveListenersThenRaisesEndInitAndCallbacksAddedMeanwhileRun)
{
    AdsWorld w;
    std::vector<std::string> order;
    // Registered before a facade exists, so the callback waits for the start. It then adds another
    // one while the list is being run, which must neither disturb that loop nor leave the new
    // callback waiting.
    ZorEvents::isInitPlugin ([&] {
        order.push_back ("first");
        ZorEvents::isInitPlugin ([&] { order.push_back ("added while raising"); });
    });
    auto& z = w.facade();
    EXPECT_EQ (order, (std::vector<std::string> { "first", "added while raising" }));
    EXPECT_EQ (z.object().name(), "ZorEvents");
    std::vector<std::string> kinds;
    for (const auto& c : w.mock->calls)
        if (c.op == AdCall::Op::AddAdListener)
        {
            // The bridge is told the object's name as the receiver of the callbacks, so it has to
            // be the name given at the start and not "whatever".
            EXPECT_EQ (c.first, "ZorEvents");
            kinds.push_back (c.second);
        }
    EXPECT_EQ (kinds, (std::vector<std::string> { "banner", "interstitial", "video", "rewardedVideo", "innerInApp" }));
    // The start is over, so this callback runs inside the call itself; no frame passes before the
    // check below.
    ZorEvents::isInitPlugin ([&] { order.push_back ("after"); });
    EXPECT_EQ (order.back(), "after");
    // A banner height of 0 is asked once more.
    w.mock->integers = { 0, 0 };
    // Two scripted zeros: the first makes the facade ask again, and the second is returned as it
    // is, so the count is 2. The 90 that follows is accepted at once, which brings the total to 3
    // and not 4.
    EXPECT_EQ (Ad::Banner::GetBannerHeight(), 0);
    EXPECT_EQ (w.count (AdCall::Op::GetBannerHeight), 2);
    w.mock->integers = { 90 };
    EXPECT_EQ (Ad::Banner::GetBannerHeight(), 90);
    EXPECT_EQ (w.count (AdCall::Op::GetBannerHeight), 3);
}

TEST (AdsFacade, LifeCycleForwardsFollowScenesTimeScaleAndTheSwitch)
{
    AdsWorld w;
    auto& z = w.facade();
    w.frame();                                       // the first screen seen and the first orientation
    EXPECT_EQ (w.count (AdCall::Op::NewSceneEvent), 0);
    EXPECT_EQ (w.count (AdCall::Op::OrientationChangeEvent), 1);
    w.e.loadScreen (1);
    w.frame();                                       // after the start-up screen: exempt
    EXPECT_EQ (w.count (AdCall::Op::NewSceneEvent), 0);
    w.e.loadScreen (2);
    w.frame();                                       // marked "NoNewSceneInterstitial"
    EXPECT_EQ (w.count (AdCall::Op::NewSceneEvent), 0);
    // The path is 0, 1, 2, 1. Leaving the start-up screen is exempt and screen 2 is marked, so
    // this last change is the first one forwarded.
    w.e.loadScreen (1);
    w.frame();
    EXPECT_EQ (w.count (AdCall::Op::NewSceneEvent), 1);

    // The forwards follow changes and not values: the first 0 sends the pause, the two repeats
    // send nothing, 0.5 sends the resume, and the step from 0.5 to 1 sends nothing more.
    for (float scale : { 0.0f, 0.0f, 0.0f, 0.5f, 1.0f })
    {
        w.e.timeScale = scale;
        w.frame();
    }
    EXPECT_EQ (w.count (AdCall::Op::PauseSceneEvent), 1);
    EXPECT_EQ (w.count (AdCall::Op::ResumeSceneEvent), 1);

    // The facade begins with the switch on. Going off, on and on again would attach the handler
    // twice if the second "on" did not notice the first, and the event below would then be counted
    // as 2.
    z.ChangeAutoInterstitial (false);
    z.ChangeAutoInterstitial (true);
    z.ChangeAutoInterstitial (true);
    ZorEvents::OnApplicationInactive();
    EXPECT_EQ (w.count (AdCall::Op::ApplicationInactiveEvent), 1);   // attached exactly once
    z.ChangeAutoInterstitial (false);
    ZorEvents::OnApplicationInactive();
    EXPECT_EQ (w.count (AdCall::Op::ApplicationInactiveEvent), 1);
}

// Each case sets a time scale and an audio state, lets an impression freeze both, and expects the
// closing text to bring back exactly those values. Each pass must end with the pause released, or
// the next impression would count as a repeat and save nothing.
TEST (PauseControl, AnImpressionFreezesAndTheCloseRestoresExactlyTheStateBefore)
{
    AdsWorld w;
    w.facade (true);
    auto& listener = engine::audio::AudioSystem::instance().listener();
    struct Case { float scale; bool audioPaused; const char* impression; const char* close; };
    const Case cases[] {
        { 0.5f, false, R"({"bannerType":"interstitial","event":"imp"})", R"({"bannerType":"interstitial","event":"closed"})" },
        { 1.0f, true, R"({"bannerType":"video","event":"imp"})", R"({"bannerType":"video","event":"closed"})" },
        { 1.0f, false, R"({"bannerType":"innerInApp","event":"imp"})", R"({"bannerType":"innerInApp","event":"success"})" },
        // An event the app does not know ends the pause too.
        { 0.25f, false, R"({"bannerType":"interstitial","event":"imp"})", R"({"bannerType":"interstitial","event":"odd"})" },
        { 1.0f, false, R"({"bannerType":"interstitial","event":"imp"})", "garbage" },
    };
    for (const auto& c : cases)
    {
        w.e.timeScale = c.scale;
        listener.setPaused (c.audioPaused);
        ZorEvents::Instance->onAdEvent (c.impression);
        // Saving again here would store the frozen state, a scale of 0 and paused audio, and the
        // close would then restore 0 instead of, say, 0.5.
        ZorEvents::Instance->onAdEvent (c.impression);            // a second impression keeps the first state
        EXPECT_EQ (w.e.timeScale, 0.0f) << c.impression;
        EXPECT_TRUE (listener.paused());
        ZorEvents::Instance->onAdEvent (c.close);
        EXPECT_EQ (w.e.timeScale, c.scale) << c.close;
        EXPECT_EQ (listener.paused(), c.audioPaused) << c.close;
        EXPECT_FALSE (PauseController::needToPause);
    }
    // A rewarded video does not pause; a close without an impression changes nothing.
    w.e.timeScale = 1.0f;
    ZorEvents::Instance->onAdEvent (R"({"bannerType":"rewardedVideo","event":"imp"})");
    EXPECT_EQ (w.e.timeScale, 1.0f);
    // The last pause restored 1.0, so 0.75 would reveal a close that applies an old saved state
    // again.
    w.e.timeScale = 0.75f;
    ZorEvents::Instance->onAdEvent (R"({"bannerType":"interstitial","event":"closed"})");
    EXPECT_EQ (w.e.timeScale, 0.75f);
}

TEST (PauseControl, APauseWithoutACloseEndsByItselfOrWhenTheAppComesBack)
{
    AdsWorld w;
    w.facade (true);
    w.e.timeScale = 1.0f;
    ZorEvents::Instance->onAdEvent (R"({"bannerType":"interstitial","event":"imp"})");
    w.frame();
    EXPECT_TRUE (PauseController::needToPause);
    // A screen loaded meanwhile sets the time going again: the pause is taken back.
    w.e.loadScreen (1);
    // The new scale is set after this frame, so the next frame is the one that has to notice it
    // and return to 0.
    w.frame();
    w.e.timeScale = 1.0f;
    w.frame();
    EXPECT_EQ (w.e.timeScale, 0.0f);
    // The time scale stays at 0 during these 61 steps, so the limit on a pause cannot be counted
    // in scaled time, which stands still.
    for (int i = 0; i < 61; ++i)
        w.frame (1.0);
    EXPECT_FALSE (PauseController::needToPause);
    EXPECT_EQ (w.e.timeScale, 1.0f);

    ZorEvents::Instance->onAdEvent (R"({"bannerType":"video","event":"imp"})");
    // No frame runs between the impression and the return to the app, so the release has to come
    // from the application pause notice and not from the limit tested above.
    w.e.setApplicationPaused (true);
    w.e.setApplicationPaused (false);
    EXPECT_FALSE (PauseController::needToPause);
    EXPECT_EQ (w.e.timeScale, 1.0f);
}

// Walks through the conditions one at a time: a facade, a ready listener, the flag for this run
// and the day stored in the settings.
TEST (StartInterstitial, DueOncePerDayWithAReadyListenerAndTheDayIsWritten)
{
    AdsWorld w;
    EXPECT_FALSE (ZorEvents::isShowStartPopup());                   // no facade
    w.facade();
    const std::time_t now = std::time (nullptr);
    std::tm local {};
    ::localtime_r (&now, &local);
    // tm_yday counts from 0, so January 1 is stored as 1. The day is taken in local time, as the
    // expected setting is.
    const int today = local.tm_yday + 1;
    // The decision reads the machine's real connection state, so without one the rest cannot be
    // judged. The skip returns from the test, and the world's destructor still restores the
    // bridge.
    if (! services::ZorNetwork::IsConnected())
        GTEST_SKIP() << "no network interface is up (the decision needs a connection)";
    w.mock->booleans = { false };
    EXPECT_FALSE (ZorEvents::isShowStartPopup());                   // listener not ready
    // A refusal must not use up the day. The fallback of -1 cannot be mistaken for a day, since
    // those start at 1.
    EXPECT_EQ (w.e.settings().getInt ("LastStartupDay", -1), -1);
    w.mock->booleans = { true };
    EXPECT_TRUE (ZorEvents::isShowStartPopup());
    EXPECT_EQ (w.e.settings().getInt ("LastStartupDay", -1), today);
    // The listener is scripted as ready again, so the refusal can only come from the flag of this
    // run.
    w.mock->booleans = { true };
    EXPECT_FALSE (ZorEvents::isShowStartPopup());                   // settled for this run
    // Clears the run's flag but keeps the settings, like a second start on the same day; the
    // stored day alone has to refuse.
    ZorEvents::shown = false;
    w.mock->booleans = { true };
    EXPECT_FALSE (ZorEvents::isShowStartPopup());                   // already shown today
}
} // namespace

namespace
{
TEST (LoadingScreen, MovesOnWhenNoStartInterstitialIsDueAndNeverWaitsLongerThanItsBound)
{
    // Both modes get a world of their own, because the facade's state is static and the loader
    // leaves its screen.
    for (const bool debugMode : { false, true })
    {
        AdsWorld w;
        // debugMode is captured by value since the builder runs later, when the screen is loaded.
        w.e.registerScreen ("Loading", 3, [debugMode] (engine::Screen& s) {
            s.createObject ("Loader").addComponent<services::DefaultFakeUpdate>().debugMode = debugMode;
        });
        w.e.registerScreen ("After", 4, [] (engine::Screen&) {});
        // The facade has to exist before the loading screen starts, because the loader's decision
        // goes through it.
        w.facade();
        w.e.loadScreen (3);
        w.frame();
        if (! debugMode)
            EXPECT_EQ (w.e.screen().name(), "After");      // no interstitial due: at once
        else
        {
            EXPECT_EQ (w.e.screen().name(), "Loading");    // the status display never ends by itself ...
            // 360 frames, enough to pass the loader's own limit, which has to end the wait when
            // nothing else does.
            for (int i = 0; i < 6 * 60; ++i)
                w.frame();
            EXPECT_EQ (w.e.screen().name(), "After");      // ... so the bound moves on
        }
    }
}
} // namespace

namespace
{
TEST (SocialApi, BirthdaysAreReadInEachBuildersOrderAndSentAsJson)
{
    AdsWorld w;
    const auto now = std::chrono::floor<std::chrono::days> (std::chrono::system_clock::now());
    // Ages change with the date, so they are computed here and not written into the table. Whole
    // days are divided by 365.25 and cut off: 365 days give 0 and 366 days give 1.
    auto ageOf = [&] (int y, unsigned m, unsigned d) {
        const auto born = std::chrono::sys_days (std::chrono::year_month_day { std::chrono::year (y), std::chrono::month (m), std::chrono::day (d) });
        return std::to_string (static_cast<long long> ((now - born).count() / 365.25));
    };
    struct Case { bool fb; const char* text; std::string birthday, age; };
    // FB texts put the month first and VK texts the day, so "12/31" and "20.02" are both valid,
    // while "31/12/1990" and "02.20.1990" are not. Without a year the date is stored with 0000 and
    // the age stays empty; a refused date leaves both empty.
    const Case cases[] {
        { true, "12/31/1990", "1990:12:31", ageOf (1990, 12, 31) },
        { true, "12/31", "0000:12:31", "" },
        { true, "31/12/1990", "", "" },             // month 31
        { true, "2/30/1990", "", "" },
        { true, "2//29", "0000:02:29", "" },         // empty parts are dropped
        { true, "ab/1/1990", "", "" },
        { true, "1", "", "" },
        { false, "20.02.1990", "1990:02:20", ageOf (1990, 2, 20) },
        { false, "20.02", "0000:02:20", "" },
        { false, "02.20.1990", "", "" },
    };
    for (const auto& c : cases)
    {
        // New builders for each text, so a birthday kept from an earlier pass cannot hide a
        // refusal.
        services::ZorSocialAPI* api = nullptr;
        services::SocialAPI::FB fb;
        services::SocialAPI::VK vk;
        // The two pointer types have no common type of their own; casting one to the base lets the
        // other convert to it.
        api = c.fb ? static_cast<services::ZorSocialAPI*> (&fb) : &vk;
        api->SetBirthday (c.text);
        EXPECT_EQ (api->birthday, c.birthday) << c.text;
        EXPECT_EQ (api->age, c.age) << c.text;
    }
    services::SocialAPI::FB fb;
    // The setters return the builder and can be chained. A null text is sent as an empty string,
    // and the age is empty because "12/31" has no year.
    fb.SetGender ("male").SetBirthday ("12/31").SetMaritalStatus (nullptr);
    EXPECT_EQ (fb.ConfigureFinished(), R"({"gender":"male","birthday":"0000:12:31","marital_status":"","age":""})");
    // Stops the test here if nothing was recorded, because back() on an empty vector is undefined.
    ASSERT_FALSE (w.mock->calls.empty());
    EXPECT_EQ (w.mock->calls.back().op, AdCall::Op::SetUserInfo);
    // The bridge must get the same text that ConfigureFinished returned, key order included.
    EXPECT_EQ (w.mock->calls.back().first, R"({"gender":"male","birthday":"0000:12:31","marital_status":"","age":""})");
    ZorEvents::SetDebugMode (false);
}
} // namespace
