// The memory of projectiles: blocks kept for reuse, one list per size class. Only the memory is reused:
// every shell is constructed and destroyed in full, and a block comes back only when the last holder of
// its shell (a list, a grid cell, a script's reference) has let it go.

#include <cstddef>

#include "actors/GameObjects.h"
#include "core/KeptBlocks.h"

namespace {

constexpr std::size_t kGrain = 64;
constexpr std::size_t kLargestKept = 8192;
// More shells than this in flight at once take the rest from the heap.
constexpr std::size_t kKeptPerSize = 128;

// Never destroyed: a shell deleted during the process's exit still finds its list, and kept blocks stay
// reachable to the very end, where the leak check looks.
CKeptBlocks& KeptProjectileBlocks() {
    static CKeptBlocks& kept = *new CKeptBlocks(kGrain, kLargestKept, kKeptPerSize);
    return kept;
}

}  // namespace

void* CProjectile::operator new(std::size_t size) { return KeptProjectileBlocks().Take(size); }

void CProjectile::operator delete(void* block, std::size_t size) noexcept { KeptProjectileBlocks().Give(block, size); }

void CProjectile::ReleaseKeptStorage() noexcept { KeptProjectileBlocks().Release(); }

std::size_t CProjectile::KeptStorageCount() { return KeptProjectileBlocks().KeptCount(); }
