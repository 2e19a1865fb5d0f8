#pragma once
// The effects and the panels on the main screen: attaches the effect chain to the main camera,
// the low-pass and tilt buttons, the tilt panel, the XY pad and its three switches, the effects
// panel toggle, the tool buttons and the pad reset to the objects the main screen builder made,
// and sets their editor fields.
namespace engine { class Screen; }

namespace screens
{
// Call after the instrument is attached. Objects that the screen lacks are skipped.
void attachEffects (engine::Screen& screen);
} // namespace screens
