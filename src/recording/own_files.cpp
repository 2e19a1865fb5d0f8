/*
 * Decides whether a file may be treated as the recorder's own, first by the shape of its name and
 * then by its content. The name check is pure text matching. The content check opens the file once
 * and asks everything of that one descriptor, so type, size and header belong to the same file. It
 * returns its verdict as a reason text, which is empty when the file passes.
 */
#include "recording/own_files.h"

#include "recording/wav.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace recording
{
namespace
{
bool digits (std::string_view s, std::size_t at, std::size_t count) noexcept
{
    if (at + count > s.size())
        return false;
    for (std::size_t i = at; i < at + count; ++i)
        if (s[i] < '0' || s[i] > '9')
            return false;
    return true;
}
} // namespace

bool isRecorderName (std::string_view n) noexcept
{
    // TRAXELO_2_05-17-21_03-04-05.wav
    // 0         10 13 16 19 22 25 27
    constexpr std::string_view prefix = "TRAXELO_2_";
    constexpr std::string_view ext = ".wav";
    // The shortest accepted name has 31 characters: 10 of prefix, 17 of date and time, 4 of
    // extension. Checking this first keeps the fixed offsets below inside the name.
    if (n.size() < prefix.size() + 17 + ext.size() || n.substr (0, prefix.size()) != prefix
        || n.substr (n.size() - ext.size()) != ext)
        return false;
    const std::size_t p = prefix.size();
    // Fields start 3 apart, at 10, 13, 16, 19, 22 and 25. The separator after field 2 is '_', and
    // field 5 has none because the suffix or extension follows it.
    for (std::size_t field = 0; field < 6; ++field)
    {
        if (! digits (n, p + 3 * field, 2))
            return false;
        const char sep = field == 5 ? '\0' : (field == 2 ? '_' : '-');
        if (sep != '\0' && n[p + 3 * field + 2] != sep)
            return false;
    }
    const std::size_t rest = p + 17;
    const std::string_view suffix = n.substr (rest, n.size() - ext.size() - rest);
    if (suffix.empty())
        return true;
    // "_N", N a number from 2 without a leading zero.
    if (suffix.size() < 2 || suffix.size() > 5 || suffix[0] != '_' || suffix[1] == '0' || ! digits (suffix, 1, suffix.size() - 1))
        return false;
    // Refuses "_1" but lets "_10" through; with the size limit above, N runs from 2 to 9999.
    return ! (suffix.size() == 2 && suffix[1] == '1');
}

std::string whyNotOurRecording (const std::filesystem::path& path)
{
    // O_NOFOLLOW makes a link fail with ELOOP, and O_NONBLOCK lets the open of a FIFO return
    // without waiting for a writer.
    const int fd = ::open (path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ELOOP ? path.string() + " is a link" : "cannot open " + path.string() + ": " + std::strerror (errno);
    std::string why;
    struct stat st {};
    std::array<std::uint8_t, wav::headerSize> head {};
    // The order matters: pread runs only on a regular file long enough for a header, and parsing
    // only on a completely read one. The size fields are compared with each other, not with the
    // file's length: 1000 data bytes need a chunk size of 1036.
    if (::fstat (fd, &st) != 0 || ! S_ISREG (st.st_mode))
        why = path.string() + " is not a regular file";
    else if (static_cast<std::uint64_t> (st.st_size) < wav::headerSize
             || ::pread (fd, head.data(), head.size(), 0) != static_cast<ssize_t> (head.size()))
        why = path.string() + " is shorter than a WAV header";
    else if (auto h = wav::parseHeader (head);
             ! h || h->sampleRate == 0 || h->byteRate != h->sampleRate * wav::bytesPerFrame || h->chunkSize != h->dataSize + 36)
        why = path.string() + " does not have the recorder's header";
    ::close (fd);
    return why;
}
} // namespace recording
