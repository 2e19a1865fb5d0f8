/*
 * Turns the game's analytics reports into calls on a platform bridge. A static EventManager method
 * writes a log line, raises an event on the live instance (the forms with data skip this) and
 * passes the report to the bridge, which packs it into one Call and delivers it. On Android that
 * Call becomes a static Java method call; other builds use the desktop bridge. The component waits
 * for the configuration, claims the single Instance, reports the application start and then
 * watches screen changes, time scale and pauses. On Android, reports are dropped until a start has
 * found the event class.
 */
#include "services/statora.h"

#include "services/java_call_error.h"
#include "services/zor_parse_json_config.h"

#include "engine/bridge/bridge.h"
#include "engine/ui/ui.h"

#include <nlohmann/json.hpp>

#include <random>

namespace Statora
{
using Op = Call::Op;

namespace
{
// Used for log texts; the Java call receives the bool itself.
std::string boolText (bool b) { return b ? "True" : "False"; }

std::string format2 (const char* event, const std::string& parameter)
{
    return std::string ("Event: ") + event + ", parametr: " + parameter;
}

// Owns the one bridge of the process. A function-local static is built on first use, so it does
// not depend on the initialisation order of other source files. It stays empty until
// NativeBridge::bridge() or Replace() fills it.
std::unique_ptr<INativeBridge>& holder()
{
    static std::unique_ptr<INativeBridge> b;
    return b;
}
} // namespace

//==================================================================================================
void INativeBridge::run (const Call& call)
{
    // The call goes out before it is described, so on Android a delivery failure is logged ahead
    // of the debug line. The debug line therefore shows that a report was attempted, not that it
    // arrived.
    deliver (call);
    if (DebugMode)
        EventManager::zorLogger().Log (debugLine (call));
}

std::string INativeBridge::debugLine (const Call& call) const
{
    return "Call Native. " + describe (call);
}

// A size above 1 means something already follows the opening brace, so the separator precedes
// every entry but the first: two pairs give "{key1=value1, key2=value2}" and an empty map gives
// "{}". Keys and values are not escaped, so the text is for reading, not for parsing back.
std::string INativeBridge::mapText (const Data& data)
{
    std::string s = "{";
    for (const auto& [k, v] : data)
        s += (s.size() > 1 ? ", " : "") + k + "=" + v;
    return s + "}";
}

// Builds the readable part of the debug line and has no effect on what is sent. The meaning of
// second depends on the operation: the mode for level reports, the item ID for a shop item click,
// the target for LootConsume, whose text leaves the target out. An operation without a case yields
// an empty string.
std::string INativeBridge::describe (const Call& c)
{
    const std::string vol = std::to_string (c.number);
    switch (c.op)
    {
        case Op::StartApp:               return "StartApp";
        case Op::PauseApp:               return "PauseApp";
        case Op::StartScene:             return "StartScene with ID: " + vol + " and name: " + c.name;
        case Op::ButtonClick:            return "ButtonClick with name: " + c.name;
        case Op::GameOver:               return "GameOver with mode: " + c.name;
        case Op::LootAppend:             return "LootAppend. name: " + c.name + " volume: " + vol;
        case Op::LootConsume:            return "LootConsume. name: " + c.name + " volume: " + vol;
        case Op::StartLevel:             return "StartLevel. name: " + c.name + " mode: " + c.second;
        case Op::LevelWin:               return "LevelWin. name: " + c.name + " mode: " + c.second;
        case Op::LevelLose:              return "LevelLose. name: " + c.name + " mode: " + c.second;
        case Op::InappShopButtonClick:   return "InappShopButtonClick";
        case Op::InappItemButtonClick:   return "InappItemButtonClick. name: " + c.name + " inappItemID: " + c.second;
        case Op::InappPurchaseCompleted: return "InappPurchaseCompleted. inappItemID: " + c.name;
        case Op::InappPurchaseFailed:    return "InappPurchaseFailed. inappItemID: " + c.name;
        case Op::InappPurchaseCancelled: return "InappPurchaseCancelled. inappItemID: " + c.name;
        case Op::InappPurchaseRefunded:  return "InappPurchaseRefunded. inappItemID: " + c.name;
        case Op::InappPurchaseRestored:  return "InappPurchaseRestored. result: " + boolText (c.result);
        case Op::LogEvent:               return "LogEvent. name: " + c.name;
        case Op::LogEventData:           return "LogEvent. name: " + c.name + " data: " + mapText (c.data);
        case Op::LogTimedEvent:          return "LogTimedEvent. name: " + c.name;
        case Op::LogTimedEventData:      return "LogTimedEvent. name: " + c.name + " data: " + mapText (c.data);
        case Op::EndTimedEvent:          return "EndTimedEvent. name: " + c.name;
    }
    return {};
}

// These methods only pack their arguments in the order op, name, second, number, result, data, and
// run() does the rest. Skipped middle fields are filled with {}, 0 or false to reach a later one.
void INativeBridge::StartApp() { run ({ Op::StartApp }); }
void INativeBridge::PauseApp() { run ({ Op::PauseApp }); }
void INativeBridge::StartScene (std::int32_t id, const std::string& n) { run ({ Op::StartScene, n, {}, id }); }
void INativeBridge::ButtonClick (const std::string& n) { run ({ Op::ButtonClick, n }); }
void INativeBridge::GameOver (const std::string& m) { run ({ Op::GameOver, m }); }
void INativeBridge::LootAppend (const std::string& n, std::int32_t v) { run ({ Op::LootAppend, n, {}, v }); }
// The parameter order differs from the field order: ("TestLoot", 666, "waste_of_money") is stored
// as name "TestLoot", second "waste_of_money", number 666. Swapping the target into name would
// still compile, as both are strings.
void INativeBridge::LootConsume (const std::string& n, std::int32_t v, const std::string& t) { run ({ Op::LootConsume, n, t, v }); }
void INativeBridge::StartLevel (const std::string& n, const std::string& m) { run ({ Op::StartLevel, n, m }); }
void INativeBridge::LevelWin (const std::string& n, const std::string& m) { run ({ Op::LevelWin, n, m }); }
void INativeBridge::LevelLose (const std::string& n, const std::string& m) { run ({ Op::LevelLose, n, m }); }
void INativeBridge::InappShopButtonClick() { run ({ Op::InappShopButtonClick }); }
void INativeBridge::InappItemButtonClick (const std::string& n, const std::string& id) { run ({ Op::InappItemButtonClick, n, id }); }
void INativeBridge::InappPurchaseCompleted (const std::string& id) { run ({ Op::InappPurchaseCompleted, id }); }
void INativeBridge::InappPurchaseFailed (const std::string& id) { run ({ Op::InappPurchaseFailed, id }); }
void INativeBridge::InappPurchaseCancelled (const std::string& id) { run ({ Op::InappPurchaseCancelled, id }); }
void INativeBridge::InappPurchaseRefunded (const std::string& id) { run ({ Op::InappPurchaseRefunded, id }); }
void INativeBridge::InappPurchaseRestored (bool r) { run ({ Op::InappPurchaseRestored, {}, {}, 0, r }); }
void INativeBridge::LogEvent (const std::string& n) { run ({ Op::LogEvent, n }); }
// The data form has its own operation, even for an empty map, because the Android side picks the
// Java overload from the operation and not from the contents of data.
void INativeBridge::LogEvent (const std::string& n, const Data& d) { run ({ Op::LogEventData, n, {}, 0, false, d }); }
void INativeBridge::LogTimedEvent (const std::string& n) { run ({ Op::LogTimedEvent, n }); }
void INativeBridge::LogTimedEvent (const std::string& n, const Data& d) { run ({ Op::LogTimedEventData, n, {}, 0, false, d }); }
void INativeBridge::EndTimedEvent (const std::string& n) { run ({ Op::EndTimedEvent, n }); }

// Events with data appear as JSON here, {"key1":"value1"} where the base text has {key1=value1}.
// The plain and the timed form produce the same line, so this log does not tell them apart. Other
// operations keep the base text.
std::string DesktopBridge::debugLine (const Call& c) const
{
    if (c.op == Op::LogEventData || c.op == Op::LogTimedEventData)
        return "Call Native. _ANcustom. name: " + c.name + " data: " + nlohmann::json (c.data).dump();
    return INativeBridge::debugLine (c);
}

//==================================================================================================
namespace
{
using engine::bridge::Arg;
using engine::bridge::Java;
using engine::bridge::Returns;

// JNI descriptor of a Java string, from which the signatures below are assembled. The leading L
// and the closing semicolon belong to it.
constexpr const char* S = "Ljava/lang/String;";

// The method of the event class for each report, with its signature.
struct Wire { const char* method; std::string signature; };

// JNI resolves a static method by exact name and signature, so each row must agree with the Java
// class and with the arguments argsFor builds for the same operation. LootConsume, for instance,
// has two strings and an int before the V for a void result. The Java names do not mirror the
// enum: LevelWin maps to generateWinLevelEvent, and Cancelled is spelled Canceled.
Wire wireFor (Op op)
{
    const std::string s1 = std::string ("(") + S + ")V";
    const std::string s2 = std::string ("(") + S + S + ")V";
    switch (op)
    {
        case Op::StartScene:             return { "generateStartSceneEvent", std::string ("(I") + S + ")V" };
        case Op::ButtonClick:            return { "generateButtonClickEvent", s1 };
        case Op::GameOver:               return { "generateGameOverEvent", s1 };
        case Op::LootAppend:             return { "generateLootAppendEvent", std::string ("(") + S + "I)V" };
        case Op::LootConsume:            return { "generateLootConsumeEvent", std::string ("(") + S + S + "I)V" };
        case Op::StartLevel:             return { "generateStartLevelEvent", s2 };
        case Op::LevelWin:               return { "generateWinLevelEvent", s2 };
        case Op::LevelLose:              return { "generateLevelLoseEvent", s2 };
        case Op::InappShopButtonClick:   return { "generateInAppShopButtonClickEvent", "()V" };
        case Op::InappItemButtonClick:   return { "generateInAppItemButtonClickEvent", s2 };
        case Op::InappPurchaseCompleted: return { "generateInAppPurchaseCompletedEvent", s1 };
        case Op::InappPurchaseFailed:    return { "generateInAppPurchaseFailedEvent", s1 };
        case Op::InappPurchaseCancelled: return { "generateInAppPurchaseCanceledEvent", s1 };
        case Op::InappPurchaseRefunded:  return { "generateInAppPurchaseRefundedEvent", s1 };
        case Op::InappPurchaseRestored:  return { "generateInAppPurchaseRestoredEvent", "(Z)V" };
        case Op::LogEvent:               return { "generateLogEvent", s1 };
        // Shares its method name with the plain form above; only the signature selects the
        // overload that takes a HashMap.
        case Op::LogEventData:           return { "generateLogEvent", std::string ("(") + S + "Ljava/util/HashMap;)V" };
        case Op::LogTimedEvent:          return { "generateLogTimedEvent", s1 };
        case Op::LogTimedEventData:      return { "generateLogTimedEvent", std::string ("(") + S + "Ljava/util/HashMap;)V" };
        case Op::EndTimedEvent:          return { "generateEndTimedEvent", s1 };
        // deliver() sends these two to the lifecycle class and returns before it asks for a wire
        // entry.
        case Op::StartApp: case Op::PauseApp: break;
    }
    return { "", "" };
}

// Order and types must follow the signature from wireFor. The default sends the name alone, so a
// new operation with other fields needs its own case here, or its arguments will not fit its
// signature.
std::vector<Arg> argsFor (const Call& c)
{
    switch (c.op)
    {
        case Op::StartScene:            return { c.number, c.name };
        case Op::LootAppend:            return { c.name, c.number };
        case Op::LootConsume:           return { c.name, c.second, c.number };   // target before volume
        case Op::StartLevel: case Op::LevelWin: case Op::LevelLose: case Op::InappItemButtonClick:
                                        return { c.name, c.second };
        case Op::InappShopButtonClick:  return {};
        case Op::InappPurchaseRestored: return { c.result };
        case Op::LogEventData: case Op::LogTimedEventData:
            return { c.name, engine::bridge::StringMap (c.data.begin(), c.data.end()) };
        default:                        return { c.name };
    }
}

// The error object is built for the log and is not thrown, so a failed Java call costs that one
// call and the game code that made the report carries on.
void logFailure (const char* method, const engine::bridge::Result& r)
{
    EventManager::zorLogger().LogException (services::JavaCallError (std::string (method) + ": " + r.error));
}
} // namespace

// StartApp and PauseApp go to the lifecycle class whether or not the event class was found, while
// reports need eventClassFound. Because onApplicationPause calls StartApp again on resume, a
// failed lookup gets another try then; after a success it is not repeated.
void AndroidBridge::deliver (const Call& c)
{
    if (c.op == Op::StartApp)
    {
        // The event class is looked up first; its handle serves every later report.
        if (! eventClassFound)
        {
            const auto found = Java::findClass (classes.events);
            eventClassFound = found.ok;
            if (! found.ok)
                logFailure (classes.events.c_str(), found);
        }
        const std::string sig = "(" + classes.activitySignature + ")V";
        // Java receives the activity itself: the argument names a static field of the player
        // class, and the signature is built from that field's own type, so the two cannot drift
        // apart.
        auto r = Java::callStatic (classes.lifecycle, "onApplicationStart", sig, Returns::nothing,
                                   { engine::bridge::StaticField { classes.player, classes.activityField, classes.activitySignature } });
        if (! r.ok)
            logFailure ("onApplicationStart", r);
        return;
    }
    if (c.op == Op::PauseApp)
    {
        auto r = Java::callStatic (classes.lifecycle, "onApplicationStop", "()V", Returns::nothing, {});
        if (! r.ok)
            logFailure ("onApplicationStop", r);
        return;
    }
    if (! eventClassFound)
        return;                             // no event class: reports are not sent
    const auto w = wireFor (c.op);
    const auto args = argsFor (c);
    auto r = Java::callStatic (classes.events, w.method, w.signature, Returns::nothing, std::span<const Arg> (args));
    if (! r.ok)
        logFailure (w.method, r);
}

//==================================================================================================
INativeBridge& NativeBridge::bridge()
{
    // The first caller creates the bridge, with the platform fixed at compile time. If Replace()
    // was given null, the next call here builds a default bridge again. Do not keep the reference
    // across a Replace(), since the old bridge then belongs to whoever received it.
    auto& b = holder();
    if (! b)
    {
#if defined(__ANDROID__)
        b = std::make_unique<AndroidBridge>();
#else
        b = std::make_unique<DesktopBridge>();
#endif
    }
    return *b;
}

// Hands ownership of the previous bridge to the caller, who can put it back later with a second
// Replace(). The result is null when no bridge had been created yet; ignoring it destroys the old
// bridge.
std::unique_ptr<INativeBridge> NativeBridge::Replace (std::unique_ptr<INativeBridge> next)
{
    auto old = std::move (holder());
    holder() = std::move (next);
    return old;
}

std::string NativeBridge::GetAppID() { return NativeInfo::GetAppID(); }
std::string NativeBridge::GetURL() { return NativeInfo::GetURL(); }
std::string NativeBridge::GetDeviceInfo() { return NativeInfo::GetDeviceInfo(); }
std::string NativeBridge::GetGeoInfo() { return NativeInfo::GetGeoInfo(); }
std::string NativeBridge::GetAppInfo() { return NativeInfo::GetAppInfo(); }
} // namespace Statora

