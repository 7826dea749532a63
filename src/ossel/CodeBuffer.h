// The code of one compiled script: a growing byte buffer with back-patched labels, and the line
// records that map code offsets to source lines.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ossel/Opcodes.h"

namespace ossel {

class CType;

// Source lines first..last cover code offsets firstOffset..lastOffset (both inclusive).
struct LineRange {
    std::int32_t firstLine = 0;
    std::int32_t lastLine = 0;
    std::int32_t firstOffset = 0;
    std::int32_t lastOffset = 0;
};

class CCodeBuffer {
public:
    CCodeBuffer();
    ~CCodeBuffer();
    CCodeBuffer(const CCodeBuffer&) = delete;
    CCodeBuffer& operator=(const CCodeBuffer&) = delete;

    // Inline: the compiler emits every byte of a script through these.
    void EmitByte(std::uint8_t value) { Write(&value, 1); }
    void EmitOp(Op op) { EmitByte(static_cast<std::uint8_t>(op)); }
    void EmitInt32(std::int32_t value) { Write(&value, 4); }
    void EmitFloat(float value) { Write(&value, 4); }
    // The full address of the type object (see Opcodes.h).
    void EmitType(const CType* type);
    // Convenience: an opcode with one int32 operand.
    void Emit(Op op, std::int32_t operand) {
        EmitOp(op);
        EmitInt32(operand);
    }

    // Room for `bytes` of code and `labels` labels and references to them without growing.
    void Reserve(std::int32_t bytes, std::int32_t labels);

    // Labels: jump targets written as placeholders and patched by ResolveLabels.
    std::int32_t NewLabel();
    // Throws CScriptInternalError "Outputting uninitialized label." for a negative number.
    void PlaceLabel(std::int32_t label);
    void EmitLabelRef(std::int32_t label);
    // Replaces every placeholder by its label's offset; throws CScriptInternalError "Reference to a
    // label with no placement given." for a label never placed. Afterwards len is 0 and highWater keeps
    // the code length.
    void ResolveLabels();

    // Overwrites four bytes at an offset already written.
    void PatchInt32(std::int32_t offset, std::int32_t value);

    const std::uint8_t* Data() const { return data_; }
    std::uint8_t* Data() { return data_; }
    std::int32_t Capacity() const { return capacity_; }
    std::int32_t Len() const { return len_; }
    std::int32_t HighWater() const { return highWater_; }
    const std::vector<std::int32_t>& Labels() const { return labels_; }

private:
    void Write(const void* bytes, std::int32_t count) {
        if (len_ + count > capacity_) Grow(count);
        std::memcpy(data_ + len_, bytes, static_cast<std::size_t>(count));
        len_ += count;
        if (len_ > highWater_) highWater_ = len_;
    }
    // Raises the capacity by half of itself, as often as it takes for `count` more bytes to fit.
    void Grow(std::int32_t count);

    std::uint8_t* data_;
    std::int32_t capacity_;
    std::int32_t len_ = 0;
    std::int32_t highWater_ = 0;
    std::vector<std::int32_t> labels_;
    std::vector<std::int32_t> labelRefs_;
};

// Little-endian operand reads from code (unaligned).
inline std::int32_t ReadCodeInt32(const std::uint8_t* p) {
    std::int32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline float ReadCodeFloat(const std::uint8_t* p) {
    float v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline CType* ReadCodeType(const std::uint8_t* p) {
    CType* v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

}  // namespace ossel
