// Glyph files from untrusted bytes: parsed, then a fixed text measured and laid out with every flag.

#include <cstdint>
#include <vector>

#include "render/BitmapFont.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) return 0;
    TGlyphTable table;
    if (!ParseGlyphFile(data, size, table)) return 0;
    float w = 0, h = 0;
    MeasureText("Ahoj\r\n svet \xE9\x80 end", table, &w, &h);
    MeasureTextW(u"\xF100 wide \x4E2D", table, &w, &h);
    const std::vector<std::uint16_t> codes = NarrowCodes("Ahoj  svet\nna mori \xE9 a b c d e f g");
    std::vector<TFontVertex> vertices(codes.size() * 6 + 18);
    for (std::int32_t flags : {0, 0x02, 0x04, 0x10, 0x20, 0x80, 0xC0, 0xD6}) {
        table.SetRotation(flags == 0x10 ? 0.5f : 0.0f);
        LayoutCodes(codes, table, 10, 20, 60, 80, flags, vertices.data());
    }
    return 0;
}
