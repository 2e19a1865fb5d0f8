/*
 * Puts rendered audio and text on disk: stereo buffers become 16-bit WAV files, and a folder can
 * be emptied before it is filled.
 */
#include "output.h"

#include <fstream>
#include <sndfile.h>
#include <stdexcept>

namespace content
{
void writeWav (const std::filesystem::path& file, const Stereo& s)
{
    SF_INFO info {};
    info.samplerate = int (kRate);
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open (file.c_str(), SFM_WRITE, &info);
    if (f == nullptr) throw std::runtime_error ("cannot write " + file.string() + ": " + sf_strerror (nullptr));
    sf_command (f, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    // Left and right alternate, so frame 3 lands at indices 6 and 7.
    std::vector<float> inter (s.size() * 2);
    for (size_t i = 0; i < s.size(); ++i)
    {
        inter[2 * i] = std::clamp (s.l[i], -1.0f, 1.0f);
        inter[2 * i + 1] = std::clamp (s.r[i], -1.0f, 1.0f);
    }
    // Counts here are frames, not samples, so the result compares directly with s.size().
    sf_count_t written = sf_writef_float (f, inter.data(), sf_count_t (s.size()));
    // Closing before the check keeps the throw from leaking the handle.
    sf_close (f);
    if (written != sf_count_t (s.size())) throw std::runtime_error ("short write: " + file.string());
}

void writeText (const std::filesystem::path& file, const std::string& text)
{
    std::ofstream out (file, std::ios::binary);
    out << text;
    if (!out) throw std::runtime_error ("cannot write " + file.string());
}

void freshFolder (const std::filesystem::path& dir)
{
    // Deletes everything under dir; a missing dir is no error.
    std::filesystem::remove_all (dir);
    std::filesystem::create_directories (dir);
}
} // namespace content
