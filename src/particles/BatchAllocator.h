#pragma once

// Fixed-size slot allocator for particle records: slots come in batches, and each batch threads a free
// list through its free slots (the first pointer-sized bytes of a free slot link the next one).

#include <cstddef>
#include <memory>
#include <vector>

namespace Particle {

class BatchAllocator {
public:
    static constexpr int kDefaultSlotsPerBatch = 1500;
    static constexpr int kDefaultMinimumBatchCount = 1;

    // slotSize is the size of the record the slots hold; it is rounded up so that every slot can hold the
    // free-list link and stays pointer-aligned.
    explicit BatchAllocator(std::size_t slotSize, int slotsPerBatch = kDefaultSlotsPerBatch,
                            int minimumBatchCount = kDefaultMinimumBatchCount);
    ~BatchAllocator();
    BatchAllocator(const BatchAllocator&) = delete;
    BatchAllocator& operator=(const BatchAllocator&) = delete;

    // A free slot of the oldest batch that has one; a new batch when every batch is full.
    void* Allocate();
    // Returns a slot handed out by Allocate. A pointer that no batch holds is reported and ignored. A batch
    // whose every slot is free again is deleted while more than the minimum number of batches exist.
    void Free(void* slot);

    std::size_t SlotSize() const { return slotSize_; }
    int SlotsPerBatch() const { return slotsPerBatch_; }
    std::size_t BatchCount() const { return batches_.size(); }
    int FreeCount(std::size_t batch) const { return batches_[batch]->numFree; }
    // First slot of a batch, in list order (oldest first).
    const void* BatchBegin(std::size_t batch) const { return batches_[batch]->slots.get(); }

private:
    // The free list of a batch is its freed slots (last freed first) followed by the slots never handed
    // out, in address order. The second part is not linked: `untouched` counts the slots from the start
    // that have ever been handed out, so a new batch costs no pass over its memory.
    struct Batch {
        std::unique_ptr<std::byte[]> slots;
        std::byte* freeHead = nullptr;  // first freed slot, null when none
        int untouched = 0;              // slots [untouched, capacity) were never handed out
        int numFree = 0;
        int capacity = 0;
        std::size_t position = 0;  // index in batches_
        bool HasFree() const { return freeHead != nullptr || untouched < capacity; }
    };

    Batch* NewBatch();
    Batch* FindBatch(const std::byte* slot) const;
    void DeleteBatch(Batch* batch);

    std::size_t slotSize_;
    int slotsPerBatch_;
    int minimumBatchCount_;
    std::vector<std::unique_ptr<Batch>> batches_;  // oldest first
    std::vector<Batch*> byAddress_;                // the same batches sorted by their first slot
    std::size_t firstWithFree_ = 0;                // every batch before this index is full
};

}  // namespace Particle
