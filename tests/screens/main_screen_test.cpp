// The main screen's layout: the names, tags and child orders the subsystems rely on, what is
// visible and touchable when the screen opens, the layout at phone and desktop sizes, and the art.
#include "engine/core/engine.h"
#include "engine/ui/ui.h"
#include "screens/main_screen.h"
#include "support/needs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

namespace
{
namespace ui = engine::ui;
using engine::SceneObject;

// Builds the main screen alone, with no start-up screen before it, as screen 1 of its own engine.
// Each instance has its own engine and objects, so alphas or sizes changed on one do not reach
// another.
struct MainScreen
{
    engine::Engine e { config() };
    static engine::EngineConfig config()
    {
        engine::EngineConfig c;
        c.memorySettings = true;
        c.logToFile = false;
        c.assetsDir = TRAXELO_ASSETS_DIR;
        return c;
    }
    MainScreen()
    {
        // The size is set before the screen is loaded and ticked, so the builder and the first
        // frame already work at 1280 by 720.
        ui::setScreenSize (e, 1280, 720);
        e.registerScreen ("Main", 1, [] (engine::Screen& s) { screens::buildMainScreen (s); });
        e.loadScreen (1);
        e.tick (1.0 / 60.0);
    }
    // Looks among inactive objects too, since parts such as the pads' bars start inactive. A
    // missing name throws with that name in the message, which gtest reports as a failure of the
    // test instead of a null reference crashing the run.
    SceneObject& get (const std::string& name)
    {
        auto* o = e.findIncludingInactive (name);
        if (o == nullptr)
            throw std::runtime_error ("missing " + name);
        return *o;
    }
    // Keeps the order of the list, so comparing the result with an expected vector checks the
    // order and the number of objects as well as their names.
    std::vector<std::string> namesOf (const std::vector<SceneObject*>& list)
    {
        std::vector<std::string> out;
        for (auto* o : list)
            out.push_back (o->name());
        return out;
    }
    std::vector<std::string> childNames (SceneObject& o)
    {
        return namesOf (o.children());
    }
};

// One texture folder stands for the whole set of generated assets; nothing else in the set is
// checked here.
bool haveAssets() { return std::filesystem::exists (std::filesystem::path (TRAXELO_ASSETS_DIR) / "textures" / "orange"); }

// The objects every subsystem looks up by name, and the buttons a script can press.
const char* const namedObjects[] = {
    "UI Root", "Main Camera", "ScrollPanel", "UnscrollObjects", "ThemeChanger", "ThemeButton",
    "PresetButton", "RecButton_Rec", "RecButton_Open", "PauseButton", "PauseOverlay", "SyncButton", "LowPassButton",
    "SpinButton", "GyroPanel", "ResetButton", "TutLock", "FollowUsButton", "FollowUsList",
    "PianoButton", "VolumeButton", "PitchButton", "PanButton", "FXButton", "FXbtnsprt", "FXTrigger",
    "KnobPanel", "OneShotsPanel", "PianoPanel", "CentrePanel", "FXPanel", "FXContent", "ButtonsAnchorFX",
    "FXFilter", "FXFlanger", "FXEcho", "FXPad", "FXHandle",
    "SpisokPanel", "gridRecs", "gridDemos", "Records", "Demos", "RecPanel", "RecClose",
    "Visualizer", "Visualizer_BG", "Visualizer_element", "ClockLabel", "Tutorial", "Messenger",
    "12Keys", "12Keys_anchor", "12Keys_key", "12Keys_key_collider1", "12Keys_key_collider2",
    "12Keys_sounder_anchor", "12Keys_sounder_element", "12Keys_anchor_Help", "12Keys_anchor_HelpPanel",
    "VolumeSlider", "PitchSlider", "PianoPresetButton", "KeyHelpButton",
    "Loops", "Skins", "FX", "Trigger", "UpTools", "DownTools", "RecTrack", "RecLoop", "Load", "DotLine",
};
} // namespace

TEST (MainScreen, NamedObjectsExistOnce)
{
    MainScreen m;
    std::map<std::string, int> count;
    m.e.visit ([&] (SceneObject& o) { ++count[o.name()]; });
    // Indexing the map adds a missing name with a count of 0, so an absent object fails as 0
    // against 1 and a duplicated one as 2 against 1.
    for (auto* n : namedObjects)
        EXPECT_EQ (count[n], 1) << n;
    for (int i = 1; i <= 12; ++i)
    {
        EXPECT_EQ (count["S" + std::to_string (i)], 1);
        EXPECT_EQ (count["Label_" + std::to_string (i)], 1);
    }
}

