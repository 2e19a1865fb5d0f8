#pragma once
// Small helpers the screens' UI code shares. Main thread only.
#include "engine/core/math.h"

#include <string>
#include <string_view>

namespace engine::ui { class Button; }

namespace shell::Tools
{
// "#RRGGBB" (the "#" optional) as a colour with alpha 1. A text that is not six hexadecimal
// digits gives `fallback` and one warning.
engine::Colour HexToColor (engine::Colour fallback, std::string_view hex);

// Adds the one shared analytics click handler to `b`'s click list; it does nothing when run, and
// adding it again leaves the list as it is.
void ZorAnaliticsListenOnClickEvent (engine::ui::Button& b, const std::string& name);
} // namespace shell::Tools
