#include "pads/loading_script.h"

#include "pads/fill_amounter.h"
#include "pads/names.h"

#include "engine/core/engine.h"

namespace pads
{
void LoadingScript::awake()
{
    // The knobs read their keys when they start; on the very first run the keys must exist by
    // then, so they are written as soon as the screen is built, before anything starts.
    writeFirstRunDefaults();
}

void LoadingScript::startup()
{
    writeFirstRunDefaults();
    UpdateControls (0);
}

void LoadingScript::Reset()
{
    writeDefaults();
    UpdateControls (0);
}

void LoadingScript::UpdateControls (int type)
{
    for (auto* o : engine().findWithTag (tag::knobs))
        if (auto* knob = o->getComponent<FillAmounter>())
            knob->knobtype = type;
}

void LoadingScript::writeFirstRunDefaults()
{
    auto& s = engine().settings();
    if (s.getInt (key::firstSettings) == 1)
        return;
    writeDefaults();
    s.setInt (key::firstSettings, 1);
}

void LoadingScript::writeDefaults()
{
    auto& s = engine().settings();
    for (auto* row : engine().findWithTag (tag::rows))
        for (std::size_t i = 0; i < 4; ++i)
            if (auto* pad = row->child (i))
            {
                s.setFloat (key::volume (pad->name()), 1.0f);
                s.setFloat (key::pitch (pad->name()), 1.0f);
                s.setFloat (key::pan (pad->name()), 0.0f);
            }
}
} // namespace pads
