#pragma once
// Sound building blocks of the content generator: a seeded random source, band-limited
// oscillators, a state-variable filter, envelopes, a stereo buffer that wraps at its end (so a
// note that runs past the end of a loop sounds at its start), and the effects that run
// cyclically over such a buffer. Everything is deterministic: the same seed gives the same
// samples on every run.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace content
{
constexpr double kRate = 44100.0;
constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

using Mono = std::vector<float>;

// SplitMix64: small, fast and good enough for noise and musical choices.
class Rng final
{
public:
    explicit Rng (uint64_t seed) : s (seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
    uint64_t next()
    {
        s += 0x9E3779B97F4A7C15ull;
        uint64_t z = s;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double uni() { return double (next() >> 11) * (1.0 / 9007199254740992.0); }
    double bip() { return uni() * 2.0 - 1.0; }
    int below (int n) { return n <= 0 ? 0 : int (uni() * n) % n; }
    bool chance (double p) { return uni() < p; }

private:
    uint64_t s;
};

inline double midiHz (double note) { return 440.0 * std::pow (2.0, (note - 69.0) / 12.0); }
inline double dbToGain (double db) { return std::pow (10.0, db / 20.0); }
inline double gainToDb (double g) { return 20.0 * std::log10 (std::max (g, 1e-12)); }
inline int frames (double seconds) { return int (std::lround (seconds * kRate)); }

// Soft saturation that keeps small signals linear.
inline double softClip (double x) { return x / std::sqrt (1.0 + x * x); }

// PolyBLEP correction for a discontinuity at phase 0 (t and dt in cycles).
inline double polyBlep (double t, double dt)
{
    if (t < dt) { t /= dt; return t + t - t * t - 1.0; }
    if (t > 1.0 - dt) { t = (t - 1.0) / dt; return t * t + t + t + 1.0; }
    return 0.0;
}

// One oscillator with a running phase; each call advances by one sample at frequency f.
struct Osc
{
    double ph = 0.0;
    double step (double f) { double dt = f / kRate; ph += dt; if (ph >= 1.0) ph -= std::floor (ph); return dt; }
    double sine (double f) { double v = std::sin (kTwoPi * ph); step (f); return v; }
    double saw (double f)
    {
        double dt = f / kRate;
        double v = 2.0 * ph - 1.0 - polyBlep (ph, dt);
        step (f);
        return v;
    }
    double square (double f, double pw = 0.5)
    {
        double dt = f / kRate;
        double v = ph < pw ? 1.0 : -1.0;
        v += polyBlep (ph, dt);
        double t2 = ph - pw; if (t2 < 0.0) t2 += 1.0;
        v -= polyBlep (t2, dt);
        step (f);
        return v;
    }
    double tri (double f) { double v = ph < 0.5 ? 4.0 * ph - 1.0 : 3.0 - 4.0 * ph; step (f); return v; }
};

// Topology-preserving state-variable filter. `set` computes the coefficients (call it when the
// cut-off moves, not every sample: it takes a tangent).
struct Svf
{
    double g = 0, k = 1, a1 = 0, a2 = 0, a3 = 0, ic1 = 0, ic2 = 0;
    double lp = 0, bp = 0, hp = 0;
    void set (double cutoff, double q)
    {
        cutoff = std::clamp (cutoff, 10.0, kRate * 0.45);
        g = std::tan (kPi * cutoff / kRate);
        k = 1.0 / std::max (q, 0.05);
        a1 = 1.0 / (1.0 + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
    }
    void tick (double x)
    {
        double v3 = x - ic2;
        double v1 = a1 * ic1 + a2 * v3;
        double v2 = ic2 + a2 * ic1 + a3 * v3;
        ic1 = 2.0 * v1 - ic1;
        ic2 = 2.0 * v2 - ic2;
        lp = v2; bp = v1; hp = x - k * v1 - v2;
    }
};

// One-pole low-pass, used for smoothing and damping.
struct OnePole
{
    double a = 0.0, z = 0.0;
    void set (double cutoff) { a = std::exp (-kTwoPi * cutoff / kRate); }
    double lp (double x) { z = x + a * (z - x); return z; }
    double hp (double x) { return x - lp (x); }
};

// Attack, decay to sustain, release after the gate closes; times in seconds. `at(t)` is a pure
// function of the time since the note began, so a voice can be rendered in any order.
struct Adsr
{
    double a = 0.005, d = 0.2, s = 0.7, r = 0.2;
    double at (double t, double gate) const
    {
        auto held = [&] (double u) {
            if (u < a) return u / a;
            return s + (1.0 - s) * std::exp (-(u - a) / std::max (d, 1e-4));
        };
        if (t < gate) return held (t);
        double lvl = held (gate);
        return lvl * std::exp (-(t - gate) / std::max (r, 1e-4));
    }
    double length (double gate) const { return gate + r * 7.0; }
};

// Stereo float buffer of a fixed length. Writes wrap around the end, so a loop rendered into it
// is seamless by construction: the tail of the last note is heard at the start.
struct Stereo
{
    Mono l, r;
    explicit Stereo (size_t n = 0) : l (n, 0.0f), r (n, 0.0f) {}
    size_t size() const { return l.size(); }
    void add (const Mono& m, long start, double gl, double gr, bool wrap = true)
    {
        const long n = long (size());
        if (n == 0) return;
        for (size_t i = 0; i < m.size(); ++i)
        {
            long p = start + long (i);
            if (wrap) { p %= n; if (p < 0) p += n; }
            else if (p < 0 || p >= n) continue;
            l[size_t (p)] += float (m[i] * gl);
            r[size_t (p)] += float (m[i] * gr);
        }
    }
    void addPanned (const Mono& m, long start, double gain, double pan, bool wrap = true)
    {
        double a = (pan + 1.0) * 0.25 * kPi;  // constant power
        add (m, start, gain * std::cos (a) * std::sqrt (2.0), gain * std::sin (a) * std::sqrt (2.0), wrap);
    }
    void addStereo (const Mono& ml, const Mono& mr, long start, double gain, bool wrap = true)
    {
        add (ml, start, gain, 0.0, wrap);
        add (mr, start, 0.0, gain, wrap);
    }
    void mix (const Stereo& o, double gain)
    {
        for (size_t i = 0; i < size() && i < o.size(); ++i) { l[i] += float (o.l[i] * gain); r[i] += float (o.r[i] * gain); }
    }
    void scale (double g)
    {
        for (auto& v : l) v = float (v * g);
        for (auto& v : r) v = float (v * g);
    }
    double peak() const
    {
        double p = 0.0;
        for (size_t i = 0; i < size(); ++i) p = std::max ({ p, double (std::fabs (l[i])), double (std::fabs (r[i])) });
        return p;
    }
    double rms() const
    {
        double s = 0.0;
        for (size_t i = 0; i < size(); ++i) s += double (l[i]) * l[i] + double (r[i]) * r[i];
        return size() ? std::sqrt (s / (2.0 * double (size()))) : 0.0;
    }
};

// Runs a stereo process over the buffer twice, cyclically, and keeps the second pass: the
// process state at the start of the kept pass is the state it has at the end of the loop, so
// echoes and filter memories carry across the wrap exactly as when the loop repeats.
template <class Process>
void processCyclic (Stereo& buf, Process&& proc)
{
    const size_t n = buf.size();
    for (int pass = 0; pass < 2; ++pass)
        for (size_t i = 0; i < n; ++i)
        {
            float inL = buf.l[i], inR = buf.r[i];
            float outL, outR;
            proc (inL, inR, outL, outR);
            if (pass == 1) { buf.l[i] = outL; buf.r[i] = outR; }
        }
}

// Like processCyclic, but the process reads the dry input and the result is a separate buffer
// (used for reverb and echo sends).
template <class Process>
Stereo renderCyclic (const Stereo& in, Process&& proc)
{
    const size_t n = in.size();
    Stereo out (n);
    for (int pass = 0; pass < 2; ++pass)
        for (size_t i = 0; i < n; ++i)
        {
            float oL, oR;
            proc (in.l[i], in.r[i], oL, oR);
            if (pass == 1) { out.l[i] = oL; out.r[i] = oR; }
        }
    return out;
}

// A feedback delay network reverb: eight delay lines mixed by a Householder matrix, damped by a
// low-pass in every line, fed through two diffusing all-passes per side.
class Reverb final
{
public:
    Reverb (double seconds, double size, double damping, double width = 1.0)
    {
        static const int base[8] = { 1433, 1601, 1867, 2053, 2251, 2399, 2617, 2897 };
        for (int i = 0; i < 8; ++i)
        {
            len[i] = std::max (64, int (base[i] * size));
            line[i].assign (size_t (len[i]), 0.0f);
            double loopSeconds = len[i] / kRate;
            gain[i] = std::pow (10.0, -3.0 * loopSeconds / std::max (seconds, 0.05));
            damp[i].set (damping);
        }
        static const int ap[4] = { 142, 107, 379, 277 };
        for (int i = 0; i < 4; ++i) { apLen[i] = ap[i]; apBuf[i].assign (size_t (ap[i]), 0.0f); }
        spread = width;
    }
    void tick (float inL, float inR, float& outL, float& outR)
    {
        double l = allpass (0, allpass (1, inL));
        double r = allpass (2, allpass (3, inR));
        double y[8];
        double sum = 0.0;
        for (int i = 0; i < 8; ++i)
        {
            y[i] = line[i][size_t (pos[i])];
            sum += y[i];
        }
        sum *= 2.0 / 8.0;
        for (int i = 0; i < 8; ++i)
        {
            double fb = (y[i] - sum) * gain[i];
            fb = damp[i].lp (fb);
            double in = (i & 1) ? r : l;
            line[i][size_t (pos[i])] = float (fb + in * 0.35);
            if (++pos[i] >= len[i]) pos[i] = 0;
        }
        double wl = y[0] + y[2] + y[4] + y[6];
        double wr = y[1] + y[3] + y[5] + y[7];
        double mid = 0.5 * (wl + wr), side = 0.5 * (wl - wr) * spread;
        outL = float ((mid + side) * 0.5);
        outR = float ((mid - side) * 0.5);
    }

private:
    double allpass (int i, double x)
    {
        auto& b = apBuf[i];
        double d = b[size_t (apPos[i])];
        double v = x + 0.6 * d;
        b[size_t (apPos[i])] = float (v);
        if (++apPos[i] >= apLen[i]) apPos[i] = 0;
        return d - 0.6 * v;
    }
    std::vector<float> line[8];
    int len[8] {}, pos[8] {};
    double gain[8] {};
    OnePole damp[8];
    std::vector<float> apBuf[4];
    int apLen[4] {}, apPos[4] {};
    double spread = 1.0;
};

// Adds a reverberated copy of `send` to `dst`, cyclically.
inline void addReverb (Stereo& dst, const Stereo& send, double seconds, double size, double damping, double wet)
{
    Reverb rv (seconds, size, damping);
    Stereo w = renderCyclic (send, [&] (float a, float b, float& x, float& y) { rv.tick (a, b, x, y); });
    dst.mix (w, wet);
}

// Ping-pong echo with a low-passed feedback path, delay in seconds; added to `dst`, cyclically.
inline void addEcho (Stereo& dst, const Stereo& send, double delay, double feedback, double wet, double tone = 3500.0)
{
    const size_t d = size_t (std::max (1, frames (delay)));
    std::vector<float> bl (d, 0.0f), br (d, 0.0f);
    size_t p = 0;
    OnePole fl, fr; fl.set (tone); fr.set (tone);
    Stereo w = renderCyclic (send, [&] (float a, float b, float& x, float& y) {
        float dl = bl[p], dr = br[p];
        bl[p] = float (fl.lp ((a + b) * 0.5 + dr * feedback));
        br[p] = float (fr.lp (dl * feedback));
        if (++p >= d) p = 0;
        x = dl; y = dr;
    });
    dst.mix (w, wet);
}

// Applies a memoryless gain curve that depends on the position in the loop (side-chain pumping).
template <class Curve>
void applyGainCurve (Stereo& buf, Curve&& curve)
{
    for (size_t i = 0; i < buf.size(); ++i)
    {
        double g = curve (i);
        buf.l[i] = float (buf.l[i] * g);
        buf.r[i] = float (buf.r[i] * g);
    }
}

// Short fades at both ends of a one-shot so it starts and stops without a click.
inline void fadeEdges (Mono& m, int inFrames, int outFrames)
{
    const int n = int (m.size());
    for (int i = 0; i < std::min (inFrames, n); ++i) m[size_t (i)] *= float (double (i) / inFrames);
    for (int i = 0; i < std::min (outFrames, n); ++i)
    {
        double g = double (i) / outFrames;
        m[size_t (n - 1 - i)] *= float (g * g);
    }
}
} // namespace content
