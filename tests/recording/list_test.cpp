// The recordings list: building and trimming it, deleting and renumbering rows, playing, seeking
// and resuming on a row's voice, one row at a time, and the recording funnel's first play.
#include "list_fixture.h"
#include "shell/app_analyti.h"
#include "recording/audio_listener_recorder.h"

#include <gtest/gtest.h>
#include "support/analytics_capture.h"

using recording::slots::nameKey;
using recording::slots::pathKey;
using rectest::ListWorld;

namespace
{
engine::audio::Voice& voiceOf (engine::SceneObject* row)
{
    return row->getComponent<engine::audio::AudioSource>()->voice();
}

// Sets the slider's value directly in place of a drag. The row reacts during a later frame, so
// callers run at least one before they check the voice.
void setSliderByHand (engine::SceneObject* row, float v)
{
    row->find ("Slider")->getComponent<engine::ui::Slider>()->setValue (v);
}
} // namespace

TEST (RecList, TwentyOneSlotsLoseTheOldestInOneRebuild)
{
    ListWorld w;
    // One more than the list keeps, so a single InitSpisok has to drop exactly slot 0, the oldest.
    w.storeRecordings (21);
    w.panel->InitSpisok();
    w.frame();
    EXPECT_FALSE (std::filesystem::exists (w.dataDir() / ListWorld::recName (0)));
    EXPECT_TRUE (std::filesystem::exists (w.dataDir() / ListWorld::recName (1)));
    EXPECT_TRUE (w.log.contains ("recordings: deleted " + (w.dataDir() / ListWorld::recName (0)).string() + " (the oldest"));
    EXPECT_EQ (recording::slots::count (w.settings()), 20);
    // The remaining slots move down by one to close the gap: slot 0 now names recording 1 and slot
    // 19 names recording 20.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ (w.settings().getString (nameKey (i)), ListWorld::recName (i + 1));
    const auto rows = w.rows();
    ASSERT_EQ (rows.size(), 20u);
    // Obj_elements runs in slot order, oldest first, while the grid's children run newest first.
    // Index 0 here is therefore the last child, not the first.
    ASSERT_EQ (w.panel->Obj_elements.size(), 20u);
    // Newest first, names without ".wav", each row pointing at its slot.
    EXPECT_EQ (ListWorld::shownName (rows.front()), ListWorld::recShown (20));
    EXPECT_EQ (ListWorld::shownName (rows.back()), ListWorld::recShown (1));
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ (ListWorld::element (w.panel->Obj_elements[static_cast<std::size_t> (i)]).Num, i);
    // Rows are as wide as the panel's anchor widget minus 50, and so are the grid's cells.
    EXPECT_EQ (w.gridRecs->getComponent<engine::ui::Grid>()->cellWidth, 1200.0f);
    EXPECT_EQ (dynamic_cast<engine::ui::Widget*> (rows[0]->widget())->width(), 1200.0f);

    // A rebuild at 20 removes nothing more.
    w.panel->InitSpisok();
    w.frame();
    EXPECT_EQ (w.rows().size(), 20u);
    EXPECT_EQ (recording::slots::count (w.settings()), 20);
}

TEST (RecList, GridPivotMovesToTheTopPastFourRows)
{
    // 4 and 5 are the two sides of the switch, and 0 covers an empty list. Each count gets a fresh
    // world, so no pivot carries over from the count before.
    for (int n : { 0, 1, 4, 5, 12 })
    {
        ListWorld w;
        w.storeRecordings (n);
        w.panel->InitSpisok();
        w.frame();
        EXPECT_EQ (w.rows().size(), static_cast<std::size_t> (n));
        EXPECT_EQ (w.gridRecs->getComponent<engine::ui::Grid>()->pivot.y, n > 4 ? 1.0f : 0.5f) << n << " rows";
        EXPECT_EQ (w.gridRecs->localPosition.y, 0.0f);
    }
}

