/*
 * Reads the process environment and /proc/meminfo to supply start-up defaults: language, memory
 * size, data folder and storage roots. The functions share no state, and only
 * returnLargeBuffersToTheSystem() changes the process.
 */
#include "engine/core/app.h"

#include <cstdlib>
#include <malloc.h>
#include <fstream>
#include <sstream>
#include <string>

namespace engine
{
std::string languageFromLocale()
{
    static const std::pair<const char*, const char*> table[] = {
        { "en", "English" }, { "ru", "Russian" }, { "de", "German" }, { "fr", "French" },
        { "es", "Spanish" }, { "it", "Italian" }, { "pt", "Portuguese" }, { "zh", "Chinese" },
        { "ja", "Japanese" }, { "uk", "Ukrainian" }, { "pl", "Polish" }, { "ko", "Korean" },
        { "tr", "Turkish" }, { "nl", "Dutch" },
    };
    // The first variable naming a real locale decides: "de_DE.UTF-8" is cut to "de" and gives
    // "German". A code absent from the table ends the search with "Unknown"; "English" results
    // only when all four are unset, empty or C/POSIX.
    for (const char* var : { "LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG" })
    {
        const char* v = std::getenv (var);
        if (v == nullptr || *v == '\0')
            continue;
        std::string s (v);
        if (s == "C" || s == "POSIX" || s.rfind ("C.", 0) == 0)
            continue;
        const std::string code = s.substr (0, 2);
        for (auto& [c, name] : table)
            if (code == c)
                return name;
        return "Unknown";
    }
    return "English";
}

int readSystemMemoryMB()
{
    std::ifstream in ("/proc/meminfo");
    std::string label;
    long kb = 0;
    std::string unit;
    // "MemTotal: 16384000 kB" gives 16000. If the file cannot be opened, the loop never runs.
    while (in >> label >> kb >> unit)
        if (label == "MemTotal:")
            return static_cast<int> (kb / 1024);
    return 0;
}

std::filesystem::path defaultDataDir()
{
    // A relative XDG_DATA_HOME is ignored, as the folder would then depend on the working
    // directory.
    if (const char* x = std::getenv ("XDG_DATA_HOME"); x != nullptr && *x == '/')
        return std::filesystem::path (x) / "traxelo";
    if (const char* h = std::getenv ("HOME"); h != nullptr && *h != '\0')
        return std::filesystem::path (h) / ".local" / "share" / "traxelo";
    return std::filesystem::temp_directory_path() / "traxelo";
}

void returnLargeBuffersToTheSystem()
{
#ifdef M_MMAP_THRESHOLD
    // Setting the threshold at all, even to this value, turns off glibc's own adjustment.
    mallopt (M_MMAP_THRESHOLD, 128 * 1024);
#endif
}

std::vector<std::filesystem::path> defaultStorageRoots()
{
    std::vector<std::filesystem::path> roots { "/storage/extSdCard", "/storage/sdcard0", "/sdcard" };
    if (const char* h = std::getenv ("HOME"); h != nullptr && *h != '\0')
        roots.emplace_back (h);
    return roots;
}
} // namespace engine
