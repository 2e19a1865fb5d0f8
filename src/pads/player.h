#pragma once
// One loop row: plays the loop of its current pad, looping, in phase with the loop clock.
// States: Off (`isPlaying` false, every pad setting 0); Start requested (`toStart` true until the
// row's next fixed step); Playing (`isPlaying` true, the current pad on, its loop sounding).
// Each fixed step the row polls its four pads' settings, then serves a start request.
// Main thread only; the voice it drives is mixed on the audio thread.
#include "engine/audio/audio.h"
#include "engine/core/object.h"

#include <array>
#include <string>

namespace pads
{
class ScrButton;

class Player final : public engine::Component
{
public:
    engine::SceneObject* preset = nullptr;             // carries the bank
    engine::SceneObject* csound = nullptr;             // the current pad: the one pressed last
    std::array<engine::SceneObject*, 4> G {};          // the four pads in child order
    std::array<engine::audio::ClipPtr, 4> ac {};       // the row's loops of the current preset
    int num = 0;                                       // loop index of the current pad
    bool toStart = false;                              // start in phase at the next fixed step
    bool isPlaying = false;                            // read and written by pause and recording

    void Initer();
    void init();
    void Starter();
    void change (const std::string& c);
    void AudioStarter();
    void stopp();
    // Serves a start request now (the fixed step does this after polling the pads; a preset load
    // does it for every restarted row at once, so that they all land at the same frame).
    void serveStart();

    engine::audio::Voice* voice() const;

    void awake() override;
    void fixedUpdate() override;

private:
    static ScrButton* button (engine::SceneObject* pad);
    static void showIndicator (engine::SceneObject* pad, bool on);
    bool initialised = false;
    // Looked up once in init(): the fixed step polls these four every step.
    std::array<ScrButton*, 4> buttons {};
    mutable engine::audio::Voice* ownVoice = nullptr;
};
} // namespace pads
