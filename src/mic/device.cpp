/*
 * Queries the engine's device list on each call and keeps nothing, so both recorders make the same
 * choice.
 */
#include "mic/device.h"

#include "mic/names.h"

#include "engine/audio/audio.h"
#include "engine/core/log.h"

namespace mic
{
std::optional<std::string> firstMicrophone()
{
    const auto devices = engine::audio::Microphone::devices();
    if (devices.empty())
    {
        engine::log().info (text::noMicrophone);
        return std::nullopt;
    }
    return devices.front();
}
} // namespace mic