TEST (MainScreen, TagsAndChildOrders)
{
    MainScreen m;
    // Six rows "A" … "F", each with exactly four pads whose first child is the progress bar.
    const auto rows = m.e.findWithTag ("ABC");
    // The order of the rows is part of the check: the same six names in another order fail, and
    // the test stops here because the loop below builds its expectations from them.
    ASSERT_EQ (m.namesOf (rows), (std::vector<std::string> { "A", "B", "C", "D", "E", "F" }));
    for (auto* r : rows)
    {
        const std::string l = r->name();
        // For row "A" the children must be exactly A1, A2, A3, A4. A fifth child, or a decoration
        // placed among the pads, breaks the equality.
        EXPECT_EQ (m.childNames (*r), (std::vector<std::string> { l + "1", l + "2", l + "3", l + "4" }));
        for (auto* pad : r->children())
        {
            // Asserted first because the next lines take child 0 of the pad.
            ASSERT_GT (pad->childCount(), 0u);
            EXPECT_NE (pad->child (0)->find ("Up"), nullptr) << pad->name();
            EXPECT_FALSE (pad->child (0)->activeSelf()) << "a bar shows only while its pad plays";
        }
    }
    // Twelve one-shot pads directly under "OneShotsPanel" (their bars find the panel two levels up).
    const auto shots = m.e.findWithTag ("fx");
    ASSERT_EQ (shots.size(), 12u);
    for (std::size_t i = 0; i < shots.size(); ++i)
    {
        // The tag search must return the pads in playing order: index 0 is S1 and index 11 is S12.
        EXPECT_EQ (shots[i]->name(), "S" + std::to_string (i + 1));
        EXPECT_EQ (shots[i]->parent()->name(), "OneShotsPanel");
        EXPECT_NE (shots[i]->child (0)->find ("Up"), nullptr);
    }
    // Top pads: microphone pads M1 … M5 (indicator, -, record light, progress bar) and L1, L2.
    ASSERT_EQ (m.namesOf (m.e.findWithTag ("TopBtns")), (std::vector<std::string> { "M1", "M2", "M3", "M4", "M5", "L1", "L2" }));
    // The first and the last microphone pad stand for the five; M2 to M4 are checked by name and
    // order only.
    for (auto* n : { "M1", "M5" })
    {
        auto& pad = m.get (n);
        EXPECT_EQ (pad.child (0)->name(), "Bar");
        EXPECT_NE (ui::widgetOf (*pad.child (2)), nullptr);
        EXPECT_NE (pad.find ("LAFM_progress_bar/LAFM_progress_line"), nullptr);
    }
    EXPECT_EQ (m.get ("L1").child (0)->name(), "Bar");
    EXPECT_NE (m.get ("L1").getComponent<ui::Sprite>(), nullptr) << "a track pad's sprite is set by name";

    // Knobs K_A1 … K_F4, each with a knob sprite and a lit foreground tagged "KrutilkaSlider".
    const auto knobs = m.e.findWithTag ("KrutilkaMain");
    // Six rows of four pads give 24 knobs, and the first and last names pin the order from row A
    // to row F.
    ASSERT_EQ (knobs.size(), 24u);
    EXPECT_EQ (knobs.front()->name(), "K_A1");
    EXPECT_EQ (knobs.back()->name(), "K_F4");
    EXPECT_EQ (m.e.findWithTag ("KrutilkaSlider").size(), 24u);
    // The space at the end belongs to the sprite's name; without it the comparison fails.
    EXPECT_EQ (knobs.front()->getComponent<ui::Sprite>()->spriteName(), "knob no spin ");
    EXPECT_EQ (m.namesOf (m.e.findWithTag ("ToolsBtns")),
               (std::vector<std::string> { "PianoButton", "FXButton", "VolumeButton", "PitchButton", "PanButton" }));
    EXPECT_FALSE (m.e.findWithTag ("Volumes").empty());
    // A lower bound, so labels can be added to the screen without touching this test.
    EXPECT_GT (m.e.findWithTag ("Labels").size(), 20u);

    // Children other components address by position.
    EXPECT_EQ (m.get ("PresetButton").child (0)->name(), "Label");
    EXPECT_NE (m.get ("PresetButton").child (0)->getComponent<ui::Label>(), nullptr);
    auto& gyro = m.get ("GyroPanel");
    // Guards the next line, which reads child 3 and so needs at least four children. Further
    // children may follow them.
    ASSERT_GE (gyro.child (0)->childCount(), 4u);
    EXPECT_GE (gyro.child (0)->child (3)->childCount(), 1u);
    // The changer's first child is itself a label. That label's first child holds two more, at
    // positions 0 and 2, so anything inserted before them shifts the positions and fails here.
    auto& theme = *m.get ("ThemeChanger").child (0);
    EXPECT_NE (theme.getComponent<ui::Label>(), nullptr);
    EXPECT_NE (theme.child (0)->child (0)->getComponent<ui::Label>(), nullptr);
    EXPECT_NE (theme.child (0)->child (2)->getComponent<ui::Label>(), nullptr);
    for (auto* n : { "FXFilter", "FXFlanger", "FXEcho", "Records", "Demos" })
        EXPECT_NE (m.get (n).child (0)->getComponent<ui::Label>(), nullptr) << n;
    EXPECT_EQ (m.get ("ClockDisplay").child (2)->name(), "ClockLabel");
    EXPECT_EQ (m.get ("SpisokPanel").child (0)->name(), "gridRecs");
    EXPECT_NE (m.get ("SpisokPanel").getComponent<ui::ScrollView>(), nullptr);
    EXPECT_NE (m.get ("gridDemos").getComponent<ui::Grid>(), nullptr);
    EXPECT_EQ (m.get ("12Keys_key").childCount(), 2u);
    // Using at() makes a slider with too few children throw instead of reading past the end of the
    // vector.
    EXPECT_EQ (m.childNames (m.get ("VolumeSlider")).at (0), "VerticalSliderB_slider");
    EXPECT_EQ (m.childNames (m.get ("VolumeSlider")).at (1), "VerticalSliderB_button");
    EXPECT_EQ (m.get ("DotLine").childCount(), 9u);
    EXPECT_NE (m.get ("Messenger").getComponent<ui::TweenAlpha>(), nullptr);
    EXPECT_NE (m.get ("Messenger").find ("Message")->getComponent<ui::Label>(), nullptr);
}

