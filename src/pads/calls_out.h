#pragma once
// Calls from the pad engine into subsystems that are built on it: the piano's sound-set switcher
// and the pause controller. Each does here what the pad engine relies
// on, and is the one place to connect when its subsystem arrives.
#include <functional>
#include <string>

namespace engine { class SceneObject; }

namespace pads
{
class PresetScr;

namespace calls_out
{
// Piano sound-set switcher on `switcher`: the keyboard returns to its first sound set. The
// switcher answers the engine message `pianoFirstSetMessage` on its object (the piano is built on
// the pad engine, so the bank reaches it by message); no switcher, nothing happens.
inline constexpr const char* pianoFirstSetMessage = "BackToFirst";
void pianoToFirstSet (engine::SceneObject* switcher);

// Pause controller on `pauser`: everything stops and the bank's `pause` becomes true. The
// controller answers the engine message `pauserAllStopMessage` on its object. Without one (a
// screen that has no pause overlay): the loop rows' voices pause (their `isPlaying` is kept),
// the one-shot pads stop, and `pause` is set.
inline constexpr const char* pauserAllStopMessage = "AllStop";
void pauserAllStop (engine::SceneObject* pauser, PresetScr& bank);
} // namespace calls_out
} // namespace pads
