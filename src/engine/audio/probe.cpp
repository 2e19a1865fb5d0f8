/*
 * Decodes files block by block and prints one line per file with its format, length and peak, or
 * an error. probeMain finds the first file argument, runs probeOne on each and turns the results
 * into an exit code. probeOne resolves the argument to a path, opens a decoder and reads until it
 * reports the end.
 */
#include "engine/audio/probe.h"

#include "engine/audio/decode.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace engine::audio
{
namespace
{
// Decodes the whole file through the loader's checks and decoders, without keeping it in memory.
bool probeOne (const std::string& arg)
{
    std::string error;
    const auto path = detail::pathFromAddress (arg, error);
    auto decoder = path.empty() ? nullptr : detail::openDecoder (path, error);
    if (decoder == nullptr)
    {
        std::printf ("%s: error: %s\n", arg.c_str(), error.c_str());
        return false;
    }
    const auto& info = decoder->info();
    std::vector<float> buf ((std::size_t) 32768 * (std::size_t) info.channels);
    std::int64_t frames = 0;
    float peak = 0.0f;
    for (;;)
    {
        const auto got = decoder->read (buf.data(), 32768);
        // Negative means a decoding error, zero the end of the file.
        if (got < 0)
        {
            std::printf ("%s: error: %s\n", arg.c_str(), decoder->error().c_str());
            return false;
        }
        if (got == 0)
            break;
        // got counts frames, so a stereo block holds twice as many samples.
        for (std::int64_t i = 0; i < got * info.channels; ++i)
            peak = std::max (peak, std::abs (buf[(std::size_t) i]));
        frames += got;
    }
    if (frames == 0)
    {
        std::printf ("%s: error: no audio data\n", arg.c_str());
        return false;
    }
    // A peak of 0.5 prints as -6.0 dBFS; silence skips the logarithm of zero.
    const double db = peak > 0.0f ? 20.0 * std::log10 (peak) : -INFINITY;
    std::printf ("%s: %s, %d ch, %d Hz, %lld frames, %.3f s, peak %.4f (%.1f dBFS)\n", arg.c_str(),
                 info.description.c_str(), info.channels, info.rate, (long long) frames,
                 (double) frames / info.rate, peak, db);
    return true;
}
} // namespace

int probeMain (int argc, char** argv)
{
    // argv[0] is the command ("probe"); main may also pass its own argv whole.
    int first = 1;
    if (argc > 1 && std::string (argv[1]) == "probe")
        first = 2;
    if (argc <= first)
    {
        std::fprintf (stderr, "usage: traxelo probe FILE...\n");
        return 2;
    }
    bool allGood = true;
    // probeOne stands first in the &&, so files after a failed one are still probed.
    for (int i = first; i < argc; ++i)
        allGood = probeOne (argv[i]) && allGood;
    std::fflush (stdout);
    return allGood ? 0 : 3;
}
} // namespace engine::audio
