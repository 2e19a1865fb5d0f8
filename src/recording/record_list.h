#pragma once
// RecordList: the "Records" / "Demos" tab switch of the recordings panel. It sits on both tab
// buttons; pressing one selects it: its grid shows, the other's hides, the tab's texture switch
// and caption colour follow. The "Demos" tab builds the demo list when it starts. Main thread.
#include "engine/core/object.h"

namespace recording
{
class RecordList final : public engine::Component
{
public:
    engine::SceneObject* reclist = nullptr;     // the recordings grid
    engine::SceneObject* demolist = nullptr;    // the demo grid
    engine::SceneObject* recs = nullptr;        // the "Records" tab
    engine::SceneObject* demos = nullptr;       // the "Demos" tab
    // The theme switcher ("UnscrollObjects"): the selected tab's caption takes its
    // `current_color`; without one, the orange theme's colour.
    engine::SceneObject* theme_changer = nullptr;

    // Selects the tab this component sits on.
    void Starter();
    // The caption colour of the selected tab: the theme's current colour.
    engine::Colour skinColour() const;

    void start() override;
    void onPress (bool pressed) override;
};
} // namespace recording
