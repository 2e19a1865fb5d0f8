#include "engine/audio/rt/limiter.h"

#include <algorithm>
#include <cmath>

namespace engine::audio::rt
{
void MasterLimiter::prepare (int sampleRate)
{
    window = std::max (1, (int) std::lround (lookAheadSeconds * sampleRate));
    releaseCoeff = std::exp (-1.0 / (releaseSeconds * sampleRate));
    delayL = std::make_unique<float[]> ((std::size_t) window);
    delayR = std::make_unique<float[]> ((std::size_t) window);
    minAt = std::make_unique<std::int64_t[]> ((std::size_t) window + 1);
    minValue = std::make_unique<float[]> ((std::size_t) window + 1);
    envRing = std::make_unique<double[]> ((std::size_t) window);
    reset();
}

void MasterLimiter::reset() noexcept
{
    if (delayL == nullptr)
        return;
    std::fill (delayL.get(), delayL.get() + window, 0.0f);
    std::fill (delayR.get(), delayR.get() + window, 0.0f);
    std::fill (envRing.get(), envRing.get() + window, 1.0);
    delayPos = envPos = 0;
    minHead = minCount = 0;
    envSum = (double) window;
    env = 1.0;
    gain = 1.0f;
    frame = 0;
    unityRun = window;
}

void MasterLimiter::delayOnly (float* l, float* r, int n) noexcept
{
    const int d = window - 1;
    if (d == 0)
        return;
    float* dl = delayL.get();
    float* dr = delayR.get();
    int p = delayPos;
    for (int j = 0; j < n; ++j)
    {
        const float ol = dl[p], orr = dr[p];
        dl[p] = l[j];
        dr[p] = r[j];
        l[j] = ol;
        r[j] = orr;
        if (++p == d) p = 0;
    }
    delayPos = p;
}

void MasterLimiter::process (float* l, float* r, int n) noexcept
{
    if (delayL == nullptr || n <= 0)
        return;
    // At rest and below the ceiling (the usual case): only the delay.
    if (unityRun >= window)
    {
        float peak = 0.0f;
        for (int j = 0; j < n; ++j)
                peak = std::max (peak, std::max (std::abs (l[j]), std::abs (r[j])));
        if (peak <= ceiling)
        {
            delayOnly (l, r, n);
            frame += n;
            unityRun += n;
            minHead = 0;
            minCount = 1;
            minAt[0] = frame - 1;
            minValue[0] = 1.0f;
            gain = 1.0f;
            return;
        }
    }

    const int d = window - 1;
    const int cap = window + 1;
    float* dl = delayL.get();
    float* dr = delayR.get();
    for (int j = 0; j < n; ++j, ++frame)
    {
        const float xl = l[j], xr = r[j];
        const float peak = std::max (std::abs (xl), std::abs (xr));
        const float need = peak > ceiling ? ceiling / peak : 1.0f;

        // Sliding minimum over the last `window` frames (a ring of cap entries, wrapped by hand:
        // a division per step would cost more than the rest of the frame).
        int back = minHead + minCount;
        if (back >= cap) back -= cap;
        while (minCount > 0)
        {
            const int last = back == 0 ? cap - 1 : back - 1;
            if (minValue[last] < need)
                break;
            back = last;
            --minCount;
        }
        minAt[back] = frame;
        minValue[back] = need;
        ++minCount;
        while (minAt[minHead] <= frame - window)
        {
            if (++minHead == cap) minHead = 0;
            --minCount;
        }
        const double hold = minValue[minHead];

        if (hold < env)
            env = hold;
        else
        {
            env = hold - (hold - env) * releaseCoeff;
            if (hold - env < 1e-4)
                env = hold;            // lands on 1 exactly (a last step of -0.001 dB), so
                                       // quiet music after a peak is untouched again
        }
        envSum += env - envRing[envPos];
        envRing[envPos] = env;
        if (++envPos == window) envPos = 0;
        unityRun = env == 1.0 ? unityRun + 1 : 0;
        if (unityRun >= window)
        {
            envSum = (double) window;  // drops the rounding the running sum gathered
            gain = 1.0f;
        }
        else
            gain = (float) (envSum / (double) window);

        float yl = xl, yr = xr;
        if (d > 0)
        {
            yl = dl[delayPos];
            yr = dr[delayPos];
            dl[delayPos] = xl;
            dr[delayPos] = xr;
            if (++delayPos == d) delayPos = 0;
        }
        // The mean is within the ceiling by construction; the clamp only takes out rounding.
        l[j] = std::clamp (yl * gain, -ceiling, ceiling);
        r[j] = std::clamp (yr * gain, -ceiling, ceiling);
    }
}
} // namespace engine::audio::rt
