// The demo list on "gridDemos" and the simple track player.
#include "list_fixture.h"
#include "shell/app_analyti.h"
#include "tracks/own_spisok_create.h"
#include "tracks/own_track.h"

#include <gtest/gtest.h>
#include "support/analytics_capture.h"

using rectest::ListWorld;

namespace
{
// The samples all sit at a constant 0.1 and the clip is made straight from memory, so a demo row
// needs no file and no loading wait before it can play.
engine::audio::ClipPtr tone (const std::string& name, double seconds)
{
    // The cast cuts to whole frames before the doubling for two channels, so the buffer holds
    // complete stereo frames: 0.5 s gives 24000 frames and 48000 floats.
    std::vector<float> s (static_cast<std::size_t> (seconds * 48000) * 2, 0.1f);
    return engine::audio::Clip::fromSamples (std::move (s), 2, 48000, name);
}

// Adds the demo list to the fixture's gridDemos but leaves the call to Lets to each test, so a
// test can still change clips, widths or textures before rows exist.
struct DemoWorld : ListWorld
{
    tracks::OwnSpisokCreate* demos = nullptr;
    DemoWorld()
    {
        demos = &gridDemos->addComponent<tracks::OwnSpisokCreate>();
        demos->anchorer = archorer;
        // This builder captures the world and reads its art when called, so it must not be run
        // after the world is gone.
        demos->Prefab_element = panel->Prefab_element;
        demos->aclip = { tone ("Night Drive", 1.0), tone ("Rainy Window", 0.5), tone ("Neon Run", 0.7) };
    }
};

engine::audio::Voice& voiceOf (engine::SceneObject* row)
{
    return row->getComponent<engine::audio::AudioSource>()->voice();
}
} // namespace

TEST (DemoList, OneRowPerClipWithTheSameRowTemplate)
{
    DemoWorld w;
    // No texture in the fixture's art has this name, so finding it on a row's slider shows that it
    // came from current_slide.
    w.demos->current_slide = engine::ui::Texture::solid ("green slide", 4, 4, { 0, 1, 0, 1 });
    w.demos->Lets();
    w.demos->Lets();                            // twice: still one row per clip
    w.frame();
    const auto rows = w.rows (w.gridDemos);
    // Fatal on purpose: the loop below indexes three rows and would read past the end of a shorter
    // list.
    ASSERT_EQ (rows.size(), 3u);
    const char* names[] = { "Night Drive", "Rainy Window", "Neon Run" };
    for (std::size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (rows[i]->tag(), "demos");
        EXPECT_EQ (ListWorld::shownName (rows[i]), names[i]);
        EXPECT_EQ (voiceOf (rows[i]).clip(), w.demos->aclip[i]);
        EXPECT_FALSE (rows[i]->find ("BtnDelete")->activeSelf());
        EXPECT_EQ (rows[i]->find ("Slider")->child (1)->getComponent<engine::ui::TextureWidget>()->texture()->name(), "green slide");
    }
    // Element must name the last row of the second build; rows() leaves out destroyed rows, so a
    // pointer kept from the first build would not match.
    EXPECT_EQ (w.demos->Element, rows.back());
}

TEST (DemoList, WidthComesFromTheAnchorWidget)
{
    DemoWorld w;
    // 600 - 50 gives the 550 expected below. The fixture's own 1250 would give 1200, so the result
    // shows that this widget's width is used.
    dynamic_cast<engine::ui::Widget*> (w.archorer->widget())->setSize (600, 400);
    w.demos->Lets();
    w.frame();
    for (auto* row : w.rows (w.gridDemos))
        EXPECT_EQ (dynamic_cast<engine::ui::Widget*> (row->widget())->width(), 550.0f);
    EXPECT_EQ (w.gridDemos->getComponent<engine::ui::Grid>()->cellWidth, 550.0f);
}

TEST (DemoList, EmptyClipsLeaveAnEmptyEnabledGrid)
{
    DemoWorld w;
    w.demos->aclip.clear();
    // Gives Lets something to clear; without this child the grid would be empty at the end even if
    // Lets did nothing.
    w.gridDemos->createChild ("left over");
    w.gridDemos->getComponent<engine::ui::Grid>()->setEnabled (false);
    w.demos->Lets();
    // Checked before a frame runs, so the enabling has to happen inside Lets and not in a later
    // update.
    EXPECT_TRUE (w.gridDemos->getComponent<engine::ui::Grid>()->isEnabled());
    w.frame();
    EXPECT_TRUE (w.rows (w.gridDemos).empty());
}

TEST (DemoList, OnlyTheObjectNamedGridDemosBuilds)
{
    DemoWorld w;
    auto& other = w.root->createChild ("gridOther");
    auto& keep = other.createChild ("keep");
    auto& list = other.addComponent<tracks::OwnSpisokCreate>();
    list.Prefab_element = w.panel->Prefab_element;
    // With a template and three clips supplied, a list that did build here would have rows to add.
    list.aclip = w.demos->aclip;
    list.Lets();
    w.frame();
    // One child rules out added rows, and the pointer check rules out that keep was cleared and
    // replaced.
    ASSERT_EQ (other.childCount(), 1u);
    EXPECT_EQ (other.child (0), &keep);
}

