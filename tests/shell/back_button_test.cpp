// The back-action stack: what the back key runs, the counts it logs, the held key's repeats, and
// the stack's guards (a closed element's action, an empty or missing stack).
#include "shell/back_button.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/ui/ui.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
using shell::BackButton;

// Plays the back key against a real engine, one frame of 1/60 s at a time, and checks the stack's
// size, the logged lines and whether the engine was asked to quit. Each test loads a screen and
// runs a frame so that BackButton can set up its stack, then pushes actions and presses or holds
// the key. The stack and the press lock are static, so they are reset before and after each test.
// The log subscription points into the fixture and must end with it.
struct Back : ::testing::Test
{
    std::unique_ptr<engine::Engine> eng;
    std::vector<std::string> lines;
    engine::Log::Token token = 0;
    double t = 0.0;

    void SetUp() override
    {
        BackButton::resetForTests();
        lines.clear();
        engine::EngineConfig cfg;
        cfg.memorySettings = true;
        cfg.logToFile = false;
        eng = std::make_unique<engine::Engine> (cfg);
        eng->registerScreen ("Main", 1, [] (engine::Screen& s) { s.createObject ("UI Root").addComponent<BackButton>(); });
        eng->registerScreen ("Other", 2, [] (engine::Screen& s) { s.createObject ("UI Root").addComponent<BackButton>(); });
        eng->registerScreen ("Start", 0, [] (engine::Screen& s) { s.createObject ("Boot").addComponent<BackButton>(); });
        token = engine::log().subscribe ([this] (const engine::LogEntry& e) { lines.push_back (e.text); });
    }
    void TearDown() override
    {
        // Unsubscribed before the engine goes, so lines logged while it shuts down are no longer
        // collected.
        engine::log().unsubscribe (token);
        eng.reset();
        BackButton::resetForTests();
    }
    void frames (int n)
    {
        for (int i = 0; i < n; ++i)
        {
            eng->tick (1.0 / 60.0);
            // The clock moves after the tick, so an action that runs inside a tick reads the time
            // at which that frame began.
            t += 1.0 / 60.0;
        }
    }
    // Holds the back key for `seconds`, then lets it go.
    void hold (double seconds)
    {
        eng->input().keyDown (engine::key::back);
        // Adding 0.5 rounds to the nearest frame, where the cast alone could lose one to an
        // inexact product: 1.0/60 gives 1 frame, 0.6 gives 36. The extra frame after the release
        // lets the engine see the key go up.
        frames (static_cast<int> (seconds * 60.0 + 0.5));
        eng->input().keyUp (engine::key::back);
        frames (1);
    }
    void press() { hold (1.0 / 60.0); }
    int countOf (const std::string& text) const
    {
        int n = 0;
        for (auto& l : lines)
            n += l == text;
        return n;
    }
    bool logged (const std::string& text) const { return countOf (text) > 0; }
    BackButton& button() { return *eng->find ("UI Root")->getComponent<BackButton>(); }
};

TEST_F (Back, OnTheMainScreenTheBackKeyQuits)
{
    eng->loadScreen (1);
    frames (1);
    // The main screen puts the quit action at the bottom of the stack. With one action, the index
    // in the press line below is 0, the count less one.
    EXPECT_EQ (BackButton::count(), 1u);
    EXPECT_TRUE (logged ("Added, total actions: 1"));
    press();
    EXPECT_TRUE (logged ("Back pressed, action index = 0"));
    EXPECT_TRUE (logged ("Action Quit"));
    EXPECT_TRUE (eng->quitRequested());
}

// A modal element that pushes its close action and pops it when it closes.
struct Modal
{
    // Stands for the element's life. The stack must not keep it alive: once a test resets this
    // pointer, the action counts as that of a closed element and is not called.
    std::shared_ptr<int> alive = std::make_shared<int> (0);
    int closes = 0;
    void open()
    {
        BackButton::AddAction ([this] { close(); }, alive);
    }
    void close()
    {
        ++closes;
        // Removes whatever is on top, not this element's own action. Closing twice after one open
        // therefore takes the count from 2 to 1 and then to 0, and the quit action is lost.
        BackButton::RemoveLastAction();
    }
};

