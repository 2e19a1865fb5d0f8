#include "config.h"
#include "output.h"

namespace content
{
void writeConfiguration (const std::filesystem::path& streamingDir)
{
    std::filesystem::create_directories (streamingDir);
    // The languages of the language tables (content/lang), in the order the language choice uses.
    const char* languages = "[\"EN\", \"RU\", \"DE\", \"FR\", \"SP\", \"IT\", \"PO\", \"CN\", \"JP\"]";
    // A desktop build: no ads, so no banner and no automatic interstitials; the log console is off
    // (a build for testing turns it on with "enable_zorlogger_console": true).
    writeText (streamingDir / "zor_project.txt",
               std::string ("{\n"
                            "  \"project_info\": {\n"
                            "    \"available_languages\": ") + languages + ",\n"
                            "    \"quality_settings\": [\n"
                            "      { \"ram\": \"1024\", \"quality_level\": \"0\", \"master_texture_limit\": \"2\" },\n"
                            "      { \"ram\": \"2048\", \"quality_level\": \"1\", \"master_texture_limit\": \"1\" },\n"
                            "      { \"ram\": \"4096\", \"quality_level\": \"2\", \"master_texture_limit\": \"0\" }\n"
                            "    ],\n"
                            "    \"banner_method\": \"none\",\n"
                            "    \"banner_position\": { \"x\": \"center\", \"y\": \"bottom\" },\n"
                            "    \"orientation\": \"ll\",\n"
                            "    \"resolutions\": [\"1920x1080\", \"1280x720\"],\n"
                            "    \"debug_mode_for_plugins\": []\n"
                            "  },\n"
                            "  \"disable_auto_interstitial\": true,\n"
                            "  \"start_screen_opacity\": 0.95,\n"
                            "  \"enable_zorlogger_console\": false\n"
                            "}\n");
    writeText (streamingDir / "zor_builds.txt",
               std::string ("{\n"
                            "  \"build_params\": [\n"
                            "    {\n"
                            "      \"bundle\": \"org.traxelo.app\",\n"
                            "      \"innerID\": \"traxelo-desktop\",\n"
                            "      \"platform\": \"linux\",\n"
                            "      \"language\": ") + languages + ",\n"
                            "      \"has_banner\": false,\n"
                            "      \"build_type\": \"release\"\n"
                            "    }\n"
                            "  ]\n"
                            "}\n");
}

void writePluginList (const std::filesystem::path& folder)
{
    // Only the names count: the bootstrap starts a plug-in for each resource it knows.
    std::filesystem::create_directories (folder);
    const char* plugins[][2] {
        { "ZorEvents", "ads facade" },
        { "ZorLoggerConsole", "log console" },
        { "CustomQualitySetup", "quality setup by device memory" },
        { "EventManager", "analytics facade" },
    };
    for (const auto& p : plugins)
        writeText (folder / (std::string (p[0]) + ".txt"), std::string (p[1]) + "\n");
}
} // namespace content