TEST (MainScreen, WhatIsVisibleAndTouchableAtStart)
{
    MainScreen m;
    // Visible buttons route a touch at their centre to themselves: nothing covers them.
    const char* touchable[] = { "A1", "C3", "F4", "S1", "S12", "M1", "L2", "PresetButton", "RecButton_Rec", "RecButton_Open",
                                "PauseButton", "SyncButton", "LowPassButton", "SpinButton", "ThemeButton", "ResetButton",
                                "TutLock", "FollowUsButton", "PianoButton", "FXButton", "VolumeButton", "PitchButton",
                                "PanButton", "FXbtnsprt" };
    // The same live screen is resized from 16:9 to the wider 20:9, so this covers laying out again
    // after a change of size as well as the first layout.
    for (auto [w, h] : { std::pair { 1280, 720 }, std::pair { 2400, 1080 } })
    {
        ui::setScreenSize (m.e, w, h);
        m.e.tick (1.0 / 60.0);
        for (auto* n : touchable)
        {
            auto p = ui::touchPoint (m.e, m.get (n));
            // Stops the test when there is no touch point, because the lines below dereference it.
            ASSERT_TRUE (p.has_value()) << n;
            EXPECT_TRUE (p->x > 0 && p->y > 0 && p->x < w && p->y < h) << n << " at " << w;
            auto* hit = ui::hitTest (m.e, *p);
            ASSERT_NE (hit, nullptr) << n;
            // The hit must be the button itself: a child or neighbour with another name that takes
            // the touch fails, even if it lies inside the button.
            EXPECT_EQ (hit->name(), n) << w;
        }
    }
    // Hidden until their parts show them.
    for (auto* n : { "PauseOverlay", "Tutorial", "RecPanel", "Messenger", "K_A1", "FXPad", "FXFilter", "12Keys_key_collider1",
                     "GyroCheck", "Records" })
        EXPECT_FALSE (ui::touchPoint (m.e, m.get (n)).has_value()) << n;
}

TEST (MainScreen, PanelsShowInPlace)
{
    // Showing a panel the way its component will (alpha 1) makes it touchable where it belongs:
    // the knobs over the loop rows, the effects and the piano in the centre.
    MainScreen m;
    // One panel to raise to alpha 1, one object to lower to 0 or null for none, the button that
    // must then take the touch, and the widget whose bounds must contain that button's centre.
    struct Case { const char* show; const char* hide; const char* probe; const char* region; };
    // In the first case only row A is faded while the probe is K_B2, so the knob has to win the
    // touch with row B's pads still at their starting alpha.
    const Case cases[] = {
        { "KnobPanel", "A", "K_B2", "LoopPanel" },
        { "FXContent", "OneShotsPanel", "FXFlanger", "CentrePanel" },
        { "PianoPanel", "OneShotsPanel", "KeyHelpButton", "CentrePanel" },
        { "RecPanel", nullptr, "RecClose", "UI Root" },
    };
    for (auto& c : cases)
    {
        // A fresh screen for each case, so a panel shown by an earlier case cannot cover or
        // uncover this one's probe.
        MainScreen s;
        ui::setAlpha (s.get (c.show), 1.0f);
        if (c.hide != nullptr)
            ui::setAlpha (s.get (c.hide), 0.0f);
        s.e.tick (1.0 / 60.0);
        auto p = ui::touchPoint (s.e, s.get (c.probe));
        ASSERT_TRUE (p.has_value()) << c.probe;
        EXPECT_EQ (ui::hitTest (s.e, *p), &s.get (c.probe)) << c.probe;
        const auto region = ui::widgetOf (s.get (c.region))->worldBounds();
        const auto at = ui::widgetOf (s.get (c.probe))->worldBounds().centre();
        // Only the centre of the probe has to lie in the region; its edges may reach beyond it.
        EXPECT_TRUE (region.contains (at)) << c.probe << " outside " << c.region;
    }
}

