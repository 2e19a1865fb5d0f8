// The keyboard's build and its controls, as tables: where each key and touch area lies, which
// key a touch reaches, the sound-set slot of each key, stepping the sets, the key help, the
// hardware keys, and the start order (a set applied before the keys exist, a set that lacks
// sounds, a second screen).
#include "fixture.h"

#include "piano/names.h"
#include "pads/calls_out.h"
#include "support/needs.h"

#include <gtest/gtest.h>

using namespace pianotest;

namespace
{
struct Fresh : ::testing::Test
{
    void SetUp() override
    {
        TRAXELO_NEEDS (haveAssets(), "the generated assets");
    }
};
using PianoBuild = Fresh;
using PianoSets = Fresh;
using KeyHelp = Fresh;
using HardwareKeys = Fresh;

struct Edges { float left, bottom, right, top; };

Edges relativeEdges (const engine::SceneObject& o)
{
    auto* w = ui::widgetOf (o);
    return { w->leftAnchor.relative, w->bottomAnchor.relative, w->rightAnchor.relative, w->topAnchor.relative };
}

// A set whose clips are named by their slot, so a key's clip tells which slot it got.
std::vector<audio::ClipPtr> namedSet (const std::string& prefix, std::size_t count = 12)
{
    std::vector<audio::ClipPtr> set;
    for (std::size_t i = 0; i < count; ++i)
        set.push_back (sine (440, 0.1, 0.05f, prefix + std::to_string (i)));
    return set;
}

std::string labelOf (Piano& p, const std::string& name) { return p.obj (name).getComponent<ui::Label>()->text(); }
} // namespace

TEST_F (PianoBuild, KeysLieWhereTheirShapeAndBorderPutThem)
{
    Piano p;
    constexpr float w = 1.0f / 7.0f;
    struct Case { const char* key; Edges key_; Edges upper; Edges lower; };
    // Touch areas relative to their key; the template's own edges stay where the Part leaves them.
    const Case cases[] = {
        { "Key_C", { 0, 0, w, 1 }, { 0, 0.5f, 1, 1 }, { 0, 0, 1, 0.5f } },
        { "Key_D", { w, 0, 2 * w, 1 }, { 0.25f, 0.5f, 0.75f, 1 }, { 0, 0, 1, 0.5f } },
        { "Key_E", { 2 * w, 0, 3 * w, 1 }, { 0.25f, 0.5f, 1, 1 }, { 0, 0, 1, 0.5f } },
        { "Key_F", { 3 * w, 0, 4 * w, 1 }, { 0, 0.5f, 1, 1 }, { 0, 0, 1, 0.5f } },
        { "Key_G", { 4 * w, 0, 5 * w, 1 }, { 0.25f, 0.5f, 0.75f, 1 }, { 0, 0, 1, 0.5f } },
        { "Key_A", { 5 * w, 0, 6 * w, 1 }, { 0.25f, 0.5f, 0.75f, 1 }, { 0, 0, 1, 0.5f } },
        { "Key_B", { 6 * w, 0, 1, 1 }, { 0.25f, 0.5f, 1, 1 }, { 0, 0, 1, 0.5f } },
        { "Key_C#", { w - 0.25f * w, 0.5f, w + 0.25f * w, 1 }, { 0, 0.5f, 1, 1 }, { 0, 0, 1, 0.5f } },
        { "Key_D#", { 2 * w - 0.25f * w, 0.5f, 2 * w + 0.25f * w, 1 }, { 0, 0.5f, 1, 1 }, { 0, 0, 1, 0.5f } },
        { "Key_F#", { 4 * w - 0.25f * w, 0.5f, 4 * w + 0.25f * w, 1 }, { 0, 0.5f, 1, 1 }, { 0, 0, 1, 0.5f } },
        { "Key_G#", { 5 * w - 0.25f * w, 0.5f, 5 * w + 0.25f * w, 1 }, { 0, 0.5f, 1, 1 }, { 0, 0, 1, 0.5f } },
        { "Key_A#", { 6 * w - 0.25f * w, 0.5f, 6 * w + 0.25f * w, 1 }, { 0, 0.5f, 1, 1 }, { 0, 0, 1, 0.5f } },
    };
    auto& anchor = p.obj (piano::name::keyAnchor);
    ASSERT_EQ (anchor.childCount(), 12u);                   // the template is gone
    EXPECT_EQ (p.engine().findIncludingInactive (piano::name::keyTemplate), nullptr);
    for (std::size_t i = 0; i < 12; ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE (c.key);
        auto& key = p.obj (c.key);
        EXPECT_EQ (p.keyboard().Obj_keys[i], &key);
        EXPECT_EQ (key.parent(), &anchor);
        EXPECT_EQ (ui::widgetOf (key)->leftAnchor.target, &anchor);
        for (auto [what, got, want] : { std::tuple { "key", relativeEdges (key), c.key_ },
                                         std::tuple { "upper", relativeEdges (*key.find (piano::name::upperArea)), c.upper },
                                         std::tuple { "lower", relativeEdges (*key.find (piano::name::lowerArea)), c.lower } })
        {
            EXPECT_NEAR (got.left, want.left, 1e-6) << what;
            EXPECT_NEAR (got.bottom, want.bottom, 1e-6) << what;
            EXPECT_NEAR (got.right, want.right, 1e-6) << what;
            EXPECT_NEAR (got.top, want.top, 1e-6) << what;
        }
        // Each touch area anchors to its own key, not to the template it was copied from.
        EXPECT_EQ (ui::widgetOf (*key.find (piano::name::upperArea))->leftAnchor.target, &key);
        const bool black = i >= 7;
        const auto tex = key.getComponent<ui::TextureWidget>()->texture()->name();
        EXPECT_NE (tex.find (black ? "key black off" : "key white"), std::string::npos) << tex;
    }
    // Twelve voices: the first and eleven copies beside it.
    ASSERT_EQ (p.keyboard().voices().size(), 12u);
    EXPECT_EQ (p.obj (piano::name::voiceAnchor).childCount(), 12u);
    std::set<int> slots;
    for (auto* v : p.keyboard().voices())
        slots.insert (v->voice()->slot());
    EXPECT_EQ (slots.size(), 12u);
}

