#pragma once
// The master's peak limiter: keeps every output sample within the ceiling, with a short
// look-ahead so that the gain is already down when a peak arrives. Audio thread only, except
// prepare(), which the main thread calls while nothing renders.
//
// How the gain is made, per frame n (x delayed by the look-ahead L - 1 frames):
//   need[n]  = ceiling / peak of frame n, or 1 below the ceiling
//   hold[n]  = the smallest need over the last L frames
//   env[n]   = hold[n] when it is lower than env[n-1] (instant), else rising toward it with the
//              release time constant, never above it
//   gain[n]  = the mean of env over the last L frames
// Every env in that mean is at most need[n - L + 1], so the delayed frame leaves within the
// ceiling, and the mean turns the instant attack into a ramp over the look-ahead. While the mix
// stays below the ceiling every env is exactly 1 and the output is the input, bit for bit,
// delayed by the look-ahead.
#include <cstdint>
#include <memory>

namespace engine::audio::rt
{
class MasterLimiter final
{
public:
    static constexpr float ceiling = 0.944f;            // -0.5 dBFS
    static constexpr double lookAheadSeconds = 0.0015;
    static constexpr double releaseSeconds = 0.15;

    void prepare (int sampleRate);
    void reset() noexcept;

    // In place, both sides; the output is the input of latency() frames before.
    void process (float* l, float* r, int n) noexcept;
    int latency() const noexcept { return window - 1; }
    // Gain applied to the last frame (1 at rest).
    float lastGain() const noexcept { return gain; }

private:
    void delayOnly (float* l, float* r, int n) noexcept;

    int window = 1;                          // L
    // Delay line, L - 1 frames per side.
    std::unique_ptr<float[]> delayL, delayR;
    int delayPos = 0;
    // Sliding minimum of `need`: a ring of (frame, value) pairs with rising values.
    std::unique_ptr<std::int64_t[]> minAt;
    std::unique_ptr<float[]> minValue;
    int minHead = 0, minCount = 0;
    // The last L envelope values and their sum.
    // The envelope runs in double: near 1 a float step of the release would round to nothing.
    std::unique_ptr<double[]> envRing;
    int envPos = 0;
    double envSum = 0.0, env = 1.0, releaseCoeff = 0.0;
    float gain = 1.0f;
    std::int64_t frame = 0;
    std::int64_t unityRun = 0;               // frames since env last left 1
};
} // namespace engine::audio::rt
