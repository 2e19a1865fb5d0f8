#pragma once
// The pause control, on the pause overlay (a sprite covering the screen while paused). A pause
// request (`toPause`) is served by the preset bank on its next fixed step, which calls AllStop():
// the loop clock stops, every loop row, top pad, one-shot and list track pauses, and a running mix
// recording is suspended (its file stays open). AllGo(), by a click on the overlay, brings the
// rows back at the frozen clock position, replays the top pads that were playing and lets the
// recording go on into the same file; one-shots and list tracks stay paused.
//
// The saved states are kept per object, sized to the tag searches at the time of the pause. A
// second AllStop() while paused and an AllGo() while running do nothing. Main thread only.
#include "engine/core/object.h"

#include <vector>

namespace pausing
{
class pauser final : public engine::Component
{
public:
    engine::SceneObject* timer = nullptr;     // the object carrying the preset bank
    std::vector<bool> isMute;                 // each loop row's `isPlaying` at the pause
    std::vector<bool> topIsMute;              // whether each top pad's voice played at the pause
    bool forrec = false;                      // the mix recorder's `recOutput` at the pause

    void toPause();
    void AllStop();
    void AllGo();
    bool paused() const noexcept { return isPaused; }

    void awake() override;
    void onClick() override;

private:
    bool isPaused = false;
};
} // namespace pausing
