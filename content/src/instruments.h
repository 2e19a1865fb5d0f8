#pragma once
// The instruments of the generator: drum and percussion hits, synthesiser voices, keys, mallets
// and a formant singer. Each call renders one note into a fresh buffer, starting at its onset
// and ending when it has died away, so the caller can place it anywhere in a loop.
#include "dsp.h"

namespace content
{
struct StereoNote
{
    Mono l, r;
};

// ---- drums -----------------------------------------------------------------------------------
struct KickSound
{
    double startHz = 150, endHz = 48, pitchDecay = 0.04, decay = 0.32, click = 0.25, drive = 1.6;
};
struct SnareSound
{
    double tone = 190, toneDecay = 0.07, noiseDecay = 0.15, noiseHp = 1500, noiseLp = 9000, toneMix = 0.45;
};
Mono kick (const KickSound& k, double vel, Rng& rng);
Mono snare (const SnareSound& s, double vel, Rng& rng);
Mono clap (double decay, double centre, double vel, Rng& rng);
// Metallic hat: a bank of detuned square waves plus noise, high-passed; `tone` moves the filter.
Mono hat (double decay, double tone, double vel, Rng& rng);
Mono cymbal (double decay, double vel, Rng& rng);
Mono tom (double hz, double decay, double vel, Rng& rng);
Mono conga (double hz, double decay, bool slap, double vel, Rng& rng);
Mono shaker (double length, double vel, Rng& rng);
Mono tambourine (double vel, Rng& rng);
Mono cowbell (double hz, double vel);
Mono rim (double hz, double decay, double vel, Rng& rng);
Mono snap (double vel, Rng& rng);
Mono woodblock (double hz, double vel);
Mono triangle (double hz, double decay, double vel);
Mono vinylCrackle (double seconds, double density, Rng& rng);

// ---- tuned voices ----------------------------------------------------------------------------
struct SynthPatch
{
    double saw = 1.0, square = 0.0, sine = 0.0, sub = 0.0, noise = 0.0, pw = 0.5;
    int voices = 1;
    double detune = 0.12;        // semitones between the outermost unison voices
    Adsr amp { 0.004, 0.25, 0.6, 0.15 };
    double cutoff = 1800, res = 0.8, envOct = 2.0, envDecay = 0.18, keyTrack = 0.4;
    double drive = 0.0;          // 0 clean … 3 hard
    double glide = 0.0, glideTime = 0.06;  // semitones to slide from, and how fast
    double vibrato = 0.0, vibRate = 5.0, vibDelay = 0.2;
    double width = 0.6;          // stereo spread of the unison voices
    double lfoCut = 0.0, lfoRate = 0.3;  // slow filter movement (octaves)
};
StereoNote synth (const SynthPatch& p, double hz, double gate, double vel, Rng& rng);

// Two-operator FM electric piano with a bell-like tine.
StereoNote electricPiano (double hz, double gate, double vel, double bright);
// Plucked string (Karplus-Strong with a fractional delay, so it stays in tune).
Mono pluck (double hz, double decay, double bright, double vel, Rng& rng);
// Mallet: harmonic partials 1, 4 and 10 with their own decays, and a soft strike.
Mono marimba (double hz, double vel, double decay, Rng& rng);
// Glassy bell: harmonic partials with slow beating, long ring.
Mono bell (double hz, double vel, double decay);
// Drawbar organ: sine partials at 1/2, 1, 2, 3, 4 times the pitch.
StereoNote organ (double hz, double gate, double vel, const double (&bars)[5], double click);
// Sub bass that slides from `glideFrom` semitones away, with saturation for small speakers.
Mono bass808 (double hz, double gate, double glideFrom, double vel, double drive);

// ---- singer ----------------------------------------------------------------------------------
enum class Vowel { A, E, I, O, U };
struct VoicePatch
{
    double vibrato = 0.35, vibRate = 5.4, vibDelay = 0.18, breath = 0.06;
    double attack = 0.06, release = 0.18;
    double formantShift = 1.0;   // > 1 brighter, smaller head
    char consonant = 0;          // 't', 'h', 'd' or 0
    double width = 0.3;
};
// One sung note that glides from vowel `a` to vowel `b` over its length.
StereoNote sing (double hz, double gate, Vowel a, Vowel b, double vel, const VoicePatch& p, Rng& rng);
} // namespace content