TEST (DemoList, DemoRowsPlayLikeRecordingsOneAtATime)
{
    DemoWorld w;
    std::vector<std::string> clicks, events;
    auto capture = std::make_unique<testsupport::AnalyticsCapture> ([&] (const std::string& n) { clicks.emplace_back (n); },
                                                                   [&] (const std::string& n, const Statora::Data&) { events.emplace_back (n); });
    w.demos->Lets();
    w.frame();
    const auto rows = w.rows (w.gridDemos);
    App_Analyti::InitData();
    // Seeds the two pairs that a started and stopped recording leaves, so the first demo play has
    // a funnel to report. That report uses them up, which is why the second row's play adds a
    // click but no event.
    App_Analyti::dataRecord = { { "RecordStart", "start" }, { "RecordStop", "stop" } };
    ListWorld::element (rows[0]).Play();
    w.frames (3);
    EXPECT_TRUE (voiceOf (rows[0]).isPlaying());
    EXPECT_EQ (events, (std::vector<std::string> { "RecordStopPlay" }));
    ListWorld::element (rows[1]).Play();
    w.frames (2);
    EXPECT_FALSE (voiceOf (rows[0]).isPlaying());
    EXPECT_TRUE (voiceOf (rows[1]).isPlaying());
    EXPECT_EQ (clicks, (std::vector<std::string> { "bDemoPlay", "bDemoPlay" }));
    EXPECT_EQ (events.size(), 1u);
    capture.reset();
}

TEST (OwnTrack, PlayedToTheEndStartsFromZeroAndStopsOtherRows)
{
    DemoWorld w;
    w.demos->Lets();
    w.frame();
    auto& trackObj = w.root->createChild ("OwnTrack");
    auto& v = trackObj.addComponent<engine::audio::AudioSource>().voice();
    v.setClip (tone ("track", 0.5));
    auto& button = trackObj.createChild ("Play");
    button.addComponent<engine::ui::TextureWidget>().setTexture (w.art.play);
    auto& sliderObj = trackObj.createChild ("Slider");
    sliderObj.addComponent<engine::ui::Widget>().setSize (300, 30);
    auto& slider = sliderObj.addComponent<engine::ui::Slider>();
    auto& track = trackObj.addComponent<tracks::OwnTrack>();
    track.playb = &button;
    track.Slider = &sliderObj;
    track.Tex_stop = w.art.stop;
    // The test sets Tex_stop but not Tex_play. Within this frame the track has to take Tex_play
    // from the texture the button shows, so that texture must be in place beforehand.
    w.frame();
    EXPECT_EQ (track.Tex_play, w.art.play);

    // Another row plays; pressing the track stops it.
    auto* demoRow = w.rows (w.gridDemos)[0];
    ListWorld::element (demoRow).Play();
    w.frames (2);
    ASSERT_TRUE (voiceOf (demoRow).isPlaying());
    track.OnPressBut();
    w.frames (2);
    EXPECT_FALSE (voiceOf (demoRow).isPlaying());
    EXPECT_TRUE (v.isPlaying());
    EXPECT_EQ (button.getComponent<engine::ui::TextureWidget>()->texture(), w.art.stop);

    // To the end, then from 0 again.
    ASSERT_TRUE (w.frameUntil ([&] { return ! v.isPlaying(); }, 60));
    // A frame ticks the scene before it renders audio, so an end reached while rendering is seen
    // by the track only in the next tick.
    w.frame();
    EXPECT_EQ (slider.value(), 1.0f);
    EXPECT_EQ (button.getComponent<engine::ui::TextureWidget>()->texture(), w.art.play);
    track.OnPressBut();
    w.frame();
    EXPECT_TRUE (v.isPlaying());
    // One frame renders about 0.017 s; a track that resumed at its end would stand near 0.5
    // instead.
    EXPECT_LT (v.position(), 0.05);

    // Stopped by a press, it resumes where the slider stands.
    w.frames (10);
    track.OnPressBut();
    w.frames (2);
    // About 11 frames have played since the restart: 11 / 60 = 0.18 s of a 0.5 s clip, or roughly
    // 0.37 on the slider, well inside the two bounds.
    const float at = slider.value();
    EXPECT_GT (at, 0.2f);
    EXPECT_LT (at, 0.9f);
    track.OnPressBut();
    w.frame();
    // The slider's share of 0.5 s plus the one frame rendered since the press: 0.37 gives 0.185 +
    // 0.017 = 0.202 s.
    EXPECT_NEAR (v.position(), at * 0.5 + 1.0 / 60.0, 0.03);
}
