/*
 * Implements the two-way primitives: each packs its value little-endian into a local array, Word
 * reverses it when swapping, and Bytes writes it or reads it back, where a short read sets a
 * sticky failure flag that every later read honours. BufferSerializer provides the stream over a
 * caller's vector that grows on write; the file helpers move whole buffers, and
 * ManagerBufferSerializer answers the manager tag.
 */
#include "particles/Serializer.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

#include "particles/Manager.h"

// ---- Serializer ----

void Serializer::WriteHeader() {
    std::uint32_t magic = kHeaderMagic;
    std::uint32_t version = GetVersion();
    // The third word is how many extension bytes follow the header; this writer adds none.
    std::uint32_t extension = 0;
    UInt32(magic);
    UInt32(version);
    UInt32(extension);
}

void Serializer::ReadHeader() {
    // Kept so a buffer without the magic can be rewound and read as a version-0 record.
    const std::size_t start = Tell();
    // Shorter than a magic: no header, and the record reader meets the end itself.
    if (Remaining() < 4) {
        SetVersion(0);
        return;
    }
    std::uint32_t magic = 0;
    UInt32(magic);
    if (magic != kHeaderMagic) {
        SetVersion(0);
        Seek(start);
        return;
    }
    std::uint32_t version = 0;
    std::uint32_t extension = 0;
    UInt32(version);
    UInt32(extension);
    SetVersion(version);
    // A header cut short stops here, before its extension length is trusted.
    if (Failed()) return;
    // Extension bytes are skipped unread; e.g. 12 announced with 10 left fails instead of seeking
    // past the end.
    if (extension > Remaining()) {
        Fail();
        return;
    }
    Seek(Tell() + extension);
}

void Serializer::Error(const char*) {}

int Serializer::Query(std::uint32_t, void**) { return -1; }

void Serializer::Bytes(void* data, std::size_t count) {
    if (IsWriting()) {
        WriteBytes(data, count);
        return;
    }
    if (failed_) return;
    if (ReadBytes(data, count) != 0) failed_ = true;
}

void Serializer::Word(std::uint8_t* littleEndian, std::size_t size) {
    // The swap flag stores the word most significant byte first.
    if (IsWriting()) {
        // Writing reverses before the bytes go out and reading reverses after they come in, so a
        // swapped file round-trips.
        if (swap_) std::reverse(littleEndian, littleEndian + size);
        Bytes(littleEndian, size);
        return;
    }
    Bytes(littleEndian, size);
    if (swap_) std::reverse(littleEndian, littleEndian + size);
}

