#pragma once

// A baseline JPEG of a small gradient, for tests and fuzz seeds of the image loaders.

#include <cstdint>
#include <vector>

namespace skerrow::writers {

// `width` x `height` RGB pixels, red rising across, green down, blue fixed; quality 1..100.
std::vector<std::uint8_t> MakeJpg(int width, int height, int quality = 90);

}  // namespace skerrow::writers