TEST_F (PianoBuild, BlackKeysAreDrawnOverAndTouchedBeforeTheWhiteKeys)
{
    Piano p;
    auto world = [&] (const std::string& n) { return ui::widgetOf (p.obj (n))->worldBounds(); };
    // Points given as fractions of the keyboard: which key's touch area takes them.
    struct Case { float x, y; const char* key; };
    const Case cases[] = {
        { 1.0f / 7.0f, 0.9f, "Key_C#" },            // on the border of C and D, high: the black key
        { 1.0f / 7.0f - 0.02f, 0.6f, "Key_C#" },    // over C's full-width upper area
        { 1.0f / 7.0f - 0.02f, 0.4f, "Key_C" },     // below the black key
        { 1.5f / 7.0f, 0.9f, "Key_D" },             // between two black keys
        { 3.05f / 7.0f, 0.9f, "Key_F" },            // beside the E-F border, which has no black key
        { 2.9f / 7.0f, 0.9f, "Key_E" },
        { 6.0f / 7.0f + 0.02f, 0.7f, "Key_A#" },
        { 6.9f / 7.0f, 0.9f, "Key_B" },
    };
    const auto board = world (piano::name::keyAnchor);
    for (const auto& c : cases)
    {
        const engine::Vec2 at { board.xMin + c.x * board.width(), board.yMin + c.y * board.height() };
        // UI units to screen pixels (1280 x 720 is the design at two thirds, y down).
        const float s = ui::pixelScale (p.engine());
        const engine::Vec2 screen { 640.0f + at.x * s, 360.0f - at.y * s };
        auto* hit = ui::hitTest (p.engine(), screen);
        ASSERT_NE (hit, nullptr) << c.key;
        ASSERT_NE (hit->parent(), nullptr);
        EXPECT_EQ (hit->parent()->name(), c.key) << c.x << ", " << c.y;
    }
    for (int b = 7; b < 12; ++b)
        EXPECT_GT (ui::widgetOf (*p.keyboard().Obj_keys[(std::size_t) b])->depth, ui::widgetOf (*p.keyboard().Obj_keys[0])->depth);
}

