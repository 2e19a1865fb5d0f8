#pragma once
// The piano's sound-set switch: steps through the three sets (1 -> 2 -> 3 -> 1), shows the
// number of the current one and loads it into the keyboard's keys. The current number is shared
// by every switch and lives for the run (it is not saved); the main screen puts it back to 1 when
// it is built. Loading a loop preset returns the piano to set 1: the preset bank sends the
// switch's object the message `pads::calls_out::pianoFirstSetMessage`. Main thread only.
#include "engine/audio/audio.h"
#include "engine/core/object.h"

#include <vector>

namespace piano
{
class changepiano final : public engine::Component
{
public:
    engine::SceneObject* LabelOfNumber = nullptr;   // label that shows "1", "2" or "3"
    engine::SceneObject* A12Keys_prefab = nullptr;  // the keyboard object (A12KeysScr)
    static int currentNumber;                       // the current set, 1 when the app starts
    // The three sets, each ordered A, A#, B, C, C#, D, D#, E, F, F#, G, G#.
    std::vector<engine::audio::ClipPtr> Clip_piano1_0, Clip_piano2_0, Clip_piano3_0;

    void Change();          // 1 -> 2 -> 3 -> 1; any other number: nothing
    void NextPreset() { Change(); }
    void PrevPreset();      // 1 -> 3 -> 2 -> 1
    void ChangeToFirst();
    void ChangeToSecond();
    void ChangeToThird();
    // What a preset load does: back to set 1.
    void BackToFirst();

    void awake() override;
    void onPress (bool pressed) override;

private:
    void select (int number, const std::vector<engine::audio::ClipPtr>& set);
};
} // namespace piano
