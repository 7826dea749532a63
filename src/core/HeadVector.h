#pragma once

// A vector whose first element leaves without moving the others: the elements live from an offset into
// the storage, which is compacted once the dead front is as long as the live part, so that each element
// moves at most once per halving. For lists that an owner empties from the front one element at a time
// while the rest must stay readable in order: a run of front removals costs the list's length, not its
// square. Other removals move the later elements, as a vector's do.

#include <cstddef>
#include <utility>
#include <vector>

template <class T>
class CHeadVector {
public:
    using iterator = typename std::vector<T>::iterator;
    using const_iterator = typename std::vector<T>::const_iterator;

    iterator begin() { return items_.begin() + static_cast<std::ptrdiff_t>(head_); }
    iterator end() { return items_.end(); }
    const_iterator begin() const { return items_.begin() + static_cast<std::ptrdiff_t>(head_); }
    const_iterator end() const { return items_.end(); }

    std::size_t size() const { return items_.size() - head_; }
    bool empty() const { return items_.size() == head_; }
    T& operator[](std::size_t index) { return items_[head_ + index]; }
    const T& operator[](std::size_t index) const { return items_[head_ + index]; }
    T& front() { return items_[head_]; }
    const T& front() const { return items_[head_]; }

    void push_back(const T& value) { items_.push_back(value); }
    void push_back(T&& value) { items_.push_back(std::move(value)); }
    void clear() {
        items_.clear();
        head_ = 0;
    }
    void swap(CHeadVector& other) noexcept {
        items_.swap(other.items_);
        std::swap(head_, other.head_);
    }

    // The element after the one erased.
    iterator erase(const_iterator at) {
        if (at != begin()) return items_.erase(at);
        ++head_;
        if (head_ == items_.size()) {
            clear();
        } else if (head_ >= items_.size() - head_) {
            items_.erase(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(head_));
            head_ = 0;
        }
        return begin();
    }

private:
    std::vector<T> items_;
    std::size_t head_ = 0;
};
