#include "pads/trigger_script.h"

#include "pads/names.h"
#include "pads/player.h"
#include "pads/preset_scr.h"
#include "pads/voice.h"
#include "shell/texturer.h"

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "services/statora.h"

#include <vector>

namespace pads
{
void TriggerScript::start()
{
    engine().settings().setInt (key::sync, 0);
}

void TriggerScript::onPress (bool pressed)
{
    if (pressed)
    {
        engine().settings().setInt (key::sync, 1);
        Statora::EventManager::ButtonClick ("bSync");
    }
    else
    {
        engine().settings().setInt (key::sync, 0);
    }
}

void TriggerScript::update()
{
    auto* texturer = object().getComponent<shell::Texturer>();
    const bool held = engine().settings().getInt (key::sync) == 1;
    if (held)
    {
        auto* bank = preset != nullptr ? preset->getComponent<PresetScr>() : nullptr;
        // Every jump of this frame and the clock's reset reach the audio at the same frame.
        engine::audio::CommandBatch batch;
        bool jumped = false;
        auto jumpBack = [&jumped] (engine::SceneObject& o) {
            auto* v = voiceOf (o);
            if (v == nullptr || v->position() <= repeatLength)
                return false;
            v->setPosition (0.0);
            jumped = true;
            return true;
        };
        const auto rows = engine().findWithTag (tag::rows);
        std::vector<bool> rowJumped;
        for (auto* row : rows)
            rowJumped.push_back (jumpBack (*row));
        for (auto* top : engine().findWithTag (tag::topPads))
            if (top->name() != name::neverStuttered)
                jumpBack (*top);
        if (jumped && bank != nullptr)
        {
            bank->resetClock();
            // A playing row that has not passed 0.2 s (it started in this very frame, or its
            // loop is shorter than the cycle) jumps too, or it would leave the clock's phase.
            for (std::size_t i = 0; i < rows.size(); ++i)
                if (auto* p = rows[i]->getComponent<Player>(); p != nullptr && p->isPlaying && ! rowJumped[i])
                    if (auto* v = voiceOf (*rows[i]))
                        v->setPosition (0.0);
        }
    }
    if (texturer == nullptr)
        return;
    if (held && texturer->shown() != texturer->on)
        texturer->On();
    else if (! held && texturer->shown() != texturer->off)
        texturer->Off();
}
} // namespace pads
