#pragma once
// Writing the generated files: WAV through libsndfile, text files, and folder preparation.
#include "dsp.h"

#include <filesystem>
#include <string>

namespace content
{
// 44.1 kHz, 16-bit PCM WAV with the buffer's two channels. Throws on failure.
void writeWav (const std::filesystem::path& file, const Stereo& s);
void writeText (const std::filesystem::path& file, const std::string& text);
// Removes and recreates a folder the generator owns.
void freshFolder (const std::filesystem::path& dir);
} // namespace content
