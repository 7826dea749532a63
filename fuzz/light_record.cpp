// Light records of scene export files: header word, record size, name, device light, data chunks.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "scene/Lights.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TLight light;
    const std::int32_t advance = light.LoadFromChunk(data, size);
    // A record the loader would step over must lie inside the bytes it came from.
    if (advance >= 0 && static_cast<std::size_t>(advance) > size) std::abort();
    return 0;
}
