#include "recording/slots.h"

#include "engine/core/log.h"
#include "engine/core/settings.h"

#include <algorithm>
#include <limits>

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

namespace
{
// One more than `stored`; a negative count or one at the top of the range is a bad value: it is
// clamped (and stays at the top), so the count never wraps.
int nextCount (int stored)
{
    const int clamped = std::clamp (stored, 0, std::numeric_limits<int>::max() - 1);
    if (clamped != stored)
        engine::log().warning ("recorder: \"" + std::string (countKey) + "\" held " + std::to_string (stored)
                               + ", taken as " + std::to_string (clamped));
    return clamped + 1;
}
} // namespace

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
        settings.setInt (countKey, nextCount (settings.getInt (countKey, 0)));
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
