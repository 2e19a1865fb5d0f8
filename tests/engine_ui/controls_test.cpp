// Controls: callback lists, buttons, progress bars and sliders, grids, scroll views, drop-down
// lists, labels and the localization service.
#include "ui_fixture.h"
#include "support/scratch_dir.h"

#include <fstream>
#include <unistd.h>

using namespace uitest;

TEST (CallbackList, KeysOrderAndChangesWhileRunning)
{
    ui::CallbackList list;
    std::string order;
    static const int keyA = 0;
    list.add ([&] { order += 'a'; }, &keyA);
    list.add ([&] { order += 'x'; }, &keyA);      // same key: ignored
    list.add ([&] {
        order += 'b';
        list.add ([&] { order += 'c'; });         // runs from the next call on
    });
    list();
    EXPECT_EQ (order, "ab");
    list();
    EXPECT_EQ (order, "ababc");
    list.remove (&keyA);
    list.set ([&] { order += 'z'; });
    list();
    EXPECT_EQ (order, "ababcz");
    EXPECT_EQ (list.size(), 1u);
}

TEST (Button, ClicksPressColourAndDisabling)
{
    World w;
    auto& sprite = w.widget<ui::Sprite> ("Btn", 0, 0, 200, 100);
    sprite.colour = { 1.0f, 0.5f, 0.25f, 0.8f };
    auto& b = ui::addButton (sprite.object());
    b.colourDuration = 0.0;
    int clicks = 0;
    b.clickActions.add ([&] { ++clicks; });
    w.frame();
    w.down (0, 0);
    EXPECT_NEAR (sprite.colour.r, b.pressed.r, 1e-6f);
    EXPECT_NEAR (sprite.colour.a, 0.8f, 1e-6f) << "state colours leave the alpha alone";
    w.up (0, 0);
    EXPECT_EQ (clicks, 1);
    EXPECT_NEAR (sprite.colour.r, 1.0f, 1e-6f);
    EXPECT_NEAR (sprite.colour.g, 0.5f, 1e-6f);

    b.setInteractive (false);
    w.tap (0, 0);
    EXPECT_EQ (clicks, 1);
    EXPECT_NEAR (sprite.colour.r, b.disabled.r, 1e-6f);
    b.setInteractive (true);
    w.tap (0, 0);
    EXPECT_EQ (clicks, 2);
}

TEST (Slider, FollowsTheFingerAndSnaps)
{
    World w;
    auto& back = w.widget<ui::Sprite> ("Back", 0, 0, 400, 40);
    back.object().addComponent<ui::TouchArea>();
    auto& fg = w.widget<ui::Sprite> ("Fg", 0, 0, 400, 40, &back.object());
    auto& thumb = w.widget<ui::Sprite> ("Thumb", 0, 0, 40, 40, &back.object());
    auto& s = back.object().addComponent<ui::Slider>();
    s.foreground = &fg.object();
    s.thumb = &thumb.object();
    int changes = 0;
    s.onChange.add ([&] { ++changes; });
    w.frame();
    w.down (-100, 0);                   // a quarter of the way
    EXPECT_NEAR (s.value(), 0.25f, 1e-4f);
    EXPECT_NEAR (fg.drawRegion.xMax, 0.25f, 1e-4f);
    EXPECT_NEAR (thumb.object().localPosition.x, -100.0f, 1e-3f);
    w.move (500, 0);                    // beyond the end: clamped
    EXPECT_NEAR (s.value(), 1.0f, 1e-6f);
    w.up (500, 0);
    EXPECT_EQ (changes, 2);

    s.steps = 5;                        // 0, 0.25, 0.5, 0.75, 1
    s.setValue (0.6f);
    EXPECT_NEAR (s.value(), 0.5f, 1e-6f);
    // A filled foreground shows the value as its fill amount, a vertical bar fills upwards.
    fg.type = ui::SpriteType::filled;
    s.direction = ui::BarDirection::bottomToTop;
    s.setValue (0.75f);
    EXPECT_NEAR (fg.fillAmount, 0.75f, 1e-6f);
    EXPECT_EQ (fg.fillDirection, ui::FillDirection::vertical);
}

