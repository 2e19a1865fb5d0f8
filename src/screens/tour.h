#pragma once
// The first-run tour of the main screen: `tutorialDJ` on the overlay "Tutorial" with its nine hint
// panels and step dots, the tutorial button "TutLock" that restarts it, and the message overlay's
// link to it (a message hides the tour).
#include "engine/core/object.h"

namespace screens
{
void attachTour (engine::Screen& screen);
}
