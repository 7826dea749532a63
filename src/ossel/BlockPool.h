// Fixed pool of equal blocks from which the virtual machine takes every run-time string object.
// Allocation pops the free list (constant time); the collector frees unreachable blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace ossel {

class CBlockPool {
public:
    static constexpr std::int32_t kDefaultBlockCount = 65536;

    CBlockPool(std::int32_t blockSize, std::int32_t blockCount = kDefaultBlockCount);
    CBlockPool(const CBlockPool&) = delete;
    CBlockPool& operator=(const CBlockPool&) = delete;

    // Null when every block is in use.
    void* Allocate();
    // Throws CScriptInternalError "VM heap full" when every block is in use.
    void* AllocateOrThrow();
    // Returns the block's index. The block must be allocated.
    std::int32_t Free(void* block);

    // The index of the allocated block starting exactly at p, or -1 (any other address, a free block,
    // or an address outside the pool). Conservative root scans rely on this test.
    std::int32_t AllocatedIndexOf(const void* p) const;
    bool IsAllocated(std::int32_t index) const {
        return (allocated_[static_cast<std::size_t>(index) >> 6] >> (index & 63)) & 1;
    }
    void* BlockAt(std::int32_t index) const { return blocks_.get() + static_cast<std::size_t>(index) * blockSize_; }

    std::int32_t BlockSize() const { return blockSize_; }
    std::int32_t BlockCount() const { return blockCount_; }
    std::int32_t FreeCount() const { return freeCount_; }
    std::int32_t UsedCount() const { return blockCount_ - freeCount_; }
    std::int32_t HighWater() const { return highWater_; }
    // Allocated-block bitmap, one bit per block in ascending index order (for the sweep).
    const std::vector<std::uint64_t>& AllocatedBits() const { return allocated_; }
    // The collector's mark bitmap, as long as AllocatedBits, kept from one collection to the next so that
    // a collection allocates nothing; its contents belong to the collection that runs.
    std::vector<std::uint64_t>& MarkBits() { return marks_; }

private:
    struct FreeLink {
        FreeLink* next;
    };

    std::int32_t blockSize_;
    std::int32_t blockCount_;
    std::int32_t freeCount_;
    FreeLink* freeHead_ = nullptr;  // freed blocks, last freed first
    std::int32_t neverUsed_ = 0;    // blocks from here on have never been handed out
    std::unique_ptr<unsigned char[]> blocks_;
    // Replaces a linked list of allocated indices: a set bit per allocated block gives the same
    // ascending walk without the linear insertion.
    std::vector<std::uint64_t> allocated_;
    std::vector<std::uint64_t> marks_;
    std::int32_t highWater_ = 0;
};

}  // namespace ossel
