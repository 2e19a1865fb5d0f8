/*
 * Lets C++ call static Java methods through JNI and carries messages from Java back to the engine.
 * A VM arrives through startInProcess or attach, which store it in the one shared VmState and try
 * to register nativeSend; later calls reach it through currentEnv. callStatic checks the arguments
 * against the signature, opens a local frame, takes class and method from the caches, converts the
 * arguments with toJava and turns a Java exception into the result's error. In the other direction
 * nativeSend puts texts into a process-wide queue with a mutex of its own, which pumpMessages
 * empties on the engine's side.
 */
#include "engine/bridge/bridge.h"

#include "engine/core/engine.h"

#include <jni.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <dlfcn.h>
#include <map>
#include <mutex>

namespace engine::bridge
{
namespace
{
struct VmState
{
    std::mutex mutex;                           // guards the maps and the output buffer
    // Not covered by the mutex: currentEnv and available read it without locking, so starting or
    // attaching has to be finished before other threads call in.
    JavaVM* vm = nullptr;
    bool startedHere = false;
    // Keyed by the slashed name. The references are held for good, which also keeps the cached
    // method ids valid, since an id is valid only while its class stays loaded.
    std::map<std::string, jclass, std::less<>> classes;              // global references
    std::map<std::string, jmethodID, std::less<>> methods;           // "class.name(sig)"
    std::string output;
};

VmState& state()
{
    // A local static is built on first use, and the language makes that thread-safe, so the print
    // hook and the calls share one instance without any set-up order.
    static VmState s;
    return s;
}

struct Message { std::string object, method, argument; };
// Separate from VmState's mutex, so posting a message and using the class caches do not block each
// other.
std::mutex messagesMutex;
std::deque<Message> messages;

// The VM's output hook: "-Xcheck:jni" warnings and other VM messages land here.
jint JNICALL vmPrint (FILE*, const char* format, va_list args)
{
    char buf[2048];
    const int n = std::vsnprintf (buf, sizeof buf, format, args);
    auto& s = state();
    std::lock_guard lock (s.mutex);
    // vsnprintf returns the length the full text needs, not what it stored. A text of 3000
    // characters gives n = 3000 while buf holds 2047 and the terminator, so the length is capped
    // at 2047. A negative n, a formatting failure, appends nothing.
    s.output.append (buf, n < 0 ? 0 : std::min<std::size_t> (static_cast<std::size_t> (n), sizeof buf - 1));
    return n;
}

// Detaches a thread that the bridge attached, when the thread ends (a thread left attached keeps
// the VM from shutting down).
struct ThreadAttachment
{
    JavaVM* vm = nullptr;
    ~ThreadAttachment()
    {
        if (vm != nullptr)
            vm->DetachCurrentThread();
    }
};

JNIEnv* currentEnv()
{
    JavaVM* vm = state().vm;
    if (vm == nullptr)
        return nullptr;
    void* env = nullptr;
    const jint got = vm->GetEnv (&env, JNI_VERSION_1_8);
    // A thread that is already attached returns here. One that Java or the platform attached
    // therefore gets no ThreadAttachment, and the bridge does not detach it.
    if (got == JNI_OK)
        return static_cast<JNIEnv*> (env);
    if (got != JNI_EDETACHED)
        return nullptr;
    thread_local ThreadAttachment attachment;
    if (vm->AttachCurrentThread (&env, nullptr) != JNI_OK)
        return nullptr;
    // Set only after the attach succeeded: while vm is null the destructor does nothing at the
    // thread's end.
    attachment.vm = vm;
    return static_cast<JNIEnv*> (env);
}

std::string slashed (std::string_view className)
{
    std::string s (className);
    for (auto& c : s)
        if (c == '.')
            c = '/';
    return s;
}

std::string jstringToUtf8 (JNIEnv* env, jstring s)
{
    // A Java null becomes an empty text, so a caller cannot tell the two apart.
    if (s == nullptr)
        return {};
    // GetStringChars promises no terminating zero, so the length is fetched separately; it counts
    // UTF-16 units, not characters.
    const jsize len = env->GetStringLength (s);
    const jchar* chars = env->GetStringChars (s, nullptr);
    if (chars == nullptr)
        return {};
    std::string out = toUtf8 (std::u16string_view (reinterpret_cast<const char16_t*> (chars), static_cast<std::size_t> (len)));
    env->ReleaseStringChars (s, chars);
    return out;
}

jstring newString (JNIEnv* env, std::string_view utf8)
{
    const auto u = toUtf16 (utf8);
    // The length is passed along, so zeros inside the text survive. On failure the result is null
    // with an exception pending, which the caller has to take.
    return env->NewString (reinterpret_cast<const jchar*> (u.data()), static_cast<jsize> (u.size()));
}

// Takes the pending exception, if any: clears it and describes it as "class: message" (the
// throwable's own text form). Inside a local frame.
bool takeException (JNIEnv* env, std::string& error)
{
    // With nothing pending, error keeps its content, so classFor and methodFor can see that it is
    // still empty and fill in a reason of their own.
    if (! env->ExceptionCheck())
        return false;
    jthrowable t = env->ExceptionOccurred();
    // Has to come before FindClass and toString below, because JNI permits only a few clean-up
    // calls while an exception is pending.
    env->ExceptionClear();
    // Remains the message when toString itself throws or returns null.
    error = "java exception";
    if (t == nullptr)
        return true;
    if (jclass cls = env->FindClass ("java/lang/Throwable"))
        if (jmethodID toString = env->GetMethodID (cls, "toString", "()Ljava/lang/String;"))
        {
            auto text = static_cast<jstring> (env->CallObjectMethod (t, toString));
            if (env->ExceptionCheck())
                env->ExceptionClear();
            else if (text != nullptr)
                error = jstringToUtf8 (env, text);
        }
    if (env->ExceptionCheck())
        env->ExceptionClear();
    return true;
}

// A global reference to the class, looked up once; nullptr (and `error`) when missing.
jclass classFor (JNIEnv* env, const std::string& name, std::string& error)
{
    auto& s = state();
    {
        std::lock_guard lock (s.mutex);
        if (auto it = s.classes.find (name); it != s.classes.end())
            return it->second;
    }
    // The lock is released before this call: loading a class can make the VM print, and vmPrint
    // takes the same mutex, which is not recursive.
    jclass local = env->FindClass (name.c_str());
    if (takeException (env, error) || local == nullptr)
    {
        if (error.empty())
            error = "class not found: " + name;
        return nullptr;
    }
    // The local reference ends with the caller's frame; a global one can be cached and used from
    // other threads.
    auto global = static_cast<jclass> (env->NewGlobalRef (local));
    env->DeleteLocalRef (local);
    std::lock_guard lock (s.mutex);
    auto [it, inserted] = s.classes.emplace (name, global);
    // Two threads may both miss the cache and look the same class up. The first to store wins; the
    // second drops its own global reference and returns the stored one.
    if (! inserted)
        env->DeleteGlobalRef (global);
    return it->second;
}

jmethodID methodFor (JNIEnv* env, jclass cls, const std::string& className, std::string_view name,
                     std::string_view signature, bool isStatic, std::string& error)
{
    auto& s = state();
    // The separator keeps static and instance methods of the same name and signature apart, as in
    // "java/util/HashMap#<init>()V" for the map's constructor. The signature in the key separates
    // overloads.
    std::string key = className + (isStatic ? "." : "#") + std::string (name) + std::string (signature);
    {
        std::lock_guard lock (s.mutex);
        if (auto it = s.methods.find (key); it != s.methods.end())
            return it->second;
    }
    const std::string n (name), sig (signature);
    jmethodID id = isStatic ? env->GetStaticMethodID (cls, n.c_str(), sig.c_str()) : env->GetMethodID (cls, n.c_str(), sig.c_str());
    if (takeException (env, error) || id == nullptr)
    {
        if (error.empty())
            error = "method not found: " + className + "." + n + sig;
        return nullptr;
    }
    std::lock_guard lock (s.mutex);
    // If another thread stored this key meanwhile, emplace changes nothing. A method id is not a
    // reference, so nothing needs releasing.
    s.methods.emplace (std::move (key), id);
    return id;
}

// The parameter types of a method signature: one JNI type text each ("I", "Z", "Ljava/lang/String;").
bool parameterTypes (std::string_view sig, std::vector<std::string>& params, char& ret)
{
    if (sig.empty() || sig[0] != '(')
        return false;
    // "(I[Ljava/lang/String;Z)V" gives "I", "[Ljava/lang/String;" and "Z" with ret 'V'. Leading
    // brackets stay with their element type, and a class name runs up to and including its
    // semicolon.
    std::size_t i = 1;
    while (i < sig.size() && sig[i] != ')')
    {
        const std::size_t from = i;
        while (i < sig.size() && sig[i] == '[')
            ++i;
        if (i >= sig.size())
            return false;
        if (sig[i] == 'L')
        {
            const auto end = sig.find (';', i);
            if (end == std::string_view::npos)
                return false;
            i = end + 1;
        }
        else
            ++i;
        params.emplace_back (sig.substr (from, i - from));
    }
    if (i >= sig.size())
        return false;
    // Only the first letter of the return type is kept, so every class type comes out as 'L'. A
    // signature that stops at the closing parenthesis is refused.
    ret = i + 1 < sig.size() ? sig[i + 1] : '\0';
    return ret != '\0';
}

// A jvalue is a union without a type tag, and the VM reads the member that the signature names.
// The type texts are therefore compared exactly: an int32 fits "I" but not "J".
bool argumentFits (const Arg& a, const std::string& type)
{
    if (std::holds_alternative<bool> (a))
        return type == "Z";
    if (std::holds_alternative<std::int32_t> (a))
        return type == "I";
    if (std::holds_alternative<std::string> (a))
        return type == "Ljava/lang/String;" || type == "Ljava/lang/Object;";
    if (std::holds_alternative<StringMap> (a))
        return type == "Ljava/util/HashMap;" || type == "Ljava/util/Map;" || type == "Ljava/lang/Object;";
    return type.size() > 2 && type[0] == 'L';
}

// Converts one argument into its JNI value, inside the caller's local frame.
bool toJava (JNIEnv* env, const Arg& a, jvalue& v, std::string& error)
{
    if (auto* b = std::get_if<bool> (&a))
        v.z = *b ? JNI_TRUE : JNI_FALSE;
    else if (auto* i = std::get_if<std::int32_t> (&a))
        v.i = *i;
    else if (auto* s = std::get_if<std::string> (&a))
    {
        v.l = newString (env, *s);
        if (takeException (env, error))
            return false;
    }
    else if (auto* m = std::get_if<StringMap> (&a))
    {
        jclass mapClass = classFor (env, "java/util/HashMap", error);
        if (mapClass == nullptr)
            return false;
        // Instance lookups, hence isStatic is false; "<init>" is the JNI name of a constructor,
        // and its return type is written as V.
        jmethodID init = methodFor (env, mapClass, "java/util/HashMap", "<init>", "()V", false, error);
        jmethodID put = methodFor (env, mapClass, "java/util/HashMap", "put",
                                   "(Ljava/lang/Object;Ljava/lang/Object;)Ljava/lang/Object;", false, error);
        if (init == nullptr || put == nullptr)
            return false;
        jobject map = env->NewObject (mapClass, init);
        if (takeException (env, error) || map == nullptr)
            return false;
        for (const auto& [key, value] : *m)
        {
            // Each entry in a frame of its own: a large map holds only the map itself.
            if (env->PushLocalFrame (4) != 0)
                return ! takeException (env, error);
            // An entry needs at most three local references: the key, the value and the previous
            // value that put returns. A repeated key replaces the earlier value, as usual in a
            // HashMap.
            jstring k = newString (env, key);
            jstring val = newString (env, value);
            if (! takeException (env, error))
            {
                jobject previous = env->CallObjectMethod (map, put, k, val);
                (void) previous;
            }
            const bool failed = takeException (env, error);
            env->PopLocalFrame (nullptr);
            if (failed)
                return false;
        }
        v.l = map;
    }
    else
    {
        const auto& f = std::get<StaticField> (a);
        const std::string cn = slashed (f.className);
        jclass cls = classFor (env, cn, error);
        if (cls == nullptr)
            return false;
        jfieldID id = env->GetStaticFieldID (cls, f.fieldName.c_str(), f.signature.c_str());
        if (takeException (env, error) || id == nullptr)
            return false;
        // Only the class is cached, not the field's value, so each call sees the object the field
        // holds at that moment. A null field is passed on as null.
        v.l = env->GetStaticObjectField (cls, id);
        if (takeException (env, error))
            return false;
    }
    return true;
}

// The native side of EngineMessages.send: copies the texts on the Java thread and queues them.
void JNICALL nativeSend (JNIEnv* env, jclass, jstring object, jstring method, jstring argument)
{
    // The jstrings are valid only until this native method returns, so the queue gets std::string
    // copies.
    Java::postMessage (jstringToUtf8 (env, object), jstringToUtf8 (env, method), jstringToUtf8 (env, argument));
}

// Registers nativeSend on the engine's message class, if the VM has it.
void registerMessages (JNIEnv* env)
{
    if (env->PushLocalFrame (4) != 0)
    {
        env->ExceptionClear();
        return;
    }
    std::string error;
    // A VM without the class is no failure: classFor clears the exception, and its error text is
    // dropped with this local string.
    if (jclass cls = classFor (env, Java::messagesClass, error))
    {
        JNINativeMethod m { const_cast<char*> ("send"),
                            const_cast<char*> ("(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V"),
                            reinterpret_cast<void*> (&nativeSend) };
        env->RegisterNatives (cls, &m, 1);
        // Clears what a refused registration throws, for example when the class declares no such
        // native method, so that later JNI calls do not run with an exception pending.
        takeException (env, error);
    }
    env->PopLocalFrame (nullptr);
}
} // namespace

bool Java::startInProcess (const std::vector<std::string>& options, std::string& error)
{
    auto& s = state();
    if (s.vm != nullptr)
    {
        error = "a Java VM is already running in this process";
        return false;
    }
    const char* fromEnv = std::getenv ("TRAXELO_LIBJVM");
    // A variable that is set but empty counts as unset and leaves the build's default.
    const std::string path = fromEnv != nullptr && *fromEnv != '\0' ? fromEnv : TRAXELO_DEFAULT_LIBJVM;
    void* lib = ::dlopen (path.c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (lib == nullptr)
    {
        const char* why = ::dlerror();
        error = "cannot load " + path + ": " + (why != nullptr ? why : "unknown error");
        return false;
    }
    using CreateVm = jint (JNICALL*) (JavaVM**, void**, void*);
    auto create = reinterpret_cast<CreateVm> (::dlsym (lib, "JNI_CreateJavaVM"));
    if (create == nullptr)
    {
        error = path + " has no JNI_CreateJavaVM";
        return false;
    }
    // The options point into the caller's strings without copying them, so those strings must stay
    // unchanged until create returns.
    std::vector<JavaVMOption> opts;
    for (const auto& o : options)
        opts.push_back ({ const_cast<char*> (o.c_str()), nullptr });
    // Added last, after the caller's options. The VM may call the hook while it is still being
    // created, which works because state() needs no VM and no lock is held here.
    opts.push_back ({ const_cast<char*> ("vfprintf"), reinterpret_cast<void*> (&vmPrint) });
    JavaVMInitArgs args {};
    args.version = JNI_VERSION_1_8;
    args.nOptions = static_cast<jint> (opts.size());
    args.options = opts.data();
    // An option the VM does not know makes the start fail instead of being skipped.
    args.ignoreUnrecognized = JNI_FALSE;
    JavaVM* vm = nullptr;
    void* env = nullptr;
    if (const jint rc = create (&vm, &env, &args); rc != JNI_OK)
    {
        error = "JNI_CreateJavaVM failed with " + std::to_string (rc);
        return false;
    }
    // Stored only after success, so a failed start leaves available() false and calls keep
    // answering "no Java VM".
    s.vm = vm;
    s.startedHere = true;
    registerMessages (static_cast<JNIEnv*> (env));
    return true;
}

bool Java::attach (void* javaVm, std::string& error)
{
    auto& s = state();
    if (s.vm != nullptr || javaVm == nullptr)
    {
        error = javaVm == nullptr ? "no Java VM given" : "a Java VM is already in use";
        return false;
    }
    // Has to be set before currentEnv, which reads the VM from the shared state.
    s.vm = static_cast<JavaVM*> (javaVm);
    if (JNIEnv* env = currentEnv())
        registerMessages (env);
    return true;
}

bool Java::available() noexcept
{
    return state().vm != nullptr;
}

std::string Java::vmOutput()
{
    auto& s = state();
    std::lock_guard lock (s.mutex);
    return s.output;
}

void Java::clearVmOutput()
{
    auto& s = state();
    std::lock_guard lock (s.mutex);
    s.output.clear();
}

Result Java::findClass (std::string_view className)
{
    Result r;
    JNIEnv* env = currentEnv();
    if (env == nullptr)
    {
        r.error = "no Java VM";
        return r;
    }
    if (env->PushLocalFrame (8) != 0)
    {
        takeException (env, r.error);
        return r;
    }
    // The local frame can be popped right after this, since the class is kept by its global
    // reference.
    r.ok = classFor (env, slashed (className), r.error) != nullptr;
    env->PopLocalFrame (nullptr);
    return r;
}

Result Java::callStatic (std::string_view className, std::string_view method, std::string_view signature,
                         Returns returns, std::span<const Arg> args)
{
    Result r;
    JNIEnv* env = currentEnv();
    if (env == nullptr)
    {
        r.error = "no Java VM";
        return r;
    }
    std::vector<std::string> params;
    char ret = 0;
    if (! parameterTypes (signature, params, ret))
    {
        r.error = "bad signature " + std::string (signature);
        return r;
    }
    // Text stands for 'L', and only that letter is compared. The result is then read as a jstring,
    // so the signature has to name java.lang.String as its return type.
    const char expected = returns == Returns::nothing ? 'V' : returns == Returns::boolean ? 'Z' : returns == Returns::integer ? 'I' : 'L';
    if (ret != expected || params.size() != args.size())
    {
        r.error = "signature " + std::string (signature) + " does not fit the call";
        return r;
    }
    for (std::size_t i = 0; i < args.size(); ++i)
        if (! argumentFits (args[i], params[i]))
        {
            r.error = "argument " + std::to_string (i + 1) + " does not match " + params[i];
            return r;
        }

    // Every local reference of this call (texts, the map, looked-up classes) dies with the frame.
    if (env->PushLocalFrame (static_cast<jint> (16 + 2 * args.size())) != 0)
    {
        takeException (env, r.error);
        return r;
    }
    const std::string cn = slashed (className);
    // The lambda lets each failure return early and still reach PopLocalFrame below, which must
    // match the push.
    [&] {
        jclass cls = classFor (env, cn, r.error);
        if (cls == nullptr)
            return;
        jmethodID id = methodFor (env, cls, cn, method, signature, true, r.error);
        if (id == nullptr)
            return;
        std::vector<jvalue> values (args.size());
        for (std::size_t i = 0; i < args.size(); ++i)
            if (! toJava (env, args[i], values[i], r.error))
                return;
        const jvalue* v = values.empty() ? nullptr : values.data();
        switch (returns)
        {
            case Returns::nothing: env->CallStaticVoidMethodA (cls, id, v); break;
            case Returns::boolean: r.boolean = env->CallStaticBooleanMethodA (cls, id, v) == JNI_TRUE; break;
            case Returns::integer: r.integer = env->CallStaticIntMethodA (cls, id, v); break;
            case Returns::text:
            {
                auto s = static_cast<jstring> (env->CallStaticObjectMethodA (cls, id, v));
                // Reading the string's length and characters is not allowed while an exception is
                // pending, so the text is fetched only when the call went through.
                if (! env->ExceptionCheck())
                    r.text = jstringToUtf8 (env, s);
                break;
            }
        }
        if (takeException (env, r.error))
        {
            // After an exception the returned value means nothing, so the result goes back to its
            // defaults beside the error.
            r.boolean = false;
            r.integer = 0;
            r.text.clear();
            return;
        }
        r.ok = true;
    }();
    // Some steps can fail without an exception or a text, such as a null from NewObject; a failed
    // result still gets a reason here.
    if (! r.ok && r.error.empty())
        r.error = "call failed";
    env->PopLocalFrame (nullptr);
    return r;
}

void Java::postMessage (std::string objectName, std::string method, std::string argument)
{
    std::lock_guard lock (messagesMutex);
    messages.push_back ({ std::move (objectName), std::move (method), std::move (argument) });
}

std::size_t Java::pumpMessages (Engine& engine)
{
    std::deque<Message> due;
    {
        std::lock_guard lock (messagesMutex);
        // Taking the whole queue at once lets handlers run without the lock. A handler may post
        // again without a deadlock, and its message waits for the next pump instead of prolonging
        // this one.
        due.swap (messages);
    }
    std::size_t n = 0;
    // Three queued messages of which one finds no receiver give 2; the undelivered one is dropped,
    // not queued again.
    for (auto& m : due)
        n += engine.sendMessage (m.object, m.method, m.argument) ? 1 : 0;
    return n;
}

void Java::deliverMessagesTo (Engine& engine)
{
    // The engine is captured by reference and must outlive the hook. The queue is shared by the
    // whole process, so with two engines the first to pump takes everything.
    engine.addFrameStartHook ([&engine] { pumpMessages (engine); });
}
} // namespace engine::bridge
