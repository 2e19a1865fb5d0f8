/*
 * Writes, checks and repairs the recorder's WAV files on plain POSIX descriptors. `File` counts
 * the sample bytes on disk in `data`: create writes a header for none, append adds to that count,
 * and refreshHeader and close turn it back into size fields at offset 0. Appends carry no offset,
 * so a header rewrite must leave the descriptor's position at the end of the data. The first error
 * stays in `failure` and stops later appends. `repair` needs only a path and trusts the file's
 * length over its size fields; the flock taken in create keeps it off a running recording.
 */
#include "recording/wav.h"

#include "engine/core/files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace recording::wav
{
namespace
{
void put16 (std::uint8_t* p, std::uint16_t v) noexcept
{
    p[0] = static_cast<std::uint8_t> (v & 0xff);
    p[1] = static_cast<std::uint8_t> (v >> 8);
}

void put32 (std::uint8_t* p, std::uint32_t v) noexcept
{
    // Lowest byte first, whatever the host's byte order: 44100 (0xAC44) is stored as 44 AC 00 00.
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t> ((v >> (8 * i)) & 0xff);
}

std::uint16_t get16 (const std::uint8_t* p) noexcept
{
    return static_cast<std::uint16_t> (p[0] | (p[1] << 8));
}

std::uint32_t get32 (const std::uint8_t* p) noexcept
{
    // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would be
    // shifted into the sign bit.
    return static_cast<std::uint32_t> (p[0]) | (static_cast<std::uint32_t> (p[1]) << 8)
         | (static_cast<std::uint32_t> (p[2]) << 16) | (static_cast<std::uint32_t> (p[3]) << 24);
}

// `written` matters on failure too: append uses it to work out which frames reached the disk.
bool writeAll (int fd, const std::uint8_t* bytes, std::size_t count, std::size_t& written, int& err)
{
    return engine::files::writeFully (fd, bytes, count, -1, written, err);
}

bool writeAt (int fd, const std::uint8_t* bytes, std::size_t count, off_t offset, int& err)
{
    std::size_t written = 0;
    return engine::files::writeFully (fd, bytes, count, offset, written, err);
}
} // namespace

Header makeHeader (std::uint32_t sampleRate, std::uint64_t fileLength) noexcept
{
    Header h {};
    std::memcpy (h.data() + 0, "RIFF", 4);
    // `fileLength` must be at least 44, or the subtractions wrap. One second at 44100 Hz is 176400
    // data bytes, a file of 176444: this field gets 176436 and the data size 176400.
    put32 (h.data() + 4, static_cast<std::uint32_t> (fileLength - 8));
    std::memcpy (h.data() + 8, "WAVE", 4);
    std::memcpy (h.data() + 12, "fmt ", 4);
    put32 (h.data() + 16, 16);
    put16 (h.data() + 20, 1);
    put16 (h.data() + 22, channels);
    put32 (h.data() + 24, sampleRate);
    put32 (h.data() + 28, sampleRate * bytesPerFrame);
    put16 (h.data() + 32, bytesPerFrame);
    put16 (h.data() + 34, 16);
    std::memcpy (h.data() + 36, "data", 4);
    put32 (h.data() + 40, static_cast<std::uint32_t> (fileLength - headerSize));
    return h;
}

std::optional<HeaderFields> parseHeader (std::span<const std::uint8_t> b) noexcept
{
    // Fields up to offset 43 are read below, so the length is checked first. The sizes and rates
    // are returned unjudged; repair compares them.
    if (b.size() < headerSize)
        return std::nullopt;
    const std::uint8_t* p = b.data();
    if (std::memcmp (p, "RIFF", 4) != 0 || std::memcmp (p + 8, "WAVE", 4) != 0
        || std::memcmp (p + 12, "fmt ", 4) != 0 || get32 (p + 16) != 16 || get16 (p + 20) != 1
        || get16 (p + 22) != channels || get16 (p + 32) != bytesPerFrame || get16 (p + 34) != 16
        || std::memcmp (p + 36, "data", 4) != 0)
        return std::nullopt;
    return HeaderFields { get32 (p + 4), get32 (p + 24), get32 (p + 28), get32 (p + 40) };
}

File::~File()
{
    // The result of close is lost here, so a caller that must know whether the recording is
    // complete calls close itself.
    if (fd >= 0)
        close();
}

bool File::create (const std::filesystem::path& path, std::uint32_t sampleRate, std::string& error)
{
    // Comes before the fields are reset: closing writes the old file's last header from the old
    // `rate` and `data`.
    if (fd >= 0)
        close();
    failure.clear();
    data = 0;
    rate = sampleRate;
    filePath = path;
    // O_EXCL refuses an existing path, so no earlier recording is overwritten and the unlink below
    // can only concern a file made by this call.
    fd = ::open (path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
    {
        error = "cannot create " + path.string() + ": " + std::strerror (errno);
        return false;
    }
    // Held until the file is closed: the crash repair of another instance leaves a locked file
    // alone. A new file cannot be locked by anyone else, and the recording works without it.
    ::flock (fd, LOCK_EX | LOCK_NB);
    const Header h = makeHeader (rate, headerSize);
    std::size_t written = 0;
    int err = 0;
    if (! writeAll (fd, h.data(), h.size(), written, err))
    {
        // This failure is reported through `error` alone; `failure` stays empty and the object can
        // be used for another create.
        error = "cannot write " + path.string() + ": " + std::strerror (err);
        ::close (fd);
        fd = -1;
        ::unlink (path.c_str());
        return false;
    }
    return true;
}

void File::fail (const std::string& what, int err)
{
    // Only the first failure is kept, since later ones are often its consequences.
    if (failure.empty())
        failure = what + " " + filePath.string() + ": " + std::strerror (err);
}

bool File::append (const std::uint8_t* bytes, std::size_t count)
{
    if (fd < 0 || failed())
        return false;
    std::size_t written = 0;
    int err = 0;
    if (writeAll (fd, bytes, count, written, err))
    {
        data += count;
        return true;
    }
    // Keep whole frames only, so the file stays a valid WAV of what reached the disk.
    const std::uint64_t kept = (data + written) / bytesPerFrame * bytesPerFrame;
    // With 400 bytes stored and 10 more written before the error, 410 / 4 * 4 keeps 408 and the 2
    // stray bytes are cut.
    data = kept;
    fail ("cannot write", err);
    // ftruncate does not move the position, which may now lie past the end, so it is set back
    // explicitly.
    if (::ftruncate (fd, static_cast<off_t> (headerSize + kept)) == 0)
        ::lseek (fd, static_cast<off_t> (headerSize + kept), SEEK_SET);
    const Header h = makeHeader (rate, headerSize + data);
    int herr = 0;
    // `herr` is dropped because the write error is already recorded and the append fails either
    // way.
    writeAt (fd, h.data(), h.size(), 0, herr);
    return false;
}

bool File::refreshHeader()
{
    if (fd < 0)
        return false;
    const Header h = makeHeader (rate, headerSize + data);
    int err = 0;
    if (! writeAt (fd, h.data(), h.size(), 0, err))
    {
        // A header that cannot be written marks the whole file as failed, so append refuses from
        // here on.
        fail ("cannot write the header of", err);
        return false;
    }
    return true;
}

bool File::close()
{
    // With nothing open the answer is the kept outcome, so a second close repeats the result of
    // the first.
    if (fd < 0)
        return ! failed();
    // The header needs the open descriptor, so it goes first. A failure here is recorded and the
    // descriptor is still closed.
    refreshHeader();
    if (::close (fd) != 0 && errno != EINTR)
        fail ("cannot close", errno);
    fd = -1;
    return ! failed();
}

RepairResult repair (const std::filesystem::path& path)
{
    RepairResult r;
    // Never through a link, never waiting on a FIFO or a device.
    const int fd = ::open (path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
    {
        r.error = errno == ELOOP ? path.string() + " is a link" : "cannot open " + path.string() + ": " + std::strerror (errno);
        return r;
    }
    // The caller builds `why` before ::close runs, so an errno in the text still belongs to the
    // call that failed.
    auto refuse = [&] (std::string why) {
        r.error = std::move (why);
        ::close (fd);
        return r;
    };
    struct stat st {};
    // Asks the descriptor, not the path, so the answer is about the very file that was opened.
    if (::fstat (fd, &st) != 0 || ! S_ISREG (st.st_mode))
        return refuse (path.string() + " is not a regular file");
    if (::flock (fd, LOCK_EX | LOCK_NB) != 0)
    {
        // flock belongs to the open file, not the process, so a recording open in this same
        // process is refused too.
        r.inUse = errno == EWOULDBLOCK;
        return refuse (r.inUse ? path.string() + " is being recorded by another running instance"
                               : "cannot lock " + path.string() + ": " + std::strerror (errno));
    }
    const auto length = static_cast<std::uint64_t> (st.st_size);
    std::array<std::uint8_t, headerSize> head {};
    if (length < headerSize || ::pread (fd, head.data(), head.size(), 0) != static_cast<ssize_t> (head.size()))
        return refuse (path.string() + " is shorter than a WAV header");
    const auto fields = parseHeader (head);
    // The header has to agree with itself, not with the file's length: after a crash the sizes are
    // expected to be stale. 36 is the 44-byte header less the 8 bytes that the chunk size leaves
    // out.
    if (! fields || fields->sampleRate == 0 || fields->byteRate != fields->sampleRate * bytesPerFrame
        || fields->chunkSize != fields->dataSize + 36)
        return refuse (path.string() + " does not have the recorder's header");

    // A file of 1051 bytes has 1007 after the header: 251 whole frames, a fixed length of 1048,
    // and 3 bytes to cut.
    const std::uint64_t frames = (length - headerSize) / bytesPerFrame;
    const std::uint64_t fixedLength = headerSize + frames * bytesPerFrame;
    int err = 0;
    if (fixedLength != length && ::ftruncate (fd, static_cast<off_t> (fixedLength)) != 0)
        err = errno;
    const Header h = makeHeader (fields->sampleRate, fixedLength);
    // Skipped when the cut failed, so the header never claims a length the file was not given.
    if (err == 0)
        writeAt (fd, h.data(), h.size(), 0, err);
    // ::close stands first in the condition so that it runs whatever `err` holds; an earlier error
    // is not replaced.
    if (::close (fd) != 0 && err == 0 && errno != EINTR)
        err = errno;
    if (err != 0)
    {
        r.error = "cannot repair " + path.string() + ": " + std::strerror (err);
        return r;
    }
    r.ok = true;
    r.frames = frames;
    r.sampleRate = fields->sampleRate;
    return r;
}
} // namespace recording::wav
