#pragma once
// What the crash child shares with the test that kills it: a file mapped into both, in which the
// child's audio thread notes after every block how many frames it has handed to the recorder's
// tap, and when. The test reads it after the kill.
#include <atomic>
#include <cstdint>

namespace rectest
{
struct CrashProgress
{
    static constexpr std::uint32_t entries = 1u << 14;    // about 87 s of 256-frame blocks at 48 kHz
    struct Entry
    {
        std::int64_t timeNs;            // CLOCK_MONOTONIC, after the tap returned
        std::uint64_t framesHanded;     // frames handed to the tap so far, in total
    };
    std::atomic<std::uint64_t> count;   // entries written so far (the newest is count - 1)
    Entry entry[entries];
};

// Frames are numbered from the child's start; each stereo frame carries its number:
// left = n % 16384, right = n / 16384, each half a step above the integer so that the recorder's
// truncating conversion returns it exactly.
inline float frameCode (std::uint64_t v) { return (static_cast<float> (v) + 0.5f) / 32767.0f; }
inline std::uint64_t frameNumber (std::int16_t left, std::int16_t right)
{
    return static_cast<std::uint64_t> (left) + 16384u * static_cast<std::uint64_t> (right);
}
} // namespace rectest
