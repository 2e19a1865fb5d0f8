#pragma once
// The piano on the main screen: attaches the keyboard, its voices, the volume and pitch sliders,
// the sound-set switch and the key help to the objects the main screen builder made, and sets
// their editor fields (textures, the start-up sounds and the three factory sets, links).
namespace engine { class Screen; }

namespace screens
{
// Call once the main screen's objects exist, after the pad engine is attached (the preset bank
// links the sound-set switch). Objects that the screen lacks are skipped.
void attachPiano (engine::Screen& screen);
} // namespace screens
