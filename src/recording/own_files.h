#pragma once
// What counts as one of the recorder's own files. The crash repair at start and the list's
// deletions touch nothing else: a file is the recorder's when its name is one the recorder gives,
// it is a regular file (not a link), at least a header long, and its header is the recorder's
// (16-bit PCM stereo, "data" right after "fmt ", size fields that agree with each other).
#include <filesystem>
#include <string>
#include <string_view>

namespace recording
{
// "TRAXELO_2_MM-dd-yy_hh-mm-ss.wav", or with "_N" (N from 2) before ".wav".
bool isRecorderName (std::string_view fileName) noexcept;

// Empty when the file at `path` is the recorder's own (see above), else why not. Never follows a
// link, never blocks on a FIFO or a device.
std::string whyNotOurRecording (const std::filesystem::path& path);
} // namespace recording
