/*
 * Implements the script array objects. CArrayCommon owns a zeroed, calloc'd block of count
 * elements of elementSize bytes, and checks every index before copying an element in or out, or
 * handing out its address. CArrayInt32 repeats the same accessors, stepping by whole slots because
 * its element size is always one slot.
 */
#include "ossel/ScriptArray.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/Check.h"
#include "ossel/Exceptions.h"

namespace ossel {

CArrayCommon::CArrayCommon(std::int32_t elementSize, std::int32_t count) : elementSize_(elementSize), count_(count) {
    if (count < 0) throw CScriptInternalError("Array of " + std::to_string(count) + " elements refused.");
    // calloc: a large array costs only the pages its elements touch.
    data_ = static_cast<unsigned char*>(
        std::calloc(static_cast<std::size_t>(count) + (count == 0), static_cast<std::size_t>(elementSize)));
    if (!data_) {
        throw CScriptRuntimeError("Not enough memory for an array of " + std::to_string(count) + " elements.");
    }
}

CArrayCommon::~CArrayCommon() { std::free(data_); }

void CArrayCommon::CheckIndex(std::int32_t index) const {
    // Negative indexes fail too: with count 3, only 0 to 2 pass, and index 3 throws "Out-of-range
    // with index 3 on array of size 3."
    bool inRange = index >= 0 && index < count_;
    CScriptCheck check(inRange, CHECK_SITE_TEXT("false", "Array", 22));
    if (!check.Failed()) return;
    check << "Out-of-range with index " << index << " on array of size " << count_ << ".";
    check.Throw();
}

void CArrayCommon::SetAt(std::int32_t index, const void* source) {
    CheckIndex(index);
    // The offset is computed in size_t: index 5 with element size 4 starts at byte 20.
    std::memcpy(data_ + static_cast<std::size_t>(index) * elementSize_, source, static_cast<std::size_t>(elementSize_));
}

void CArrayCommon::GetAt(std::int32_t index, void* destination) const {
    CheckIndex(index);
    std::memcpy(destination, data_ + static_cast<std::size_t>(index) * elementSize_,
                static_cast<std::size_t>(elementSize_));
}

void* CArrayCommon::RefAt(std::int32_t index) {
    CheckIndex(index);
    return data_ + static_cast<std::size_t>(index) * elementSize_;
}

void CArrayInt32::SetAt(std::int32_t index, const void* source) {
    CheckIndex(index);
    // Data() + index steps by whole slots, which is the same byte offset as the base computation,
    // since the element size is sizeof(Slot).
    std::memcpy(Data() + index, source, sizeof(Slot));
}

void CArrayInt32::GetAt(std::int32_t index, void* destination) const {
    CheckIndex(index);
    std::memcpy(destination, Data() + index, sizeof(Slot));
}

void* CArrayInt32::RefAt(std::int32_t index) {
    CheckIndex(index);
    return Data() + index;
}

}  // namespace ossel