//==================================================================================================
namespace Statora
{
// Static, so the bridge code and the static reports can log with no EventManager alive.
const services::ZorLogger& EventManager::zorLogger()
{
    static const services::ZorLogger logger ("Statora: ");
    return logger;
}

namespace
{
// May be null, since onDestroy clears Instance; callers have to test the result.
EventManager* live() { return EventManager::Instance; }
INativeBridge& nb() { return NativeBridge::bridge(); }
} // namespace

// Without a live instance the event is skipped, yet the report still goes on to the bridge. The
// do/while wrapper makes the macro behave as one statement, for example under an if without
// braces.
#define STATORA_RAISE(event) do { if (auto* i = live()) i->event.raise(); } while (false)

// The pattern for the reports below: log, raise, then call the bridge. Subscribers therefore run
// before the native call, and the event carries no arguments, so they learn that a level started
// but not which one.
void EventManager::StartLevel (const std::string& n, const std::string& m)
{
    zorLogger().Log (format2 ("StartLevel", "nameLevel=" + n + ", mode=" + m));
    STATORA_RAISE (StartLevelEvent);
    nb().StartLevel (n, m);
}
void EventManager::LevelWin (const std::string& n, const std::string& m)
{
    zorLogger().Log (format2 ("LevelWin", "nameLevel=" + n + ", mode=" + m));
    STATORA_RAISE (LevelWinEvent);
    nb().LevelWin (n, m);
}
void EventManager::LevelLose (const std::string& n, const std::string& m)
{
    zorLogger().Log (format2 ("LevelLose", "nameLevel=" + n + ", mode=" + m));
    STATORA_RAISE (LevelLoseEvent);
    nb().LevelLose (n, m);
}
void EventManager::InappShopButtonClick()
{
    zorLogger().Log (format2 ("InappShopButtonClick", ""));
    STATORA_RAISE (InappShopButtonClickEvent);
    nb().InappShopButtonClick();
}
void EventManager::InappItemButtonClick (const std::string& n, const std::string& id)
{
    zorLogger().Log (format2 ("InappItemButtonClick", "name=" + n + ", inappItemID=" + id));
    STATORA_RAISE (InappItemButtonClickEvent);
    nb().InappItemButtonClick (n, id);
}
void EventManager::InappPurchaseCompleted (const std::string& id)
{
    zorLogger().Log (format2 ("InappPurchaseCompleted", "inappItemID=" + id));
    STATORA_RAISE (InappPurchaseCompletedEvent);
    nb().InappPurchaseCompleted (id);
}
void EventManager::InappPurchaseFailed (const std::string& id)
{
    zorLogger().Log (format2 ("InappPurchaseFailed", "inappItemID=" + id));
    STATORA_RAISE (InappPurchaseFailedEvent);
    nb().InappPurchaseFailed (id);
}
void EventManager::InappPurchaseCancelled (const std::string& id)
{
    zorLogger().Log (format2 ("InappPurchaseCancelled", "inappItemID=" + id));
    STATORA_RAISE (InappPurchaseCancelledEvent);
    nb().InappPurchaseCancelled (id);
}
void EventManager::InappPurchaseRefunded (const std::string& id)
{
    zorLogger().Log (format2 ("InappPurchaseRefunded", "inappItemID=" + id));
    STATORA_RAISE (InappPurchaseRefundedEvent);
    nb().InappPurchaseRefunded (id);
}
void EventManager::InappPurchaseRestored (bool result)
{
    zorLogger().Log (format2 ("InappPurchaseRestored", "result=" + boolText (result)));
    STATORA_RAISE (InappPurchaseRestoredEvent);
    nb().InappPurchaseRestored (result);
}
void EventManager::LootAppend (const std::string& n, std::int32_t v)
{
    zorLogger().Log (format2 ("LootAppend", "name=" + n + ", volume=" + std::to_string (v)));
    STATORA_RAISE (LootAppendEvent);
    nb().LootAppend (n, v);
}
void EventManager::LootConsume (const std::string& n, std::int32_t v, const std::string& t)
{
    zorLogger().Log (format2 ("LootConsume", "name=" + n + ", volume=" + std::to_string (v) + ", target=" + t));
    STATORA_RAISE (LootConsumeEvent);
    nb().LootConsume (n, v, t);
}
void EventManager::StartScene (std::int32_t id, const std::string& n)
{
    zorLogger().Log (format2 ("StartScene", "sceneName=" + n + ", sceneID=" + std::to_string (id)));
    STATORA_RAISE (StartSceneEvent);
    nb().StartScene (id, n);
}
void EventManager::ButtonClick (const std::string& n)
{
    zorLogger().Log (format2 ("ButtonClick", "nameButton=" + n));
    STATORA_RAISE (ButtonClickEvent);
    nb().ButtonClick (n);
}
void EventManager::GameOver (const std::string& m)
{
    zorLogger().Log (format2 ("GameOver", "mode=" + m));
    STATORA_RAISE (GameOverEvent);
    nb().GameOver (m);
}

// An empty name is refused before anything is raised or sent, and the caller sees false. True
// means the report was handed to the bridge, not that it was delivered: on Android it may still be
// dropped there. The timed variants below follow the same rule.
bool EventManager::LogEvent (const std::string& name)
{
    if (name.empty())
    {
        zorLogger().Log ("ERROR Empty logEventName; Event: LogEvent");
        return false;
    }
    zorLogger().Log ("Event: LogEvent, with name: " + name);
    STATORA_RAISE (LogEventEvent);
    nb().LogEvent (name);
    return true;
}

bool EventManager::LogTimedEvent (const std::string& name)
{
    if (name.empty())
    {
        zorLogger().Log ("ERROR Empty timedEventName; Event: LogTimedEvent");
        return false;
    }
    zorLogger().Log ("Event: LogTimedEvent, with name: " + name);
    STATORA_RAISE (LogTimedEventEvent);
    nb().LogTimedEvent (name);
    return true;
}

bool EventManager::EndTimedEvent (const std::string& name)
{
    if (name.empty())
    {
        zorLogger().Log ("ERROR Empty timedEventName; Event: EndTimedEvent");
        return false;
    }
    zorLogger().Log ("End Event: " + name);
    STATORA_RAISE (EndTimedEventEvent);
    nb().EndTimedEvent (name + ".");
    return true;
}

namespace
{
// The data forms refuse keys the plug-in reserves for itself. The refusal is the caller's
// failure: logged at error level, nothing sent.
bool reservedKey (const Data& data, const char* suffix, bool bothKeys)
{
    // The order of this list matters: with bothKeys false the loop stops at the second key, so
    // only the first is checked. The string_view makes the comparison one of contents, where
    // comparing the two const char pointers would compare addresses.
    for (const char* key : { EventManager::KEY_CUSTOM_EVENT_NAME, EventManager::KEY_END_TIMED_EVENT })
    {
        if (! bothKeys && std::string_view (key) == EventManager::KEY_END_TIMED_EVENT)
            break;
        if (data.contains (key))
        {
            EventManager::zorLogger().LogError (std::string ("Нельзя использовать ") + key + suffix);
            return true;
        }
    }
    return false;
}

// Shared by the plain and the timed form with data. The name is checked before the pointer, so an
// empty name with null data logs only the name error. A null pointer is an error, but an empty map
// passes and is sent.
bool sendData (const char* event, const std::string& name, const Data* data, bool timed)
{
    const std::string kind (event);
    if (name.empty())
    {
        EventManager::zorLogger().Log ((timed ? "ERROR Empty timedEventName; Event: " : "ERROR Empty logEventName; Event: ") + kind);
        return false;
    }
    if (data == nullptr)
    {
        EventManager::zorLogger().Log ("ERROR data is null; Event: " + kind);
        return false;
    }
    if (reservedKey (*data, " в качестве ключа кастомного события!", true))
        return false;
    // The JSON text serves the log line only; the bridge gets the map itself.
    const std::string json = nlohmann::json (*data).dump();
    EventManager::zorLogger().Log ("Event: " + kind + ", with name: " + name + ", parameter: data=" + json);
    if (timed)
        nb().LogTimedEvent (name, *data);
    else
        nb().LogEvent (name, *data);
    return true;
}
} // namespace

bool EventManager::LogEvent (const std::string& name, const Data* data) { return sendData ("LogEvent", name, data, false); }
bool EventManager::LogTimedEvent (const std::string& name, const Data* data) { return sendData ("LogTimedEvent", name, data, true); }

// Checks the pointer before the name, the reverse of sendData, so with both missing the log names
// the data. Only the first reserved key is tested here, with a message of its own; the second is
// still refused by sendData, which LogEvent reaches. An accepted event goes out as an ordinary
// LogEvent.
bool EventManager::Custom (const std::string& name, const Data* data)
{
    if (data == nullptr)
    {
        zorLogger().Log ("ERROR maps is null; Event: Custom");
        return false;
    }
    if (name.empty())
    {
        zorLogger().Log ("ERROR Empty nameCustomEvent; Event: Custom");
        return false;
    }
    if (reservedKey (*data, " в качестве ключа Сustom события!", false))
        return false;
    return LogEvent (name, data);
}
#undef STATORA_RAISE

//==================================================================================================
void EventManager::start()
{
    // The parser is created before the callback is registered on it. LoadPlugin runs from that
    // callback, and the weak token keeps it from running on a component destroyed during the wait.
    services::ZorParseJsonConfig::CreateParser (engine());
    std::weak_ptr<int> me = alive;
    services::ZorParseJsonConfig::isParseEnd ([this, me] {
        if (! me.expired())
            LoadPlugin();
    });
}

// Claims the single instance. A second EventManager destroys its own object and never sends a
// start, while a repeated call on the owner returns early, so StartApp is not sent twice and the
// menu is not added twice.
void EventManager::LoadPlugin()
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
    // Must precede the first report: on Android this call looks up the event class, and reports
    // made before it are dropped.
    nb().StartApp();
    if (customCodeEnable)
    {
        // The cc fields are the settings handed in from outside; they have to be copied before
        // DebugMode is tested below.
        DebugMenu = ccDebugMenu;
        DebugMode = ccDebugMode;
    }
    if (DebugMode)
        NativeBridge::SetDebugMode (true);
    // The condition is evaluated at each draw, so the menu can be switched at run time. With
    // customCodeEnable set it is not drawn from here.
    guiId = engine::ui::addGui (engine(), [this] (engine::ui::Gui& gui) {
        if (DebugMenu && ! customCodeEnable)
            DrawDebugMenu (gui);
    }, &object());
}

