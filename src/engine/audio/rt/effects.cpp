#include "engine/audio/rt/effects.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>

namespace engine::audio::rt
{
namespace
{
constexpr float pi = 3.14159265358979f;

int nextPow2 (int v)
{
    int p = 1;
    while (p < v)
        p <<= 1;
    return p;
}

// Cubic (Catmull-Rom) read at a fractional delay from a ring buffer.
inline float readFrac (const float* buf, int mask, float pos) noexcept
{
    const int i = (int) std::floor (pos);
    const float f = pos - (float) i;
    const float y0 = buf[(i - 1) & mask], y1 = buf[i & mask], y2 = buf[(i + 1) & mask], y3 = buf[(i + 2) & mask];
    const float c1 = 0.5f * (y2 - y0);
    const float c2 = y0 - 2.5f * y1 + 2.0f * y2 - 0.5f * y3;
    const float c3 = 0.5f * (y3 - y0) + 1.5f * (y1 - y2);
    return ((c3 * f + c2) * f + c1) * f + y1;
}
} // namespace

//-------------------------------------------------------------------------------------------------
void FilterFx::prepare (double r)
{
    rate = (float) r;
    logCut.setTime (0.02, r);
    q.setTime (0.02, r);
    logCut.snap (std::log (5150.0f));
    q.snap (qFromRes (0.575f));
    reset();
    updateCoefficients();
}

void FilterFx::setParameters (float cutHz, float res) noexcept
{
    const float maxCut = 0.45f * rate;
    logCut.target = std::log (std::clamp (cutHz, 20.0f, maxCut));
    q.target = qFromRes (std::clamp (res, 0.0f, 1.5f));
}

void FilterFx::updateCoefficients() noexcept
{
    const float cut = std::exp (logCut.value);
    resonant.set (cut, q.value, rate);
    butterworth.set (cut, 0.70710678f, rate);
}

void FilterFx::process (float* l, float* r, int n) noexcept
{
    const bool moving = ! (logCut.settled() && q.settled());
    for (int i = 0; i < n; ++i)
    {
        if (moving && --countdown <= 0)
        {
            // Coefficients follow the smoothed values every 8 samples: smooth enough, and the
            // state-variable form stays stable while they move.
            for (int k = 0; k < 8; ++k) { logCut.next(); q.next(); }
            updateCoefficients();
            countdown = 8;
        }
        l[i] = butterworth.process (0, resonant.process (0, l[i]));
        r[i] = butterworth.process (1, resonant.process (1, r[i]));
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
    phaseStep = 1.0 / r;
    reset();
}

void FlangerFx::setParameters (float rateHz, float d) noexcept
{
    phaseStep = std::clamp (rateHz, 0.0f, 10.0f) / rate;
    depth.target = std::clamp (d, 0.0f, 1.0f);
}

void FlangerFx::configure (float base, float sweep, float fb, float m) noexcept
{
    baseMs = std::clamp (base, 0.1f, 8.0f);
    sweepMs = std::clamp (sweep, 0.0f, 10.0f);
    feedback = std::clamp (fb, -0.95f, 0.95f);
    mix = std::clamp (m, 0.0f, 1.0f);
}

void FlangerFx::process (float* l, float* r, int n) noexcept
{
    float* bl = buffer[0].data();
    float* br = buffer[1].data();
    const float msToSamples = rate / 1000.0f;
    const float dry = 1.0f - 0.5f * mix, wet = mix;
    for (int i = 0; i < n; ++i)
    {
        const float lfo = 0.5f + 0.5f * std::sin (2.0f * pi * (float) phase);
        phase += phaseStep;
        if (phase >= 1.0)
            phase -= 1.0;
        const float delay = (baseMs + sweepMs * depth.next() * lfo) * msToSamples;
        const float readPos = (float) writePos - delay;
        const float dl = readFrac (bl, mask, readPos);
        const float dr = readFrac (br, mask, readPos);
        bl[writePos & mask] = l[i] + feedback * dl;
        br[writePos & mask] = r[i] + feedback * dr;
        ++writePos;
        l[i] = dry * l[i] + wet * dl;
        r[i] = dry * r[i] + wet * dr;
    }
    writePos &= mask;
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
    delaySamples.target = std::clamp (delayMs * 0.001f * rate, 1.0f, (float) (size - 4));
    decay.target = std::clamp (d, 0.0f, 0.95f);
}

double EchoFx::tailSeconds() const noexcept
{
    const double d = std::max (decay.value, decay.target);
    const double delaySec = std::max (delaySamples.value, delaySamples.target) / rate;
    if (d <= 1e-6)
        return delaySec + 0.01;
    // Repeats fall below -100 dB after log(1e-5)/log(decay) of them.
    return std::min (60.0, delaySec * (std::log (1e-5) / std::log (d) + 1.0) + 0.01);
}

void EchoFx::process (float* l, float* r, int n) noexcept
{
    float* bl = buffer[0].data();
    float* br = buffer[1].data();
    const bool steady = delaySamples.settled() && delaySamples.value == std::floor (delaySamples.value);
    for (int i = 0; i < n; ++i)
    {
        const float g = decay.next();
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
        delaySamples.value = delaySamples.target;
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
    b.set (c, 1.3066f, rate);
}

void HeldLowPassFx::process (float* l, float* r, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        l[i] = b.process (0, a.process (0, l[i]));
        r[i] = b.process (1, a.process (1, r[i]));
    }
}

//-------------------------------------------------------------------------------------------------
ReverbFx::ReverbFx() : reverb (std::make_unique<juce::Reverb>()) {}
ReverbFx::~ReverbFx() = default;

void ReverbFx::prepare (double r)
{
    rate = (float) r;
    apply();
    reverb->setSampleRate (r);      // after the parameters: the gains start at their targets
    reverb->reset();
}

void ReverbFx::setRoomLevel (float mb) noexcept { setWetLevel (wetFromRoomLevel (std::clamp (mb, -10000.0f, 0.0f))); }

void ReverbFx::setWetLevel (float wet) noexcept
{
    if (wet == wetTarget)
        return;
    if (wetTarget <= 0.0f && silent())
        reverb->reset();                 // coming out of bypass: no stale tail
    wetTarget = wet;
    if (wet > 0.0f)
        wetQuietFrames = 0;
    apply();
}

void ReverbFx::setRoomSize (float size, float damping, float w) noexcept
{
    room = size;
    damp = damping;
    width = w;
    apply();
}

void ReverbFx::apply() noexcept
{
    juce::Reverb::Parameters p;
    p.roomSize = room;
    p.damping = damp;
    p.wetLevel = wetTarget;
    p.dryLevel = 0.5f;
    p.width = width;
    p.freezeMode = 0.0f;
    reverb->setParameters (p);
}

void ReverbFx::process (float* l, float* r, int n) noexcept
{
    if (silent())
        return;                          // dry passes at exactly unity
    reverb->processStereo (l, r, n);
    if (wetTarget <= 0.0f)
        wetQuietFrames += n;
}

void ReverbFx::reset() noexcept { reverb->reset(); }
} // namespace engine::audio::rt
