/*
 * Replaces a file as a whole: the bytes go to a temporary file beside the target, and a rename
 * puts it in place once everything has been written. ReplacingFile needs open first, then any
 * writes and cuts, then commit; when a commit fails or never comes, the temporary file is removed
 * and the target keeps its old content. The target is checked at open and again at commit, so that
 * folders, devices and the like are not replaced. writeReplacing runs the whole sequence for bytes
 * that are already in memory.
 */
#include "engine/core/files.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine::files
{
namespace
{
namespace fs = std::filesystem;

std::string kindOf (mode_t mode)
{
    if (S_ISDIR (mode)) return "a directory";
    if (S_ISLNK (mode)) return "a link";
    if (S_ISFIFO (mode)) return "a FIFO";
    if (S_ISSOCK (mode)) return "a socket";
    if (S_ISCHR (mode)) return "a character device";
    if (S_ISBLK (mode)) return "a block device";
    return "not a regular file";
}

// Empty when the target may go; `links` lets a link at the target be replaced.
std::string check (const fs::path& target, bool links)
{
    if (target.empty())
        return "no file name given";
    // A path ending in a slash has an empty file name, so "logs/" is refused here along with "."
    // and "..".
    if (! target.has_filename() || target.filename() == "." || target.filename() == "..")
        return target.string() + " names a folder, not a file";
    struct stat st {};
    // lstat looks at a link itself, not at what it points to, so without `links` even a link to a
    // regular file is refused. A missing target is fine; any other failure counts as a refusal.
    if (::lstat (target.c_str(), &st) != 0)
    {
        if (errno == ENOENT)
            return {};
        return "cannot look at " + target.string() + ": " + std::strerror (errno);
    }
    if (S_ISREG (st.st_mode) || (links && S_ISLNK (st.st_mode)))
        return {};
    return target.string() + " is " + kindOf (st.st_mode) + ", not a regular file; it is left as it is";
}

std::string tempNameFor (const fs::path& target)
{
    static std::atomic<unsigned> counter { 0 };
    const auto tick = static_cast<unsigned long long> (std::chrono::steady_clock::now().time_since_epoch().count());
    const unsigned long long mix = tick * 6364136223846793005ull + (static_cast<unsigned long long> (::getpid()) << 20)
                                 + counter.fetch_add (1);
    static constexpr char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    // Eight characters in base 36 make a clash rare but not impossible; open tries another name
    // when one is taken. The full name has at most 64 + 14 = 78 bytes.
    std::string tag;
    for (unsigned long long v = mix >> 7; tag.size() < 8; v /= 36)
        tag += digits[v % 36];
    // A short stem keeps the name under the folder's name length limit.
    return "." + target.filename().string().substr (0, 64) + "." + tag + ".tmp";
}

} // namespace

std::string whyNotReplaceable (const fs::path& target)
{
    return check (target, false);
}

// Repeats until all bytes are out, as one call may take fewer: if 6 of 10 are taken, the next call
// gets the other 4. A negative offset writes at the file position; otherwise pwrite is used, which
// leaves that position alone. written is right even after a failure.
bool writeFully (int fd, const unsigned char* bytes, std::size_t count, std::int64_t offset, std::size_t& written, int& err)
{
    written = 0;
    while (written < count)
    {
        const ssize_t n = offset < 0 ? ::write (fd, bytes + written, count - written)
                                     : ::pwrite (fd, bytes + written, count - written, static_cast<off_t> (offset) + static_cast<off_t> (written));
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            err = errno;
            return false;
        }
        // No progress and no error code: without this exit the loop could spin forever, so a full
        // disk is reported.
        if (n == 0)
        {
            err = ENOSPC;
            return false;
        }
        written += static_cast<std::size_t> (n);
    }
    return true;
}

ReplacingFile::~ReplacingFile()
{
    abandon();
}

