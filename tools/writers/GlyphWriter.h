#pragma once

// Builds ".abc" glyph files (big-endian) for tests and the sample fonts, independently of the engine's
// reader: version 5, cell height, top offset, an unused float, line spacing, the highest mapped code N,
// N + 1 glyph indices, the glyph count G and G records {left, top, right, bottom, xOffset, width,
// advance, 0}.

#include <bit>
#include <cstdint>
#include <vector>

namespace skerrow::writers {

struct GlyphRecord {
    std::uint16_t left = 0, top = 0, right = 0, bottom = 0;
    std::int16_t xOffset = 0, width = 0, advance = 0;
};

struct GlyphFileSpec {
    float cellHeight = 10, topOffset = 0, lineSpacing = 12;
    std::uint16_t highestCode = 127;
    // glyphIndex[c] for c = 0..highestCode; codes past the end of the list map to glyph 0.
    std::vector<std::int16_t> glyphIndex;
    std::vector<GlyphRecord> glyphs;
};

inline std::vector<std::uint8_t> WriteGlyphFile(const GlyphFileSpec& spec) {
    std::vector<std::uint8_t> f;
    const auto be16 = [&f](std::uint16_t v) {
        f.push_back(static_cast<std::uint8_t>(v >> 8));
        f.push_back(static_cast<std::uint8_t>(v));
    };
    const auto be32 = [&be16](std::uint32_t v) {
        be16(static_cast<std::uint16_t>(v >> 16));
        be16(static_cast<std::uint16_t>(v));
    };
    be32(5);
    for (float v : {spec.cellHeight, spec.topOffset, 0.0f, spec.lineSpacing}) be32(std::bit_cast<std::uint32_t>(v));
    be16(spec.highestCode);
    for (std::uint32_t c = 0; c <= spec.highestCode; ++c)
        be16(static_cast<std::uint16_t>(c < spec.glyphIndex.size() ? spec.glyphIndex[c] : 0));
    be32(static_cast<std::uint32_t>(spec.glyphs.size()));
    for (const GlyphRecord& g : spec.glyphs) {
        for (std::uint16_t v : {g.left, g.top, g.right, g.bottom}) be16(v);
        for (std::int16_t v : {g.xOffset, g.width, g.advance, std::int16_t{0}}) be16(static_cast<std::uint16_t>(v));
    }
    return f;
}

// A fixed-pitch font of the printable ASCII codes laid out in rows of 16 cells on a texture of
// `textureWidth` texels: every glyph `advance` pixels wide, glyph 0 for everything else.
inline GlyphFileSpec MonospaceGlyphSpec(std::int16_t advance, std::uint16_t cellHeight, std::uint16_t textureWidth) {
    GlyphFileSpec spec;
    spec.cellHeight = cellHeight;
    spec.lineSpacing = static_cast<float>(cellHeight) + 2;
    spec.glyphIndex.assign(128, 0);
    spec.glyphs.push_back({0, 0, 0, 0, 0, 0, advance});
    const std::uint16_t cell = static_cast<std::uint16_t>(textureWidth / 16);
    for (std::uint16_t c = 32; c < 127; ++c) {
        const std::uint16_t i = static_cast<std::uint16_t>(c - 32);
        const std::uint16_t x = static_cast<std::uint16_t>((i % 16) * cell),
                            y = static_cast<std::uint16_t>((i / 16) * cellHeight);
        spec.glyphIndex[c] = static_cast<std::int16_t>(spec.glyphs.size());
        spec.glyphs.push_back({x, y, static_cast<std::uint16_t>(x + advance),
                               static_cast<std::uint16_t>(y + cellHeight), 0, advance, advance});
    }
    return spec;
}

}  // namespace skerrow::writers
