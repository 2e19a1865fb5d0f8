/*
 * Builds clips and copies samples out of them, and maps mixer groups to names and low-passed
 * twins. A clip holds shared pointers to its samples or its stream source, so renaming one makes a
 * new object over the same data. The group functions keep no state and rest on one name table.
 */
#include "engine/audio/audio.h"
#include "engine/audio/rt/stream_reader.h"

#include <algorithm>
#include <cstring>

namespace engine::audio
{
Clip::Clip (std::shared_ptr<const std::vector<float>> d, int ch, int frequency, std::int64_t frames,
            std::string name, std::shared_ptr<const detail::StreamSource> streamSource)
    : data (std::move (d)), numChannels (ch), rate (frequency), numFrames (frames),
      clipName (std::move (name)), stream (std::move (streamSource))
{
}

std::shared_ptr<const Clip> Clip::fromSamples (std::vector<float> interleaved, int channels, int frequency, std::string name)
{
    if (channels < 1 || channels > 8 || frequency < 1000 || frequency > 384000)
    {
        // Resetting channels to 1 also keeps the division below from dividing by zero.
        interleaved.clear();
        channels = 1;
        frequency = 44100;
    }
    const auto frames = (std::int64_t) (interleaved.size() / (std::size_t) channels);
    // Seven floats in two channels make 3 frames, so the seventh float is cut off here.
    interleaved.resize ((std::size_t) frames * (std::size_t) channels);
    auto samples = std::make_shared<const std::vector<float>> (std::move (interleaved));
    return std::make_shared<const Clip> (std::move (samples), channels, frequency, frames, std::move (name), nullptr);
}

double Clip::lengthSeconds() const noexcept { return rate > 0 ? (double) numFrames / rate : 0.0; }

std::span<const float> Clip::samples() const noexcept
{
    if (data == nullptr)
        return {};
    return { data->data(), data->size() };
}

bool Clip::getData (std::span<float> out, std::int64_t offsetFrames) const
{
    if (stream != nullptr)
        return false;
    std::fill (out.begin(), out.end(), 0.0f);
    // A negative offset gives zeros and false; a clip without data gives zeros and true.
    if (data == nullptr || offsetFrames < 0)
        return offsetFrames >= 0;
    const auto first = (std::size_t) offsetFrames * (std::size_t) numChannels;
    if (first >= data->size())
        return true;
    // Counts are in floats, not frames: a stereo clip of 10 frames read from frame 8 starts at
    // float 16 and yields at most 4.
    const auto n = std::min (out.size(), data->size() - first);
    std::memcpy (out.data(), data->data() + first, n * sizeof (float));
    return true;
}

std::shared_ptr<const Clip> Clip::renamed (std::string newName) const
{
    return std::make_shared<const Clip> (data, numChannels, rate, numFrames, std::move (newName), stream);
}

//-------------------------------------------------------------------------------------------------
namespace
{
// The order must match enum Group, because indices are cast to groups and back.
constexpr const char* names[groupCount] = { "master", "main", "plain", "filter", "flanger", "echo",
                                            "plainLP", "filterLP", "flangerLP", "echoLP" };
}

std::optional<Group> groupFromName (std::string_view name) noexcept
{
    for (int i = 0; i < groupCount; ++i)
        if (name == names[i])
            return (Group) i;
    return std::nullopt;
}

// A value above the last group is held to the last name, which keeps the index inside the table.
const char* groupName (Group group) noexcept { return names[std::min<int> ((int) group, groupCount - 1)]; }

Group lowPassedTwin (Group g) noexcept
{
    switch (g)
    {
        case Group::plain: return Group::plainLP;
        case Group::filter: return Group::filterLP;
        case Group::flanger: return Group::flangerLP;
        case Group::echo: return Group::echoLP;
        default: return g;
    }
}
} // namespace engine::audio
