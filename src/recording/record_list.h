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
    engine::SceneObject* theme_changer = nullptr;
    // The caption colour of the selected tab: the current skin's colour. Until the skin
    // switcher exists the screen sets it.
    engine::Colour C_skin { 1.0f, 0.55f, 0.1f, 1.0f };

    // Selects the tab this component sits on.
    void Starter();

    void start() override;
    void onPress (bool pressed) override;
};
} // namespace recording
