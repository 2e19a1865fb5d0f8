#pragma once
// The effects panel toggle (on "FXbtnsprt"): a press closes any open tool panel and opens or
// closes the effects panel — its background `fxbg` and content `fxall` in place of the main
// content `mainall`, with "ButtonsAnchorFX" and the `trigger` shown while it is open. The open
// state `stateFX` is shared by the class. Main thread only.
#include "engine/core/object.h"

namespace pads
{
namespace name
{
inline constexpr const char* fxToggle = "FXbtnsprt";
inline constexpr const char* fxSwitches = "ButtonsAnchorFX";
} // namespace name

class FXButton final : public engine::Component
{
public:
    engine::SceneObject* fxbg = nullptr;         // the effects panel's background
    engine::SceneObject* fxall = nullptr;        // the effects panel's content
    engine::SceneObject* mainall = nullptr;      // the main content
    engine::SceneObject* trigger = nullptr;      // active only while the effects panel is open
    static inline bool stateFX = false;          // the effects panel is open

    // Closes the effects panel; unlike a press it leaves "ButtonsAnchorFX" as it is.
    void ChangeStateToFalse();
    void showDrag();

    void start() override;
    void onPress (bool pressed) override;
};
} // namespace pads