// Does nothing until LoadPlugin has claimed Instance, so no screen is reported before the
// application start.
void EventManager::update()
{
    if (Instance != this)
        return;
    if (customCodeEnable)
    {
        DebugMenu = ccDebugMenu;
        DebugMode = ccDebugMode;
    }
    auto& screen = engine().screen();
    // Screens are compared by name: reloading the same screen, or moving to another with an equal
    // name, sends no report. The report goes out before NewSceneEvent, so its subscribers run
    // after the bridge has been called.
    if (screen.name() != currentLevel)
    {
        currentLevel = screen.name();
        StartScene (screen.buildIndex(), currentLevel);
        NewSceneEvent.raise();
    }
    // PauseEvent is raised on each frame with a scale of exactly 0, ResumeEvent only on the first
    // frame after that. Following a frame at 1, the scales 0, 0, 1 raise Pause, Pause, Resume.
    // Slow motion such as 0.5 does not count as a pause.
    const float scale = engine().timeScale;
    if (scale == 0.0f)
        PauseEvent.raise();
    else if (currentTimescale == 0.0f)
        ResumeEvent.raise();
    currentTimescale = scale;
}

// A return to the foreground is reported as a new StartApp, so the native side sees alternating
// stops and starts within one process. Pausing by time scale in update() does not come through
// here.
void EventManager::onApplicationPause (bool paused)
{
    if (Instance != this)
        return;
    zorLogger().Log (paused ? "Pause" : "Resume");
    if (paused)
        nb().PauseApp();
    else
        nb().StartApp();
}

