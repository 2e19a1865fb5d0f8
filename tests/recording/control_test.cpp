// The recording control: the record button and timer, the time limit, the panel that silences
// the performance and brings it back in step, and the two tabs.
#include "list_fixture.h"
#include "pads/player.h"
#include "recording/all_audio_recorder.h"
#include "shell/app_analyti.h"
#include "shell/skins.h"
#include "recording/audio_listener_recorder.h"
#include "recording/record_list.h"
#include "shell/texturer.h"
#include "tracks/own_spisok_create.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include "support/analytics_capture.h"

using rectest::ListWorld;
using engine::audio::AudioSystem;
namespace ui = engine::ui;

namespace
{
// Builds a stereo clip at 48 kHz whose samples all hold one level. Nothing here makes it repeat: a
// voice loops it after setLoop (true), as the top pads do below.
engine::audio::ClipPtr loop (const std::string& name, double seconds, float level)
{
    // The frame count is cut to a whole number before it is doubled for the two channels, so the
    // sample count stays even: 2.0 s gives 96000 frames and 192000 samples.
    std::vector<float> s (static_cast<std::size_t> (seconds * 48000) * 2, level);
    return engine::audio::Clip::fromSamples (std::move (s), 2, 48000, name);
}

// The object must already carry an AudioSource, since the component is dereferenced without a
// check.
engine::audio::Voice& voiceOf (engine::SceneObject* o)
{
    return o->getComponent<engine::audio::AudioSource>()->voice();
}

// The list world plus the performance (three loop rows, two top pads, a one-shot), the record
// button, the time label, the panel's backdrop, the tabs and the control on the camera.
struct ControlWorld : ListWorld
{
    rectest::ManualTap tap;
    recording::AudioListenerRecorder* recorder = nullptr;
    recording::AllAudioRecorder* control = nullptr;
    std::vector<engine::SceneObject*> loopRows, top;
    engine::SceneObject* shot = nullptr;
    engine::SceneObject* recButton = nullptr;
    engine::SceneObject* clock = nullptr;
    engine::SceneObject* recordsTab = nullptr;
    engine::SceneObject* demosTab = nullptr;
    // Names of the analytics events in the order they were sent, filled by the callback set in the
    // constructor; the tests compare the whole list, so an extra or missing event shows.
    std::vector<std::string> clicks;

