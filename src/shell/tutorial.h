#pragma once
// The first-run tour of the main screen and the tween start point.
//
// `tutorialDJ` sits on the tour's overlay, a dimming widget over the whole screen that holds nine
// hint panels (one shown at a time, each pointing at one area of the screen) and a row of step
// dots. Every press on the overlay moves to the next hint; the ninth hides the overlay and writes
// "mainTutor" = 1, so later starts skip the tour. The tutorial button (`TutLock`) restarts it.
//
// States: not shown ("mainTutor" was 1 at start: `phaseMainTutor` = 7) -> showing step n (the
// overlay at alpha 1, n = `phaseMainTutor`, 0 shows `Loops`) -> hidden (after the ninth press,
// when the message overlay appears, or the back key) -> showing step 0 again (the tutorial
// button). While the overlay shows it takes every touch (it lies over the whole screen) and the
// back key hides it.
//
// "mainTutor" set to 1 from outside (a script, another component) while the tour shows hides it
// on the next frame, as a press of the last step would.
//
// Main thread only.
#include "engine/core/object.h"
#include "shell/messenger.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

namespace shell
{
class tutorialDJ final : public engine::Component, public Tour
{
public:
    static constexpr int hintCount = 9;

    std::int32_t phaseMainTutor = 0;            // overlay presses acted on since the tour (re)started
    // The hint panels (objects with a widget), named as the areas they point at.
    engine::SceneObject* Loops = nullptr;
    engine::SceneObject* FX = nullptr;
    engine::SceneObject* Trigger = nullptr;
    engine::SceneObject* UpTools = nullptr;
    engine::SceneObject* DownTools = nullptr;
    engine::SceneObject* Skins = nullptr;
    engine::SceneObject* RecTrack = nullptr;
    engine::SceneObject* RecLoop = nullptr;
    engine::SceneObject* Load = nullptr;
    engine::SceneObject* TutLock = nullptr;         // the tutorial button, with a Texturer
    engine::SceneObject* ScrollPanel = nullptr;     // the main screen's scrolling content
    engine::SceneObject* currentStage = nullptr;    // the hint panel shown now
    engine::SceneObject* DotLine = nullptr;         // parent of the step dots (sprites), one per hint
    engine::SceneObject* lbl = nullptr;             // hint text label of the other platform, hidden
    engine::SceneObject* lblAndroid = nullptr;      // hint text label shown here
    float y = 0.0f;                                 // ScrollPanel's vertical position at the start

    // Closes the screen's open tool panels and the effects panel before a restart (set by the
    // screen, which knows the panels).
    std::function<void()> closePanels;

    // The overlay's press: reports "bTutorial" and moves to the next step (press only).
    void OnPress (bool pressed);
    // The tutorial button: shows the tour from its first hint (or stops it if `TutLock` is on).
    void RestartTutor();
    // Hides the overlay and every hint, switches `TutLock` off and writes "mainTutor" = 1.
    void hideTutor() override;
    // The overlay's click: asks the ads facade for an interstitial.
    void OnClick();

    void initTutor();       // the overlay at alpha 1
    void loopsTutor();
    void skinsTutor();      // also puts ScrollPanel back to `y`
    void fxTutor();
    void triggerTutor();
    void toolsTutorUp();
    void toolsTutorDown();
    void recTrackTutor();
    void recLoopTutor();
    void LoadTutor();

    // The overlay is on screen.
    bool isShowing() const;
    // The hint panels in the order the tour shows them.
    std::array<engine::SceneObject*, hintCount> hints() const noexcept;

    void start() override;
    void update() override;
    void onPress (bool pressed) override { OnPress (pressed); }
    void onClick() override { OnClick(); }
    void onDestroy() override;

private:
    void showStep (engine::SceneObject* panel);
    void paintDots();
    void setOverlay (float alpha);
    void setLock (bool on);
    void writeSeen();
    void holdBackKey (bool showing);

    int seenFlag = 0;                           // the "mainTutor" value last read or written
    bool backPushed = false;                    // the back key's close action is on the stack
    std::shared_ptr<int> life = std::make_shared<int> (0);
};

// Makes its object's position tween start from wherever the object stands: 0.1 s after the
// object starts, the tween's "from" point becomes the object's local position (laid out by then).
class tweenfrom final : public engine::Component
{
public:
    static constexpr double wait = 0.1;
    void start() override;
};

namespace name
{
inline constexpr const char* tutorial = "Tutorial";
inline constexpr const char* tutorialButton = "TutLock";
inline constexpr const char* tutorialSeen = "mainTutor";
} // namespace name

namespace sprite
{
inline constexpr const char* dotOn = "Oval 90@3x";
inline constexpr const char* dotOff = "OvalGray 90@3x";
} // namespace sprite
} // namespace shell