// A duplicate destroyed by LoadPlugin also ends here, hence the comparison: it must not clear the
// Instance that belongs to the surviving manager.
void EventManager::onDestroy()
{
    StopGenerateEvents();
    if (Instance == this)
        Instance = nullptr;
}

//==================================================================================================
void EventManager::FireTestEvent (const std::string& kind)
{
    // The kinds are matched as exact text, and an unknown one is ignored without a log line. The
    // menu and the random generator both pass these strings, so a renamed kind has to change there
    // too. The reports take the normal path and reach the real bridge.
    const Data test { { "key1", "value1" }, { "key2", "value2" } };
    if (kind == "StartScene") StartScene (404, "TestScene");
    else if (kind == "ButtonClick") ButtonClick ("TestClick");
    else if (kind == "GameOver") GameOver ("TestMode");
    else if (kind == "StartLevel") StartLevel ("TestLevel", "TestMode");
    else if (kind == "LevelWin") LevelWin ("TestLevel", "TestMode");
    else if (kind == "LevelLose") LevelLose ("TestLevel", "TestMode");
    else if (kind == "LootConsume") LootConsume ("TestLoot", 666, "waste_of_money");
    else if (kind == "LootAppend") LootAppend ("TestLoot", 777);
    else if (kind == "InappShopButtonClick") InappShopButtonClick();
    else if (kind == "InappItemButtonClick") InappItemButtonClick ("TestNameInApp", "TestInappID");
    else if (kind == "InappPurchaseCompleted") InappPurchaseCompleted ("TestInappID");
    else if (kind == "InappPurchaseFailed") InappPurchaseFailed ("TestInappID");
    else if (kind == "InappPurchaseCancelled") InappPurchaseCancelled ("TestInappID");
    else if (kind == "InappPurchaseRefunded") InappPurchaseRefunded ("TestInappID");
    else if (kind == "InappPurchaseRestored") InappPurchaseRestored (true);
    else if (kind == "LogEvent") LogEvent ("LogEventName", test);
}

