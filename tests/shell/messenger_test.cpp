// The message overlay: shown at once, faded out by Off() or a tap, hides the tour, and clears the
// track pads' open requests when it fades.
#include "shell/messenger.h"

#include "engine/core/engine.h"
#include "engine/ui/ui.h"

#include <gtest/gtest.h>

namespace
{
namespace ui = engine::ui;

// Counts the calls instead of setting a flag, so a test can check that one Show() hides the tour
// exactly once.
struct FakeTour final : shell::Tour
{
    int hidden = 0;
    void hideTutor() override { ++hidden; }
};

struct Overlay : ::testing::Test
{
    // The raw pointers below refer to components created inside this engine, so they may be used
    // only while it lives.
    std::unique_ptr<engine::Engine> eng;
    shell::Messenger* m = nullptr;
    ui::TweenAlpha* fade = nullptr;
    ui::TouchArea* touch = nullptr;
    FakeTour tour;

    void SetUp() override
    {
        engine::EngineConfig cfg;
        cfg.memorySettings = true;
        cfg.logToFile = false;
        eng = std::make_unique<engine::Engine> (cfg);
        ui::setScreenSize (*eng, 1280, 720);
        // As the main screen builds it: faded, untouchable, a 0.6 s fade from 1 to 0.
        auto& o = eng->createObject ("Messenger");
        o.addComponent<ui::TextureWidget>().setAlpha (0.0f);
        touch = &o.addComponent<ui::TouchArea>();
        // Starting disabled lets the tests see that showing the overlay is what turns touch on.
        touch->setEnabled (false);
        fade = &o.addComponent<ui::TweenAlpha>();
        fade->from = 1.0f;
        fade->to = 0.0f;
        fade->duration = 0.6;
        fade->setEnabled (false);
        auto& text = o.createChild ("Message");
        text.addComponent<ui::Label>();
        m = &o.addComponent<shell::Messenger>();
        m->message = &text;
        m->tutor = &tour;
        frames (1);
    }
    void frames (int n)
    {
        for (int i = 0; i < n; ++i)
            eng->tick (1.0 / 60.0);
    }
    float alpha() { return ui::alphaOf (m->object()); }
};

TEST_F (Overlay, ShowsAtOnceAndFadesOutWhenTurnedOff)
{
    EXPECT_EQ (shell::Messenger::find (*eng), m);
    m->Show ("progress: 50%");
    EXPECT_EQ (alpha(), 1.0f);
    EXPECT_TRUE (touch->isEnabled());
    EXPECT_TRUE (m->isShown());
    EXPECT_EQ (m->text(), "progress: 50%");
    EXPECT_EQ (tour.hidden, 1);
    frames (60);
    EXPECT_EQ (alpha(), 1.0f);             // it stays until turned off

    m->Off();
    EXPECT_FALSE (touch->isEnabled());
    EXPECT_FALSE (m->isShown());
    // 18 frames are 0.3 s, half of the 0.6 s fade, so alpha must lie strictly between its ends.
    // The 30 frames after that make 0.8 s in all, past the end.
    frames (18);
    EXPECT_GT (alpha(), 0.0f);
    EXPECT_LT (alpha(), 1.0f);
    frames (30);
    EXPECT_EQ (alpha(), 0.0f);
}

TEST_F (Overlay, OnDuringTheFadeStopsItAndATapFadesOut)
{
    m->Show ("one");
    m->Off();
    // 0.2 s into the fade. If the second Show() only reset alpha and left the tween running, the
    // 60 frames below would bring it down to 0.
    frames (12);
    m->Show ("two");
    EXPECT_EQ (alpha(), 1.0f);
    frames (60);
    EXPECT_EQ (alpha(), 1.0f);
    EXPECT_EQ (m->text(), "two");

    m->object().getComponent<shell::Messenger>()->onClick();
    frames (60);
    EXPECT_EQ (alpha(), 0.0f);
    EXPECT_FALSE (touch->isEnabled());
}

// No frame runs between OnClick() and the checks, so the requests must be cleared in the call
// itself, not when the fade ends. On() alone leaves them, and iTunesL3 is the control: only the
// first two are cleared.
TEST_F (Overlay, FadingClearsTheTrackPadsOpenRequests)
{
    auto& s = eng->settings();
    s.setInt ("iTunesL1", 1);
    s.setInt ("iTunesL2", 1);
    s.setInt ("iTunesL3", 1);
    m->On();
    EXPECT_EQ (s.getInt ("iTunesL1"), 1);
    m->OnClick();
    EXPECT_EQ (s.getInt ("iTunesL1"), 0);
    EXPECT_EQ (s.getInt ("iTunesL2"), 0);
    EXPECT_EQ (s.getInt ("iTunesL3"), 1);
}
} // namespace
