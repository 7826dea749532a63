/*
 * Keeps per-size-class free lists of raw blocks behind one mutex. Take pops a block of the
 * request's class or falls back to operator new. Give pushes a block back while its class has
 * room. Release frees every kept block. Each block of a class is allocated at the class's full
 * size, so any request of that class can reuse it. Sizes outside the classes bypass the lists both
 * ways.
 */
#include "core/KeptBlocks.h"

#include <sanitizer/asan_interface.h>

#include <new>

CKeptBlocks::CKeptBlocks(std::size_t grain, std::size_t largestKept, std::size_t keptPerSize)
    : grain_(grain == 0 ? 1 : grain),
      classes_(largestKept / (grain == 0 ? 1 : grain)),
      keptPerSize_(keptPerSize),
      free_(classes_) {}

CKeptBlocks::~CKeptBlocks() { Release(); }

// Class k holds sizes k*grain+1 to (k+1)*grain, and classes_ marks a bypass. With grain 16 and
// largestKept 64 (4 classes), sizes 1–16 give 0, 17 gives 1, 64 gives 3, and 0 or 65 give 4.
std::size_t CKeptBlocks::SizeClass(std::size_t size) const {
    if (size == 0 || size > classes_ * grain_) return classes_;
    return (size - 1) / grain_;
}

void* CKeptBlocks::Take(std::size_t size) {
    const std::size_t sizeClass = SizeClass(size);
    if (sizeClass == classes_) return ::operator new(size);
    const std::size_t blockSize = (sizeClass + 1) * grain_;
    {
        std::lock_guard lock(mutex_);
        std::vector<void*>& list = free_[sizeClass];
        if (!list.empty()) {
            void* block = list.back();
            list.pop_back();
            ASAN_UNPOISON_MEMORY_REGION(block, blockSize);
            return block;
        }
    }
    // The heap call runs outside the lock, so a slow allocation does not hold up other threads.
    return ::operator new(blockSize);
}

void CKeptBlocks::Give(void* block, std::size_t size) noexcept {
    if (!block) return;
    const std::size_t sizeClass = SizeClass(size);
    if (sizeClass == classes_) {
        ::operator delete(block);
        return;
    }
    const std::size_t blockSize = (sizeClass + 1) * grain_;
    {
        std::lock_guard lock(mutex_);
        std::vector<void*>& list = free_[sizeClass];
        if (list.size() < keptPerSize_) {
            // The list reaches its full length at once, so keeping a block never allocates again.
            if (list.capacity() < keptPerSize_) {
                try {
                    list.reserve(keptPerSize_);
                } catch (const std::bad_alloc&) {
                    ::operator delete(block);
                    return;
                }
            }
            // Poisoning happens only after reserve succeeded, so a block freed on the failure path
            // is never left poisoned.
            ASAN_POISON_MEMORY_REGION(block, blockSize);
            list.push_back(block);
            return;
        }
    }
    ::operator delete(block);
}

void CKeptBlocks::Release() noexcept {
    std::lock_guard lock(mutex_);
    for (std::size_t sizeClass = 0; sizeClass < free_.size(); ++sizeClass) {
        std::vector<void*>& list = free_[sizeClass];
        for (void* block : list) {
            ASAN_UNPOISON_MEMORY_REGION(block, (sizeClass + 1) * grain_);
            ::operator delete(block);
        }
        // Swapping with an empty vector also frees the reserved capacity, so the next Give of this
        // class reserves again.
        std::vector<void*>().swap(list);
    }
}

std::size_t CKeptBlocks::KeptCount() const {
    std::lock_guard lock(mutex_);
    std::size_t count = 0;
    for (const std::vector<void*>& list : free_) count += list.size();
    return count;
}