TEST_F (PianoSets, EachKeyTakesItsSlotOfTheSet)
{
    Piano p;
    p.keyboard().Update_key_sounds (namedSet ("s"));
    // Key index -> slot in a set ordered A, A#, B, C, C#, D, D#, E, F, F#, G, G#.
    const int slot[12] = { 3, 5, 7, 8, 10, 0, 2, 4, 6, 9, 11, 1 };
    for (int k = 0; k < 12; ++k)
        EXPECT_EQ (p.key (k).clip->name(), "s" + std::to_string (slot[k])) << piano::keyTable[(std::size_t) k].note;
}

TEST_F (PianoSets, StepForwardAndBackFromEverySet)
{
    Piano p;
    auto& sw = p.switcher();
    sw.Clip_piano1_0 = namedSet ("one");
    sw.Clip_piano2_0 = namedSet ("two");
    sw.Clip_piano3_0 = namedSet ("three");
    const char* names[] = { "", "one", "two", "three" };
    struct Case { int from; void (piano::changepiano::*op)(); const char* what; int to; };
    const Case cases[] = {
        { 1, &piano::changepiano::Change, "Change", 2 },
        { 2, &piano::changepiano::Change, "Change", 3 },
        { 3, &piano::changepiano::Change, "Change", 1 },
        { 1, &piano::changepiano::NextPreset, "NextPreset", 2 },
        { 3, &piano::changepiano::NextPreset, "NextPreset", 1 },
        { 1, &piano::changepiano::PrevPreset, "PrevPreset", 3 },
        { 2, &piano::changepiano::PrevPreset, "PrevPreset", 1 },
        { 3, &piano::changepiano::PrevPreset, "PrevPreset", 2 },
        { 2, &piano::changepiano::ChangeToFirst, "ChangeToFirst", 1 },
        { 1, &piano::changepiano::ChangeToSecond, "ChangeToSecond", 2 },
        { 1, &piano::changepiano::ChangeToThird, "ChangeToThird", 3 },
        { 2, &piano::changepiano::BackToFirst, "BackToFirst", 1 },
        // Numbers out of range: Change() does nothing; one step back lands in range.
        { 0, &piano::changepiano::Change, "Change", 0 },
        { 7, &piano::changepiano::Change, "Change", 7 },
        { 5, &piano::changepiano::PrevPreset, "PrevPreset", 1 },
        { -4, &piano::changepiano::PrevPreset, "PrevPreset", 1 },
        { 0, &piano::changepiano::PrevPreset, "PrevPreset", 2 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.what) + " from " + std::to_string (c.from));
        sw.ChangeToFirst();
        piano::changepiano::currentNumber = c.from;
        (sw.*c.op)();
        EXPECT_EQ (piano::changepiano::currentNumber, c.to);
        if (c.to >= 1 && c.to <= 3 && ! (c.from == c.to))
        {
            EXPECT_EQ (labelOf (p, "PianoPresetButton/Label"), std::to_string (c.to));
            EXPECT_EQ (p.key (0).clip->name(), std::string (names[c.to]) + "3");     // C is slot 3
        }
        else
        {
            EXPECT_EQ (labelOf (p, "PianoPresetButton/Label"), "1");                 // unchanged
            EXPECT_EQ (p.key (0).clip->name(), "one3");
        }
    }
    // Three presses from set 1 show 2, 3, 1.
    sw.ChangeToFirst();
    for (const char* expect : { "2", "3", "1" })
    {
        p.tap ("PianoPresetButton");
        EXPECT_EQ (labelOf (p, "PianoPresetButton/Label"), expect);
    }
}