// A second call while running is ignored, so there is one chain of timers. Each callback fires one
// event and then schedules its successor.
void EventManager::StartGenerateEvents()
{
    if (isGenerateEvent)
        return;
    isGenerateEvent = true;
    // After 0.3 s, then every 0.1 s, one of the sixteen kinds at random.
    auto step = std::make_shared<std::function<void (double)>>();
    std::weak_ptr<int> me = alive;
    *step = [this, me, step] (double delay) {
        // The id is overwritten with each new timer, so StopGenerateEvents cancels the one still
        // pending.
        generator = engine().invoke (delay, [this, me, step] {
            // The token is tested first, because reading isGenerateEvent already needs a living
            // object.
            if (me.expired() || ! isGenerateEvent)
                return;
            static std::mt19937 random (std::random_device {}());
            // Both bounds of the distribution are inclusive, hence size - 1: sixteen entries give
            // indices 0 to 15. The list must not be empty, or the unsigned subtraction wraps
            // round.
            FireTestEvent (listGenerateEvents[std::uniform_int_distribution<std::size_t> (0, listGenerateEvents.size() - 1) (random)]);
            (*step) (0.1);
        }, &object(), false);
    };
    (*step) (0.3);
}

// Also called from onDestroy, so it has to work when nothing was started: an id of 0 means no
// timer to cancel.
void EventManager::StopGenerateEvents()
{
    isGenerateEvent = false;
    if (generator != 0)
        engine().cancelInvoke (generator);
    generator = 0;
}

