#pragma once
// Sets (or unsets) an environment variable for as long as it lives, then restores what was there
// before, so a test leaves the environment as it found it for the tests after it.
#include <cstdlib>
#include <optional>
#include <string>

namespace testsupport
{
class ScopedEnv final
{
public:
    // `value` nullopt unsets the variable.
    ScopedEnv (std::string name, const std::optional<std::string>& value) : key (std::move (name))
    {
        if (const char* old = std::getenv (key.c_str()))
            previous = old;
        if (value)
            ::setenv (key.c_str(), value->c_str(), 1);
        else
            ::unsetenv (key.c_str());
    }
    ~ScopedEnv()
    {
        if (previous)
            ::setenv (key.c_str(), previous->c_str(), 1);
        else
            ::unsetenv (key.c_str());
    }
    ScopedEnv (const ScopedEnv&) = delete;
    ScopedEnv& operator= (const ScopedEnv&) = delete;

private:
    std::string key;
    std::optional<std::string> previous;
};
} // namespace testsupport
