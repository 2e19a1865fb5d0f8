// A child process writes settings in a loop and acknowledges each write on a pipe; it is killed
// with SIGKILL at random moments. The store must reopen cleanly and hold every acknowledged write.
#include "crash_writes.h"
#include "test_support.h"

#include <csignal>
#include <random>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace settingstest;

namespace
{
struct Child
{
    pid_t pid = -1;
    int out = -1;   // read end of the child's stdout
};

Child spawnWriter (const fs::path& file, std::uint64_t first)
{
    int fds[2];
    if (::pipe (fds) != 0)
        return {};
    const std::string firstText = std::to_string (first);
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        ::dup2 (fds[1], STDOUT_FILENO);
        ::close (fds[0]);
        ::close (fds[1]);
        ::execl (SETTINGS_CRASH_CHILD, SETTINGS_CRASH_CHILD, file.c_str(), firstText.c_str(), nullptr);
        ::_exit (127);
    }
    ::close (fds[1]);
    return { pid, fds[0] };
}

// Reads complete lines from the pipe until `wanted` numbers have come (or end of file), appending
// them to `acks`. A partial last line is kept in `pending`.
void readAcks (int fd, std::size_t wanted, std::vector<std::uint64_t>& acks, std::string& pending)
{
    char buffer[4096];
    while (acks.size() < wanted)
    {
        const ssize_t n = ::read (fd, buffer, sizeof buffer);
        if (n <= 0)
            return;
        pending.append (buffer, static_cast<std::size_t> (n));
        for (std::size_t nl; (nl = pending.find ('\n')) != std::string::npos;)
        {
            acks.push_back (std::stoull (pending.substr (0, nl)));
            pending.erase (0, nl + 1);
        }
    }
}
} // namespace

TEST (Crash, KilledWriterLosesNoAcknowledgedWrite)
{
    TempDir tmp;
    const fs::path file = tmp / "settings.db";
    std::mt19937 random (20261222);
    Values model;            // the store's content after the last verified run
    std::uint64_t next = 0;  // the child's first write number in the next run

    for (int run = 0; run < 20; ++run)
    {
        SCOPED_TRACE ("run " + std::to_string (run) + ", first write " + std::to_string (next));
        Child child = spawnWriter (file, next);
        ASSERT_GT (child.pid, 0);

        std::vector<std::uint64_t> acks;
        std::string pending;
        // Even runs kill after a random number of acknowledged writes; odd runs after a random
        // pause of up to 5 ms, which can land in start-up, opening or recovering the store.
        if (run % 2 == 0)
            readAcks (child.out, std::uniform_int_distribution<std::size_t> (1, 300) (random), acks, pending);
        else
            std::this_thread::sleep_for (std::chrono::microseconds (std::uniform_int_distribution<int> (0, 5000) (random)));
        ::kill (child.pid, SIGKILL);
        readAcks (child.out, SIZE_MAX, acks, pending);   // whatever was acknowledged before the kill
        ::close (child.out);
        int status = 0;
        ASSERT_EQ (::waitpid (child.pid, &status, 0), child.pid);
        ASSERT_TRUE (WIFSIGNALED (status) && WTERMSIG (status) == SIGKILL)
            << "the writer ended on its own, status " << status;

        for (std::size_t k = 0; k < acks.size(); ++k)
            ASSERT_EQ (acks[k], next + k) << "acknowledgements out of order";

        // Every acknowledged write must be there; the one write after the last acknowledgement
        // may or may not have landed.
        Values acknowledged = model;
        for (std::uint64_t i = next; i < next + acks.size(); ++i)
            crashtest::apply (crashtest::writeNumber (i), acknowledged);
        Values withOneMore = acknowledged;
        crashtest::apply (crashtest::writeNumber (next + acks.size()), withOneMore);

        LoggedErrors errors;
        engine::Settings reopened;
        ASSERT_TRUE (reopened.open (file));
        EXPECT_TRUE (errors.texts.empty()) << errors.texts.front();
        const Values& found = reopened.all();
        ASSERT_TRUE (sameValues (found, acknowledged) || sameValues (found, withOneMore))
            << acks.size() << " acknowledged writes\nfound:    " << describe (found)
            << "\nexpected: " << describe (acknowledged);

        model = found;
        next += acks.size() + 1;
    }
    EXPECT_FALSE (fs::exists (tmp / "settings.db.broken-1"));
    EXPECT_GT (next, 500u) << "the runs were too short to exercise the writes";
}
