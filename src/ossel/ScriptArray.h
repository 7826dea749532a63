// The array objects behind script variables of array type. Every element is one value slot (int,
// float bits, bool, object or string pointer), so the element size is the slot size.
#pragma once

#include <cstdint>
#include <memory>

#include "ossel/Types.h"

namespace ossel {

class CArrayInterface {
public:
    virtual ~CArrayInterface() = default;
    virtual std::int32_t Size() const = 0;
    virtual void SetAt(std::int32_t index, const void* source) = 0;
    virtual void GetAt(std::int32_t index, void* destination) const = 0;
    virtual void* RefAt(std::int32_t index) = 0;
    // A new array of the same element size and count with every element zero.
    virtual CArrayInterface* CloneEmpty() const = 0;

    // The elements as slots, when the array keeps them so (every script array does): the interpreter
    // then indexes them in place. SlotCount() is 0 for any other array, whose elements are reached
    // through GetAt and RefAt only.
    Slot* Slots() const { return slots_; }
    std::int32_t SlotCount() const { return slotCount_; }

protected:
    Slot* slots_ = nullptr;
    std::int32_t slotCount_ = 0;
};

class CArray : public CArrayInterface {};

class CArrayCommon : public CArray {
public:
    // Throws CScriptInternalError for a count below 0 and CScriptRuntimeError when the memory for the
    // elements cannot be had (a script may declare any count its type allows).
    CArrayCommon(std::int32_t elementSize, std::int32_t count);
    ~CArrayCommon() override;
    CArrayCommon(const CArrayCommon&) = delete;
    CArrayCommon& operator=(const CArrayCommon&) = delete;

    std::int32_t Size() const override { return count_; }
    void SetAt(std::int32_t index, const void* source) override;
    void GetAt(std::int32_t index, void* destination) const override;
    void* RefAt(std::int32_t index) override;

    std::int32_t ElementSize() const { return elementSize_; }

protected:
    // Throws "Out-of-range with index ..." for an index outside 0..count-1.
    void CheckIndex(std::int32_t index) const;

    std::int32_t elementSize_;
    std::int32_t count_;
    unsigned char* data_;
};

// The class of every script array (the name is historical: an element is one full slot).
class CArrayInt32 : public CArrayCommon {
public:
    explicit CArrayInt32(std::int32_t count) : CArrayCommon(sizeof(Slot), count) {
        slots_ = Data();
        slotCount_ = count_;
    }

    void SetAt(std::int32_t index, const void* source) override;
    void GetAt(std::int32_t index, void* destination) const override;
    void* RefAt(std::int32_t index) override;
    CArrayInterface* CloneEmpty() const override { return new CArrayInt32(count_); }

    Slot* Data() { return reinterpret_cast<Slot*>(data_); }
    const Slot* Data() const { return reinterpret_cast<const Slot*>(data_); }
};

}  // namespace ossel
