#pragma once
// Building UI at run time. `UserInterfaceTemplate` is a toolbox component: it creates labels,
// plain widgets, sprites from its atlas, sliders, buttons and drop-down lists as new children of
// a parent object, each placed by an anchor on its parent. `UnAnchorer` makes the widgets of
// large screen areas apply their anchors only when they are enabled again, one second after the
// screen starts, so that they stop being laid out in every frame. `WidthHeihtgMin` only links two
// objects. Main thread only.
#include "engine/core/object.h"
#include "engine/ui/ui.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace shell
{
class UserInterfaceTemplate final : public engine::Component
{
public:
    std::shared_ptr<engine::ui::Atlas> _Atlas;      // sprites and drop-down lists take their art here
    std::string _Font = "DejaVu Sans";              // labels and drop-down lists use this font

    // Gives the object a touch area (unless it has one) and a button whose click makes its
    // colours white, joins the analytics hook and logs "<name> pressed".
    engine::ui::Button& AddButton (engine::SceneObject& _Obj);
    // A box touch area over the object's widget, resized with it.
    engine::ui::TouchArea& AddBoxCollider (engine::SceneObject& _Obj);

    // A label filling the parent (font size 100, shrunk to fit), one depth above it.
    engine::SceneObject& CreateLabel (engine::SceneObject& parent, const std::string& name, const std::string& text);
    // A label on an existing object, one depth above the object's widget. An object that has a
    // widget of another kind gets the label on a new child "Label" that fills it.
    engine::ui::Label& AddLabel (engine::SceneObject& widget, const std::string& text);

    // A plain widget of the parent's size and depth (or of the given size), kept on the parent's
    // centre by an anchor that runs every frame.
    engine::SceneObject& CreateWidget (engine::SceneObject& parent, const std::string& name);
    engine::SceneObject& CreateWidget (engine::SceneObject& parent, const std::string& name, float width, float height);

    // A sprite of the atlas at its own size (or the given size), one depth above the parent. A
    // sprite the atlas lacks leaves the widget without one and logs a warning naming the object.
    engine::SceneObject& CreateSprite (engine::SceneObject& parent, const std::string& name, const std::string& sprite);
    engine::SceneObject& CreateSprite (engine::SceneObject& parent, const std::string& name, const std::string& sprite,
                                       float width, float height);
    // A sprite whose width (isBasedOnWidth) or height (isBasedOnHeight) is `size`, the other side
    // following the sprite's aspect. Both flags equal is a mistake of the caller: a warning.
    engine::SceneObject& CreateSprite (engine::SceneObject& parent, const std::string& name, const std::string& sprite,
                                       bool isBasedOnWidth, bool isBasedOnHeight, float size);

    // A slider: the back sprite with a thumb "Thumb" (as high as the back, touchable, not
    // anchored) and a foreground "Foreground" (a sprite, or a plain widget when
    // `foregroundSprite` is empty) under it. Each change logs "<name>'s value was changed to v".
    // Returns the back.
    engine::SceneObject& CreateSlider (engine::SceneObject& parent, const std::string& name, const std::string& backSprite,
                                       const std::string& thumbSprite, const std::string& foregroundSprite,
                                       bool isBasedOnWidth, bool isBasedOnHeight, float size,
                                       engine::ui::BarDirection direction, float startingValue);

    // A drop-down list with the options in order (and a touch area, so that it can be opened).
    engine::ui::DropDown& AddPopupList (engine::SceneObject& _Obj, const std::vector<std::string>& Options);

    // The offsets of the object's anchor component (a warning when it has none).
    void SetAnchors (engine::SceneObject& _Obj, float pixelX, float pixelY, float relativeX, float relativeY);

private:
    engine::ui::Sprite& makeSprite (engine::SceneObject& o, const std::string& sprite);
};

class UnAnchorer final : public engine::Component
{
public:
    // Elements 0 and 1 get every widget below them switched; each element of FirstChildMassive
    // gets only its direct children's widgets switched. Missing elements are skipped.
    std::vector<engine::SceneObject*> Massive;
    std::vector<engine::SceneObject*> FirstChildMassive;
    bool on = true;                         // true until the switch has run
    std::int32_t j = 0;                     // objects visited

    void start() override;                  // AnchorsOff() one second later
    void AnchorsOff();
    void OnAllChild (engine::SceneObject& h);
    void OnFirstChild (engine::SceneObject& h);
};

// Two object links and no behaviour.
class WidthHeihtgMin final : public engine::Component
{
public:
    engine::SceneObject* Obj_WH = nullptr;
    engine::SceneObject* Obj = nullptr;
};
} // namespace shell
