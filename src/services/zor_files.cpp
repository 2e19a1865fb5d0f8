/*
 * Writes text files and removes them. Create checks the name and the folder, then hands the full
 * path to writeFileAtomically, which prepares a complete copy beside the target and renames it
 * into place; Delete works directly through the filesystem library. Create reports a failure by
 * throwing, Delete by logging a warning. Neither needs a live component: awake and onDestroy just
 * keep Instance pointing at one.
 */
#include "services/zor_files.h"

#include "engine/core/engine.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace services
{
namespace
{
std::runtime_error failure (const std::string& what)
{
    return std::runtime_error (what + ": " + std::strerror (errno));
}
} // namespace

void writeFileAtomically (const std::filesystem::path& target, std::string_view content, std::size_t bufferBytes)
{
    std::error_code ec;
    // symlink_status does not follow links, so a symbolic link at the target is refused below
    // instead of being replaced by the rename.
    const auto st = std::filesystem::symlink_status (target, ec);
    const bool exists = ! ec && std::filesystem::exists (st);
    if (exists && ! std::filesystem::is_regular_file (st))
        throw std::runtime_error ("cannot write " + target.string() + ": it is not a regular file");

    // The temporary file sits in the target's own folder because rename cannot move a file across
    // filesystems. For "a.txt" the pattern is ".a.txt.XXXXXX.tmp"; the 4 passed to mkstemps is the
    // length of ".tmp".
    std::string pattern = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX.tmp")).string();
    const int fd = ::mkstemps (pattern.data(), 4);
    if (fd < 0)
        throw failure ("cannot create a temporary file beside " + target.string());
    // mkstemps creates the file readable by its owner alone, so the old file's permission bits are
    // copied over, or 0644 set for a new file.
    struct stat old {};
    ::fchmod (fd, exists && ::stat (target.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644);
    struct Temp
    {
        std::string path;
        std::FILE* file = nullptr;
        ~Temp()
        {
            if (file != nullptr)
                std::fclose (file);
            if (! path.empty())
                ::unlink (path.c_str());
        }
    } temp { pattern, ::fdopen (fd, "wb") };
    // Without a stream the destructor has nothing to close, so the descriptor is closed by hand.
    if (temp.file == nullptr)
    {
        ::close (fd);
        throw failure ("cannot open a temporary file beside " + target.string());
    }
    std::vector<char> buffer (bufferBytes);
    std::setvbuf (temp.file, buffer.data(), _IOFBF, buffer.size());
    // The data must reach the disk before the rename, or a crash could leave the target's name on
    // incomplete content.
    if (std::fwrite (content.data(), 1, content.size(), temp.file) != content.size() || std::fflush (temp.file) != 0
        || ::fsync (::fileno (temp.file)) != 0)
        throw failure ("cannot write " + target.string());
    const int closed = std::fclose (temp.file);
    // fclose ends the stream even when it fails, so the pointer is cleared before the result is
    // checked; the destructor would otherwise close it twice.
    temp.file = nullptr;
    if (closed != 0)
        throw failure ("cannot write " + target.string());
    if (::rename (temp.path.c_str(), target.c_str()) != 0)
        throw failure ("cannot move the new file to " + target.string());
    // The temporary name no longer exists after the rename; an empty path tells the destructor to
    // unlink nothing.
    temp.path.clear();
}

const ZorLogger& ZorFiles::zorLogger()
{
    static const ZorLogger logger ("ZorFiles: ");
    return logger;
}

void ZorFiles::awake()
{
    if (Instance != nullptr && Instance != this)
    {
        object().destroy();
        return;
    }
    Instance = this;
    object().dontDestroyOnLoad();
}

void ZorFiles::onDestroy()
{
    // A duplicate destroyed by awake also ends up here and must not clear the first component's
    // pointer.
    if (Instance == this)
        Instance = nullptr;
}

void ZorFiles::Create (const std::string& filePath, const std::string& fileName, std::string_view fileContent)
{
    // The explicit length 3 makes the zero character part of the set; without it the literal would
    // end at the backslash.
    if (fileName.empty() || fileName == "." || fileName == ".." || fileName.find_first_of (std::string ("/\\\0", 3)) != std::string::npos)
        throw std::runtime_error ("not a file name: \"" + fileName + "\" (a plain name inside the folder is needed)");
    // An empty folder would turn the path into "/" + fileName, a file in the root directory.
    if (filePath.empty())
        throw std::runtime_error ("no folder given for \"" + fileName + "\"");
    const std::string full = filePath + "/" + fileName;
    std::error_code ec;
    if (! std::filesystem::is_directory (filePath, ec))
    {
        std::filesystem::create_directories (filePath, ec);
        if (ec)
            throw std::runtime_error ("cannot create the folder " + filePath + ": " + ec.message());
    }
    writeFileAtomically (full, fileContent);
    zorLogger().Log ("Created file: " + full);
}

void ZorFiles::Delete (const std::string& path)
{
    std::error_code ec;
    // Only files are deleted; a folder counts as not found.
    if (path.empty() || ! std::filesystem::is_regular_file (path, ec))
        zorLogger().LogWarning (path + " not found!");
    else if (std::filesystem::remove (path, ec))
        zorLogger().Log (path + " deleted successfully!");
    else
        zorLogger().LogWarning (path + " could not be deleted: " + ec.message());
}
} // namespace services
