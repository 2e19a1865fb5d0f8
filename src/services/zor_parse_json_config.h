#pragma once
// The two configuration files shipped in the streaming-assets folder: "zor_builds.txt" (the
// build: bundle id, languages, banner presence, build type) and "zor_project.txt" (the project:
// languages, banner placement, orientation, quality tiers, ad and console flags).
// `ZorParseJsonConfig` reads and validates both once per process, keeps the values in the static
// holders `ZorBuildParamsInside` and `ZorProjectInfoInside`, and tells waiting components when both
// are loaded. A file that is missing, unreadable or invalid is a configuration error: its message
// is logged at error level and the app is asked to quit (the program then exits non-zero with the
// message, see `configurationError`).
//
// Per file: not read -> loaded (final), or -> failed (quit requested). `Init` is raised once, when
// the second file is loaded. Main thread only.
#include "services/zor_logger.h"

#include "engine/core/engine.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace services
{
// A snapshot of the build file.
struct ZorBuildParams
{
    std::string bundle;
    std::string innerID;
    std::string platform;
    std::vector<std::string> language;
    bool hasBanner = false;
    std::string build_type;
    bool _loaded = false;
};

// The build file's values as parsed (each stored as soon as it is accepted).
struct ZorBuildParamsInside
{
    static inline std::string bundle;
    static inline std::string innerID;
    static inline std::string platform;
    static inline std::vector<std::string> language;
    static inline bool hasBanner = false;
    static inline std::string build_type;
    static inline bool _loaded = false;
};

struct banPos
{
    std::string x, y;
    bool operator== (const banPos&) const = default;
};

struct CustomQualitySetting
{
    std::int32_t ram = 0;
    std::int32_t qualityLevel = 0;
    std::int32_t masterTextureLimit = 0;
    bool operator== (const CustomQualitySetting&) const = default;
};

// A snapshot of the project file.
struct ZorProjectInfo
{
    std::vector<std::string> availableLanguages;
    std::vector<std::string> resolutions;
    std::string bannerMethod;
    banPos bannerPosition;
    std::string orientation;
    bool _loaded = false;
    std::vector<CustomQualitySetting> customQualitySettings;
    bool disableAutoInterstitial = false;
    float startScreenOpacity = 0.95f;
    std::string enableZorLoggerConsole;         // "True", "False" or empty
    std::vector<std::string> debugModeForPlugins;
};

struct ZorProjectInfoInside
{
    static inline std::vector<std::string> availableLanguages;
    static inline std::vector<std::string> resolutions;
    static inline std::string bannerMethod;
    static inline banPos bannerPosition;
    static inline std::string orientation;
    static inline bool _loaded = false;
    static inline std::vector<CustomQualitySetting> customQualitySettings;
    static inline bool disableAutoInterstitial = false;
    static inline float startScreenOpacity = 0.95f;
    static inline std::string enableZorLoggerConsole;
    static inline std::vector<std::string> debugModeForPlugins;
};

class ZorParseJsonConfig final : public engine::Component
{
public:
    static constexpr const char* objectName = "ZorConfigsParser";
    static constexpr const char* buildFileName = "zor_builds.txt";
    static constexpr const char* projectFileName = "zor_project.txt";
    // A configuration file larger than this is refused before it is parsed.
    static constexpr std::uintmax_t maxFileBytes = 1u << 20;

    static inline ZorParseJsonConfig* instance = nullptr;
    static inline bool isInit = false;          // both files loaded
    static inline bool printDebug = false;      // log every accepted value
    static inline bool projectInfoError = false;
    static inline bool buildParamsError = false;

    static inline const std::vector<std::string> validValuesBannerPositionX { "left", "center", "right" };
    static inline const std::vector<std::string> validValuesBannerPositionY { "top", "center", "bottom" };
    static inline const std::vector<std::string> validValuesBuildType { "release", "test", "screenshot" };
    static inline const std::vector<std::string> validValuesBannerMethod { "none", "file", "check", "mapp", "xml", "del", "script" };
    static inline const std::vector<std::string> validValuesOrientation { "ll", "lr", "p", "pud", "ar" };

    static const ZorLogger& zorLogger();

    // The parser of this process: creates an object named "ZorConfigsParser" carrying one unless a
    // parser exists. Its files are read at once; wait for them with isParseEnd.
    static void CreateParser (engine::Engine& engine);

    // Runs `callback` at once when both files are loaded, otherwise when `Init` is raised.
    static void isParseEnd (std::function<void()> callback);
    // Run after each file's reading ends: when both are loaded, sets isInit and raises Init (once).
    static void EndInit();

    // Snapshots; nothing while the file is not loaded.
    static std::optional<ZorBuildParams> GetZorBuildParams();
    static std::optional<ZorProjectInfo> GetZorProjectInfo();

    // Whether some entry of `list` equals `element` exactly (case-sensitive).
    static bool entryInList (std::string_view element, const std::vector<std::string>& list);

    // Parse one file's text into its holder (also used by the tests). False on a configuration
    // error, which is logged and makes the app quit.
    static bool parseBuildParams (std::string_view text);
    static bool parseProjectInfo (std::string_view text);
    // Reads and parses one file of the streaming-assets folder.
    static void readFile (const std::filesystem::path& folder, std::string_view fileName);

    // The first configuration error of this process ("" when there was none), for the program's
    // exit status and its message on standard error.
    static const std::string& configurationError();

    // Back to the state of a process that has read nothing (tests).
    static void resetForTests();

private:
    void awake() override;
    void onDestroy() override;
    bool live = false;
};
} // namespace services
