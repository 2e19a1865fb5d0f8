#include "screens/screens.h"
#include "screens/main_screen.h"

#include "screens/effects.h"
#include "screens/clock_face.h"
#include "screens/device_notice.h"
#include "screens/failure_notices.h"
#include "screens/hooks.h"
#include "screens/follow_us.h"
#include "screens/instrument.h"
#include "screens/key_map.h"
#include "screens/piano.h"
#include "screens/mic.h"
#include "screens/pause.h"
#include "screens/recording.h"
#include "screens/skins.h"
#include "screens/tour.h"
#include "screens/tracks.h"
#include "screens/visualizer.h"

#include "engine/core/engine.h"
#include "services/custom_resources_manager.h"

#include <memory>

namespace screens
{
void registerScreens (engine::Engine& engine)
{
    engine.registerScreen (startupScreenName, 0, [] (engine::Screen& s) {
        // The service bootstrap reads the configuration (an invalid one makes the app quit with
        // its message), starts the plug-ins of the build's list and opens the main screen. Ads
        // pause the app while they cover it.
        auto& bootstrap = s.createObject (startupScreenName).addComponent<services::CustomResourcesManager>();
        bootstrap.zorEventsAutoPause = true;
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
        attachPause (s);
        attachVisualizer (s);
        attachTour (s);
        attachSkins (s);
        attachHooks (s);
        attachFollowUs (s);
    });
}
} // namespace screens