    explicit ControlWorld (int maxMinutes = 10)
    {
        analytics = std::make_unique<testsupport::AnalyticsCapture> ([this] (const std::string& n) { clicks.emplace_back (n); });
        // Two seconds, the same length as the clip startRow gives a row, so one pass of the clock
        // is one pass of the loop.
        AudioSystem::instance().clock().setLoopLength (2.0);
        auto& perf = root->createChild ("Loops");
        for (const char* letter : { "A", "B", "C" })
        {
            auto& row = perf.createChild (letter, "ABC");
            for (int i = 1; i <= 4; ++i)
                row.createChild (std::string (letter) + std::to_string (i));
            row.addComponent<pads::Player>();
            loopRows.push_back (&row);
        }
        for (const char* name : { "M1", "L1" })
        {
            auto& pad = perf.createChild (name, "TopBtns");
            auto& v = pad.addComponent<engine::audio::AudioSource>().voice();
            v.setClip (loop (name, 1.0, 0.01f));
            v.setLoop (true);
            top.push_back (&pad);
        }
        shot = &perf.createChild ("S1", "fx");
        // Five seconds outlast the 22 frames (about 0.37 s) that the panel test runs before
        // checking this voice, so silence there means it was stopped, not that it ran out.
        shot->addComponent<engine::audio::AudioSource>().voice().setClip (loop ("S1", 5.0, 0.01f));

        recButton = &root->createChild ("RecButton_Rec");
        recButton->addComponent<ui::TextureWidget>();
        auto& t = recButton->addComponent<shell::Texturer>();
        t.on = ui::Texture::solid ("record on", 4, 4, { 1, 0, 0, 1 });
        t.off = ui::Texture::solid ("record off", 4, 4, { 0.3f, 0, 0, 1 });
        clock = &root->createChild ("ClockLabel");
        clock->addComponent<ui::Label>().setText ("00:00");

        for (const char* name : { "Records", "Demos" })
        {
            auto& tab = archorer->createChild (name);
            tab.addComponent<ui::TextureWidget>();
            auto& tt = tab.addComponent<shell::Texturer>();
            tt.on = ui::Texture::solid ("tab on", 4, 4, { 1, 1, 1, 1 });
            tt.off = ui::Texture::solid ("tab off", 4, 4, { 0.5f, 0.5f, 0.5f, 1 });
            // The label has to be the tab's first child: the tab test reads the caption's colour
            // through child (0).
            tab.createChild ("Label").addComponent<ui::Label>().setText (name);
            (std::string (name) == "Records" ? recordsTab : demosTab) = &tab;
        }
        auto& demoList = gridDemos->addComponent<tracks::OwnSpisokCreate>();
        demoList.Prefab_element = panel->Prefab_element;
        demoList.anchorer = archorer;
        // One clip makes one demo row, the count the tests expect in the demo grid.
        demoList.aclip = { loop ("Demo One", 1.0, 0.1f) };
        // A second pass, because each list needs both tabs and the second does not exist until the
        // loop above has ended.
        for (auto* tab : { recordsTab, demosTab })
        {
            auto& list = tab->addComponent<recording::RecordList>();
            list.reclist = gridRecs;
            list.demolist = gridDemos;
            list.recs = recordsTab;
            list.demos = demosTab;
        }
        // The panel starts hidden, so an alpha of 1 later in a test shows that the control opened
        // it.
        ui::setAlpha (*archorer, 0.0f);

        auto& cam = eng->createObject ("Main Camera");
        recorder = &cam.addComponent<recording::AudioListenerRecorder>();
        // Must be in place before the first frame, which is when the recorder subscribes to its
        // tap.
        recorder->tap = tap.tap();
        control = &cam.addComponent<recording::AllAudioRecorder>();
        control->maxMinutes = maxMinutes;
        control->SpriteCollider = archorer;
        control->RecBtn = recButton;
        control->RecordsBtn = recordsTab;
        control->Obj_Display_label = clock;
        control->Obj_spisok = spisok;
        // Runs the first frame after every pointer above is set, so that the components start
        // fully wired.
        frame();
    }
    // The capture's callback writes to clicks through this, so it is dropped before any member or
    // the base is destroyed; events sent during the rest of the teardown then no longer reach it.
    ~ControlWorld() { analytics.reset(); }
    std::unique_ptr<testsupport::AnalyticsCapture> analytics;

    engine::audio::Voice& rowVoice (int i) { return voiceOf (loopRows[static_cast<std::size_t> (i)]); }
    pads::Player& player (int i) { return *loopRows[static_cast<std::size_t> (i)]->getComponent<pads::Player>(); }
    // A row playing its loop in step with the loop clock, as a pad press would leave it.
    void startRow (int i)
    {
        // Sets the clip and the player's flags but does not play the voice itself; the test has to
        // run frames before the row sounds.
        rowVoice (i).setClip (loop ("loop", 2.0, 0.05f));
        player (i).isPlaying = true;
        player (i).toStart = true;
    }
    bool buttonOn() const { return recButton->getComponent<shell::Texturer>()->fi; }
    std::string timeShown() const { return clock->getComponent<ui::Label>()->text(); }
    float panelAlpha() const { return ui::alphaOf (*archorer); }
};
} // namespace

TEST (RecControl, TimeTextIsMinutesAndSeconds)
{
    struct Case { double seconds; const char* text; };
    // Fractions are cut, not rounded: 75.4 s becomes 75, which is 1 minute and 15 seconds, and
    // 59.99 stays at 00:59. Minutes run past 59 without hours, so 6000.5 s gives 100:00, and a
    // negative time shows as zero.
    for (const Case c : { Case { 0, "00:00" }, Case { 59.99, "00:59" }, Case { 60.0, "01:00" }, Case { 75.4, "01:15" },
                          Case { 599.999, "09:59" }, Case { 600, "10:00" }, Case { 6000.5, "100:00" }, Case { -1, "00:00" } })
        EXPECT_EQ (recording::AllAudioRecorder::timeText (c.seconds), c.text) << c.seconds;
}

