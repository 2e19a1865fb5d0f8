#pragma once
// One running instance per data folder. The program takes an advisory lock on the file
// "traxelo.lock" in its private data folder before it opens anything there (settings store, log,
// recordings); a second start on the same folder finds the lock taken and stops without touching
// the folder. The system drops the lock when the process ends, however it ends, so a crash never
// leaves the folder locked. Main thread only.
#include <filesystem>
#include <string>

namespace engine
{
class DataFolderLock final
{
public:
    enum class Result
    {
        locked,     // this process holds the folder now
        inUse,      // another process holds it
        failed,     // the lock file cannot be made or locked (a read-only folder, a bad path)
    };

    DataFolderLock() = default;
    ~DataFolderLock();
    DataFolderLock (DataFolderLock&& other) noexcept;
    DataFolderLock& operator= (DataFolderLock&& other) noexcept;
    DataFolderLock (const DataFolderLock&) = delete;
    DataFolderLock& operator= (const DataFolderLock&) = delete;

    // Takes the lock of `folder`, creating the folder and the lock file if they are missing.
    // With inUse, `holder` is the process id written by the holder (0 when unknown); with failed,
    // `why` says what went wrong.
    Result acquire (const std::filesystem::path& folder, long& holder, std::string& why);
    bool held() const noexcept { return fd >= 0; }
    void release() noexcept;

    static constexpr const char* fileName = "traxelo.lock";

private:
    int fd = -1;
};
} // namespace engine
