#pragma once
#include <atomic>

namespace rtcount
{
struct Counts
{
    long allocations, locks, writes;
    bool operator== (const Counts&) const = default;
};
// Calls made so far on the audio thread (inside the render callback).
Counts now();
} // namespace rtcount
