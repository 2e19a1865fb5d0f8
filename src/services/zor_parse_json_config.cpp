/*
 * Loads the build and project settings from two JSON files and keeps them in static holders for
 * the rest of the program. awake reads the build file and then the project file; readFile checks
 * each on disk and hands its text to the matching parser, which stores values one by one and stops
 * at the first required field it refuses. A refusal goes through fail, which records the message
 * and requests quit. EndInit runs after each file and releases the callbacks queued by isParseEnd
 * once both holders are marked loaded. Apart from one flag on the component, the state is static,
 * so the getters need no instance.
 */
#include "services/zor_parse_json_config.h"

#include "engine/core/log.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <utility>

namespace services
{
namespace
{
using json = nlohmann::json;

// Callbacks waiting for both files, in order of registration. The list is built on first use, so
// code that runs during static initialisation can already register.
std::vector<std::function<void()>>& initCallbacks()
{
    static std::vector<std::function<void()>> callbacks;
    return callbacks;
}

// Holds the text that configurationError returns; empty means that no error has been recorded.
std::string& firstError()
{
    static std::string text;
    return text;
}

// A configuration error: logged at error level, remembered for the exit status, quit requested.
void fail (const std::string& message, bool& errorFlag)
{
    ZorParseJsonConfig::zorLogger().LogError (message);
    errorFlag = true;
    // Only the first message is kept, so a later error is logged but cannot replace the one
    // reported at exit. The parsers can be called without a running engine, hence the null test
    // before quitting.
    if (firstError().empty())
        firstError() = message;
    if (auto* e = engine::Engine::current())
        e->quit();
}

std::string boolText (bool b) { return b ? "True" : "False"; }

// The text form of an array element or a flag: a string as it is, a number or a boolean as
// written in JSON; nothing for null, objects and arrays.
std::optional<std::string> textForm (const json& v)
{
    // Read directly, because dump would put quotes around the string.
    if (v.is_string())
        return v.get<std::string>();
    // The number 5 becomes "5" and true becomes "true" in lower case, unlike boolText, which
    // capitalises.
    if (v.is_number() || v.is_boolean())
        return v.dump();
    return std::nullopt;
}

// The result is a view into the caller's characters, so the text behind it must outlive it.
std::string_view trimmed (std::string_view s)
{
    // isspace is undefined for negative values, which a plain char can hold for non-ASCII bytes;
    // the cast keeps the argument in range.
    while (! s.empty() && std::isspace (static_cast<unsigned char> (s.front())))
        s.remove_prefix (1);
    while (! s.empty() && std::isspace (static_cast<unsigned char> (s.back())))
        s.remove_suffix (1);
    return s;
}

// A JSON string holding a decimal 32-bit integer; 0 for anything else (a JSON number included).
std::int32_t integerOrZero (const json& object, const char* key)
{
    // Elements of quality_settings may be of any JSON type; one that is not an object gives 0 for
    // each key asked of it.
    if (! object.is_object())
        return 0;
    const auto it = object.find (key);
    if (it == object.end() || ! it->is_string())
        return 0;
    const auto& text = it->get_ref<const std::string&>();
    auto s = trimmed (text);
    // from_chars does not accept a leading plus sign, so it is taken off first: " +12 " is trimmed
    // to "+12" and read as 12.
    if (! s.empty() && s.front() == '+')
        s.remove_prefix (1);
    std::int32_t value = 0;
    const auto [end, ec] = std::from_chars (s.data(), s.data() + s.size(), value);
    // The whole text has to be consumed and fit in 32 bits: "12a" stops early and "3000000000" is
    // out of range, so both give 0.
    if (ec != std::errc() || end != s.data() + s.size() || s.empty())
        return 0;
    return value;
}

// Outcome of one string field.
enum class Field { ok, missing, empty };

// Keeps a missing or non-string value apart from an empty string so that callers can log different
// messages. When the result is missing, out is left untouched.
Field stringField (const json& object, const char* key, std::string& out)
{
    const auto it = object.find (key);
    if (it == object.end() || ! it->is_string())
        return Field::missing;
    out = it->get<std::string>();
    return out.empty() ? Field::empty : Field::ok;
}

// An array of text forms; nothing when the value is not an array or holds an element without one.
std::optional<std::vector<std::string>> textArray (const json& object, const char* key)
{
    const auto it = object.find (key);
    if (it == object.end() || ! it->is_array())
        return std::nullopt;
    std::vector<std::string> out;
    for (const auto& e : *it)
    {
        auto t = textForm (e);
        if (! t)
            return std::nullopt;
        out.push_back (std::move (*t));
    }
    return out;
}

// The caller builds the line before this test, so only the logging is saved when printDebug is
// off.
void debug (const std::string& line)
{
    if (ZorParseJsonConfig::printDebug)
        ZorParseJsonConfig::zorLogger().Log (line);
}
} // namespace

const ZorLogger& ZorParseJsonConfig::zorLogger()
{
    static const ZorLogger logger ("ZorConfigParser: ");
    return logger;
}

// The test relies on awake to set instance; nothing is recorded here.
void ZorParseJsonConfig::CreateParser (engine::Engine& engine)
{
    if (instance == nullptr)
        engine.createObject (objectName).addComponent<ZorParseJsonConfig>();
}

void ZorParseJsonConfig::awake()
{
    // A second parser removes its own object and leaves before live is set, so its onDestroy
    // cannot clear the pointer to the first one and the files are not read again.
    if (instance != nullptr && instance != this)
    {
        object().destroy();
        return;
    }
    instance = this;
    live = true;
    object().dontDestroyOnLoad();
    // The files are small and local: each is read and parsed at once, the build file first.
    const auto folder = engine().app().streamingAssetsDir;
    // The order decides which message survives when both files are bad: the build file's error is
    // recorded first. A failure there does not prevent the project file from being read, so its
    // errors are logged too.
    readFile (folder, buildFileName);
    readFile (folder, projectFileName);
}

void ZorParseJsonConfig::onDestroy()
{
    // Only the component that completed awake's registration may release instance. The loaded
    // values and isInit stay, since they are static.
    if (live && instance == this)
        instance = nullptr;
    live = false;
}

void ZorParseJsonConfig::readFile (const std::filesystem::path& folder, std::string_view fileName)
{
    // Any name other than buildFileName is treated as the project file, for both the error flag
    // and the parser.
    const bool build = fileName == buildFileName;
    bool& errorFlag = build ? buildParamsError : projectInfoError;
    const auto path = folder / std::string (fileName);
    auto problem = [&] (const std::string& why) { fail ("Problem reading file! Message: " + why, errorFlag); };

    // The error_code overloads report file system failures through ec instead of throwing, so each
    // one ends as a configuration error. The size is tested before the file is opened: 1048576
    // bytes are accepted, one more is refused.
    std::error_code ec;
    const auto status = std::filesystem::status (path, ec);
    if (ec || ! std::filesystem::exists (status))
        problem ("Could not find file \"" + path.string() + "\"");
    else if (! std::filesystem::is_regular_file (status))
        problem ("\"" + path.string() + "\" is not a file");
    else if (const auto size = std::filesystem::file_size (path, ec); ec || size > maxFileBytes)
        problem (ec ? "cannot read \"" + path.string() + "\": " + ec.message()
                    : "\"" + path.string() + "\" is larger than " + std::to_string (maxFileBytes) + " bytes");
    else
    {
        // Binary mode hands the bytes to the JSON parser without line-ending translation.
        std::ifstream in (path, std::ios::binary);
        std::stringstream text;
        // For an empty file this insertion sets the fail bit on text, not on in. The file
        // therefore counts as read, and the parser then refuses the empty text as invalid JSON.
        if (in)
            text << in.rdbuf();
        if (! in || in.bad())
            problem ("cannot read \"" + path.string() + "\": " + std::strerror (errno));
        else if (build)
            parseBuildParams (text.str());
        else
            parseProjectInfo (text.str());
    }
    // Called on the failure paths as well; a file that has never loaded keeps its _loaded flag
    // false, and EndInit then does nothing.
    EndInit();
}

// Fills ZorBuildParamsInside in a fixed order: bundle, innerID, platform, language, has_banner,
// build_type. Values accepted before an error remain in the holder, but _loaded is set only after
// the last check, and GetZorBuildParams looks at that flag first.
bool ZorParseJsonConfig::parseBuildParams (std::string_view text)
{
    // Cleared so that the test after the checks reflects this text alone and not an earlier call.
    buildParamsError = false;
    debug ("zor_builds.txt parse:");
    using Inside = ZorBuildParamsInside;
    auto error = [] (const std::string& m) { fail (m, buildParamsError); };
    const std::string where = "zor_builds: build_params: ";

    // The checks sit in a lambda called on the spot: returning from it skips the remaining fields
    // but still reaches the common ending below, which reads the flag.
    [&] {
        // With exceptions switched off, malformed JSON comes back as a discarded value, which the
        // next test catches.
        const auto root = json::parse (text, nullptr, false);
        if (root.is_discarded() || ! root.is_object())
            return error ("zor_builds.txt parsing failed!");
        const auto list = root.find ("build_params");
        // Only the first element of the array is used; further records are ignored.
        if (list == root.end() || ! list->is_array() || list->empty() || ! list->front().is_object())
            return error ("zor_builds: build_params field parsing failed!");
        const json& record = list->front();

        // The members are static, so these are ordinary string pointers and one loop can check and
        // fill three fields.
        for (auto [key, target] : { std::pair { "bundle", &Inside::bundle }, std::pair { "innerID", &Inside::innerID },
                                    std::pair { "platform", &Inside::platform } })
        {
            std::string value;
            const auto f = stringField (record, key, value);
            if (f == Field::missing)
                return error (where + key + " field parsing failed!");
            if (f == Field::empty)
                return error (where + key + " field is empty!");
            *target = value;
            debug (std::string ("ZorBuildParams.") + key + " = " + value);
        }

        const auto language = textArray (record, "language");
        if (! language)
            return error (where + "language field parsing failed!");
        Inside::language = *language;
        for (std::size_t i = 0; i < language->size(); ++i)
            debug ("ZorBuildParams.language[" + std::to_string (i) + "] = " + (*language)[i]);

        // Only a JSON boolean passes; the string "true" is refused.
        const auto banner = record.find ("has_banner");
        if (banner == record.end() || ! banner->is_boolean())
            return error (where + "has_banner field parsing failed!");
        Inside::hasBanner = banner->get<bool>();
        debug ("ZorBuildParams.hasBanner = " + boolText (Inside::hasBanner));

        std::string type;
        const auto f = stringField (record, "build_type", type);
        if (f == Field::missing)
            return error (where + "build_type field parsing failed!");
        if (f == Field::empty)
            return error (where + "build_type field is empty!");
        // The comparison is exact, so "release" passes and "Release" does not.
        if (! entryInList (type, validValuesBuildType))
            return error (where + "build_type field has invalid value!");
        Inside::build_type = type;
        debug ("ZorBuildParams.buildType = " + type);
    }();

    if (buildParamsError)
    {
        // Logged directly and not through fail, because the specific error has already been
        // recorded and quit already requested.
        zorLogger().LogError ("zor_builds.txt parsing was finished with error (s)!");
        return false;
    }
    Inside::_loaded = true;
    debug ("zor_builds.txt was parsed successfully!");
    return true;
}

// Fills ZorProjectInfoInside with the same stop-at-first-error scheme as parseBuildParams.
// Languages, banner method, banner position, orientation and resolutions are required; quality
// settings, the flags beside project_info and the plug-in list are optional and cannot fail. The
// values after resolutions are reached only when the required fields have passed.
bool ZorParseJsonConfig::parseProjectInfo (std::string_view text)
{
    projectInfoError = false;
    debug ("zor_project.txt parse:");
    using Inside = ZorProjectInfoInside;
    auto error = [] (const std::string& m) { fail (m, projectInfoError); };
    const std::string where = "zor_project: project_info: ";

    // A string field checked against its list of allowed values; true when accepted. `label` is the
    // field's name in the messages (with its parent for the banner position).
    auto checked = [&] (const json& object, const char* key, const std::string& label, const std::vector<std::string>& allowed,
                        std::string& out) {
        // The text is written to out even when the list check then refuses it. Callers therefore
        // pass a local and copy it to the holder only after true.
        const auto f = stringField (object, key, out);
        if (f == Field::missing)
            error (where + label + " field parsing failed!");
        else if (f == Field::empty)
            error (where + label + " field is empty!");
        else if (! entryInList (out, allowed))
            error (where + label + " filed has invalid value!");
        else
            return true;
        return false;
    };

    [&] {
        const auto root = json::parse (text, nullptr, false);
        if (root.is_discarded() || ! root.is_object())
            return error ("zor_project.txt parsing failed!");
        const auto infoIt = root.find ("project_info");
        if (infoIt == root.end() || ! infoIt->is_object())
            return error ("zor_project: project_info field parsing failed!");
        const json& info = *infoIt;

        const auto languages = textArray (info, "available_languages");
        if (! languages)
            return error (where + "available_languages field parsing failed!");
        Inside::availableLanguages = *languages;
        for (std::size_t i = 0; i < languages->size(); ++i)
            debug ("ZorProjectInfo.availableLanguages[" + std::to_string (i) + "] = " + (*languages)[i]);

        // An absent or non-array value is no error and leaves the holder's list as it was. The
        // numbers must be JSON strings: {"ram": "2048", "quality_level": 1} is stored as 2048, 0,
        // 0.
        if (const auto q = info.find ("quality_settings"); q != info.end() && q->is_array())
        {
            // Emptied first so that parsing again replaces the tiers instead of appending to them.
            Inside::customQualitySettings.clear();
            for (const auto& e : *q)
                Inside::customQualitySettings.push_back (
                    { integerOrZero (e, "ram"), integerOrZero (e, "quality_level"), integerOrZero (e, "master_texture_limit") });
        }

        std::string method;
        if (! checked (info, "banner_method", "banner_method", validValuesBannerMethod, method))
            return;
        Inside::bannerMethod = method;
        debug ("ZorProjectInfo.bannerMethod = " + method);

        const auto position = info.find ("banner_position");
        if (position == info.end() || ! position->is_object())
            return error (where + "banner_position field parsing failed!");
        // Both coordinates are checked before the pair is stored, so the holder never receives a
        // new x with an old y. A bad x ends the check before y is looked at.
        banPos pos;
        if (! checked (*position, "x", "banner_position: x", validValuesBannerPositionX, pos.x)
            || ! checked (*position, "y", "banner_position: y", validValuesBannerPositionY, pos.y))
            return;
        Inside::bannerPosition = pos;

        std::string orientation;
        if (! checked (info, "orientation", "orientation", validValuesOrientation, orientation))
            return;
        Inside::orientation = orientation;
        debug ("ZorProjectInfo.orientation = " + orientation);

        const auto resolutions = textArray (info, "resolutions");
        if (! resolutions)
            return error (where + "resolutions field parsing failed!");
        Inside::resolutions = *resolutions;
        for (std::size_t i = 0; i < resolutions->size(); ++i)
            debug ("ZorProjectInfo.resolutions[" + std::to_string (i) + "] = " + (*resolutions)[i]);

        // The three flags sit beside "project_info" and never fail.
        const auto interstitial = root.find ("disable_auto_interstitial");
        Inside::disableAutoInterstitial = interstitial != root.end() && interstitial->is_boolean() && interstitial->get<bool>();

        // The default is set first and replaced only by a complete finite number, given as a JSON
        // number or as a string. " 0.5 " gives 0.5; "0,5" stops at the comma and leaves 0.95.
        Inside::startScreenOpacity = 0.95f;
        if (const auto o = root.find ("start_screen_opacity"); o != root.end())
            if (const auto t = textForm (*o))
            {
                const auto s = trimmed (*t);
                float v = 0.0f;
                const auto [end, ec] = std::from_chars (s.data(), s.data() + s.size(), v);
                // from_chars also reads "inf" and "nan"; isfinite keeps them out of the holder.
                if (ec == std::errc() && end == s.data() + s.size() && ! s.empty() && std::isfinite (v))
                    Inside::startScreenOpacity = v;
            }

        const auto console = root.find ("enable_zorlogger_console");
        // Three outcomes are kept apart: "True", "False", and an empty string for a value that is
        // absent or not a boolean.
        Inside::enableZorLoggerConsole = console != root.end() && console->is_boolean() ? boolText (console->get<bool>()) : "";

        // Read from inside project_info. Unlike textArray, this skips elements without a text form
        // and keeps the others: ["a", null, "b"] gives "a" and "b".
        Inside::debugModeForPlugins.clear();
        if (const auto d = info.find ("debug_mode_for_plugins"); d != info.end() && d->is_array())
            for (const auto& e : *d)
                if (auto t = textForm (e))
                    Inside::debugModeForPlugins.push_back (std::move (*t));
    }();

    if (projectInfoError)
    {
        zorLogger().LogError ("zor_project.txt parsing was finished with error (s)!");
        return false;
    }
    // Set last, since it is what lets EndInit and GetZorProjectInfo treat the holder as complete.
    Inside::_loaded = true;
    debug ("zor_project.txt was parsed successfully!");
    return true;
}

void ZorParseJsonConfig::isParseEnd (std::function<void()> callback)
{
    // An empty function is dropped here, because calling one later would throw.
    if (! callback)
        return;
    // Once loading is over, the callback runs before this call returns, so callers must be ready
    // for it at that point.
    if (isInit)
        callback();
    else
        initCallbacks().push_back (std::move (callback));
}

void ZorParseJsonConfig::EndInit()
{
    // The first of the two files to load stops here because the other flag is still false. isInit
    // makes later calls do nothing, so the callbacks run once.
    if (isInit || ! ZorBuildParamsInside::_loaded || ! ZorProjectInfoInside::_loaded)
        return;
    // Set before the callbacks run: one that calls isParseEnd again is then served at once instead
    // of joining a list that will not be run again.
    isInit = true;
    // The list is moved out first, so the loop walks a local copy that no callback can change.
    const auto callbacks = std::exchange (initCallbacks(), {});
    for (const auto& c : callbacks)
        c();
}

std::optional<ZorBuildParams> ZorParseJsonConfig::GetZorBuildParams()
{
    using I = ZorBuildParamsInside;
    if (! I::_loaded)
        return std::nullopt;
    // The values follow the declaration order of ZorBuildParams. Several neighbours are strings,
    // so a reordered field would compile and silently swap values.
    return ZorBuildParams { I::bundle, I::innerID, I::platform, I::language, I::hasBanner, I::build_type, I::_loaded };
}

std::optional<ZorProjectInfo> ZorParseJsonConfig::GetZorProjectInfo()
{
    using I = ZorProjectInfoInside;
    if (! I::_loaded)
        return std::nullopt;
    // Filled by name, so field order does not matter here, but a field added to the holder must be
    // copied here to reach callers.
    ZorProjectInfo p;
    p.availableLanguages = I::availableLanguages;
    p.resolutions = I::resolutions;
    p.bannerMethod = I::bannerMethod;
    p.bannerPosition = I::bannerPosition;
    p.orientation = I::orientation;
    p._loaded = I::_loaded;
    p.customQualitySettings = I::customQualitySettings;
    p.disableAutoInterstitial = I::disableAutoInterstitial;
    p.startScreenOpacity = I::startScreenOpacity;
    p.enableZorLoggerConsole = I::enableZorLoggerConsole;
    p.debugModeForPlugins = I::debugModeForPlugins;
    return p;
}

bool ZorParseJsonConfig::entryInList (std::string_view element, const std::vector<std::string>& list)
{
    try
    {
        return std::find (list.begin(), list.end(), element) != list.end();
    }
    catch (const std::exception& e)
    {
        zorLogger().LogError (std::string ("Error entryInList. Message: ") + e.what());
        return false;
    }
}

const std::string& ZorParseJsonConfig::configurationError()
{
    // The reference is to the static text itself, so resetForTests empties what a caller still
    // holds.
    return firstError();
}

// Each value has to return to the default declared in the header; a new holder field needs a line
// here, or one test's value reaches the next. instance is not touched, as awake and onDestroy
// manage it.
void ZorParseJsonConfig::resetForTests()
{
    isInit = false;
    printDebug = false;
    projectInfoError = buildParamsError = false;
    initCallbacks().clear();
    firstError().clear();
    ZorBuildParamsInside::bundle.clear();
    ZorBuildParamsInside::innerID.clear();
    ZorBuildParamsInside::platform.clear();
    ZorBuildParamsInside::language.clear();
    ZorBuildParamsInside::hasBanner = false;
    ZorBuildParamsInside::build_type.clear();
    ZorBuildParamsInside::_loaded = false;
    ZorProjectInfoInside::availableLanguages.clear();
    ZorProjectInfoInside::resolutions.clear();
    ZorProjectInfoInside::bannerMethod.clear();
    ZorProjectInfoInside::bannerPosition = {};
    ZorProjectInfoInside::orientation.clear();
    ZorProjectInfoInside::_loaded = false;
    ZorProjectInfoInside::customQualitySettings.clear();
    ZorProjectInfoInside::disableAutoInterstitial = false;
    ZorProjectInfoInside::startScreenOpacity = 0.95f;
    ZorProjectInfoInside::enableZorLoggerConsole.clear();
    ZorProjectInfoInside::debugModeForPlugins.clear();
}
} // namespace services