void Serializer::UInt16(std::uint16_t& value) {
    std::uint8_t b[2] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
    Word(b, 2);
    if (!IsWriting() && !failed_) value = static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

void Serializer::Int16(std::int16_t& value) {
    auto u = static_cast<std::uint16_t>(value);
    UInt16(u);
    value = static_cast<std::int16_t>(u);
}

void Serializer::UInt32(std::uint32_t& value) {
    std::uint8_t b[4];
    for (int i = 0; i < 4; ++i) b[i] = static_cast<std::uint8_t>(value >> (8 * i));
    Word(b, 4);
    // A failed read leaves the value as it was (failure is sticky, so nothing was read).
    if (IsWriting() || failed_) return;
    value = static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
            static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

void Serializer::Int32(std::int32_t& value) {
    auto u = static_cast<std::uint32_t>(value);
    UInt32(u);
    value = static_cast<std::int32_t>(u);
}

void Serializer::Float(float& value) {
    auto u = std::bit_cast<std::uint32_t>(value);
    UInt32(u);
    value = std::bit_cast<float>(u);
}

void Serializer::Floats(float* v, int n) {
    for (int i = 0; i < n; ++i) Float(v[i]);
}

void Serializer::Matrix(float* m) {
    for (int column = 0; column < 4; ++column) {
        // Index row * 4 + column with column outermost gives the order m[0], m[4], m[8], m[12],
        // m[1], and so on.
        for (int row = 0; row < 4; ++row) Float(m[row * 4 + column]);
    }
}

void Serializer::Byte(std::uint8_t& value) { Bytes(&value, 1); }

void Serializer::Bool(bool& value) {
    std::uint8_t b = value ? 1 : 0;
    Byte(b);
    if (!IsWriting()) value = b != 0;
}

void Serializer::String(std::string& text) {
    auto length = static_cast<std::uint32_t>(text.size());
    UInt32(length);
    if (IsWriting()) {
        Bytes(text.data(), text.size());
        return;
    }
    // Sized by what the buffer holds, never by the length field alone.
    if (failed_ || length > Remaining()) {
        failed_ = true;
        text.clear();
        return;
    }
    text.assign(length, '\0');
    Bytes(text.data(), length);
}

bool Serializer::Boundary(bool end) {
    std::uint8_t b = end ? kEnd : kExtension;
    if (IsWriting()) {
        Byte(b);
        return false;
    }
    // A boundary that cannot be read ends the record.
    if (failed_) return true;
    Byte(b);
    if (failed_) return true;
    if (b == kEnd) return true;
    if (b == kExtension) return false;
    Error("Missing boundary");
    return true;
}

std::uint32_t Serializer::Count(std::uint32_t count, std::size_t minItemBytes) {
    UInt32(count);
    if (IsWriting()) return count;
    if (failed_) return 0;
    // Dividing the remaining bytes avoids overflowing count * minItemBytes; with 100 bytes left
    // and items of 27, 100 / 27 = 3, so a count of 4 fails. A minItemBytes of 0 skips the check.
    if (minItemBytes != 0 && count > Remaining() / minItemBytes) {
        failed_ = true;
        return 0;
    }
    return count;
}

// ---- BufferSerializer ----

void BufferSerializer::Attach(std::vector<std::uint8_t>& buffer) {
    // Only the buffer, direction and position change; the failure flag, version and swap setting
    // carry over.
    buffer_ = &buffer;
    writing_ = false;
    position_ = 0;
}

int BufferSerializer::ReadBytes(void* destination, std::size_t count) {
    // All or nothing: a short read copies nothing and leaves the position alone.
    if (count > Remaining()) return -1;
    if (count != 0) std::memcpy(destination, buffer_->data() + position_, count);
    position_ += count;
    return 0;
}

int BufferSerializer::WriteBytes(const void* source, std::size_t count) {
    // The vector only grows; after a Seek back, bytes are overwritten in place.
    if (buffer_->size() < position_ + count) buffer_->resize(position_ + count);
    if (count != 0) std::memcpy(buffer_->data() + position_, source, count);
    position_ += count;
    return 0;
}

std::size_t BufferSerializer::Seek(std::size_t position) {
    const std::size_t previous = position_;
    // Not clamped: a position past the end leaves Remaining at 0, so the next read of any bytes
    // fails.
    position_ = position;
    return previous;
}

std::size_t BufferSerializer::Remaining() const {
    return position_ < buffer_->size() ? buffer_->size() - position_ : 0;
}

// ---- files ----

int WriteBufferToFile(const char* path, const std::vector<std::uint8_t>& buffer) {
    std::FILE* f = std::fopen(path, "wb");
    if (!f) return -1;
    const bool written = buffer.empty() || std::fwrite(buffer.data(), 1, buffer.size(), f) == buffer.size();
    const bool closed = std::fclose(f) == 0;
    return written && closed ? 0 : -2;
}

int ReadFileToBuffer(std::vector<std::uint8_t>& buffer, const char* path) {
    buffer.clear();
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return -1;
    long length = -1;
    // The size comes from seeking to the end; ftell gives -1 on failure.
    if (std::fseek(f, 0, SEEK_END) == 0) length = std::ftell(f);
    if (length < 0 || std::fseek(f, 0, SEEK_SET) != 0) {
        std::fclose(f);
        return -2;
    }
    buffer.resize(static_cast<std::size_t>(length));
    const std::size_t read = buffer.empty() ? 0 : std::fread(buffer.data(), 1, buffer.size(), f);
    std::fclose(f);
    // A file that yields fewer bytes than its size returns -2 with the buffer still at full size.
    return read == buffer.size() ? 0 : -2;
}

// ---- Particle::ManagerBufferSerializer ----

namespace Particle {

int ManagerBufferSerializer::Query(std::uint32_t tag, void** out) {
    if (tag != kManagerTag) return -1;
    if (out) *out = manager_;
    return 0;
}

}  // namespace Particle