bool ReplacingFile::open (const fs::path& target, std::string& error, bool replaceLinks)
{
    // An object can be used again; an unfinished file from an earlier open is dropped first.
    abandon();
    links = replaceLinks;
    targetPath = target;
    length = 0;
    if (auto why = check (target, links); ! why.empty())
    {
        error = why;
        return false;
    }
    // The temporary file shares the target's folder because rename cannot move a file across file
    // systems. A bare file name means the current folder.
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path (".");
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        tempPath = folder / tempNameFor (target);
        // O_EXCL: never an existing file, never through a link.
        fd = ::open (tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
            return true;
        if (errno != EEXIST)
            break;
    }
    error = "cannot create a file in " + folder.string() + ": " + std::strerror (errno);
    // No file was created, so the name is forgotten; otherwise abandon could remove a file
    // belonging to someone else.
    tempPath.clear();
    return false;
}

bool ReplacingFile::write (const void* bytes, std::size_t count, std::string& error)
{
    if (fd < 0)
    {
        error = "cannot write " + targetPath.string() + ": the file is not open";
        return false;
    }
    std::size_t written = 0;
    int err = 0;
    const bool ok = writeFully (fd, static_cast<const unsigned char*> (bytes), count, -1, written, err);
    // Bytes that got out before a failure count too, so length matches what was appended.
    length += written;
    if (! ok)
        error = "cannot write " + targetPath.string() + ": " + std::strerror (err);
    return ok;
}

bool ReplacingFile::writeAt (std::uint64_t offset, const void* bytes, std::size_t count, std::string& error)
{
    if (fd < 0)
    {
        error = "cannot write " + targetPath.string() + ": the file is not open";
        return false;
    }
    std::size_t written = 0;
    int err = 0;
    // This changes bytes at a given place and moves neither the write position nor length, so
    // later calls to write go on where they were.
    const bool ok = writeFully (fd, static_cast<const unsigned char*> (bytes), count, static_cast<off_t> (offset), written, err);
    if (! ok)
        error = "cannot write " + targetPath.string() + ": " + std::strerror (err);
    return ok;
}

bool ReplacingFile::truncate (std::uint64_t bytes, std::string& error)
{
    // ftruncate does not move the file position. After cutting 100 bytes to 40, a write without
    // the seek would land at 100 and leave 60 zero bytes between.
    if (fd < 0 || ::ftruncate (fd, static_cast<off_t> (bytes)) != 0
        || ::lseek (fd, static_cast<off_t> (bytes), SEEK_SET) < 0)
    {
        error = "cannot cut " + targetPath.string() + ": " + std::strerror (fd < 0 ? EBADF : errno);
        return false;
    }
    length = bytes;
    return true;
}

bool ReplacingFile::commit (std::string& error)
{
    if (fd < 0)
    {
        error = "cannot write " + targetPath.string() + ": the file is not open";
        return false;
    }
    // Closing comes before the rename because it can still report a failed write, and then the old
    // target is untouched. The descriptor is given up whatever the result, so abandon does not
    // close it twice.
    const int closed = ::close (fd);
    fd = -1;
    if (closed != 0 && errno != EINTR)
    {
        // The message is built before abandon, whose own system calls may change errno.
        error = "cannot write " + targetPath.string() + ": " + std::strerror (errno);
        abandon();
        return false;
    }
    // Looked at again: something may have appeared at the target meanwhile.
    if (auto why = check (targetPath, links); ! why.empty())
    {
        error = why;
        abandon();
        return false;
    }
    // rename swaps the name in one step, so a reader finds either the old file or the complete new
    // one. A link at the target is itself replaced; the file it pointed to stays.
    if (::rename (tempPath.c_str(), targetPath.c_str()) != 0)
    {
        error = "cannot write " + targetPath.string() + ": " + std::strerror (errno);
        abandon();
        return false;
    }
    tempPath.clear();
    return true;
}

// May be called in any state and more than once: after a commit both fields are empty and nothing
// happens.
void ReplacingFile::abandon() noexcept
{
    if (fd >= 0)
        ::close (fd);
    fd = -1;
    if (! tempPath.empty())
        ::unlink (tempPath.c_str());
    tempPath.clear();
}

bool writeReplacing (const fs::path& target, std::string_view bytes, std::string& error, bool replaceLinks)
{
    ReplacingFile f;
    // The chain stops at the first failing step, which has filled in error; the destructor of f
    // then removes what is left.
    return f.open (target, error, replaceLinks) && f.write (bytes.data(), bytes.size(), error) && f.commit (error);
}
} // namespace engine::files
