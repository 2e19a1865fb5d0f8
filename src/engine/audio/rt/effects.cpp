/*
 * Processes stereo blocks in place with a smoothed resonant filter, a flanger, an echo, a plain
 * low-pass and a reverb. Each effect must be prepared first: prepare sets the sample rate, clears
 * the running state and allocates the delay rings where there are any, so that process need not.
 * Setters store values that process picks up. Ring positions and filter states carry over from
 * block to block until reset. Both low-pass effects share runStereo.
 */
#include "engine/audio/rt/effects.h"

#include <algorithm>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace engine::audio::rt
{
namespace
{
constexpr float pi = 3.14159265358979f;

// Smallest power of two not below v: 890 gives 1024. The flanger needs such sizes to wrap with a
// bit mask.
int nextPow2 (int v)
{
    int p = 1;
    while (p < v)
        p <<= 1;
    return p;
}

// Two state-variable stages in a row over n samples, left and right side by side in one vector,
// the state held in registers for the run.
TRAXELO_HOT void runStereo (SvfLowPass& first, SvfLowPass& second, float* l, float* r, int n) noexcept
{
#if defined(__SSE2__)
    // The state update written as a 2x2 matrix on (ic1, ic2) plus the input: two multiply-adds
    // deep instead of four, which is what bounds a recursive filter's speed.
    struct Stage { __m128 m11, m12, m21, m22, b1, b2, c1, c2, c3; };
    // Row by row: new ic1 = m11*ic1 + m12*ic2 + b1*x, new ic2 = m21*ic1 + m22*ic2 + b2*x, and
    // output = c1*ic1 + c2*ic2 + c3*x, with the old state on the right-hand sides.
    auto stageOf = [] (const SvfLowPass& f) {
        return Stage { _mm_set1_ps (2 * f.a1 - 1), _mm_set1_ps (-2 * f.a2), _mm_set1_ps (2 * f.a2), _mm_set1_ps (1 - 2 * f.a3),
                       _mm_set1_ps (2 * f.a2), _mm_set1_ps (2 * f.a3), _mm_set1_ps (f.a2), _mm_set1_ps (1 - f.a3), _mm_set1_ps (f.a3) };
    };
    const Stage A = stageOf (first), B = stageOf (second);
    // Lane 0 holds the left channel and lane 1 the right; the upper two lanes stay zero.
    __m128 s1a = _mm_setr_ps (first.ic1[0], first.ic1[1], 0, 0), s2a = _mm_setr_ps (first.ic2[0], first.ic2[1], 0, 0);
    __m128 s1b = _mm_setr_ps (second.ic1[0], second.ic1[1], 0, 0), s2b = _mm_setr_ps (second.ic2[0], second.ic2[1], 0, 0);
    for (int i = 0; i < n; ++i)
    {
        const __m128 x = _mm_unpacklo_ps (_mm_load_ss (l + i), _mm_load_ss (r + i));
        // The output uses the state from before this sample, and both new states are computed
        // before either is stored, since n2a still needs the old s1a.
        const __m128 ya = _mm_add_ps (_mm_add_ps (_mm_mul_ps (A.c1, s1a), _mm_mul_ps (A.c2, s2a)), _mm_mul_ps (A.c3, x));
        const __m128 n1a = _mm_add_ps (_mm_mul_ps (A.m11, s1a), _mm_add_ps (_mm_mul_ps (A.m12, s2a), _mm_mul_ps (A.b1, x)));
        const __m128 n2a = _mm_add_ps (_mm_mul_ps (A.m22, s2a), _mm_add_ps (_mm_mul_ps (A.m21, s1a), _mm_mul_ps (A.b2, x)));
        s1a = n1a;
        s2a = n2a;
        const __m128 y = _mm_add_ps (_mm_add_ps (_mm_mul_ps (B.c1, s1b), _mm_mul_ps (B.c2, s2b)), _mm_mul_ps (B.c3, ya));
        const __m128 n1b = _mm_add_ps (_mm_mul_ps (B.m11, s1b), _mm_add_ps (_mm_mul_ps (B.m12, s2b), _mm_mul_ps (B.b1, ya)));
        const __m128 n2b = _mm_add_ps (_mm_mul_ps (B.m22, s2b), _mm_add_ps (_mm_mul_ps (B.m21, s1b), _mm_mul_ps (B.b2, ya)));
        s1b = n1b;
        s2b = n2b;
        _mm_store_ss (l + i, y);
        _mm_store_ss (r + i, _mm_shuffle_ps (y, y, 1));
    }
    // The state goes back into the filters so the next block continues where this one ended.
    alignas (16) float t[4];
    _mm_store_ps (t, s1a); first.ic1[0] = t[0]; first.ic1[1] = t[1];
    _mm_store_ps (t, s2a); first.ic2[0] = t[0]; first.ic2[1] = t[1];
    _mm_store_ps (t, s1b); second.ic1[0] = t[0]; second.ic1[1] = t[1];
    _mm_store_ps (t, s2b); second.ic2[0] = t[0]; second.ic2[1] = t[1];
#else
    for (int i = 0; i < n; ++i)
    {
        l[i] = second.process (0, first.process (0, l[i]));
        r[i] = second.process (1, first.process (1, r[i]));
    }
#endif
}
} // namespace

//-------------------------------------------------------------------------------------------------
void FilterFx::prepare (double r)
{
    rate = (float) r;
    logCut.setTime (0.02, r);
    q.setTime (0.02, r);
    // The cutoff is smoothed as a logarithm, so a glide moves by ratios rather than by hertz.
    // Snapping starts at the default instead of gliding to it.
    logCut.snap (std::log (5150.0f));
    q.snap (qFromRes (0.575f));
    reset();
    // process skips this call while the values are settled, so the first block depends on it.
    updateCoefficients();
}

void FilterFx::setParameters (float cutHz, float res) noexcept
{
    // Keeps the cutoff below half the sample rate: 19845 Hz at 44.1 kHz.
    const float maxCut = 0.45f * rate;
    logCut.setTarget (std::log (std::clamp (cutHz, 20.0f, maxCut)));
    q.setTarget (qFromRes (std::clamp (res, 0.0f, 1.5f)));
}

void FilterFx::updateCoefficients() noexcept
{
    const float cut = std::exp (logCut.value);
    // Both stages share the cutoff; the resonance acts on the first alone, while the second keeps
    // a fixed Q of 0.7071.
    resonant.set (cut, q.value, rate);
    butterworth.set (cut, 0.70710678f, rate);
}

void FilterFx::process (float* l, float* r, int n) noexcept
{
    if (logCut.settled() && q.settled())
    {
        runStereo (resonant, butterworth, l, r, n);
        return;
    }
    // Coefficients follow the smoothed values every 8 samples: smooth enough, and the
    // state-variable form stays stable while they move.
    for (int i = 0; i < n; i += 8)
    {
        for (int k = 0; k < 8; ++k) { logCut.next(); q.next(); }
        updateCoefficients();
        runStereo (resonant, butterworth, l + i, r + i, std::min (8, n - i));
    }
}

void FilterFx::reset() noexcept
{
    resonant.reset();
    butterworth.reset();
}

//-------------------------------------------------------------------------------------------------
void FlangerFx::prepare (double r)
{
    rate = (float) r;
    const int needed = (int) std::ceil (0.02 * r) + 8;    // 20 ms covers any sweep we set
    for (auto& b : buffer)
        b.assign ((size_t) nextPow2 (needed), 0.0f);
    mask = (int) buffer[0].size() - 1;
    depth.setTime (0.05, r);
    depth.snap (0.5f);
    setParameters ((float) (phaseStep * r), depth.target);
    reset();
}

void FlangerFx::setParameters (float rateHz, float d) noexcept
{
    // phaseStep is in cycles per sample; its sine and cosine are the rotation process applies to
    // the sweep. At 0 Hz they are 0 and 1, and the sweep stands still.
    phaseStep = std::clamp (rateHz, 0.0f, 10.0f) / rate;
    sinStep = (float) std::sin (2.0 * 3.14159265358979323846 * phaseStep);
    cosStep = (float) std::cos (2.0 * 3.14159265358979323846 * phaseStep);
    depth.setTarget (std::clamp (d, 0.0f, 1.0f));
}

void FlangerFx::configure (float base, float sweep, float fb, float m) noexcept
{
    // The longest delay is 8 + 10 = 18 ms, inside the 20 ms ring. The shortest, 0.1 ms, is 4.41
    // samples at 44.1 kHz, so even the newest of the four samples read lies behind the write
    // position. Check both ends before widening these ranges.
    baseMs = std::clamp (base, 0.1f, 8.0f);
    sweepMs = std::clamp (sweep, 0.0f, 10.0f);
    // Kept below 1 in size, or the loop through the ring could grow without end.
    feedback = std::clamp (fb, -0.95f, 0.95f);
    mix = std::clamp (m, 0.0f, 1.0f);
}

TRAXELO_HOT void FlangerFx::process (float* l, float* r, int n) noexcept
{
    float* bl = buffer[0].data();
    float* br = buffer[1].data();
    const float msToSamples = rate / 1000.0f;
    // At mix 0 the input passes unchanged; at 1 it is halved under the full delayed signal.
    const float dry = 1.0f - 0.5f * mix, wet = mix;
    const bool depthMoving = ! depth.settled();
    if (! depthMoving)
        depth.finish();
    for (int i = 0; i < n; ++i)
    {
        // The sine sweep by rotation (no sin() per sample); its length is renewed per block.
        const float lfo = 0.5f + 0.5f * sinNow;
        const float s2 = sinNow * cosStep + cosNow * sinStep;
        cosNow = cosNow * cosStep - sinNow * sinStep;
        sinNow = s2;
        const float d = depthMoving ? depth.next() : depth.value;
        const float delay = (baseMs + sweepMs * d * lfo) * msToSamples;
        // One fractional position and one set of Catmull-Rom weights serve both sides.
        const float readPos = (float) writePos - delay;
        // readPos can be negative near the start of the ring. floor, unlike a cast, keeps f from
        // going negative: -2.5 gives k = -3 and f = 0.5, and -3 & 1023 is 1021.
        const int k = (int) std::floor (readPos);
        const float f = readPos - (float) k;
        const float f2 = f * f, f3 = f2 * f;
        // The weights add up to 1. At f = 0 they are 0, 1, 0, 0, the exact sample; at f = 0.5 they
        // are -0.0625, 0.5625, 0.5625, -0.0625.
        const float w0 = -0.5f * f3 + f2 - 0.5f * f;
        const float w1 = 1.5f * f3 - 2.5f * f2 + 1.0f;
        const float w2 = -1.5f * f3 + 2.0f * f2 + 0.5f * f;
        const float w3 = 0.5f * f3 - 0.5f * f2;
        const int i0 = (k - 1) & mask, i1 = k & mask, i2 = (k + 1) & mask, i3 = (k + 2) & mask;
        const float dl = w0 * bl[i0] + w1 * bl[i1] + w2 * bl[i2] + w3 * bl[i3];
        const float dr = w0 * br[i0] + w1 * br[i1] + w2 * br[i2] + w3 * br[i3];
        bl[writePos & mask] = l[i] + feedback * dl;
        br[writePos & mask] = r[i] + feedback * dr;
        ++writePos;
        l[i] = dry * l[i] + wet * dl;
        r[i] = dry * r[i] + wet * dr;
    }
    // Bringing the position back into the ring keeps the float readPos fine-grained and the
    // integer from growing.
    writePos &= mask;
    // Rounding slowly changes the length of the rotating pair, which would change the sweep's
    // depth.
    const float norm = 1.0f / std::sqrt (sinNow * sinNow + cosNow * cosNow);
    sinNow *= norm;
    cosNow *= norm;
}

void FlangerFx::reset() noexcept
{
    for (auto& b : buffer)
        std::fill (b.begin(), b.end(), 0.0f);
    writePos = 0;
}

//-------------------------------------------------------------------------------------------------
void EchoFx::prepare (double r, double maxDelaySeconds)
{
    rate = (float) r;
    size = (int) std::ceil (maxDelaySeconds * r) + 8;
    for (auto& b : buffer)
        b.assign ((size_t) size, 0.0f);
    delaySamples.setTime (0.05, r);
    decay.setTime (0.02, r);
    delaySamples.snap (0.150f * rate);
    decay.snap (0.15f);
    reset();
}

void EchoFx::setParameters (float delayMs, float d) noexcept
{
    // In double, so whole-sample delays (180 ms at 44.1 kHz) stay whole and take the exact path.
    delaySamples.setTarget ((float) std::clamp ((double) delayMs * (double) rate / 1000.0, 1.0, (double) (size - 4)));
    decay.setTarget (std::clamp (d, 0.0f, 0.95f));
}

// With a decay of 0.5 and 150 ms, about 16.6 repeats plus one take 2.64 s, and the margin makes
// 2.65 s. A decay near zero leaves one delay, and the cap is 60 s.
double EchoFx::tailSeconds() const noexcept
{
    // The larger of current and target covers a glide in either direction.
    const double d = std::max (decay.value, decay.target);
    const double delaySec = std::max (delaySamples.value, delaySamples.target) / rate;
    if (d <= 1e-6)
        return delaySec + 0.01;
    // Repeats fall below -100 dB after log(1e-5)/log(decay) of them.
    return std::min (60.0, delaySec * (std::log (1e-5) / std::log (d) + 1.0) + 0.01);
}

TRAXELO_HOT void EchoFx::process (float* l, float* r, int n) noexcept
{
    float* bl = buffer[0].data();
    float* br = buffer[1].data();
    if (delaySamples.settled())
        delaySamples.finish();
    if (decay.settled())
        decay.finish();
    // Whole-sample delays, such as 6615 samples for 150 ms at 44.1 kHz, are read straight from the
    // ring; a fractional one is interpolated even at rest.
    const bool steady = delaySamples.value == delaySamples.target && delaySamples.value == std::floor (delaySamples.value);
    const bool decayMoving = decay.value != decay.target;
    for (int i = 0; i < n; ++i)
    {
        const float g = decayMoving ? decay.next() : decay.value;
        float el, er;
        if (steady)
        {
            int rp = writePos - (int) delaySamples.value;
            if (rp < 0)
                rp += size;
            el = bl[rp];
            er = br[rp];
        }
        else
        {
            // A moving delay is read between samples, so the sweep bends the pitch instead of
            // jumping; the ring is not a power of two, hence the explicit wrap.
            const float d = delaySamples.next();
            float p = (float) writePos - d;
            if (p < 0.0f)
                p += (float) size;
            const int i1 = (int) p;
            const float f = p - (float) i1;
            // The neighbours wrap by hand: i1 = 0 takes i0 from the last slot, and i1 = size - 1
            // gives i2 = 0 and i3 = 1.
            const int i0 = i1 == 0 ? size - 1 : i1 - 1;
            const int i2 = i1 + 1 >= size ? i1 + 1 - size : i1 + 1;
            const int i3 = i2 + 1 >= size ? i2 + 1 - size : i2 + 1;
            auto cubic = [f] (float y0, float y1, float y2, float y3) {
                const float c1 = 0.5f * (y2 - y0);
                const float c2 = y0 - 2.5f * y1 + 2.0f * y2 - 0.5f * y3;
                const float c3 = 0.5f * (y3 - y0) + 1.5f * (y1 - y2);
                return ((c3 * f + c2) * f + c1) * f + y1;
            };
            el = cubic (bl[i0], bl[i1], bl[i2], bl[i3]);
            er = cubic (br[i0], br[i1], br[i2], br[i3]);
        }
        // The output itself goes into the ring, so each repeat is g times the one before: 1, 0.5,
        // 0.25 with a decay of 0.5. The dry signal stays at full level.
        const float ol = l[i] + g * el;
        const float orr = r[i] + g * er;
        bl[writePos] = ol;
        br[writePos] = orr;
        if (++writePos >= size)
            writePos = 0;
        l[i] = ol;
        r[i] = orr;
    }
    if (steady)
        delaySamples.finish();
}

void EchoFx::reset() noexcept
{
    for (auto& b : buffer)
        std::fill (b.begin(), b.end(), 0.0f);
    writePos = 0;
}

//-------------------------------------------------------------------------------------------------
void HeldLowPassFx::prepare (double r)
{
    rate = (float) r;
    setCutoff (cutoffHz);
    reset();
}

void HeldLowPassFx::setCutoff (float hz) noexcept
{
    const float c = std::clamp (hz, 20.0f, 0.45f * rate);
    // Two Butterworth-like stages, 24 dB per octave: clearly darker, no resonance.
    a.set (c, 0.5412f, rate);
    // The two Q values multiply to about 0.7071, so the pair is 3 dB down at the cutoff.
    b.set (c, 1.3066f, rate);
}

void HeldLowPassFx::process (float* l, float* r, int n) noexcept
{
    runStereo (a, b, l, r, n);
}

//-------------------------------------------------------------------------------------------------
void ReverbFx::prepare (double r)
{
    rate = (float) r;
    // Ring lengths in samples, scaled to the actual rate: 1116 becomes 1214 at 48 kHz. The right
    // side adds 23 before scaling, so the two sides do not echo in step.
    static const int combTunings[] = { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617 };   // at 44100 Hz
    static const int allPassTunings[] = { 556, 441, 341, 225 };
    const int spread = 23;
    for (int ch = 0; ch < 2; ++ch)
    {
        for (int i = 0; i < 8; ++i)
            combs[ch][i].buffer.assign ((size_t) std::max (1, (int) r * (combTunings[i] + ch * spread) / 44100), 0.0f);
        for (int i = 0; i < 4; ++i)
            allPasses[ch][i].buffer.assign ((size_t) std::max (1, (int) r * (allPassTunings[i] + ch * spread) / 44100), 0.0f);
    }
    reset();
    // Starts the gains at their targets, so the first block has no ramp. wet1 carries a side's own
    // reverb and wet2 the opposite side's: width 1 gives wet2 = 0, width 0 makes them equal.
    const float wet = wetTarget * 3.0f;
    wet1 = 0.5f * wet * (1.0f + width);
    wet2 = 0.5f * wet * (1.0f - width);
    dampNow = damp * 0.4f;
    feedbackNow = room * 0.28f + 0.7f;
}

void ReverbFx::setRoomLevel (float mb) noexcept { setWetLevel (wetFromRoomLevel (std::clamp (mb, -10000.0f, 0.0f))); }

void ReverbFx::setWetLevel (float wet) noexcept
{
    if (wet == wetTarget)
        return;
    // Tested before wetTarget changes, as the old value tells whether the reverb was in bypass.
    if (wetTarget <= 0.0f && silent())
    {
        reset();                         // coming out of bypass: no stale tail, wet from 0
        wet1 = wet2 = 0.0f;
    }
    wetTarget = wet;
    if (wet > 0.0f)
        wetQuietFrames = 0;
}

void ReverbFx::setRoomSize (float size, float damping, float w) noexcept
{
    // process reads these at its next block; width is ramped through the wet gains, while room and
    // damping change in one step.
    room = std::clamp (size, 0.0f, 1.0f);
    damp = std::clamp (damping, 0.0f, 1.0f);
    width = std::clamp (w, 0.0f, 1.0f);
}

void ReverbFx::reset() noexcept
{
    for (auto& side : combs)
        for (auto& c : side) { std::fill (c.buffer.begin(), c.buffer.end(), 0.0f); c.index = 0; c.last = 0.0f; }
    for (auto& side : allPasses)
        for (auto& a : side) { std::fill (a.buffer.begin(), a.buffer.end(), 0.0f); a.index = 0; }
}

TRAXELO_HOT void ReverbFx::process (float* l, float* r, int n) noexcept
{
    if (silent())
        return;
    constexpr float inputGain = 0.015f;
    const float wet = wetTarget * 3.0f;
    const float w1t = 0.5f * wet * (1.0f + width), w2t = 0.5f * wet * (1.0f - width);
    // Feedback stays between 0.7 and 0.98, below 1, so the tail dies away; room 0.5 gives 0.84.
    const float dt = damp * 0.4f, ft = room * 0.28f + 0.7f;
    const float inv = 1.0f / (float) n;
    const float dw1 = (w1t - wet1) * inv, dw2 = (w2t - wet2) * inv;

    // Combs run four at a time over the block (independent chains keep the processor busy),
    // in stretches that end where one of the four rings wraps.
    const float d = dt, oneMinusD = 1.0f - dt, fb = ft;
    float input[4096], acc[4096];
    n = std::min (n, 4096);
    for (int j = 0; j < n; ++j)
        input[j] = (l[j] + r[j]) * inputGain;
    float* outs[2] = { l, r };
    for (int ch = 0; ch < 2; ++ch)
    {
        std::fill (acc, acc + n, 0.0f);
        for (int group = 0; group < 8; group += 4)
        {
            Line* c[4] = { &combs[ch][group], &combs[ch][group + 1], &combs[ch][group + 2], &combs[ch][group + 3] };
            float* b[4];
            int idx[4], size[4];
            float last[4];
            for (int k = 0; k < 4; ++k)
            {
                b[k] = c[k]->buffer.data();
                idx[k] = c[k]->index;
                size[k] = (int) c[k]->buffer.size();
                last[k] = c[k]->last;
            }
            for (int j = 0; j < n;)
            {
                // The stretch ends at the block's end or the nearest ring wrap: with 512 samples
                // to go and 100 left in one ring, len is 100.
                int len = n - j;
                for (int k = 0; k < 4; ++k) len = std::min (len, size[k] - idx[k]);
                float* b0 = b[0] + idx[0]; float* b1 = b[1] + idx[1]; float* b2 = b[2] + idx[2]; float* b3 = b[3] + idx[3];
                float l0 = last[0], l1 = last[1], l2 = last[2], l3 = last[3];
                for (int t = 0; t < len; ++t)
                {
                    const float x = input[j + t];
                    const float o0 = b0[t], o1 = b1[t], o2 = b2[t], o3 = b3[t];
                    // The old sample is low-passed by the damping, then returns to its slot scaled
                    // by fb with the new input added. The undamped o values go to the output.
                    l0 = o0 * oneMinusD + l0 * d; b0[t] = x + l0 * fb;
                    l1 = o1 * oneMinusD + l1 * d; b1[t] = x + l1 * fb;
                    l2 = o2 * oneMinusD + l2 * d; b2[t] = x + l2 * fb;
                    l3 = o3 * oneMinusD + l3 * d; b3[t] = x + l3 * fb;
                    acc[j + t] += (o0 + o1) + (o2 + o3);
                }
                last[0] = l0; last[1] = l1; last[2] = l2; last[3] = l3;
                for (int k = 0; k < 4; ++k)
                {
                    idx[k] += len;
                    if (idx[k] >= size[k]) idx[k] = 0;
                }
                j += len;
            }
            for (int k = 0; k < 4; ++k)
            {
                c[k]->index = idx[k];
                c[k]->last = last[k];
            }
        }
        // The all-passes run in series: each takes acc as the one before left it.
        for (auto& a : allPasses[ch])
        {
            // In stretches up to the ring's wrap: no index test per sample, and no element is
            // read after it is written within a stretch, so the loop vectorises.
            const int size = (int) a.buffer.size();
            int k = a.index;
            for (int j = 0; j < n;)
            {
                const int len = std::min (n - j, size - k);
                float* __restrict buf = a.buffer.data() + k;
                float* __restrict x = acc + j;
                int t = 0;
#if defined(__SSE2__)
                const __m128 half = _mm_set1_ps (0.5f);
                for (; t + 4 <= len; t += 4)
                {
                    const __m128 b = _mm_loadu_ps (buf + t), in = _mm_loadu_ps (x + t);
                    _mm_storeu_ps (buf + t, _mm_add_ps (in, _mm_mul_ps (b, half)));
                    _mm_storeu_ps (x + t, _mm_sub_ps (b, in));
                }
#endif
                for (; t < len; ++t)
                {
                    // With 0.6 in the ring and an input of 0.1, the ring gets 0.1 + 0.3 = 0.4 and
                    // the output is 0.5; the vector loop does the same.
                    const float buffered = buf[t];
                    buf[t] = x[t] + buffered * 0.5f;
                    x[t] = buffered - x[t];
                }
                k += len;
                if (k >= size) k = 0;
                j += len;
            }
            a.index = k;
        }
        // Kept aside because the final mix needs both sides' reverb at once.
        std::copy (acc, acc + n, ch == 0 ? wetOut[0] : wetOut[1]);
    }
    for (int j = 0; j < n; ++j)
    {
        // Gains move in a line from the previous block's values, so a level change does not click.
        const float g1 = wet1 + dw1 * (float) j, g2 = wet2 + dw2 * (float) j;
        const float wl = wetOut[0][j], wr = wetOut[1][j];
        outs[0][j] = wl * g1 + wr * g2 + outs[0][j];
        outs[1][j] = wr * g1 + wl * g2 + outs[1][j];
    }
    wet1 = w1t;
    wet2 = w2t;
    dampNow = dt;
    feedbackNow = ft;
    if (wetTarget <= 0.0f)
        wetQuietFrames += n;
}
} // namespace engine::audio::rt