TEST (RecControl, RecordAndStopAtTheButton)
{
    ControlWorld w;
    EXPECT_EQ (w.settings().getInt ("RecMaxTime"), 10);
    w.control->GoRec();
    EXPECT_TRUE (w.recorder->recOutput);
    EXPECT_TRUE (w.buttonOn());
    w.frames (90);                                  // 1.5 s
    EXPECT_EQ (w.timeShown(), "00:01");
    EXPECT_NEAR (w.control->V_time_spend, 1.5, 1e-9);
    // The same call starts and stops: a press while recording ends it, resets the label and opens
    // the panel.
    w.control->GoRec();
    EXPECT_FALSE (w.recorder->recOutput);
    EXPECT_FALSE (w.buttonOn());
    EXPECT_EQ (w.timeShown(), "00:00");
    EXPECT_EQ (w.panelAlpha(), 1.0f);
    // The list gets its row for the new recording on a frame after the panel opens, not within
    // GoRec.
    w.frame();
    ASSERT_EQ (w.rows().size(), 1u);
    // The expected name is built from the recorder's own file name, 17 characters from index 10,
    // so the check does not depend on the time of the run.
    EXPECT_EQ (ListWorld::shownName (w.rows()[0]), "TRAXELO_2_" + w.recorder->filename.substr (10, 17));
    EXPECT_EQ (w.clicks, (std::vector<std::string> { "bRec", "bRecStop", "bRecords" }));
}

TEST (RecControl, TheMicrophoneBlocksTheRecordButton)
{
    ControlWorld w;
    w.settings().setInt ("micro", 1);
    w.control->GoRec();
    EXPECT_FALSE (w.recorder->recOutput);
    EXPECT_FALSE (w.buttonOn());
    w.control->Starter();                           // the button alone is blocked, not the recorder
    w.settings().setInt ("micro", 0);
    w.control->GoRec();                             // stops what Starter began
    EXPECT_FALSE (w.recorder->recOutput);
    // One slot, from the recording Starter began; the blocked press stored nothing.
    EXPECT_EQ (recording::slots::count (w.settings()), 1);
}

TEST (RecControl, StopsByItselfOnTheFirstFrameAfterTheLimit)
{
    ControlWorld w (1);                             // one minute, so the test runs 3600 frames
    w.control->GoRec();
    int frames = 0;
    double before = 0.0;
    // The frame cap ends the loop if the limit never takes effect, so the test fails instead of
    // hanging.
    while (w.recorder->recOutput && frames < 5000)
    {
        // Keeps the time from before the tick, so that after the loop before and V_time_spend lie
        // on either side of the limit.
        before = w.control->V_time_spend;
        w.eng->tick (1.0 / 60.0);                   // no audio needed here
        ++frames;
    }
    EXPECT_FALSE (w.recorder->recOutput);
    EXPECT_LE (before, 60.0);
    EXPECT_GT (w.control->V_time_spend, 60.0);
    // The limit has to be passed, not just reached: 3600 ticks of 1/60 s add up to about 60 s and
    // still record, and the next one stops it.
    EXPECT_EQ (frames, 3601);
    EXPECT_EQ (w.panelAlpha(), 1.0f);
    // The stop resets the label but leaves V_time_spend as it was, which is why the check above
    // can still read a value over 60.
    EXPECT_EQ (w.timeShown(), "00:00");
    w.frame();
    EXPECT_EQ (w.rows().size(), 1u);
}

TEST (RecControl, TenMinuteLimitFromTheSetting)
{
    ControlWorld w;
    w.control->GoRec();
    // Moves the elapsed time close to the limit directly, in place of some 36000 frames; the 5 ms
    // ticks then step up to 600 s and over it.
    w.control->V_time_spend = 599.99;
    w.eng->tick (0.005);
    EXPECT_TRUE (w.recorder->recOutput);            // 599.995
    w.eng->tick (0.005);
    EXPECT_TRUE (w.recorder->recOutput);            // 600.000: not past it yet
    w.eng->tick (0.005);
    EXPECT_FALSE (w.recorder->recOutput);
}

TEST (RecControl, OpeningThePanelWhileRecordingEndsTheRecording)
{
    ControlWorld w;
    w.control->GoRec();
    w.frames (10);
    w.control->OpenRec();
    EXPECT_FALSE (w.recorder->recOutput);
    EXPECT_FALSE (w.buttonOn());
    EXPECT_EQ (w.panelAlpha(), 1.0f);
    w.frame();
    EXPECT_EQ (w.rows().size(), 1u);
    // bRecords comes twice: ending the recording opens the panel, and the OpenRec call counts as
    // an opening too.
    EXPECT_EQ (w.clicks, (std::vector<std::string> { "bRec", "bRecStop", "bRecords", "bRecords" }));
}

