// The window host without a display: it says so and returns at once, so that the program can
// fall back to the headless demo.
#include "engine/host/window_host.h"
#include "ui_fixture.h"

#include <cstdlib>

TEST (WindowHost, WithoutADisplayItReturnsOne)
{
    uitest::World w;
    for (const char* display : { "", ":12345" })       // unset, and a server that is not there
    {
        ::setenv ("DISPLAY", display, 1);
        EXPECT_FALSE (engine::host::displayAvailable()) << display;
        EXPECT_EQ (engine::host::runWindow (w.e), 1) << display;
    }
}
