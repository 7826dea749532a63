#pragma once

// A counting replacement of the global operator new and delete, compiled into the benchmarks that report
// heap use (CountingAllocator.cpp); the product has no such thing. Every thread's allocations count.

#include <cstddef>
#include <cstdint>

namespace bench {

struct THeapCounts {
    std::uint64_t allocations = 0;  // calls of operator new of every form
    std::uint64_t bytes = 0;        // bytes asked for by them
};

THeapCounts HeapCounts();
// Bytes held by live allocations, and the most held since the last ResetPeakHeap.
std::uint64_t LiveHeapBytes();
std::uint64_t PeakHeapBytes();
void ResetPeakHeap();

// Prints the call stack of each of the next `count` allocations to standard error while tracing is on
// (addresses resolve with addr2line against the program).
void TraceAllocations(int count);
void SetAllocationTracing(bool on);

}  // namespace bench
