// The data folder's lock: flock() on a small file that holds the holder's process id (for the
// message a second start shows). The file is opened without following a link and must be a
// regular file, so the lock never writes through a link planted in the folder.
#include "engine/core/instance_lock.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine
{
DataFolderLock::~DataFolderLock() { release(); }

DataFolderLock::DataFolderLock (DataFolderLock&& other) noexcept : fd (other.fd) { other.fd = -1; }

DataFolderLock& DataFolderLock::operator= (DataFolderLock&& other) noexcept
{
    if (this != &other)
    {
        release();
        fd = other.fd;
        other.fd = -1;
    }
    return *this;
}

void DataFolderLock::release() noexcept
{
    if (fd >= 0)
    {
        ::close (fd);           // closing the only descriptor drops the lock
        fd = -1;
    }
}

DataFolderLock::Result DataFolderLock::acquire (const std::filesystem::path& folder, long& holder, std::string& why)
{
    release();
    holder = 0;
    std::error_code ec;
    std::filesystem::create_directories (folder, ec);
    if (ec)
    {
        why = "cannot create " + folder.string() + ": " + ec.message();
        return Result::failed;
    }
    const auto file = folder / fileName;
    const int f = ::open (file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (f < 0)
    {
        why = "cannot open " + file.string() + ": " + std::strerror (errno);
        return Result::failed;
    }
    struct stat st {};
    if (::fstat (f, &st) != 0 || ! S_ISREG (st.st_mode))
    {
        ::close (f);
        why = file.string() + " is not a regular file";
        return Result::failed;
    }
    if (::flock (f, LOCK_EX | LOCK_NB) != 0)
    {
        const int err = errno;
        if (err == EWOULDBLOCK)
        {
            char text[32] = {};
            const auto n = ::pread (f, text, sizeof text - 1, 0);
            if (n > 0)
                holder = std::strtol (text, nullptr, 10);
            ::close (f);
            return Result::inUse;
        }
        ::close (f);
        why = "cannot lock " + file.string() + ": " + std::strerror (err);
        return Result::failed;
    }
    // Ours: note the process id for a second start's message.
    const std::string pid = std::to_string (static_cast<long> (::getpid())) + "\n";
    if (::ftruncate (f, 0) != 0 || ::pwrite (f, pid.data(), pid.size(), 0) != static_cast<ssize_t> (pid.size()))
    {
        // The lock holds without the note; only the message of a second start loses the id.
    }
    fd = f;
    return Result::locked;
}
} // namespace engine
