// The window host without a display: it says so and returns at once, so that the program can
// fall back to the headless demo.
#include "engine/host/window_host.h"
#include "ui_fixture.h"
#include "support/scoped_env.h"

#include <optional>
#include <string>

TEST (WindowHost, WithoutADisplayItReturnsOne)
{
    uitest::World w;
    // Unset, empty, and a server that is not there; DISPLAY is as it was after the test.
    for (const std::optional<std::string>& display : { std::optional<std::string>(), std::optional<std::string> (""),
                                                        std::optional<std::string> (":12345") })
    {
        const testsupport::ScopedEnv env ("DISPLAY", display);
        const std::string shown = display ? "'" + *display + "'" : "unset";
        EXPECT_FALSE (engine::host::displayAvailable()) << shown;
        EXPECT_EQ (engine::host::runWindow (w.e), 1) << shown;
    }
}
