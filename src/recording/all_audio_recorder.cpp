/*
 * Drives the recorder component on the same object and the panel that lists its files. GoRec()
 * toggles between Starter() and Stoper(), and update() also calls Stoper(), at the time limit or
 * when the recorder's error count changes. Stoper() and OpenRec() both reach AllStop(), which
 * saves and silences the loop rows and top pads once, guarded by `saved`; AllGo() and
 * CloseRecPanel() undo that through restore(). Saved states are matched by position, so both tag
 * searches must return the objects in the same order.
 */
#include "recording/all_audio_recorder.h"

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/ui/ui.h"
#include "pads/names.h"
#include "pads/player.h"
#include "shell/app_analyti.h"
#include "recording/audio_listener_recorder.h"
#include "recording/names.h"
#include "recording/rec_element_scr.h"
#include "recording/rec_panel_scr.h"
#include "recording/record_list.h"
#include "shell/texturer.h"

#include <cmath>
#include <cstdio>

namespace recording
{
namespace
{
constexpr const char* maxTimeKey = "RecMaxTime";
constexpr const char* microKey = "micro";

engine::audio::Voice* voiceOf (engine::SceneObject* o)
{
    auto* s = o->getComponent<engine::audio::AudioSource>();
    return s != nullptr ? &s->voice() : nullptr;
}

void switchButton (engine::SceneObject* button, bool on)
{
    if (auto* t = button != nullptr ? button->getComponent<shell::Texturer>() : nullptr)
        on ? t->On() : t->Off();
}
} // namespace

std::string AllAudioRecorder::timeText (double seconds)
{
    // The negated test also turns NaN into zero, which `seconds <= 0.0` would let through.
    if (! (seconds > 0.0))
        seconds = 0.0;
    const auto minutes = static_cast<long long> (std::floor (seconds / 60.0));
    const auto secs = static_cast<int> (std::floor (std::fmod (seconds, 60.0)));
    char buf[32];
    // 125.7 gives 2 and 5, so "02:05"; minutes do not roll over into hours, so 3600 gives "60:00".
    std::snprintf (buf, sizeof buf, "%02lld:%02d", minutes, secs);
    return buf;
}

AudioListenerRecorder* AllAudioRecorder::recorder() const
{
    return object().getComponent<AudioListenerRecorder>();
}

void AllAudioRecorder::start()
{
    // Overwrites the stored limit on every start; update() reads the setting, not maxMinutes.
    engine().settings().setInt (maxTimeKey, maxMinutes);
    if (auto* r = recorder())
        errorStopsSeen = r->stopsOnError();
}

void AllAudioRecorder::showTime (const std::string& text)
{
    if (auto* l = Obj_Display_label != nullptr ? Obj_Display_label->getComponent<engine::ui::Label>() : nullptr)
        l->setText (text);
}

void AllAudioRecorder::update()
{
    auto* r = recorder();
    if (r == nullptr)
        return;
    // A recording the recorder ended by itself (the disk is full) ends here as if stopped.
    if (r->stopsOnError() != errorStopsSeen)
    {
        // Taking over the count first makes one failure lead to one Stoper(). The recorder has
        // already completed the file and cleared recOutput, so StopRecording() in there does
        // nothing.
        errorStopsSeen = r->stopsOnError();
        Stoper();
        return;
    }
    if (! r->recOutput)
        return;
    // Reached only while recOutput is true, so a paused stretch adds no time.
    V_time_spend += engine().deltaTime();
    showTime (timeText (V_time_spend));
    // With a limit of 10 the recording stops at the first update past 600 seconds, not at exactly
    // 600.
    if (V_time_spend > engine().settings().getInt (maxTimeKey) * 60.0)
        Stoper();
}

void AllAudioRecorder::GoRec()
{
    // A nonzero setting blocks the whole toggle, so the button cannot stop a running recording
    // either.
    if (engine().settings().getInt (microKey) != 0)
        return;
    auto* r = recorder();
    if (r == nullptr)
        return;
    if (r->recOutput)
        Stoper();
    else
        Starter();
}

void AllAudioRecorder::Starter()
{
    auto* r = recorder();
    if (r == nullptr)
        return;
    r->StartRecording();
    // The button shows "on" only when a recording runs (a folder that cannot be written refuses).
    if (r->recOutput)
        switchButton (RecBtn, true);
    // Stoper() resets only the label, so the count itself has to go back to zero here.
    V_time_spend = 0.0;
}

void AllAudioRecorder::Stoper()
{
    switchButton (RecBtn, false);
    AllStop();
    // Must come before InitSpisok(): completing the file is what saves its slot, and the list is
    // built from the slots.
    if (auto* r = recorder())
        r->StopRecording();
    if (SpriteCollider != nullptr)
        engine::ui::setAlpha (*SpriteCollider, 1.0f);
    if (auto* list = Obj_spisok != nullptr ? Obj_spisok->getComponent<RecPanel_Scr>() : nullptr)
        list->InitSpisok();
    showTime ("00:00");
    selectRecordsTab();
    resetList();
}

void AllAudioRecorder::OpenRec()
{
    auto* r = recorder();
    if (r != nullptr && r->recOutput)
        Stoper();
    else
    {
        if (SpriteCollider != nullptr)
            engine::ui::setAlpha (*SpriteCollider, 1.0f);
        if (auto* list = Obj_spisok != nullptr ? Obj_spisok->getComponent<RecPanel_Scr>() : nullptr)
            list->InitSpisok();
        AllStop();
        App_Analyti::InsertEvent ("bOpen");
    }
    selectRecordsTab();
    resetList();
}

void AllAudioRecorder::selectRecordsTab()
{
    if (auto* tab = RecordsBtn != nullptr ? RecordsBtn->getComponent<RecordList>() : nullptr)
        tab->Starter();
}

void AllAudioRecorder::resetList()
{
    if (auto* grid = engine().findIncludingInactive (name::gridRecs))
        if (auto* g = grid->getComponent<engine::ui::Grid>())
            g->reposition();
    if (auto* panel = engine().findIncludingInactive (name::spisokPanel))
        if (auto* sv = panel->getComponent<engine::ui::ScrollView>())
            sv->resetPosition();
}

void AllAudioRecorder::AllStop()
{
    // Saved once: silencing an already silent performance must not overwrite what was saved.
    if (saved)
        return;
    saved = true;
    const auto rows = engine().findWithTag (pads::tag::rows);
    isMute.assign (rows.size(), false);
    for (std::size_t i = 0; i < rows.size(); ++i)
    {
        if (auto* p = rows[i]->getComponent<pads::Player>())
        {
            // Read before it is cleared below; a row without a Player keeps the false from
            // assign().
            isMute[i] = p->isPlaying;
            p->isPlaying = false;
        }
        if (auto* v = voiceOf (rows[i]))
            v->stop();
    }
    const auto top = engine().findWithTag (pads::tag::topPads);
    isTopMute.assign (top.size(), false);
    for (std::size_t i = 0; i < top.size(); ++i)
        if (auto* v = voiceOf (top[i]))
        {
            // Top pads are muted, not stopped, so a pad that was already muted stays so after
            // restore().
            isTopMute[i] = v->mute();
            v->setMute (true);
        }
    // One-shots are stopped with nothing saved, so restore() does not bring them back.
    for (auto* shot : engine().findWithTag (pads::tag::oneShots))
        if (auto* v = voiceOf (shot))
            v->stop();
}

void AllAudioRecorder::restore()
{
    const auto rows = engine().findWithTag (pads::tag::rows);
    // The second bound leaves rows beyond the saved count untouched.
    for (std::size_t i = 0; i < rows.size() && i < isMute.size(); ++i)
        if (auto* p = rows[i]->getComponent<pads::Player>())
        {
            p->isPlaying = isMute[i];
            if (isMute[i])
                p->toStart = true;
        }
    const auto top = engine().findWithTag (pads::tag::topPads);
    for (std::size_t i = 0; i < top.size() && i < isTopMute.size(); ++i)
        if (auto* v = voiceOf (top[i]))
            v->setMute (isTopMute[i]);
    // Lets the next AllStop() take a fresh snapshot.
    saved = false;
}

void AllAudioRecorder::AllGo()
{
    // Brings the performance back without clearing the list or hiding the backdrop, unlike
    // CloseRecPanel().
    restore();
    selectRecordsTab();
}

void AllAudioRecorder::CloseRecPanel()
{
    if (auto* list = Obj_spisok != nullptr ? Obj_spisok->getComponent<RecPanel_Scr>() : nullptr)
        list->ClearSpisok();
    if (SpriteCollider != nullptr)
        engine::ui::setAlpha (*SpriteCollider, 0.0f);
    restore();
    stopAllRowVoices (engine());
}
} // namespace recording
