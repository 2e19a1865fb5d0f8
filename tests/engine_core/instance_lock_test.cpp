// The data folder's lock: one holder at a time, the holder's process id for the refusal message,
// released by closing and by the holder's death, and never written through a link.
#include "engine/core/instance_lock.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <functional>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace
{
using engine::DataFolderLock;
namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so a missing lock file fails the
// comparisons below instead of throwing.
std::string readFile (const fs::path& p)
{
    std::ifstream in (p);
    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}
} // namespace

TEST (DataFolderLock, OneHolderAtATimeAndTheHolderIsNamed)
{
    testsupport::ScratchDir dir ("traxelo-lock");
    const auto folder = dir / "data" / "nested";       // made on the way
    long holder = -1;
    std::string why;
    DataFolderLock first;
    ASSERT_EQ (first.acquire (folder, holder, why), DataFolderLock::Result::locked) << why;
    EXPECT_TRUE (first.held());
    EXPECT_EQ (readFile (folder / DataFolderLock::fileName), std::to_string (::getpid()) + "\n");

    // Both lock objects live in this one process, so the refusal has to work between objects too.
    // A POSIX record lock, which belongs to the process, would be granted here a second time.
    DataFolderLock second;
    EXPECT_EQ (second.acquire (folder, holder, why), DataFolderLock::Result::inUse);
    EXPECT_EQ (holder, ::getpid());
    EXPECT_FALSE (second.held());
    // A refused start leaves the holder's note as it was.
    EXPECT_EQ (readFile (folder / DataFolderLock::fileName), std::to_string (::getpid()) + "\n");

    first.release();
    EXPECT_EQ (second.acquire (folder, holder, why), DataFolderLock::Result::locked);
    // The move has to carry the held lock along. If it dropped the lock on the way, the acquire by
    // `first` below would succeed instead of finding the folder in use.
    DataFolderLock moved = std::move (second);
    EXPECT_TRUE (moved.held());
    EXPECT_EQ (first.acquire (folder, holder, why), DataFolderLock::Result::inUse);
}

TEST (DataFolderLock, AHolderThatDiesLeavesTheFolderFree)
{
    testsupport::ScratchDir dir ("traxelo-lock");
    // The child sends one byte through this pipe once its acquire has returned, so the parent does
    // not try the folder before the child holds it.
    int ready[2];
    ASSERT_EQ (::pipe (ready), 0);
    const pid_t child = ::fork();
    if (child == 0)
    {
        // Taken after the fork, so the parent has no inherited descriptor of this lock that could
        // keep it alive once the child is dead.
        DataFolderLock lock;
        long h = 0;
        std::string why;
        const char ok = lock.acquire (dir.path, h, why) == DataFolderLock::Result::locked ? 'y' : 'n';
        [[maybe_unused]] auto n = ::write (ready[1], &ok, 1);
        ::pause();                      // killed below, still holding the lock
        ::_exit (0);
    }
    char ok = 0;
    ASSERT_EQ (::read (ready[0], &ok, 1), 1);
    ASSERT_EQ (ok, 'y');
    long holder = 0;
    std::string why;
    DataFolderLock lock;
    EXPECT_EQ (lock.acquire (dir.path, holder, why), DataFolderLock::Result::inUse);
    // The id comes from another process here, so it cannot simply be the caller's own.
    EXPECT_EQ (holder, child);
    ::kill (child, SIGKILL);
    ::waitpid (child, nullptr, 0);
    // SIGKILL runs no destructor, so only the kernel's closing of the child's descriptors can free
    // the lock. waitpid has returned by now, so the child has ended before this attempt.
    EXPECT_EQ (lock.acquire (dir.path, holder, why), DataFolderLock::Result::locked) << why;
    ::close (ready[0]);
    ::close (ready[1]);
}

TEST (DataFolderLock, ALinkOrAFolderInPlaceOfTheLockFileIsRefused)
{
    testsupport::ScratchDir dir ("traxelo-lock");
    const auto victim = dir / "victim.txt";
    std::ofstream (victim) << "keep me";
    struct Case
    {
        const char* what;
        // Puts the obstacle at the lock file's name. It needs the folder to exist already, hence
        // the create_directories before the call.
        std::function<void (const fs::path&)> plant;
    };
    const Case cases[] = {
        { "a link", [&] (const fs::path& f) { fs::create_symlink (victim, f / DataFolderLock::fileName); } },
        { "a folder", [&] (const fs::path& f) { fs::create_directories (f / DataFolderLock::fileName); } },
    };
    for (const auto& c : cases)
    {
        const auto folder = dir / c.what;
        fs::create_directories (folder);
        c.plant (folder);
        DataFolderLock lock;
        long holder = 0;
        std::string why;
        // The result must be `failed`, not `inUse`: nobody holds this folder, and a reason has to
        // be given in place of a holder.
        EXPECT_EQ (lock.acquire (folder, holder, why), DataFolderLock::Result::failed) << c.what;
        EXPECT_FALSE (why.empty()) << c.what;
    }
    // Checked after both cases: opening through the link with truncation, or writing a process id
    // through it, would have changed this text.
    EXPECT_EQ (readFile (victim), "keep me");
}
