// The analytics facade through the phone's bridge into the stand-in plug-in on a real JVM.
#include "jvm.h"

#include "services/statora.h"
#include "support/log_capture.h"

#include <functional>

namespace
{
using namespace jvmtest;
using Statora::EventManager;

// Runs the analytics facade against the real JVM, where a recorder in the plug-in's place lists
// the Java calls it receives with their argument types. The fixture installs an Android bridge for
// each test and puts the earlier one back, since the bridge is static. A report passes the
// facade's own checks, is logged as an event and then goes through the bridge, which sends only
// after StartApp. The tests cover the full path, reports refused by the checks, a missing class or
// method, a throwing plug-in, reports made too early and a long run of calls.
class StatoraJvm : public JvmTest
{
protected:
    void SetUp() override
    {
        // The base empties the recorder and the JVM output before the bridge is swapped, so the
        // test answers only for what happens from here on.
        JvmTest::SetUp();
        previous = Statora::NativeBridge::Replace (std::make_unique<Statora::AndroidBridge>());
    }
    void TearDown() override
    {
        // Restoring comes before the base's TearDown, which looks for JVM warnings and so covers
        // the swap too.
        Statora::NativeBridge::Replace (std::move (previous));
        JvmTest::TearDown();
    }
    // Holds the bridge from before the test. Tests that call Replace again drop the bridge they
    // get back, so this one stays the right one to restore.
    std::unique_ptr<Statora::INativeBridge> previous;
};

// Checks one row for each report: the Java method it becomes, the event line and the native line.
// The recorder prints the type before each value, so "int 3" and "String 3" would differ.
TEST_F (StatoraJvm, EveryReportReachesThePlugInAsItsMethodWithTypedArguments)
{
    testsupport::LogCapture log;
    // Debug mode is switched on before StartApp because the start's own "Call Native" line is
    // checked as well.
    Statora::NativeBridge::SetDebugMode (true);
    Statora::NativeBridge::StartApp();
    // Besides checking the start, this empties the recorder, so the first row sees only its own
    // call.
    EXPECT_EQ (takeCalls(), "onApplicationStart(Activity main)");
    EXPECT_TRUE (log.contains ("Statora: Call Native. StartApp"));

    const Statora::Data data { { "key1", "value1" }, { "key2", "value2" } };
    // The line and native fields leave out their prefixes, "Statora: " and "Statora: Call Native.
    // ", which the loop adds.
    struct Row { std::function<void()> report; const char* call; const char* line; const char* native; };
    // Some rows differ from the facade's call on purpose. LootConsume takes name, volume, target
    // but the plug-in gets name, target, volume. EndTimedEvent sends the name with a full stop, so
    // "Song" arrives as "Song.", while the event line keeps "Song". Custom has no Java method of
    // its own: it becomes generateLogEvent with a map, and without data the map is empty rather
    // than left out.
    const Row rows[] {
        { [] { EventManager::StartScene (3, "Main"); }, "generateStartSceneEvent(int 3, String Main)",
          "Event: StartScene, parametr: sceneName=Main, sceneID=3", "StartScene with ID: 3 and name: Main" },
        { [] { EventManager::ButtonClick ("bPreset"); }, "generateButtonClickEvent(String bPreset)",
          "Event: ButtonClick, parametr: nameButton=bPreset", "ButtonClick with name: bPreset" },
        { [] { EventManager::GameOver ("TestMode"); }, "generateGameOverEvent(String TestMode)",
          "Event: GameOver, parametr: mode=TestMode", "GameOver with mode: TestMode" },
        { [] { EventManager::LootAppend ("TestLoot", 777); }, "generateLootAppendEvent(String TestLoot, int 777)",
          "Event: LootAppend, parametr: name=TestLoot, volume=777", "LootAppend. name: TestLoot volume: 777" },
        { [] { EventManager::LootConsume ("TestLoot", 666, "waste_of_money"); },
          "generateLootConsumeEvent(String TestLoot, String waste_of_money, int 666)",
          "Event: LootConsume, parametr: name=TestLoot, volume=666, target=waste_of_money", "LootConsume. name: TestLoot volume: 666" },
        { [] { EventManager::StartLevel ("L1", "hard"); }, "generateStartLevelEvent(String L1, String hard)",
          "Event: StartLevel, parametr: nameLevel=L1, mode=hard", "StartLevel. name: L1 mode: hard" },
        { [] { EventManager::LevelWin ("L1", "hard"); }, "generateWinLevelEvent(String L1, String hard)",
          "Event: LevelWin, parametr: nameLevel=L1, mode=hard", "LevelWin. name: L1 mode: hard" },
        { [] { EventManager::LevelLose ("L1", "hard"); }, "generateLevelLoseEvent(String L1, String hard)",
          "Event: LevelLose, parametr: nameLevel=L1, mode=hard", "LevelLose. name: L1 mode: hard" },
        { [] { EventManager::InappShopButtonClick(); }, "generateInAppShopButtonClickEvent()",
          "Event: InappShopButtonClick, parametr: ", "InappShopButtonClick" },
        { [] { EventManager::InappItemButtonClick ("Pack", "id7"); }, "generateInAppItemButtonClickEvent(String Pack, String id7)",
          "Event: InappItemButtonClick, parametr: name=Pack, inappItemID=id7", "InappItemButtonClick. name: Pack inappItemID: id7" },
        { [] { EventManager::InappPurchaseCompleted ("id7"); }, "generateInAppPurchaseCompletedEvent(String id7)",
          "Event: InappPurchaseCompleted, parametr: inappItemID=id7", "InappPurchaseCompleted. inappItemID: id7" },
        { [] { EventManager::InappPurchaseFailed ("id7"); }, "generateInAppPurchaseFailedEvent(String id7)",
          "Event: InappPurchaseFailed, parametr: inappItemID=id7", "InappPurchaseFailed. inappItemID: id7" },
        { [] { EventManager::InappPurchaseCancelled ("id7"); }, "generateInAppPurchaseCanceledEvent(String id7)",
          "Event: InappPurchaseCancelled, parametr: inappItemID=id7", "InappPurchaseCancelled. inappItemID: id7" },
        { [] { EventManager::InappPurchaseRefunded ("id7"); }, "generateInAppPurchaseRefundedEvent(String id7)",
          "Event: InappPurchaseRefunded, parametr: inappItemID=id7", "InappPurchaseRefunded. inappItemID: id7" },
        { [] { EventManager::InappPurchaseRestored (true); }, "generateInAppPurchaseRestoredEvent(boolean true)",
          "Event: InappPurchaseRestored, parametr: result=True", "InappPurchaseRestored. result: True" },
        { [] { EventManager::LogEvent ("Opened"); }, "generateLogEvent(String Opened)",
          "Event: LogEvent, with name: Opened", "LogEvent. name: Opened" },
        { [&] { EventManager::LogEvent ("Opened", data); }, "generateLogEvent(String Opened, HashMap {key1=value1, key2=value2})",
          "Event: LogEvent, with name: Opened, parameter: data={\"key1\":\"value1\",\"key2\":\"value2\"}",
          "LogEvent. name: Opened data: {key1=value1, key2=value2}" },
        { [] { EventManager::LogTimedEvent ("Song"); }, "generateLogTimedEvent(String Song)",
          "Event: LogTimedEvent, with name: Song", "LogTimedEvent. name: Song" },
        { [&] { EventManager::LogTimedEvent ("Song", data); }, "generateLogTimedEvent(String Song, HashMap {key1=value1, key2=value2})",
          "Event: LogTimedEvent, with name: Song, parameter: data={\"key1\":\"value1\",\"key2\":\"value2\"}",
          "LogTimedEvent. name: Song data: {key1=value1, key2=value2}" },
        { [] { EventManager::EndTimedEvent ("Song"); }, "generateEndTimedEvent(String Song.)", "End Event: Song", "EndTimedEvent. name: Song." },
        { [&] { EventManager::Custom ("RecordStopPlay", data); }, "generateLogEvent(String RecordStopPlay, HashMap {key1=value1, key2=value2})",
          "Event: LogEvent, with name: RecordStopPlay, parameter: data={\"key1\":\"value1\",\"key2\":\"value2\"}",
          "LogEvent. name: RecordStopPlay data: {key1=value1, key2=value2}" },
        { [] { EventManager::Custom ("Bare"); }, "generateLogEvent(String Bare, HashMap {})",
          "Event: LogEvent, with name: Bare, parameter: data={}", "LogEvent. name: Bare data: {}" },
    };
    for (const auto& row : rows)
    {
        // The inner capture sees one report only, which makes an exact count of lines possible.
        testsupport::LogCapture one;
        row.report();
        EXPECT_EQ (takeCalls(), row.call);
        const auto lines = one.texts (engine::LogLevel::info);
        // This must be an ASSERT: with fewer than two lines, the indexing below would read past
        // the end. The order matters as well, the event line first and the native line second.
        ASSERT_EQ (lines.size(), 2u) << row.call;
        EXPECT_EQ (lines[0], std::string ("Statora: ") + row.line);
        EXPECT_EQ (lines[1], std::string ("Statora: Call Native. ") + row.native);
    }
    // Pausing the app reaches the plug-in as onApplicationStop, with no arguments.
    Statora::NativeBridge::PauseApp();
    EXPECT_EQ (takeCalls(), "onApplicationStop()");
    // Debug mode is static and would otherwise stay on for later tests.
    Statora::NativeBridge::SetDebugMode (false);
}

// Every refused report returns false, logs its reason and never reaches the plug-in.
TEST_F (StatoraJvm, RefusedReportsSendNothing)
{
    // The bridge is started first so that the silence checked below comes from the refusals; an
    // unstarted bridge would send nothing anyway.
    Statora::NativeBridge::StartApp();
    // Drops the record of the start itself, which would otherwise show up in the empty-recorder
    // check.
    takeCalls();
    testsupport::LogCapture log;
    EXPECT_FALSE (EventManager::LogEvent (""));
    // Null data is refused, while empty data is not: Custom with a bare name goes through in the
    // table above.
    EXPECT_FALSE (EventManager::LogEvent ("x", nullptr));
    // Two keys are reserved, end_timed_event here for LogEvent and custom_event_name below for
    // Custom. One such key refuses the whole report; it is not sent without the key.
    EXPECT_FALSE (EventManager::LogEvent ("x", Statora::Data { { "end_timed_event", "1" } }));
    EXPECT_FALSE (EventManager::Custom ("x", Statora::Data { { "custom_event_name", "1" } }));
    // Only the name can be the cause here, since empty data is accepted.
    EXPECT_FALSE (EventManager::Custom ("", Statora::Data {}));
    EXPECT_FALSE (EventManager::EndTimedEvent (""));
    // One check after all six calls is enough, because the recorder keeps everything since the
    // last take.
    EXPECT_EQ (takeCalls(), "");
    EXPECT_TRUE (log.contains ("Statora: ERROR Empty logEventName; Event: LogEvent"));
    EXPECT_TRUE (log.contains ("Statora: ERROR data is null; Event: LogEvent"));
    // The two reserved-key messages are in Russian and say that the key cannot be used for a
    // custom event. They must be at error level and match byte for byte.
    EXPECT_TRUE (log.contains ("Statora: Нельзя использовать end_timed_event в качестве ключа кастомного события!", engine::LogLevel::error));
    EXPECT_TRUE (log.contains ("Statora: Нельзя использовать custom_event_name в качестве ключа Сustom события!", engine::LogLevel::error));
    EXPECT_TRUE (log.contains ("Statora: ERROR Empty nameCustomEvent; Event: Custom"));
    EXPECT_TRUE (log.contains ("Statora: ERROR Empty timedEventName; Event: EndTimedEvent"));
}

// Three bridges in turn, each failing in another way; each time the app goes on and the failure is
// in the log.
TEST_F (StatoraJvm, AMissingClassAMissingMethodAndAThrowingPlugInAreLoggedAndTheAppGoesOn)
{
    testsupport::LogCapture log;
    // No event class: the start is logged as an exception, reports send nothing, the life-cycle call is still made.
    Statora::AndroidBridge::Classes missing;
    // Only the event class name is changed; the other names keep their defaults, which is why the
    // life-cycle call still finds its class.
    missing.events = "com.qrv.analytics.Gone";
    Statora::NativeBridge::Replace (std::make_unique<Statora::AndroidBridge> (missing));
    Statora::NativeBridge::StartApp();
    EventManager::ButtonClick ("bPreset");
    // The click is missing from the record although it was reported after the start.
    EXPECT_EQ (takeCalls(), "onApplicationStart(Activity main)");
    // The class appears twice, once with dots as the bridge was given it and once with slashes as
    // the JVM writes it.
    EXPECT_TRUE (log.contains ("services::JavaCallError: com.qrv.analytics.Gone: java.lang.NoClassDefFoundError: com/qrv/analytics/Gone",
                               engine::LogLevel::exception));

    // An event class without the click method: that report fails, the others go on.
    Statora::AndroidBridge::Classes partial;
    partial.events = "standin.EventGeneratorWithoutClicks";
    Statora::NativeBridge::Replace (std::make_unique<Statora::AndroidBridge> (partial));
    Statora::NativeBridge::StartApp();
    takeCalls();
    EventManager::ButtonClick ("bPreset");
    EventManager::GameOver ("m");
    // Only the game-over report arrives, so a method that cannot be found does not disable the
    // rest of the class.
    EXPECT_EQ (takeCalls(), "generateGameOverEvent(String m)");
    // The expected text stops after the exception's name because the wording that follows is the
    // JVM's own and can vary.
    EXPECT_TRUE (log.contains ("services::JavaCallError: generateButtonClickEvent: java.lang.NoSuchMethodError: ",
                               engine::LogLevel::exception))
        << ::testing::PrintToString (log.texts (engine::LogLevel::exception));

    // The plug-in throws: logged, and the next report goes through.
    Statora::NativeBridge::Replace (std::make_unique<Statora::AndroidBridge>());
    // A newly installed bridge needs its own StartApp; without it the reports below would be
    // logged but not sent.
    Statora::NativeBridge::StartApp();
    takeCalls();
    failIn ("generateButtonClickEvent");
    EventManager::ButtonClick ("bPreset");
    failIn ("");
    EventManager::ButtonClick ("bSync");
    // The failed click is listed too, because the recorder notes a call before it throws. Both
    // entries together show that the first report reached Java and that the exception did not
    // block the second.
    EXPECT_EQ (takeCalls(), "generateButtonClickEvent(String bPreset)\ngenerateButtonClickEvent(String bSync)");
    EXPECT_TRUE (log.contains ("services::JavaCallError: generateButtonClickEvent: java.lang.IllegalStateException: stand-in fails in generateButtonClickEvent",
                               engine::LogLevel::exception));
}

// The fixture installs a bridge but does not start it, so here the event line is written and the
// plug-in gets nothing.
TEST_F (StatoraJvm, BeforeStartAppReportsAreLoggedButNotSent)
{
    testsupport::LogCapture log;
    EventManager::ButtonClick ("early");
    EXPECT_EQ (takeCalls(), "");
    EXPECT_TRUE (log.contains ("Statora: Event: ButtonClick, parametr: nameButton=early"));
}

TEST_F (StatoraJvm, AThousandClicksLeaveNoLocalReferenceBehind)
{
    Statora::NativeBridge::StartApp();
    // Without this the start would be counted too, and the total below would not be 1000.
    takeCalls();
    // The names run from pad0 to pad23 and repeat, and each call has to create a Java string for
    // its argument.
    for (int i = 0; i < 1000; ++i)
        EventManager::ButtonClick ("pad" + std::to_string (i % 24));
    // The count proves that all the clicks reached Java, so a run without warnings is not just a
    // run without calls.
    EXPECT_EQ (Java::callStatic ("standin.Recorder", "count", "()I", Returns::integer, {}).integer, 1000);
    // TearDown fails the test on any JVM warning ("JNI local refs … exceeds capacity").
}
} // namespace
