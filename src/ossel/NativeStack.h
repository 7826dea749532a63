// The floor of the running thread's native stack: the one bound that everything recursing on behalf of a
// script checks (a run of the machine, each level of the compiler's passes over a syntax tree), so that
// whatever a script nests or calls ends in the "stack overflow" error above the stack's true end, in
// every build, whatever its frames cost and however small the thread's stack.
#pragma once

#include <cstdint>

namespace ossel {

// The lowest address of this thread's native stack (which grows down) that new recursion may go on above:
// the stack's low end plus a reserve for the native work between two checks and for unwinding. Threads
// may have stacks of any size; the reserve is an eighth of it, at least 512 KiB, at most half of it.
// 1 when the thread's stack cannot be read.
std::uintptr_t FindStackFloor();

// Found at the first check on each thread (0: not yet). Constant-initialised, so a read from any file
// is a plain thread-local load.
extern constinit thread_local std::uintptr_t tStackFloor;

// Whether the native stack is too low for another level. The frame address, not a local's: a sanitizer
// may keep locals on a stack of its own.
inline bool NativeStackLow() {
    if (__builtin_expect(tStackFloor == 0, 0)) tStackFloor = FindStackFloor();
    return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)) < tStackFloor;
}

}  // namespace ossel
