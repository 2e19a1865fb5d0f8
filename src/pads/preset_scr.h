#pragma once
// The preset bank, on the preset button: the loop and one-shot clips of the eight presets, the
// loop clock and its pause flag. Each fixed step it polls the requested preset and the pause
// request; a press steps to the next preset.
//
// The loop clock is the audio engine's: the mixer counts the frames it renders while the clock is
// not paused, and `tau` is that count modulo the loop length `T`. A row that starts asks the audio
// thread to start its voice at the clock's position at the exact frame where it starts, so every
// row stays aligned to the sample however late the main thread is. A preset load and the stutter
// reset the clock to 0. Main thread only.
#include "engine/audio/audio.h"
#include "engine/core/object.h"

#include <array>
#include <functional>
#include <vector>

namespace pads
{
class PresetScr final : public engine::Component
{
public:
    static constexpr int presetCount = 8;
    static constexpr int rowCount = 6;
    static constexpr int loopsPerRow = 4;
    static constexpr int loopCount = rowCount * loopsPerRow;
    static constexpr int shotCount = 12;
    using LoopTable = std::array<engine::audio::ClipPtr, loopCount>;   // entry row * 4 + loop
    using ShotTable = std::array<engine::audio::ClipPtr, shotCount>;

    engine::SceneObject* pauser = nullptr;             // carries the pause controller
    engine::SceneObject* Obj_l = nullptr;              // label: the word before the preset name
    engine::SceneObject* ChangePianoPreset = nullptr;  // carries the piano sound-set switcher
    std::vector<engine::SceneObject*> Obj_loops;       // the six loop rows, in clip order
    std::vector<engine::SceneObject*> Obj_shots;       // the twelve one-shot pads, in clip order
    float T = 0.0f;                                    // length of one loop cycle, seconds
    bool pause = false;                                // the whole performance is paused
    int Preset = 0;                                    // current preset; the editor value opens
    LoopTable Clip_loops_0, Clip_loops_1, Clip_loops_2, Clip_loops_3,
              Clip_loops_4, Clip_loops_5, Clip_loops_6, Clip_loops_7;
    ShotTable Clip_shots_0, Clip_shots_1, Clip_shots_2, Clip_shots_3,
              Clip_shots_4, Clip_shots_5, Clip_shots_6, Clip_shots_7;
    std::array<engine::SceneObject*, presetCount> Obj_labels {};   // label k: name of preset k
    LoopTable* Clip_loops = &noLoops;                  // the current preset's table itself
    ShotTable* Clip_shots = &noShots;

    // Called before a preset's tables are used, so that the screen can load its clips on demand
    // (and drop others). Unset: the tables are used as they are.
    std::function<void (PresetScr& bank, int preset)> fillPreset;

    // The clock's position in the current cycle, seconds (0 <= tau < T), as of the last block
    // the audio engine mixed.
    double tau() const;
    // Sets the clock to 0. Inside a CommandBatch the reset lands at the batch's frame.
    void resetClock();
    // The clock stops or goes on as `pause` says, now (each fixed step does it too). Inside a
    // CommandBatch it lands at the batch's frame, so a pause outside the fixed step freezes the
    // clock at the same frame as the voices.
    void followPause();

    void presser();
    void LoadPreset (int pr);
    void ResetName();
    void Synch();

    LoopTable& loopsOf (int pr);     // pr 0 … 7
    ShotTable& shotsOf (int pr);

    void start() override;
    void fixedUpdate() override;
    void onPress (bool pressed) override;
    void onApplicationPause (bool paused) override;

private:
    LoopTable noLoops;
    ShotTable noShots;
    bool clockPaused = false;
};
} // namespace pads
