#include "ossel/BlockPool.h"

#include <cstring>

#include "ossel/Exceptions.h"

namespace ossel {

CBlockPool::CBlockPool(std::int32_t blockSize, std::int32_t blockCount)
    : blockSize_(blockSize < static_cast<std::int32_t>(sizeof(FreeLink)) ? static_cast<std::int32_t>(sizeof(FreeLink))
                                                                         : blockSize),
      blockCount_(blockCount),
      freeCount_(blockCount),
      // Not zeroed: a block is cleared when it is handed out, and untouched pages cost nothing.
      blocks_(new unsigned char[static_cast<std::size_t>(blockSize_) * blockCount]),
      allocated_((static_cast<std::size_t>(blockCount) + 63) / 64, 0),
      marks_(allocated_.size(), 0) {}

void* CBlockPool::Allocate() {
    if (freeCount_ == 0) return nullptr;
    FreeLink* block;
    if (freeHead_) {
        block = freeHead_;
        freeHead_ = block->next;
    } else {
        // Blocks never used yet follow the freed ones, in address order: the same order a free list
        // linked through every block at start would give, without touching the whole pool up front.
        block = static_cast<FreeLink*>(BlockAt(neverUsed_++));
    }
    --freeCount_;
    if (UsedCount() > highWater_) highWater_ = UsedCount();
    auto index = static_cast<std::size_t>((reinterpret_cast<unsigned char*>(block) - blocks_.get()) / blockSize_);
    allocated_[index >> 6] |= std::uint64_t{1} << (index & 63);
    std::memset(block, 0, static_cast<std::size_t>(blockSize_));
    return block;
}

void* CBlockPool::AllocateOrThrow() {
    void* block = Allocate();
    if (!block) throw CScriptInternalError("VM heap full");
    return block;
}

std::int32_t CBlockPool::Free(void* block) {
    auto index = static_cast<std::int32_t>((static_cast<unsigned char*>(block) - blocks_.get()) / blockSize_);
    allocated_[static_cast<std::size_t>(index) >> 6] &= ~(std::uint64_t{1} << (index & 63));
    auto* link = static_cast<FreeLink*>(block);
    link->next = freeHead_;
    freeHead_ = link;
    ++freeCount_;
    return index;
}

std::int32_t CBlockPool::AllocatedIndexOf(const void* p) const {
    auto address = reinterpret_cast<std::uintptr_t>(p);
    auto base = reinterpret_cast<std::uintptr_t>(blocks_.get());
    if (address < base) return -1;
    std::uintptr_t offset = address - base;
    if (offset >= static_cast<std::uintptr_t>(blockSize_) * static_cast<std::uintptr_t>(blockCount_)) return -1;
    if (offset % static_cast<std::uintptr_t>(blockSize_) != 0) return -1;
    auto index = static_cast<std::int32_t>(offset / static_cast<std::uintptr_t>(blockSize_));
    return IsAllocated(index) ? index : -1;
}

}  // namespace ossel
