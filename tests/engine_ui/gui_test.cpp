// The immediate-mode layer: buttons and toggles click, windows drag by their title bar, scroll
// areas scroll, and fingers on its windows do not reach the widgets below.
#include "ui_fixture.h"

using namespace uitest;

TEST (Gui, WindowControlsTakeTheFingersOnThem)
{
    World w;
    w.touchable ("Below", 0, 0, 1920, 1080);    // covers the whole screen
    engine::Rect rect { 100, 100, 400, 500 };
    int clicks = 0;
    bool on = false;
    engine::Vec2 scroll;
    ui::addGui (w.e, [&] (ui::Gui& g) {
        rect = g.window (7, rect, "Console", [&] {
            if (g.button ("Clear"))
                ++clicks;
            on = g.toggle (on, "Collapse");
            scroll = g.beginScrollArea (scroll, 150);
            for (int i = 0; i < 20; ++i)
                g.label ("line " + std::to_string (i));
            g.endScrollArea();
        });
    });
    w.frame();      // the first pass lays the window out
    // Title bar is 100 … 135, then "Clear" from 141 (22 px font: 35 px rows, 6 px gaps).
    auto tapAt = [&] (float x, float y) {
        ui::fingerDown (w.e, 0, { x, y });
        w.frame();
        ui::fingerUp (w.e, 0, { x, y });
        w.frame();
    };
    tapAt (300, 155);
    EXPECT_EQ (clicks, 1);
    tapAt (300, 196);
    EXPECT_TRUE (on);
    tapAt (300, 196);
    EXPECT_FALSE (on);
    EXPECT_TRUE (w.events.empty()) << "the widget below saw a finger";

    // Dragging inside the scroll area scrolls it (up to the end of its content).
    ui::fingerDown (w.e, 0, { 300, 300 });
    w.frame();
    ui::fingerMove (w.e, 0, { 300, 250 });
    w.frame();
    ui::fingerUp (w.e, 0, { 300, 250 });
    w.frame();
    EXPECT_NEAR (scroll.y, 50.0f, 0.01f);

    // Dragging the title bar moves the window.
    ui::fingerDown (w.e, 0, { 150, 110 });
    w.frame();
    ui::fingerMove (w.e, 0, { 350, 210 });
    w.frame();
    ui::fingerUp (w.e, 0, { 350, 210 });
    w.frame();
    EXPECT_FLOAT_EQ (rect.x, 300);
    EXPECT_FLOAT_EQ (rect.y, 200);

    // Outside the window the widgets get the finger as usual.
    w.tap (800, 0);
    EXPECT_FALSE (w.events.empty());
}

TEST (Gui, ImageToggleShowsItsStateAndDrawsOnTop)
{
    World w;
    auto& under = w.widget<ui::TextureWidget> ("Under", 0, 0, 1920, 1080);
    under.setTexture (ui::Texture::solid ("blue", 4, 4, { 0, 0, 1, 1 }));
    const auto on = ui::Texture::solid ("on", 8, 8, { 1, 0, 0, 1 });
    const auto off = ui::Texture::solid ("off", 8, 8, { 0, 1, 0, 1 });
    bool collapsed = false;
    ui::addGui (w.e, [&] (ui::Gui& g) {
        g.window (1, { 0, 0, 600, 200 }, "Log", [&] { collapsed = g.toggle (collapsed, "Collapse", on, off); });
    });
    w.frame();
    // The toggle's row starts under the title bar (35 px) and a 6 px gap; its image sits inset.
    auto iconColour = [&] { return ui::renderPixels (w.e, 1920, 1080).at (26, 61) & 0xffffffu; };
    EXPECT_EQ (iconColour(), 0x00ff00u);
    ui::fingerDown (w.e, 0, { 300, 60 });
    w.frame();
    ui::fingerUp (w.e, 0, { 300, 60 });
    w.frame();
    EXPECT_TRUE (collapsed);
    EXPECT_EQ (iconColour(), 0xff0000u);
    EXPECT_EQ (ui::renderPixels (w.e, 1920, 1080).at (1000, 600) & 0xffffffu, 0x0000ffu);   // the widgets below still draw
}
