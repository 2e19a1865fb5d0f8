/*
 * Scrolls a panel vertically from a slider's value and makes a thumb follow the panel. Both
 * positions are measured from y0, which start must set before the slider's listener runs.
 */
#include "pads/vert_bar.h"

#include "engine/core/engine.h"
#include "engine/ui/ui.h"

#include <algorithm>
#include <cmath>

namespace pads
{
namespace ui = engine::ui;

namespace
{
float heightOf (const engine::SceneObject* o)
{
    if (o == nullptr)
        return 0.0f;
    auto* w = o->getComponent<ui::Widget>();
    return w != nullptr ? w->height() : 0.0f;
}
} // namespace

void VertBar::start()
{
    if (panel != nullptr)
        y0 = panel->localPosition.y + 0.12f * heightOf (&object());
    if (auto* slider = object().getComponent<ui::Slider>())
        slider->onChange.add ([this] { goBar(); }, this);
    // Runs shortly after start, once the listener is in place, to put the slider at 0.
    engine().invoke (0.01, [this] { invoker(); }, &object());
}

void VertBar::invoker()
{
    if (auto* slider = object().getComponent<ui::Slider>())
        slider->setValue (0.0f);
}

void VertBar::goBar()
{
    auto* slider = object().getComponent<ui::Slider>();
    if (panel == nullptr || slider == nullptr)
        return;
    // A full slider lifts the panel by a quarter of its height: 100 units for a height of 400.
    panel->localPosition = { 0.0f, y0 + slider->value() * 0.5f * heightOf (panel) * 0.5f, 0.0f };
}

void VertBar::update()
{
    if (panel == nullptr || thumb == nullptr)
        return;
    const float half = std::floor ((float) (int) heightOf (&object()) / 2.0f);
    // The thumb copies the panel's offset from y0, held within half this object's height; a height
    // of 45 allows -22 to 22.
    thumb->localPosition = { 0.0f, std::clamp (panel->localPosition.y - y0, -half, half), 0.0f };
}
} // namespace pads
