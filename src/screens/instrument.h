#pragma once
// The pad engine on the main screen: attaches the preset bank, the loop rows and pads, the
// stutter button, the one-shot pads, the settings loader and the knobs to the objects the main
// screen builder made, and sets their editor fields (links, textures, clips).
namespace engine { class Screen; }

namespace screens
{
// Call at the end of the main screen's builder, once its objects exist. Objects that the screen
// lacks are skipped.
void attachInstrument (engine::Screen& screen);
} // namespace screens
