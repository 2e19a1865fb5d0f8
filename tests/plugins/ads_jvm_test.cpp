// The ads facade through the phone's bridge into the stand-in plug-in class on a real JVM.
#include "jvm.h"

#include "services/zor_events.h"
#include "services/zor_parse_json_config.h"
#include "support/log_capture.h"

#include "engine/core/engine.h"

#include <functional>
#include <thread>

namespace
{
using namespace jvmtest;
using services::Ad;
using services::ZorEvents;

// Runs the ads facade against the real JVM, where a recorder in the plug-in's place keeps each
// call, hands back prepared answers and throws on request. The fixture puts the Android bridge
// behind the facade for one test and restores the earlier one afterwards, because the bridge, the
// debug mode and the debug console are static and outlive a test. The first test walks a table of
// operations and compares answer, recorded call, log line and console text. The second makes
// plug-in methods throw, then sends a callback from a Java thread and sees it delivered by the
// engine's tick.
class AdsJvm : public JvmTest
{
protected:
    void SetUp() override
    {
        // The base goes first: it empties the recorder and clears failures, answers and JVM
        // output, so whatever the new bridge causes already counts for this test.
        JvmTest::SetUp();
        previous = ZorEvents::ReplaceBridge (std::make_unique<services::AndroidAdsBridge>());
        ZorEvents::DebugConsole.clear();
    }
    void TearDown() override
    {
        // Debug mode is static; left on, it would carry over into the next test.
        ZorEvents::SetDebugMode (false);
        // The bridge goes back before the base's TearDown, so a JVM warning printed during the
        // swap still fails this test.
        ZorEvents::ReplaceBridge (std::move (previous));
        JvmTest::TearDown();
    }
    std::unique_ptr<services::IAdsBridge> previous;
};

// Each row is one operation seen from four sides: what the caller gets, what the recorder noted,
// what was logged and what the debug console shows.
TEST_F (AdsJvm, EveryOperationReachesThePlugInWithItsArgumentsAnswersAndLines)
{
    ZorEvents::SetDebugMode (true);
    auto& b = ZorEvents::NativeBridge();
    answer ("addAdListener", "true");
    answer ("isRewardedVideoReady", "true");
    answer ("getBannerWidth", "320");
    // Two answers for one method are used up in order: the first query gets 0, the repeated one
    // 50. The getBannerHeight row relies on this, expecting two recorded calls, two console lines
    // and 50 as the result.
    answer ("getBannerHeight", "0");
    answer ("getBannerHeight", "50");
    // Results of every kind are turned into text so that void, bool and int operations fit one
    // table. The line field leaves out the "ZorEvents: " prefix, which the loop adds; console is
    // the whole console text, not a part of it.
    struct Row { std::function<std::string()> call; const char* recorded; const char* line; const char* console; const char* answer; };
    // These wrappers give each operation the same signature. An operation without a result yields
    // the empty string, so its row has "" as answer. The function is captured by value because the
    // returned lambda outlives the parameter.
    auto none = [] (std::function<void()> f) { return [f] { f(); return std::string(); }; };
    auto yes = [] (std::function<bool()> f) { return [f] { return std::string (f() ? "true" : "false"); }; };
    auto num = [] (std::function<int()> f) { return [f] { return std::to_string (f()); }; };
    // Boolean queries with no prepared answer are expected to give false, as in the
    // removeAdListener row; only addAdListener and isRewardedVideoReady were prepared with true.
    const Row rows[] {
        { none ([&] { b.SetUserInfo ("{\"age\":\"30\"}"); }), "setUserInfo(String {\"age\":\"30\"})",
          "Call Bridge. SetUserInfo. userInfo: {\"age\":\"30\"}", "SetUserInfo\n", "" },
        { none ([&] { b.NewSceneEvent(); }), "newScene()", "Call Bridge. NewScene. From: com.qrv.events.Event.newScene", "NewSceneEvent\n", "" },
        { none ([&] { b.ResumeSceneEvent(); }), "resumeScene()", "Call Bridge. ResumeSceneEvent", "ResumeSceneEvent\n", "" },
        { none ([&] { b.PauseSceneEvent(); }), "pauseScene()", "Call Bridge. PauseSceneEvent", "PauseSceneEvent\n", "" },
        { none ([&] { b.ApplicationInactiveEvent(); }), "applicationInactive()", "Call Bridge. ApplicationInactiveEvent",
          "ApplicationInactiveEvent\n", "" },
        { yes ([&] { return b.AddAdListener ("ZorEvents", "banner"); }), "addAdListener(String ZorEvents, String banner)",
          "Call Bridge. AddAdListener. gameObjectName: ZorEvents; bannerType: banner",
          "AddAdListener\n  gameObjectName: ZorEvents\n  bannerType: banner\n  result: True\n", "true" },
        { yes ([&] { return b.RemoveAdListener ("ZorEvents", "video"); }), "removeAdListener(String ZorEvents, String video)",
          "Call Bridge. RemoveAdListener. gameObjectName: ZorEvents; bannerType: video",
          "RemoveAdListener\n  gameObjectName: ZorEvents\n  bannerType: video\n  result: False\n", "false" },
        { yes ([&] { return b.SetInterstitialListener ("ZorEvents"); }), "setInterstitialListener(String ZorEvents)",
          "Call Bridge. SetInterstitialListener. gameObjectName: ZorEvents", "SetInterstitialListener\n  gameObjectName: ZorEvents\n", "false" },
        { none ([&] { b.RemoveInterstitialListener(); }), "removeInterstitialListener()", "Call Bridge. RemoveInterstitialListener",
          "RemoveInterstitialListener\n", "" },
        { yes ([&] { return Ad::Interstitial::IsInterstitialLoaded(); }), "isInterstitialLoaded()", "Call Bridge. IsInterstitialLoaded", "", "false" },
        { yes ([&] { return Ad::Interstitial::IsVideoLoaded(); }), "isVideoLoaded()", "Call Bridge. IsVideoLoaded", "", "false" },
        { none ([&] { Ad::Interstitial::ShowInterstitial(); }), "showInterstitial()", "Call Bridge. ShowInterstitial", "ShowInterstitial\n", "" },
        { none ([&] { Ad::Interstitial::ShowMandatoryInterstitial(); }), "showMandatoryInterstitial()", "Call Bridge. ShowMandatoryInterstitial",
          "ShowMandatoryInterstitial\n", "" },
        { none ([&] { ZorEvents::ShowExitInterstitials (true); }), "showInterstitialOnExit()", "Call Bridge. ShowInterstitialOnExit",
          "ShowInterstitialOnExit\n", "" },
        { none ([&] { Ad::RewardedVideo::ShowRewardedVideo(); }), "showRewardedVideo()", "Call Bridge. ShowRewardedVideo", "ShowRewardedVideo\n", "" },
        { yes ([&] { return Ad::RewardedVideo::IsRewardedVideoLoaded(); }), "isRewardedVideoReady()", "Call Bridge. IsRewardedVideoReady", "", "true" },
        { num ([&] { return Ad::Banner::GetBannerWidth(); }), "getBannerWidth()", "Call Bridge. GetBannerWidth", "GetBannerWidth: 320\n", "320" },
        // 0 is asked once more.
        { num ([&] { return Ad::Banner::GetBannerHeight(); }), "getBannerHeight()\ngetBannerHeight()", "Call Bridge. GetBannerHeight",
          "GetBannerHeight: 0\nGetBannerHeight: 50\n", "50" },
        // No plug-in call for these two: the debug line only.
        { none ([&] { b.OrientationChangeEvent (engine::Orientation::portrait); }), "", "Call Bridge. OrientationChangeEvent. orientation: Portrait", "", "" },
        { none ([&] { Ad::InnerInApp::Show(); }), "", "Call Bridge. ShowAutoInApp", "", "" },
    };
    for (const auto& row : rows)
    {
        // A fresh capture for each row keeps a line logged by an earlier row from satisfying this
        // one.
        testsupport::LogCapture log;
        ZorEvents::DebugConsole.clear();
        EXPECT_EQ (row.call(), row.answer) << row.recorded;
        // Taking the calls also empties the recorder, so the next row starts from nothing and an
        // empty expected text proves that no plug-in call was made.
        EXPECT_EQ (takeCalls(), row.recorded);
        EXPECT_TRUE (log.contains (std::string ("ZorEvents: ") + row.line)) << row.line;
        EXPECT_EQ (ZorEvents::DebugConsole, row.console) << row.recorded;
    }
}

TEST_F (AdsJvm, AFailingPlugInAnswersFalseOrZeroAndAFailedListenerDoesNotHoldUpTheStart)
{
    testsupport::LogCapture log;
    // The Java exception must not reach the caller: the height comes back as 0 and the exception's
    // class and message go to the log at exception level.
    failIn ("getBannerHeight");
    EXPECT_EQ (Ad::Banner::GetBannerHeight(), 0);
    EXPECT_TRUE (log.contains ("services::JavaCallError: getBannerHeight: java.lang.IllegalStateException: stand-in fails in getBannerHeight",
                               engine::LogLevel::exception));

    failIn ("addAdListener");
    // The parsed configuration is shared state, so it is reset before the engine starts and again
    // at the end, for the tests that follow.
    services::ZorParseJsonConfig::resetForTests();
    engine::EngineConfig cfg;
    cfg.memorySettings = true;
    cfg.logToFile = false;
    cfg.assetsDir = TRAXELO_ASSETS_DIR;
    engine::Engine eng (cfg);
    eng.registerScreen ("Main", 1, [] (engine::Screen&) {});
    eng.loadScreen (1);
    bool started = false;
    // The callback is registered before the component exists, and the flag is checked without a
    // tick in between, so the start must be complete by the time addComponent returns.
    ZorEvents::isInitPlugin ([&] { started = true; });
    eng.createObject ("ZorEvents").addComponent<ZorEvents>();
    EXPECT_TRUE (started);
    // Equal counts show that each of the five logged attempts failed, and the start was still
    // announced.
    EXPECT_EQ (log.count ("ZorEvents: TRYING TO ADD LISTENER"), 5);
    EXPECT_EQ (log.count ("ZorEvents: EXCEPTION AT ADD LISTENER"), 5);
    failIn ("");

    // A callback from a Java thread reaches the facade on the main thread, text intact.
    std::thread::id on;
    std::vector<std::int32_t> rewards;
    auto life = services::makeLifetime();
    Ad::RewardedVideo::Success.add ([&] (std::int32_t r) { rewards.push_back (r); on = std::this_thread::get_id(); }, life);
    int impressions = 0;
    Ad::Banner::Impression.add ([&] { ++impressions; }, life);
    // The reward travels as the JSON string "7" and must arrive as the integer 7. The note holds a
    // character outside the basic plane, which takes four bytes in UTF-8.
    const std::string text = "{\"bannerType\":\"rewardedVideo\",\"event\":\"success\",\"data\":{\"reward\":\"7\",\"note\":\"\xF0\x9F\x8E\xB9\"}}";
    Java::callStatic ("standin.Recorder", "sendFromThread", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V", Returns::nothing,
                      { std::string ("ZorEvents"), std::string ("onAdEvent"), text });
    // Nothing may be delivered before the tick, even though the message has already been sent.
    EXPECT_TRUE (rewards.empty());
    eng.tick (1.0 / 60);
    EXPECT_EQ (rewards, std::vector<std::int32_t> { 7 });
    // A default thread id stands for no thread, so this equality also shows that the handler ran.
    EXPECT_EQ (on, std::this_thread::get_id());
    services::ZorParseJsonConfig::resetForTests();
}
} // namespace