// Draws one folder of the menu over the left half of the screen, at full height. menuStack holds
// the path to it with the current folder last, and it must not be empty.
void EventManager::DrawDebugMenu (engine::ui::Gui& gui)
{
    const float w = static_cast<float> (gui.screenWidth()) / 2.0f;
    // A copy, not a reference: the buttons push to and pop from menuStack while this name is still
    // being compared.
    const std::string folder = menuStack.back();
    gui.window (654321, { 0.0f, 0.0f, w, static_cast<float> (gui.screenHeight()) }, "Statora: " + folder, [&] {
        // The pushed name must equal one of the folder texts tested below; otherwise the next draw
        // shows a window with nothing but Back.
        auto open = [&] (const char* name) { if (gui.button (name)) menuStack.push_back (name); };
        // Main offers no Back, which keeps the root entry on the stack. After a pop the rest of
        // this draw is skipped, and the parent folder appears on the next one.
        if (folder != "Main" && gui.button ("Back"))
        {
            menuStack.pop_back();
            return;
        }
        if (folder == "Main")
        {
            open ("Generate Events");
            open ("Custom Events");
            open ("Inner Events");
        }
        else if (folder == "Generate Events")
        {
            if (gui.button ("Generate Events\nStart")) StartGenerateEvents();
            if (gui.button ("Generate Events\nStop")) StopGenerateEvents();
        }
        else if (folder == "Custom Events")
        {
            const Data test { { "key1", "value1" }, { "key2", "value2" } };
            if (gui.button ("Log Event")) LogEvent ("LogEvent", test);
            // Starts and ends with the same event name as the button below, so the two can be
            // pressed in turn to try a timed event.
            if (gui.button ("Log Timed Event")) LogTimedEvent ("NewTimedEvent", test);
            if (gui.button ("End Timed Event")) EndTimedEvent ("NewTimedEvent");
        }
        else if (folder == "Inner Events")
        {
            open ("Regular Events");
            open ("Level Events");
            open ("Loot Events");
            open ("InApp Events");
        }
        else if (folder == "Regular Events")
        {
            if (gui.button ("Start Scene")) FireTestEvent ("StartScene");
            if (gui.button ("Button Click")) FireTestEvent ("ButtonClick");
            if (gui.button ("Game Over")) FireTestEvent ("GameOver");
        }
        else if (folder == "Level Events")
        {
            if (gui.button ("Start Level")) FireTestEvent ("StartLevel");
            if (gui.button ("Level Win")) FireTestEvent ("LevelWin");
            if (gui.button ("Level Lose")) FireTestEvent ("LevelLose");
        }
        else if (folder == "Loot Events")
        {
            if (gui.button ("Loot Consume")) FireTestEvent ("LootConsume");
            if (gui.button ("Loot Append")) FireTestEvent ("LootAppend");
        }
        else if (folder == "InApp Events")
        {
            if (gui.button ("InApp Shop\nBtn Click")) FireTestEvent ("InappShopButtonClick");
            if (gui.button ("InApp Shop\nItem Click")) FireTestEvent ("InappItemButtonClick");
            if (gui.button ("Purchase Completed")) FireTestEvent ("InappPurchaseCompleted");
            if (gui.button ("Purchase Failed")) FireTestEvent ("InappPurchaseFailed");
            if (gui.button ("Purchase Cancelled")) FireTestEvent ("InappPurchaseCancelled");
            if (gui.button ("Purchase Refunded")) FireTestEvent ("InappPurchaseRefunded");
            if (gui.button ("Purchase Restored")) FireTestEvent ("InappPurchaseRestored");
        }
    });
}
} // namespace Statora
