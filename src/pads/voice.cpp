/*
 * Looks up the voice of an object's AudioSource and adds a source only when the lookup finds none,
 * so repeated calls share one voice.
 */
#include "pads/voice.h"

namespace pads
{
engine::audio::Voice* voiceOf (const engine::SceneObject& object) noexcept
{
    auto* source = object.getComponent<engine::audio::AudioSource>();
    return source != nullptr ? &source->voice() : nullptr;
}

engine::audio::Voice& addVoice (engine::SceneObject& object)
{
    if (auto* v = voiceOf (object))
        return *v;
    return object.addComponent<engine::audio::AudioSource>().voice();
}
} // namespace pads
