/*
 * Replaces the program's global operator new and delete with malloc and free, and adds to one
 * shared atomic total for each allocation made on a thread that has switched its own flag on.
 */
#include "alloc_count.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
thread_local bool countHere = false;
std::atomic<int> counted { 0 };
} // namespace

namespace rectest
{
void countAllocationsOnThisThread (bool on)
{
    if (on)
        counted = 0;
    countHere = on;
}
int allocationsCounted() { return counted.load(); }
} // namespace rectest

void* operator new (std::size_t n)
{
    if (countHere)
        counted.fetch_add (1);
    // malloc may return null for size 0, which operator new must not do.
    if (void* p = std::malloc (n == 0 ? 1 : n))
        return p;
    throw std::bad_alloc();
}
void* operator new[] (std::size_t n) { return operator new (n); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