TEST_F (PianoSets, APresetLoadReturnsToSetOne)
{
    Piano p;
    auto& sw = p.switcher();
    for (int from : { 1, 2, 3 })
    {
        piano::changepiano::currentNumber = from == 1 ? 3 : from - 1;
        sw.Change();
        ASSERT_EQ (piano::changepiano::currentNumber, from);
        // The preset bank's call on the switch's object.
        pads::calls_out::pianoToFirstSet (&p.obj ("PianoPresetButton"));
        EXPECT_EQ (piano::changepiano::currentNumber, 1);
        EXPECT_EQ (labelOf (p, "PianoPresetButton/Label"), "1");
        EXPECT_EQ (p.key (0).clip, sw.Clip_piano1_0[3]);
    }
    pads::calls_out::pianoToFirstSet (nullptr);             // no piano: nothing happens
}

TEST_F (PianoSets, ASetAppliedBeforeTheKeysExistIsKept)
{
    std::vector<audio::ClipPtr> early = namedSet ("early");
    Piano p ({ .mobile = false, .openPanel = true, .whileBuilding = [&] (engine::Screen& s) {
        // Before anything wakes: the keyboard has no keys yet.
        auto* board = s.find ("12Keys")->getComponent<piano::A12KeysScr>();
        ASSERT_FALSE (board->isBuilt());
        board->Update_key_sounds (early);
    } });
    EXPECT_TRUE (p.keyboard().isBuilt());
    EXPECT_EQ (p.key (0).clip->name(), "early3");
    EXPECT_EQ (p.key (11).clip->name(), "early1");
}

TEST_F (PianoSets, ASetLackingSoundsLeavesThoseKeysSilentWithOneError)
{
    Piano p;
    auto set = namedSet ("short", 9);           // A … F: F#, G and G# failed to load
    set[4] = nullptr;                           // and C#
    p.errors.clear();
    p.keyboard().Update_key_sounds (set);
    EXPECT_EQ (p.errors.size(), 1u);
    for (const auto& k : piano::keyTable)
    {
        const bool missing = k.setSlot >= 9 || k.setSlot == 4;
        EXPECT_EQ (p.key (k.index).clip == nullptr, missing) << k.note;
    }
    // Pressing a silent key plays nothing and takes no voice; the others still play.
    p.tap ("Key_F#");
    p.tap ("Key_C#");
    EXPECT_EQ (p.keyboard().V_snd_num, 0);
    p.tap ("Key_F");
    EXPECT_EQ (p.keyboard().V_snd_num, 1);
    // An empty set too.
    p.errors.clear();
    p.keyboard().Update_key_sounds ({});
    EXPECT_EQ (p.errors.size(), 1u);
    p.tap ("Key_C");
    EXPECT_EQ (p.keyboard().V_snd_num, 1);
}

TEST_F (PianoSets, ANewMainScreenStartsAtSetOne)
{
    {
        Piano p;
        p.switcher().ChangeToThird();
    }
    EXPECT_EQ (piano::changepiano::currentNumber, 3);
    Piano second;
    EXPECT_EQ (piano::changepiano::currentNumber, 1);
    second.tap ("PianoPresetButton");
    EXPECT_EQ (piano::changepiano::currentNumber, 2);
}

TEST_F (KeyHelp, APressTogglesTheLabelsAndTheButtonsColour)
{
    Piano p;
    const engine::Colour white { 1, 1, 1, 1 }, grey { 0.7f, 0.7f, 0.7f, 1 };
    auto buttonColour = [&] { return p.obj ("KeyHelpButton").getComponent<ui::TextureWidget>()->colour; };
    auto labelAlpha = [&] (int n) { return p.obj ("Label_" + std::to_string (n)).getComponent<ui::Label>()->alpha(); };
    struct Step { int help; float alpha; engine::Colour colour; };
    // A fresh install, then three presses.
    const Step steps[] = { { 0, 0.01f, grey }, { 1, 1.0f, white }, { 0, 0.01f, grey }, { 1, 1.0f, white } };
    for (std::size_t i = 0; i < std::size (steps); ++i)
    {
        SCOPED_TRACE ("after " + std::to_string (i) + " presses");
        if (i > 0)
            p.tap ("KeyHelpButton");
        p.frame();
        EXPECT_EQ (p.engine().settings().getInt ("Help"), steps[i].help);
        for (int n = 1; n <= 12; ++n)
            EXPECT_FLOAT_EQ (labelAlpha (n), steps[i].alpha) << n;
        EXPECT_EQ (buttonColour(), steps[i].colour);
    }
    // Any value other than 1 hides them; the next press shows them.
    p.engine().settings().setInt ("Help", 7);
    p.frame();
    EXPECT_FLOAT_EQ (labelAlpha (1), 0.01f);
    p.tap ("KeyHelpButton");
    EXPECT_EQ (p.engine().settings().getInt ("Help"), 1);
}

