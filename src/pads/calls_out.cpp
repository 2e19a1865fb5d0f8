/*
 * Passes two requests on as engine messages, so the pad code needs none of the receivers' types. A
 * null or destroyed receiver is skipped.
 */
#include "pads/calls_out.h"

#include "pads/fx_b.h"
#include "pads/names.h"
#include "pads/player.h"
#include "pads/preset_scr.h"
#include "pads/voice.h"

#include "engine/core/engine.h"

namespace pads::calls_out
{
void pianoToFirstSet (engine::SceneObject* switcher)
{
    if (switcher != nullptr && ! switcher->isDestroyed())
        switcher->receive (pianoFirstSetMessage, {});
}

void pauserAllStop (engine::SceneObject* pauser, PresetScr& bank)
{
    // When the controller answers, setting bank.pause is left to it. The fallback also runs for an
    // object that does not answer.
    if (pauser != nullptr && ! pauser->isDestroyed() && pauser->receive (pauserAllStopMessage, {}))
        return;
    auto& eng = bank.engine();
    engine::audio::CommandBatch batch;
    for (auto* row : eng.findWithTag (tag::rows))
        if (auto* v = voiceOf (*row))
            v->pause();
    for (auto* shot : eng.findWithTag (tag::oneShots))
        if (auto* pad = shot->getComponent<fxB>())
            pad->Stop();
    bank.pause = true;
}
} // namespace pads::calls_out
