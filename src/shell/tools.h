#pragma once
// Small helpers the screens' UI code shares. Main thread only.
#include "engine/core/math.h"

#include <string_view>

namespace shell::Tools
{
// "#RRGGBB" (the "#" optional) as a colour with alpha 1. A text that is not six hexadecimal
// digits gives `fallback` and one warning.
engine::Colour HexToColor (engine::Colour fallback, std::string_view hex);
} // namespace shell::Tools