TEST_F (KeyHelp, TheLabelsNameEachKeysHardwareKey)
{
    Piano p;
    // Chromatically from C, as the labels lie over the keys.
    const char* letters[] = { "A", "W", "S", "E", "D", "F", "T", "G", "Y", "H", "U", "J" };
    for (int n = 0; n < 12; ++n)
        EXPECT_EQ (labelOf (p, "Label_" + std::to_string (n + 1)), letters[n]) << n;
    // New bindings rename them.
    auto codes = piano::hardwareKeys;
    codes[0] = 'z';
    codes[7] = engine::key::f1;
    p.keyboard().Update_keyboards (codes);
    EXPECT_EQ (labelOf (p, "Label_1"), "Z");
    EXPECT_EQ (labelOf (p, "Label_2"), "F1");
    EXPECT_EQ (p.obj ("Key_C").getComponent<piano::A12KeysKeyboard>()->V_key, 'z');
}

TEST_F (HardwareKeys, DefaultCodesOnADesktopBuildPlayTheirKeys)
{
    Piano p;
    ASSERT_TRUE (p.keyboard().isKeyboard);
    // Key index -> default key (the engine's code of the lower-case letter).
    const int codes[12] = { 97, 115, 100, 102, 103, 104, 106, 119, 101, 116, 121, 117 };
    for (int k = 0; k < 12; ++k)
    {
        SCOPED_TRACE (piano::keyTable[(std::size_t) k].note);
        EXPECT_EQ (piano::hardwareKeys[(std::size_t) k], codes[k]);
        EXPECT_TRUE (piano::isPianoKey (codes[k]));
        EXPECT_EQ (p.keyboard().Obj_keys[(std::size_t) k]->getComponent<piano::A12KeysKeyboard>()->V_key, codes[k]);
        const int before = p.keyboard().V_snd_num;
        p.engine().input().keyDown (codes[k]);
        p.frames (2);
        EXPECT_TRUE (p.key (k).isActive);
        p.engine().input().keyUp (codes[k]);
        p.frames (2);
        EXPECT_FALSE (p.key (k).isActive);
        EXPECT_EQ (p.keyboard().V_snd_num, (before + 1) % 12);
    }
    EXPECT_FALSE (piano::isPianoKey ('q'));
    EXPECT_FALSE (piano::isPianoKey (engine::key::back));
}

TEST_F (HardwareKeys, EitherOfTwoKeysPressesAndEitherReleases)
{
    Piano p;
    auto& hw = *p.obj ("Key_G").getComponent<piano::A12KeysKeyboard>();
    hw.V_key2 = 'k';
    auto& in = p.engine().input();
    struct Step { int code; bool down; bool active; };
    const Step steps[] = { { 'k', true, true }, { 'g', true, true }, { 'g', false, false }, { 'k', false, false },
                           { 'g', true, true }, { 'k', true, true }, { 'k', false, false }, { 'g', false, false } };
    for (const auto& s : steps)
    {
        if (s.down)
            in.keyDown (s.code);
        else
            in.keyUp (s.code);
        p.frames (2);
        EXPECT_EQ (p.key (4).isActive, s.active) << (char) s.code << (s.down ? " down" : " up");
    }
}

