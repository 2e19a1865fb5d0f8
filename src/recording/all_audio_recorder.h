#pragma once
// AllAudioRecorder: the record button, the recording timer and the recordings panel. It starts
// and stops the mix recorder on its object, shows the elapsed time as minutes and seconds, stops
// a recording by itself at the maximum length, and opens and closes the panel. While the panel
// is open the performance is silent; closing it brings the loops back in step with the loop
// clock and the top pads as they were.
//
// States: Idle (panel closed, button off); Recording (button on, timer running), left by the
// button, by opening the panel, by the time limit or by a failed write, each through Stoper();
// Panel open (performance silenced and its state saved), left by CloseRecPanel(). Main thread.
#include "engine/core/object.h"

#include <string>
#include <vector>

namespace recording
{
class AudioListenerRecorder;

class AllAudioRecorder final : public engine::Component
{
public:
    engine::SceneObject* SpriteCollider = nullptr;      // the panel's backdrop: alpha 1 shows it
    engine::SceneObject* RecBtn = nullptr;              // the record button (a texture switch)
    engine::SceneObject* RecordsBtn = nullptr;          // the "Records" tab (a RecordList)
    engine::SceneObject* Obj_Display_label = nullptr;   // the time label
    engine::SceneObject* Obj_spisok = nullptr;          // the list panel (RecPanel_Scr)
    int maxMinutes = 10;
    double V_time_spend = 0.0;                          // seconds recorded so far
    // Saved state of the loop rows and top pads, by position in the tag search; sized to it.
    std::vector<bool> isMute;
    std::vector<bool> isTopMute;

    void GoRec();
    void OpenRec();
    void AllGo();
    void CloseRecPanel();
    void Starter();
    void Stoper();
    void AllStop();

    // "MM:SS": whole minutes with at least two digits, whole seconds with two.
    static std::string timeText (double seconds);
    // The performance is silenced and its state saved (the panel is open).
    bool silenced() const noexcept { return saved; }

    void start() override;
    void update() override;

private:
    AudioListenerRecorder* recorder() const;
    void showTime (const std::string& text);
    void selectRecordsTab();
    void resetList();
    void restore();
    bool saved = false;
    int errorStopsSeen = 0;
};
} // namespace recording
