#pragma once
// The pause control on the main screen: the pause overlay carries `pauser` (a click on it
// resumes), the pause button runs the pause request, the UI root keeps the screen awake.
namespace engine { class Screen; }

namespace screens
{
void attachPause (engine::Screen& screen);
} // namespace screens
