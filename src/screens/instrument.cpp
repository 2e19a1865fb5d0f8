/*
 * Gives sound and behaviour to objects that already exist on a screen: each is looked up by name
 * and skipped if absent. Rows and one-shots are collected into lists while their components are
 * added, and the preset bank receives those lists at the end. Players, the stutter trigger and the
 * loader are linked to the bank's object rather than to its component, so they can be wired before
 * that component exists. Preset contents arrive through a callback that owns a share of one
 * library.
 */
#include "screens/instrument.h"

#include "pads/fill_amounter.h"
#include "pads/fx_b.h"
#include "pads/knob_caption.h"
#include "pads/loading_script.h"
#include "pads/names.h"
#include "pads/player.h"
#include "pads/preset_library.h"
#include "pads/preset_scr.h"
#include "pads/scr_button.h"
#include "pads/trigger_script.h"
#include "pads/voice.h"
#include "shell/texturer.h"

#include "engine/core/engine.h"
#include "engine/ui/ui.h"

#include <memory>
#include <string>
#include <vector>

namespace screens
{
namespace
{
namespace ui = engine::ui;

constexpr const char* rowLetters = "ABCDEF";
constexpr const char* theme = "textures/orange/";     // the theme switcher starts orange

// Resolves a name inside the starting theme's folder: "sync on" becomes "textures/orange/sync on".
std::shared_ptr<ui::Texture> texture (engine::Engine& eng, const std::string& name)
{
    return ui::loadTexture (eng, theme + name);
}

// A label that holds a localised text for the bank to read (the word before the preset's name,
// the presets' names): the screen's own if it has one, otherwise one made here that is never
// drawn.
engine::SceneObject& textHolder (engine::SceneObject& bank, const std::string& name, const std::string& key)
{
    // An object of that name without a label does not count; a separate holder is then made under
    // "PresetNames".
    if (auto* own = bank.findDeep (name); own != nullptr && own->getComponent<ui::Label>() != nullptr)
        return *own;
    // The first call that needs the container creates it, and later calls find it again.
    auto* holder = bank.find ("PresetNames");
    if (holder == nullptr)
        holder = &bank.createChild ("PresetNames");
    auto& o = holder->createChild (name);
    auto& label = o.addComponent<ui::Label>();
    label.setAlpha (0.0f);
    o.addComponent<ui::LocalizedText> (key);
    return o;
}

// Fills `rows` in the order A to F without gaps for missing rows: if C is absent, D takes index 2.
void attachRows (engine::Screen& screen, engine::SceneObject* bankObject, std::vector<engine::SceneObject*>& rows)
{
    auto& eng = *engine::Engine::current();
    for (int r = 0; r < 6; ++r)
    {
        const std::string letter (1, rowLetters[r]);
        auto* row = screen.find (letter);
        if (row == nullptr)
            continue;
        rows.push_back (row);
        // Loaded once per row and shared by its four pads.
        const auto on = texture (eng, "pad " + letter + " on");
        const auto off = texture (eng, "pad " + letter + " off");
        for (int l = 1; l <= 4; ++l)
        {
            // Pads count from 1, so row "B" holds "B1" to "B4".
            auto* pad = row->find (letter + std::to_string (l));
            if (pad == nullptr)
                continue;
            if (pad->getComponent<ui::TextureWidget>() == nullptr)
                pad->addComponent<ui::TextureWidget>();
            auto& b = pad->addComponent<pads::ScrButton>();
            b.OnTexture = on;
            b.OffTexture = off;
        }
        pads::addVoice (*row);
        row->addComponent<pads::Player>().preset = bankObject;
    }
}

// Like the rows, missing one-shots leave no gap in `shots`, so an index equals the number minus
// one just when all are present.
void attachOneShots (engine::Screen& screen, std::vector<engine::SceneObject*>& shots)
{
    auto& eng = *engine::Engine::current();
    const auto on = texture (eng, "oneshot on");
    const auto off = texture (eng, "oneshot off");
    for (int k = 1; k <= 12; ++k)
    {
        auto* shot = screen.find ("S" + std::to_string (k));
        if (shot == nullptr)
            continue;
        shots.push_back (shot);
        if (shot->getComponent<ui::TextureWidget>() == nullptr)
            shot->addComponent<ui::TextureWidget>();
        pads::addVoice (*shot);
        auto& fx = shot->addComponent<pads::fxB>();
        fx.OnTexture = on;
        fx.OffTexture = off;
        // Called last, once the voice and both textures are in place, so that whatever it reads
        // from them is already set.
        fx.Starter();
    }
}

void attachKnobs (engine::Screen& screen)
{
    for (int r = 0; r < 6; ++r)
        for (int l = 1; l <= 4; ++l)
        {
            const std::string padName = std::string (1, rowLetters[r]) + std::to_string (l);
            auto* knob = screen.find ("K_" + padName);
            if (knob == nullptr)
                continue;
            auto& k = knob->addComponent<pads::FillAmounter>();
            // The pad's name links the two: knob "K_B3" controls pad "B3".
            k.loops = screen.find (padName);
            k.knobtype = 0;
            k.default_value = 1.0f;
            // The lit track that the fill drawing fills is the knob's sprite the theme tints.
            for (auto* child : knob->children())
                if (child->tag() == "KrutilkaSlider")
                {
                    // The first tagged child wins; with none, `foreground` keeps its initial
                    // value.
                    k.foreground = child;
                    break;
                }
        }
}
} // namespace

void attachInstrument (engine::Screen& screen)
{
    auto& eng = *engine::Engine::current();

    // Until the settings loader picks the system's language, the texts are English.
    if (auto& l10n = ui::localization (eng); ! l10n.isSet())
        l10n.select ("EN");

    // This object is both the preset button and the home of the bank. It is handed out as a link
    // before the bank component is added to it near the end.
    auto* bankObject = screen.find (pads::name::presetButton);
    if (auto* root = screen.find (pads::name::uiRoot))
    {
        auto& loader = root->addComponent<pads::LoadingScript>();
        loader.Preset = bankObject;     // its `bunner` is linked where the banner's room is built
    }

    std::vector<engine::SceneObject*> rows, shots;
    attachRows (screen, bankObject, rows);
    attachOneShots (screen, shots);
    attachKnobs (screen);
    if (auto* caption = screen.find (pads::name::knobCaption))
        caption->addComponent<pads::KnobCaption>();

    if (auto* sync = screen.find ("SyncButton"))
    {
        if (sync->getComponent<ui::TextureWidget>() == nullptr)
            sync->addComponent<ui::TextureWidget>();
        auto& t = sync->addComponent<shell::Texturer>();
        t.on = texture (eng, "sync on");
        t.off = texture (eng, "sync off");
        sync->addComponent<pads::TriggerScript>().preset = bankObject;
    }

    // Without a preset button there is nowhere to put the bank; the rows, one-shots and knobs
    // wired above stay attached.
    if (bankObject == nullptr)
        return;
    auto& bank = bankObject->addComponent<pads::PresetScr>();
    bank.Preset = 0;
    bank.Obj_loops = rows;
    bank.Obj_shots = shots;
    bank.Obj_l = &textHolder (*bankObject, "PresetWord", "presetWord");
    // One index ties together the slot, the object and the text key: slot 0 uses "PresetName0" and
    // "preset0".
    for (int k = 0; k < pads::PresetScr::presetCount; ++k)
        bank.Obj_labels[(std::size_t) k] = &textHolder (*bankObject, "PresetName" + std::to_string (k), "preset" + std::to_string (k));
    // The callback's copy of the shared pointer keeps the library alive after this function
    // returns, for as long as the bank holds the callback.
    auto library = std::make_shared<pads::PresetLibrary> (eng.app().assetsDir / "presets");
    bank.fillPreset = [library] (pads::PresetScr& b, int pr) { library->fill (b, pr); };
}
} // namespace screens
