#pragma once
// Tests that need something this machine may lack (the generated assets, an encoder, a font, a
// user without root's rights) state it with TRAXELO_NEEDS. On a developer's machine a missing
// dependency skips the test; in CI (the environment variable CI set, as CI services do and
// .ci/run does) it fails it, because a skipped test reports green while testing nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

namespace testsupport
{
// True when CI is set to anything but "", "0" or "false".
inline bool inCi()
{
    const char* ci = std::getenv ("CI");
    if (ci == nullptr)
        return false;
    const std::string_view v (ci);
    return ! v.empty() && v != "0" && v != "false";
}
} // namespace testsupport

// Ends the current test function unless `condition` holds: a skip, or in CI a failure. `what`
// names what is missing. Use it in the test body (or in SetUp), as GTEST_SKIP.
#define TRAXELO_NEEDS(condition, what)                                                           \
    do                                                                                           \
    {                                                                                            \
        if (! (condition))                                                                       \
        {                                                                                        \
            if (::testsupport::inCi())                                                           \
                GTEST_FAIL() << "missing in CI, so nothing was tested: " << (what);              \
            else                                                                                 \
                GTEST_SKIP() << "missing on this machine: " << (what);                           \
        }                                                                                        \
    } while (false)
