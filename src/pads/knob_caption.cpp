/*
 * Turns the mode number of the first knob found into a text key and refreshes the localised
 * caption only when that number changes, so a steady mode costs one comparison per frame.
 */
#include "pads/knob_caption.h"

#include "pads/fill_amounter.h"
#include "pads/names.h"

#include "engine/core/engine.h"
#include "engine/ui/ui.h"

namespace pads
{
const char* KnobCaption::keyOf (int knobtype) noexcept
{
    switch (knobtype)
    {
        case 0: return "volume";
        case 1: return "pitch";
        case 2: return "pan";
        default: return "";
    }
}

void KnobCaption::start()
{
    for (auto* o : engine().findWithTag (tag::knobs))
        if ((knob = o->getComponent<FillAmounter>()) != nullptr)
            break;
    update();
}

void KnobCaption::update()
{
    // `shown` starts at -1, so mode 0 counts as a change the first time; without a knob the
    // caption is left alone.
    if (knob == nullptr || knob->knobtype == shown)
        return;
    shown = knob->knobtype;
    const char* key = keyOf (shown);
    if (*key == '\0')
        return;                           // a mode that edits nothing keeps the last caption
    if (auto* text = object().getComponent<engine::ui::LocalizedText>())
    {
        text->key = key;
        text->refresh();
    }
}
} // namespace pads
