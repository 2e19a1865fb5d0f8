/*
 * A complete list row is assembled here in code: one tagged root with a voice, a background, a
 * name, a slider and two buttons, all wired to a RecElement_Scr. Sizes and offsets follow from the
 * row height in RowArt, so the row scales with it. The order in which children are created
 * matters, because the recordings list finds the slider and its track by index.
 */
#include "recording/row_template.h"

#include "engine/audio/audio.h"
#include "recording/names.h"
#include "recording/rec_element_scr.h"

namespace recording
{
namespace ui = engine::ui;

// The theme is a folder name: "dark" gives "textures/dark/play". Only the images are filled in;
// size and scroll view are left for the caller to set.
RowArt loadRowArt (engine::Engine& engine, const std::string& theme)
{
    const std::string dir = "textures/" + theme + "/";
    RowArt a;
    a.back = ui::loadTexture (engine, dir + "file entry");
    a.play = ui::loadTexture (engine, dir + "play");
    a.stop = ui::loadTexture (engine, dir + "stop");
    a.remove = ui::loadTexture (engine, dir + "delete");
    a.sliderBack = ui::loadTexture (engine, dir + "slider back");
    a.sliderTrack = ui::loadTexture (engine, dir + "slider track");
    a.sliderThumb = ui::loadTexture (engine, dir + "slider thumb");
    return a;
}

namespace
{
ui::TextureWidget& texture (engine::SceneObject& o, const std::shared_ptr<ui::Texture>& t, int depth)
{
    auto& w = o.addComponent<ui::TextureWidget>();
    w.setTexture (t);
    w.depth = depth;
    return w;
}

void forwardDrags (engine::SceneObject& o, const RowArt& art)
{
    // Without a scroll view the row still works, its body just does not pass drags on.
    if (art.scrollView == nullptr)
        return;
    auto& d = o.addComponent<ui::DragScrollView>();
    d.scrollView = art.scrollView->getComponent<ui::ScrollView>();
}
} // namespace

engine::SceneObject& buildRecordRow (engine::Engine& engine, const RowArt& art)
{
    // The tag is how stopAllRowVoices finds this row when another one is pressed.
    auto& row = engine.createObject ("RecElement", name::demosTag);
    auto& rw = row.addComponent<ui::Widget>();
    rw.setSize (art.width, art.height);
    // RecElement_Scr plays on this source; without it voice() is null and Play does nothing.
    row.addComponent<engine::audio::AudioSource>();
    const float h = art.height;

    auto& back = row.createChild ("Back");
    texture (back, art.back, 1).stretchTo (&row);
    back.addComponent<ui::TouchArea>();         // drags on the row's body scroll the list
    forwardDrags (back, art);

    auto& label = row.createChild (name::rowLabel);
    auto& l = label.addComponent<ui::Label>();
    l.depth = 3;
    l.hAlign = ui::HAlign::left;
    l.overflow = ui::Overflow::shrinkContent;
    // The name over the upper half, the slider under it, both between the two buttons.
    l.setAnchors (&row, 0.0f, 0.5f, 1.0f, 1.0f, h + 10.0f, -4.0f, -(h + 10.0f), -6.0f);

    auto& play = row.createChild ("BtnPlay");
    // For a height of 100 the button is 80 by 80, from 10 to 90 across and 10 clear of the bottom
    // and top edges.
    auto& pw = texture (play, art.play, 4);
    pw.setSize (h * 0.8f, h * 0.8f);
    pw.setAnchor (ui::Edge::left, &row, 0.0f, h * 0.1f);
    pw.setAnchor (ui::Edge::bottom, &row, 0.0f, h * 0.1f);
    pw.setAnchor (ui::Edge::right, &row, 0.0f, h * 0.9f);
    pw.setAnchor (ui::Edge::top, &row, 1.0f, -h * 0.1f);

    // Has to remain the fourth child, index 3, where InitSpisok looks for it to raise its depth.
    auto& sliderObj = row.createChild (name::rowSlider);
    auto& sw = sliderObj.addComponent<ui::Widget>();
    sw.depth = 5;
    // For a height of 100 the slider runs from 124 right of the left edge to 130 short of the
    // right edge, and from 14 to 40 above the bottom. That clears the play button, which ends at
    // 90, and the delete button, which begins 85 from the right.
    sw.setAnchors (&row, 0.0f, 0.0f, 1.0f, 0.0f, h + 24.0f, h * 0.14f, -(h + 30.0f), h * 0.40f);
    auto& sBack = sliderObj.createChild ("Back");
    texture (sBack, art.sliderBack, 5).stretchTo (&sliderObj);
    // Has to remain the second child of the slider, index 1, which InitSpisok gives the skin's
    // track texture.
    auto& sTrack = sliderObj.createChild ("Track");
    texture (sTrack, art.sliderTrack, 6).stretchTo (&sliderObj);
    auto& sThumb = sliderObj.createChild ("Thumb");
    auto& tw = texture (sThumb, art.sliderThumb, 7);
    tw.setSize (h * 0.5f, h * 0.5f);
    sThumb.addComponent<ui::TouchArea>();
    sliderObj.addComponent<ui::TouchArea>();
    auto& slider = sliderObj.addComponent<ui::Slider>();
    slider.foreground = &sTrack;
    slider.thumb = &sThumb;

    auto& del = row.createChild (name::rowDelete);
    auto& dw = texture (del, art.remove, 4);
    // For a height of 100 this is 70 by 70, from 85 to 15 short of the right edge.
    dw.setSize (h * 0.7f, h * 0.7f);
    dw.setAnchor (ui::Edge::right, &row, 1.0f, -h * 0.15f);
    dw.setAnchor (ui::Edge::left, &row, 1.0f, -h * 0.85f);
    dw.setAnchor (ui::Edge::bottom, &row, 0.0f, h * 0.15f);
    dw.setAnchor (ui::Edge::top, &row, 1.0f, -h * 0.15f);

    auto& element = row.addComponent<RecElement_Scr>();
    element.Obj_play_button = &play;
    element.Slider = &sliderObj;
    element.pathLabel = &label;
    // Tex_play is not set here: the component takes it from the play button in start, so the
    // button must already carry art.play.
    element.Tex_stop = art.stop;
    // The actions hold a reference to the component, which works because the buttons are children
    // of the row that owns it.
    ui::addButton (play).clickActions.add ([&element] { element.Play(); });
    ui::addButton (del).clickActions.add ([&element] { element.Delete(); });
    return row;
}
} // namespace recording
