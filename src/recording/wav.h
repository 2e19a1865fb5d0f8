#pragma once
// The recorder's WAV files: 16-bit PCM, two channels, a 44-byte header and nothing else.
//
//   offset  width  field                 value
//   0       4      "RIFF"
//   4       4      chunk size            file length - 8
//   8       4      "WAVE"
//   12      4      "fmt "
//   16      4      sub-chunk size        16
//   20      2      audio format          1 (PCM)
//   22      2      channels              2
//   24      4      sample rate
//   28      4      byte rate             sample rate * 4
//   32      2      block align           4
//   34      2      bits per sample       16
//   36      4      "data"
//   40      4      data size             file length - 44
//   44      ...    signed 16-bit samples, interleaved left/right, little-endian
//
// The header is valid from the moment the file exists: the writer refreshes both size fields
// while it records, and `repair` fixes them from the file's length after a crash.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace recording::wav
{
inline constexpr std::size_t headerSize = 44;
inline constexpr int channels = 2;
inline constexpr int bytesPerFrame = 4;
inline constexpr std::int32_t rescaleFactor = 32767;
inline constexpr float clampLimit = 0.95f;

using Header = std::array<std::uint8_t, headerSize>;

// The header of a file of `fileLength` bytes (44 or more); the size fields are the low 32 bits of
// length - 8 and length - 44.
Header makeHeader (std::uint32_t sampleRate, std::uint64_t fileLength) noexcept;

struct HeaderFields
{
    std::uint32_t chunkSize = 0;
    std::uint32_t sampleRate = 0;
    std::uint32_t byteRate = 0;
    std::uint32_t dataSize = 0;
};
// The fields of a header in exactly this layout (16-bit PCM stereo, "data" at 36); nothing for any
// other header.
std::optional<HeaderFields> parseHeader (std::span<const std::uint8_t> bytes) noexcept;

// One sample: clamped to [-0.95, 0.95], scaled by 32767 in single precision and truncated toward
// zero, so full scale gives +-31128 and 0.5 gives 16383. NaN gives 0.
inline std::int16_t toPcm16 (float s) noexcept
{
    const float c = s >= -clampLimit ? (s <= clampLimit ? s : clampLimit)
                                     : (s < -clampLimit ? -clampLimit : 0.0f);
    return static_cast<std::int16_t> (static_cast<std::int32_t> (c * static_cast<float> (rescaleFactor)));
}

// A WAV file open for appending. Main thread or the writer thread, one at a time.
class File final
{
public:
    File() = default;
    ~File();
    File (const File&) = delete;
    File& operator= (const File&) = delete;

    // Creates a new file (fails if one exists) and writes a valid header for no samples. The file
    // is locked (flock) while it is open, so that no other process repairs it meanwhile.
    bool create (const std::filesystem::path& path, std::uint32_t sampleRate, std::string& error);
    bool isOpen() const noexcept { return fd >= 0; }

    // Appends whole frames of little-endian samples. A failed or short write (full disk, a file
    // size limit, a vanished folder) cuts the file back to the whole frames written so far, writes
    // the header for them and returns false; later appends return false at once.
    bool append (const std::uint8_t* bytes, std::size_t count);
    // Rewrites the header for the frames appended so far.
    bool refreshHeader();
    // Final header, then close. True when every append and the header succeeded.
    bool close();

    std::uint64_t dataBytes() const noexcept { return data; }
    bool failed() const noexcept { return ! failure.empty(); }
    const std::string& error() const noexcept { return failure; }

private:
    void fail (const std::string& what, int err);
    int fd = -1;
    std::uint32_t rate = 0;
    std::uint64_t data = 0;
    std::filesystem::path filePath;
    std::string failure;
};

struct RepairResult
{
    bool ok = false;
    bool inUse = false;             // another process holds the file (it is still being recorded)
    std::uint64_t frames = 0;
    std::uint32_t sampleRate = 0;
    std::string error;
};
// Makes an unfinished recording whole: cuts a trailing partial frame and writes the size fields
// from the file's length. Only a recording of this app is touched: a regular file (a link is not
// followed), at least a header long, with the recorder's header (16-bit PCM stereo, consistent
// size fields). Anything else, and a file another process holds locked (`File` locks the file it
// records), is left alone (ok false, with the reason).
RepairResult repair (const std::filesystem::path& path);
} // namespace recording::wav
