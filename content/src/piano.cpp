/*
 * Renders single piano keys as stereo buffers. pianoSlotNote turns a file slot into a MIDI note,
 * and renderPianoNote builds that note with the instrument its set selects, then puts the result
 * through one shared trim, fade and peak scaling.
 */
#include "piano.h"

#include "instruments.h"

namespace content
{
int pianoSlotNote (PianoSet set, int slot)
{
    if (set == PianoSet::Startup) return 60 + slot;   // C4 … B4
    return slot < 3 ? 69 + slot : 57 + slot;          // A4 A#4 B4, then C4 … G#4
}

Stereo renderPianoNote (PianoSet set, int midi)
{
    const double hz = midiHz (midi);
    // The seed depends on note and set alone, so a key gets the same seed on each render: note 69
    // of Mallet gives 483 + 131 = 614.
    Rng rng (uint64_t (midi * 7 + int (set) * 131));
    StereoNote n;
    switch (set)
    {
        case PianoSet::ElectricPiano: n = electricPiano (hz, 1.1, 0.9, 0.6); break;
        case PianoSet::Mallet: { Mono m = marimba (hz, 1.0, 0.55, rng); n = { m, m }; break; }
        case PianoSet::SynthPluck:
        {
            SynthPatch p; p.saw = 1.0; p.square = 0.5; p.pw = 0.3; p.cutoff = 900; p.res = 1.3; p.envOct = 3.0; p.envDecay = 0.16;
            p.amp = { 0.002, 0.35, 0.25, 0.3 }; p.width = 0.0; p.keyTrack = 0.8;
            n = synth (p, hz, 0.9, 0.9, rng);
            break;
        }
        case PianoSet::Startup:
        {
            // A soft music-box tone: sine partials 1, 2 and 3 with short, different decays.
            Mono m (size_t (frames (1.4)));
            Osc a, b, c;
            for (size_t i = 0; i < m.size(); ++i)
            {
                double t = double (i) / kRate;
                double v = a.sine (hz) * std::exp (-t / 0.45) + b.sine (hz * 2) * 0.3 * std::exp (-t / 0.2)
                         + c.sine (hz * 3) * 0.12 * std::exp (-t / 0.1);
                // The gain climbs from 0 to 1 over the first 3 ms, which softens the attack.
                m[i] = float (v * std::min (1.0, t / 0.003));
            }
            fadeEdges (m, 0, 2048);
            n = { m, m };
            break;
        }
    }
    const size_t len = std::min<size_t> (n.l.size(), size_t (frames (1.6)));
    Stereo s (len);
    s.addStereo (n.l, n.r, 0, 1.0, false);
    fadeEdges (s.l, 0, 4096);
    fadeEdges (s.r, 0, 4096);
    double pk = s.peak();
    // The peak is measured after the fades, and a silent buffer is left alone because the division
    // needs a nonzero peak.
    if (pk > 0.0) s.scale (dbToGain (-3.0) / pk);
    return s;
}
} // namespace content
