#pragma once
// Counts the allocations made by one thread while counting is on (the global operator new of the
// test program is replaced in alloc_count.cpp).
namespace rectest
{
void countAllocationsOnThisThread (bool on);
int allocationsCounted();       // since counting was last turned on, on any counting thread
} // namespace rectest
