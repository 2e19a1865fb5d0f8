#pragma once
// A button that runs a list of callbacks when clicked, in order (the list is `onClickList`: the
// component's click handler is already called onClick). A callback may change the list while it
// runs: the click runs the list as it stood when the click came. Main thread only.
#include "engine/core/object.h"

#include <functional>
#include <vector>

namespace pausing
{
class MyButton final : public engine::Component
{
public:
    std::vector<std::function<void()>> onClickList;

    void onClick() override;
};

// The two-state sprite toggle: the persistent "ali" flips on each click (logged) and the sprite
// shows "theme off" while it is 1, "scroll " otherwise. "ali" is 0 from start.
class gogo final : public engine::Component
{
public:
    void start() override;
    void onClick() override;
    void update() override;
};

// Keeps the app running in the background and the screen awake while the app runs.
class DontGoToSleep final : public engine::Component
{
public:
    void start() override;
    void onDestroy() override;
};
} // namespace pausing
