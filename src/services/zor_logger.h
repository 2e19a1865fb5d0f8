#pragma once
// The service layer's logger: every line a service writes goes to the engine's log with the
// service's prefix ("ZorEvents: ", "ZorConfigParser: " …), so that each line names its source.
// Logging never throws to its caller: a failed write is itself logged as an exception (once; a
// failure while logging that is swallowed, so logging never recurses). Any thread but the audio
// thread.
#include "engine/core/log.h"

#include <exception>
#include <string>
#include <string_view>

namespace services
{
// The log types the console knows, in the engine log's terms: information is `Log`.
enum class LogType { Error, Assert, Warning, Log, Exception };
LogType logTypeOf (engine::LogLevel level) noexcept;
const char* toString (LogType type) noexcept;

class ZorLogger final
{
public:
    explicit ZorLogger (std::string prefix = {}) : logPrefix (std::move (prefix)) {}
    // A new logger with that prefix; null gives no prefix.
    static ZorLogger GetInstance (const char* prefix) { return ZorLogger (prefix != nullptr ? prefix : ""); }

    // The logger without prefix whose HandleLog the console registers with the engine's log.
    static ZorLogger& Logger();

    std::string logPrefix;                  // put in front of every message

    // Prefix + message at information, warning or error level; a null message writes nothing.
    void Log (const char* message) const noexcept;
    void Log (std::string_view message) const noexcept;
    void LogWarning (const char* message) const noexcept;
    void LogWarning (std::string_view message) const noexcept;
    void LogError (const char* message) const noexcept;
    void LogError (std::string_view message) const noexcept;
    // The exception at exception level, without prefix: "type: what". Null writes nothing.
    void LogException (const std::exception* exception) const noexcept;
    void LogException (const std::exception& exception) const noexcept { LogException (&exception); }
    void LogException (std::exception_ptr exception) const noexcept;

    // The receiver of the engine's log stream: captures the entry into the console's lists
    // (ZorLoggerConsole). Any thread.
    void HandleLog (std::string_view logString, std::string_view stackTrace, LogType type) const;

private:
    void write (engine::LogLevel level, std::string_view message) const noexcept;
};
} // namespace services
