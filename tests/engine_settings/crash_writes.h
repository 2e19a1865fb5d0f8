#pragma once
// The fixed sequence of writes the crash test's child performs: write number i is the same in
// the child and in the parent, so the parent can rebuild what every acknowledged write left.
#include "engine/core/settings.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace crashtest
{
struct Write
{
    std::string key;
    std::optional<engine::Settings::Value> value;   // none: delete the key
};

// Mixes the three types, deletes, and strings of changing length (so rows move between pages).
inline Write writeNumber (std::uint64_t i)
{
    const auto n = static_cast<int> (i % 1000000);
    switch (i % 5)
    {
        case 0:
        case 1:  return { "pad" + std::to_string (i % 24), n };
        case 2:  return { "Volume_" + std::to_string (i % 7), static_cast<float> (n) * 0.25f };
        case 3:  return { "name" + std::to_string (i % 5), std::string (i % 300, 'a' + static_cast<char> (i % 26)) + std::to_string (i) };
        default: if (i % 15 == 4)
                     return { "pad" + std::to_string (i % 24), std::nullopt };
                 return { "preset", n };
    }
}

inline void apply (const Write& w, engine::Settings& s)
{
    if (! w.value)
        s.deleteKey (w.key);
    else if (auto* i = std::get_if<int> (&*w.value))
        s.setInt (w.key, *i);
    else if (auto* f = std::get_if<float> (&*w.value))
        s.setFloat (w.key, *f);
    else
        s.setString (w.key, std::get<std::string> (*w.value));
}

inline void apply (const Write& w, std::map<std::string, engine::Settings::Value, std::less<>>& m)
{
    if (! w.value)
        m.erase (w.key);
    else
        m[w.key] = *w.value;
}
} // namespace crashtest
