#pragma once
// Files the program writes on request (screenshots, dumps, renders, its own notes): each is
// written to a new temporary file beside its target and renamed over the target only when it is
// complete, and only when nothing stands at the target or what stands there is a regular file.
// A directory, a link, a FIFO, a socket or a device node at the target is refused and left as it
// was; a write that fails leaves the target untouched (or, for a `ReplacingFile` committed after
// a failure, holding what was written before it). Any thread, one object per thread.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace engine::files
{
// Empty when `target` may be replaced (absent, or a regular file that is not a link); otherwise
// why not ("… is a directory, not a regular file").
std::string whyNotReplaceable (const std::filesystem::path& target);

// A file being written in place of `target`. The temporary file is created with O_EXCL (it never
// follows a link and never opens a file that exists) in the target's folder, so the final rename
// stays on one file system.
class ReplacingFile final
{
public:
    ReplacingFile() = default;
    ~ReplacingFile();                       // an uncommitted file is removed
    ReplacingFile (const ReplacingFile&) = delete;
    ReplacingFile& operator= (const ReplacingFile&) = delete;

    // Checks the target and creates the temporary file. False with the reason.
    // `replaceLinks`: a link at the target is replaced by the file (for the app's own files in
    // its own folder, where a link is not the user's); the default refuses links as well.
    bool open (const std::filesystem::path& target, std::string& error, bool replaceLinks = false);
    bool isOpen() const noexcept { return fd >= 0; }

    // Appends all bytes, or writes them at `offset`. False with the reason on a failed or short
    // write (full disk, file size limit); `size()` then says how many bytes the file holds.
    bool write (const void* bytes, std::size_t count, std::string& error);
    bool writeAt (std::uint64_t offset, const void* bytes, std::size_t count, std::string& error);
    std::uint64_t size() const noexcept { return length; }      // bytes appended so far
    // Cuts the file to `bytes` (a write that failed half way).
    bool truncate (std::uint64_t bytes, std::string& error);

    // Flushes, closes and renames the file over the target (checked again). False with the reason;
    // the temporary file is then removed and the target is as it was.
    bool commit (std::string& error);
    // Closes and removes the temporary file.
    void abandon() noexcept;

    const std::filesystem::path& target() const noexcept { return targetPath; }

private:
    int fd = -1;
    std::uint64_t length = 0;
    bool links = false;
    std::filesystem::path targetPath, tempPath;
};

// Writes all `count` bytes to `fd`, appending (offset < 0) or at `offset`, retrying interrupted
// and short writes; `written` says how far it got and `err` holds the errno when it fails (a
// write that makes no progress counts as a full disk). Any thread.
bool writeFully (int fd, const unsigned char* bytes, std::size_t count, std::int64_t offset, std::size_t& written,
                 int& err);

// The whole of `bytes` as the new content of `target`, through a ReplacingFile.
bool writeReplacing (const std::filesystem::path& target, std::string_view bytes, std::string& error,
                     bool replaceLinks = false);
} // namespace engine::files