TEST (RecControl, PanelSilencesThePerformanceAndClosingRestoresIt)
{
    ControlWorld w;
    w.startRow (0);
    w.startRow (2);                                 // row B stays off
    voiceOf (w.top[1]).setMute (true);              // L1 muted before, M1 not
    for (auto* t : w.top)
        voiceOf (t).play();
    voiceOf (w.shot).play();
    // Gives the players time to start their voices, so that the silence checked later is the
    // panel's doing.
    w.frames (20);
    ASSERT_TRUE (w.rowVoice (0).isPlaying());
    ASSERT_TRUE (w.rowVoice (2).isPlaying());

    w.control->OpenRec();
    w.frames (2);
    // Despite its name, isMute holds true for a row that was playing when the panel opened: A and
    // C, not B. Closing restarts the rows marked true.
    EXPECT_EQ (w.control->isMute, (std::vector<bool> { true, false, true }));
    // Here true does mean muted: it is each top pad's state from before the opening, so L1 stays
    // muted after closing while M1 is heard again.
    EXPECT_EQ (w.control->isTopMute, (std::vector<bool> { false, true }));
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_FALSE (w.player (i).isPlaying);
        EXPECT_FALSE (w.rowVoice (i).isPlaying());
    }
    // The top pads are muted, while the rows and the one-shot are stopped.
    EXPECT_TRUE (voiceOf (w.top[0]).mute());
    EXPECT_TRUE (voiceOf (w.top[1]).mute());
    EXPECT_FALSE (voiceOf (w.shot).isPlaying());
    EXPECT_EQ (w.clicks.back(), "bRecords");

    // Opening again while open (the time limit, a second press) keeps what was saved.
    w.control->OpenRec();
    // With the 2 frames above this makes 39 frames, 0.65 s, which is no whole number of 2 s loops.
    // A row that resumed where it had stopped would be out of step with the clock.
    w.frames (37);
    w.control->CloseRecPanel();
    w.frames (3);
    EXPECT_EQ (w.panelAlpha(), 0.0f);
    EXPECT_TRUE (w.player (0).isPlaying);
    EXPECT_FALSE (w.player (1).isPlaying);
    EXPECT_TRUE (w.player (2).isPlaying);
    EXPECT_TRUE (w.rowVoice (0).isPlaying());
    EXPECT_FALSE (w.rowVoice (1).isPlaying());
    EXPECT_FALSE (voiceOf (w.top[0]).mute());
    EXPECT_TRUE (voiceOf (w.top[1]).mute());
    // Back in step: both rows at the loop clock's position.
    const double clock = AudioSystem::instance().clock().position();
    EXPECT_NEAR (w.rowVoice (0).position(), w.rowVoice (2).position(), 1e-9);
    // The clock's position is wrapped to the 2 s loop, so 2.6 s would compare as 0.6 s. The
    // tolerance is one block of 256 frames, about 5.3 ms, plus a little for rounding.
    EXPECT_NEAR (w.rowVoice (0).position(), std::fmod (clock, 2.0), 256.0 / 48000 + 1e-6);
}

TEST (RecControl, ClosingThePanelSilencesAPlayingRow)
{
    ControlWorld w;
    w.storeRecordings (1, 3.0);
    w.control->OpenRec();
    w.frame();
    ASSERT_EQ (w.rows().size(), 1u);
    // A demo row is used because it outlives the panel, so its voice can still be examined after
    // closing; the recording rows are removed.
    auto* demo = w.rows (w.gridDemos)[0];
    ListWorld::element (demo).Play();
    w.frames (2);
    ASSERT_TRUE (voiceOf (demo).isPlaying());
    w.control->CloseRecPanel();
    w.frames (2);
    EXPECT_FALSE (voiceOf (demo).isPlaying());
    EXPECT_TRUE (w.rows().empty());                 // the recording rows are gone with the panel
    EXPECT_EQ (w.rows (w.gridDemos).size(), 1u);    // the demo rows stay
}

