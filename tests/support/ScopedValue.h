#pragma once

// Sets a variable (usually a global of the engine) for the life of the object and puts the old value
// back when it dies, so a failing assertion cannot leave the change behind for the next test.

#include <utility>

namespace skerrow::test {

template <class T>
class ScopedValue {
public:
    ScopedValue(T& variable, T value) : variable_(variable), saved_(std::move(variable)) {
        variable_ = std::move(value);
    }
    ~ScopedValue() { variable_ = std::move(saved_); }
    ScopedValue(const ScopedValue&) = delete;
    ScopedValue& operator=(const ScopedValue&) = delete;

private:
    T& variable_;
    T saved_;
};

}  // namespace skerrow::test
