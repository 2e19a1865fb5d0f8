// One-shot pads: a press plays the clip from its start, over itself; the pad is lit exactly while
// its voice sounds, whoever starts or stops it.
#include "fixture.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace padtest;

namespace
{
bool lit (Instrument& in, const std::string& pad)
{
    auto& o = in.obj (pad);
    const bool on = o.getComponent<ui::TextureWidget>()->texture() == in.shotOn;
    EXPECT_EQ (o.child (0)->activeSelf(), on) << "indicator and texture disagree";
    return on;
}
} // namespace

TEST (OneShot, LitWhileItSoundsAndRestartedByEveryPress)
{
    // The one-shot clips last 0.1 s, six frames. A press before frame p is heard from frame p;
    // the pad shows it from frame p + 1 (it follows the voice's state as of the last block) and
    // is surely lit through p + 5 and surely dark from p + 8 on, if no later press came.
    struct Case { const char* what; std::vector<int> presses; };
    const Case cases[] = {
        { "one press", { 2 } },
        { "three quick presses: lit until the last one ends", { 2, 4, 6 } },
        { "pressed again after it ended", { 2, 14 } },
        { "pressed on consecutive frames", { 3, 4, 5, 6, 7 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Instrument in;
        for (int f = 0; f < 28; ++f)
        {
            const bool pressed = std::count (c.presses.begin(), c.presses.end(), f) != 0;
            if (pressed)
                in.press ("S4");
            in.frame();
            if (pressed)
            {
                EXPECT_LE (in.voice ("S4").position(), frame + 256.0 / rate) << "restart at " << f;
            }
            const auto surelyLit = std::any_of (c.presses.begin(), c.presses.end(), [f] (int p) { return f > p && f <= p + 5; });
            const auto maybeLit = std::any_of (c.presses.begin(), c.presses.end(), [f] (int p) { return f > p && f < p + 8; });
            const bool shows = lit (in, "S4");
            if (surelyLit)
            {
                EXPECT_TRUE (shows) << "frame " << f;
            }
            else if (! maybeLit)
            {
                EXPECT_FALSE (shows) << "frame " << f;
            }
        }
        // One-shot presses are not reported.
        EXPECT_EQ (in.clicks, std::vector<std::string> { "bPreset" });
    }
}

TEST (OneShot, StoppedFromOutsideGoesDarkOnTheNextFrame)
{
    Options o;
    o.shotFrames = rate;            // long enough to be stopped
    Instrument in (o);
    in.frame();
    in.press ("S9");
    in.frames (3);
    ASSERT_TRUE (lit (in, "S9"));
    in.obj ("S9").getComponent<pads::fxB>()->Stop();
    in.frames (2);
    EXPECT_FALSE (lit (in, "S9"));
    EXPECT_EQ (in.voice ("S9").position(), 0.0);

    // The skin switcher's refresh shows the off texture.
    in.press ("S9");
    in.frames (3);
    in.obj ("S9").getComponent<pads::fxB>()->Starter();
    EXPECT_EQ (in.obj ("S9").getComponent<ui::TextureWidget>()->texture(), in.shotOff);
}
