/*
 * Rebuilds the demo list from scratch: the old rows are destroyed, then each clip in aclip gets a
 * row from the shared template, with its voice, label, slider and width set up. The rows are
 * recorded in built in the same order as the clips.
 */
#include "tracks/own_spisok_create.h"

#include "engine/core/engine.h"
#include "recording/names.h"
#include "recording/rec_element_scr.h"

namespace tracks
{
void OwnSpisokCreate::Lets()
{
    if (object().name() != recording::name::gridDemos)
        return;
    // Destroyed rows remain children until the end of the frame, so old and new rows coexist for a
    // while; built holds just the new ones.
    for (auto* k : object().children())
        k->destroy();
    built.clear();
    Element = nullptr;
    auto* grid = object().getComponent<engine::ui::Grid>();
    if (grid != nullptr)
        grid->setEnabled (true);
    if (! Prefab_element)
        return;
    auto* aw = anchorer != nullptr ? dynamic_cast<engine::ui::Widget*> (anchorer->widget()) : nullptr;
    // Rows are 50 narrower than the anchor's widget: a width of 1000 gives 950, used for both the
    // row and the grid cell.
    const float w = (aw != nullptr ? aw->width() : 0.0f) - 50.0f;
    for (const auto& clip : aclip)
    {
        auto& row = Prefab_element (engine());
        Element = &row;
        auto* element = row.getComponent<recording::RecElement_Scr>();
        if (element != nullptr && element->Slider != nullptr)
            if (auto* track = element->Slider->child (1))
                if (auto* t = track->getComponent<engine::ui::TextureWidget>(); t != nullptr && current_slide)
                    t->setTexture (current_slide);
        row.setParent (&object());
        row.localScale = { 1.0f, 1.0f, 1.0f };
        row.localPosition = { 0.0f, 0.0f, 0.0f };
        if (auto* source = row.getComponent<engine::audio::AudioSource>())
            source->voice().setClip (clip);
        if (element != nullptr && element->pathLabel != nullptr)
            if (auto* l = element->pathLabel->getComponent<engine::ui::Label>())
                l->setText (clip != nullptr ? clip->name() : std::string());
        if (element != nullptr && element->Slider != nullptr)
        {
            if (auto* sw = dynamic_cast<engine::ui::Widget*> (element->Slider->widget()))
                sw->depth = 10;
            // Passing through 1 makes the final 0 a real change of value.
            element->setSliderValue (1.0f);
            element->setSliderValue (0.0f);
        }
        if (auto* del = row.find (recording::name::rowDelete))
            del->setActive (false);
        if (auto* rw = dynamic_cast<engine::ui::Widget*> (row.widget()))
            rw->setWidth (w);
        if (grid != nullptr)
            grid->cellWidth = w;
        built.push_back (&row);
    }
}
} // namespace tracks
