#pragma once
// What the app may know and ask of its platform: folders, language, memory, quality, screen,
// sleep time-out, running in the background, opening links, quitting. Main thread only.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace engine
{
enum class Orientation { landscapeLeft, landscapeRight, portrait, portraitUpsideDown, autoRotation };

struct AppInfo
{
    std::filesystem::path dataDir;          // private persistent data folder
    bool settingsInMemory = false;          // the settings store could not be opened: nothing is kept
    std::filesystem::path assetsDir;        // read-only assets (resources, presets, art)
    std::filesystem::path streamingAssetsDir; // read-only files shipped with the app (configuration)
    // Roots tried by the recorder and the file browser, in order.
    std::vector<std::filesystem::path> storageRoots;

    std::string systemLanguage = "English"; // from the locale: "English", "Russian", "German" …
    int systemMemoryMB = 0;                 // /proc/meminfo
    int qualityLevel = 2;
    int textureLimit = 0;                   // 0 full size, 1 half, 2 quarter …
    static constexpr int qualityLevelCount = 6;   // levels 0 (fastest) to 5 (best)
    static constexpr int maxTextureLimit = 3;     // an eighth of the size
    int screenWidth = 1280, screenHeight = 720;
    Orientation orientation = Orientation::landscapeLeft;
    int sleepTimeout = -1;                  // -1 never sleep, -2 system setting, else seconds
    bool runInBackground = false;
    bool isMobile = false;
    std::string platform = "desktop";
};

// The locale that names the language of messages: the first entry of LANGUAGE's colon list, else
// LC_ALL, else LC_MESSAGES, else LANG; a variable that is unset, empty, "C" or "POSIX" (with or
// without a codeset) is passed over. Empty when none names a language.
std::string localeForMessages();
// The engine's English name of a locale's language: "de_DE.UTF-8" gives "German", "zh_TW" gives
// "ChineseTraditional", "zh_CN" "ChineseSimplified" and plain "zh" "Chinese"; no locale, "C" or
// "POSIX" give "English", and a language outside the engine's list gives "Unknown".
std::string languageName (const std::string& locale);
// The system language: languageName (localeForMessages()).
std::string languageFromLocale();
// Total memory in MB from /proc/meminfo (0 when unknown).
int readSystemMemoryMB();
// The default private data folder: $XDG_DATA_HOME/traxelo or ~/.local/share/traxelo.
std::filesystem::path defaultDataDir();
// Makes large buffers (decoded clips, images) go back to the system as soon as they are freed.
// glibc raises its mmap threshold each time a mapped block is freed, after which clip-sized
// buffers come from the heap and stay in the process when a preset is dropped: cycling the
// presets then grows the resident size by about 100 MB every eight steps. A fixed threshold keeps
// them mapped. Call once, first thing in main.
void returnLargeBuffersToTheSystem();
// The default storage roots: the three phone roots, then the desktop home folder.
std::vector<std::filesystem::path> defaultStorageRoots();
} // namespace engine
