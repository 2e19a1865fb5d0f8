/*
 * Synthesises drum hits, crackle, pitched notes and sung vowels sample by sample. The drums,
 * plucked and struck sounds get their length from a decay time or a fixed duration, the held notes
 * from gate time plus release. Each function fills a fresh buffer from local oscillators and
 * filters, so no sound state survives a call; only a passed-in Rng does, and every draw moves it
 * on, so changing the number or order of draws changes whatever is drawn from it next. Most voices
 * follow one path: source, filter, saturation, envelope, velocity. All but the crackle end with an
 * edge fade, because the buffers are cut while a little signal remains.
 */
#include "instruments.h"

namespace content
{
namespace
{
// Length of a decaying sound: until exp(-t/decay) falls below -70 dB.
int decayFrames (double decay, double extra = 0.0) { return frames (decay * 8.0 + extra) + 64; }

// The fade-out is a quarter of the sound but at most 256 samples, so a 400-sample hit loses 100
// samples to it, and anything from 1024 samples up gets the full 256.
void finish (Mono& m, int fadeIn = 8)
{
    fadeEdges (m, fadeIn, std::min<int> (int (m.size() / 4), 256));
}
} // namespace

// A sine whose pitch drops quickly, plus a short band-passed noise click, both pushed through the
// saturator together. The drive must not be zero, since the result is divided by softClip (drive).
Mono kick (const KickSound& k, double vel, Rng& rng)
{
    Mono m (size_t (decayFrames (k.decay)));
    Osc o;
    Svf clickF; clickF.set (3500, 0.7);
    for (size_t i = 0; i < m.size(); ++i)
    {
        double t = double (i) / kRate;
        // With startHz 150 and endHz 50, the pitch after one pitchDecay is 50 + 100 * 0.37, about
        // 87 Hz. The oscillator accumulates phase, so the sweep has no jumps.
        double f = k.endHz + (k.startHz - k.endHz) * std::exp (-t / k.pitchDecay);
        double body = o.sine (f) * std::exp (-t / k.decay);
        clickF.tick (rng.bip());
        double click = clickF.bp * std::exp (-t / 0.004) * k.click * 3.0;
        // Dividing by softClip (drive) maps an input of 1 back to 1, so more drive adds harmonics
        // without raising the nominal peak. Velocity comes afterwards and changes only the level,
        // not the tone.
        double v = softClip ((body + click) * k.drive) / softClip (k.drive);
        m[i] = float (v * vel);
    }
    finish (m, 24);
    return m;
}

// Two sines in a non-harmonic ratio make the drum body, and noise passed through a high-pass and
// then a low-pass makes the rattle. The buffer follows the longer of the two decays so that
// neither part is cut early.
Mono snare (const SnareSound& s, double vel, Rng& rng)
{
    Mono m (size_t (decayFrames (std::max (s.noiseDecay, s.toneDecay))));
    Osc a, b;
    Svf hp, lp; hp.set (s.noiseHp, 0.7); lp.set (s.noiseLp, 0.7);
    for (size_t i = 0; i < m.size(); ++i)
    {
        double t = double (i) / kRate;
        // Both sines start 25 % sharp and settle with a 10 ms time constant.
        double bend = 1.0 + 0.25 * std::exp (-t / 0.01);
        double tone = (a.sine (s.tone * bend) * 0.7 + b.sine (s.tone * 1.73 * bend) * 0.3) * std::exp (-t / s.toneDecay);
        hp.tick (rng.bip());
        // The low-pass reads the high-pass output of the same sample, so the two ticks must stay
        // in this order.
        lp.tick (hp.hp);
        double noise = lp.lp * std::exp (-t / s.noiseDecay) * 1.6;
        m[i] = float (softClip ((tone * s.toneMix + noise * (1.0 - s.toneMix)) * 1.8) * vel);
    }
    finish (m, 12);
    return m;
}

// One continuous band-passed noise is shaped by an envelope of three quick bursts and a tail. The
// extra 0.04 s in the length makes room for the tail, which only starts at 33 ms.
Mono clap (double decay, double centre, double vel, Rng& rng)
{
    Mono m (size_t (decayFrames (decay, 0.04)));
    Svf bp; bp.set (centre, 1.4);
    const double bursts[3] = { 0.0, 0.011, 0.022 };
    for (size_t i = 0; i < m.size(); ++i)
    {
        double t = double (i) / kRate;
        double env = 0.0;
        // Each burst falls to exp (-0.011 / 0.004), about 0.06, before the next one jumps back to
        // 1; that dip is what makes the bursts audible as separate hits.
        for (double b : bursts)
            if (t >= b && t < b + 0.011) env = std::max (env, std::exp (-(t - b) / 0.004));
        if (t >= 0.033) env = std::max (env, std::exp (-(t - 0.033) / decay));
        bp.tick (rng.bip());
        m[i] = float (softClip (bp.bp * env * 3.0) * vel);
    }
    finish (m, 6);
    return m;
}

// Six square waves at non-harmonic ratios, from 310 to about 667 Hz, supply a metallic spectrum.
// Noise is added, and the high-pass removes the low fundamentals so that mainly their upper
// harmonics remain.
Mono hat (double decay, double tone, double vel, Rng& rng)
{
    static const double ratios[6] = { 1.0, 1.342, 1.2312, 1.6532, 1.9523, 2.1523 };
    Mono m (size_t (decayFrames (decay)));
    Osc o[6];
    Svf hp, bp; hp.set (tone, 0.8); bp.set (tone * 1.3, 0.9);
    for (size_t i = 0; i < m.size(); ++i)
    {
        double t = double (i) / kRate;
        double metal = 0.0;
        for (int k = 0; k < 6; ++k) metal += o[k].square (310.0 * ratios[k]);
        double x = metal * 0.12 + rng.bip() * 0.6;
        hp.tick (x);
        // The band-pass is fed from the high-pass, which adds an emphasis at 1.3 times the tone
        // frequency on top of the already thinned signal.
        bp.tick (hp.hp);
        double env = std::exp (-t / decay);
        m[i] = float ((hp.hp * 0.6 + bp.bp * 0.5) * env * vel);
    }
    finish (m, 4);
    return m;
}

// Builds on hat with a fixed tone and then darkens the result. The low-pass has its own memory and
// can still ring at the end, so the edges are faded a second time.
Mono cymbal (double decay, double vel, Rng& rng)
{
    Mono m = hat (decay, 5200, vel, rng);
    Svf lp; lp.set (12000, 0.6);
    for (auto& v : m) { lp.tick (v); v = float (lp.lp * 0.9); }
    finish (m, 16);
    return m;
}

// The pitch starts at 1.5 times hz and settles with a 30 ms time constant, while noise centred
// three times above hz gives a brief stick sound.
Mono tom (double hz, double decay, double vel, Rng& rng)
{
    Mono m (size_t (decayFrames (decay)));
    Osc o;
    Svf nf; nf.set (hz * 3, 1.0);
    for (size_t i = 0; i < m.size(); ++i)
    {
        double t = double (i) / kRate;
        double f = hz * (1.0 + 0.5 * std::exp (-t / 0.03));
        nf.tick (rng.bip());
        double v = o.sine (f) * std::exp (-t / decay) + nf.bp * std::exp (-t / 0.02) * 0.4;
        m[i] = float (softClip (v * 1.3) * vel);
    }
    finish (m, 16);
    return m;
}

// A slap differs from an open hit only in its noise: a higher band, a longer burst (12 ms against
// 5 ms) and a stronger level. The pitched body is the same for both.
Mono conga (double hz, double decay, bool slap, double vel, Rng& rng)
{
    Mono m (size_t (decayFrames (decay)));
    Osc o, o2;
    Svf nf; nf.set (slap ? 2600 : 900, 1.2);
    for (size_t i = 0; i < m.size(); ++i)
    {
        double t = double (i) / kRate;
        double f = hz * (1.0 + 0.12 * std::exp (-t / 0.012));
        nf.tick (rng.bip());
        double body = o.sine (f) * std::exp (-t / decay) + o2.sine (f * 1.59) * 0.25 * std::exp (-t / (decay * 0.5));
        double hit = nf.bp * std::exp (-t / (slap ? 0.012 : 0.005)) * (slap ? 1.4 : 0.5);
        m[i] = float (softClip ((body + hit) * 1.2) * vel);
    }
    finish (m, 8);
    return m;
}

// The length must be above zero because the envelope divides by it. The buffer runs 50 ms longer
// to hold the rest of the decay.
Mono shaker (double length, double vel, Rng& rng)
{
    Mono m (size_t (frames (length + 0.05)));
    Svf hp; hp.set (5500, 0.9);
    for (size_t i = 0; i < m.size(); ++i)
    {
        double t = double (i) / kRate;
        // A length of 0.1 s gives a linear rise for 35 ms and then a decay with a 25 ms time
        // constant. The envelope is squared below, which curves the rise and halves that constant
        // to 12.5 ms.
        double env = t < length * 0.35 ? t / (length * 0.35) : std::exp (-(t - length * 0.35) / (length * 0.25));
        hp.tick (rng.bip());
        m[i] = float (hp.hp * env * env * vel * 0.8);
    }
    finish (m, 16);
    return m;
}

// Four high sines are mixed into noise ahead of the high-pass, so both share one filter and one
// envelope with a 2 ms attack.
Mono tambourine (double vel, Rng& rng)
{
    Mono m (size_t (frames (0.35)));
    Osc jingles[4];
    static const double f[4] = { 6800, 7900, 9100, 10400 };
    Svf hp; hp.set (6000, 0.9);
    for (size_t i = 0; i < m.size(); ++i)
    {
        double t = double (i) / kRate;
        double metal = 0.0;
        for (int k = 0; k < 4; ++k) metal += jingles[k].sine (f[k] * (1.0 + 0.01 * k));
        hp.tick (rng.bip() * 0.8 + metal * 0.15);
        double env = (1.0 - std::exp (-t / 0.002)) * std::exp (-t / 0.07);
        m[i] = float (hp.hp * env * vel);
    }
    finish (m, 4);
    return m;
}

// Two squares at a 1:1.48 ratio pass a band-pass lying between and above them. No random source is
// involved, so equal arguments give equal samples.
Mono cowbell (double hz, double vel)
{
    Mono m (size_t (frames (0.45)));
    Osc a, b;
    Svf bp; bp.set (hz * 1.6, 1.2);
    for (size_t i = 0; i < m.size(); ++i)
    {
        double t = double (i) / kRate;
        bp.tick (a.square (hz) + b.square (hz * 1.48));
        // The fast part gives the strike and the slow part the ring; the weights add up to 1 at
        // the start.
        double env = std::exp (-t / 0.015) * 0.6 + std::exp (-t / 0.11) * 0.4;
        m[i] = float (softClip (bp.bp * env * 1.5) * vel * 0.6);
    }
    finish (m, 4);
    return m;
}

// A steady sine carries the pitch, and a 3 ms noise burst around 2.2 times hz gives the contact
// sound.
Mono rim (double hz, double decay, double vel, Rng& rng)
{
    Mono m (size_t (decayFrames (decay)));
    Osc o;
    Svf bp; bp.set (hz * 2.2, 2.0);
    for (size_t i = 0; i < m.size(); ++i)
    {
        double t = double (i) / kRate;
        bp.tick (rng.bip());
        double v = o.sine (hz) * std::exp (-t / decay) + bp.bp * std::exp (-t / 0.003) * 1.5;
        m[i] = float (softClip (v * 1.4) * vel * 0.7);
    }
    finish (m, 4);
    return m;
}

// Pure filtered noise; the 1.5 ms attack and 22 ms decay alone give it its shape.
Mono snap (double vel, Rng& rng)
{
    Mono m (size_t (frames (0.18)));
    Svf bp; bp.set (2100, 2.2);
    for (size_t i = 0; i < m.size(); ++i)
    {
        double t = double (i) / kRate;
        bp.tick (rng.bip());
        double env = (1.0 - std::exp (-t / 0.0015)) * std::exp (-t / 0.022);
        m[i] = float (softClip (bp.bp * env * 4.0) * vel * 0.8);
    }
    finish (m, 4);
    return m;
}

// The upper sine sits at a non-harmonic 2.76 times hz and dies more than twice as fast, which
// leaves a plain tone after the knock.
Mono woodblock (double hz, double vel)
{
    Mono m (size_t (frames (0.2)));
    Osc a, b;
    for (size_t i = 0; i < m.size(); ++i)
    {
        double t = double (i) / kRate;
        double v = a.sine (hz) * std::exp (-t / 0.03) + b.sine (hz * 2.76) * 0.3 * std::exp (-t / 0.012);
        m[i] = float (v * vel * 0.8);
    }
    finish (m, 4);
    return m;
}

// The partials share one decay and have no upper limit check, so hz must stay below about 4240 for
// the highest one, at 5.2 times hz, to fit under half the sample rate.
Mono triangle (double hz, double decay, double vel)
{
    Mono m (size_t (decayFrames (decay)));
    Osc a, b, c;
    for (size_t i = 0; i < m.size(); ++i)
    {
        double t = double (i) / kRate;
        double v = a.sine (hz) + b.sine (hz * 2.95) * 0.5 + c.sine (hz * 5.2) * 0.25;
        m[i] = float (v * std::exp (-t / decay) * vel * 0.35);
    }
    finish (m, 8);
    return m;
}

// Returns a texture at full level from first to last sample, with no edge fades; a caller that
// needs soft ends must add them.
Mono vinylCrackle (double seconds, double density, Rng& rng)
{
    Mono m (size_t (frames (seconds)));
    Svf hiss; hiss.set (4000, 0.5);
    double pop = 0.0;
    for (size_t i = 0; i < m.size(); ++i)
    {
        // The density is the average number of pops per second: at 10, each sample has a 10 /
        // 44100 chance. A new pop replaces what is left of the previous one, and the factor below
        // shrinks it to a tenth in about 12 samples.
        if (rng.chance (density / kRate)) pop = rng.bip() * (0.3 + 0.7 * rng.uni());
        pop *= 0.82;
        hiss.tick (rng.bip());
        m[i] = float (pop * 0.5 + hiss.bp * 0.02);
    }
    return m;
}

// Detuned saw and square voices are panned and summed, joined by centred sine, sub and noise
// parts, then filtered per channel, saturated and finally shaped by the amplitude envelope.
StereoNote synth (const SynthPatch& p, double hz, double gate, double vel, Rng& rng)
{
    const size_t n = size_t (frames (p.amp.length (gate)) + 32);
    StereoNote out { Mono (n), Mono (n) };
    // A patch with zero or negative voices still sounds, with one voice.
    const int voices = std::max (1, p.voices);
    std::vector<Osc> saws (static_cast<size_t> (voices)), squares (static_cast<size_t> (voices));
    std::vector<double> det (static_cast<size_t> (voices)), pan (static_cast<size_t> (voices));
    for (int v = 0; v < voices; ++v)
    {
        // Spreads the voices evenly from -1 to 1; a single voice sits at 0, which also avoids
        // dividing by zero. Three voices with a detune of 0.2 land at -0.1, 0 and +0.1 semitones,
        // so detune is the full width of the spread.
        double x = voices == 1 ? 0.0 : double (v) / (voices - 1) * 2.0 - 1.0;
        det[size_t (v)] = std::pow (2.0, x * p.detune * 0.5 / 12.0);
        pan[size_t (v)] = x * p.width;
        // Random start phases keep the voices from lining up into one loud peak at the start of
        // each note. Both draws happen even when the saw or square level is zero.
        saws[size_t (v)].ph = rng.uni();
        squares[size_t (v)].ph = rng.uni();
    }
    Osc sine, sub;
    Svf fl, fr;
    const double lfoPhase = rng.uni();
    // The cut-off tracks the note relative to 261.6 Hz: keyTrack 0 ignores pitch, 1 follows it
    // fully, and 0.5 raises the cut-off by 1.41 for a note one octave up.
    const double keyCut = std::pow (hz / 261.6, p.keyTrack);
    for (size_t i = 0; i < n; ++i)
    {
        double t = double (i) / kRate;
        double f = hz;
        // The glide is a starting offset in semitones that decays to zero, so -12 begins an octave
        // low. The glide time is used as a divisor only when there is a glide.
        if (p.glide != 0.0) f *= std::pow (2.0, p.glide * std::exp (-t / p.glideTime) / 12.0);
        if (p.vibrato > 0.0 && t > p.vibDelay)
        {
            // The depth grows over 0.3 s after the delay, so the vibrato comes in without a pitch
            // step.
            double depth = p.vibrato * std::min (1.0, (t - p.vibDelay) / 0.3);
            f *= std::pow (2.0, depth * std::sin (kTwoPi * p.vibRate * t) / 12.0);
        }
        // Coefficients are refreshed every 16 samples, about 0.36 ms, to save the tangent in
        // Svf::set. The first pass at i = 0 is essential, because a filter that was never set has
        // zero coefficients and passes nothing to lp.
        if ((i & 15) == 0)
        {
            double envF = std::exp (-t / p.envDecay);
            double lfo = p.lfoCut * std::sin (kTwoPi * (p.lfoRate * t + lfoPhase));
            // The envelope and the LFO add up in octaves: envOct 2 at velocity 1 opens the filter
            // to four times its base at the note start, and a softer note opens it less.
            double c = p.cutoff * keyCut * std::pow (2.0, p.envOct * envF * vel + lfo);
            fl.set (c, p.res);
            // A 3 % higher cut-off on the right makes the channels differ even when every voice is
            // centred.
            fr.set (c * 1.03, p.res);
        }
        double l = 0.0, r = 0.0;
        for (int v = 0; v < voices; ++v)
        {
            double fv = f * det[size_t (v)];
            double s = p.saw * saws[size_t (v)].saw (fv) + p.square * squares[size_t (v)].square (fv, p.pw);
            double a = (pan[size_t (v)] + 1.0) * 0.25 * kPi;
            l += s * std::cos (a);
            r += s * std::sin (a);
        }
        // Voices with random phases add up in power rather than amplitude, so the sum is divided
        // by the square root of their number; four voices get a factor of 0.6.
        double norm = 1.2 / std::sqrt (double (voices));
        double common = p.sine * sine.sine (f) + p.sub * sub.square (f * 0.5) * 0.7 + p.noise * rng.bip();
        l = l * norm + common;
        r = r * norm + common;
        fl.tick (l);
        fr.tick (r);
        double env = p.amp.at (t, gate) * vel;
        double yl = fl.lp, yr = fr.lp;
        // The test is needed for a drive of 0 to leave the signal unshaped, since the formula
        // itself would still bend it at that value.
        if (p.drive > 0.0)
        {
            yl = softClip (yl * (1.0 + p.drive)) / softClip (1.0 + p.drive);
            yr = softClip (yr * (1.0 + p.drive)) / softClip (1.0 + p.drive);
        }
        out.l[i] = float (yl * env);
        out.r[i] = float (yr * env);
    }
    fadeEdges (out.l, 4, 64);
    fadeEdges (out.r, 4, 64);
    return out;
}

// Phase modulation with a modulator at the carrier's own frequency, plus a short high tine. The
// phases are kept by hand in cycles because the carrier needs an offset that Osc does not offer.
StereoNote electricPiano (double hz, double gate, double vel, double bright)
{
    // Higher notes die sooner: 1.6 s at 261.6 Hz becomes about 1.21 s an octave up.
    const double decay = 1.6 * std::pow (261.6 / hz, 0.4);
    const double rel = 0.25;
    // A held note has mostly faded after three decays, so a longer gate does not lengthen the
    // buffer any further.
    const size_t n = size_t (frames (std::min (gate, decay * 3.0) + rel * 6.0) + 32);
    StereoNote out { Mono (n), Mono (n) };
    double pc = 0.0, pm = 0.0, pt = 0.0;
    const double tineHz = hz * 14.0;
    for (size_t i = 0; i < n; ++i)
    {
        double t = double (i) / kRate;
        // The modulation index sets the brightness. At full velocity and brightness it falls from
        // 2.25 towards 0.25, so the attack is bright and the sustain mellow.
        double index = (0.4 + 1.6 * bright * vel) * std::exp (-t / 0.35) + 0.25;
        double mod = std::sin (kTwoPi * pm) * index;
        double carrier = std::sin (kTwoPi * pc + mod);
        // The tine is dropped once 14 times hz reaches 16 kHz, for notes from about 1143 Hz up, to
        // keep it clear of half the sample rate.
        double tine = tineHz < 16000.0 ? std::sin (kTwoPi * pt) * std::exp (-t / 0.05) * 0.18 * bright : 0.0;
        pc += hz / kRate; pm += hz / kRate; pt += tineHz / kRate;
        pc -= std::floor (pc); pm -= std::floor (pm); pt -= std::floor (pt);
        double env = (1.0 - std::exp (-t / 0.002)) * std::exp (-t / decay);
        if (t > gate) env *= std::exp (-(t - gate) / rel);
        double v = (carrier + tine) * env * vel * 0.7;
        // The channels move in opposite directions, so the tremolo is heard as movement between
        // the sides while their sum stays constant.
        double trem = 0.12 * std::sin (kTwoPi * 4.2 * t);
        out.l[i] = float (v * (1.0 + trem));
        out.r[i] = float (v * (1.0 - trem));
    }
    fadeEdges (out.l, 4, 128);
    fadeEdges (out.r, 4, 128);
    return out;
}

// Plucked string as a recirculating delay line: one period of filtered noise loops through an
// averaging low-pass, a fractional-delay all-pass and a loss factor. The note must be low enough
// to leave at least one whole sample in the line.
Mono pluck (double hz, double decay, double bright, double vel, Rng& rng)
{
    const double period = kRate / hz;
    // The loop averages two taps (half a sample) and the all-pass adds its own delay; the rest
    // of the period is the integer line plus the fractional all-pass.
    const double target = period - 0.5;
    int len = int (std::floor (target));
    double frac = target - len;
    // At 441 Hz the period is 100, so len is 99 and frac 0.5. A frac near 0 would push the
    // all-pass coefficient towards 1 and make it ring, so one sample moves from the line to the
    // all-pass: 100 + 0.05 becomes 99 + 1.05, with the same total.
    if (frac < 0.1) { len -= 1; frac += 1.0; }
    const double apc = (1.0 - frac) / (1.0 + frac);
    std::vector<double> line (size_t (len), 0.0);
    Svf ex; ex.set (800 + 9000 * bright, 0.7);
    // Brightness colours only this initial noise; the loop's own damping does not depend on it.
    for (int i = 0; i < len; ++i) { ex.tick (rng.bip()); line[size_t (i)] = ex.lp; }
    const size_t n = size_t (frames (decay * 7.0) + 64);
    Mono m (n);
    // The exponent is spread over the decay * hz trips round the loop: 1 s at 100 Hz gives 0.933
    // per trip. The averaging below adds further loss at high frequencies, so the upper partials
    // die first.
    const double fb = std::pow (10.0, -3.0 / (decay * hz));  // -60 dB over `decay` seconds
    double apX = 0.0, apY = 0.0, prev = 0.0;
    int p = 0;
    for (size_t i = 0; i < n; ++i)
    {
        double x = line[size_t (p)];
        double avg = 0.5 * (x + prev);
        prev = x;
        // The all-pass changes delay but not level, which tunes the string between whole samples
        // without altering its decay.
        double y = apc * avg + apX - apc * apY;
        apX = avg; apY = y;
        // Writes into the slot just read, so the value returns after exactly len samples.
        line[size_t (p)] = y * fb;
        if (++p >= len) p = 0;
        m[i] = float (x * vel);
    }
    fadeEdges (m, 4, 256);
    return m;
}

// Partials at 1, 4 and 10 times hz, the upper ones much shorter, over a very brief noise strike.
Mono marimba (double hz, double vel, double decay, Rng& rng)
{
    const size_t n = size_t (frames (decay * 6.0) + 64);
    Mono m (n);
    Osc a, b, c;
    Svf strike; strike.set (2500, 0.7);
    const double d1 = decay * std::pow (261.6 / hz, 0.3);
    for (size_t i = 0; i < n; ++i)
    {
        double t = double (i) / kRate;
        strike.tick (rng.bip());
        // Each upper partial's life is a fraction of d1, so the tone soon thins to its
        // fundamental. The tenth multiple is left out from 1800 Hz up, where it would reach 18
        // kHz.
        double v = a.sine (hz) * std::exp (-t / d1)
                 + b.sine (hz * 4.0) * 0.28 * std::exp (-t / (d1 * 0.22))
                 + (hz * 10.0 < 18000.0 ? c.sine (hz * 10.0) * 0.1 * std::exp (-t / (d1 * 0.06)) : 0.0)
                 + strike.lp * std::exp (-t / 0.003) * 0.25;
        m[i] = float (v * (1.0 - std::exp (-t / 0.0015)) * vel * 0.8);
    }
    fadeEdges (m, 2, 256);
    return m;
}

// Adds five whole-number partials, each with its own level and a life given as a fraction of the
// decay.
Mono bell (double hz, double vel, double decay)
{
    const size_t n = size_t (frames (decay * 6.0) + 64);
    Mono m (n);
    Osc o[5];
    static const double partial[5] = { 1.0, 2.0, 3.0, 4.0, 6.0 };
    static const double amp[5] = { 1.0, 0.45, 0.25, 0.12, 0.06 };
    static const double life[5] = { 1.0, 0.6, 0.35, 0.25, 0.12 };
    for (size_t i = 0; i < n; ++i)
    {
        double t = double (i) / kRate;
        double v = 0.0;
        // Partials at or above 18 kHz are skipped. The second one is tuned 0.07 % sharp, so its
        // phase drifts against the others and the waveform keeps slowly changing.
        for (int k = 0; k < 5; ++k)
            if (hz * partial[k] < 18000.0)
                v += o[k].sine (hz * partial[k] * (k == 1 ? 1.0007 : 1.0)) * amp[k] * std::exp (-t / (decay * life[k]));
        m[i] = float (v * (1.0 - std::exp (-t / 0.001)) * vel * 0.55);
    }
    fadeEdges (m, 2, 256);
    return m;
}

// Mixes five sines, from an octave below hz to two octaves above, by the levels in bars. The sum
// is not normalised, so raising more bars makes the note louder.
StereoNote organ (double hz, double gate, double vel, const double (&bars)[5], double click)
{
    static const double ratio[5] = { 0.5, 1.0, 2.0, 3.0, 4.0 };
    const double rel = 0.06;
    const size_t n = size_t (frames (gate + rel * 7.0) + 32);
    StereoNote out { Mono (n), Mono (n) };
    Osc o[5];
    Osc rot;
    for (size_t i = 0; i < n; ++i)
    {
        double t = double (i) / kRate;
        double v = 0.0;
        for (int k = 0; k < 5; ++k)
            if (bars[k] > 0.0) v += o[k].sine (hz * ratio[k]) * bars[k];
        double env = std::min (1.0, t / 0.004);
        if (t > gate) env *= std::exp (-(t - gate) / rel);
        // The key click is a 3 ms burst at eight times hz, added after the bars are scaled, so its
        // level does not depend on them.
        double ck = click * std::exp (-t / 0.003) * std::sin (kTwoPi * hz * 8.0 * t);
        double s = (v * 0.45 + ck) * env * vel;
        // A 5.8 Hz swing of 25 % with opposite signs per channel imitates a rotating speaker.
        double spin = 0.25 * rot.sine (5.8);
        out.l[i] = float (s * (1.0 + spin));
        out.r[i] = float (s * (1.0 - spin));
    }
    fadeEdges (out.l, 4, 64);
    fadeEdges (out.r, 4, 64);
    return out;
}

// A saturated sine with two pitch movements at its start: a glide from glideFrom semitones away
// and a faster drop from 1.6 times the frequency.
Mono bass808 (double hz, double gate, double glideFrom, double vel, double drive)
{
    const double rel = 0.08;
    const size_t n = size_t (frames (gate + rel * 7.0) + 32);
    Mono m (n);
    Osc o;
    for (size_t i = 0; i < n; ++i)
    {
        double t = double (i) / kRate;
        double f = hz * std::pow (2.0, glideFrom * std::exp (-t / 0.07) / 12.0);
        double punch = 1.0 + 0.6 * std::exp (-t / 0.015);
        // While the gate is open the level sinks from 1 towards 0.55 instead of fading out, so
        // long notes keep their weight until the release.
        double env = std::min (1.0, t / 0.002) * (0.55 + 0.45 * std::exp (-t / 0.5));
        if (t > gate) env *= std::exp (-(t - gate) / rel);
        // The punch factor multiplies the frequency, not the level.
        double v = o.sine (f * punch);
        // Even a drive of 0 bends the sine a little here, as there is no bypass like the one in
        // synth.
        v = softClip (v * (1.0 + drive)) / softClip (1.0 + drive);
        m[i] = float (v * env * vel);
    }
    fadeEdges (m, 2, 64);
    return m;
}

namespace
{
// Index k refers to the same resonance in all three arrays, which sing uses to set and weight its
// filter k.
struct Formants
{
    double f[5], g[5], bw[5];
};
// Alto and tenor formant tables (frequency, level in dB, bandwidth), one row per vowel.
const Formants kAlto[5] = {
    { { 800, 1150, 2800, 3500, 4950 }, { 0, -4, -20, -36, -60 }, { 80, 90, 120, 130, 140 } },
    { { 400, 1600, 2700, 3300, 4950 }, { 0, -24, -30, -35, -60 }, { 60, 80, 120, 150, 200 } },
    { { 350, 1700, 2700, 3700, 4950 }, { 0, -20, -30, -36, -60 }, { 50, 100, 120, 150, 200 } },
    { { 450, 800, 2830, 3500, 4950 }, { 0, -9, -16, -28, -55 }, { 70, 80, 100, 130, 135 } },
    { { 325, 700, 2530, 3500, 4950 }, { 0, -12, -30, -40, -64 }, { 50, 60, 170, 180, 200 } },
};
// The rows must keep the same vowel order as kAlto, because both tables are indexed by the integer
// value of Vowel.
const Formants kTenor[5] = {
    { { 650, 1080, 2650, 2900, 3250 }, { 0, -6, -7, -8, -22 }, { 80, 90, 120, 130, 140 } },
    { { 400, 1700, 2600, 3200, 3580 }, { 0, -14, -12, -14, -20 }, { 70, 80, 100, 120, 120 } },
    { { 290, 1870, 2800, 3250, 3540 }, { 0, -15, -18, -20, -30 }, { 40, 90, 100, 120, 120 } },
    { { 400, 800, 2600, 2800, 3000 }, { 0, -10, -12, -12, -26 }, { 40, 80, 100, 120, 120 } },
    { { 350, 600, 2700, 2900, 3300 }, { 0, -20, -17, -14, -26 }, { 40, 60, 100, 120, 120 } },
};
} // namespace

// A saw wave with softened highs stands in for the vocal cords and drives five parallel
// band-passes, whose settings move from vowel va to vb during the note.
StereoNote sing (double hz, double gate, Vowel va, Vowel vb, double vel, const VoicePatch& p, Rng& rng)
{
    // Notes below 240 Hz use the tenor table. Both vowels are chosen by the same test, so a morph
    // never crosses from one voice type to the other.
    const Formants& A = (hz < 240.0 ? kTenor : kAlto)[int (va)];
    const Formants& B = (hz < 240.0 ? kTenor : kAlto)[int (vb)];
    const size_t n = size_t (frames (gate + p.release * 6.0) + 32);
    StereoNote out { Mono (n), Mono (n) };
    Osc glottis;
    glottis.ph = rng.uni();
    OnePole tilt; tilt.set (1800);
    Svf bank[5];
    Svf breathF; breathF.set (2500, 0.6);
    double jitter = 0.0;
    const double vibPhase = rng.uni();
    for (size_t i = 0; i < n; ++i)
    {
        double t = double (i) / kRate;
        // The morph spans the whole gate, is held at 1 through the release, and takes at least 50
        // ms so that a very short note does not jump. The next line eases both ends: 0.25 becomes
        // about 0.16.
        double morph = std::clamp (t / std::max (gate, 0.05), 0.0, 1.0);
        morph = morph * morph * (3.0 - 2.0 * morph);
        // Retuning five filters is costly, so it happens every 32 samples; the run at i = 0 gives
        // the filters their first coefficients.
        if ((i & 31) == 0)
        {
            for (int k = 0; k < 5; ++k)
            {
                double f = (A.f[k] + (B.f[k] - A.f[k]) * morph) * p.formantShift;
                double bw = A.bw[k] + (B.bw[k] - A.bw[k]) * morph;
                // Q is centre over bandwidth, so 800 Hz with 80 Hz gives 10. formantShift scales
                // only the centre, which makes a raised formant narrower in proportion.
                bank[k].set (f, f / bw);
            }
            // Smoothed noise that stays within -1 and 1, so the pitch wanders by at most 0.2 %.
            jitter = jitter * 0.95 + rng.bip() * 0.05;
        }
        double f = hz * (1.0 + jitter * 0.002);
        if (t > p.vibDelay)
        {
            double depth = p.vibrato * std::min (1.0, (t - p.vibDelay) / 0.25);
            f *= std::pow (2.0, depth * std::sin (kTwoPi * (p.vibRate * t + vibPhase)) / 12.0);
        }
        double src = tilt.lp (glottis.saw (f)) * 2.0;
        breathF.tick (rng.bip());
        double breath = breathF.bp * p.breath;
        double cons = 0.0;
        // Consonants join after the formant bank, so the vowel filters do not colour them. Any
        // other character adds none, and 't' and 'd' draw extra random numbers while they sound.
        if (p.consonant == 't' && t < 0.03) cons = rng.bip() * std::exp (-t / 0.006) * 0.8;
        if (p.consonant == 'h' && t < 0.12) cons = breathF.bp * std::exp (-t / 0.04) * 0.9;
        if (p.consonant == 'd' && t < 0.02) cons = rng.bip() * std::exp (-t / 0.004) * 0.5;
        double x = src + breath;
        double y = 0.0;
        for (int k = 0; k < 5; ++k)
        {
            bank[k].tick (x);
            double g = dbToGain (A.g[k] + (B.g[k] - A.g[k]) * morph);
            // The band-pass peaks at 1 / k, so multiplying by k brings every resonance to unity
            // and lets the table's dB level alone set its strength; -20 dB gives 0.1.
            y += bank[k].bp * bank[k].k * g;
        }
        double env = std::min (1.0, t / p.attack);
        if (t > gate) env *= std::exp (-(t - gate) / p.release);
        double v = (y * 0.9 + cons) * env * vel;
        // A slow 0.7 Hz sway with opposite signs per channel; a width of 0 makes both sides
        // identical.
        out.l[i] = float (v * (1.0 + p.width * 0.5 * std::sin (kTwoPi * 0.7 * t)));
        out.r[i] = float (v * (1.0 - p.width * 0.5 * std::sin (kTwoPi * 0.7 * t)));
    }
    fadeEdges (out.l, 8, 128);
    fadeEdges (out.r, 8, 128);
    return out;
}
} // namespace content
