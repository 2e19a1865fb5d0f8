/*
 * Starts the app's services and then the app itself. Init claims the single instance and waits for
 * the project configuration; the first update after that runs LoadPlugin, which applies the
 * configuration, creates an object for each enabled plug-in on the list and calls StartApp.
 * StartApp opens the main screen and releases the callbacks that isInitPlugin collected. The
 * fields here are the source of the plug-ins' shared settings, which ThrowParams copies out every
 * frame. The functions in project_file read and edit the project file directly.
 */
#include "services/custom_resources_manager.h"

#include "services/custom_quality_setup.h"
#include "services/statora.h"
#include "services/zor_events.h"
#include "services/zor_files.h"
#include "services/zor_logger_console.h"
#include "services/zor_parse_json_config.h"

#include "engine/ui/ui.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace services
{
void CustomResourcesManager::awake()
{
    Init();
}


void CustomResourcesManager::Init()
{
    // A second bootstrap removes itself and registers nothing, so the first one's settings and
    // hooks stay in force.
    if (Instance != nullptr && Instance != this)
    {
        object().destroy();
        return;
    }
    Instance = this;
    object().dontDestroyOnLoad();
    ZorParseJsonConfig::CreateParser (engine());
    std::weak_ptr<int> me = alive;
    // The plug-ins are created on the first frame after the files are parsed (the start-up screen
    // may still be being built when they already are).
    ZorParseJsonConfig::isParseEnd ([this, me] {
        if (! me.expired())
            parsed = true;
    });
    pluginsNames += "ZorConfigsParser\n";
    // Tells the plug-ins to take their settings from the values that ThrowParams writes;
    // CustomQualitySetup, for one, reads ccCustomMode only when its flag is set.
    ZorLoggerConsole::customCodeEnable = true;
    ZorEvents::customCodeEnable = true;
    Statora::EventManager::customCodeEnable = true;
    CustomQualitySetup::customCodeEnable = true;
    Statora::EventManager::ccDebugMenuCallback.add ([this] { DebugMenuHandler(); }, me);
    Statora::EventManager::ccDebugMenuCloseCallback.add ([this] { DebugMenuCloseHandler(); }, me);
    ThrowParams();
    engine::ui::addGui (engine(), [this] (engine::ui::Gui& gui) {
        // The plug-ins are created later and may not be on the list at all, hence the checks of
        // Instance at every draw.
        if (enableStatora && statoraDebugMenu && Statora::EventManager::Instance != nullptr)
            Statora::EventManager::Instance->DrawDebugMenu (gui);
        if (enableZorEvents && zorEventsDebugMenu && ZorEvents::Instance != nullptr)
            ZorEvents::Instance->DrawDebugMenu (gui);
    }, &object());
}

void CustomResourcesManager::ThrowParams()
{
    Statora::EventManager::ccDebugMode = statoraDebugMode;
    Statora::EventManager::ccDebugMenu = statoraDebugMenu;
    ZorEvents::ccDebugMode = zorEventsDebugMode;
    ZorEvents::ccDebugMenu = zorEventsDebugMenu;
    ZorEvents::ccAutoInterstitial = zorEventsAutoInterstitial;
    ZorEvents::ccStartScreenOpacity = zorEventsStartScreenOpacity;
    ZorEvents::ccAutoPause = zorEventsAutoPause;
    ZorLoggerConsole::ccEnableConsole = enableLogConsole;
    ZorLoggerConsole::ccToggleKey = consoleToggleKey;
    ZorLoggerConsole::ccShakeAcceleration = consoleShakeAcceleration;
    CustomQualitySetup::ccCustomMode = cqsCustomMode;
}

void CustomResourcesManager::update()
{
    if (Instance != this)
        return;
    // Runs before the plug-ins exist and on every later frame, so a field changed at run time
    // reaches the shared settings without another call.
    ThrowParams();
    if (parsed && ! loaded)
    {
        // Set before the call, so that LoadPlugin is not tried again on the next frame if it
        // throws.
        loaded = true;
        LoadPlugin();
    }
}

void CustomResourcesManager::LoadPlugin()
{
    if (const auto project = ZorParseJsonConfig::GetZorProjectInfo())
    {
        zorEventsAutoInterstitial = ! project->disableAutoInterstitial;
        zorEventsStartScreenOpacity = project->startScreenOpacity;
        // An empty value leaves the field as it is; "True" switches the console on and any other
        // text switches it off.
        if (! project->enableZorLoggerConsole.empty())
            enableLogConsole = project->enableZorLoggerConsole == "True";
        // The list only switches debug modes on; a plug-in that is not named keeps the mode its
        // field had.
        for (const auto& entry : project->debugModeForPlugins)
        {
            if (entry == "ZorEvents")
                zorEventsDebugMode = true;
            else if (entry == "Statora")
                statoraDebugMode = true;
        }
    }
    // The plug-ins created below have to find the values just read, and the copy made earlier in
    // this frame is older.
    ThrowParams();

    // The plug-in list: the text resources under "CustomCode", by file name (only the names count).
    classes.clear();
    const auto folder = engine().resources().root() / CUSTOM_ITEM_PATH;
    std::error_code ec;
    // A folder that cannot be opened gives an empty list instead of an exception, as the error
    // goes to ec, and the app still starts.
    for (const auto& entry : std::filesystem::directory_iterator (folder, ec))
        if (entry.is_regular_file (ec) && entry.path().extension() == ".txt")
            classes.push_back (entry.path().stem().string());
    // Directory order is unspecified; sorting fixes the order of creation, for example
    // CustomQualitySetup, EventManager, ZorEvents, ZorLoggerConsole.
    std::sort (classes.begin(), classes.end());

    for (const auto& name : classes)
    {
        // A plug-in that throws is logged and the others are still created. Its name is then
        // missing from pluginsNames, as that is added last.
        try
        {
            if (name == "ZorEvents" && enableZorEvents)
            {
                auto& o = engine().createObject (ZorEvents::objectName);
                o.dontDestroyOnLoad();
                o.addComponent<ZorEvents>();
                zorEventsGO = &o;
                pluginsNames += "ZorEvents\n";
            }
            else if (name == "ZorLoggerConsole" && enableZorLogger)
            {
                auto& o = engine().createObject ("ZorLogger");
                o.dontDestroyOnLoad();
                o.addComponent<ZorLoggerConsole>();
                pluginsNames += "ZorLogger\n";
            }
            else if (name == "CustomQualitySetup" && enableCustomQualitySetup)
            {
                auto& o = engine().createObject (CustomQualitySetup::objectName);
                o.dontDestroyOnLoad();
                o.addComponent<CustomQualitySetup>();
                pluginsNames += "CustomQualitySetup\n";
            }
            else if (name == "EventManager" && enableStatora)
            {
                auto& o = engine().createObject (Statora::EventManager::objectName);
                o.dontDestroyOnLoad();
                o.addComponent<Statora::EventManager>();
                pluginsNames += "Statora\n";
            }
        }
        catch (const std::exception& e)
        {
            zorLogger.LogException (e);
        }
    }
    zorLogger.Log ("Starts with plugins:\n" + pluginsNames);
    if (! isLoadScript)
    {
        isLoadScript = true;
        StartApp();
    }
}

void CustomResourcesManager::StartApp()
{
    // Only the start-up screen is replaced; if the bootstrap runs in another screen, that screen
    // stays.
    if (engine().screen().name() == nameScene)
        engine().loadScreen (1);
    // The flag first: a callback that registers while EndInit is raised runs at once.
    isInit = true;
    EndInit.raise();
    // Each waiting callback runs once; those that come later are run by isInitPlugin itself.
    EndInit.clear();
}

void CustomResourcesManager::isInitPlugin (std::function<void()> callback)
{
    if (isInit)
        callback();
    else
        EndInit.add (std::move (callback));
}

void CustomResourcesManager::OnApplicationInactive()
{
    ZorEvents::OnApplicationInactive();
}

void CustomResourcesManager::onDestroy()
{
    // The debug-menu hooks hang on this component's lifetime and go with it. The start-up state
    // goes with the live bootstrap (its engine is ending): another engine in this process starts
    // from the beginning.
    if (Instance != this)
        return;
    resetForTests();
    ZorLoggerConsole::customCodeEnable = false;
    ZorEvents::customCodeEnable = false;
    Statora::EventManager::customCodeEnable = false;
    CustomQualitySetup::customCodeEnable = false;
}

//==================================================================================================
namespace
{
std::filesystem::path projectFile (engine::Engine& e)
{
    return e.app().streamingAssetsDir / ZorParseJsonConfig::projectFileName;
}

// The project file as a JSON object; null when the file is not one. A missing file throws.
nlohmann::json readProject (engine::Engine& e)
{
    std::ifstream in (projectFile (e), std::ios::binary);
    if (! in)
        throw std::runtime_error ("Could not find file \"" + projectFile (e).string() + "\"");
    std::stringstream text;
    text << in.rdbuf();
    auto j = nlohmann::json::parse (text.str(), nullptr, false);
    return j.is_object() ? j : nlohmann::json();
}

void writeProject (engine::Engine& e, const nlohmann::json& j)
{
    writeFileAtomically (projectFile (e), j.dump (2));
}
} // namespace

namespace project_file
{
bool read (engine::Engine& e, Flags& f)
{
    const auto j = readProject (e);
    if (j.is_null())
        return false;
    const auto a = j.find ("disable_auto_interstitial");
    // The file stores the opposite flag: disable_auto_interstitial true gives autoInterstitial
    // false, and a missing or non-boolean entry gives true.
    f.autoInterstitial = a == j.end() || ! a->is_boolean() ? true : ! a->get<bool>();
    f.startScreenOpacity = 0.95f;
    if (const auto o = j.find ("start_screen_opacity"); o != j.end() && o->is_number() && std::isfinite (o->get<double>()))
        f.startScreenOpacity = o->get<float>();
    f.enableConsole = false;
    if (const auto c = j.find ("enable_zorlogger_console"); c != j.end() && c->is_boolean())
        f.enableConsole = c->get<bool>();
    if (const auto d = j.find ("debug_mode_for_plugins"); d != j.end() && d->is_array())
        for (const auto& entry : *d)
        {
            // An entry that is not a string compares unequal and is ignored. The result is added
            // to what f already holds, unlike the three fields above, which are set anew.
            f.zorEventsDebug |= entry == "ZorEvents";
            f.statoraDebug |= entry == "Statora";
        }
    return true;
}

bool writeAutoInterstitial (engine::Engine& e, bool autoInterstitial)
{
    // Reads the whole file and changes one key, so the other settings survive the write.
    auto j = readProject (e);
    if (j.is_null())
        return false;
    j["disable_auto_interstitial"] = ! autoInterstitial;
    writeProject (e, j);
    return true;
}

bool writeStartScreenOpacity (engine::Engine& e, float opacity)
{
    auto j = readProject (e);
    if (j.is_null())
        return false;
    // Two decimals keep float noise out of the file: 0.95f is about 0.94999999 as a double, times
    // 100 it rounds to 95, and 0.95 is written.
    j["start_screen_opacity"] = std::round (static_cast<double> (opacity) * 100.0) / 100.0;
    writeProject (e, j);
    return true;
}
} // namespace project_file

void CustomResourcesManager::GetZorProjectFlags()
{
    project_file::Flags f;
    if (! project_file::read (engine(), f))
        return;
    zorEventsAutoInterstitial = f.autoInterstitial;
    zorEventsStartScreenOpacity = f.startScreenOpacity;
    // A console flag that is false leaves both fields alone, so a console switched on in the
    // fields stays on.
    if (f.enableConsole)
        enableZorLogger = enableLogConsole = true;
    zorEventsDebugMode |= f.zorEventsDebug;
    statoraDebugMode |= f.statoraDebug;
}

void CustomResourcesManager::SetAutoIntFlag()
{
    project_file::writeAutoInterstitial (engine(), zorEventsAutoInterstitial);
}

void CustomResourcesManager::SetStartScreenOpacity()
{
    project_file::writeStartScreenOpacity (engine(), zorEventsStartScreenOpacity);
}

void CustomResourcesManager::resetForTests()
{
    Instance = nullptr;
    isInit = isLoadScript = false;
    EndInit.clear();
}
} // namespace services
