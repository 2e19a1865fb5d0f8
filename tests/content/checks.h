#pragma once
// Measurements used by the asset checks: reading WAV files, the sample step across a loop's
// wrap against the steps around it, and a pitch estimate.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sndfile.h>
#include <string>
#include <vector>

namespace checks
{
struct Audio
{
    int rate = 0, channels = 0;
    long frames = 0;
    std::vector<float> samples;   // interleaved
    bool ok = false;
    float at (long frame, int ch) const { return samples[size_t (frame * channels + ch)]; }
};

inline Audio readWav (const std::filesystem::path& file)
{
    Audio a;
    SF_INFO info {};
    SNDFILE* f = sf_open (file.c_str(), SFM_READ, &info);
    if (f == nullptr) return a;
    a.rate = info.samplerate;
    a.channels = info.channels;
    a.frames = long (info.frames);
    a.samples.resize (size_t (info.frames * info.channels));
    a.ok = sf_readf_float (f, a.samples.data(), info.frames) == info.frames;
    sf_close (f);
    return a;
}

inline double peakDb (const Audio& a)
{
    float p = 0.0f;
    for (float s : a.samples) p = std::max (p, std::fabs (s));
    return 20.0 * std::log10 (std::max (double (p), 1e-12));
}

inline double rmsDb (const Audio& a)
{
    double s = 0.0;
    for (float v : a.samples) s += double (v) * v;
    return 10.0 * std::log10 (std::max (s / std::max<size_t> (1, a.samples.size()), 1e-24));
}

// Compares the step from the last frame to the first with the steps of the signal near the wrap
// (the last and first `window` frames). A seamless loop has a wrap step like its neighbours; a
// cut waveform jumps. Returns the ratio of the wrap step to the 95th percentile of the nearby
// steps (with a floor so that silence does not divide by zero) for the worse channel.
inline double wrapClickRatio (const Audio& a, long window = 1024)
{
    double worst = 0.0;
    const long n = a.frames;
    window = std::min (window, n / 2 - 1);
    for (int ch = 0; ch < a.channels; ++ch)
    {
        std::vector<double> steps;
        for (long i = 1; i <= window; ++i)
        {
            steps.push_back (std::fabs (a.at (i, ch) - a.at (i - 1, ch)));
            steps.push_back (std::fabs (a.at (n - i, ch) - a.at (n - i - 1, ch)));
        }
        std::sort (steps.begin(), steps.end());
        double typical = std::max (steps[size_t (double (steps.size() - 1) * 0.95)], 0.0005);
        double wrap = std::fabs (a.at (0, ch) - a.at (n - 1, ch));
        worst = std::max (worst, wrap / typical);
    }
    return worst;
}

// Fundamental frequency of a mono signal by the YIN method (difference function, cumulative
// mean normalisation, absolute threshold, parabolic interpolation), as the median over frames
// taken from `from` seconds on. Returns 0 when no frame has a clear period.
inline double estimatePitch (const std::vector<float>& x, int rate, double from = 0.08, double minHz = 80.0, double maxHz = 2000.0)
{
    const int w = 2048;
    const int maxLag = int (rate / minHz), minLag = int (rate / maxHz);
    std::vector<double> found;
    for (long start = long (from * rate); start + w + maxLag < long (x.size()) && found.size() < 12; start += w / 2)
    {
        std::vector<double> d (size_t (maxLag + 2), 0.0);
        for (int tau = 1; tau <= maxLag + 1; ++tau)
        {
            double s = 0.0;
            for (int i = 0; i < w; ++i)
            {
                double diff = double (x[size_t (start + i)]) - x[size_t (start + i + tau)];
                s += diff * diff;
            }
            d[size_t (tau)] = s;
        }
        std::vector<double> cm (d.size(), 1.0);
        double run = 0.0;
        for (size_t tau = 1; tau < d.size(); ++tau)
        {
            run += d[tau];
            cm[tau] = run > 0.0 ? d[tau] * double (tau) / run : 1.0;
        }
        int lag = -1;
        for (int tau = std::max (2, minLag); tau <= maxLag; ++tau)
            if (cm[size_t (tau)] < 0.15)
            {
                while (tau + 1 <= maxLag && cm[size_t (tau + 1)] < cm[size_t (tau)]) ++tau;
                lag = tau;
                break;
            }
        if (lag < 0) continue;
        double a = cm[size_t (lag - 1)], b = cm[size_t (lag)], c = cm[size_t (lag + 1)];
        double den = a - 2.0 * b + c;
        double shift = std::fabs (den) > 1e-12 ? 0.5 * (a - c) / den : 0.0;
        found.push_back (double (rate) / (lag + shift));
    }
    if (found.empty()) return 0.0;
    std::sort (found.begin(), found.end());
    return found[found.size() / 2];
}

inline double cents (double hz, double reference) { return 1200.0 * std::log2 (hz / reference); }
} // namespace checks
