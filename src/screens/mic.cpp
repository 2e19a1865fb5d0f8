#include "screens/mic.h"

#include "screens/main_screen.h"

#include "engine/core/engine.h"
#include "engine/ui/ui.h"
#include "mic/go_mic.h"
#include "mic/microphoner.h"
#include "mic/sampler.h"
#include "pads/voice.h"

#include <string>

namespace screens
{
namespace
{
namespace ui = engine::ui;

constexpr const char* theme = "textures/orange/";     // the theme switcher starts orange
constexpr int samplerPads = 4;

std::shared_ptr<ui::Texture> texture (engine::Engine& eng, const std::string& name)
{
    return ui::loadTexture (eng, theme + name);
}
} // namespace

void attachMic (engine::Screen& screen)
{
    auto& eng = *engine::Engine::current();
    // The microphone pads: the top pads whose names begin with "M". Their voices are made here,
    // before the effect chain starts and routes every top pad.
    engine::SceneObject* topRow = screen.find ("TopPads");
    if (topRow != nullptr)
        for (auto* pad : topRow->children())
        {
            if (pad->tag() != names::topPadTag || pad->name().empty() || pad->name()[0] != 'M')
                continue;
            auto& go = pad->addComponent<mic::goMic>();
            go.OnTexture = texture (eng, "mic pad on");
            go.OffTexture = texture (eng, "mic pad off");
            pad->addComponent<mic::Microphoner>();
        }

    auto* samplerObject = screen.find ("SamplerPads");
    if (samplerObject == nullptr)
        return;
    auto& sampler = samplerObject->addComponent<mic::LAFM_MainScr>();
    // The capture ends by itself once the input has been loud and falls quiet again, so the sample
    // holds the sound without the room's noise after it.
    sampler.record_on_treshold = true;
    const auto on = texture (eng, "sampler pad on");
    const auto off = texture (eng, "sampler pad off");
    for (int i = 1; i <= samplerPads; ++i)
    {
        auto* pad = samplerObject->find ("Sampler" + std::to_string (i));
        if (pad == nullptr)
            continue;
        auto& button = pad->addComponent<mic::LAFM_ButtonSample>();
        button.Obj_LAFM = samplerObject;
        button.OnTexture = on;
        button.OffTexture = off;
        // Not a pad the effect chain routes; its sound joins the pads in the main group.
        pads::addVoice (*pad).setGroup (engine::audio::Group::main);
    }
}
} // namespace screens
