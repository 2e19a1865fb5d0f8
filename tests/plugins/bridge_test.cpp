// The native bridge on its own: calls by name and signature, texts beyond the basic plane both
// ways, failures as statuses, local references released, messages from a Java thread.
#include "jvm.h"

#include "engine/core/engine.h"

#include <dlfcn.h>
#include <jni.h>

#include <thread>

namespace
{
using namespace jvmtest;
using engine::bridge::Arg;

class Bridge : public JvmTest {};

TEST_F (Bridge, TextsBeyondTheBasicPlaneCrossIntactBothWays)
{
    const std::string text = "pad \xF0\x9F\x8E\xB9 \xC3\xA9\xE2\x82\xAC";    // pad, a keyboard emoji, é€
    auto r = Java::callStatic ("com.qrv.analytics.EventGenerator", "generateButtonClickEvent", "(Ljava/lang/String;)V",
                               Returns::nothing, { text });
    ASSERT_TRUE (r.ok) << r.error;
    EXPECT_EQ (takeCalls(), "generateButtonClickEvent(String " + text + ")");
    // Java sees one code point for the emoji (a surrogate pair), not four mangled characters.
    auto n = Java::callStatic ("standin.Recorder", "codePoints", "(Ljava/lang/String;)I", Returns::integer,
                               { std::string ("\xF0\x9F\x8E\xB9" "a") });
    EXPECT_EQ (n.integer, 2);
}

TEST_F (Bridge, FailuresAreStatusesWithJavasOwnWords)
{
    // The JVM's own text names the method (its wording depends on whether the class was linked).
    struct Case { const char* cls; const char* method; const char* sig; const char* error; };
    const Case cases[] {
        { "com.qrv.nothing.Here", "x", "()V", "java.lang.NoClassDefFoundError: com/qrv/nothing/Here" },
        { "com.qrv.analytics.EventGenerator", "noSuchMethod", "()V", "java.lang.NoSuchMethodError: " },
        // Right name, wrong signature: the JVM looks for the exact signature.
        { "com.qrv.analytics.EventGenerator", "generateButtonClickEvent", "(I)V", "java.lang.NoSuchMethodError: " },
    };
    for (const auto& c : cases)
    {
        std::vector<Arg> args;
        if (std::string (c.sig) == "(I)V")
            args.push_back (std::int32_t { 1 });
        auto r = Java::callStatic (c.cls, c.method, c.sig, Returns::nothing, std::span<const Arg> (args));
        EXPECT_FALSE (r.ok) << c.method;
        EXPECT_EQ (r.error.rfind (c.error, 0), 0u) << r.error;
        EXPECT_NE (r.error.find (c.method == std::string ("x") ? "Here" : c.method), std::string::npos) << r.error;
    }
    failIn ("generateGameOverEvent");
    auto r = Java::callStatic ("com.qrv.analytics.EventGenerator", "generateGameOverEvent", "(Ljava/lang/String;)V",
                               Returns::nothing, { std::string ("m") });
    EXPECT_FALSE (r.ok);
    EXPECT_EQ (r.error, "java.lang.IllegalStateException: stand-in fails in generateGameOverEvent");
    // A throwing boolean or int query answers false or 0.
    failIn ("isVideoLoaded");
    answer ("isVideoLoaded", "true");
    auto b = Java::callStatic ("com.qrv.events.Event", "isVideoLoaded", "()Z", Returns::boolean, {});
    EXPECT_FALSE (b.ok);
    EXPECT_FALSE (b.boolean);
    // The bridge goes on working after each failure.
    failIn ("");
    answer ("getBannerHeight", "50");
    auto h = Java::callStatic ("com.qrv.events.Event", "getBannerHeight", "()I", Returns::integer, {});
    EXPECT_TRUE (h.ok);
    EXPECT_EQ (h.integer, 50);
}

TEST_F (Bridge, ArgumentsThatDoNotFitTheSignatureAreRefusedBeforeTheCall)
{
    auto r = Java::callStatic ("com.qrv.analytics.EventGenerator", "generateLootAppendEvent", "(Ljava/lang/String;I)V",
                               Returns::nothing, { std::string ("loot"), std::string ("7") });
    EXPECT_FALSE (r.ok);
    EXPECT_EQ (r.error, "argument 2 does not match I");
    auto wrongReturn = Java::callStatic ("com.qrv.events.Event", "getBannerHeight", "()I", Returns::boolean, {});
    EXPECT_FALSE (wrongReturn.ok);
    EXPECT_EQ (takeCalls(), "");
}

TEST_F (Bridge, MapsAndStaticFieldsAreBuiltOnTheJavaSide)
{
    engine::bridge::StringMap data { { "b", "2" }, { "a", "\xF0\x9F\x8E\xB9" } };
    auto r = Java::callStatic ("com.qrv.analytics.EventGenerator", "generateLogEvent", "(Ljava/lang/String;Ljava/util/HashMap;)V",
                               Returns::nothing, { std::string ("e"), data });
    ASSERT_TRUE (r.ok) << r.error;
    auto a = Java::callStatic ("com.qrv.analytics.LifecycleListener", "onApplicationStart", "(Landroid/app/Activity;)V",
                               Returns::nothing, { engine::bridge::StaticField { "com.traxelo.engine.Player", "currentActivity", "Landroid/app/Activity;" } });
    ASSERT_TRUE (a.ok) << a.error;
    EXPECT_EQ (takeCalls(), "generateLogEvent(String e, HashMap {a=\xF0\x9F\x8E\xB9, b=2})\nonApplicationStart(Activity main)");
}

TEST_F (Bridge, ManyCallsHoldNoLocalReference)
{
    engine::bridge::StringMap data;
    for (int i = 0; i < 40; ++i)
        data.emplace_back ("k" + std::to_string (i), "v");
    for (int i = 0; i < 1000; ++i)
    {
        Java::callStatic ("com.qrv.analytics.EventGenerator", "generateLogEvent", "(Ljava/lang/String;Ljava/util/HashMap;)V",
                          Returns::nothing, { std::string ("e"), data });
        Java::callStatic ("com.qrv.nothing.Here", "x", "()V", Returns::nothing, {});
    }
    EXPECT_EQ (Java::callStatic ("standin.Recorder", "count", "()I", Returns::integer, {}).integer, 1000);
}

// The check of the JVM's output is not empty words: references that leak on this thread make the
// JVM print its warning, and the capture sees it.
TEST_F (Bridge, TheJvmsWarningsAreCaptured)
{
    using GetVms = jint (JNICALL*) (JavaVM**, jsize, jsize*);
    auto getVms = reinterpret_cast<GetVms> (::dlsym (RTLD_DEFAULT, "JNI_GetCreatedJavaVMs"));
    ASSERT_NE (getVms, nullptr);
    JavaVM* vm = nullptr;
    jsize n = 0;
    ASSERT_EQ (getVms (&vm, 1, &n), JNI_OK);
    JNIEnv* env = nullptr;
    ASSERT_EQ (vm->GetEnv (reinterpret_cast<void**> (&env), JNI_VERSION_1_8), JNI_OK);
    ASSERT_EQ (env->PushLocalFrame (8), 0);
    for (int i = 0; i < 64; ++i)
        env->NewStringUTF ("leak");
    env->PopLocalFrame (nullptr);
    EXPECT_NE (Java::vmOutput().find ("WARNING"), std::string::npos);
    Java::clearVmOutput();
}

TEST_F (Bridge, AMessageFromAJavaThreadArrivesOnTheMainThread)
{
    engine::EngineConfig cfg;
    cfg.memorySettings = true;
    cfg.logToFile = false;
    engine::Engine eng (cfg);
    eng.registerScreen ("S", 0, [] (engine::Screen&) {});
    eng.loadScreen (0);
    Java::deliverMessagesTo (eng);
    std::vector<std::string> got;
    std::thread::id on;
    eng.createObject ("ZorEvents").onMessage ("onAdEvent", [&] (const std::string& text) {
        got.push_back (text);
        on = std::this_thread::get_id();
    });
    const std::string text = "{\"bannerType\":\"banner\",\"event\":\"imp \xF0\x9F\x8E\xB9\"}";
    ASSERT_TRUE (Java::callStatic ("standin.Recorder", "sendFromThread", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V",
                                   Returns::nothing, { std::string ("ZorEvents"), std::string ("onAdEvent"), text }).ok);
    // A message to an object that is not there is dropped without a word.
    ASSERT_TRUE (Java::callStatic ("standin.Recorder", "sendFromThread", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V",
                                   Returns::nothing, { std::string ("Nobody"), std::string ("onAdEvent"), text }).ok);
    EXPECT_TRUE (got.empty());                  // not delivered on the Java thread
    eng.tick (1.0 / 60);
    ASSERT_EQ (got, std::vector<std::string> { text });
    EXPECT_EQ (on, std::this_thread::get_id());
}
} // namespace
