#pragma once

// Tagged byte blocks that nodes, cameras, lights and materials carry from scene export files.
// Stored form: int32 count, then per chunk int32 tag, int32 length and that many bytes.

#include <cstdint>
#include <vector>

class CByteReader;
class CByteWriter;

struct TDataChunk {
    std::int32_t tag = 0;
    std::int32_t dataLen = 0;
    std::vector<std::uint8_t> data;  // dataLen bytes
};

// Appends the chunks at the reader's position to `chunks` and returns the bytes read
// (4 + sum of 8 + length). A count or length that does not fit the bytes that remain fails the reader
// and returns -1; chunks read before the fault stay appended.
std::int32_t ReadDataChunks(CByteReader& reader, std::vector<TDataChunk>& chunks);

// Writes the stored form of the chunks.
void WriteDataChunks(const std::vector<TDataChunk>& chunks, CByteWriter& out);