TEST (RecList, StoredNameIsShownWithoutItsExtension)
{
    ListWorld w;
    w.settings().setString (nameKey (0), "TRAXELO_2_05-17-21_03-04-05.wav");
    // No file exists at this path, yet the row is still built: the list goes by the stored slots,
    // and a missing file matters only when the row is played.
    w.settings().setString (pathKey (0), "/nowhere/TRAXELO_2_05-17-21_03-04-05.wav");
    w.panel->InitSpisok();
    w.frame();
    ASSERT_EQ (w.rows().size(), 1u);
    EXPECT_EQ (ListWorld::shownName (w.rows()[0]), "TRAXELO_2_05-17-21_03-04-05");
}

TEST (RecList, DeletingRenumbersTheRows)
{
    ListWorld w;
    w.storeRecordings (3);
    w.panel->InitSpisok();
    w.frame();
    // The middle of three is chosen so that one slot before it must stay put and one after it must
    // move down.
    auto* pressed = w.panel->Obj_elements[1];
    auto* last = w.panel->Obj_elements[2];
    // The row has played its recording once, so it holds that clip.
    ListWorld::element (pressed).Play();
    ASSERT_TRUE (w.frameUntil ([&] { return voiceOf (pressed).clip() != nullptr; }));
    EXPECT_NEAR (voiceOf (pressed).clip()->lengthSeconds(), 0.3, 1e-6);

    // The pressed row object survives: slot 2's recording moves into slot 1, this row takes over
    // its name, and the row object that stood last is the one removed.
    ListWorld::element (pressed).Delete();
    w.frame();
    EXPECT_FALSE (std::filesystem::exists (w.dataDir() / ListWorld::recName (1)));
    EXPECT_EQ (w.settings().getString (nameKey (0)), ListWorld::recName (0));
    EXPECT_EQ (w.settings().getString (nameKey (1)), ListWorld::recName (2));
    EXPECT_EQ (w.settings().getString (pathKey (1)), (w.dataDir() / ListWorld::recName (2)).string());
    EXPECT_FALSE (w.settings().hasKey (nameKey (2)));
    EXPECT_TRUE (w.settings().hasKey (pathKey (2)));        // left behind, never read
    const auto rows = w.rows();
    ASSERT_EQ (rows.size(), 2u);
    // Only the pointer's value is compared, since the row it pointed to may already be freed after
    // the frame.
    EXPECT_EQ (std::find (rows.begin(), rows.end(), last), rows.end());
    EXPECT_EQ (ListWorld::shownName (pressed), ListWorld::recShown (2));
    EXPECT_EQ (ListWorld::element (pressed).Num, 1);
    // It no longer plays the deleted recording: the next press loads the one it shows.
    EXPECT_EQ (voiceOf (pressed).clip(), nullptr);
    ListWorld::element (pressed).Play();
    ASSERT_TRUE (w.frameUntil ([&] { return voiceOf (pressed).clip() != nullptr; }));
    // Recording 2 lasts 0.2 + 2 / 10 = 0.4 s, against 0.3 s for the deleted one, so the length
    // tells which file was loaded.
    EXPECT_NEAR (voiceOf (pressed).clip()->lengthSeconds(), 0.4, 1e-6);
}