TEST_F (HardwareKeys, OnlyWhileThePianoIsShown)
{
    Piano p ({ .openPanel = false, .whileBuilding = {} });
    auto& in = p.engine().input();
    in.keyDown ('a');
    p.frames (2);
    EXPECT_FALSE (p.key (0).isActive);
    in.keyUp ('a');
    p.frame();
    // Held when the panel closes: let go.
    ui::setAlpha (p.obj ("PianoPanel"), 1.0f);
    in.keyDown ('a');
    p.frames (2);
    EXPECT_TRUE (p.key (0).isActive);
    ui::setAlpha (p.obj ("PianoPanel"), 0.0f);
    p.frames (2);
    EXPECT_FALSE (p.key (0).isActive);
    EXPECT_EQ (p.keyboard().V_snd_num, 1);
}

TEST_F (HardwareKeys, OnAPhoneOnlyWithTheTestSwitch)
{
    for (bool testSwitch : { false, true })
    {
        Piano p ({ .mobile = true, .openPanel = true, .whileBuilding = [testSwitch] (engine::Screen& s) {
            s.find ("12Keys")->getComponent<piano::A12KeysScr>()->isKeyboard_test = testSwitch;
        } });
        EXPECT_EQ (p.keyboard().isKeyboard, testSwitch);
        p.engine().input().keyDown ('a');
        p.frames (2);
        EXPECT_EQ (p.key (0).isActive, testSwitch);
    }
    // A button with its own binding reacts on a phone all the same.
    Piano p ({ .mobile = true, .whileBuilding = {} });
    auto& bind = p.obj ("PianoPresetButton").addComponent<piano::KeyboardKeySet>();
    bind.V_key = engine::key::space;
    p.engine().input().keyDown (engine::key::space);
    p.frame();
    EXPECT_TRUE (bind.isPressed);
    EXPECT_EQ (piano::changepiano::currentNumber, 2);
    p.engine().input().keyUp (engine::key::space);
    p.frame();
    EXPECT_FALSE (bind.isPressed);
    EXPECT_EQ (piano::changepiano::currentNumber, 2);
}

TEST_F (PianoBuild, NewKeyTexturesShowAtTheNextFixedStepByShape)
{
    Piano p;
    std::vector<std::shared_ptr<ui::Texture>> t;
    for (const char* n : { "wl on", "wl off", "wm on", "wm off", "wr on", "wr off", "b on", "b off" })
        t.push_back (ui::Texture::solid (n, 2, 2, { 1, 1, 1, 1 }));
    p.down (0, "Key_D");                    // held while the textures change
    p.frame();
    p.keyboard().Update_key_textures (t);
    p.frame();
    auto shown = [&] (const char* key) { return p.obj (key).getComponent<ui::TextureWidget>()->texture()->name(); };
    const std::pair<const char*, const char*> cases[] = { { "Key_C", "wl off" }, { "Key_D", "wm on" }, { "Key_E", "wr off" },
                                                          { "Key_F", "wl off" }, { "Key_B", "wr off" }, { "Key_A#", "b off" } };
    for (auto [key, tex] : cases)
        EXPECT_EQ (shown (key), tex) << key;
    p.up (0);
    p.frames (2);
    EXPECT_EQ (shown ("Key_D"), "wm off");
    // Fewer than eight pictures change nothing.
    p.errors.clear();
    p.keyboard().Update_key_textures ({ t[0], t[1] });
    p.frames (2);
    EXPECT_EQ (p.errors.size(), 1u);
    EXPECT_EQ (shown ("Key_C"), "wl off");
}

TEST_F (PianoBuild, TheVolumeButtonMutesThePianoAndIsLitWhileMuted)
{
    Piano p;
    auto shown = [&] { return p.obj ("VolumeSlider/VerticalSliderB_button").getComponent<ui::TextureWidget>()->texture()->name(); };
    EXPECT_NE (shown().find ("mute off"), std::string::npos);
    p.tap ("VolumeSlider/VerticalSliderB_button");
    p.frames (2);
    EXPECT_FLOAT_EQ (p.keyboard().V_volume, 0.0f);
    EXPECT_NE (shown().find ("mute on"), std::string::npos) << shown();
    p.tap ("VolumeSlider/VerticalSliderB_button");
    p.frames (2);
    EXPECT_NEAR (p.keyboard().V_volume, 0.65f, 1e-3);
    EXPECT_NE (shown().find ("mute off"), std::string::npos) << shown();
}
