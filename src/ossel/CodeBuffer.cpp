/*
 * Keeps compiled code in one malloc'd byte buffer that starts at 256 bytes and grows by half its
 * capacity until a write fits. Labels are a table of code offsets, each -1 until PlaceLabel sets
 * it. Each EmitLabelRef records where it wrote a label number as a four-byte placeholder.
 * ResolveLabels then overwrites every placeholder with its label's offset, so every referenced
 * label must be placed before it runs.
 */
#include "ossel/CodeBuffer.h"

#include <bit>
#include <cstdlib>
#include <new>

#include "ossel/Exceptions.h"

namespace ossel {

// Operands are written and read back with memcpy in host byte order, so code bytes are
// little-endian only because the host is.
static_assert(std::endian::native == std::endian::little, "operands are read in host order");

CCodeBuffer::CCodeBuffer() : data_(static_cast<std::uint8_t*>(std::malloc(256))), capacity_(256) {
    if (!data_) throw std::bad_alloc();
}

CCodeBuffer::~CCodeBuffer() { std::free(data_); }

void CCodeBuffer::Grow(std::int32_t count) {
    // Each pass multiplies the capacity by 1.5. Example: capacity 256, len 250 and count 10 need
    // 260 bytes, so one pass gives 384.
    while (len_ + count > capacity_) {
        std::int32_t grown = capacity_ + capacity_ / 2;
        auto* data = static_cast<std::uint8_t*>(std::realloc(data_, static_cast<std::size_t>(grown)));
        if (!data) throw std::bad_alloc();
        data_ = data;
        capacity_ = grown;
    }
}
// Only grows the buffer: a smaller `bytes` leaves the capacity as it is.
void CCodeBuffer::Reserve(std::int32_t bytes, std::int32_t labels) {
    if (bytes > capacity_) {
        auto* data = static_cast<std::uint8_t*>(std::realloc(data_, static_cast<std::size_t>(bytes)));
        if (!data) throw std::bad_alloc();
        data_ = data;
        capacity_ = bytes;
    }
    if (labels > 0) {
        labels_.reserve(labels_.size() + static_cast<std::size_t>(labels));
        labelRefs_.reserve(labelRefs_.size() + static_cast<std::size_t>(labels));
    }
}

void CCodeBuffer::EmitType(const CType* type) {
    static_assert(sizeof type == kTypeOperandSize);
    Write(&type, kTypeOperandSize);
}

std::int32_t CCodeBuffer::NewLabel() {
    labels_.push_back(-1);
    return static_cast<std::int32_t>(labels_.size() - 1);
}

void CCodeBuffer::PlaceLabel(std::int32_t label) {
    if (label < 0 || static_cast<std::size_t>(label) >= labels_.size()) {
        throw CScriptInternalError("Outputting uninitialized label.");
    }
    labels_[static_cast<std::size_t>(label)] = len_;
}

void CCodeBuffer::EmitLabelRef(std::int32_t label) {
    labelRefs_.push_back(len_);
    EmitInt32(label);
}

void CCodeBuffer::ResolveLabels() {
    for (std::int32_t at : labelRefs_) {
        // The placeholder still holds the label number that EmitLabelRef wrote at this offset; the
        // label's offset replaces it in place.
        std::int32_t label = ReadCodeInt32(data_ + at);
        if (label < 0 || static_cast<std::size_t>(label) >= labels_.size() ||
            labels_[static_cast<std::size_t>(label)] < 0) {
            throw CScriptInternalError("Reference to a label with no placement given.");
        }
        PatchInt32(at, labels_[static_cast<std::size_t>(label)]);
    }
    labelRefs_.clear();
    len_ = 0;
}

void CCodeBuffer::PatchInt32(std::int32_t offset, std::int32_t value) {
    std::memcpy(data_ + offset, &value, sizeof value);
}

}  // namespace ossel
