#pragma once
// Test sound files written with libsndfile (WAV in every sample format, MP3 through its encoder).
#include "support/scratch_dir.h"

#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace audiotest
{
// One scratch folder for the test binary, removed with its files when the binary exits.
inline const std::filesystem::path& scratchDir()
{
    static const testsupport::ScratchDir dir ("traxelo-audio-tests");
    return dir.path;
}

// A sine of `freq` on the left channel and 1.5 x freq on the right (when stereo), at 0.5 amplitude.
inline std::vector<float> testTone (int rate, int channels, double seconds, double freq = 440.0)
{
    const auto frames = (std::size_t) std::llround (seconds * rate);
    std::vector<float> s (frames * (std::size_t) channels);
    for (std::size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            s[i * (std::size_t) channels + (std::size_t) c] = 0.5f * (float) std::sin (2 * 3.14159265358979 * freq * (1.0 + 0.5 * c) * (double) i / rate);
    return s;
}

// Writes samples with a libsndfile format (SF_FORMAT_WAV | SF_FORMAT_PCM_16 ...). MP3 options:
// bitrate mode and compression level.
inline bool writeSound (const std::filesystem::path& path, int format, int rate, int channels,
                        const std::vector<float>& samples, int bitrateMode = -1)
{
    SF_INFO info {};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* f = sf_open (path.c_str(), SFM_WRITE, &info);
    if (f == nullptr)
        return false;
    if (bitrateMode >= 0)
        sf_command (f, SFC_SET_BITRATE_MODE, &bitrateMode, sizeof (int));
    sf_writef_float (f, samples.data(), (sf_count_t) (samples.size() / (std::size_t) channels));
    sf_close (f);
    return true;
}

// libsndfile writes MP3 through LAME when it was built with it (Debian's is).
inline bool canWriteMp3()
{
    SF_INFO info {};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    return sf_format_check (&info) != 0;
}

inline std::vector<unsigned char> readBytes (const std::filesystem::path& p)
{
    std::ifstream in (p, std::ios::binary);
    return { std::istreambuf_iterator<char> (in), {} };
}

inline void writeBytes (const std::filesystem::path& p, const std::vector<unsigned char>& b)
{
    std::ofstream out (p, std::ios::binary);
    out.write ((const char*) b.data(), (std::streamsize) b.size());
}

// An ID3v2.3 tag of `bodyBytes` padding bytes (a tag the decoder must skip).
inline std::vector<unsigned char> id3Tag (std::size_t bodyBytes)
{
    std::vector<unsigned char> t = { 'I', 'D', '3', 3, 0, 0 };
    for (int shift = 21; shift >= 0; shift -= 7)
        t.push_back ((unsigned char) ((bodyBytes >> shift) & 0x7F));
    // One text frame, then zero padding.
    const std::string title = "TIT2";
    std::vector<unsigned char> body (title.begin(), title.end());
    const std::string text = "\x03test tone";
    body.insert (body.end(), { 0, 0, 0, (unsigned char) text.size(), 0, 0 });
    body.insert (body.end(), text.begin(), text.end());
    body.resize (bodyBytes, 0);
    t.insert (t.end(), body.begin(), body.end());
    return t;
}
} // namespace audiotest
