// The recording subsystem on the real main screen, driven by fingers through the touch router:
// record with two loops playing, stop at the button and at the time limit, the panel opens with
// the new recording, play, seek, delete, the demos tab, and closing brings the loops back in
// lock-step.
#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/ui/ui.h"
#include "pads/player.h"
#include "pads/preset_scr.h"
#include "recording/audio_listener_recorder.h"
#include "recording/slots.h"
#include "screens/screens.h"
#include "test_support.h"
#include "support/needs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace
{
namespace ui = engine::ui;
using engine::audio::AudioSystem;

bool haveAssets() { return std::filesystem::exists (std::filesystem::path (TRAXELO_ASSETS_DIR) / "demos" / "demos.json"); }

struct App
{
    rectest::ScratchDir dir;
    std::unique_ptr<engine::Engine> eng;

    App()
    {
        AudioSystem::instance().startOffline (44100, 256);
        engine::EngineConfig c = rectest::config (dir.path / "data", { dir.path / "no-storage" });
        c.assetsDir = TRAXELO_ASSETS_DIR;
        eng = std::make_unique<engine::Engine> (c);
        ui::setScreenSize (*eng, 1280, 720);
        screens::registerScreens (*eng);
        eng->settings().setInt ("mainTutor", 1);   // the tour seen: its overlay would cover the screen
        eng->loadScreen (1);
        frames (3);
    }
    ~App()
    {
        eng.reset();
        AudioSystem::instance().shutdown();
    }
    void frame()
    {
        eng->tick (1.0 / 60.0);
        AudioSystem::instance().renderFor (1.0 / 60.0);
    }
    void frames (int n)
    {
        for (int i = 0; i < n; ++i)
            frame();
    }
    template <class F>
    bool frameUntil (F condition, int cap = 3000)
    {
        for (int i = 0; i < cap && ! condition(); ++i)
        {
            frame();
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        return condition();
    }
    engine::SceneObject& get (const std::string& name)
    {
        auto* o = eng->find (name);
        if (o == nullptr)
            throw std::runtime_error ("no object " + name);
        return *o;
    }
    // A finger taps the object's touch area (at `fraction` of its width, when given).
    void tap (engine::SceneObject& o, std::optional<float> fraction = {})
    {
        auto at = ui::touchPoint (*eng, o);
        ASSERT_TRUE (at.has_value()) << o.name() << " cannot be touched";
        if (fraction)
        {
            auto* w = dynamic_cast<ui::Widget*> (o.widget());
            const auto left = ui::localToScreen (o, { -w->width() * w->pivot.x, 0.0f });
            const auto right = ui::localToScreen (o, { w->width() * (1.0f - w->pivot.x), 0.0f });
            at->x = left.x + (right.x - left.x) * *fraction;
        }
        ui::fingerDown (*eng, 0, *at);
        frame();
        ui::fingerUp (*eng, 0, *at);
        frame();
    }
    void tap (const std::string& name) { tap (get (name)); }
    recording::AudioListenerRecorder& recorder() { return *get ("Main Camera").getComponent<recording::AudioListenerRecorder>(); }
    engine::audio::Voice& voiceOf (const std::string& name) { return get (name).getComponent<engine::audio::AudioSource>()->voice(); }
    float alpha (const std::string& name) { return ui::alphaOf (get (name)); }
};

double peakOf (const rectest::WavContent& w)
{
    int peak = 0;
    for (auto s : w.samples)
        peak = std::max (peak, std::abs (static_cast<int> (s)));
    return peak / 32767.0;
}
} // namespace

TEST (RecordingOnTheMainScreen, RecordPlaySeekDeleteDemosAndBackInStep)
{
    TRAXELO_NEEDS (haveAssets(), "the generated assets");
    App app;
    app.tap ("A1");
    app.tap ("B2");
    app.frames (30);
    ASSERT_TRUE (app.voiceOf ("A").isPlaying());
    ASSERT_TRUE (app.voiceOf ("B").isPlaying());

    // Record two seconds of the two loops, stop at the button: the panel opens with it.
    app.tap ("RecButton_Rec");
    EXPECT_TRUE (app.recorder().recOutput);
    app.frames (120);
    EXPECT_EQ (app.get ("ClockLabel").getComponent<ui::Label>()->text(), "00:02");
    app.tap ("RecButton_Rec");
    EXPECT_FALSE (app.recorder().recOutput);
    EXPECT_EQ (app.alpha ("RecPanel"), 1.0f);
    EXPECT_FALSE (app.voiceOf ("A").isPlaying());
    const auto file = app.recorder().filepath;
    const auto wav = rectest::readWav (file);
    ASSERT_TRUE (wav.header);
    EXPECT_NEAR (static_cast<double> (wav.frames()) / 44100.0, 2.0, 0.05);
    EXPECT_GT (peakOf (wav), 0.01);                 // the loops are in it
    app.frame();
    auto& row = app.get ("gridRecs/RecElement");
    EXPECT_EQ (row.find ("Label")->getComponent<ui::Label>()->text() + ".wav", app.recorder().filename);

    // Play, then seek to three quarters with a tap on the slider.
    app.tap (*row.find ("BtnPlay"));
    auto& v = row.getComponent<engine::audio::AudioSource>()->voice();
    ASSERT_TRUE (app.frameUntil ([&] { return v.isPlaying(); }));
    app.tap (*row.find ("Slider"), 0.75f);
    app.frames (1);
    EXPECT_TRUE (v.isPlaying());
    EXPECT_NEAR (v.position() / v.clip()->lengthSeconds(), 0.75, 0.05);

    // Delete: the row and the slot go, and the file with them (it is in the data folder).
    app.tap (*row.find ("BtnDelete"));
    app.frame();
    EXPECT_EQ (app.get ("gridRecs").childCount(), 0u);
    EXPECT_EQ (recording::slots::count (app.eng->settings()), 0);
    EXPECT_FALSE (std::filesystem::exists (file));

    // The demos tab lists the demo tracks with the same rows; one plays.
    app.tap ("Demos");
    EXPECT_EQ (app.alpha ("gridDemos"), 1.0f);
    EXPECT_EQ (app.alpha ("gridRecs"), 0.0f);
    auto demoRows = app.get ("gridDemos").children();
    ASSERT_EQ (demoRows.size(), 3u);
    EXPECT_EQ (demoRows[0]->find ("Label")->getComponent<ui::Label>()->text(), "Night Drive");
    app.tap (*demoRows[1]->find ("BtnPlay"));
    auto& demoVoice = demoRows[1]->getComponent<engine::audio::AudioSource>()->voice();
    app.frames (2);
    EXPECT_TRUE (demoVoice.isPlaying());

    // Close: the demo falls silent, the two loops come back at the loop clock's position.
    app.tap ("RecClose");
    app.frames (3);
    EXPECT_EQ (app.alpha ("RecPanel"), 0.0f);
    EXPECT_FALSE (demoVoice.isPlaying());
    auto& a = app.voiceOf ("A");
    auto& b = app.voiceOf ("B");
    ASSERT_TRUE (a.isPlaying());
    ASSERT_TRUE (b.isPlaying());
    EXPECT_FALSE (app.voiceOf ("C").isPlaying());
    const double length = a.clip()->lengthSeconds();
    EXPECT_NEAR (b.clip()->lengthSeconds(), length, 1e-9);
    EXPECT_NEAR (a.position(), b.position(), 1e-9);
    EXPECT_NEAR (a.position(), std::fmod (AudioSystem::instance().clock().position(), length), 1e-3);
}

TEST (RecordingOnTheMainScreen, TheTimeLimitStopsAndOpensTheList)
{
    TRAXELO_NEEDS (haveAssets(), "the generated assets");
    App app;
    app.tap ("A1");
    app.eng->settings().setInt ("RecMaxTime", 1);
    app.tap ("RecButton_Rec");
    int frames = 0;
    while (app.recorder().recOutput && frames < 4000)
    {
        app.frame();
        ++frames;
    }
    EXPECT_FALSE (app.recorder().recOutput);
    EXPECT_NEAR (frames, 3600, 2);
    EXPECT_EQ (app.alpha ("RecPanel"), 1.0f);
    EXPECT_EQ (app.get ("ClockLabel").getComponent<ui::Label>()->text(), "00:00");
    const auto wav = rectest::readWav (app.recorder().filepath);
    EXPECT_NEAR (static_cast<double> (wav.frames()) / 44100.0, 60.0, 0.1);
    app.frame();
    EXPECT_EQ (app.get ("gridRecs").childCount(), 1u);
}
