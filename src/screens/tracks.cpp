#include "screens/tracks.h"

#include "engine/core/engine.h"
#include "shell/back_button.h"
#include "shell/messenger.h"

namespace screens
{
void attachTracks (engine::Screen& screen)
{
    if (auto* root = screen.find ("UI Root"))
        root->addComponent<shell::BackButton>();

    if (auto* overlay = screen.find (shell::name::messenger))
    {
        auto& m = overlay->addComponent<shell::Messenger>();
        m.message = overlay->find ("Message");
    }
}
} // namespace screens
