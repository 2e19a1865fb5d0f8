#pragma once
// RecPanel_Scr: the recordings list. It builds one row per recording slot (newest first, at
// most 20: a rebuild with more removes the oldest), deletes and renumbers rows, and destroys them
// when the panel closes. It sits on the scroll view "SpisokPanel"; its first child (the grid
// "gridRecs") is the container of the rows. Main thread only.
#include "engine/core/object.h"
#include "engine/ui/ui.h"

#include <functional>
#include <memory>
#include <vector>

namespace recording
{
inline constexpr int maxListed = 20;

// A row template: creates a row object (with a RecElement_Scr) as a root of the current screen.
using RowTemplate = std::function<engine::SceneObject& (engine::Engine&)>;

// A stored name is deleted from the data folder only when it is a plain file name there.
bool isPlainFileName (const std::string& name);

class RecPanel_Scr final : public engine::Component
{
public:
    engine::SceneObject* Anchor = nullptr;              // container of the rows (the first child)
    engine::SceneObject* grid = nullptr;                // carries the Grid
    RowTemplate Prefab_element;
    engine::SceneObject* archorer = nullptr;            // its widget width sets the row width
    std::shared_ptr<engine::ui::Texture> current_slide; // slider track texture of the current skin
    std::vector<engine::SceneObject*> Obj_elements;     // rows in slot order

    void InitSpisok();
    void ClearSpisok();
    void DeleteElement (int Num);

private:
    void destroyRows();
};
} // namespace recording
