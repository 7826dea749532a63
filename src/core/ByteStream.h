#pragma once

// Field-by-field little-endian reading and writing of the binary file formats. Every format of the
// engine is read through CByteReader: each read checks the bytes that remain, and a failed read marks
// the reader failed (sticky), yields zero and moves nothing, so a record can be read whole and checked
// once with Ok(). Lengths and counts read from a file go through the Has*/Fits helpers before they
// size anything.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

class CByteReader {
public:
    CByteReader() = default;
    CByteReader(const void* data, std::size_t size)
        : data_(static_cast<const std::uint8_t*>(data)), size_(data ? size : 0) {}

    bool Ok() const { return ok_; }
    void Fail() { ok_ = false; }
    std::size_t Tell() const { return pos_; }
    std::size_t Size() const { return size_; }
    std::size_t Remaining() const { return size_ - pos_; }
    bool AtEnd() const { return pos_ == size_; }
    const std::uint8_t* Data() const { return data_; }
    const std::uint8_t* Current() const { return data_ + pos_; }

    // True when n more bytes can be read (always false once failed).
    bool Has(std::size_t n) const { return ok_ && n <= size_ - pos_; }
    // True when count items of itemSize bytes each can still be read; no overflow for any count.
    bool HasItems(std::uint64_t count, std::size_t itemSize) const {
        return ok_ && (itemSize == 0 || count <= (size_ - pos_) / itemSize);
    }

    // Moves to an absolute position; a position past the end fails the reader.
    bool Seek(std::size_t pos) {
        if (!ok_ || pos > size_) return Failed();
        pos_ = pos;
        return true;
    }
    bool Skip(std::size_t n) {
        if (!Has(n)) return Failed();
        pos_ += n;
        return true;
    }

    std::uint8_t U8() { return ReadLE<std::uint8_t>(); }
    std::int8_t I8() { return static_cast<std::int8_t>(ReadLE<std::uint8_t>()); }
    std::uint16_t U16() { return ReadLE<std::uint16_t>(); }
    std::int16_t I16() { return static_cast<std::int16_t>(ReadLE<std::uint16_t>()); }
    std::uint32_t U32() { return ReadLE<std::uint32_t>(); }
    std::int32_t I32() { return static_cast<std::int32_t>(ReadLE<std::uint32_t>()); }
    std::uint64_t U64() { return ReadLE<std::uint64_t>(); }
    std::int64_t I64() { return static_cast<std::int64_t>(ReadLE<std::uint64_t>()); }
    float F32() { return std::bit_cast<float>(ReadLE<std::uint32_t>()); }
    double F64() { return std::bit_cast<double>(ReadLE<std::uint64_t>()); }

    // Copies n bytes; on failure the destination is zero-filled.
    bool Bytes(void* out, std::size_t n) {
        if (!Has(n)) {
            if (n != 0 && out) std::memset(out, 0, n);
            return Failed();
        }
        if (n != 0) std::memcpy(out, data_ + pos_, n);
        pos_ += n;
        return true;
    }

    // A view of the next n bytes, then skips them; empty on failure.
    std::string_view View(std::size_t n) {
        if (!Has(n)) {
            Failed();
            return {};
        }
        std::string_view v(reinterpret_cast<const char*>(data_ + pos_), n);
        pos_ += n;
        return v;
    }

    // A zero-terminated string that must end inside the data; the reader moves past the zero.
    std::string_view CString() {
        if (!ok_ || pos_ == size_) {
            Failed();
            return {};
        }
        const void* zero = std::memchr(data_ + pos_, 0, size_ - pos_);
        if (zero == nullptr) {
            Failed();
            return {};
        }
        const std::size_t n = static_cast<const std::uint8_t*>(zero) - (data_ + pos_);
        std::string_view v(reinterpret_cast<const char*>(data_ + pos_), n);
        pos_ += n + 1;
        return v;
    }

