#pragma once
// The native bridge: static calls on Java classes of the platform's plug-ins, by class name,
// method name and JNI signature, and engine messages that Java code sends back to scene objects.
//
// One Java VM per process. On a phone the platform hands its VM over (`attach`); tests and tools
// start one in this process (`startInProcess`, loading the JDK's libjvm). Without a VM every call
// answers a failed `Result` and nothing else happens.
//
// Every call runs inside its own JNI local frame (so a thousand calls hold no local reference),
// checks for a pending Java exception after each JNI step, clears it and turns it into the
// result's `error` ("java.lang.IllegalStateException: boom"); a missing class or method is an
// error of the same kind. No failure is thrown. Texts cross as UTF-16 converted here (the JVM's
// own "modified UTF-8" mangles characters outside the basic plane).
//
// Class handles are looked up on first use and kept as global references; a lookup that fails is
// tried again on the next call. Calls may come from any thread (a thread that is not attached is
// attached and detached again when it ends); the engine calls from its main thread.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace engine { class Engine; }

namespace engine::bridge
{
// A map of texts built as a new "java.util.HashMap" (entries put in this order).
using StringMap = std::vector<std::pair<std::string, std::string>>;

// An object read from a static field at call time (for example the platform's current activity).
struct StaticField
{
    std::string className;   // "com/example/Player" or "com.example.Player"
    std::string fieldName;
    std::string signature;   // "Landroid/app/Activity;"
};

using Arg = std::variant<bool, std::int32_t, std::string, StringMap, StaticField>;

enum class Returns { nothing, boolean, integer, text };

struct Result
{
    bool ok = false;
    bool boolean = false;
    std::int32_t integer = 0;
    std::string text;
    std::string error;       // why it failed: the Java exception as "class: message", or our reason
};

// Any thread.
class Java final
{
public:
    // Starts a VM in this process with the JVM options ("-Djava.class.path=…", "-Xcheck:jni"), and
    // registers the engine's message class when it is on the class path. Only once per process:
    // a second start answers false. The JDK's libjvm is found through the build's JDK, or the
    // environment variable TRAXELO_LIBJVM.
    static bool startInProcess (const std::vector<std::string>& options, std::string& error);
    // Uses a VM the platform created (a `JavaVM*`).
    static bool attach (void* javaVm, std::string& error);
    static bool available() noexcept;

    // Everything the VM printed through its output hook since the last clear (the warnings of
    // "-Xcheck:jni" among it). Only for a VM started here.
    static std::string vmOutput();
    static void clearVmOutput();

    // Looks a class up (and keeps it): `ok`, or the error of the lookup.
    static Result findClass (std::string_view className);

    // Calls a static method. `className` with dots or slashes. The arguments must match the
    // signature; a mismatch is refused before the call ("argument 2 does not match …").
    static Result callStatic (std::string_view className, std::string_view method, std::string_view signature,
                              Returns returns, std::span<const Arg> args = {});
    static Result callStatic (std::string_view className, std::string_view method, std::string_view signature,
                              Returns returns, std::initializer_list<Arg> args)
    {
        return callStatic (className, method, signature, returns, std::span<const Arg> (args.begin(), args.size()));
    }

    // Engine messages from Java ("com.traxelo.engine.EngineMessages.send"): queued on the Java
    // thread, delivered on the main thread of `engine` at the start of each of its frames with
    // `Engine::sendMessage` (an object that is gone, or one without a handler, gets nothing).
    static constexpr const char* messagesClass = "com/traxelo/engine/EngineMessages";
    static void deliverMessagesTo (Engine& engine);
    // Delivers what is queued now; returns how many messages were delivered. Main thread.
    static std::size_t pumpMessages (Engine& engine);
    // Queues a message as the Java side does (any thread).
    static void postMessage (std::string objectName, std::string method, std::string argument);
};

// UTF-8 <-> UTF-16, as the bridge converts texts. Invalid input becomes U+FFFD.
std::u16string toUtf16 (std::string_view utf8);
std::string toUtf8 (std::u16string_view utf16);
} // namespace engine::bridge