TEST (RecControl, TabsSwitchTheGrids)
{
    ControlWorld w;
    w.frame();
    ASSERT_EQ (w.rows (w.gridDemos).size(), 1u);    // the demos tab built its list when it started
    auto caption = [] (engine::SceneObject* tab) { return tab->child (0)->getComponent<ui::Label>()->colour; };
    auto on = [] (engine::SceneObject* tab) { return tab->getComponent<shell::Texturer>()->fi; };
    w.demosTab->getComponent<recording::RecordList>()->onPress (true);
    // A grid is shown or hidden by its alpha; its rows are not destroyed by the switch.
    EXPECT_EQ (ui::alphaOf (*w.gridRecs), 0.0f);
    EXPECT_EQ (ui::alphaOf (*w.gridDemos), 1.0f);
    EXPECT_FALSE (on (w.recordsTab));
    EXPECT_TRUE (on (w.demosTab));
    // Without a theme switcher the selected caption takes the orange theme's colour.
    EXPECT_EQ (caption (w.demosTab), shell::orangeColour());
    EXPECT_EQ (caption (w.recordsTab), (engine::Colour { 1, 1, 1, 1 }));
    EXPECT_TRUE (w.gridDemos->getComponent<ui::Grid>()->isEnabled());

    // With one, it takes the theme shown: green here.
    auto& skins = w.eng->createObject ("UnscrollObjects").addComponent<shell::changeskinbtn>();
    // Lets the new theme switcher start before a theme is chosen.
    w.frame();
    skins.show (shell::SkinSwap::green);
    w.control->OpenRec();                           // the panel always opens on the recordings
    EXPECT_EQ (ui::alphaOf (*w.gridRecs), 1.0f);
    EXPECT_EQ (ui::alphaOf (*w.gridDemos), 0.0f);
    EXPECT_TRUE (on (w.recordsTab));
    EXPECT_FALSE (on (w.demosTab));
    EXPECT_EQ (caption (w.recordsTab), shell::greenColour());
    EXPECT_EQ (caption (w.demosTab), (engine::Colour { 1, 1, 1, 1 }));
    EXPECT_EQ (w.clicks, (std::vector<std::string> { "bDemo", "bOpen", "bRecords" }));
}

// A full disk ends the recording: the control shows it as stopped and opens the list with it.
TEST (RecControl, AFailedWriteEndsTheRecordingLikeAStop)
{
    ControlWorld w;
    w.control->GoRec();
    // Writing past the file size limit raises SIGXFSZ, which by default kills the process.
    // Ignored, it lets the write fail with an error that the recorder can report.
    std::signal (SIGXFSZ, SIG_IGN);
    rlimit old {};
    getrlimit (RLIMIT_FSIZE, &old);
    rlimit lim = old;
    // Room for the 44-byte header and 1000 stereo 16-bit frames, 4044 bytes. Just the soft limit
    // is lowered, so the old value can be put back.
    lim.rlim_cur = 44 + 4 * 1000;
    ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &lim), 0);
    // 2560 frames, well over the 1000 that fit, so the writer must run into the limit.
    for (int i = 0; i < 10; ++i)
        w.tap.feed (0.5f, 256);
    // The failure appears some time after the blocks are fed, so the test polls for it, for about
    // 10 s at the least before giving up.
    for (int i = 0; i < 10000 && ! w.recorder->mixWriter().writeFailed(); ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    // The control notices the failure on this frame, with the limit still in force, so ending the
    // recording must work without room for more audio.
    w.frame();
    // The limit goes back before the signal's default action does; the other way round, a late
    // write past the limit could kill the test program.
    setrlimit (RLIMIT_FSIZE, &old);
    std::signal (SIGXFSZ, SIG_DFL);

    EXPECT_FALSE (w.recorder->recOutput);
    EXPECT_FALSE (w.buttonOn());
    EXPECT_EQ (w.panelAlpha(), 1.0f);
    EXPECT_EQ (w.timeShown(), "00:00");
    w.frame();
    ASSERT_EQ (w.rows().size(), 1u);
    // All 1000 frames that fitted are kept and readable: the failed write costs the audio after
    // the limit, not what came before it.
    EXPECT_EQ (rectest::readWav (w.recorder->filepath).frames(), 1000u);
}
