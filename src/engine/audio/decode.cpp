/*
 * Turns WAV and MP3 bytes, from a file or from memory, into float frames clamped to -1..1.
 * openDecoder looks at the first bytes, has checkWav or checkMp3 examine the source, and passes
 * source and FormatInfo to the matching decoder, whose open() must succeed before read or seek.
 * Both libraries pull their bytes through callbacks on a VirtualFile, which adds a cursor to the
 * position-free ByteSource. The decoders keep their own frame position, stop at format.frames and
 * send what they decode through sanitize.
 */
#include "engine/audio/decode.h"

#include <mpg123.h>
#include <sndfile.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

namespace engine::audio::detail
{
namespace
{
// Each byte is widened to unsigned before its shift, since a top byte of 128 or more shifted by 24
// would not fit a signed int. Bytes 44 AC 00 00 (hex) read as 44100.
std::uint32_t le32 (const unsigned char* p) { return (std::uint32_t) p[0] | ((std::uint32_t) p[1] << 8) | ((std::uint32_t) p[2] << 16) | ((std::uint32_t) p[3] << 24); }
std::uint16_t le16 (const unsigned char* p) { return (std::uint16_t) (p[0] | (p[1] << 8)); }

// Owns the descriptor and closes it. The size is the one measured at opening, so bytes appended
// later are not served.
class FileSource final : public ByteSource
{
public:
    FileSource (int f, std::int64_t n) : fd (f), bytes (n) {}
    ~FileSource() override { ::close (fd); }
    std::int64_t size() const noexcept override { return bytes; }
    std::size_t readAt (std::int64_t offset, void* dst, std::size_t n) noexcept override
    {
        if (offset < 0 || offset >= bytes)
            return 0;
        n = (std::size_t) std::min<std::int64_t> ((std::int64_t) n, bytes - offset);
        std::size_t done = 0;
        while (done < n)
        {
            // pread may deliver less than asked, so the loop goes on until n bytes are in. An
            // interrupted call is retried; end of file or another error returns the bytes gathered
            // so far, and callers compare that count with what they need.
            const auto got = ::pread (fd, (char*) dst + done, n - done, (off_t) (offset + (std::int64_t) done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            done += (std::size_t) got;
        }
        return done;
    }

private:
    int fd;
    std::int64_t bytes;
};

// Borrows the bytes without copying them: the caller's buffer must outlive this source and the
// decoder that takes it over.
class MemorySource final : public ByteSource
{
public:
    explicit MemorySource (std::span<const unsigned char> b) : bytes (b) {}
    std::int64_t size() const noexcept override { return (std::int64_t) bytes.size(); }
    std::size_t readAt (std::int64_t offset, void* dst, std::size_t n) noexcept override
    {
        if (offset < 0 || offset >= (std::int64_t) bytes.size())
            return 0;
        n = std::min (n, bytes.size() - (std::size_t) offset);
        std::memcpy (dst, bytes.data() + offset, n);
        return n;
    }

private:
    std::span<const unsigned char> bytes;
};

int hexValue (char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

//-------------------------------------------------------------------------------------------------
// WAV through libsndfile, reading via the byte source.
struct VirtualFile
{
    // Not owned. The decoder holds the source in a unique_ptr and keeps this struct beside it.
    ByteSource* source = nullptr;
    sf_count_t pos = 0;
};

sf_count_t vioLength (void* user) { return static_cast<VirtualFile*> (user)->source->size(); }
sf_count_t vioSeek (sf_count_t offset, int whence, void* user)
{
    auto* f = static_cast<VirtualFile*> (user);
    // With a size of 1000, SEEK_END and offset -128 lead to 872. A target past the end is
    // accepted, and reading there gives 0 bytes; a negative target fails and leaves the cursor
    // where it was.
    sf_count_t base = whence == SEEK_CUR ? f->pos : whence == SEEK_END ? f->source->size() : 0;
    const sf_count_t target = base + offset;
    if (target < 0)
        return -1;
    f->pos = target;
    return f->pos;
}
sf_count_t vioRead (void* dst, sf_count_t count, void* user)
{
    auto* f = static_cast<VirtualFile*> (user);
    if (count <= 0)
        return 0;
    const auto got = f->source->readAt (f->pos, dst, (std::size_t) count);
    f->pos += (sf_count_t) got;
    return (sf_count_t) got;
}
// The callback table needs a write entry, but the file is opened with SFM_READ, so it reports
// nothing written.
sf_count_t vioWrite (const void*, sf_count_t, void*) { return 0; }
sf_count_t vioTell (void* user) { return static_cast<VirtualFile*> (user)->pos; }

class WavDecoder final : public Decoder
{
public:
    WavDecoder (std::unique_ptr<ByteSource> src, const FormatInfo& checked) : source (std::move (src))
    {
        format = checked;
        // Taken from the member, because the parameter src is empty after the move.
        file.source = source.get();
    }
    ~WavDecoder() override
    {
        // The handle is null when opening failed. Closing it in the destructor body means that
        // file and source, which the callbacks use, still exist.
        if (sf != nullptr)
            sf_close (sf);
    }

    bool open (std::string& error)
    {
        SF_VIRTUAL_IO io { vioLength, vioSeek, vioRead, vioWrite, vioTell };
        SF_INFO info {};
        sf = sf_open_virtual (&io, SFM_READ, &info, &file);
        if (sf == nullptr)
        {
            error = std::string ("cannot decode WAV: ") + sf_strerror (nullptr);
            return false;
        }
        // libsndfile parses the header on its own, and its view must agree with checkWav's. read()
        // counts samples with format.channels, so a different channel count in the library would
        // break the buffer sizes.
        if (info.channels != format.channels || info.samplerate != format.rate)
        {
            error = "inconsistent WAV header";
            return false;
        }
        // The lower of the two frame counts wins, so neither a generous header nor a generous
        // library estimate extends the sound.
        format.frames = std::min<std::int64_t> (format.frames, info.frames);
        if (format.frames <= 0)
        {
            error = "no audio data";
            return false;
        }
        return true;
    }

    std::int64_t read (float* dst, std::int64_t frameCount) override
    {
        // With 10 frames left, a request for 4096 becomes 10; at the end it becomes 0 and the
        // library is not called.
        frameCount = std::min (frameCount, format.frames - position);
        if (frameCount <= 0)
            return 0;
        const auto got = sf_readf_float (sf, dst, frameCount);
        if (got < 0)
        {
            errorText = "read error";
            return -1;
        }
        position += got;
        // libsndfile counts frames here while sanitize counts single samples, hence the
        // multiplication. One bad sample turns the whole block into an error.
        if (! sanitize (dst, got * format.channels))
            return -1;
        return got;
    }

    bool seek (std::int64_t frame) override
    {
        // The end itself is a valid target; the next read then returns 0.
        frame = std::clamp<std::int64_t> (frame, 0, format.frames);
        if (sf_seek (sf, frame, SEEK_SET) < 0)
            return false;
        position = frame;
        return true;
    }

private:
    std::unique_ptr<ByteSource> source;
    VirtualFile file;
    SNDFILE* sf = nullptr;
    std::int64_t position = 0;
};

//-------------------------------------------------------------------------------------------------
// MP3 through libmpg123, reading via the byte source.
struct Mp3Header
{
    int version = 0;        // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    int layer = 0;          // 1..3
    int rate = 0;
    int channels = 0;
    int frameBytes = 0;
    int samplesPerFrame = 0;
};

// Decodes a four-byte frame header and works out the frame's length, which checkMp3 uses to jump
// to the next one. FF FB 90 00 (hex) is MPEG-1 layer III at 128 kbit/s and 44100 Hz, stereo, so
// 144 * 128000 / 44100 gives 417 bytes.
bool parseMp3Header (const unsigned char* b, Mp3Header& h)
{
    // A frame starts with eleven set bits: the whole first byte and the top three of the second.
    if (b[0] != 0xFF || (b[1] & 0xE0) != 0xE0)
        return false;
    const int version = (b[1] >> 3) & 3;
    const int layerBits = (b[1] >> 1) & 3;
    const int bitrateIndex = b[2] >> 4;
    const int rateIndex = (b[2] >> 2) & 3;
    const int padding = (b[2] >> 1) & 1;
    const int mode = b[3] >> 6;
    const int emphasis = b[3] & 3;
    // Reserved values are refused before the tables are used: bitrate index 15 and rate index 3
    // lie outside them, and version 1 has rate 0, which would be divided by. Bitrate index 0 gives
    // no bitrate to compute a length from.
    if (version == 1 || layerBits == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3 || emphasis == 2)
        return false;
    static const int rates[4][3] = { { 11025, 12000, 8000 }, { 0, 0, 0 }, { 22050, 24000, 16000 }, { 44100, 48000, 32000 } };
    static const int v1[3][15] = {
        { 0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448 },   // layer I
        { 0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384 },      // layer II
        { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320 } };     // layer III
    static const int v2[2][15] = {
        { 0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256 },      // layer I
        { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160 } };         // layers II, III
    h.version = version;
    // The layer bits run backwards: 3 is layer I, 2 is layer II and 1 is layer III.
    h.layer = 4 - layerBits;
    h.rate = rates[version][rateIndex];
    h.channels = mode == 3 ? 1 : 2;
    const int kbps = version == 3 ? v1[h.layer - 1][bitrateIndex] : v2[h.layer == 1 ? 0 : 1][bitrateIndex];
    const int bitrate = kbps * 1000;
    if (h.layer == 1)
    {
        h.frameBytes = (12 * bitrate / h.rate + padding) * 4;
        h.samplesPerFrame = 384;
    }
    else if (h.layer == 2 || version == 3)
    {
        h.frameBytes = 144 * bitrate / h.rate + padding;
        h.samplesPerFrame = 1152;
    }
    else
    {
        // Layer III of MPEG-2 and 2.5 has half the samples per frame, so the factor is 72 instead
        // of 144.
        h.frameBytes = 72 * bitrate / h.rate + padding;
        h.samplesPerFrame = 576;
    }
    return h.frameBytes >= 21;
}

// Shared by all Mp3Decoder objects, so that decoders opened on several threads run mpg123_init
// once between them.
std::once_flag mpg123Once;

class Mp3Decoder final : public Decoder
{
public:
    Mp3Decoder (std::unique_ptr<ByteSource> src, const FormatInfo& checked) : source (std::move (src))
    {
        format = checked;
        file.source = source.get();
    }
    ~Mp3Decoder() override
    {
        if (mh != nullptr)
        {
            mpg123_close (mh);
            mpg123_delete (mh);
        }
    }

    // The cursor moves by the bytes actually delivered. A count of 0 tells libmpg123 that the
    // stream has ended.
    static mpg123_ssize_t readCb (void* user, void* dst, size_t n)
    {
        auto* f = static_cast<VirtualFile*> (user);
        const auto got = f->source->readAt (f->pos, dst, n);
        f->pos += (sf_count_t) got;
        return (mpg123_ssize_t) got;
    }
    static off_t seekCb (void* user, off_t offset, int whence)
    {
        return (off_t) vioSeek ((sf_count_t) offset, whence, user);
    }

    bool open (std::string& error)
    {
        std::call_once (mpg123Once, [] { mpg123_init(); });
        int err = MPG123_OK;
        mh = mpg123_new (nullptr, &err);
        if (mh == nullptr)
        {
            error = "cannot start the MP3 decoder";
            return false;
        }
        mpg123_param (mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
        // Limits how many bytes of junk the library searches for the next frame before it gives
        // up.
        mpg123_param (mh, MPG123_RESYNC_LIMIT, 4096, 0.0);
        // Seeks land on the exact sample, with enough frames decoded before them to refill the
        // bit reservoir (fewer leave the first frames after a seek silent).
        mpg123_param (mh, MPG123_REMOVE_FLAGS, MPG123_FUZZY, 0.0);
        mpg123_param (mh, MPG123_PREFRAMES, 16, 0.0);
        // Clears the accepted output formats, after which the loop allows 32-bit float alone, at
        // each rate the library lists. read() depends on this when it computes frame sizes with
        // sizeof (float).
        mpg123_format_none (mh);
        const long* rates = nullptr;
        size_t rateCount = 0;
        mpg123_rates (&rates, &rateCount);
        for (size_t i = 0; i < rateCount; ++i)
            mpg123_format (mh, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
        // The callbacks must be in place before the handle is opened. The address of file is what
        // they receive as user, so the decoder must stay at one address from here on; openDecoder
        // keeps it on the heap.
        if (mpg123_replace_reader_handle (mh, readCb, seekCb, nullptr) != MPG123_OK
            || mpg123_open_handle (mh, &file) != MPG123_OK)
        {
            error = "cannot open the MP3 stream";
            return false;
        }
        // Walks through the stream's frames so that the length asked for below can be counted
        // rather than estimated.
        mpg123_scan (mh);
        long rate = 0;
        int channels = 0, encoding = 0;
        if (mpg123_getformat (mh, &rate, &channels, &encoding) != MPG123_OK || rate <= 0 || channels < 1 || channels > 2)
        {
            error = "not an MP3 file (no decodable frame)";
            return false;
        }
        // The format the library found replaces the one checkMp3 read from a header, and buffers
        // must be sized from these values.
        format.rate = (int) rate;
        format.channels = channels;
        // The size of the file bounds the length: no stream is below 8 kbit/s.
        const std::int64_t cap = (source->size() / 1000 + 1) * (std::int64_t) rate;
        const auto length = (std::int64_t) mpg123_length (mh);
        // A file of 48000 bytes at 44100 Hz is capped at 49 * 44100 = 2160900 frames. When the
        // library reports no length, the cap itself serves as the upper bound, and read() finds
        // the real end.
        format.frames = length > 0 ? std::min (length, cap) : cap;
        lengthKnown = length > 0;
        return true;
    }

    std::int64_t read (float* dst, std::int64_t frameCount) override
    {
        frameCount = std::min (frameCount, format.frames - position);
        if (frameCount <= 0 || finished)
            return 0;
        const std::size_t frameBytes = sizeof (float) * (std::size_t) format.channels;
        std::size_t want = (std::size_t) frameCount * frameBytes, have = 0;
        int idle = 0;
        while (have < want)
        {
            size_t done = 0;
            const int r = mpg123_read (mh, (unsigned char*) dst + have, want - have, &done);
            // Counted before the status is examined, so bytes that arrive together with an end or
            // error status are kept.
            have += done;
            if (r == MPG123_NEW_FORMAT)
            {
                long rate = 0;
                int channels = 0, encoding = 0;
                mpg123_getformat (mh, &rate, &channels, &encoding);
                // The library can also report a format that matches the known one; in that case
                // decoding simply carries on.
                if (rate != format.rate || channels != format.channels)
                {
                    finished = true;      // a change of format inside the stream ends it
                    break;
                }
                continue;
            }
            if (r == MPG123_DONE || r == MPG123_NEED_MORE)
            {
                finished = true;
                break;
            }
            if (r != MPG123_OK)
            {
                // An error counts as a failure just when nothing has been decoded from the start
                // of the stream. Later damage ends the sound quietly and keeps the frames before
                // it.
                if (have == 0 && position == 0)
                {
                    errorText = std::string ("MP3 decoding failed: ") + mpg123_plain_strerror (r);
                    return -1;
                }
                finished = true;
                break;
            }
            // A status of OK without bytes is tolerated 64 times per call, so a stream that yields
            // nothing can't hold the loop forever.
            if (done == 0 && ++idle > 64)
            {
                finished = true;
                break;
            }
        }
        // Whole frames only: 20 bytes of stereo float, at 8 bytes a frame, count as 2.
        const auto got = (std::int64_t) (have / frameBytes);
        position += got;
        if (! sanitize (dst, got * format.channels))
            return -1;
        return got;
    }

    bool seek (std::int64_t frame) override
    {
        frame = std::clamp<std::int64_t> (frame, 0, format.frames);
        if (mpg123_seek (mh, (off_t) frame, SEEK_SET) < 0)
            return false;
        position = frame;
        // Lets reading resume after the end was reached. A failed seek returns earlier and leaves
        // both position and this flag unchanged.
        finished = false;
        return true;
    }

private:
    std::unique_ptr<ByteSource> source;
    VirtualFile file;
    mpg123_handle* mh = nullptr;
    std::int64_t position = 0;
    bool finished = false;
    bool lengthKnown = false;
};
} // namespace

//-------------------------------------------------------------------------------------------------
std::unique_ptr<ByteSource> openFileSource (const std::string& path, std::string& error)
{
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO, which the
    // regular-file test then turns away.
    const int fd = ::open (path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
    {
        error = errno == ENOENT ? "file not found: " + path : "cannot open " + path + ": " + std::strerror (errno);
        return nullptr;
    }
    struct stat st {};
    // Testing the descriptor rather than the path guarantees that the file examined is the file
    // that gets read. The descriptor is closed by hand on failure because no FileSource owns it
    // yet.
    if (::fstat (fd, &st) != 0 || ! S_ISREG (st.st_mode))
    {
        ::close (fd);
        error = "not a regular file: " + path;
        return nullptr;
    }
    return std::make_unique<FileSource> (fd, (std::int64_t) st.st_size);
}

std::unique_ptr<ByteSource> memorySource (std::span<const unsigned char> bytes)
{
    return std::make_unique<MemorySource> (bytes);
}

// Works in place: 1.2 becomes 1, while 9 or a NaN stops the loop and sets errorText. Samples
// before the bad one are already clamped by then, and the caller must discard the block.
bool Decoder::sanitize (float* samples, std::int64_t count)
{
    // Far beyond full scale (+18 dB) means the file is not what it claims to be.
    constexpr float limit = 8.0f;
    for (std::int64_t i = 0; i < count; ++i)
    {
        const float v = samples[i];
        if (! std::isfinite (v) || std::abs (v) > limit)
        {
            errorText = "samples out of range (not finite or far beyond full scale)";
            return false;
        }
        samples[i] = std::clamp (v, -1.0f, 1.0f);
    }
    return true;
}

std::string pathFromAddress (std::string_view text, std::string& error)
{
    constexpr std::string_view scheme = "file://";
    if (text.empty())
    {
        error = "empty path";
        return {};
    }
    if (text.substr (0, scheme.size()) != scheme)
    {
        if (text.find ("://") != std::string_view::npos)
        {
            error = "unsupported address: " + std::string (text);
            return {};
        }
        return std::string (text);
    }
    std::string_view rest = text.substr (scheme.size());
    if (rest.substr (0, 9) == "localhost")
        rest.remove_prefix (9);
    if (rest.empty() || rest[0] != '/')
    {
        error = "unsupported address (a file address names no host): " + std::string (text);
        return {};
    }
    std::string path;
    for (std::size_t i = 0; i < rest.size(); ++i)
    {
        // A percent sign without two hex digits after it is kept as an ordinary character.
        if (rest[i] == '%' && i + 2 < rest.size() + 0 && hexValue (rest[i + 1]) >= 0 && hexValue (rest[i + 2]) >= 0)
        {
            const char c = (char) (hexValue (rest[i + 1]) * 16 + hexValue (rest[i + 2]));
            // A zero byte would end the path early once it is passed to open() as a C string.
            if (c == '\0')
            {
                error = "invalid address: " + std::string (text);
                return {};
            }
            path += c;
            i += 2;
        }
        else
            path += rest[i];
    }
    return path;
}

// Walks the chunk list up to "data" and fills out from the header alone, without decoding samples.
// out is complete only when this returns true.
bool checkWav (ByteSource& src, FormatInfo& out, std::string& error)
{
    const auto size = src.size();
    unsigned char head[12];
    if (size < 12 || src.readAt (0, head, 12) != 12)
    {
        error = "not a WAV file (too short)";
        return false;
    }
    if (std::memcmp (head, "RIFF", 4) != 0 || std::memcmp (head + 8, "WAVE", 4) != 0)
    {
        error = "not a WAV file";
        return false;
    }
    bool haveFmt = false, haveData = false;
    int tag = 0, channels = 0, bits = 0, blockAlign = 0;
    std::uint32_t rate = 0;
    std::int64_t pos = 12;
    // Each pass moves at least 8 bytes forward, and the count limits the work on a file made of
    // tiny chunks.
    for (int chunk = 0; chunk < 10000 && pos + 8 <= size; ++chunk)
    {
        unsigned char ch[8];
        if (src.readAt (pos, ch, 8) != 8)
            break;
        const std::uint32_t csize = le32 (ch + 4);
        // Not negative, given the loop condition. Sizes are compared as 64-bit values, so a chunk
        // size near 4 GiB can't wrap around.
        const std::int64_t left = size - (pos + 8);
        if (std::memcmp (ch, "fmt ", 4) == 0)
        {
            if (csize < 16 || (std::int64_t) csize > left)
            {
                error = "malformed WAV format chunk";
                return false;
            }
            unsigned char f[40] {};
            // At most 40 bytes are copied, the size of f, however long the chunk claims to be.
            src.readAt (pos + 8, f, std::min<std::uint32_t> (csize, 40));
            tag = le16 (f);
            channels = le16 (f + 2);
            rate = le32 (f + 4);
            blockAlign = le16 (f + 12);
            bits = le16 (f + 14);
            if (tag == 0xFFFE)
            {
                if (csize < 40)
                {
                    error = "malformed WAV format chunk";
                    return false;
                }
                tag = le16 (f + 24);      // the sub-format GUID begins with the format tag
            }
            haveFmt = true;
        }
        else if (std::memcmp (ch, "data", 4) == 0)
        {
            // The format has to come first because the walk stops at the data chunk.
            if (! haveFmt)
            {
                error = "WAV data before its format";
                return false;
            }
            if (csize == 0)
            {
                error = "no audio data";
                return false;
            }
            out.dataOffset = pos + 8;
            out.dataBytes = std::min<std::int64_t> (csize, left);     // a cut-short file keeps what it has
            haveData = true;
            break;
        }
        else if ((std::int64_t) csize > left)
        {
            error = "WAV chunk longer than the file";
            return false;
        }
        // Chunks are padded to an even length: a size of 5 advances by 8 + 5 + 1 = 14.
        pos += 8 + (std::int64_t) csize + (csize & 1);
    }
    if (! haveFmt)
    {
        error = "WAV file without a format chunk";
        return false;
    }
    if (! haveData)
    {
        error = "WAV file without audio data";
        return false;
    }
    const bool pcm = tag == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    const bool flt = tag == 3 && (bits == 32 || bits == 64);
    if (! pcm && ! flt)
    {
        error = "unsupported WAV sample format";
        return false;
    }
    // Three bytes per sample in two channels must give a block of 6. Passing this test also means
    // blockAlign is above zero, which the division below needs.
    if (channels < 1 || channels > 8 || rate < 1000 || rate > 384000 || blockAlign != channels * (bits / 8))
    {
        error = "unsupported WAV layout (channels, rate or block size)";
        return false;
    }
    out.kind = FormatInfo::Kind::wav;
    out.channels = channels;
    out.rate = (int) rate;
    // Rounds down to whole frames: 1003 bytes in blocks of 4 give 250.
    out.frames = out.dataBytes / blockAlign;
    if (out.frames <= 0)
    {
        error = "no audio data";
        return false;
    }
    out.description = "WAV " + std::to_string (bits) + (flt ? "-bit float" : "-bit PCM");
    return true;
}

// Steps over leading ID3 tags, then tries each byte offset in a limited window until a header is
// confirmed by what follows it.
bool checkMp3 (ByteSource& src, FormatInfo& out, std::string& error)
{
    const auto size = src.size();
    std::int64_t pos = 0;
    for (int tags = 0; tags < 16; ++tags)
    {
        unsigned char id3[10];
        if (src.readAt (pos, id3, 10) != 10 || std::memcmp (id3, "ID3", 3) != 0)
            break;
        // The four size bytes carry seven bits each, so a set top bit marks a malformed tag.
        if ((id3[6] | id3[7] | id3[8] | id3[9]) & 0x80)
        {
            error = "malformed ID3 tag";
            return false;
        }
        // Size bytes 00 00 02 01 (hex) give 2 * 128 + 1 = 257. With the 10-byte header the tag
        // takes 267 bytes, or 277 if the flag announces a footer.
        const std::int64_t body = ((std::int64_t) id3[6] << 21) | (id3[7] << 14) | (id3[8] << 7) | id3[9];
        const std::int64_t tagBytes = 10 + body + ((id3[5] & 0x10) ? 10 : 0);
        if (pos + tagBytes > size)
        {
            error = "truncated ID3 tag";
            return false;
        }
        pos += tagBytes;
    }
    // Look for two consecutive valid frame headers (or one that ends the file) near the start.
    constexpr std::int64_t window = 1 << 16;
    // The 4 extra bytes let a header that starts at the window's last offset be read whole. When
    // the tags fill the file, the buffer is empty and the search ends without a match.
    std::vector<unsigned char> buf ((std::size_t) std::min<std::int64_t> (window + 4, std::max<std::int64_t> (0, size - pos)));
    const auto got = (std::int64_t) src.readAt (pos, buf.data(), buf.size());
    for (std::int64_t i = 0; i + 4 <= got; ++i)
    {
        Mp3Header h;
        if (! parseMp3Header (buf.data() + i, h))
            continue;
        // Two more frames of the same kind must follow (or the file or its end tag must begin
        // there): random bytes rarely pass that.
        bool confirmed = true;
        std::int64_t next = pos + i + h.frameBytes;
        for (int k = 0; k < 2 && confirmed; ++k)
        {
            // A frame that ends exactly at the end of the file needs no successor, so a file with
            // a single frame can pass.
            if (next == size)
                break;
            unsigned char nb[4] {};
            if (next + 4 > size || src.readAt (next, nb, 4) != 4)
            {
                confirmed = false;
                break;
            }
            if (std::memcmp (nb, "TAG", 3) == 0)
                break;
            Mp3Header h2;
            // Bitrate and channel mode may differ between frames, as in variable-bitrate files.
            // The next step therefore uses the second frame's own length.
            confirmed = parseMp3Header (nb, h2) && h2.version == h.version && h2.layer == h.layer && h2.rate == h.rate;
            next += h2.frameBytes;
        }
        if (! confirmed)
            continue;
        out.kind = FormatInfo::Kind::mp3;
        out.channels = h.channels;
        out.rate = h.rate;
        // An upper bound from the file size; Mp3Decoder::open replaces it.
        out.frames = (size / 1000 + 1) * h.rate;
        out.description = h.layer == 3 ? "MP3" : "MPEG layer " + std::string (h.layer == 2 ? "II" : "I");
        return true;
    }
    error = "not an MP3 file (no valid frame)";
    return false;
}

std::unique_ptr<Decoder> openDecoder (std::unique_ptr<ByteSource> source, std::string& error)
{
    // error is left untouched, which lets the message from openFileSource reach the caller of the
    // path overload.
    if (source == nullptr)
        return nullptr;
    if (source->size() == 0)
    {
        error = "empty file";
        return nullptr;
    }
    // Zero-filled, so a file shorter than four bytes matches neither format mark by accident.
    unsigned char magic[4] {};
    source->readAt (0, magic, 4);
    FormatInfo info;
    if (std::memcmp (magic, "RIFF", 4) == 0)
    {
        if (! checkWav (*source, info, error))
            return nullptr;
        // Ownership moves after the check, which needed the source by reference. If open() fails,
        // the decoder and the source go together.
        auto d = std::make_unique<WavDecoder> (std::move (source), info);
        if (! d->open (error))
            return nullptr;
        return d;
    }
    if (! checkMp3 (*source, info, error))
    {
        // Without an ID3 mark or a leading FF byte the file doesn't look like MP3, so the general
        // message replaces the detailed one. A damaged ID3 tag keeps its own message.
        if (std::memcmp (magic, "ID3", 3) != 0 && magic[0] != 0xFF)
            error = "not a WAV or MP3 file";
        return nullptr;
    }
    auto d = std::make_unique<Mp3Decoder> (std::move (source), info);
    if (! d->open (error))
        return nullptr;
    return d;
}

std::unique_ptr<Decoder> openDecoder (const std::string& path, std::string& error)
{
    return openDecoder (openFileSource (path, error), error);
}
} // namespace engine::audio::detail