TEST_F (Back, SequencesOfPushesPopsAndPresses)
{
    // "left" is the stack's size after the steps. The lines in "log" must each appear, in any
    // order and among others.
    struct Case
    {
        const char* what;
        std::function<void (Back&, Modal&)> steps;
        int closes;
        std::size_t left;
        bool quits;
        std::vector<std::string> log;
    };
    // The lock lasts half a second, about 30 frames. Waiting 40 frames gets past it and 5 do not.
    // In the 0.6 s and 1.5 s holds the key is still down when the lock ends and the quit action is
    // on top by then, yet it must not run: a held key repeats only the action it started with.
    const std::vector<Case> cases = {
        { "open, back: closes, count 2 then 1", [] (Back& b, Modal& m) { m.open(); b.press(); }, 1, 1, false,
          { "Added, total actions: 2", "Back pressed, action index = 1", "Removed, total actions: 1" } },
        { "open, back, back after the lock: closes then quits", [] (Back& b, Modal& m) { m.open(); b.press(); b.frames (40); b.press(); }, 1, 1, true,
          { "Back pressed, action index = 0", "Action Quit" } },
        { "open, back, back within 0.5 s: the second press is locked out", [] (Back& b, Modal& m) { m.open(); b.press(); b.frames (5); b.press(); }, 1, 1, false,
          {} },
        { "a 0.6 s press closes the dialog and does not go on to quit", [] (Back& b, Modal& m) { m.open(); b.hold (0.6); }, 1, 1, false,
          {} },
        { "a 1.5 s press closes the dialog and does not go on to quit", [] (Back& b, Modal& m) { m.open(); b.hold (1.5); }, 1, 1, false,
          {} },
        { "the closed element's action is dropped, the quit below runs", [] (Back& b, Modal& m) { m.open(); m.alive.reset(); b.press(); }, 0, 1, true,
          { "Dropped the back action of a closed element, total actions: 1", "Action Quit" } },
        { "an element that pops too often empties the stack: back quits", [] (Back& b, Modal& m) { m.open(); m.close(); m.close(); BackButton::RemoveLastAction(); b.press(); }, 2, 0, true,
          { "Removed, total actions: 0", "Back actions: nothing to remove, the stack is empty", "Back pressed with no back action left: quitting" } },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The framework sets the fixture up once for the whole test, so each case renews engine,
        // stack and log lines by hand. The last round's set-up is undone by the framework's own
        // TearDown.
        TearDown();
        SetUp();
        eng->loadScreen (1);
        frames (1);
        Modal m;
        c.steps (*this, m);
        EXPECT_EQ (m.closes, c.closes);
        EXPECT_EQ (BackButton::count(), c.left);
        EXPECT_EQ (eng->quitRequested(), c.quits);
        for (auto& l : c.log)
            EXPECT_TRUE (logged (l)) << l;
        if (! c.quits)
        {
            EXPECT_FALSE (logged ("Action Quit"));
        }
    }
}

TEST_F (Back, AHeldKeyRepeatsAnActionThatStaysOnTopEveryHalfSecond)
{
    eng->loadScreen (1);
    frames (1);
    std::vector<double> runs;
    // This action does not pop itself, so it is still on top when the lock ends, and the held key
    // runs it again.
    BackButton::AddAction ([&] { runs.push_back (t); });
    const double start = t;
    // 72 frames: long enough for the runs at 0, 0.5 and 1.0 s, too short for one at 1.5 s.
    hold (1.2);
    ASSERT_EQ (runs.size(), 3u);
    // At 0, 0.5 and 1.0 s (to the frame: the lock ends after the frame that reaches it).
    EXPECT_NEAR (runs[0] - start, 0.0, 1.5 / 60);
    EXPECT_NEAR (runs[1] - start, 0.5, 1.5 / 60);
    // The margin is a frame wider here, as two locks have passed and each can end a frame late.
    EXPECT_NEAR (runs[2] - start, 1.0, 2.5 / 60);
    EXPECT_FALSE (eng->quitRequested());
}

TEST_F (Back, ATapThatGoesDownAndUpWithinOneFrameCounts)
{
    eng->loadScreen (1);
    frames (1);
    int runs = 0;
    BackButton::AddAction ([&] { ++runs; });
    // Both events come before the tick, so the key is already up when the frame looks at it.
    // Asking only whether it is held would miss the tap.
    eng->input().keyDown (engine::key::back);
    eng->input().keyUp (engine::key::back);
    frames (1);
    EXPECT_EQ (runs, 1);
    // Longer than the lock, to show that the tap is not run a second time once it ends.
    frames (40);
    EXPECT_EQ (runs, 1);
}

