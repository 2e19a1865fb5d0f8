#include "screens/screens.h"
#include "screens/main_screen.h"

#include "screens/effects.h"
#include "screens/instrument.h"
#include "screens/piano.h"
#include "screens/recording.h"
#include "screens/tracks.h"

#include "engine/core/engine.h"

namespace screens
{
namespace
{
// Until the service bootstrap takes over the start-up screen, it only opens the main screen on
// its first frame.
class OpenMainScreen final : public engine::Component
{
    void update() override
    {
        if (! opened)
        {
            opened = true;
            engine().loadScreen (1);
        }
    }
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
    });
}
} // namespace screens
