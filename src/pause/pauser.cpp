/*
 * Freezes and resumes the whole performance. AllStop() records what was playing or recording, then
 * pauses the voices and the loop clock in one command batch; AllGo() reads those records to bring
 * back the rows, the top pads and the mix recording. The `isPaused` flag makes the two calls
 * alternate, so a saved state is used once per pause. The overlay's alpha follows the same flag, 1
 * while paused and 0 while running.
 */
#include "pause/pauser.h"

#include "mic/go_mic.h"
#include "pads/calls_out.h"
#include "pads/names.h"
#include "pads/player.h"
#include "pads/preset_scr.h"
#include "pads/voice.h"
#include "recording/audio_listener_recorder.h"
#include "recording/names.h"

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/ui/ui.h"

#include <string>

namespace pausing
{
namespace
{
constexpr const char* cameraName = "Main Camera";      // carries the mix recorder
constexpr const char* oneShotTag = "fx";
} // namespace

void pauser::awake()
{
    object().onMessage (pads::calls_out::pauserAllStopMessage, [this] (const std::string&) { AllStop(); });
}

void pauser::onClick()
{
    AllGo();
}

void pauser::toPause()
{
    engine().settings().setInt (pads::key::toPause, 1);
}

void pauser::AllStop()
{
    // A second pause would save the paused states over the playing ones and lose the recording.
    if (isPaused)
        return;
    isPaused = true;
    auto& eng = engine();
    engine::ui::setAlpha (object(), 1.0f);
    auto* bank = timer != nullptr ? timer->getComponent<pads::PresetScr>() : nullptr;
    if (bank != nullptr)
        bank->pause = true;

    auto* recorder = eng.find (cameraName) != nullptr ? eng.find (cameraName)->getComponent<recording::AudioListenerRecorder>() : nullptr;
    // Read before the flag is cleared below; the other way round `forrec` would be false every
    // time and AllGo() would never resume the recording.
    forrec = recorder != nullptr && recorder->recOutput.load();
    if (recorder != nullptr)
        recorder->recOutput = false;

    // Every pause below reaches the audio at the same frame, the loop clock's too: a pause from
    // outside the bank's fixed step (an ad) must not let the clock run on past the voices.
    engine::audio::CommandBatch batch;
    // followPause() applies the bank's `pause` flag, so the flag has to be set before this call.
    if (bank != nullptr)
        bank->followPause();
    const auto rows = eng.findWithTag (pads::tag::rows);
    isMute.assign (rows.size(), false);
    for (std::size_t i = 0; i < rows.size(); ++i)
    {
        // Only the row's own flag is saved, and it stays untouched during the pause. AllGo()
        // relies on that when it picks the rows to reposition.
        if (auto* p = rows[i]->getComponent<pads::Player>())
            isMute[i] = p->isPlaying;
        if (auto* v = pads::voiceOf (*rows[i]))
            v->pause();
    }
    const auto top = eng.findWithTag (pads::tag::topPads);
    topIsMute.assign (top.size(), false);
    for (std::size_t i = 0; i < top.size(); ++i)
    {
        if (auto* v = pads::voiceOf (*top[i]))
        {
            // Asked before pause(), because afterwards the voice would no longer count as playing
            // and AllGo() would not replay it.
            topIsMute[i] = v->isPlaying();
            v->pause();
        }
        // rfind with position 0 tests the prefix only: "M1" matches, "L1" does not. AllGo() does
        // not start the microphone recording again.
        if (top[i]->name().rfind ("M", 0) == 0)
            if (auto* m = top[i]->getComponent<mic::goMic>())
                m->stopMicRec();
    }
    for (const char* tag : { oneShotTag, recording::name::demosTag })
        for (auto* o : eng.findWithTag (tag))
            if (auto* v = pads::voiceOf (*o))
                v->pause();
}

void pauser::AllGo()
{
    // Resuming a running performance would restart rows and stop a live recording.
    if (! isPaused)
        return;
    isPaused = false;
    auto& eng = engine();
    auto* bank = timer != nullptr ? timer->getComponent<pads::PresetScr>() : nullptr;
    const auto rows = eng.findWithTag (pads::tag::rows);

    engine::audio::CommandBatch batch;
    // Rows that were playing are moved to the clock's position while the bank's `pause` is still
    // set. With the clock frozen at 3.2 s, for example, each of these voices is put at 3.2 s
    // before `toStart` asks its row to start.
    for (auto* row : rows)
        if (auto* p = row->getComponent<pads::Player>(); p != nullptr && p->isPlaying && bank != nullptr)
            if (auto* v = pads::voiceOf (*row))
                v->setPosition (bank->tau());
    if (auto* a = eng.find ("A"); a != nullptr)
        if (auto* v = pads::voiceOf (*a))
            engine::log().info ("last:" + std::to_string (v->position()));
    if (bank != nullptr)
        bank->pause = false;
    engine::ui::setAlpha (object(), 0.0f);

    // States are matched to rows by index, so the tag search must give the same order as at the
    // pause. The second bound covers a changed count: with six saved states and seven rows, the
    // seventh keeps its own state.
    for (std::size_t i = 0; i < rows.size() && i < isMute.size(); ++i)
        if (auto* p = rows[i]->getComponent<pads::Player>())
        {
            p->isPlaying = isMute[i];
            if (isMute[i])
                p->toStart = true;
        }
    const auto top = eng.findWithTag (pads::tag::topPads);
    for (std::size_t i = 0; i < top.size() && i < topIsMute.size(); ++i)
        if (topIsMute[i])
            if (auto* v = pads::voiceOf (*top[i]))
                v->play();
    // Restores the saved value rather than true, so a pause taken with no recording running does
    // not begin one.
    if (auto* cam = eng.find (cameraName))
        if (auto* recorder = cam->getComponent<recording::AudioListenerRecorder>())
            recorder->recOutput = forrec;
}
} // namespace pausing
