// The log console: one live instance, capture tied to visibility, the toggle key and the shake,
// custom-code mode, the window layout and its controls, and entries logged from four threads at
// once (run under ThreadSanitizer too).
#include "fixture.h"

#include <thread>

using services::LogType;
using services::ZorLogger;
using services::ZorLoggerConsole;

namespace
{
struct Console : public ::testing::Test
{
    svctest::World w;

    // The switches are set before the component exists, so it starts with them: visible for true,
    // hidden for false. They are statics that outlive the test; the World of the next test resets
    // them before it builds its engine.
    ZorLoggerConsole& make (bool on)
    {
        ZorLoggerConsole::customCodeEnable = true;
        ZorLoggerConsole::ccEnableConsole = on;
        auto& c = w.e.createObject ("ZorLogger").addComponent<ZorLoggerConsole>();
        return c;
    }
    // The frame has to run between key down and key up, because the console reads its input during
    // a frame. One call is one toggle.
    void press (int key)
    {
        w.e.input().keyDown (key);
        w.frame();
        w.e.input().keyUp (key);
    }
    std::vector<std::string> captured() const
    {
        std::vector<std::string> out;
        // logs() holds no list at all once the console is gone; value_or turns that into an empty
        // one, so this helper cannot tell the two apart. It returns by value, which keeps the list
        // alive for the whole loop.
        for (const auto& l : ZorLoggerConsole::logs().value_or (std::vector<ZorLoggerConsole::Log> {}))
            out.push_back (l.message);
        return out;
    }
};

TEST_F (Console, OneLiveInstance)
{
    auto& first = make (true);
    auto& second = w.e.createObject ("ZorLogger").addComponent<ZorLoggerConsole>();
    w.frame();
    EXPECT_EQ (ZorLoggerConsole::Instance, &first);
    // Both objects have the same name, so the lookup shows which one is left after the frame.
    EXPECT_EQ (w.e.findIncludingInactive ("ZorLogger"), &first.object());
    (void) second;
    EXPECT_TRUE (first.object().survivesScreenChange());
    EXPECT_TRUE (ZorLoggerConsole::capturing());
    // ASSERT rather than EXPECT, since the next line dereferences the image.
    ASSERT_TRUE (ZorLoggerConsole::checkboxTrueImage);
    EXPECT_EQ (ZorLoggerConsole::checkboxTrueImage->width(), 200);
    EXPECT_EQ (ZorLoggerConsole::checkboxFalseImage->height(), 200);
}

TEST_F (Console, CapturesOnlyWhileVisibleAndTheKeyToggles)
{
    auto& c = make (true);
    EXPECT_TRUE (c.visible);
    ZorLogger ("ZorEvents: ").Log ("shown");
    EXPECT_EQ (captured(), std::vector<std::string> { "ZorEvents: shown" });

    press ('`');
    EXPECT_FALSE (c.visible);
    EXPECT_FALSE (ZorLoggerConsole::capturing());
    ZorLogger ("ZorEvents: ").Log ("hidden");
    // Hiding stops the capture but keeps what was already listed; the entry logged meanwhile is
    // not added later either.
    EXPECT_EQ (captured(), std::vector<std::string> { "ZorEvents: shown" });

    press ('`');
    EXPECT_TRUE (c.visible);
    ZorLogger ("ZorEvents: ").LogWarning ("again");
    EXPECT_EQ (captured(), (std::vector<std::string> { "ZorEvents: shown", "ZorEvents: again" }));
    EXPECT_EQ (ZorLoggerConsole::logs()->back().type, LogType::Warning);

    // Another key does nothing; the bootstrap's key replaces the back-quote.
    press ('a');
    EXPECT_TRUE (c.visible);
    // The key is a static that is read while the console runs, so a change works on a console that
    // already exists.
    ZorLoggerConsole::ccToggleKey = engine::key::f1;
    press ('`');
    EXPECT_TRUE (c.visible);
    press (engine::key::f1);
    EXPECT_FALSE (c.visible);
}

TEST_F (Console, ShakeAboveTheThresholdFlipsEveryFrame)
{
    auto& c = make (true);
    struct Case { engine::Vec3 g; bool flips; };
    // Squared length in g²: flat 1, exactly 5 (2² + 1²), just above 5.
    const std::vector<Case> cases { { { 0, 0, -1 }, false }, { { 2, 0, -1 }, false }, { { 0, 1, -2 }, false },
                                    { { 2.001f, 0, -1 }, true }, { { 1.5f, 1.5f, -1.5f }, true } };
    for (const auto& k : cases)
    {
        SCOPED_TRACE (::testing::Message() << k.g.x << " " << k.g.y << " " << k.g.z);
        w.e.input().setAcceleration (k.g);
        const bool before = c.visible;
        w.frame();
        EXPECT_EQ (c.visible, k.flips ? ! before : before);
        // The second flip also brings the console back to its earlier state, so each case starts
        // out visible.
        w.frame();                      // a sustained shake flips again
        EXPECT_EQ (c.visible, before);
    }
    // The same 5.004 that flipped the console in the table now stays below the limit of 10.
    ZorLoggerConsole::ccShakeAcceleration = 10.0f;
    w.e.input().setAcceleration ({ 2.001f, 0, -1 });
    const bool before = c.visible;
    w.frame();
    EXPECT_EQ (c.visible, before);
}

TEST_F (Console, OffInCustomCodeModeIgnoresTheKeyAndKeepsNothing)
{
    auto& c = make (false);
    EXPECT_FALSE (c.visible);
    EXPECT_FALSE (ZorLoggerConsole::capturing());
    // The entry is handed straight to the handler, so the lists must stay empty even without going
    // through Log.
    ZorLogger::Logger().HandleLog ("direct", "", LogType::Log);
    press ('`');
    // 3² + 1² = 10 is well above the limit of 5, so only the switched-off console explains why
    // nothing flips.
    w.e.input().setAcceleration ({ 3, 0, -1 });
    w.frame();
    EXPECT_FALSE (c.visible);
    EXPECT_TRUE (ZorLoggerConsole::logs()->empty());
    EXPECT_TRUE (ZorLoggerConsole::collapsedLogs()->empty());

    // Switched on by the bootstrap: the key now works.
    w.e.input().setAcceleration ({ 0, 0, -1 });
    ZorLoggerConsole::ccEnableConsole = true;
    press ('`');
    EXPECT_TRUE (c.visible);
    EXPECT_TRUE (ZorLoggerConsole::capturing());
    // And off again: hidden, not capturing, lists emptied.
    ZorLoggerConsole::ccEnableConsole = false;
    // No key is needed here: a frame with the switch off is enough to hide the console.
    w.frame();
    EXPECT_FALSE (c.visible);
    EXPECT_FALSE (ZorLoggerConsole::capturing());
}

TEST_F (Console, WindowLayoutFollowsScreenAndSize)
{
    auto& c = make (false);
    // A margin of 20 on each side of the 1280 x 720 screen: 1280 - 40 = 1240 and 720 - 40 = 680.
    EXPECT_EQ (c.windowRect, (engine::Rect { 20, 20, 1240, 680 }));
    EXPECT_EQ (c.titleBarRect, (engine::Rect { 0, 0, 10000, 64 }));
    struct Case { int sw, sh; ZorLoggerConsole::WindowSize size; engine::Rect before, after; float banner; };
    using S = ZorLoggerConsole::WindowSize;
    // The banner takes a fifteenth of the longer side, 1240 / 15 = 82.667, which leaves 680 -
    // 82.667 = 597.333 or 1240 - 82.667 = 1157.333 of the height. Half size cuts the longer screen
    // side to 1280 / 2 - 40 = 600: the width in landscape, the height in portrait.
    const std::vector<Case> cases {
        { 1280, 720, S::FullScreen, { 20, 20, 1240, 680 }, { 20, 20, 1240, 597.333f }, 1240.0f / 15 },
        { 1280, 720, S::HalfSize, { 20, 20, 1240, 680 }, { 20, 20, 600, 597.333f }, 1240.0f / 15 },
        { 720, 1280, S::FullScreen, { 20, 20, 680, 1240 }, { 20, 20, 680, 1157.333f }, 1240.0f / 15 },
        { 720, 1280, S::HalfSize, { 20, 20, 680, 1240 }, { 20, 20, 680, 600 }, 1240.0f / 15 },
    };
    for (const auto& k : cases)
    {
        c.windowSize = k.size;
        // The rectangle is put back for each case because layout changes it in place.
        c.windowRect = k.before;
        c.layout (k.sw, k.sh);
        EXPECT_NEAR (c.windowRect.w, k.after.w, 0.01f);
        EXPECT_NEAR (c.windowRect.h, k.after.h, 0.01f);
        EXPECT_NEAR (c.bannerSpace, k.banner, 0.01f);
    }
}

TEST_F (Console, ControlsRowSwitchesTheSize)
{
    auto& c = make (true);
    w.frame();
    w.frame();
    ASSERT_EQ (c.windowSize, ZorLoggerConsole::WindowSize::FullScreen);
    // The controls row sits at the bottom of the window; the size toggle comes first.
    const float rowHeight = c.windowRect.w / 15.0f;
    // With the window at (20, 20) and 1240 x 597.333 in size, the row is 82.667 high and the
    // finger lands at x = 40, y = 20 + 597.333 - 12 - 41.333 = 564.
    const engine::Vec2 at { c.windowRect.x + 20.0f, c.windowRect.y + c.windowRect.h - 12.0f - rowHeight / 2.0f };
    engine::ui::fingerDown (w.e, 0, at);
    // A frame between down and up lets the UI see the press and the release as separate steps.
    w.frame();
    engine::ui::fingerUp (w.e, 0, at);
    w.frame();
    EXPECT_EQ (c.windowSize, ZorLoggerConsole::WindowSize::HalfSize);
    // The size has changed, but the rectangle is checked only after one more frame has laid the
    // window out with it.
    w.frame();
    EXPECT_NEAR (c.windowRect.w, 1280 / 2 - 40, 0.01f);
}

TEST_F (Console, DestructionDropsTheLists)
{
    auto& c = make (true);
    ZorLogger().Log ("kept");
    // Shows that a list existed, so its absence below comes from the destruction.
    ASSERT_TRUE (ZorLoggerConsole::logs().has_value());
    c.object().destroy();
    w.frame();
    EXPECT_EQ (ZorLoggerConsole::Instance, nullptr);
    EXPECT_FALSE (ZorLoggerConsole::logs().has_value());
    EXPECT_FALSE (ZorLoggerConsole::collapsedLogs().has_value());
    EXPECT_FALSE (ZorLoggerConsole::capturing());
}

TEST_F (Console, FourThreadsLoggingAtOnce)
{
    engine::log().setStderr (false);
    svctest::LogRecorder rec;
    auto& c = make (true);
    // This ASSERT must stay ahead of the thread starts: it returns from the test, and destroying a
    // joinable std::thread ends the program.
    ASSERT_TRUE (c.visible);
    constexpr int perThread = 300;
    std::atomic<int> running { 4 };
    std::vector<std::thread> threads;
    // Each thread takes its own copy of t, as the loop goes on changing it. The counter is shared
    // by reference and outlives the threads because they are joined below.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back ([t, &running] {
            const ZorLogger logger ("T" + std::to_string (t) + ": ");
            for (int i = 0; i < perThread; ++i)
            {
                // 100 of the 300 entries in each thread have the same text, which gives the
                // collapsed list something to merge.
                if (i % 3 == 0)
                    logger.LogWarning ("repeat");
                else
                    logger.Log ("line " + std::to_string (i));
            }
            --running;
        });
    // The main thread keeps drawing the console meanwhile.
    while (running > 0)
        w.frame();
    for (auto& t : threads)
        t.join();
    w.frame();

    // The recorder sees 4 x 300 = 1200 entries, so none is lost, and neither the console nor the
    // frames may log anything of their own.
    EXPECT_EQ (rec.all().size(), 4u * perThread);
    const auto logs = ZorLoggerConsole::logs().value();
    const auto collapsed = ZorLoggerConsole::collapsedLogs().value();
    // The console keeps just 30 of the 1200. Merged repeats can make the collapsed list shorter,
    // hence the upper bound there.
    EXPECT_EQ (logs.size(), 30u);
    EXPECT_LE (collapsed.size(), 30u);
    for (const auto& l : logs)
        EXPECT_EQ (l.message.substr (0, 1), "T");
    engine::log().setStderr (true);
}
} // namespace
