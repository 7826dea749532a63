#pragma once

// Storage for many objects of one size that are made together and mostly go together (the patches of a
// terrain): slabs of equal slots, filled in order, so that a load's objects lie side by side and cost the
// heap one request per slab instead of one per object. A freed slot is reused by the next request; a slab
// whose last object goes is kept empty for the next load, so the store holds the most slabs it ever
// needed at once: a level's next load finds its memory ready instead of asking the system for fresh pages,
// which costs far more than the objects' own set-up.
//
// Safe to use from several threads (one lock); the objects' own life is the caller's.

#include <cstddef>
#include <cstdint>
#include <mutex>

class CSlabStore {
public:
    // Slots of `slotSize` bytes (rounded up to the alignment of any object), slabs of `slabBytes` (a power
    // of two, large enough for a few slots), each aligned to its size and advised to the system as a
    // candidate for large pages.
    CSlabStore(std::size_t slotSize, std::size_t slabBytes);
    ~CSlabStore();
    CSlabStore(const CSlabStore&) = delete;
    CSlabStore& operator=(const CSlabStore&) = delete;

    // A slot of slotSize bytes; throws std::bad_alloc when the heap has no room for a new slab.
    void* Take();
    // Gives back a slot that Take handed out.
    void Give(void* slot) noexcept;

    std::size_t SlotSize() const { return slotSize_; }
    std::size_t SlotsPerSlab() const { return slotsPerSlab_; }
    // Slots handed out and not given back; slabs held (the empty ones included).
    std::size_t LiveSlots() const;
    std::size_t SlabCount() const;

private:
    struct TFreeSlot {
        TFreeSlot* next;
    };
    struct TSlab {
        TSlab* prev = nullptr;  // links of the list of slabs with a free slot
        TSlab* next = nullptr;
        TFreeSlot* free = nullptr;  // given-back slots, last given first
        std::size_t live = 0;
        std::size_t carved = 0;  // slots from here on were never handed out
        bool listed = false;
    };

    TSlab* SlabOf(void* slot) const;
    std::byte* SlotAt(TSlab* slab, std::size_t index) const;
    void List(TSlab* slab);
    void Unlist(TSlab* slab);
    TSlab* NewSlab();

    const std::size_t slotSize_;
    const std::size_t slabBytes_;
    const std::size_t firstSlot_;  // offset of slot 0 within a slab, past its header
    const std::size_t slotsPerSlab_;
    mutable std::mutex lock_;
    TSlab* roomy_ = nullptr;  // slabs with a free slot, the most recently listed first
    TSlab* spare_ = nullptr;  // empty slabs kept for the next load, linked through next
    std::size_t live_ = 0;
    std::size_t slabs_ = 0;
};