TEST_F (Back, TheLockEndsOnUnscaledTimeWhileTheGameIsPaused)
{
    eng->loadScreen (1);
    frames (1);
    int runs = 0;
    BackButton::AddAction ([&] { ++runs; });
    // Scaled time now stands still, so a lock measured with it would never end and the second
    // press would do nothing.
    eng->timeScale = 0.0f;
    press();
    EXPECT_TRUE (BackButton::wasCalled);
    // 31 frames are about 0.52 s, just over the lock; the press itself took two more.
    frames (31);
    EXPECT_FALSE (BackButton::wasCalled);
    press();
    EXPECT_EQ (runs, 2);
}

TEST_F (Back, AnActionThatFailsQuits)
{
    eng->loadScreen (1);
    frames (1);
    // The exception must not leave the frame: its text is added to the log line and the
    // application quits.
    BackButton::AddAction ([] { throw std::runtime_error ("object missing"); });
    press();
    EXPECT_TRUE (eng->quitRequested());
    EXPECT_TRUE (logged ("Check back button script. Exception has occurred when trying to execute back action to list: object missing"));
}

TEST_F (Back, WithoutTheMainScreenThereIsNoStack)
{
    eng->loadScreen (0);
    frames (1);
    // No value means there is no stack at all, which is not the same as a count of 0 for an
    // emptied one.
    EXPECT_EQ (BackButton::count(), std::nullopt);
    // Adding and removing must only log here, not throw. The press further down finds no action to
    // run and quits, so the user is not left without a way out.
    BackButton::AddAction ([] {});
    BackButton::RemoveLastAction();
    EXPECT_TRUE (logged ("Check back button script. Exception has occurred when trying to add action to list"));
    EXPECT_TRUE (logged ("Check back button script. Exception has occurred when trying to remove action from list"));
    press();
    EXPECT_TRUE (logged ("Check back button script. Exception has occurred when trying to execute back action to list"));
    EXPECT_TRUE (eng->quitRequested());
}

TEST_F (Back, ASceneStartButtonLeavesTheWayBack)
{
    eng->registerScreen ("Menu", 1, [] (engine::Screen& s) {
        auto& root = s.createObject ("UI Root");
        auto& b = root.addComponent<BackButton>();
        for (int i = 0; i < 3; ++i)
        {
            auto& button = s.createObject ("Start" + std::to_string (i));
            button.addComponent<engine::ui::TouchArea>();
            b.uIbuttonsStartScene.push_back (&button);
        }
        // Names belong to buttons by position. The list is one shorter than the buttons, so the
        // third must be skipped without reading past its end.
        b.sceneNames = { "Other", "" };
    });
    // The later registration of build index 1 is not used: load "Menu" by name.
    eng->loadScreen ("Menu");
    frames (1);
    EXPECT_EQ (BackButton::count(), 1u);
    // Only button 0 is bound: 1 has an empty name, 2 has none.
    EXPECT_NE (eng->find ("Start0")->getComponent<engine::ui::Button>(), nullptr);
    EXPECT_EQ (eng->find ("Start1")->getComponent<engine::ui::Button>(), nullptr);
    EXPECT_EQ (eng->find ("Start2")->getComponent<engine::ui::Button>(), nullptr);

    eng->find ("Start0")->getComponent<engine::ui::Button>()->clickActions();
    frames (1);
    EXPECT_EQ (eng->screen().name(), "Other");
    // The stack outlives the change of screen: the start button put the way back on top of the
    // quit action, and the new screen's own BackButton did not begin a fresh stack.
    EXPECT_EQ (BackButton::count(), 2u);    // [quit, return]
    frames (40);
    press();
    frames (1);
    // "Main" and "Menu" are both registered with index 1, so the check is on the index and not on
    // the name.
    EXPECT_EQ (eng->screen().buildIndex(), 1);
    EXPECT_EQ (BackButton::count(), 1u);    // back on the main screen: [quit] again
    EXPECT_FALSE (eng->quitRequested());
}
} // namespace