TEST (Grid, ArrangesActiveChildrenAndDisablesItself)
{
    World w;
    auto& g = w.root->createChild ("Grid");
    for (auto* n : { "c", "a", "d", "b", "e" })
        g.createChild (n);
    g.find ("d")->setActive (false);
    auto& grid = g.addComponent<ui::Grid>();
    grid.arrangement = ui::GridArrangement::horizontal;
    grid.cellWidth = 100;
    grid.cellHeight = 50;
    grid.maxPerLine = 2;
    grid.sorting = ui::GridSorting::alphabetic;
    w.frame();
    EXPECT_FALSE (grid.isEnabled());
    // a b / c e from the top left.
    struct Case { const char* name; float x, y; };
    for (auto c : { Case { "a", 0, 0 }, Case { "b", 100, 0 }, Case { "c", 0, -50 }, Case { "e", 100, -50 } })
    {
        EXPECT_FLOAT_EQ (g.find (c.name)->localPosition.x, c.x) << c.name;
        EXPECT_FLOAT_EQ (g.find (c.name)->localPosition.y, c.y) << c.name;
    }
    // Enabled again (a row was removed), it arranges on its next update; a centred block.
    g.find ("a")->setActive (false);
    grid.pivot = { 0.5f, 0.5f };
    grid.setEnabled (true);
    w.frame();
    EXPECT_FLOAT_EQ (g.find ("b")->localPosition.x, -50);
    EXPECT_FLOAT_EQ (g.find ("b")->localPosition.y, 25);
    EXPECT_FLOAT_EQ (g.find ("e")->localPosition.y, -25);
}

TEST (ScrollView, DragsWithinBoundsAndRowsCancelClicks)
{
    World w;
    // A 400 x 300 clipped panel holding a column of ten 100-high rows.
    auto& panel = w.widget<ui::Panel> ("List", 0, 0, 400, 300);
    auto& sv = panel.object().addComponent<ui::ScrollView>();
    auto& content = panel.object().createChild ("Rows");
    int clicks = 0;
    for (int i = 0; i < 10; ++i)
    {
        auto& row = w.widget ("Row" + std::to_string (i), 0, 100.0f - 100.0f * static_cast<float> (i), 380, 100, &content);
        auto& b = ui::addButton (row.object());
        b.clickActions.add ([&] { ++clicks; });
        row.object().addComponent<ui::DragScrollView>();
    }
    w.frame();
    sv.resetPosition();
    EXPECT_NEAR (sv.contentBounds().yMax, 150.0f, 1e-3f);        // the first row's top at the panel's top
    // Dragging up by 250 shows later rows; the click of the dragged row is cancelled.
    w.down (0, 0);
    w.move (0, 250);
    w.up (0, 250);
    EXPECT_EQ (clicks, 0);
    EXPECT_NEAR (panel.contentOffset.y, 250.0f, 1e-3f);
    // Dragging far beyond the end stops with the last row at the bottom.
    w.down (0, 0);
    w.move (0, 5000);
    w.up (0, 5000);
    EXPECT_NEAR (sv.contentBounds().yMin, -150.0f, 1e-3f);
    // A row scrolled out of the panel is not touchable; a visible one is.
    EXPECT_EQ (ui::hitTest (w.e, World::px (0, 200)), nullptr);
    w.tap (0, 0);
    EXPECT_EQ (clicks, 1);
}

TEST (DropDown, OpensPicksAndCloses)
{
    World w;
    auto& wd = w.widget<ui::Label> ("Choice", 0, 0, 300, 60);
    wd.object().addComponent<ui::TouchArea>();
    auto& dd = wd.object().addComponent<ui::DropDown>();
    dd.items = { "one", "two", "three" };
    dd.value = "one";
    std::string picked;
    dd.onChange.add ([&] { picked = dd.value; });
    w.frame();
    w.tap (0, 0);
    ASSERT_TRUE (dd.isOpen());
    ASSERT_NE (w.e.find ("Choice/DropDown List"), nullptr);
    EXPECT_EQ (w.e.find ("Choice/DropDown List")->childCount(), 3u);
    // The entries hang below the button, one item height each: "three" is the third.
    w.tap (0, -30 - 60 * 2.5f);
    EXPECT_EQ (picked, "three");
    EXPECT_FALSE (dd.isOpen());
}

