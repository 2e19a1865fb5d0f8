#pragma once
// The theme switcher of the main screen: `changeskinbtn` on "UnscrollObjects", bound to the theme
// button, with the texture pairs of both themes and the fields of the screen's components that
// keep art of their own.
#include "engine/core/object.h"

namespace screens
{
void attachSkins (engine::Screen& screen);
}
