#pragma once
// Checking sound files by their content and decoding them: WAV through libsndfile, MP3 through
// libmpg123, both reading through a ByteSource (a file or bytes in memory). Any thread but the
// audio thread; one decoder is used by one thread at a time.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace engine::audio::detail
{
class ByteSource
{
public:
    virtual ~ByteSource() = default;
    virtual std::int64_t size() const noexcept = 0;
    // Reads up to n bytes at offset; returns the bytes read (0 past the end).
    virtual std::size_t readAt (std::int64_t offset, void* dst, std::size_t n) noexcept = 0;
};

// The bytes of a file (opened at once; null with an error text if it cannot be read).
std::unique_ptr<ByteSource> openFileSource (const std::string& path, std::string& error);
// Bytes in memory that the caller keeps alive.
std::unique_ptr<ByteSource> memorySource (std::span<const unsigned char> bytes);

struct FormatInfo
{
    enum class Kind { wav, mp3 } kind = Kind::wav;
    int channels = 0;
    int rate = 0;
    std::int64_t frames = 0;       // upper bound, already capped by the file's size
    std::int64_t dataOffset = 0;   // WAV: first byte of the samples
    std::int64_t dataBytes = 0;    // WAV: sample bytes, clamped to the file
    std::string description;       // "WAV 16-bit PCM", "MP3 Layer III"
};

class Decoder
{
public:
    virtual ~Decoder() = default;
    const FormatInfo& info() const noexcept { return format; }
    // Reads up to frameCount interleaved frames, clamped to +-1. Returns the frames read (0 at the
    // end) or -1 on an error (then error() says why).
    virtual std::int64_t read (float* dst, std::int64_t frameCount) = 0;
    virtual bool seek (std::int64_t frame) = 0;
    const std::string& error() const noexcept { return errorText; }

protected:
    // Clamps to +-1; false (with an error text) if a sample is not finite or far beyond full scale.
    bool sanitize (float* samples, std::int64_t count);
    FormatInfo format;
    std::string errorText;
};

// Turns a path, "file://..." or "file:///..." into a path; empty with an error text otherwise.
std::string pathFromAddress (std::string_view pathOrUrl, std::string& error);

// Checks the bytes by their content and opens a decoder; null with an error text if they are not
// a sound we accept. The decoder keeps the source.
std::unique_ptr<Decoder> openDecoder (std::unique_ptr<ByteSource> source, std::string& error);
std::unique_ptr<Decoder> openDecoder (const std::string& path, std::string& error);

// The content checks alone.
bool checkWav (ByteSource& source, FormatInfo& out, std::string& error);
bool checkMp3 (ByteSource& source, FormatInfo& out, std::string& error);
} // namespace engine::audio::detail
