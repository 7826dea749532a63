/*
 * Produces an in-memory JPEG of a colour gradient by rendering RGB pixels and handing them to
 * stb_image_write. That writer's output callback appends to a vector, so no file is ever touched.
 */
#include "writers/JpgWriter.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

namespace skerrow::writers {

namespace {
// stb calls this with each chunk of encoded bytes; the context is the output vector passed to the
// encoder.
void Append(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}
}  // namespace

std::vector<std::uint8_t> MakeJpg(int width, int height, int quality) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p =
                &pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) *
                        3];
            // Red climbs from 0 at the first column to 255 at the last. For width 5, x = 4 gives 4
            // * 255 / 4 = 255. The guard keeps a width of 1 from dividing by zero.
            p[0] = static_cast<std::uint8_t>(x * 255 / (width > 1 ? width - 1 : 1));
            p[1] = static_cast<std::uint8_t>(y * 255 / (height > 1 ? height - 1 : 1));
            p[2] = 96;
        }
    std::vector<std::uint8_t> out;
    // Three bytes per pixel, packed row after row without padding, as the pixel buffer is laid
    // out.
    stbi_write_jpg_to_func(&Append, &out, width, height, 3, pixels.data(), quality);
    return out;
}

}  // namespace skerrow::writers