// Only a recording of the recorder's own, named by a plain file name in the private data folder,
// is deleted; anything else only leaves the list, with a warning when a file was spared.
TEST (RecList, DeleteRemovesOnlyTheRecordersOwnFilesOfTheDataFolder)
{
    // The first three say what the test puts at the place. For theApps it writes nothing, because
    // the app's settings store is already there.
    enum Content { wav, text, link, theApps };
    struct Case
    {
        const char* stored;         // the stored file name
        const char* file;           // a file at this place, relative to the scratch folder
        Content content;
        bool deleted;
    };
    // Has to outlive the table, which keeps only c_str() pointers into it. Its text equals the
    // file names spelled out in the rows that use it.
    const std::string mine = ListWorld::recName (7);
    const Case cases[] = {
        { mine.c_str(), "data/TRAXELO_2_05-17-21_03-04-07.wav", wav, true },
        { "TRAXELO_2_05-17-21_03-04-07_2.wav", "data/TRAXELO_2_05-17-21_03-04-07_2.wav", wav, true },
        { "../outside.wav", "outside.wav", wav, false },
        { "sub/inner.wav", "data/sub/inner.wav", wav, false },
        { "..", "data/keep.wav", wav, false },
        { mine.c_str(), "sd/Music/Traxelo2/TRAXELO_2_05-17-21_03-04-07.wav", wav, false },   // on the storage
        // The app's other files, and what only looks like a recording.
        { "settings.db", "data/settings.db", theApps, false },
        { "traxelo.log", "data/traxelo.log", text, false },
        { "recording.open", "data/recording.open", text, false },
        { "other.wav", "data/other.wav", wav, false },
        { mine.c_str(), "data/TRAXELO_2_05-17-21_03-04-07.wav", text, false },
        { mine.c_str(), "data/TRAXELO_2_05-17-21_03-04-07.wav", link, false },
    };
    for (const auto& c : cases)
    {
        ListWorld w;
        // The data folder is "data" inside the scratch folder, so the stored name "../outside.wav"
        // resolves to a real file right here. A deletion that merely joined folder and name would
        // hit it.
        const auto file = w.dir.path / c.file;
        std::filesystem::create_directories (file.parent_path());
        // The link's target is a genuine WAV, so code that followed the link would find valid
        // content; the case expects both link and target to stay.
        const auto outside = w.dir.path / "elsewhere.wav";
        if (c.content == text)
            std::ofstream (file) << "not a recording, but longer than a WAV header would be: 0123456789\n";
        else if (c.content == link)
        {
            rectest::writeWav (outside, 0.1);
            std::filesystem::create_symlink (outside, file);
        }
        else if (c.content == wav)
            rectest::writeWav (file, 0.1);
        const auto before = rectest::readBytes (c.content == link ? outside : file);
        w.settings().setString (nameKey (0), c.stored);
        // The path key holds the file's true place in each case, so a deletion that simply trusted
        // it would remove files that have to stay.
        w.settings().setString (pathKey (0), file.string());
        w.panel->InitSpisok();
        w.frame();
        ASSERT_EQ (w.rows().size(), 1u) << c.stored;
        ListWorld::element (w.rows()[0]).Delete();
        w.frame();
        // symlink_status looks at the entry itself. Following the link would report on the target,
        // and a deleted target would pass for a deleted link.
        EXPECT_EQ (std::filesystem::exists (std::filesystem::symlink_status (file)), ! c.deleted) << c.stored << " " << c.file;
        if (! c.deleted && c.content != theApps)       // the store itself changes as slots are written
        {
            // Existing is not enough: a spared file must also keep its bytes, which catches one
            // that was emptied or overwritten. For a link the target is compared.
            EXPECT_EQ (rectest::readBytes (c.content == link ? outside : file), before) << c.stored << " " << c.file;
        }
        // Holds for spared files too: the slot and the row go whatever happens to the file.
        EXPECT_EQ (recording::slots::count (w.settings()), 0) << c.stored;
        EXPECT_TRUE (w.rows().empty()) << c.stored;
    }
}

TEST (RecList, PlayStopAndResumeFromTheSlider)
{
    ListWorld w;
    // With a 2 s recording, a slider value times 2.0 is the position in seconds, which the checks
    // below rely on.
    w.storeRecordings (1, 2.0);
    w.panel->InitSpisok();
    w.frame();
    auto* row = w.rows()[0];
    auto& e = ListWorld::element (row);
    auto& v = voiceOf (row);

    e.Play();
    ASSERT_TRUE (w.frameUntil ([&] { return v.isPlaying(); }));
    w.frames (30);
    EXPECT_EQ (ListWorld::buttonTexture (row), "stop");
    const float at = e.sliderValue();
    // The tick comes before the render in each frame, so the slider can trail the voice by one
    // frame, 0.017 s, just inside the tolerance.
    EXPECT_NEAR (at * 2.0, v.position(), 0.02);
    EXPECT_GT (at, 0.2f);

    e.Play();                                   // stops; the slider stays
    w.frames (2);
    EXPECT_FALSE (v.isPlaying());
    EXPECT_EQ (ListWorld::buttonTexture (row), "play");
    EXPECT_NEAR (e.sliderValue(), at, 0.01f);
    EXPECT_NEAR (v.position(), at * 2.0, 0.02);

    e.Play();                                   // resumes where it stood
    w.frames (1);
    EXPECT_TRUE (v.isPlaying());
    EXPECT_NEAR (v.position(), at * 2.0 + 1.0 / 60.0, 0.03);

    // Moving the slider by hand seeks, while playing and while stopped.
    setSliderByHand (row, 0.75f);
    w.frames (1);
    // 0.75 of 2 s is 1.5 s, plus the one frame that was rendered after the seek because the voice
    // is playing.
    EXPECT_NEAR (v.position(), 1.5 + 1.0 / 60.0, 0.03);
    e.Play();
    w.frames (1);
    setSliderByHand (row, 0.25f);
    w.frames (1);
    // A stopped voice adds no frame: 0.25 of 2 s is 0.5 s. The tolerance is less than a frame's
    // 0.017 s, so a seek that started playback would fail here.
    EXPECT_NEAR (v.position(), 0.5, 0.01);
    EXPECT_FALSE (v.isPlaying());
}

