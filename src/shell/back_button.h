#pragma once
// BackButton: one meaning for the back key (Escape on a desktop, the hardware back key on a
// phone) everywhere in the app: run the most recent entry of a stack of back actions that the
// whole app shares and that outlives screen changes.
//
// On the main screen the stack is reset to a single quit action. A modal element pushes its own
// close action when it opens and pops it when it closes, however the close is triggered (back
// key, its own cancel button, anything else): running an action does not pop it, the action pops
// itself. A scene opened from a scene-start button leaves behind an action that returns to the
// scene it came from.
//
// Rules that keep the stack safe:
// - An action pushed with an owner belongs to that owner: once the owner is gone the action is
//   dropped (logged), never run.
// - The back key runs the top action when it goes down; while it is held the top action runs
//   again every 0.5 s, but only while that same action stays on top (a held key that closed a
//   dialog does not go on to quit the app). The 0.5 s lock runs on unscaled time, so a paused
//   game (time scale 0) does not lock the key for good.
// - An empty stack, or a missing one (the app started in a scene other than the main screen),
//   logs and quits.
// Main thread only.
#include "engine/core/object.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace shell
{
class BackButton final : public engine::Component
{
public:
    using Action = std::function<void()>;

    static constexpr int menuScene = 1;         // build index of the main screen
    static constexpr bool logEvents = true;

    // Editor fields.
    engine::SceneObject* uIButtonBack = nullptr;                // on-screen back button, may be absent
    std::vector<engine::SceneObject*> uIbuttonsStartScene;      // buttons that open other scenes
    std::vector<std::string> sceneNames;                        // scene name for the button of the same index

    // The stack's operations (static: any component can call them). An action pushed with an
    // owner is valid while the owner lives (a component keeps the shared side of the pointer and
    // lets go of it when it is destroyed); one pushed without stays valid.
    static void AddAction (Action action);
    static void AddAction (Action action, std::weak_ptr<const void> owner);
    // Pops the top action, whoever pushed it.
    static void RemoveLastAction();
    // Opens the screen named `scene_name` and pushes the way back to the current screen.
    static void StartScene (const std::string& scene_name);

    // Runs the top action (dropping actions whose owner is gone); quits on an empty stack.
    void ExecuteBackAction();
    void SetWasCalledFalse();

    // State, for tests and the screens: the stack's size (nullopt while it does not exist).
    static std::optional<std::size_t> count();
    // Forgets the stack (as at process start).
    static void resetForTests();
    static bool wasCalled;                      // true for 0.5 s after a back action ran

    void awake() override;
    void update() override;

private:
    struct Entry
    {
        std::uint64_t id = 0;
        Action action;
        bool hasOwner = false;
        std::weak_ptr<const void> owner;
        bool alive() const { return ! hasOwner || ! owner.expired(); }
    };
    static std::optional<std::vector<Entry>> onBackPressed;
    static std::uint64_t nextId;
    static Action quitAction();

    std::uint64_t lastRunId = 0;                // the action the key ran last (0: none)
    bool freshPress = false;                    // the key went down and has not run an action yet
};
} // namespace shell