TEST (Label, OverflowModes)
{
    World w;
    const std::string text = "a long line of text that has to wrap";
    auto& shrink = w.widget<ui::Label> ("Shrink", 0, 0, 300, 50);
    shrink.setText (text);
    shrink.fontSize = 40;
    shrink.overflow = ui::Overflow::shrinkContent;
    EXPECT_LT (shrink.finalFontSize(), 40.0f);
    EXPECT_LE (shrink.printedSize().y, 50.5f);
    EXPECT_LE (shrink.printedSize().x, 300.5f);

    auto& freely = w.widget<ui::Label> ("Free", 0, 0, 10, 10);
    freely.fontSize = 40;
    freely.overflow = ui::Overflow::resizeFreely;
    freely.setText ("Hi");
    EXPECT_NEAR (freely.height(), 40.0f, 0.5f);
    EXPECT_GT (freely.width(), 30.0f);
    freely.setText ("Hi there, a wider text");
    EXPECT_GT (freely.width(), 200.0f);

    auto& tall = w.widget<ui::Label> ("Tall", 0, 0, 300, 10);
    tall.fontSize = 40;
    tall.overflow = ui::Overflow::resizeHeight;
    tall.setText (text);
    EXPECT_GE (tall.height(), 80.0f);       // wrapped to at least two lines
    EXPECT_NEAR (tall.width(), 300.0f, 1e-3f);

    auto& clamp = w.widget<ui::Label> ("Clamp", 0, 0, 300, 45);
    clamp.fontSize = 40;
    clamp.overflow = ui::Overflow::clampContent;
    clamp.setText (text);
    EXPECT_NEAR (clamp.printedSize().y, 40.0f, 0.5f);      // one line fits, the rest is cut
    EXPECT_FLOAT_EQ (clamp.finalFontSize(), 40.0f);
}

TEST (Localization, LoadSelectAndFollowingLabels)
{
    const testsupport::ScratchDir scratch ("traxelo-ui-lang");
    const auto& dir = scratch.path;
    std::filesystem::create_directories (dir / "lang");
    std::ofstream (dir / "lang" / "EN.json") << R"({"preset": "Preset", "tour": "Tap to go on"})";
    std::ofstream (dir / "lang" / "RU.json") << R"({"strings": {"preset": "Пресет"}})";
    std::ofstream (dir / "lang" / "XX.json") << "{ not json";
    {
        World w (dir);
        auto& loc = ui::localization (w.e);
        EXPECT_FALSE (loc.isSet());
        auto& lbl = w.widget<ui::Label> ("Word", 0, 0, 300, 60);
        lbl.object().addComponent<ui::LocalizedText> ("preset");
        w.frame();
        EXPECT_EQ (lbl.text(), "preset");   // no language yet: the key itself

        struct Case { const char* code; bool ok; const char* language; const char* word; };
        const Case cases[] = {
            { "EN", true, "EN", "Preset" },
            { "DE", false, "EN", "Preset" },    // no table: nothing changes
            { "XX", false, "EN", "Preset" },    // broken table
            { "../EN", false, "EN", "Preset" }, // a code is not a path
            { "RU", true, "RU", "Пресет" },
        };
        for (auto& c : cases)
        {
            EXPECT_EQ (loc.select (c.code), c.ok) << c.code;
            w.frame();
            EXPECT_TRUE (loc.isSet());
            EXPECT_EQ (loc.language(), c.language) << c.code;
            EXPECT_EQ (lbl.text(), c.word) << c.code;
        }
        EXPECT_EQ (loc.get ("tour"), "tour");   // missing in RU: the key
    }
}
