#include "render/SlabStore.h"

#include <sys/mman.h>

#include <bit>
#include <new>

#include "core/Check.h"

#if defined(__SANITIZE_ADDRESS__)
#define SKERROW_SLAB_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SKERROW_SLAB_ASAN 1
#endif
#endif

#ifdef SKERROW_SLAB_ASAN
#include <sanitizer/asan_interface.h>
// A slot that is not handed out is poisoned, so that a use after Give is caught as it would be on the heap.
#define SLAB_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define SLAB_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define SLAB_POISON(p, n) ((void)(p), (void)(n))
#define SLAB_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace {

constexpr std::size_t kAlign = alignof(std::max_align_t);

constexpr std::size_t RoundUp(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }

}  // namespace

CSlabStore::CSlabStore(std::size_t slotSize, std::size_t slabBytes)
    : slotSize_(RoundUp(slotSize < sizeof(TFreeSlot) ? sizeof(TFreeSlot) : slotSize, kAlign)),
      slabBytes_(slabBytes),
      firstSlot_(RoundUp(sizeof(TSlab), kAlign)),
      slotsPerSlab_(slabBytes > firstSlot_ ? (slabBytes - firstSlot_) / slotSize_ : 0) {
    // Slots are found from their slab by masking the address: the slab size must be a power of two.
    (SOFT_CHECK_SITE(REPORT_CRITICAL, std::has_single_bit(slabBytes) && slotsPerSlab_ >= 4,
                     "std::has_single_bit(slabBytes) && slotsPerSlab_ >= 4", "slabstore")
     << "slabs of " << slabBytes << " bytes for slots of " << slotSize_)
        .Verify();
}

CSlabStore::~CSlabStore() {
    // Slabs with live slots are left alone: their objects may still be in use by whoever outlives the store.
    while (TSlab* slab = spare_) {
        spare_ = slab->next;
        SLAB_UNPOISON(SlotAt(slab, 0), slotsPerSlab_ * slotSize_);
        slab->~TSlab();
        ::operator delete(static_cast<void*>(slab), std::align_val_t(slabBytes_));
    }
}

CSlabStore::TSlab* CSlabStore::SlabOf(void* slot) const {
    return reinterpret_cast<TSlab*>(reinterpret_cast<std::uintptr_t>(slot) & ~(slabBytes_ - 1));
}

std::byte* CSlabStore::SlotAt(TSlab* slab, std::size_t index) const {
    return reinterpret_cast<std::byte*>(slab) + firstSlot_ + index * slotSize_;
}

void CSlabStore::List(TSlab* slab) {
    slab->prev = nullptr;
    slab->next = roomy_;
    if (roomy_) roomy_->prev = slab;
    roomy_ = slab;
    slab->listed = true;
}

void CSlabStore::Unlist(TSlab* slab) {
    if (slab->prev) slab->prev->next = slab->next;
    if (slab->next) slab->next->prev = slab->prev;
    if (roomy_ == slab) roomy_ = slab->next;
    slab->prev = slab->next = nullptr;
    slab->listed = false;
}

CSlabStore::TSlab* CSlabStore::NewSlab() {
    if (TSlab* slab = spare_) {
        spare_ = slab->next;
        slab->next = nullptr;
        return slab;
    }
    void* memory = ::operator new(slabBytes_, std::align_val_t(slabBytes_));
    // A fresh page costs the system a fault and a clear on first touch, and a load fills whole slabs at
    // once: where the system offers large pages, a slab of a large page's size and alignment is one fault
    // instead of hundreds. Without them the advice is refused and nothing changes.
    (void)madvise(memory, slabBytes_, MADV_HUGEPAGE);
    auto* slab = new (memory) TSlab();
    SLAB_POISON(SlotAt(slab, 0), slotsPerSlab_ * slotSize_);
    ++slabs_;
    return slab;
}

void* CSlabStore::Take() {
    std::lock_guard<std::mutex> hold(lock_);
    TSlab* slab = roomy_;
    if (!slab) {
        slab = NewSlab();
        List(slab);
    }
    std::byte* slot = nullptr;
    if (TFreeSlot* free = slab->free) {
        SLAB_UNPOISON(free, slotSize_);
        slab->free = free->next;
        slot = reinterpret_cast<std::byte*>(free);
    } else {
        slot = SlotAt(slab, slab->carved++);
        SLAB_UNPOISON(slot, slotSize_);
    }
    ++slab->live;
    ++live_;
    if (!slab->free && slab->carved == slotsPerSlab_) Unlist(slab);
    return slot;
}

void CSlabStore::Give(void* slot) noexcept {
    if (!slot) return;
    std::lock_guard<std::mutex> hold(lock_);
    TSlab* slab = SlabOf(slot);
    --slab->live;
    --live_;
    if (slab->live == 0) {
        // The last object of the slab went: it waits, empty, for the next load. Slots are carved in order
        // again, so that the next load's objects lie side by side once more.
        if (slab->listed) Unlist(slab);
        slab->free = nullptr;
        slab->carved = 0;
        SLAB_POISON(SlotAt(slab, 0), slotsPerSlab_ * slotSize_);
        slab->next = spare_;
        spare_ = slab;
        return;
    }
    auto* free = static_cast<TFreeSlot*>(slot);
    free->next = slab->free;
    slab->free = free;
    SLAB_POISON(slot, slotSize_);
    if (!slab->listed) List(slab);
}

std::size_t CSlabStore::LiveSlots() const {
    std::lock_guard<std::mutex> hold(lock_);
    return live_;
}

std::size_t CSlabStore::SlabCount() const {
    std::lock_guard<std::mutex> hold(lock_);
    return slabs_;
}
