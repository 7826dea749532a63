// The mark-and-sweep collection of the string pool.
//
// Roots: the globals of every live script whose gcDirty flag is set (any global slot and every element
// of array globals that holds the address of an allocated pool block, whatever the declared type: a
// string can reach an object-typed global through the implicit string-to-object conversion), plus the
// machine's stack below its top and the return register, so that a collection started from native code
// while a script runs keeps that script's temporaries.
//
// A script that marks nothing has its flag cleared and is skipped until it runs again, is cloned, has a
// global set by the host, or has a global read or written through a reference from another script (the
// interpreter marks the owner dirty on every global access).
#pragma once

#include <cstdint>

namespace ossel {

class CVirtualMachine;

// Collects and returns the number of free blocks afterwards. No script may run and nothing may
// allocate from the pool while it runs.
std::int32_t CollectGarbage(CVirtualMachine* vm);
// Collects only when fewer than 3,000 blocks are free.
void CollectGarbageIfLow(CVirtualMachine* vm);

}  // namespace ossel
