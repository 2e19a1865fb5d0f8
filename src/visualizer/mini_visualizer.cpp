/*
 * Moves the right anchor of the "Up" sprite to the played share of the clip; awake caches the row
 * object and the names, while the pad and its voice are looked up afresh each step.
 */
#include "visualizer/mini_visualizer.h"

#include "pads/voice.h"

#include "engine/audio/audio.h"
#include "engine/ui/ui.h"

#include <algorithm>

namespace visualizer
{
double MiniVisualizer::progress (double position, double length)
{
    // Written as a negation so that a NaN length is refused along with zero and negative ones.
    if (! (length > 0.0))
        return -1.0;
    return std::clamp (position / length, 0.0, 1.0);
}

void MiniVisualizer::awake()
{
    Obj_up = object().find ("Up");
    auto* pad = object().parent();
    parent = pad != nullptr ? pad->name() : std::string();
    Obj_parent = pad != nullptr ? pad->parent() : nullptr;
    auto* pra = Obj_parent != nullptr ? Obj_parent->parent() : nullptr;
    praParent = pra != nullptr ? pra->name() : std::string();
}

void MiniVisualizer::fixedUpdate()
{
    auto* pad = object().parent();
    if (pad == nullptr || Obj_up == nullptr)
        return;
    auto* v = pads::voiceOf (*pad);
    if (v == nullptr && Obj_parent != nullptr)
        v = pads::voiceOf (*Obj_parent);
    if (v == nullptr || v->clip() == nullptr || v->clip()->frequency() <= 0)
        return;
    // The cast keeps the fraction: 66150 frames at 44100 Hz make 1.5 s, so position 0.75 gives a
    // half-full bar.
    const double share = progress (v->position(), (double) v->clip()->frames() / v->clip()->frequency());
    if (share < 0.0)
        return;
    if (auto* w = Obj_up->getComponent<engine::ui::Sprite>())
        w->setAnchorRelative (engine::ui::Edge::right, (float) share);
}
} // namespace visualizer
