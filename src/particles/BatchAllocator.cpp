/*
 * Hands out fixed-size slots from batches, keeping at least minimumBatchCount batches alive. Each
 * batch first gives out never-used slots in order, then reuses freed slots through a list threaded
 * through the free slots' own first bytes. batches_ holds the batches with each batch's index in
 * its position field, and firstWithFree_ marks where Allocate starts scanning. byAddress_ holds
 * the same batches sorted by slot address, so Free finds a pointer's batch by binary search. A
 * batch that Free leaves fully free is deleted while more than the minimum exist.
 */
#include "particles/BatchAllocator.h"

#include <algorithm>
#include <cstring>

#include "core/Check.h"

namespace Particle {
namespace {

// A free slot stores the next free slot's address in its first bytes; memcpy reads it without
// needing a pointer object there.
std::byte* NextOf(const std::byte* slot) {
    std::byte* next;
    std::memcpy(&next, slot, sizeof next);
    return next;
}

void SetNext(std::byte* slot, std::byte* next) { std::memcpy(slot, &next, sizeof next); }

// Slots must hold a free-list pointer, so size is raised to a pointer and rounded up to pointer
// alignment; with 8-byte pointers, 13 becomes 16 and 3 becomes 8.
std::size_t RoundSlotSize(std::size_t size) {
    constexpr std::size_t align = alignof(void*);
    size = std::max(size, sizeof(void*));
    return (size + align - 1) / align * align;
}

}  // namespace

BatchAllocator::BatchAllocator(std::size_t slotSize, int slotsPerBatch, int minimumBatchCount)
    : slotSize_(RoundSlotSize(slotSize)),
      slotsPerBatch_(std::max(1, slotsPerBatch)),
      minimumBatchCount_(std::max(1, minimumBatchCount)) {
    for (int i = 0; i < minimumBatchCount_; ++i) NewBatch();
}

BatchAllocator::~BatchAllocator() = default;

BatchAllocator::Batch* BatchAllocator::NewBatch() {
    auto batch = std::make_unique<Batch>();
    const int n = slotsPerBatch_;
    batch->slots = std::make_unique_for_overwrite<std::byte[]>(slotSize_ * static_cast<std::size_t>(n));
    batch->freeHead = nullptr;
    batch->untouched = 0;
    batch->numFree = n;
    batch->capacity = n;
    batch->position = batches_.size();
    Batch* raw = batch.get();
    batches_.push_back(std::move(batch));
    // upper_bound keeps byAddress_ sorted by slot start address.
    byAddress_.insert(std::upper_bound(byAddress_.begin(), byAddress_.end(), raw,
                                       [](const Batch* a, const Batch* b) { return a->slots.get() < b->slots.get(); }),
                      raw);
    return raw;
}

void* BatchAllocator::Allocate() {
    while (firstWithFree_ < batches_.size() && !batches_[firstWithFree_]->HasFree()) ++firstWithFree_;
    Batch* batch = firstWithFree_ < batches_.size() ? batches_[firstWithFree_].get() : NewBatch();
    SOFT_CHECK(REPORT_CRITICAL, batch->numFree > 0).Verify();
    std::byte* slot;
    if (batch->freeHead) {
        slot = batch->freeHead;
        batch->freeHead = NextOf(slot);
    } else {
        // With no freed slot, take the next never-used one: untouched 3 means offset 3 *
        // slotSize_.
        slot = batch->slots.get() + slotSize_ * static_cast<std::size_t>(batch->untouched++);
    }
    --batch->numFree;
    return slot;
}

BatchAllocator::Batch* BatchAllocator::FindBatch(const std::byte* slot) const {
    // The last batch whose first slot is at or below the pointer is the only one that can hold it.
    auto it = std::upper_bound(byAddress_.begin(), byAddress_.end(), slot,
                               [](const std::byte* p, const Batch* b) { return p < b->slots.get(); });
    if (it == byAddress_.begin()) return nullptr;
    Batch* batch = *(it - 1);
    const std::byte* begin = batch->slots.get();
    const std::size_t bytes = slotSize_ * static_cast<std::size_t>(batch->capacity);
    // Rejects pointers past this batch's last slot.
    if (static_cast<std::size_t>(slot - begin) >= bytes) return nullptr;
    return batch;
}

void BatchAllocator::Free(void* slot) {
    auto* bytes = static_cast<std::byte*>(slot);
    Batch* resultBatch = slot ? FindBatch(bytes) : nullptr;
    // A null pointer or one from no batch is reported and ignored.
    if (!SOFT_CHECK(REPORT_TRIVIAL, resultBatch != nullptr).Ok()) return;
    Batch* batch = resultBatch;
    SetNext(bytes, batch->freeHead);
    batch->freeHead = bytes;
    ++batch->numFree;
    firstWithFree_ = std::min(firstWithFree_, batch->position);
    if (batch->numFree == slotsPerBatch_ && batches_.size() > static_cast<std::size_t>(minimumBatchCount_)) {
        DeleteBatch(batch);
    }
}

void BatchAllocator::DeleteBatch(Batch* batch) {
    byAddress_.erase(std::find(byAddress_.begin(), byAddress_.end(), batch));
    const std::size_t position = batch->position;
    batches_.erase(batches_.begin() + static_cast<std::ptrdiff_t>(position));
    // Erasing shifts later batches down one index, so their positions are rewritten, and
    // firstWithFree_ is lowered to stay a valid scan start.
    for (std::size_t i = position; i < batches_.size(); ++i) batches_[i]->position = i;
    firstWithFree_ = std::min(firstWithFree_, position);
}

}  // namespace Particle
