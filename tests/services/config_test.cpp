// The configuration files: every validation rule with its exact message (a corpus of mutated files
// in config_corpus/, one mutation per file), the values of files that load, reading from the
// streaming-assets folder, Init raised once, and the factory build's own files.
#include "fixture.h"

#include <fstream>
#include <functional>
#include <sstream>

namespace fs = std::filesystem;
using services::ZorParseJsonConfig;
using engine::LogLevel;

namespace
{
// The folder is given by the build. Its subfolders "builds" and "project" hold the inputs for the
// two parse functions, and the case tables name files there without their extension.
const fs::path corpus = TRAXELO_CONFIG_CORPUS;

// Reads in binary mode so the parser gets the bytes as they are on disk. A file that cannot be
// opened gives an empty string and no error, so a name in a table has to match a file in the
// corpus.
std::string read (const fs::path& p)
{
    std::ifstream in (p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Calls the parse functions directly on text, without a parser component or a streaming folder.
// Their results are static, which is why they are reset before each test and again before each
// file of a table.
struct Parse : public ::testing::Test
{
    void SetUp() override
    {
        svctest::resetServices();
        // The error lines are expected here and are checked through the recorder, so they are kept
        // off the test output until TearDown turns it on again.
        engine::log().setStderr (false);
    }
    void TearDown() override { engine::log().setStderr (true); }
    svctest::LogRecorder rec;
    // The engine whose quit the parser asks for.
    engine::Engine e { svctest::memoryConfig() };
};

// The prefix and the closing line shared by the build file's messages. They are compared letter
// for letter, so a change of wording or spacing in the parser has to be made here too.
const std::string builds = "zor_builds: build_params: ";
const std::string buildsEnd = "zor_builds.txt parsing was finished with error (s)!";

// Feeds one broken file at a time and checks every trace a refusal leaves: two log lines, the
// error flag, no parameters, the stored message and the request to quit.
TEST_F (Parse, BuildFileRulesAndMessages)
{
    struct Case { const char* file; std::string message; };
    // An absent key and a value of the wrong type share the "parsing failed" text, an empty string
    // has its own message, and a value outside the allowed list a third. An empty list of builds
    // counts as a failed build_params field.
    const std::vector<Case> cases {
        { "truncated", "zor_builds.txt parsing failed!" },
        { "empty", "zor_builds.txt parsing failed!" },
        { "not_json", "zor_builds.txt parsing failed!" },
        { "array_root", "zor_builds.txt parsing failed!" },
        { "build_params_missing", "zor_builds: build_params field parsing failed!" },
        { "build_params_object", "zor_builds: build_params field parsing failed!" },
        { "build_params_empty", "zor_builds: build_params field parsing failed!" },
        { "build_params_first_not_object", "zor_builds: build_params field parsing failed!" },
        { "bundle_missing", builds + "bundle field parsing failed!" },
        { "bundle_empty", builds + "bundle field is empty!" },
        { "bundle_number", builds + "bundle field parsing failed!" },
        { "innerID_missing", builds + "innerID field parsing failed!" },
        { "innerID_empty", builds + "innerID field is empty!" },
        { "innerID_null", builds + "innerID field parsing failed!" },
        { "platform_missing", builds + "platform field parsing failed!" },
        { "platform_empty", builds + "platform field is empty!" },
        { "platform_array", builds + "platform field parsing failed!" },
        { "language_missing", builds + "language field parsing failed!" },
        { "language_string", builds + "language field parsing failed!" },
        { "language_null_element", builds + "language field parsing failed!" },
        { "has_banner_missing", builds + "has_banner field parsing failed!" },
        { "has_banner_string", builds + "has_banner field parsing failed!" },
        { "build_type_missing", builds + "build_type field parsing failed!" },
        { "build_type_empty", builds + "build_type field is empty!" },
        { "build_type_number", builds + "build_type field parsing failed!" },
        { "build_type_capital", builds + "build_type field has invalid value!" },
        { "build_type_unknown", builds + "build_type field has invalid value!" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        // The flag, the values and the stored message are static, so without the reset the file
        // before could supply them.
        svctest::resetServices();
        rec.clear();
        const auto text = read (corpus / "builds" / (std::string (c.file) + ".txt"));
        EXPECT_FALSE (ZorParseJsonConfig::parseBuildParams (text));
        // Comparing the full list shows that the parser stops at the first broken rule: one
        // message for the rule, then the closing line, and nothing in between.
        EXPECT_EQ (rec.at (LogLevel::error), (std::vector<std::string> { "ZorConfigParser: " + c.message, "ZorConfigParser: " + buildsEnd }));
        EXPECT_TRUE (ZorParseJsonConfig::buildParamsError);
        EXPECT_FALSE (ZorParseJsonConfig::GetZorBuildParams().has_value());
        // The stored text is the rule's own message, without the logger's prefix and without the
        // closing line.
        EXPECT_EQ (ZorParseJsonConfig::configurationError(), c.message);
        EXPECT_TRUE (e.quitRequested());
    }
}

TEST_F (Parse, BuildFileValues)
{
    // Each file brings its own check, so files that differ in one value need not repeat the
    // others.
    struct Case { const char* file; std::function<void (const services::ZorBuildParams&)> check; };
    // List entries that are numbers or booleans are taken as text, so 1 and true become "1" and
    // "true". A null entry is refused, as the table of errors above shows.
    const std::vector<Case> cases {
        { "valid", [] (const auto& b) {
              EXPECT_EQ (b.bundle, "org.traxelo.app");
              EXPECT_EQ (b.innerID, "traxelo-desktop");
              EXPECT_EQ (b.platform, "linux");
              EXPECT_EQ (b.language, (std::vector<std::string> { "EN", "RU", "DE" }));
              EXPECT_FALSE (b.hasBanner);
              EXPECT_EQ (b.build_type, "release");
              EXPECT_TRUE (b._loaded);
          } },
        { "two_records", [] (const auto& b) { EXPECT_EQ (b.bundle, "org.traxelo.app"); } },     // only the first counts
        { "language_numbers", [] (const auto& b) { EXPECT_EQ (b.language, (std::vector<std::string> { "1", "EN", "true" })); } },
        { "has_banner_true", [] (const auto& b) { EXPECT_TRUE (b.hasBanner); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        svctest::resetServices();
        rec.clear();
        EXPECT_TRUE (ZorParseJsonConfig::parseBuildParams (read (corpus / "builds" / (std::string (c.file) + ".txt"))));
        // A file that loads must do so silently; an error line fails the test even when the values
        // are right.
        EXPECT_TRUE (rec.at (LogLevel::error).empty());
        const auto b = ZorParseJsonConfig::GetZorBuildParams();
        // The check below reads through the optional, so the test has to stop here when it is
        // empty.
        ASSERT_TRUE (b.has_value());
        c.check (*b);
    }
    EXPECT_FALSE (e.quitRequested());
}

// The parser writes each value as it accepts it and does not roll back. With build_type refused,
// bundle and the three languages are already stored, while _loaded stays false, and
// GetZorBuildParams gives nothing for such a file. Code that reads the Inside fields directly has
// to look at _loaded first.
TEST_F (Parse, ValuesBeforeAFailingKeyAreKept)
{
    EXPECT_FALSE (ZorParseJsonConfig::parseBuildParams (read (corpus / "builds" / "build_type_capital.txt")));
    EXPECT_EQ (services::ZorBuildParamsInside::bundle, "org.traxelo.app");
    EXPECT_EQ (services::ZorBuildParamsInside::language.size(), 3u);
    EXPECT_FALSE (services::ZorBuildParamsInside::_loaded);
}

const std::string project = "zor_project: project_info: ";
const std::string projectEnd = "zor_project.txt parsing was finished with error (s)!";

// The same scheme as for the build file, with its own flag, getter and closing line.
TEST_F (Parse, ProjectFileRulesAndMessages)
{
    struct Case { const char* file; std::string message; };
    // The texts are exact, the spelling "filed" in the invalid-value messages included. The two
    // halves of the banner position are checked one after the other, and their messages name x or
    // y after the parent key.
    const std::vector<Case> cases {
        { "truncated", "zor_project.txt parsing failed!" },
        { "empty", "zor_project.txt parsing failed!" },
        { "not_json", "zor_project.txt parsing failed!" },
        { "array_root", "zor_project.txt parsing failed!" },
        { "project_info_missing", "zor_project: project_info field parsing failed!" },
        { "project_info_array", "zor_project: project_info field parsing failed!" },
        { "available_languages_missing", project + "available_languages field parsing failed!" },
        { "available_languages_object", project + "available_languages field parsing failed!" },
        { "available_languages_null_element", project + "available_languages field parsing failed!" },
        { "banner_method_missing", project + "banner_method field parsing failed!" },
        { "banner_method_empty", project + "banner_method field is empty!" },
        { "banner_method_invalid", project + "banner_method filed has invalid value!" },
        { "banner_method_number", project + "banner_method field parsing failed!" },
        { "banner_position_missing", project + "banner_position field parsing failed!" },
        { "banner_position_string", project + "banner_position field parsing failed!" },
        { "banner_x_missing", project + "banner_position: x field parsing failed!" },
        { "banner_x_empty", project + "banner_position: x field is empty!" },
        { "banner_x_invalid", project + "banner_position: x filed has invalid value!" },
        { "banner_y_missing", project + "banner_position: y field parsing failed!" },
        { "banner_y_empty", project + "banner_position: y field is empty!" },
        { "banner_y_invalid", project + "banner_position: y filed has invalid value!" },
        { "orientation_missing", project + "orientation field parsing failed!" },
        { "orientation_empty", project + "orientation field is empty!" },
        { "orientation_invalid", project + "orientation filed has invalid value!" },
        { "orientation_bool", project + "orientation field parsing failed!" },
        { "resolutions_missing", project + "resolutions field parsing failed!" },
        { "resolutions_string", project + "resolutions field parsing failed!" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        svctest::resetServices();
        rec.clear();
        EXPECT_FALSE (ZorParseJsonConfig::parseProjectInfo (read (corpus / "project" / (std::string (c.file) + ".txt"))));
        // Again exactly two lines, so a file with one broken key must not cause follow-up messages
        // for the keys after it.
        EXPECT_EQ (rec.at (LogLevel::error), (std::vector<std::string> { "ZorConfigParser: " + c.message, "ZorConfigParser: " + projectEnd }));
        EXPECT_TRUE (ZorParseJsonConfig::projectInfoError);
        EXPECT_FALSE (ZorParseJsonConfig::GetZorProjectInfo().has_value());
        EXPECT_EQ (ZorParseJsonConfig::configurationError(), c.message);
    }
    // A banner position is stored only when both of its values are valid.
    svctest::resetServices();
    // The valid x is held back until y has been accepted too, so the position still equals a
    // default-made one. The banner method comes earlier in the order and keeps its value.
    ZorParseJsonConfig::parseProjectInfo (read (corpus / "project" / "banner_y_invalid.txt"));
    EXPECT_EQ (services::ZorProjectInfoInside::bannerPosition, services::banPos {});
    EXPECT_EQ (services::ZorProjectInfoInside::bannerMethod, "none");
}

// Files that must load. The tables of errors cover the required keys; here an optional key that is
// absent or has an unsuitable value falls back to a default and neither fails the file nor logs an
// error.
TEST_F (Parse, ProjectFileValuesAndOptionalKeys)
{
    using Q = services::CustomQualitySetting;
    struct Case { const char* file; std::function<void (const services::ZorProjectInfo&)> check; };
    // The opacity falls back to 0.95 when it is absent, unreadable or out of range, but a string
    // holding a number is accepted, as the 0.25 case shows. Quality values are kept as given,
    // negative ones included: -5 is not clamped.
    const std::vector<Case> cases {
        { "valid", [] (const auto& p) {
              EXPECT_EQ (p.availableLanguages, (std::vector<std::string> { "EN", "RU", "DE" }));
              EXPECT_EQ (p.resolutions, (std::vector<std::string> { "1920x1080", "1280x720" }));
              EXPECT_EQ (p.bannerMethod, "none");
              EXPECT_EQ (p.bannerPosition, (services::banPos { "center", "bottom" }));
              EXPECT_EQ (p.orientation, "ll");
              EXPECT_TRUE (p._loaded);
              // The entries keep the order of the file, and the comparison covers all three values
              // of each.
              EXPECT_EQ (p.customQualitySettings, (std::vector<Q> { { 1024, 0, 2 }, { 4096, 2, 0 } }));
              EXPECT_TRUE (p.disableAutoInterstitial);
              EXPECT_FLOAT_EQ (p.startScreenOpacity, 0.8f);
              // This setting is text with three states: "True", "False", and empty when the key is
              // absent or not a boolean. Code that tests it can therefore tell "switched off" from
              // "not set".
              EXPECT_EQ (p.enableZorLoggerConsole, "False");
              EXPECT_EQ (p.debugModeForPlugins, std::vector<std::string> { "ZorEvents" });
          } },
        { "no_optional_lists", [] (const auto& p) {
              EXPECT_TRUE (p.customQualitySettings.empty());
              EXPECT_TRUE (p.debugModeForPlugins.empty());
          } },
        { "quality_number_ram", [] (const auto& p) { EXPECT_EQ (p.customQualitySettings, (std::vector<Q> { { 0, 2, 0 } })); } },
        { "quality_values", [] (const auto& p) {
              EXPECT_EQ (p.customQualitySettings, (std::vector<Q> { { 0, -5, 7 }, { 0, 0, 0 }, { 0, 0, 0 }, { 0, 0, 0 } }));
          } },
        { "quality_not_array", [] (const auto& p) { EXPECT_TRUE (p.customQualitySettings.empty()); } },
        { "flag_inside_project_info", [] (const auto& p) { EXPECT_FALSE (p.disableAutoInterstitial); } },
        { "interstitial_string", [] (const auto& p) { EXPECT_FALSE (p.disableAutoInterstitial); } },
        { "opacity_absent", [] (const auto& p) { EXPECT_FLOAT_EQ (p.startScreenOpacity, 0.95f); } },
        { "opacity_half", [] (const auto& p) { EXPECT_FLOAT_EQ (p.startScreenOpacity, 0.5f); } },
        { "opacity_string", [] (const auto& p) { EXPECT_FLOAT_EQ (p.startScreenOpacity, 0.25f); } },
        { "opacity_unreadable", [] (const auto& p) { EXPECT_FLOAT_EQ (p.startScreenOpacity, 0.95f); } },
        { "opacity_out_of_range", [] (const auto& p) { EXPECT_FLOAT_EQ (p.startScreenOpacity, 0.95f); } },
        { "console_true", [] (const auto& p) { EXPECT_EQ (p.enableZorLoggerConsole, "True"); } },
        { "console_string", [] (const auto& p) { EXPECT_EQ (p.enableZorLoggerConsole, ""); } },
        { "console_absent", [] (const auto& p) { EXPECT_EQ (p.enableZorLoggerConsole, ""); } },
        { "debug_modes_mixed", [] (const auto& p) {
              EXPECT_EQ (p.debugModeForPlugins, (std::vector<std::string> { "ZorEvents", "Statora", "5" }));
          } },
        { "debug_modes_string", [] (const auto& p) { EXPECT_TRUE (p.debugModeForPlugins.empty()); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        svctest::resetServices();
        rec.clear();
        EXPECT_TRUE (ZorParseJsonConfig::parseProjectInfo (read (corpus / "project" / (std::string (c.file) + ".txt"))));
        // This is what makes a key optional: a wrong type in one must not even leave an error
        // line.
        EXPECT_TRUE (rec.at (LogLevel::error).empty());
        const auto p = ZorParseJsonConfig::GetZorProjectInfo();
        ASSERT_TRUE (p.has_value());
        c.check (*p);
    }
    EXPECT_FALSE (e.quitRequested());
}

// Parses both valid files with the debug output on and compares the complete info log. A line
// added, dropped or moved in the parser breaks this test.
TEST_F (Parse, DebugLinesListTheAcceptedValues)
{
    ZorParseJsonConfig::printDebug = true;
    // The build file goes first because the expected lines are in that order.
    ZorParseJsonConfig::parseBuildParams (read (corpus / "builds" / "valid.txt"));
    ZorParseJsonConfig::parseProjectInfo (read (corpus / "project" / "valid.txt"));
    // Lists print one line per entry with its index, and booleans print as "True" or "False". The
    // banner position, the opacity and the quality settings are set in the valid project file but
    // have no line here.
    const std::vector<std::string> expected {
        "zor_builds.txt parse:", "ZorBuildParams.bundle = org.traxelo.app", "ZorBuildParams.innerID = traxelo-desktop",
        "ZorBuildParams.platform = linux", "ZorBuildParams.language[0] = EN", "ZorBuildParams.language[1] = RU",
        "ZorBuildParams.language[2] = DE", "ZorBuildParams.hasBanner = False", "ZorBuildParams.buildType = release",
        "zor_builds.txt was parsed successfully!", "zor_project.txt parse:", "ZorProjectInfo.availableLanguages[0] = EN",
        "ZorProjectInfo.availableLanguages[1] = RU", "ZorProjectInfo.availableLanguages[2] = DE",
        "ZorProjectInfo.bannerMethod = none", "ZorProjectInfo.orientation = ll", "ZorProjectInfo.resolutions[0] = 1920x1080",
        "ZorProjectInfo.resolutions[1] = 1280x720", "zor_project.txt was parsed successfully!",
    };
    std::vector<std::string> withPrefix;
    for (const auto& l : expected)
        withPrefix.push_back ("ZorConfigParser: " + l);
    EXPECT_EQ (rec.at (LogLevel::info), withPrefix);
}

// The lookup compares whole strings: it neither ignores case nor trims, so "Release" and "release
// " are both refused.
TEST (EntryInList, ExactAndCaseSensitive)
{
    const auto& list = ZorParseJsonConfig::validValuesBuildType;
    EXPECT_TRUE (ZorParseJsonConfig::entryInList ("release", list));
    EXPECT_TRUE (ZorParseJsonConfig::entryInList ("screenshot", list));
    EXPECT_FALSE (ZorParseJsonConfig::entryInList ("Release", list));
    EXPECT_FALSE (ZorParseJsonConfig::entryInList ("release ", list));
    EXPECT_FALSE (ZorParseJsonConfig::entryInList ("", list));
    // Pins the contents and the order of the allowed lists. A new value in the parser has to be
    // added here as well.
    EXPECT_EQ (ZorParseJsonConfig::validValuesBannerMethod,
               (std::vector<std::string> { "none", "file", "check", "mapp", "xml", "del", "script" }));
    EXPECT_EQ (ZorParseJsonConfig::validValuesOrientation, (std::vector<std::string> { "ll", "lr", "p", "pud", "ar" }));
    EXPECT_EQ (ZorParseJsonConfig::validValuesBannerPositionX, (std::vector<std::string> { "left", "center", "right" }));
    EXPECT_EQ (ZorParseJsonConfig::validValuesBannerPositionY, (std::vector<std::string> { "top", "center", "bottom" }));
}

// The parser on the engine, reading a streaming-assets folder made by the test.
struct Reading : public ::testing::Test
{
    // The process id and the test's name keep tests that run at the same time in separate folders.
    // The test info is already set when the fixture is built, so it can be used in this
    // initializer.
    fs::path assets = fs::temp_directory_path() / ("traxelo-config-" + std::to_string (::getpid()) + "-"
                                                   + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    void SetUp() override
    {
        // Clears what an interrupted run may have left under the same name; removing a path that
        // does not exist is not an error.
        fs::remove_all (assets);
        // Tests put their files into the "streaming" subfolder, while the world is given the
        // parent folder.
        fs::create_directories (assets / "streaming");
        engine::log().setStderr (false);
    }
    void TearDown() override
    {
        engine::log().setStderr (true);
        fs::remove_all (assets);
    }
    // Copies a corpus file under the name the parser looks for. Overwriting is allowed, so a test
    // can replace a file it placed before; a source that does not exist throws and fails the test.
    void put (const char* name, const fs::path& from) { fs::copy_file (from, assets / "streaming" / name, fs::copy_options::overwrite_existing); }
};

// Follows a good start from end to end: a callback that waits, the single raise, a callback that
// comes late, and the one parser object that remains.
TEST_F (Reading, BothFilesLoadedRaiseInitOnce)
{
    // The files have to be in place before the parser is created, because it reads them as it
    // starts.
    put (ZorParseJsonConfig::buildFileName, corpus / "builds" / "valid.txt");
    put (ZorParseJsonConfig::projectFileName, corpus / "project" / "valid.txt");
    svctest::World w (assets);
    int early = 0, late = 0;
    // Nothing is loaded yet, so the callback is kept and the counter stays 0 until the parser has
    // finished.
    ZorParseJsonConfig::isParseEnd ([&] { ++early; });
    EXPECT_EQ (early, 0);
    ZorParseJsonConfig::CreateParser (w.e);
    ZorParseJsonConfig::CreateParser (w.e);         // a parser exists: nothing more
    w.frame();
    EXPECT_EQ (early, 1);
    EXPECT_TRUE (ZorParseJsonConfig::isInit);
    // A second call finds the initialization done and must not run the waiting callbacks again, so
    // the counter stays at 1.
    ZorParseJsonConfig::EndInit();
    EXPECT_EQ (early, 1);
    ZorParseJsonConfig::isParseEnd ([&] { ++late; });   // after loading: at once
    EXPECT_EQ (late, 1);
    ASSERT_NE (ZorParseJsonConfig::instance, nullptr);
    EXPECT_EQ (ZorParseJsonConfig::instance->object().name(), "ZorConfigsParser");
    // The parser's object has to stay when screens change, since its instance pointer is used
    // beyond the first screen.
    EXPECT_TRUE (ZorParseJsonConfig::instance->object().survivesScreenChange());
    EXPECT_FALSE (w.e.quitRequested());

    // A second parser component removes its own object.
    auto& second = w.e.createObject ("Other").addComponent<ZorParseJsonConfig>();
    // The mark is read through the reference right after the component was added, before a frame
    // runs. The first parser keeps its place as the instance.
    EXPECT_TRUE (second.object().isDestroyed());
}

// Breaks one of the two files at a time while the other stays valid. In each case Init must not be
// raised, the engine must be asked to quit, and the first error must name the cause.
TEST_F (Reading, MissingOrUnreadableFileQuitsAndNeverRaisesInit)
{
    // A null name means the file is not placed at all. "folder" and "huge" are made on the spot,
    // and other names are taken from the corpus.
    struct Case { const char* build; const char* project; std::string message; };
    // The reading messages end at the opening quote because a path that differs from run to run
    // follows, so they are compared as beginnings and not as whole lines.
    const std::vector<Case> cases {
        { nullptr, "valid", "Problem reading file! Message: Could not find file \"" },
        { "folder", "valid", "Problem reading file! Message: \"" },
        { "huge", "valid", "Problem reading file! Message: \"" },
        { "valid", nullptr, "Problem reading file! Message: Could not find file \"" },
        { "truncated", "valid", "zor_builds.txt parsing failed!" },
        { "valid", "truncated", "zor_project.txt parsing failed!" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.build ? c.build : "-") + " " + (c.project ? c.project : "-"));
        // The folder is made anew for each case; otherwise a valid file from the pass before would
        // stand in for one that should be absent.
        fs::remove_all (assets / "streaming");
        fs::create_directories (assets / "streaming");
        auto place = [&] (const char* which, const char* kind, const char* name) {
            if (which == nullptr)
                return;
            // A directory under the file's name exists but cannot be read as a file. The "huge"
            // file is maxFileBytes + 1 spaces, one byte over the limit, so it has to be refused
            // for its size before its contents matter.
            if (std::string (which) == "folder")
                fs::create_directories (assets / "streaming" / name);
            else if (std::string (which) == "huge")
                std::ofstream (assets / "streaming" / name) << std::string (ZorParseJsonConfig::maxFileBytes + 1, ' ');
            else
                put (name, corpus / kind / (std::string (which) + ".txt"));
        };
        place (c.build, "builds", ZorParseJsonConfig::buildFileName);
        place (c.project, "project", ZorParseJsonConfig::projectFileName);
        svctest::World w (assets);
        svctest::LogRecorder rec;
        bool init = false;
        // Registered before the parser starts, so a raise at any moment of the start or of the
        // frame after it would be noticed.
        ZorParseJsonConfig::isParseEnd ([&] { init = true; });
        ZorParseJsonConfig::CreateParser (w.e);
        w.frame();
        EXPECT_FALSE (init);
        EXPECT_FALSE (ZorParseJsonConfig::isInit);
        EXPECT_TRUE (w.e.quitRequested());
        const auto errors = rec.at (LogLevel::error);
        // front() on an empty vector is undefined, so the test stops here when nothing was logged.
        ASSERT_FALSE (errors.empty());
        // Only the first error is compared: it has to be the cause, and the lines after it are
        // left open.
        EXPECT_EQ (errors.front().rfind ("ZorConfigParser: " + c.message, 0), 0u) << errors.front();
        EXPECT_EQ (ZorParseJsonConfig::configurationError().rfind (c.message, 0), 0u);
    }
}

// Uses the world's own assets instead of a folder made by the test, so it fails when the shipped
// configuration breaks one of the rules above.
TEST (FactoryConfiguration, TheGeneratedFilesAreValid)
{
    svctest::World w;
    svctest::LogRecorder rec;
    ZorParseJsonConfig::CreateParser (w.e);
    // No frame has run yet: reading, parsing and the raise of Init all happen within CreateParser.
    EXPECT_TRUE (ZorParseJsonConfig::isInit);
    EXPECT_TRUE (rec.at (LogLevel::error).empty());
    // value() throws when nothing was loaded, which ends the test as a failure before any field is
    // read.
    const auto b = ZorParseJsonConfig::GetZorBuildParams().value();
    EXPECT_EQ (b.build_type, "release");
    EXPECT_FALSE (b.hasBanner);
    EXPECT_EQ (b.language.size(), 9u);
    const auto p = ZorParseJsonConfig::GetZorProjectInfo().value();
    // The two files list the languages separately, and the lists have to agree in contents and
    // order. A language added to one has to be added to the other, and the count of 9 above
    // changed with it.
    EXPECT_EQ (p.availableLanguages, b.language);
    EXPECT_EQ (p.enableZorLoggerConsole, "False");       // the console is off in the factory build
    EXPECT_EQ (p.customQualitySettings.size(), 3u);
    EXPECT_FALSE (w.e.quitRequested());
}
} // namespace
