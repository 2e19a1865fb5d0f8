#pragma once
// The key help: a toggle (`KeyHelpScr`) that shows or hides the labels naming the hardware key of
// each piano key (`keyLabelScr` on each label). The state is the persistent setting "Help": 1
// shows the labels, anything else (or nothing, on a fresh install) hides them. Main thread only.
#include "engine/core/object.h"
#include "engine/core/math.h"

namespace piano
{
class KeyHelpScr final : public engine::Component
{
public:
    engine::Colour C_white { 1.0f, 1.0f, 1.0f, 1.0f };      // while the help is on
    engine::Colour C_gray { 0.7f, 0.7f, 0.7f, 1.0f };       // while it is off

    void start() override;
    void update() override;
    void onPress (bool pressed) override;
};

class keyLabelScr final : public engine::Component
{
public:
    // Hidden labels stay barely visible rather than gone.
    static constexpr float hiddenAlpha = 0.01f;
    void update() override;
};

// Whether the key help is on now.
bool keyHelpShown (engine::Engine& engine);
} // namespace piano
