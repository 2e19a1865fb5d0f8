#pragma once
// Shared pieces of the settings tests: a temporary folder, a log recorder, value comparison.
#include "engine/core/log.h"
#include "engine/core/settings.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace settingstest
{
namespace fs = std::filesystem;
using Values = std::map<std::string, engine::Settings::Value, std::less<>>;

// A fresh folder under the system's temporary folder, removed with everything in it.
struct TempDir
{
    fs::path dir;
    TempDir()
    {
        std::string pattern = (fs::temp_directory_path() / "traxelo-settings-XXXXXX").string();
        if (::mkdtemp (pattern.data()) == nullptr)
            throw std::runtime_error ("mkdtemp failed");
        dir = pattern;
    }
    ~TempDir()
    {
        std::error_code ec;
        fs::remove_all (dir, ec);
    }
    fs::path operator/ (const std::string& name) const { return dir / name; }
};

// Records the errors logged while it lives.
struct LoggedErrors
{
    std::vector<std::string> texts;
    engine::Log::Token token;
    LoggedErrors()
    {
        token = engine::log().subscribe ([this] (const engine::LogEntry& e) {
            if (e.level == engine::LogLevel::error)
                texts.push_back (e.text);
        });
    }
    ~LoggedErrors() { engine::log().unsubscribe (token); }
    LoggedErrors (const LoggedErrors&) = delete;
    LoggedErrors& operator= (const LoggedErrors&) = delete;
};

// Equal types and values, floats compared bit for bit (NaN and -0.0 must survive as they are).
inline bool sameValue (const engine::Settings::Value& a, const engine::Settings::Value& b)
{
    if (a.index() != b.index())
        return false;
    if (auto* f = std::get_if<float> (&a))
        return std::bit_cast<std::uint32_t> (*f) == std::bit_cast<std::uint32_t> (std::get<float> (b));
    return a == b;
}

inline bool sameValues (const Values& a, const Values& b)
{
    if (a.size() != b.size())
        return false;
    for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib)
        if (ia->first != ib->first || ! sameValue (ia->second, ib->second))
            return false;
    return true;
}

inline std::string describe (const Values& values)
{
    std::string out;
    for (auto& [key, value] : values)
    {
        out += key + "=";
        if (auto* i = std::get_if<int> (&value))
            out += std::to_string (*i);
        else if (auto* f = std::get_if<float> (&value))
            out += std::to_string (*f) + "f";
        else
            out += "'" + std::get<std::string> (value).substr (0, 20) + "'";
        out += " ";
    }
    return out;
}
} // namespace settingstest
