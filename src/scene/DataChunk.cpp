/*
 * Reads and writes the chunk list in its stored form, copying each chunk's bytes into its own
 * vector. Every count and length is checked against the remaining bytes before anything is sized.
 */
#include "scene/DataChunk.h"

#include "core/ByteStream.h"

std::int32_t ReadDataChunks(CByteReader& reader, std::vector<TDataChunk>& chunks) {
    const std::size_t start = reader.Tell();
    const std::int32_t count = reader.I32();
    // Every chunk takes at least its 8-byte header, which bounds the count before anything is sized.
    if (!reader.Ok() || count < 0 || !reader.HasItems(static_cast<std::uint64_t>(count), 8)) {
        reader.Fail();
        return -1;
    }
    for (std::int32_t i = 0; i < count; ++i) {
        TDataChunk chunk;
        chunk.tag = reader.I32();
        chunk.dataLen = reader.I32();
        // A negative or overlong length stops the read; chunks read before it stay in chunks.
        if (!reader.Ok() || chunk.dataLen < 0 || !reader.Has(static_cast<std::size_t>(chunk.dataLen))) {
            reader.Fail();
            return -1;
        }
        chunk.data.resize(static_cast<std::size_t>(chunk.dataLen));
        reader.Bytes(chunk.data.data(), chunk.data.size());
        chunks.push_back(std::move(chunk));
    }
    // Example: two chunks of 3 and 0 bytes give 4 + 11 + 8 = 23.
    return static_cast<std::int32_t>(reader.Tell() - start);
}

void WriteDataChunks(const std::vector<TDataChunk>& chunks, CByteWriter& out) {
    out.I32(static_cast<std::int32_t>(chunks.size()));
    for (const TDataChunk& chunk : chunks) {
        out.I32(chunk.tag);
        // The written length comes from data.size(); dataLen is not consulted when writing.
        out.I32(static_cast<std::int32_t>(chunk.data.size()));
        out.Bytes(chunk.data.data(), chunk.data.size());
    }
}
