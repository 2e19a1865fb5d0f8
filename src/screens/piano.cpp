/*
 * Connects the piano's sliders, keyboard, help labels and set switcher to objects found by name on
 * a built screen. The sliders are set up first, and the same two pointers are then handed to the
 * keyboard, which also receives its textures and startup sounds. The switcher gets three further
 * sound sets and a pointer to the keyboard's object, and the preset bank finally gets a pointer to
 * the switcher. An object that is not found is skipped, so a partial screen still gets the rest.
 */
#include "screens/piano.h"

#include "piano/changepiano.h"
#include "piano/key_help.h"
#include "piano/key_table.h"
#include "piano/mute_look.h"
#include "piano/keyboard.h"
#include "piano/names.h"
#include "pads/names.h"
#include "pads/preset_scr.h"
#include "pads/slider_main_script.h"

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/ui/ui.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace screens
{
namespace
{
namespace ui = engine::ui;
namespace audio = engine::audio;
using engine::SceneObject;

constexpr const char* theme = "textures/orange/";     // the theme switcher starts orange

// The twelve sounds of a factory folder ("piano/set1" …), 01.wav … 12.wav. A file that does not
// load leaves its place empty (that key is silent) and is named in the log.
std::vector<audio::ClipPtr> loadSet (engine::Engine& eng, const std::string& folder)
{
    // Position in the vector decides the key: i = 3 reads "03.wav" and lands at index 2.
    std::vector<audio::ClipPtr> set;
    for (int i = 1; i <= piano::keyCount; ++i)
    {
        char file[16];
        std::snprintf (file, sizeof (file), "%02d.wav", i);
        const auto path = eng.app().assetsDir / folder / file;
        auto r = audio::loadClipNow (path.string());
        if (r.clip == nullptr)
            engine::log().warning ("Piano sound " + path.string() + " could not be loaded ("
                                   + (r.error.empty() ? std::string ("no clip") : r.error) + ")");
        // A null clip is pushed too. Skipping it would shift later sounds down one key, so that a
        // missing 05.wav would put 06.wav at index 4.
        set.push_back (std::move (r.clip));
    }
    return set;
}

// Either pointer may be null, in which case that slider is left out and the other is still set up.
void attachSliders (engine::Engine& eng, SceneObject* volume, SceneObject* pitch)
{
    if (volume != nullptr)
    {
        auto& s = volume->addComponent<pads::SliderMainScript>();
        s.isMute = true;
        s.Tex_mute_off = ui::loadTexture (eng, std::string (theme) + "mute off");
        s.SaveName = "KeyVolume";
        if (auto* b = volume->find (pads::SliderMainScript::buttonName))
        {
            // The button is lit while the piano is muted.
            b->addComponent<pads::SliderButtonScript>().Tex_on = ui::loadTexture (eng, std::string (theme) + "mute on");
            b->addComponent<piano::MuteButtonLook>();
        }
    }
    if (pitch != nullptr)
    {
        // One octave down at the bottom, as recorded in the middle, one octave up at the top:
        // never 0 or below.
        auto& s = pitch->addComponent<pads::SliderMainScript>();
        s.isMute = false;
        // These values act as playback factors: 0.5 halves the frequency, 1.0 leaves it unchanged
        // and 2.0 doubles it. A factor of 0 would have no usable pitch, so keep the minimum
        // positive.
        s.V_other_value = 0.5f;
        s.V_other_min = 0.5f;
        s.V_other_midle = 1.0f;
        s.V_other_max = 2.0f;
        s.SaveName = "KeyPitch";
        if (auto* b = pitch->find (pads::SliderMainScript::buttonName))
            b->addComponent<pads::SliderButtonScript>();
    }
}
} // namespace

void attachPiano (engine::Screen& screen)
{
    // The current engine is dereferenced unchecked, so one must exist before this call.
    auto& eng = *engine::Engine::current();
    // A new main screen (or a second engine in the same process) starts at set 1.
    piano::changepiano::currentNumber = 1;

    auto* volume = screen.find ("VolumeSlider");
    auto* pitch = screen.find ("PitchSlider");
    attachSliders (eng, volume, pitch);

    auto* board = screen.find ("12Keys");
    if (board != nullptr)
    {
        auto tex = [&] (const char* n) { return ui::loadTexture (eng, std::string (theme) + n); };
        auto& k = board->addComponent<piano::A12KeysScr>();
        k.Tex_white_left_off = tex ("key white left off");
        k.Tex_white_left_on = tex ("key white left on");
        k.Tex_white_middle_off = tex ("key white middle off");
        k.Tex_white_middle_on = tex ("key white middle on");
        k.Tex_white_right_off = tex ("key white right off");
        k.Tex_white_right_on = tex ("key white right on");
        k.Tex_black_off = tex ("key black off");
        k.Tex_black_on = tex ("key black on");
        const auto startup = loadSet (eng, "piano/startup");
        // Both sizes bound the copy, so a change to either the key array or the loaded set cannot
        // cause an index past the end.
        for (std::size_t i = 0; i < k.Keys_sounds.size() && i < startup.size(); ++i)
            k.Keys_sounds[i] = startup[i];
        // Either slider may be null here, since the lookups above are not checked before being
        // passed on.
        k.VolumeSlider = volume;
        k.PitchSlider = pitch;
        if (auto* first = board->findDeep (piano::name::firstVoice))
        {
            first->addComponent<audio::AudioSource>();
            first->addComponent<piano::A12KeysSounderScr>();
        }
        // Children without a Label component, such as a background, are passed over.
        if (auto* help = board->find (piano::name::helpPanel))
            for (auto* label : help->children())
                if (label->getComponent<ui::Label>() != nullptr)
                    label->addComponent<piano::keyLabelScr>();
    }

    if (auto* helpButton = screen.find ("KeyHelpButton"))
        helpButton->addComponent<piano::KeyHelpScr>();

    auto* switcher = screen.find ("PianoPresetButton");
    if (switcher != nullptr)
    {
        auto& c = switcher->addComponent<piano::changepiano>();
        c.LabelOfNumber = switcher->find ("Label");
        // This is the object carrying A12KeysScr, not the component itself, and it is null if
        // "12Keys" was not found.
        c.A12Keys_prefab = board;
        // The three sets are loaded up front, 36 files at twelve per set, so attaching the piano
        // includes that loading time.
        c.Clip_piano1_0 = loadSet (eng, "piano/set1");
        c.Clip_piano2_0 = loadSet (eng, "piano/set2");
        c.Clip_piano3_0 = loadSet (eng, "piano/set3");
    }
    // Runs after the switcher is set up and needs the bank's PresetScr to be attached already;
    // without it the link is skipped. A missing switcher is passed on as null.
    if (auto* bankObject = screen.find (pads::name::presetButton))
        if (auto* bank = bankObject->getComponent<pads::PresetScr>())
            bank->ChangePianoPreset = switcher;
}
} // namespace screens