    // A string stored as a fixed-size field padded with zeros; the text ends at the first zero.
    std::string FixedString(std::size_t fieldSize) {
        std::string_view field = View(fieldSize);
        const std::size_t n = field.find('\0');
        return std::string(field.substr(0, n));
    }

private:
    bool Failed() {
        ok_ = false;
        return false;
    }

    template <typename T>
    T ReadLE() {
        if (!Has(sizeof(T))) {
            Failed();
            return T{};
        }
        T v{};
        for (std::size_t i = 0; i < sizeof(T); ++i) v |= static_cast<T>(static_cast<T>(data_[pos_ + i]) << (8 * i));
        pos_ += sizeof(T);
        return v;
    }

    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

class CByteWriter {
public:
    const std::vector<std::uint8_t>& Buffer() const { return buffer_; }
    std::vector<std::uint8_t>& Buffer() { return buffer_; }
    std::vector<std::uint8_t> Take() { return std::move(buffer_); }
    std::size_t Size() const { return buffer_.size(); }

    void U8(std::uint8_t v) { *Grow(1) = v; }
    void I8(std::int8_t v) { U8(static_cast<std::uint8_t>(v)); }
    void U16(std::uint16_t v) { WriteLE(v); }
    void I16(std::int16_t v) { WriteLE(static_cast<std::uint16_t>(v)); }
    void U32(std::uint32_t v) { WriteLE(v); }
    void I32(std::int32_t v) { WriteLE(static_cast<std::uint32_t>(v)); }
    void U64(std::uint64_t v) { WriteLE(v); }
    void I64(std::int64_t v) { WriteLE(static_cast<std::uint64_t>(v)); }
    void F32(float v) { WriteLE(std::bit_cast<std::uint32_t>(v)); }
    void F64(double v) { WriteLE(std::bit_cast<std::uint64_t>(v)); }

    // `data` must not point into this writer's own buffer: growing may move it.
    void Bytes(const void* data, std::size_t n) {
        if (n != 0) std::memcpy(Grow(n), data, n);
    }
    void Bytes(std::string_view text) { Bytes(text.data(), text.size()); }
    // The text followed by a zero byte.
    void CString(std::string_view text) {
        Bytes(text);
        U8(0);
    }
    // The text cut or zero-padded to exactly fieldSize bytes.
    void FixedString(std::string_view text, std::size_t fieldSize) {
        const std::size_t n = text.size() < fieldSize ? text.size() : fieldSize;
        Bytes(text.data(), n);
        if (fieldSize > n) std::memset(Grow(fieldSize - n), 0, fieldSize - n);
    }

    // Overwrites 4 bytes already written at `pos` (sizes and offsets known only later); the bytes past
    // the end of the buffer are dropped. Out of line (ByteStream.cpp): inlined into a caller that patches
    // past the end at a constant offset, GCC 12 at -O3 loses the buffer's size through the vector's
    // growth and reports the guarded write as an overflow.
    void PatchU32(std::size_t pos, std::uint32_t v);
    void PatchI32(std::size_t pos, std::int32_t v) { PatchU32(pos, static_cast<std::uint32_t>(v)); }

private:
    template <typename T>
    void WriteLE(T v) {
        std::uint8_t* out = Grow(sizeof(T));
        for (std::size_t i = 0; i < sizeof(T); ++i) out[i] = static_cast<std::uint8_t>(v >> (8 * i));
    }

    // Every write goes through here: the buffer grows by n bytes and the caller fills them. Growing
    // with resize keeps one path through the vector's reallocation, where GCC 12 at -O3 otherwise
    // reports overflows that cannot happen for each inlined push_back and insert.
    std::uint8_t* Grow(std::size_t n) {
        const std::size_t at = buffer_.size();
        buffer_.resize(at + n);
        return buffer_.data() + at;
    }

    std::vector<std::uint8_t> buffer_;
};
