/*
 * Replaces every global operator new and delete form with versions that keep process-wide
 * counters. Every new form goes through Allocate. Allocate counts the call and the requested
 * bytes, and may print a stack trace. It then takes memory from malloc, or from posix_memalign for
 * over-aligned requests, and adds the block's usable size to a live total that drives the peak.
 * Every delete form goes through Free, which subtracts that same usable size before calling free.
 * The bench functions only read or reset these atomics, and a trace prints only while the tracing
 * switch is on and the countdown is still positive.
 */
#include "CountingAllocator.h"

#include <execinfo.h>
#include <malloc.h>
#include <pthread.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <new>

namespace {

std::atomic<std::uint64_t> gAllocations{0};
std::atomic<std::uint64_t> gBytes{0};
// Counts usable bytes, allocator rounding included. It is signed, and the getters clamp negative
// values to zero.
std::atomic<std::int64_t> gLive{0};
std::atomic<std::int64_t> gPeak{0};
// Each allocation made while tracing is on takes one from this, even below zero. Only a positive
// value before the decrement prints.
std::atomic<int> gTraceLeft{0};
std::atomic<bool> gTracing{false};
thread_local bool tInTrace = false;  // backtrace may allocate on its first call

void Trace(std::size_t size) {
    // The per-thread guard stops allocations made by backtrace or fprintf from recursing into
    // Trace. Other threads are not blocked.
    if (!gTracing.load(std::memory_order_relaxed) || tInTrace) return;
    // With a count of 2, the values 2 and 1 print, and 0 and below return.
    if (gTraceLeft.fetch_sub(1) <= 0) return;
    tInTrace = true;
    void* frames[24];
    const int depth = backtrace(frames, 24);
    std::fprintf(stderr, "-- %zu bytes on thread %lu\n", size, static_cast<unsigned long>(pthread_self()));
    // Descriptor 2 is standard error, and this writes the symbols straight there without building
    // a string array.
    backtrace_symbols_fd(frames, depth, 2);
    tInTrace = false;
}

void* Allocate(std::size_t size, std::size_t alignment) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    gBytes.fetch_add(size, std::memory_order_relaxed);
    Trace(size);
    void* p = nullptr;
    // Plain forms pass 0, which lands here. An alignment such as 64 exceeds max_align_t and takes
    // posix_memalign.
    if (alignment <= alignof(std::max_align_t)) {
        // A zero-byte request becomes one byte, so that each call still returns a distinct
        // non-null block.
        p = std::malloc(size == 0 ? 1 : size);
    } else if (posix_memalign(&p, alignment, size == 0 ? 1 : size) != 0) {
        p = nullptr;
    }
    // By now the call and its bytes are already counted. A failed request shows in HeapCounts but
    // never in the live total.
    if (!p) throw std::bad_alloc();
    // The usable size can exceed the request, and Free subtracts the same figure for the same
    // block.
    const auto held = static_cast<std::int64_t>(malloc_usable_size(p));
    const std::int64_t live = gLive.fetch_add(held, std::memory_order_relaxed) + held;
    std::int64_t peak = gPeak.load(std::memory_order_relaxed);
    // On failure, compare_exchange_weak reloads peak, and the loop stops once the stored peak is
    // at least live. Threads reaching 100 and 120 leave 120.
    while (live > peak && !gPeak.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {}
    return p;
}

// Both malloc and posix_memalign blocks are released with free, so all delete forms share this
// path.
void Free(void* p) noexcept {
    if (!p) return;
    gLive.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
    std::free(p);
}

// Turns the bad_alloc from Allocate into the null return that the nothrow forms promise.
void* AllocateNoThrow(std::size_t size, std::size_t alignment) noexcept {
    try {
        return Allocate(size, alignment);
    } catch (...) {
        return nullptr;
    }
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size, 0); }
void* operator new[](std::size_t size) { return Allocate(size, 0); }
void* operator new(std::size_t size, std::align_val_t a) { return Allocate(size, static_cast<std::size_t>(a)); }
void* operator new[](std::size_t size, std::align_val_t a) { return Allocate(size, static_cast<std::size_t>(a)); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return AllocateNoThrow(size, 0); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return AllocateNoThrow(size, 0); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return AllocateNoThrow(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return AllocateNoThrow(size, static_cast<std::size_t>(a));
}
// The size and alignment arguments of the sized and aligned deletes are not needed, because Free
// reads the size from the block.
void operator delete(void* p) noexcept { Free(p); }
void operator delete[](void* p) noexcept { Free(p); }
void operator delete(void* p, std::size_t) noexcept { Free(p); }
void operator delete[](void* p, std::size_t) noexcept { Free(p); }
void operator delete(void* p, std::align_val_t) noexcept { Free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { Free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { Free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { Free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Free(p); }

namespace bench {

// The two counters are loaded separately, so under concurrent allocation they need not come from
// the same instant.
THeapCounts HeapCounts() { return {gAllocations.load(), gBytes.load()}; }
std::uint64_t LiveHeapBytes() { return static_cast<std::uint64_t>(std::max<std::int64_t>(gLive.load(), 0)); }
std::uint64_t PeakHeapBytes() { return static_cast<std::uint64_t>(std::max<std::int64_t>(gPeak.load(), 0)); }
// Live bytes held at reset become the new floor, so the next peak is the highest live total
// reached since this call.
void ResetPeakHeap() { gPeak.store(gLive.load()); }
// This only arms the countdown, and nothing prints until SetAllocationTracing(true).
void TraceAllocations(int count) { gTraceLeft.store(count); }
void SetAllocationTracing(bool on) { gTracing.store(on); }

}  // namespace bench
