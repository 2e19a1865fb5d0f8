// The user track pads on the real main screen: what the screen attaches, that a pad's voice
// follows the effect group the effects panel chooses, and that a touch on L1 through the touch
// router opens the browser over the screen.
#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/ui/ui.h"
#include "fx/mixer.h"
#include "screens/screens.h"
#include "shell/back_button.h"
#include "shell/messenger.h"
#include "tracks/i_tunes.h"
#include "tracks/ui_open_file_dialog.h"
#include "support/needs.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

namespace
{
namespace fs = std::filesystem;
namespace ui = engine::ui;
using engine::audio::AudioSystem;

// Each test gets the program's own registered screens in an engine with offline audio and a
// private data directory, with screen 1 loaded and three frames run. Time passes only through
// frames(), which moves the engine and the audio together, so a test must call it before it looks
// at anything that needs a tick.
struct Screen : ::testing::Test
{
    // The process id keeps two test runs at the same time from deleting each other's files.
    fs::path dir = fs::temp_directory_path() / ("traxelo-tracks-screen-" + std::to_string (::getpid()));
    std::unique_ptr<engine::Engine> eng;

    void SetUp() override
    {
        TRAXELO_NEEDS (fs::exists (fs::path (TRAXELO_ASSETS_DIR) / "textures" / "orange"), "the generated assets");
        fs::remove_all (dir);
        fs::create_directories (dir / "root" / "Music");
        // The tests compare BackButton::count() with exact numbers, so nothing registered by an
        // earlier test may remain.
        shell::BackButton::resetForTests();
        AudioSystem::instance().startOffline (44100, 256);
        engine::EngineConfig c;
        c.dataDir = dir / "data";
        c.freshSettings = true;
        c.logToFile = false;
        c.assetsDir = TRAXELO_ASSETS_DIR;
        c.storageRoots = { dir / "root" };
        eng = std::make_unique<engine::Engine> (c);
        ui::setScreenSize (*eng, 1280, 720);
        screens::registerScreens (*eng);
        eng->settings().setInt ("mainTutor", 1);   // the tour seen: its overlay would cover the screen
        eng->loadScreen (1);
        frames (3);
    }
    void TearDown() override
    {
        // The engine goes first, while the audio system its pads have voices in is still up; the
        // directory goes last because the engine's data lies inside it.
        eng.reset();
        AudioSystem::instance().shutdown();
        shell::BackButton::resetForTests();
        fs::remove_all (dir);
    }
    void frames (int n)
    {
        for (int i = 0; i < n; ++i)
        {
            // The tick comes before the rendering, so what a frame starts is in place when that
            // frame's audio is made.
            eng->tick (1.0 / 60.0);
            AudioSystem::instance().renderFor (1.0 / 60.0);
        }
    }
};
} // namespace

TEST_F (Screen, TheTrackPadsTheOverlayAndTheBackKeyAreAttached)
{
    EXPECT_NE (eng->find ("UI Root")->getComponent<shell::BackButton>(), nullptr);
    EXPECT_EQ (shell::BackButton::count(), 1u);
    auto* m = shell::Messenger::find (*eng);
    ASSERT_NE (m, nullptr);
    EXPECT_EQ (m->message, eng->findIncludingInactive ("Message"));
    for (const char* name : { "L1", "L2" })
    {
        auto* pad = eng->find (name);
        ASSERT_NE (pad, nullptr);
        auto* t = pad->getComponent<tracks::iTunes>();
        ASSERT_NE (t, nullptr) << name;
        EXPECT_EQ (t->FadeMessanger, m);
        EXPECT_EQ (t->s, std::string ("iTunes") + name);
        EXPECT_EQ (t->dialog_root, eng->findIncludingInactive ("DialogRoot"));
        EXPECT_NE (t->voice(), nullptr);
        // The order of the children is part of the contract: they are reached by index, and face
        // has to be the third.
        EXPECT_EQ (pad->child (0)->name(), "Bar");
        EXPECT_EQ (pad->child (1)->name(), "Name");
        EXPECT_EQ (t->face, pad->child (2));
    }
}

TEST_F (Screen, ATrackPadPlaysThroughTheChosenEffectGroup)
{
    auto* mixer = eng->findComponent<fx::Mixer>();
    ASSERT_NE (mixer, nullptr);
    // The voice is fetched once, before the loop, so a group change has to act on this same voice.
    auto* voice = eng->find ("L1")->getComponent<tracks::iTunes>()->voice();
    for (auto group : { engine::audio::Group::filter, engine::audio::Group::echoLP, engine::audio::Group::main })
    {
        mixer->GoMix (group);
        EXPECT_EQ (voice->group(), group);
    }
}

TEST_F (Screen, ATouchOnL1OpensTheBrowserOverTheScreen)
{
    auto at = ui::touchPoint (*eng, *eng->find ("L1"));
    ASSERT_TRUE (at.has_value());
    ui::fingerDown (*eng, 0, *at);
    frames (1);
    ui::fingerUp (*eng, 0, *at);
    frames (3);
    auto* dialog = eng->findIncludingInactive ("FileDialog");
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->parent(), eng->findIncludingInactive ("DialogRoot"));
    // The screen's own handler made one; the open browser adds the second.
    EXPECT_EQ (shell::BackButton::count(), 2u);
    frames (20);
    // The backdrop covers the screen: a touch where the record button is closes the browser.
    auto rec = ui::touchPoint (*eng, *eng->find ("RecButton_Rec"));
    // Holds in two ways: the button has no touch point at all, or a touch there lands on another
    // object.
    EXPECT_FALSE (rec.has_value() && ui::hitTest (*eng, *rec) == eng->find ("RecButton_Rec"));
    EXPECT_EQ (ui::hitTest (*eng, { 20.0f, 700.0f }), dialog->find ("FileBackdrop"));
}
