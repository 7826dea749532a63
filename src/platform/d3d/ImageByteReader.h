#pragma once

// Little-endian reading of image files for the decoders of this folder. Platform sits below core, so the
// decoders cannot use core's reader; this one keeps its rules: every read checks the bytes that remain, a
// failed read marks the reader failed (sticky), yields zero and moves nothing, so a header can be read
// whole and checked once with Ok().

#include <cstddef>
#include <cstdint>

class CImageByteReader {
public:
    CImageByteReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(data ? size : 0) {}

    bool Ok() const { return ok_; }
    std::size_t Tell() const { return pos_; }
    std::size_t Remaining() const { return size_ - pos_; }
    // True when n more bytes can be read (always false once failed).
    bool Has(std::uint64_t n) const { return ok_ && n <= size_ - pos_; }

    bool Seek(std::uint64_t pos) {
        if (!ok_ || pos > size_) return Failed();
        pos_ = static_cast<std::size_t>(pos);
        return true;
    }
    bool Skip(std::uint64_t n) {
        if (!Has(n)) return Failed();
        pos_ += static_cast<std::size_t>(n);
        return true;
    }

    std::uint8_t U8() { return static_cast<std::uint8_t>(Read(1)); }
    std::uint16_t U16() { return static_cast<std::uint16_t>(Read(2)); }
    std::uint32_t U32() { return static_cast<std::uint32_t>(Read(4)); }
    std::int32_t I32() { return static_cast<std::int32_t>(Read(4)); }

    // The next n bytes in place, then skips them; nullptr (and the reader failed) when they are not there.
    const std::uint8_t* Take(std::uint64_t n) {
        if (!Has(n)) {
            Failed();
            return nullptr;
        }
        const std::uint8_t* p = data_ + pos_;
        pos_ += static_cast<std::size_t>(n);
        return p;
    }

private:
    bool Failed() {
        ok_ = false;
        return false;
    }
    std::uint64_t Read(std::size_t n) {
        if (!Has(n)) return Failed();
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < n; ++i) v |= static_cast<std::uint64_t>(data_[pos_ + i]) << (8 * i);
        pos_ += n;
        return v;
    }

    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t pos_ = 0;
    bool ok_ = true;
};
