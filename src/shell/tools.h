#pragma once
// Small helpers the screens' UI code shares: colours from text, activating a subtree, reading and
// setting one coordinate of an object's world position, and resetting a button's colours. Main
// thread only.
#include "engine/core/math.h"
#include "engine/core/object.h"

#include <string>
#include <string_view>

namespace engine::ui { class Button; }

namespace shell::Tools
{
// "#RRGGBB" (the "#" optional) as a colour with alpha 1. A text that is not six hexadecimal
// digits gives `fallback` and one warning.
engine::Colour HexToColor (engine::Colour fallback, std::string_view hex);

// Sets `obj` and every object below it active or inactive.
void SetActiveWithChildren (engine::SceneObject& obj, bool state);

// One coordinate of the object's world position (UI units; z through the parents' z positions
// and scales). The setters keep the other two; under a parent scaled to nothing they log a
// warning and leave the object where it is.
void SetPositionX (engine::SceneObject& t, float newX);
void SetPositionY (engine::SceneObject& t, float newY);
void SetPositionZ (engine::SceneObject& t, float newZ);
float GetPositionX (const engine::SceneObject& t);
float GetPositionY (const engine::SceneObject& t);
float GetPositionZ (const engine::SceneObject& t);

// The button's normal, hover, pressed and disabled colours become white.
void ResetColorParametrs (engine::ui::Button& b);
// Adds one shared handler that does nothing to the button's clicks; adding it again changes
// nothing. The analytics hook that the handler stands for reports through the facade elsewhere.
void ZorAnaliticsListenOnClickEvent (engine::ui::Button& b, const std::string& name);
// Does nothing (in-app purchase entries are not reported from here).
void ZorAnaliticsListenInAppEnterEvent (engine::ui::Button& b);
} // namespace shell::Tools
