/*
 * Turns a service's messages and exceptions into entries of the engine's log. The Log, LogWarning
 * and LogError overloads all end in write, which adds the prefix; the exception overloads build
 * their own text. Errors raised on the way are caught and passed to reportFailure, as the callers
 * are noexcept. In the other direction, HandleLog takes entries from the engine's log and stores
 * them for the console.
 */
#include "services/zor_logger.h"
#include "services/zor_logger_console.h"

#include <cxxabi.h>
#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace services
{
namespace
{
// Writing about a failed write: anything that fails here is dropped, so logging never recurses.
void reportFailure (const char* what) noexcept
{
    // Building the string can throw as well, so it happens inside the try.
    try
    {
        engine::log().exception (std::string ("Logging failed: ") + what);
    }
    catch (...)
    {
    }
}

// Gives the exception's dynamic type in readable form, e.g. "std::runtime_error" for one caught as
// std::exception. The demangled buffer comes from malloc, hence std::free; if demangling fails,
// the raw name is used.
std::string typeName (const std::exception& e)
{
    int status = 0;
    std::unique_ptr<char, void (*) (void*)> name (abi::__cxa_demangle (typeid (e).name(), nullptr, nullptr, &status), std::free);
    return status == 0 && name ? std::string (name.get()) : std::string (typeid (e).name());
}
} // namespace

LogType logTypeOf (engine::LogLevel level) noexcept
{
    switch (level)
    {
        case engine::LogLevel::info:      return LogType::Log;
        case engine::LogLevel::warning:   return LogType::Warning;
        case engine::LogLevel::error:     return LogType::Error;
        case engine::LogLevel::exception: return LogType::Exception;
    }
    // Reached just for a value outside the enumerators. No engine level maps to LogType::Assert.
    return LogType::Log;
}

const char* toString (LogType type) noexcept
{
    switch (type)
    {
        case LogType::Error:     return "Error";
        case LogType::Assert:    return "Assert";
        case LogType::Warning:   return "Warning";
        case LogType::Log:       return "Log";
        case LogType::Exception: return "Exception";
    }
    return "Log";
}

ZorLogger& ZorLogger::Logger()
{
    static ZorLogger logger;
    return logger;
}

void ZorLogger::write (engine::LogLevel level, std::string_view message) const noexcept
{
    try
    {
        // The line is assembled inside the try because an allocation failure leaving a noexcept
        // function would end the program.
        std::string line;
        line.reserve (logPrefix.size() + message.size());
        line += logPrefix;
        line += message;
        engine::log().write (level, line);
    }
    catch (const std::exception& e)
    {
        reportFailure (e.what());
    }
    catch (...)
    {
        reportFailure ("unknown error");
    }
}

void ZorLogger::Log (const char* message) const noexcept
{
    // Checked before the conversion to string_view, which must not be given a null pointer.
    if (message != nullptr)
        write (engine::LogLevel::info, message);
}

void ZorLogger::Log (std::string_view message) const noexcept { write (engine::LogLevel::info, message); }

void ZorLogger::LogWarning (const char* message) const noexcept
{
    if (message != nullptr)
        write (engine::LogLevel::warning, message);
}

void ZorLogger::LogWarning (std::string_view message) const noexcept { write (engine::LogLevel::warning, message); }

void ZorLogger::LogError (const char* message) const noexcept
{
    if (message != nullptr)
        write (engine::LogLevel::error, message);
}

void ZorLogger::LogError (std::string_view message) const noexcept { write (engine::LogLevel::error, message); }

void ZorLogger::LogException (const std::exception* exception) const noexcept
{
    if (exception == nullptr)
        return;
    try
    {
        engine::log().exception (typeName (*exception) + ": " + exception->what());
    }
    catch (const std::exception& e)
    {
        reportFailure (e.what());
    }
    catch (...)
    {
        reportFailure ("unknown error");
    }
}

void ZorLogger::LogException (std::exception_ptr exception) const noexcept
{
    // rethrow_exception requires a non-null pointer.
    if (! exception)
        return;
    try
    {
        // An exception_ptr can be examined only by throwing it again. Types derived from
        // std::exception go on to the pointer overload; anything else has no text to show and is
        // logged as unknown.
        std::rethrow_exception (exception);
    }
    catch (const std::exception& e)
    {
        LogException (&e);
    }
    catch (...)
    {
        try
        {
            engine::log().exception ("unknown exception");
        }
        catch (...)
        {
            reportFailure ("unknown error");
        }
    }
}

void ZorLogger::HandleLog (std::string_view logString, std::string_view stackTrace, LogType type) const
{
    // Writing to the engine's log from here would send a new entry back to this same receiver.
    ZorLoggerConsole::capture (type, logString, stackTrace);
}
} // namespace services