TEST (MainScreen, EveryPictureIsFound)
{
    TRAXELO_NEEDS (haveAssets(), std::string ("the generated assets in ") + TRAXELO_ASSETS_DIR);
    MainScreen m;
    std::vector<std::string> missing;
    // Collects every widget without a picture before judging. A sprite is listed with the name it
    // asked for, which tells a wrong name from a missing file.
    m.e.visit ([&] (SceneObject& o) {
        if (auto* t = o.getComponent<ui::TextureWidget>(); t != nullptr && ! t->texture())
            missing.push_back (o.name());
        if (auto* s = o.getComponent<ui::Sprite>(); s != nullptr && ! s->hasSprite())
            missing.push_back (o.name() + " (" + s->spriteName() + ")");
    });
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list. It names the first object only.
    EXPECT_TRUE (missing.empty()) << missing.front();
    // The labels are in English until the settings loader picks the system's language.
    EXPECT_EQ (m.get ("RowLabel_A").getComponent<ui::Label>()->text(), "Drums");
    EXPECT_EQ (m.get ("PresetButton/Label").getComponent<ui::Label>()->text(), "Preset: Deep House");
}

TEST (MainScreen, PanelStatesRenderDifferently)
{
    // Each panel shown the way its component will show it changes the picture of its region.
    // With TRAXELO_SHOTS_DIR set, the pictures are kept there (docs/screenshots is made so).
    struct State { const char* file; std::vector<std::pair<const char*, float>> alphas; };
    // "start" has to stay first: it changes no alpha, and its picture is the one the others are
    // compared with.
    const State states[] = {
        { "start", {} },
        { "knobs", { { "A", 0 }, { "B", 0 }, { "C", 0 }, { "D", 0 }, { "E", 0 }, { "F", 0 }, { "KnobPanel", 1 } } },
        { "piano", { { "OneShotsPanel", 0 }, { "PianoPanel", 1 } } },
        { "effects", { { "OneShotsPanel", 0 }, { "CentrePanel", 0 }, { "FXPanel", 1 }, { "FXContent", 1 } } },
        { "recordings", { { "RecPanel", 1 } } },
        { "tutorial", { { "Tutorial", 1 }, { "Loops", 1 } } },
        { "pause", { { "PauseOverlay", 1 } } },
    };
    TRAXELO_NEEDS (haveAssets(), std::string ("the generated assets in ") + TRAXELO_ASSETS_DIR);
    const char* dir = std::getenv ("TRAXELO_SHOTS_DIR");
    std::vector<std::uint32_t> first;
    for (auto& st : states)
    {
        // Each state starts from a newly built screen, so its difference from "start" comes from
        // its own alphas alone.
        MainScreen m;
        for (auto& [name, a] : st.alphas)
            ui::setAlpha (m.get (name), a);
        m.e.tick (1.0 / 60.0);
        const auto img = ui::renderPixels (m.e, 1280, 720);
        // True only in the first round, which stores the reference picture and compares nothing.
        if (first.empty())
            first = img.pixels;
        else
        {
            std::size_t diff = 0;
            // Every picture is rendered at the same size, so one index means the same pixel in
            // both.
            for (std::size_t i = 0; i < img.pixels.size(); ++i)
                diff += img.pixels[i] != first[i];
            // The picture has 1280 x 720 = 921600 pixels, so more than about half a percent must
            // change. A panel that draws nothing, or only a few stray pixels, fails.
            EXPECT_GT (diff, 5000u) << st.file;
        }
        // Outside the comparison, so the "start" state is saved too. Each state gives two files
        // named by width, such as knobs-1280.png and knobs-2400.png.
        if (dir != nullptr)
            for (auto [w, h] : { std::pair { 1280, 720 }, std::pair { 2400, 1080 } })
                ui::screenshot (m.e, std::filesystem::path (dir) / (std::string (st.file) + "-" + std::to_string (w) + ".png"), w, h);
    }
}