TEST (RecList, PlayedToItsEndStartsAgainFromZero)
{
    ListWorld w;
    w.storeRecordings (1, 1.0);
    w.panel->InitSpisok();
    w.frame();
    auto* row = w.rows()[0];
    auto& e = ListWorld::element (row);
    auto& v = voiceOf (row);
    e.Play();
    ASSERT_TRUE (w.frameUntil ([&] { return v.isPlaying(); }));
    // Leaves 0.1 s of the 1 s recording, about 6 frames, so the wait for the end stays far below
    // its cap of 120.
    setSliderByHand (row, 0.9f);
    ASSERT_TRUE (w.frameUntil ([&] { return ! v.isPlaying(); }, 120));
    w.frames (2);
    // A full slider marks a recording that ran out. Since Play resumes from the slider, this value
    // has to be treated as a restart, or the next press would begin at the end.
    EXPECT_EQ (e.sliderValue(), 1.0f);
    EXPECT_EQ (ListWorld::buttonTexture (row), "play");
    e.Play();
    w.frames (1);
    EXPECT_TRUE (v.isPlaying());
    EXPECT_LT (v.position(), 0.05);
    EXPECT_LT (e.sliderValue(), 0.05f);
}

TEST (RecList, OneRowPlaysAtATime)
{
    ListWorld w;
    // The recordings last 3.0 and 3.1 s, long enough that a row falling silent early was stopped
    // by the other one.
    w.storeRecordings (2, 3.0);
    w.panel->InitSpisok();
    w.frame();
    auto* a = w.panel->Obj_elements[0];
    auto* b = w.panel->Obj_elements[1];
    ListWorld::element (a).Play();
    ASSERT_TRUE (w.frameUntil ([&] { return voiceOf (a).isPlaying(); }));
    w.frames (20);
    // Read just before the other row is pressed. The later tolerance of 0.02 is 0.06 s of 3 s,
    // under four frames, so this row has to stop at about that press.
    const float aStoppedAt = ListWorld::element (a).sliderValue();
    ListWorld::element (b).Play();
    ASSERT_TRUE (w.frameUntil ([&] { return voiceOf (b).isPlaying(); }));
    w.frames (2);
    EXPECT_FALSE (voiceOf (a).isPlaying());
    EXPECT_NEAR (ListWorld::element (a).sliderValue(), aStoppedAt, 0.02f);  // stopped, not ended
    ListWorld::element (a).Play();
    // Two frames are enough without waiting for a load, because the row still holds the clip from
    // its first play.
    w.frames (2);
    EXPECT_TRUE (voiceOf (a).isPlaying());
    EXPECT_FALSE (voiceOf (b).isPlaying());
}

TEST (RecList, AMissingOrBrokenFilePlaysNothing)
{
    ListWorld w;
    std::filesystem::create_directories (w.dataDir());
    std::ofstream (w.dataDir() / "broken.wav") << "not a sound file at all";
    w.settings().setString (nameKey (0), "gone.wav");
    w.settings().setString (pathKey (0), (w.dataDir() / "gone.wav").string());
    w.settings().setString (nameKey (1), "broken.wav");
    w.settings().setString (pathKey (1), (w.dataDir() / "broken.wav").string());
    w.panel->InitSpisok();
    w.frame();
    auto* gone = w.panel->Obj_elements[0];
    auto* broken = w.panel->Obj_elements[1];
    ListWorld::element (gone).Play();
    w.frame();
    // A missing file must leave no load task behind after one frame, whereas the broken file below
    // exists and may need a wait until its task is done.
    EXPECT_EQ (w.eng->taskCount(), 0u);
    ListWorld::element (broken).Play();
    ASSERT_TRUE (w.frameUntil ([&] { return w.eng->taskCount() == 0; }));
    EXPECT_EQ (voiceOf (broken).clip(), nullptr);
    // Two error lines in all for the two presses, so neither failure is silent and neither is
    // logged repeatedly.
    EXPECT_EQ (w.log.count ("recordings:", engine::LogLevel::error), 2);
}

