#include "pads/preset_scr.h"

#include "pads/calls_out.h"
#include "pads/fx_b.h"
#include "pads/loading_script.h"
#include "pads/names.h"
#include "pads/player.h"
#include "pads/voice.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/ui/ui.h"
#include "services/statora.h"

namespace pads
{
namespace
{
engine::audio::LoopClock& loopClock()
{
    return engine::audio::AudioSystem::instance().clock();
}

// A label's text as it reads now; a localised label is refreshed first, since the order in which
// the screen's components start is not fixed.
std::string labelText (engine::SceneObject* o)
{
    if (o == nullptr)
        return {};
    if (auto* l10n = o->getComponent<engine::ui::LocalizedText>())
        l10n->refresh();
    auto* label = o->getComponent<engine::ui::Label>();
    return label != nullptr ? label->text() : std::string {};
}
} // namespace

double PresetScr::tau() const
{
    return loopClock().position();
}

void PresetScr::resetClock()
{
    loopClock().reset();
}

PresetScr::LoopTable& PresetScr::loopsOf (int pr)
{
    LoopTable* tables[presetCount] = { &Clip_loops_0, &Clip_loops_1, &Clip_loops_2, &Clip_loops_3,
                                       &Clip_loops_4, &Clip_loops_5, &Clip_loops_6, &Clip_loops_7 };
    return *tables[pr];
}

PresetScr::ShotTable& PresetScr::shotsOf (int pr)
{
    ShotTable* tables[presetCount] = { &Clip_shots_0, &Clip_shots_1, &Clip_shots_2, &Clip_shots_3,
                                       &Clip_shots_4, &Clip_shots_5, &Clip_shots_6, &Clip_shots_7 };
    return *tables[pr];
}

void PresetScr::start()
{
    auto& s = engine().settings();
    s.setInt (key::toPause, 0);
    s.setInt (key::preset, Preset);
    LoadPreset (Preset);
    pause = false;
    // The clock outlives screens: take it over in a known state.
    loopClock().setPaused (pause);
    clockPaused = pause;
}

void PresetScr::onPress (bool pressed)
{
    if (pressed)
        presser();
}

void PresetScr::presser()
{
    auto& s = engine().settings();
    // A stored value outside 0 … 7 (a hand-edited store, a script) is a bad value: logged, and
    // stepped on as (value + 1) mod 8 in a wider type, so that the top of the range cannot
    // overflow (it steps to 0, as 7 does).
    const int stored = s.getInt (key::preset);
    if (stored < 0 || stored >= presetCount)
        engine::log().warning ("PresetScr: \"preset\" held " + std::to_string (stored) + ", not a preset (0 to 7)");
    s.setInt (key::preset, static_cast<int> ((static_cast<long long> (stored) + 1) % presetCount));
}

void PresetScr::LoadPreset (int pr)
{
    Statora::EventManager::ButtonClick ("bPreset");
    ResetName();

    if (pr >= 0 && pr < presetCount)
    {
        if (fillPreset)
            fillPreset (*this, pr);
        Clip_loops = &loopsOf (pr);
        Clip_shots = &shotsOf (pr);
    }

    // From here on every change reaches the audio at the same frame: the new clips, the clock's
    // length and reset, and the restarted rows. (Loading the files above stays outside.)
    engine::audio::CommandBatch batch;

    calls_out::pianoToFirstSet (ChangePianoPreset);

    const auto& first = (*Clip_loops)[0];
    T = first != nullptr ? (float) first->lengthSeconds() : 0.0f;
    // The clock's cycle is the clip's exact length in its own frames, not the rounded T.
    loopClock().setLoop (first.get());

    for (int i = 0; i < rowCount && i < (int) Obj_loops.size(); ++i)
    {
        auto* rowObject = Obj_loops[(std::size_t) i];
        auto* row = rowObject != nullptr ? rowObject->getComponent<Player>() : nullptr;
        if (row == nullptr)
            continue;
        for (int j = 0; j < loopsPerRow; ++j)
            row->ac[(std::size_t) j] = (*Clip_loops)[(std::size_t) (i * loopsPerRow + j)];
        if (auto* v = row->voice())
            v->setClip (row->num >= 0 && row->num < loopsPerRow ? row->ac[(std::size_t) row->num] : nullptr);
    }

    // A sounding one-shot fades out on its new clip (the voice crossfades); one pressed together
    // with this load (in the same frame or fixed step) plays its new clip from the start, so the
    // press is never lost.
    for (int k = 0; k < shotCount && k < (int) Obj_shots.size(); ++k)
        if (auto* o = Obj_shots[(std::size_t) k])
            if (auto* v = voiceOf (*o))
            {
                v->setClip ((*Clip_shots)[(std::size_t) k]);
                if (auto* shot = o->getComponent<fxB>(); shot != nullptr && shot->pressedThisStep())
                    v->play();
            }

    if (auto* root = engine().find (name::uiRoot))
        if (auto* loader = root->getComponent<LoadingScript>())
            loader->startup();

    resetClock();

    // Every playing row restarts in phase with the clock that has just been set to 0. The rows
    // are served here rather than on their next fixed step so that the restarts and the reset
    // land together whatever order the fixed step calls the bank and the rows in.
    for (auto* o : engine().findWithTag (tag::rows))
        if (auto* row = o->getComponent<Player>(); row != nullptr && row->isPlaying)
        {
            row->AudioStarter();
            row->serveStart();
        }
}

void PresetScr::ResetName()
{
    auto* label = object().find (name::presetLabel);
    auto* text = label != nullptr ? label->getComponent<engine::ui::Label>() : nullptr;
    if (text == nullptr)
        return;
    // A requested preset outside 0 … 7 has no name of its own.
    auto* nameLabel = Preset >= 0 && Preset < presetCount ? Obj_labels[(std::size_t) Preset] : nullptr;
    text->setText (labelText (Obj_l) + ": " + labelText (nameLabel));
}

void PresetScr::Synch()
{
    engine::audio::CommandBatch batch;
    for (auto* o : Obj_loops)
        if (auto* v = o != nullptr ? voiceOf (*o) : nullptr; v != nullptr && v->isPlaying())
            v->play();      // a playing voice restarts from its beginning
}

void PresetScr::followPause()
{
    if (pause != clockPaused)
    {
        loopClock().setPaused (pause);
        clockPaused = pause;
    }
}

void PresetScr::fixedUpdate()
{
    // The clock itself advances on the audio thread; here it only follows `pause`.
    followPause();

    auto& s = engine().settings();
    if (const int requested = s.getInt (key::preset); requested != Preset)
    {
        if (requested < 0 || requested >= presetCount)
            engine::log().warning ("PresetScr: \"preset\" holds " + std::to_string (requested)
                                   + ", not a preset (0 to 7); the clips stay as they are");
        Preset = requested;
        LoadPreset (Preset);
    }

    if (s.getInt (key::toPause) == 1)
    {
        calls_out::pauserAllStop (pauser, *this);
        s.setInt (key::toPause, 0);
        engine::log().info ("TO PAUSE");
    }
    followPause();
}

void PresetScr::onApplicationPause (bool paused)
{
    // Going to the background neither stops the clock nor a voice.
    if (paused && ! pause)
        engine::log().info ("PresetScr: the app went to the background while playing");
}
} // namespace pads
