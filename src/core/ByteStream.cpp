/*
 * Patches four written bytes little-endian; at pos = size - 2 only the first two are written.
 */
#include "core/ByteStream.h"

void CByteWriter::PatchU32(std::size_t pos, std::uint32_t v) {
    for (std::size_t i = 0; i < 4 && pos + i < buffer_.size(); ++i) {
        buffer_[pos + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}
