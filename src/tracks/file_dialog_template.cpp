/*
 * Assembles the file browser as a tree of scene objects built in code. The art is loaded first;
 * buildFileDialog then creates the backdrop, window, titles, list and scroll bar, and finally adds
 * a UIOpenFileDialog that receives pointers to the parts it has to drive. Rows are not created
 * here: the dialog gets a factory from entryTemplate and calls for rows through it. Positions are
 * offsets from the parent's centre, and the depth values decide what is drawn in front within a
 * panel.
 */
#include "tracks/file_dialog_template.h"

namespace tracks
{
namespace ui = engine::ui;

namespace
{
constexpr float windowW = 1160, windowH = 900, listW = 1040, listH = 640, entryH = 96;
const engine::Colour titleColour = engine::Colour::fromHex ("#EFC589");

// The text shrinks to fit the given box, so a long file name or translated title stays inside w by
// h instead of running over its neighbours.
ui::Label& label (engine::SceneObject& o, const std::string& text, float w, float h, int size, int depth)
{
    auto& l = o.addComponent<ui::Label>();
    l.setText (text);
    l.setSize (w, h);
    l.fontSize = size;
    l.depth = depth;
    l.overflow = ui::Overflow::shrinkContent;
    return l;
}
} // namespace

DialogArt loadDialogArt (engine::Engine& engine, const std::string& theme)
{
    const std::string dir = "textures/" + theme + "/";
    DialogArt a;
    a.atlas = ui::loadAtlas (engine, "atlases/UI");
    a.frame = ui::loadTexture (engine, dir + "dialog");
    a.entry = ui::loadTexture (engine, dir + "file entry");
    a.shade = ui::loadTexture (engine, dir + "pause overlay");
    a.close = ui::loadTexture (engine, dir + "delete");
    a.title1 = ui::localization (engine).get ("chooseFile");
    a.title2 = ui::localization (engine).get ("fileHint");
    return a;
}

EntryTemplate entryTemplate (const DialogArt& art)
{
    // The art is captured by value, so the shared pointers keep the atlas and textures alive for
    // as long as any copy of the factory exists, even after the caller's DialogArt is gone.
    return [art] (engine::Engine& e) -> engine::SceneObject& {
        auto& entry = e.createObject ("FileEntry");
        auto& back = entry.addComponent<ui::TextureWidget>();
        back.setTexture (art.entry);
        // The row is 1000 by 88 inside a grid cell of 1000 by 96, which leaves a gap of 8 between
        // neighbouring rows.
        back.setSize (listW - 40, entryH - 8);
        back.depth = 2;
        back.borderLeft = back.borderRight = back.borderTop = back.borderBottom = 24;
        ui::addButton (entry);
        entry.addComponent<ui::DragScrollView>();
        auto& text = entry.createChild ("Label");
        auto& l = label (text, "", listW - 180, entryH - 24, 40, 4);
        l.hAlign = ui::HAlign::left;
        text.localPosition = { 50, 0, 0 };
        auto& icon = entry.createChild ("Icon");
        auto& s = icon.addComponent<ui::Sprite>();
        s.atlas = art.atlas;
        s.setSprite ("icon-folder");
        s.setSize (64, 64);
        s.depth = 3;
        // The row's left edge is at -500, so the icon's centre lies at -444 and its right edge at
        // -412. The label, 860 wide and centred on 50, begins at -380 and so stays clear of the
        // icon.
        icon.localPosition = { -(listW - 40) * 0.5f + 56, 0, 0 };
        return entry;
    };
}

engine::SceneObject& buildFileDialog (engine::Engine& engine, const DialogArt& art)
{
    auto& dialog = engine.createObject ("FileDialog");
    auto& panel = dialog.addComponent<ui::Panel>();
    panel.panelDepth = fileDialogDepth;
    panel.setSize (windowW, windowH);
    panel.setAlpha (0.0f);
    auto& grow = dialog.addComponent<ui::TweenScale>();
    grow.from = { 0.01f, 0.01f, 1.0f };
    grow.to = { 1.0f, 1.0f, 1.0f };
    grow.duration = 0.2;
    grow.ease = ui::Ease::easeOut;
    // Disabled while the tree is being built, so creating the dialog does not start the animation;
    // opening it does.
    grow.setEnabled (false);

    auto& shadeObject = dialog.createChild ("FileBackdrop");
    auto& shade = shadeObject.addComponent<ui::TextureWidget>();
    shade.setTexture (art.shade);
    shade.setSize (1920, 1080);
    shade.depth = 0;
    shadeObject.addComponent<ui::TouchArea>();

    auto& window = dialog.createChild ("FileWindow");
    auto& frame = window.addComponent<ui::TextureWidget>();
    frame.setTexture (art.frame);
    frame.setSize (windowW, windowH);
    frame.depth = 1;
    frame.borderLeft = frame.borderRight = frame.borderTop = frame.borderBottom = 60;
    window.addComponent<ui::TouchArea>();           // a touch on the frame does not reach the backdrop

    auto& t1 = window.createChild ("FileTitle1");
    label (t1, art.title1, 800, 56, 40, 3).colour = titleColour;
    t1.localPosition = { -60, windowH * 0.5f - 70, 0 };
    auto& t2 = window.createChild ("FileTitle2");
    label (t2, art.title2, 800, 40, 28, 3).colour = engine::Colour { 0.72f, 0.74f, 0.8f, 1 };
    t2.localPosition = { -60, windowH * 0.5f - 122, 0 };

    auto& cancel = window.createChild ("FileCancel");
    auto& cw = cancel.addComponent<ui::TextureWidget>();
    cw.setTexture (art.close);
    cw.setSize (80, 80);
    cw.depth = 5;
    cancel.localPosition = { windowW * 0.5f - 80, windowH * 0.5f - 80, 0 };
    ui::addButton (cancel);

    auto& list = window.createChild ("FileList");
    auto& lp = list.addComponent<ui::Panel>();
    lp.setSize (listW, listH);
    lp.clipping = true;
    // The list is a panel of its own because clipping applies to a whole panel, and it must be
    // drawn over the window's panel. Centred on -70 and 640 high, it reaches from 250 down to
    // -390, below the second title, whose lower edge is at 308.
    lp.panelDepth = fileDialogDepth + 1;
    list.localPosition = { -20, -70, 0 };
    auto& scroll = list.addComponent<ui::ScrollView>();
    scroll.movement = ui::ScrollMovement::vertical;
    list.addComponent<ui::TouchArea>();

    auto& gridObject = list.createChild ("FileGrid");
    auto& gw = gridObject.addComponent<ui::Widget>();
    gw.setSize (0, 0);
    // The grid's origin sits on the list's top edge (y = 320) and its pivot is at the top centre,
    // so rows are laid out downwards from there. With cells 96 high, between six and seven rows
    // show at once.
    gridObject.localPosition = { 0, listH * 0.5f, 0 };
    auto& grid = gridObject.addComponent<ui::Grid>();
    grid.arrangement = ui::GridArrangement::vertical;
    grid.cellWidth = listW - 40;
    grid.cellHeight = entryH;
    grid.pivot = { 0.5f, 1.0f };

    auto& bar = window.createChild ("FileScroll");
    auto& track = bar.addComponent<ui::Sprite>();
    track.atlas = art.atlas;
    // The trailing blank is part of the sprite name passed to the atlas; trimming it would ask for
    // a different sprite.
    track.setSprite ("scroll ");
    track.setSize (16, listH);
    track.depth = 3;
    bar.localPosition = { listW * 0.5f + 10, -70, 0 };
    auto& thumbObject = bar.createChild ("FileScrollThumb");
    auto& thumb = thumbObject.addComponent<ui::Sprite>();
    thumb.atlas = art.atlas;
    thumb.setSprite ("indic ");
    thumb.setSize (24, 96);
    thumb.depth = 4;
    auto& progress = bar.addComponent<ui::ProgressBar>();
    progress.thumb = &thumbObject;
    progress.direction = ui::BarDirection::topToBottom;
    // The scroll view is tied to the bar, and the bar to its thumb, by plain pointers; all three
    // belong to this dialog and must go together.
    scroll.scrollBar = &progress;

    // Added last, when each object it points to exists. The pointers do not own anything: they
    // refer to descendants of this same dialog.
    auto& d = dialog.addComponent<UIOpenFileDialog>();
    d.ui_grid = &gridObject;
    d.title1 = &t1;
    d.title2 = &t2;
    d.fileItem_prefab = entryTemplate (art);
    d.scroll_bar = &bar;
    d.mCancel = &cancel;
    d.mBackgroud = &shadeObject;
    d.SliderBarForeground = &thumbObject;
    return dialog;
}
} // namespace tracks
