/*
 * Keeps the slots dense by probing the name keys from 0 upward: saving takes the first index
 * without one, while counting and searching stop there, so a gap would hide every later slot from
 * both.
 */
#include "recording/slots.h"

#include "engine/core/settings.h"

namespace recording::slots
{
std::string nameKey (int i)
{
    return "SavedSampleName_" + std::to_string (i);
}

std::string pathKey (int i)
{
    return "SavedSamplePath_" + std::to_string (i);
}

int count (const engine::Settings& settings)
{
    int n = 0;
    while (n < maxSlots && settings.hasKey (nameKey (n)))
        ++n;
    return n;
}

int save (engine::Settings& settings, std::string_view fileName, std::string_view filePath)
{
    for (int i = 0; i < maxSlots; ++i)
    {
        if (settings.hasKey (nameKey (i)))
            continue;
        // Kept apart from count(), which probes the name keys and never reads this number.
        settings.setInt (countKey, settings.getInt (countKey, 0) + 1);
        settings.setString (nameKey (i), fileName);
        settings.setString (pathKey (i), filePath);
        return i;
    }
    return -1;
}

int findPath (const engine::Settings& settings, std::string_view filePath)
{
    for (int i = 0; i < maxSlots && settings.hasKey (nameKey (i)); ++i)
        if (settings.getString (pathKey (i)) == filePath)
            return i;
    return -1;
}
} // namespace recording::slots
