#include "screens/screens.h"
#include "screens/main_screen.h"

#include "screens/effects.h"
#include "screens/clock_face.h"
#include "screens/device_notice.h"
#include "screens/failure_notices.h"
#include "screens/instrument.h"
#include "screens/key_map.h"
#include "screens/piano.h"
#include "screens/mic.h"
#include "screens/recording.h"
#include "screens/skins.h"
#include "screens/tracks.h"

#include "engine/core/engine.h"
#include "services/zor_logger_console.h"
#include "services/zor_parse_json_config.h"

#include <memory>

namespace screens
{
namespace
{
// Until the service bootstrap takes over the start-up screen, it reads the configuration files
// (an invalid one makes the app quit with its message), starts the log console as the project
// file says, and then opens the main screen.
class OpenMainScreen final : public engine::Component
{
    void awake() override
    {
        services::ZorParseJsonConfig::CreateParser (engine());
        services::ZorParseJsonConfig::isParseEnd ([r = ready] { *r = true; });
    }
    void update() override
    {
        if (! *ready || opened)
            return;
        opened = true;
        if (services::ZorLoggerConsole::Instance == nullptr)
        {
            // As the bootstrap does: the console takes its switch from the project file.
            const auto project = services::ZorParseJsonConfig::GetZorProjectInfo();
            services::ZorLoggerConsole::customCodeEnable = true;
            services::ZorLoggerConsole::ccEnableConsole = project && project->enableZorLoggerConsole == "True";
            engine().createObject ("ZorLogger").addComponent<services::ZorLoggerConsole>();
        }
        engine().loadScreen (1);
    }
    std::shared_ptr<bool> ready = std::make_shared<bool> (false);
    bool opened = false;
};
} // namespace

void registerScreens (engine::Engine& engine)
{
    engine.registerScreen (startupScreenName, 0, [] (engine::Screen& s) {
        s.createObject (startupScreenName).addComponent<OpenMainScreen>();
    });
    engine.registerScreen (mainScreenName, 1, [] (engine::Screen& s) {
        buildMainScreen (s);
        attachInstrument (s);
        attachPiano (s);
        attachEffects (s);
        attachRecording (s);
        attachTracks (s);
        attachMic (s);
        attachKeyMap (s);
        attachClockFace (s);
        attachDeviceNotice (s);
        attachFailureNotices (s);
        attachSkins (s);
    });
}
} // namespace screens
