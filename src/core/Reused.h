#pragma once

// Working storage that a per-frame pass keeps from one run to the next, so that the steady state of a
// frame asks nothing of the heap. A pass takes the storage for its length with `CReused<T>::CUse`; the
// storage comes back emptied (its capacity kept) when the use ends. A pass that runs again inside itself
// (a script it calls calls back into it) must not clear or refill the outer run's storage under it: the
// inner use gets a local value of its own instead.
//
// T needs `clear()` that keeps what it reserved (std::vector, CPointerSet).

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <vector>

template <class T>
class CReused {
public:
    class CUse {
    public:
        explicit CUse(CReused& owner) : owner_(owner.inUse_ ? nullptr : &owner) {
            if (owner_) owner_->inUse_ = true;
        }
        ~CUse() {
            if (!owner_) return;
            owner_->value_.clear();
            owner_->inUse_ = false;
        }
        CUse(const CUse&) = delete;
        CUse& operator=(const CUse&) = delete;

        T& operator*() { return owner_ ? owner_->value_ : local_; }
        T* operator->() { return &**this; }
        // Whether this use has the kept storage (false inside an outer use).
        bool Kept() const { return owner_ != nullptr; }

    private:
        CReused* owner_;
        T local_{};
    };

    bool InUse() const { return inUse_; }

private:
    T value_{};
    bool inUse_ = false;
};

// A set of non-null pointers over one open-addressed table. `clear()` empties it and keeps the table, so a
// set refilled every frame allocates only when it holds more than ever before.
template <class T>
class CPointerSet {
public:
    // True when `p` was not in the set yet.
    bool Insert(T* p) {
        if ((count_ + 1) * 2 > slots_.size()) Grow();
        std::size_t i = Home(p);
        while (slots_[i] != nullptr) {
            if (slots_[i] == p) return false;
            i = (i + 1) & (slots_.size() - 1);
        }
        slots_[i] = p;
        ++count_;
        return true;
    }

    bool Contains(const T* p) const {
        if (count_ == 0) return false;
        for (std::size_t i = Home(p); slots_[i] != nullptr; i = (i + 1) & (slots_.size() - 1))
            if (slots_[i] == p) return true;
        return false;
    }

    std::size_t Size() const { return count_; }

    void clear() {
        if (count_ == 0) return;
        std::fill(slots_.begin(), slots_.end(), nullptr);
        count_ = 0;
    }

private:
    std::size_t Home(const T* p) const {
        // Fibonacci hashing: the low bits of an address repeat with the object size.
        const auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p));
        return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ull) >> 32) & (slots_.size() - 1);
    }

    void Grow() {
        std::vector<T*> old(slots_.empty() ? 32 : slots_.size() * 2, nullptr);
        old.swap(slots_);
        count_ = 0;
        for (T* p : old)
            if (p) Insert(p);
    }

    std::vector<T*> slots_;  // a power of two in size, at most half full
    std::size_t count_ = 0;
};
