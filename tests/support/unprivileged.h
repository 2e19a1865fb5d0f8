#pragma once
// Running part of a test with an ordinary user's rights. Root reads and writes any file, so a
// test of what happens when a file cannot be read must not run as root; under root (CI machines)
// it runs in a forked child that gives up root for the user "nobody" first.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>

#include <grp.h>
#include <pwd.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport
{
struct Account
{
    uid_t uid;
    gid_t gid;
};

// The user a test runs as when it needs ordinary rights: this process's own user when it is not
// root, otherwise "nobody"; nothing when root is all there is.
inline std::optional<Account> unprivilegedAccount()
{
    if (::geteuid() != 0)
        return Account { ::geteuid(), ::getegid() };
    const passwd* pw = ::getpwnam ("nobody");
    if (pw == nullptr || pw->pw_uid == 0)
        return std::nullopt;
    return Account { pw->pw_uid, pw->pw_gid };
}

// Runs `body` as `account`: in this process when that is already who runs it, else in a forked
// child that drops root's rights first. `folder` (and what is in it) is given to the account so
// the body can work there. GoogleTest checks in the body report as usual: the child prints its
// failures and its exit status fails the test here.
inline void runAs (const Account& account, const std::filesystem::path& folder, const std::function<void()>& body)
{
    if (account.uid == ::geteuid())
    {
        body();
        return;
    }
    std::error_code ec;
    ASSERT_EQ (::chown (folder.c_str(), account.uid, account.gid), 0) << folder;
    for (const auto& entry : std::filesystem::recursive_directory_iterator (folder, ec))
        ASSERT_EQ (::lchown (entry.path().c_str(), account.uid, account.gid), 0) << entry.path();
    std::fflush (nullptr);
    const pid_t child = ::fork();
    ASSERT_GE (child, 0) << "fork failed";
    if (child == 0)
    {
        int status = 2;
        // Groups first: once the user id is dropped, the group ids can no longer be changed.
        if (::setgroups (0, nullptr) == 0 && ::setgid (account.gid) == 0 && ::setuid (account.uid) == 0
            && ::geteuid() != 0 && ::setuid (0) != 0)
        {
            body();
            status = ::testing::Test::HasFailure() ? 1 : 0;
        }
        else
            std::fprintf (stderr, "could not give up root's rights\n");
        std::fflush (nullptr);
        ::_exit (status);
    }
    int status = 0;
    ASSERT_EQ (::waitpid (child, &status, 0), child);
    EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0)
        << "the part run without root's rights failed (its messages are above); wait status " << status;
}
} // namespace testsupport
