// The stutter button: while held every loop row and top pad but "L1" repeats its first 0.2 s,
// together with the loop clock; the button shows its on texture only while held.
#include "fixture.h"

#include <gtest/gtest.h>

using namespace padtest;

TEST (Stutter, HoldingRepeatsTheFirstFifthOfASecondInLockStep)
{
    Options o;
    o.loopFrames = rate;        // 1 s loops, so that positions run well past 0.2 s
    Instrument in (o);
    in.frame();
    EXPECT_EQ (in.settings().getInt ("sync"), 0);
    for (const char* top : { "L1", "M1" })
    {
        in.voice (top).setClip (constantClip (0.01f, rate * 4, top));
        in.voice (top).play();
    }
    in.press ("A1");
    in.press ("C3");
    in.frames (30);            // about 0.5 s: every voice is past 0.2 s
    in.clicks.clear();

    in.down ("SyncButton");
    EXPECT_EQ (in.settings().getInt ("sync"), 1);
    EXPECT_EQ (in.clicks, std::vector<std::string> { "bSync" });

    auto& clock = audio::AudioSystem::instance().clock();
    // The longest a voice can run past 0.2 s before it is seen: one frame, then one block until
    // the jump is heard.
    const double slack = frame + 256.0 / rate;
    int jumps = 0;
    double lastA = in.voice ("A").position(), lastL1 = in.voice ("L1").position();
    for (int f = 0; f < 90; ++f)
    {
        in.frame();
        SCOPED_TRACE (f);
        const double a = in.voice ("A").position();
        if (a < lastA)
            ++jumps;
        if (f > 0)
        {
            EXPECT_LE (a, 0.2 + slack);
            EXPECT_LE (in.voice ("M1").position(), 0.2 + slack);
        }
        // Rows and clock jump together: every row stays at the clock's position.
        EXPECT_DOUBLE_EQ (a, clock.position());
        EXPECT_DOUBLE_EQ (in.voice ("C").position(), clock.position());
        // "L1" plays on untouched.
        EXPECT_GT (in.voice ("L1").position(), lastL1);
        lastA = a;
        lastL1 = in.voice ("L1").position();
        EXPECT_EQ (in.obj ("SyncButton").getComponent<ui::TextureWidget>()->texture(), in.syncOn);
    }
    // 1.5 s held: a jump every 0.2 s plus up to a frame.
    EXPECT_GE (jumps, 6);
    EXPECT_LE (jumps, 8);

    in.up ("SyncButton");
    EXPECT_EQ (in.settings().getInt ("sync"), 0);
    in.frames (30);
    EXPECT_GT (in.voice ("A").position(), 0.5);   // plays on from where it was
    EXPECT_DOUBLE_EQ (in.voice ("A").position(), clock.position());
    EXPECT_EQ (in.obj ("SyncButton").getComponent<ui::TextureWidget>()->texture(), in.syncOff);
}

TEST (Stutter, SilentVoicesBelowTheLimitLeaveTheClockAlone)
{
    Instrument in;
    in.frames (20);
    auto& clock = audio::AudioSystem::instance().clock();
    const auto before = clock.frames();
    in.down ("SyncButton");
    in.frames (5);
    // No voice has passed 0.2 s, so nothing jumps and the clock runs on.
    EXPECT_GT (clock.frames(), before);
    in.up ("SyncButton");
}
