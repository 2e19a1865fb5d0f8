/*
 * Keeps the recordings list in step with the numbered slots in the settings. A build destroys the
 * old rows, makes one per slot and attaches them to the container; a deletion removes the file if
 * it qualifies, closes the gap in the slots and then renumbers the rows. Obj_elements is indexed
 * by slot, so the rows can be matched to the settings by position. The settings are changed before
 * the rows, because SetNum reads what a row shows from there.
 */
#include "recording/rec_panel_scr.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "recording/own_files.h"
#include "recording/rec_element_scr.h"
#include "recording/slots.h"

#include <algorithm>
#include <filesystem>

namespace recording
{
bool isPlainFileName (const std::string& name)
{
    // Refuses ".." anywhere, so "a..b" fails too. An embedded NUL is refused because system calls
    // would end the name there and act on a different one.
    return ! name.empty() && name != "." && name != ".." && name.find ('/') == std::string::npos
        && name.find ('\\') == std::string::npos && name.find ("..") == std::string::npos
        && name.find ('\0') == std::string::npos;
}

void RecPanel_Scr::destroyRows()
{
    if (Anchor != nullptr)
        for (auto* k : Anchor->children())
            k->destroy();
    // The pointers go together with the rows, so that no later call reaches a destroyed object.
    Obj_elements.clear();
}

void RecPanel_Scr::InitSpisok()
{
    if (Anchor == nullptr)
        Anchor = object().child (0);
    if (Anchor == nullptr)
        return;
    // Old rows go before the template is checked, so a list without a template ends up empty
    // rather than stale.
    destroyRows();

    auto& settings = engine().settings();
    const int n = slots::count (settings);
    if (! Prefab_element)
        return;
    Obj_elements.assign (static_cast<std::size_t> (n), nullptr);
    for (int i = 0; i < n; ++i)
    {
        auto& row = Prefab_element (engine());
        auto* element = row.getComponent<RecElement_Scr>();
        // Child 1 of the slider is its track; it keeps the template's texture when no skin texture
        // is set.
        if (element != nullptr && element->Slider != nullptr)
            if (auto* track = element->Slider->child (1))
                if (auto* t = track->getComponent<engine::ui::TextureWidget>(); t != nullptr && current_slide)
                    t->setTexture (current_slide);
        if (element != nullptr)
            element->SetNum (i);
        Obj_elements[static_cast<std::size_t> (i)] = &row;
    }
    if (n > 0)
    {
        auto* aw = archorer != nullptr ? engine::ui::widgetOf (*archorer) : nullptr;
        // Rows are 50 narrower than the reference widget: a width of 1250 gives rows of 1200.
        const float w = (aw != nullptr ? aw->width() : 0.0f) - 50.0f;
        auto* g = grid != nullptr ? grid->getComponent<engine::ui::Grid>() : nullptr;
        if (g != nullptr)
            g->cellWidth = w;
        // Attached from the highest slot down, so the newest recording becomes the first child,
        // while Obj_elements stays in slot order.
        for (int i = n - 1; i >= 0; --i)
        {
            auto* row = Obj_elements[static_cast<std::size_t> (i)];
            row->setParent (Anchor);
            row->localScale = { 1.0f, 1.0f, 1.0f };
            if (auto* sliderWidget = row->child (3); sliderWidget != nullptr)
                if (auto* sw = dynamic_cast<engine::ui::Widget*> (sliderWidget->widget()))
                    sw->depth = 10;
            if (auto* rw = dynamic_cast<engine::ui::Widget*> (row->widget()))
                rw->setWidth (w);
            if (auto* element = row->getComponent<RecElement_Scr>())
            {
                // Moves the slider through its full range and back to 0 so that the value really
                // changes; setSliderValue keeps this from seeking.
                element->setSliderValue (1.0f);
                element->setSliderValue (0.0f);
            }
        }
        if (n > 4 && g != nullptr)
            g->pivot.y = 1.0f;
        if (g != nullptr)
            g->setEnabled (true);
    }
    Anchor->localPosition = { 0.0f, 0.0f, 0.0f };
    // Comes last because DeleteElement works on the finished Obj_elements. One slot goes per
    // build: 21 recordings become 20, and slot 0 is the oldest.
    if (n > maxListed)
        DeleteElement (0);
}

void RecPanel_Scr::ClearSpisok()
{
    // Removes rows only; the slots stay in the settings, so the next InitSpisok can build the list
    // again.
    if (object().childCount() > 0)
        destroyRows();
}

void RecPanel_Scr::DeleteElement (int Num)
{
    auto& settings = engine().settings();
    // Read before the shift below overwrites this slot with its neighbour.
    const std::string stored = settings.getString (slots::nameKey (Num));
    // Only a plain file name in the private data folder names a file this list may delete; a
    // recording kept in a Music folder stays there and only leaves the list. And only a recording
    // of the recorder's own goes: a slot that names the settings store, the log or any other file
    // leaves the list, and the file stays.
    if (isPlainFileName (stored))
    {
        const auto file = engine().app().dataDir / stored;
        std::error_code ec;
        // symlink_status looks at the link itself, so a link to nowhere still counts as present
        // and gets a logged reason.
        if (std::filesystem::symlink_status (file, ec).type() != std::filesystem::file_type::not_found)
        {
            // The name is judged first, and the file is opened only when the name fits. Whatever
            // the outcome, including a failed removal, the slot still leaves the list.
            std::string why = isRecorderName (stored) ? whyNotOurRecording (file) : stored + " is not named as a recording";
            if (! why.empty())
                engine::log().warning ("recordings: slot " + std::to_string (Num) + " is ignored: " + why
                                       + "; the file is not deleted");
            else if (std::filesystem::remove (file, ec); ec)
                engine::log().error ("recordings: cannot delete " + file.string() + ": " + ec.message());
            else
                engine::log().info ("recordings: deleted " + file.string()
                                    + (Num == 0 && static_cast<int> (Obj_elements.size()) > maxListed
                                           ? " (the oldest recording, over " + std::to_string (maxListed) + " in the list)"
                                           : ""));
        }
    }
    // Moves later slots down by one; a missing name key marks the end. With a, b, c in slots 0 to
    // 2, deleting 1 copies c into slot 1, finds no slot 3 and removes the name of slot 2.
    for (int i = Num; i < slots::maxSlots; ++i)
    {
        if (! settings.hasKey (slots::nameKey (i + 1)))
        {
            settings.deleteKey (slots::nameKey (i));
            break;
        }
        settings.setString (slots::nameKey (i), settings.getString (slots::nameKey (i + 1)));
        settings.setString (slots::pathKey (i), settings.getString (slots::pathKey (i + 1)));
    }
    // The slots have shrunk by one, so the last row is the one without a name and is destroyed,
    // whichever recording was deleted. The rows before it get SetNum, which stops them and drops a
    // clip that no longer matches.
    for (std::size_t j = 0; j < Obj_elements.size(); ++j)
    {
        auto* row = Obj_elements[j];
        if (! settings.hasKey (slots::nameKey (static_cast<int> (j))))
        {
            row->destroy();
            Obj_elements.erase (Obj_elements.begin() + static_cast<std::ptrdiff_t> (j));
            // The erase has invalidated the position in the vector, and one deletion leaves just
            // one row over, so the loop ends here.
            break;
        }
        if (auto* element = row->getComponent<RecElement_Scr>())
            element->SetNum (static_cast<int> (j));
    }
    if (auto* g = grid != nullptr ? grid->getComponent<engine::ui::Grid>() : nullptr)
        g->setEnabled (true);
}
} // namespace recording
