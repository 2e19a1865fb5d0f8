#include "screens/tracks.h"

#include "engine/core/engine.h"
#include "engine/ui/ui.h"
#include "pads/voice.h"
#include "shell/back_button.h"
#include "shell/messenger.h"
#include "tracks/file_dialog_template.h"
#include "tracks/i_tunes.h"

namespace screens
{
namespace
{
constexpr const char* trackPads[] = { "L1", "L2" };
constexpr const char* dialogRootName = "DialogRoot";
} // namespace

void attachTracks (engine::Screen& screen)
{
    auto& eng = *engine::Engine::current();
    if (auto* root = screen.find ("UI Root"))
        root->addComponent<shell::BackButton>();

    shell::Messenger* messenger = nullptr;
    if (auto* overlay = screen.find (shell::name::messenger))
    {
        messenger = &overlay->addComponent<shell::Messenger>();
        messenger->message = overlay->find ("Message");
    }

    // The file browsers open under their own root, over the screen's overlays.
    engine::SceneObject* dialogRoot = screen.find (dialogRootName);
    if (dialogRoot == nullptr)
        if (auto* parent = screen.find ("UnscrollObjects"))
            dialogRoot = &parent->createChild (dialogRootName);

    // A file browser opened later takes the art of the theme shown then ("skin" 1: green).
    const auto art = tracks::loadDialogArt (eng, "orange");
    const auto greenArt = tracks::loadDialogArt (eng, "green");
    for (const char* name : trackPads)
    {
        auto* pad = screen.find (name);
        if (pad == nullptr)
            continue;
        pads::addVoice (*pad);
        auto& t = pad->addComponent<tracks::iTunes>();
        t.FadeMessanger = messenger;
        t.dialog_root = dialogRoot;
        t.fileDialog_prefab = [art, greenArt] (engine::Engine& e) -> engine::SceneObject& {
            return tracks::buildFileDialog (e, e.settings().getInt ("skin") == 1 ? greenArt : art);
        };
        // The loaded pad's face over the empty-pad icon, under the progress bar and the caption.
        t.Tex_on = engine::ui::loadTexture (eng, "textures/orange/track pad on");
        t.Tex_off = engine::ui::loadTexture (eng, "textures/orange/track pad off");
        auto& faceObject = pad->createChild ("Face");
        auto& fw = faceObject.addComponent<engine::ui::TextureWidget>();
        fw.setTexture (t.Tex_off);
        if (auto* w = engine::ui::widgetOf (*pad))
        {
            fw.setSize (w->width(), w->height());
            fw.depth = w->depth;
        }
        fw.setAlpha (0.0f);
        t.face = &faceObject;
    }
}
} // namespace screens
