// Colour texts: six hexadecimal digits with or without "#"; anything else gives the fallback.
#include "shell/tools.h"

#include "support/log_capture.h"

#include <gtest/gtest.h>

TEST (Tools, HexToColorReadsSixDigitsAndFallsBackOnAnythingElse)
{
    const engine::Colour fallback { 0.1f, 0.2f, 0.3f, 0.4f };
    struct Case { const char* text; bool valid; engine::Colour out; };
    for (const Case& c : { Case { "#FF8000", true, { 1.0f, 128 / 255.0f, 0.0f, 1.0f } },
                           Case { "c9eb31", true, { 201 / 255.0f, 235 / 255.0f, 49 / 255.0f, 1.0f } },
                           Case { "#000000", true, { 0, 0, 0, 1 } },
                           Case { "", false, {} }, Case { "#", false, {} }, Case { "#FF80", false, {} },
                           Case { "#FF800000", false, {} }, Case { "#GG8000", false, {} }, Case { "#FF 800", false, {} } })
    {
        testsupport::LogCapture log;
        const auto got = shell::Tools::HexToColor (fallback, c.text);
        const auto want = c.valid ? c.out : fallback;
        EXPECT_NEAR (got.r, want.r, 1e-4) << c.text;
        EXPECT_NEAR (got.g, want.g, 1e-4) << c.text;
        EXPECT_NEAR (got.b, want.b, 1e-4) << c.text;
        EXPECT_NEAR (got.a, want.a, 1e-4) << c.text;
        EXPECT_EQ (log.count ("HexToColor", engine::LogLevel::warning), c.valid ? 0u : 1u) << c.text;
    }
}
