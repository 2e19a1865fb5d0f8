#pragma once
// The piano's three sound sets and its start-up sounds: one octave, C4 to B4, equal temperament
// with A4 = 440 Hz. Set files run A, A#, B, C … G# (slots 01 … 12); the start-up sounds run
// chromatically from C.
#include "dsp.h"

#include <array>

namespace content
{
enum class PianoSet { ElectricPiano, Mallet, SynthPluck, Startup };
// MIDI note of slot k (0 … 11) of a set.
int pianoSlotNote (PianoSet set, int slot);
Stereo renderPianoNote (PianoSet set, int midi);
} // namespace content
