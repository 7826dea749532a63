#pragma once

// Memory blocks that a class's operator delete keeps for its next operator new, one list per size class,
// so that objects made and deleted over and over (render commands, the shells of a gun) stop asking the
// heap once the program runs. Only the memory is reused: every object is still constructed and destroyed
// in full, so a reused block holds nothing of its previous object.
//
// A kept block is poisoned for the address checker, so that an object used after its delete is still
// caught until its block is handed out again. Any thread may take or give a block.

#include <cstddef>
#include <mutex>
#include <vector>

class CKeptBlocks {
public:
    // Blocks of up to `largestKept` bytes are kept in size classes `grain` bytes apart, at most
    // `keptPerSize` of each; larger ones come from the heap and go back to it.
    CKeptBlocks(std::size_t grain, std::size_t largestKept, std::size_t keptPerSize);
    ~CKeptBlocks();
    CKeptBlocks(const CKeptBlocks&) = delete;
    CKeptBlocks& operator=(const CKeptBlocks&) = delete;

    // A block of at least `size` bytes: a kept one of its size class when there is one.
    void* Take(std::size_t size);
    // Gives back a block that Take returned for the same `size`.
    void Give(void* block, std::size_t size) noexcept;
    // Frees every kept block (blocks handed out stay valid and are kept again when given back).
    void Release() noexcept;
    // Blocks kept now, over every size class.
    std::size_t KeptCount() const;

private:
    std::size_t SizeClass(std::size_t size) const;

    const std::size_t grain_;
    const std::size_t classes_;
    const std::size_t keptPerSize_;
    mutable std::mutex mutex_;
    std::vector<std::vector<void*>> free_;
};
