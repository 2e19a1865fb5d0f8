#pragma once
// OwnSpisokCreate: the demo list on the grid "gridDemos". It fills the grid with one row per
// demo clip shipped with the app, using the recordings list's row template and row component;
// demo rows cannot be deleted. Nothing is persisted; each `Lets()` rebuilds the list. Main thread
// only.
#include "engine/audio/audio.h"
#include "engine/core/object.h"
#include "engine/ui/ui.h"
#include "recording/demo_list.h"
#include "recording/rec_panel_scr.h"

#include <memory>
#include <vector>

namespace tracks
{
class OwnSpisokCreate final : public engine::Component, public recording::DemoList
{
public:
    recording::RowTemplate Prefab_element;
    engine::SceneObject* RecordingPanel = nullptr;
    engine::SceneObject* anchorer = nullptr;            // its widget width sets the row width
    engine::SceneObject* Element = nullptr;             // the row created last
    std::shared_ptr<engine::ui::Texture> current_slide; // slider track texture of the current skin
    std::vector<engine::audio::ClipPtr> aclip;          // the demo clips, in list order

    // Rebuilds the list; does nothing unless the object is named "gridDemos".
    void Lets() override;

    // The rows built by the last Lets(), in order (they are also the object's children once the
    // old ones are gone at the end of the frame).
    const std::vector<engine::SceneObject*>& rows() const noexcept { return built; }

private:
    std::vector<engine::SceneObject*> built;
};
} // namespace tracks
