#pragma once

// Bitmap fonts: a glyph texture and an ".abc" glyph file (big-endian: version 5, cell height, top
// offset, an unused float, line spacing, highest mapped code N, N + 1 glyph indices, glyph count G,
// G records of eight 16-bit values). Text is measured and laid out into a box (alignment, word wrap,
// justification) and drawn as one triangle list from the shared dynamic vertex ring.
//
// The glyph file is untrusted: a short or inconsistent file leaves the font without glyphs, which
// draws nothing and measures 0 by 0; a map entry outside the glyph records means glyph 0.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/d3d/D3D9.h"
#include "platform/d3d/D3DX9Math.h"
#include "platform/windows/ComPtr.h"

struct TGlyph {
    std::uint16_t left, top, right, bottom;  // texels
    std::int16_t xOffset, width, advance;    // pixels
    std::int16_t unused;
};

struct TGlyphTable {
    float cellHeight = 0, topOffset = 0, unused = 0, lineSpacing = 0;
    float scaleX = 1, scaleY = 1;
    float skew = 0;
    std::int32_t rotate = 0;
    double rotCos = 1, rotSin = 0;
    std::int32_t rect[4] = {0, 0, 0, 0};
    float cursor[2] = {0, 0};
    std::uint16_t highestCode = 0;
    std::vector<std::int16_t> map;  // highestCode + 1 entries when loaded
    std::vector<TGlyph> glyphs;

    // The glyph of a code, or null when the table has none.
    const TGlyph* Lookup(std::uint16_t code) const;
    bool Loaded() const { return !glyphs.empty(); }

    void Clear();
    // The reference rectangle (nothing draws or measures by it); the cursor goes back to 0, 0.
    void SetRect(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1);
    void SetRect(const RECT& r) { SetRect(r.left, r.top, r.right, r.bottom); }
    void SetCursor(float x, float y);
    void SetScale(float x, float y) { scaleX = x, scaleY = y; }
    void SetSkew(float s) { skew = s; }
    void SetRotation(float radians);
    void RotatePoint(float& x, float& y, float cx, float cy) const;
};

// Parses a glyph file; false (and an empty table) when it is not a whole version-5 file.
bool ParseGlyphFile(const std::uint8_t* data, std::size_t size, TGlyphTable& table);

// Layout flags.
enum : std::int32_t {
    kTextBottom = 0x02,
    kTextVCenter = 0x04,
    kTextRight = 0x10,
    kTextHCenter = 0x20,
    kTextJustify = 0x40,
    kTextWordWrap = 0x80,
};

struct TFontVertex {
    float x, y, u, v;
};
static_assert(sizeof(TFontVertex) == 16);

bool IsUnicodeSpace(std::uint16_t code);

// The label table of the game actions (23 entries, any may be null or empty: no label); null: no
// expansion. The texts are copied, so the caller's table need not outlive the call; safe while another
// thread expands texts.
void SetActionLabels(const char16_t* const* labels);
// The text with U+F100 + j (j < 23) replaced by label j where the table has it.
std::u16string ExpandActionLabels(std::u16string_view text);

// Narrow text becomes codes by sign-extending each byte.
std::vector<std::uint16_t> NarrowCodes(std::string_view text);

void MeasureText(const char* text, const TGlyphTable& table, float* width, float* height);
void MeasureTextW(const char16_t* text, const TGlyphTable& table, float* width, float* height);
// Writes six vertices per drawn glyph (at most 6 per code); returns the vertices written.
std::uint32_t LayoutCodes(std::span<const std::uint16_t> codes, const TGlyphTable& table, float left, float top,
                          float right, float bottom, std::int32_t flags, TFontVertex* out);

class CBitmapFont {
public:
    CBitmapFont() = default;
    ~CBitmapFont() { Unload(); }
    CBitmapFont(const CBitmapFont&) = delete;
    CBitmapFont& operator=(const CBitmapFont&) = delete;

    void Load(const std::string& glyphFile, const std::string& textureFile);
    void Unload();

    void RenderText(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, std::int32_t flags,
                    float r, float g, float b, float a, const char* text);
    void RenderTextW(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, std::int32_t flags,
                     float r, float g, float b, float a, const char16_t* text);

    std::int32_t GetTextWidth(const char* text);
    std::int32_t GetTextWidthW(const char16_t* text);
    std::int32_t GetTextHeight(const char* text);
    std::int32_t GetTextHeightW(const char16_t* text);

    float textureExtent[4] = {0, 0, 0, 0};
    TGlyphTable glyphTable;
    std::int32_t material = 0;
    std::int32_t shader = 0;
    ComPtr<IDirect3DVertexDeclaration9> fontVertexDeclaration;
    std::int32_t vertexStride = 16;

private:
    void Draw(std::span<const std::uint16_t> codes, std::int32_t x, std::int32_t y, std::int32_t width,
              std::int32_t height, std::int32_t flags, float r, float g, float b, float a);
};

float MeasureTextWidth(const char* text, const TGlyphTable& table);
float MeasureTextWidthW(const char16_t* text, const TGlyphTable& table);

// printf-style text at a screen position (box 1000 by 100, flags 0).
void PrintText(CBitmapFont* font, std::int32_t x, std::int32_t y, D3DCOLOR colour, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
void PrintTextInBox(CBitmapFont* font, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                    std::int32_t flags, D3DCOLOR colour, const char* format, ...) __attribute__((format(printf, 8, 9)));
// At the screen position of a world point seen by ei's main camera; nothing unless its depth lies
// strictly between 0 and 1.
void PrintText3D(CBitmapFont* font, const D3DXVECTOR3& point, std::int32_t xOffset, std::int32_t yOffset,
                 D3DCOLOR colour, const char* format, ...) __attribute__((format(printf, 6, 7)));
// Wide text in a box, queued as it is (no formatting: the safe form for text from data and scripts).
void PrintTextW(CBitmapFont* font, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                std::int32_t flags, D3DCOLOR colour, std::u16string_view text);
// The same with a text the caller built in storage taken from CKeptWideTexts (RenderCommand.h), which the
// command gives back: a text queued frame after frame then costs no allocation.
void QueueTextW(CBitmapFont* font, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                std::int32_t flags, D3DCOLOR colour, std::u16string text);
void PrintTextWAt(CBitmapFont* font, std::int32_t x, std::int32_t y, D3DCOLOR colour, std::u16string_view text);
