#pragma once
// The effects of the mixer groups. Audio thread only, except prepare(), which the main thread
// calls while nothing renders. No allocation, lock or file access after prepare().
#include <cmath>
#include <memory>
#include <vector>

// Hot loops get a second copy built for x86-64-v3 (AVX2, FMA), chosen when the process starts.
#if defined(__x86_64__) && defined(__GNUC__) && ! defined(__SANITIZE_ADDRESS__)
#define TRAXELO_HOT __attribute__ ((target_clones ("arch=x86-64-v3", "default")))
#else
#define TRAXELO_HOT
#endif

namespace engine::audio::rt
{
// One-pole smoothing toward a target; per-sample step. The distance to the target is what
// decays, so the value never stalls a few float steps short of it.
struct Smoothed
{
    float value = 0.0f, target = 0.0f, coeff = 0.0f, offset = 0.0f;
    void setTime (double seconds, double rate) noexcept
    {
        coeff = seconds <= 0.0 ? 0.0f : (float) std::exp (-1.0 / (seconds * rate));
    }
    void snap (float v) noexcept { value = target = v; offset = 0.0f; }
    void setTarget (float t) noexcept { offset = value - t; target = t; }
    float next() noexcept { offset *= coeff; value = target + offset; return value; }
    bool settled() const noexcept { return std::abs (offset) <= 1e-6f * (1.0f + std::abs (target)); }
    void finish() noexcept { value = target; offset = 0.0f; }
};

// Topology-preserving state-variable low-pass (stereo); stable under fast coefficient changes.
struct SvfLowPass
{
    float g = 0, k = 1.41421356f, a1 = 0, a2 = 0, a3 = 0;
    float ic1[2] {}, ic2[2] {};
    void set (float cutoffHz, float q, float rate) noexcept
    {
        g = std::tan (3.14159265358979f * cutoffHz / rate);
        k = 1.0f / q;
        a1 = 1.0f / (1.0f + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
    }
    float process (int ch, float v0) noexcept
    {
        const float v3 = v0 - ic2[ch];
        const float v1 = a1 * ic1[ch] + a2 * v3;
        const float v2 = ic2[ch] + a2 * ic1[ch] + a3 * v3;
        ic1[ch] = 2.0f * v1 - ic1[ch];
        ic2[ch] = 2.0f * v2 - ic2[ch];
        return v2;
    }
    void reset() noexcept { ic1[0] = ic1[1] = ic2[0] = ic2[1] = 0.0f; }
};

// Resonant low-pass, 24 dB per octave: a resonant stage followed by a Butterworth stage.
class FilterFx final
{
public:
    void prepare (double rate);
    void setParameters (float cutHz, float res) noexcept;   // targets; smoothed
    void process (float* l, float* r, int n) noexcept;
    void reset() noexcept;
    static float qFromRes (float res) noexcept { return 0.70710678f + 2.5f * res; }
    double tailSeconds() const noexcept { return 0.1; }

private:
    void updateCoefficients() noexcept;
    float rate = 44100.0f;
    Smoothed logCut, q;
    SvfLowPass resonant, butterworth;
};

// Flanger: a 1 to 5 ms delay swept by a sine, with feedback, mixed half and half with the dry.
class FlangerFx final
{
public:
    void prepare (double rate);
    void setParameters (float rateHz, float depth) noexcept;
    // Render-bench settings in the peers' terms (base delay and sweep in ms, feedback, mix).
    void configure (float baseMs, float sweepMsAtFullDepth, float feedback, float mix) noexcept;
    void process (float* l, float* r, int n) noexcept;
    void reset() noexcept;
    double tailSeconds() const noexcept { return 0.2; }

private:
    float rate = 44100.0f;
    std::vector<float> buffer[2];
    int mask = 0, writePos = 0;
    double phaseStep = 0.0;
    float sinNow = 0.0f, cosNow = 1.0f, sinStep = 0.0f, cosStep = 1.0f;   // the sweep as a rotating phasor
    Smoothed depth;
    float baseMs = 1.0f, sweepMs = 4.0f, feedback = 0.5f, mix = 0.5f;
    float last[2] {};
};

// Echo: a feedback delay; the first repeat comes `delay` later at `decay` times the level, the
// next at decay squared, and so on.
class EchoFx final
{
public:
    void prepare (double rate, double maxDelaySeconds);
    void setParameters (float delayMs, float decay) noexcept;
    void process (float* l, float* r, int n) noexcept;
    void reset() noexcept;
    double tailSeconds() const noexcept;

private:
    float rate = 44100.0f;
    std::vector<float> buffer[2];
    int size = 0, writePos = 0;
    Smoothed delaySamples, decay;
};

// The fixed low-pass of the low-passed twin groups.
class HeldLowPassFx final
{
public:
    static constexpr float cutoffHz = 800.0f;
    void prepare (double rate);
    void setCutoff (float hz) noexcept;
    void process (float* l, float* r, int n) noexcept;
    void reset() noexcept { a.reset(); b.reset(); }
    double tailSeconds() const noexcept { return 0.05; }

private:
    float rate = 44100.0f;
    SvfLowPass a, b;
};

// The main group's reverb: the Freeverb network (eight combs and four all-passes per side) with
// the gain convention of JUCE's Reverb (wet x 3, dry x 2), written for speed: no per-sample
// smoothing or modulo, parameter changes ramp across one block.
// wet = 10^(roomLevel/2000) / 3 (0 at -10000 mB), dry 0.5, so the dry signal passes at unity and
// full level adds the wet at 1. At 0 wet it is bypassed: the output is the input, exactly.
class ReverbFx final
{
public:
    void prepare (double rate);
    void setRoomLevel (float millibels) noexcept;
    void setWetLevel (float wet) noexcept;                 // in the reverb's own 0..1/3 scale
    void setRoomSize (float size, float damping, float width) noexcept;
    void process (float* l, float* r, int n) noexcept;
    void reset() noexcept;
    bool silent() const noexcept { return wetTarget <= 0.0f && wetQuietFrames > (int) rate; }
    double tailSeconds() const noexcept { return 12.0; }
    static float wetFromRoomLevel (float millibels) noexcept
    {
        return millibels <= -10000.0f ? 0.0f : std::pow (10.0f, millibels / 2000.0f) / 3.0f;
    }

private:
    struct Line
    {
        std::vector<float> buffer;
        int index = 0;
        float last = 0.0f;
    };
    float rate = 44100.0f;
    float wetTarget = 0.0f, room = 0.5f, damp = 0.5f, width = 1.0f;
    // Current values, ramped toward the targets once per block.
    float wet1 = 0.0f, wet2 = 0.0f, dampNow = 0.2f, feedbackNow = 0.84f;
    int wetQuietFrames = 1 << 30;
    Line combs[2][8], allPasses[2][4];
    float wetOut[2][4096] {};
};
} // namespace engine::audio::rt