// Record, stop, open the list and play the new recording: the first play reports the funnel.
TEST (RecList, FirstPlayOfANewRecordingReportsTheFunnel)
{
    ListWorld w;
    std::vector<std::string> clicks;
    std::vector<std::pair<std::string, Statora::Data>> events;
    // Both handlers write into the vectors above by reference, so the capture must end before they
    // do.
    auto capture = std::make_unique<testsupport::AnalyticsCapture> ([&] (const std::string& n) { clicks.emplace_back (n); },
                                                                   [&] (const std::string& n, const Statora::Data& d) { events.emplace_back (n, d); });
    auto& rec = w.eng->createObject ("Main Camera").addComponent<recording::AudioListenerRecorder>();
    w.frame();                                  // the recorder starts on the listener
    rec.StartRecording();
    w.frames (30);
    rec.StopRecording();
    w.panel->InitSpisok();
    w.frame();
    ASSERT_EQ (w.rows().size(), 1u);
    auto* row = w.rows()[0];
    ListWorld::element (row).Play();
    ASSERT_TRUE (w.frameUntil ([&] { return voiceOf (row).isPlaying(); }));
    // Fatal, because the next lines read events[0].
    ASSERT_EQ (events.size(), 1u);
    EXPECT_EQ (events[0].first, "RecordStopPlay");
    // The recorder contributed the start and stop pairs, and the play added its own before
    // sending. The whole map is compared, so a stray pair would fail as well.
    EXPECT_EQ (events[0].second, (Statora::Data { { "PlayPlay", "play" }, { "RecordStart", "start" }, { "RecordStop", "stop" } }));
    EXPECT_TRUE (App_Analyti::dataRecord.empty());
    EXPECT_TRUE (w.log.contains ("funel lenght= 3"));

    // Later plays report clicks only.
    ListWorld::element (row).Play();
    w.frames (2);
    ListWorld::element (row).Play();
    w.frames (2);
    EXPECT_EQ (events.size(), 1u);
    // The second press stops the row and the third resumes it, yet both are reported as "bPlay":
    // the click name follows the button, not the state.
    EXPECT_EQ (clicks, (std::vector<std::string> { "bRec", "bRecStop", "bPlay", "bPlay", "bPlay" }));
    capture.reset();
}

TEST (Funnel, InsertFunelNeedsTwoPairs)
{
    std::vector<std::string> events;
    testsupport::AnalyticsCapture capture ({}, [&] (const std::string& n, const Statora::Data& d) {
        events.push_back (n + ":" + std::to_string (d.size()));
    });
    // dataRecord is static and outlives a test, so pairs left by another one could otherwise count
    // towards the two needed here.
    App_Analyti::InitData();
    App_Analyti::InsertFunel ("RecordStopPlay");
    App_Analyti::dataRecord["RecordStart"] = "start";
    App_Analyti::InsertFunel ("RecordStopPlay");
    // A refused report keeps its data, so the pair added next can complete it. Clearing at this
    // point would leave one pair again and nothing would be sent.
    EXPECT_EQ (App_Analyti::dataRecord.size(), 1u);         // kept
    App_Analyti::dataRecord["RecordStop"] = "stop";
    App_Analyti::InsertFunel ("RecordStopPlay");
    EXPECT_TRUE (App_Analyti::dataRecord.empty());
    // Three calls give one event: with 0 pairs and with 1 nothing is sent, with 2 the event goes
    // out carrying both.
    EXPECT_EQ (events, (std::vector<std::string> { "RecordStopPlay:2" }));
}
