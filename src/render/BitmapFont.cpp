/*
 * Reads a big-endian glyph file into a table that maps character codes to texture rectangles and
 * pen steps, then measures texts against it and lays them out as quads of six vertices. Narrow
 * text is sign-extended byte by byte and wide text has its action-label placeholders replaced,
 * both into a per-thread scratch list of 16-bit codes that measuring and layout read. CBitmapFont
 * loads the table, material and vertex declaration, and draws by locking the shared dynamic vertex
 * ring, laying out straight into it and unlocking with the end of what was written. The printing
 * functions format or copy the text into kept storage and queue a render command that owns it,
 * with the colour split into four floats.
 */
#include "render/BitmapFont.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <mutex>
#include <span>

#include "core/Check.h"
#include "core/DirLoader.h"
#include "core/RenderThread.h"
#include "render/DeviceBuffers.h"
#include "render/MaterialManager.h"
#include "render/RenderCommand.h"
#include "render/Shaders.h"
#include "render/TextureManager.h"
#include "scene/Camera.h"
#include "scene/EngInterface.h"

namespace {

// Placeholders occupy the codes kLabelBase through kLabelBase + 22, one per table entry:
// kLabelBase + 5 stands for entry 5.
constexpr std::uint16_t kLabelBase = 0xF100;
constexpr std::uint16_t kLabelCount = 23;

// Text drawing's own copy of the action labels. The main thread replaces it whole while the render
// thread may be expanding a text, so both sides hold the lock; a caller may free its table after the call.
std::mutex gActionLabelsLock;
// False until a non-null table is set, and again after SetActionLabels(nullptr); while false no
// placeholder is expanded.
bool gHasActionLabels = false;
std::array<std::u16string, kLabelCount> gActionLabels;

// Position at byte 0 and texture coordinate at byte 8, matching TFontVertex's x, y, u, v and the
// 16-byte stride used when drawing.
constexpr D3DVERTEXELEMENT9 kDeclPos2Tex[] = {
    {0, 0, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 8, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    D3DDECL_END(),
};

// The first byte is the most significant, so bytes 00 00 00 05 give 5; BeFloat reinterprets those
// 32 bits as a float rather than converting the integer.
std::uint32_t Be32(const std::uint8_t* p) {
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
}
std::uint16_t Be16(const std::uint8_t* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }
float BeFloat(const std::uint8_t* p) { return std::bit_cast<float>(Be32(p)); }

// Measuring and layout both step the pen by the glyph's offset plus advance.
float Step(const TGlyph* g) { return g ? static_cast<float>(g->xOffset) + static_cast<float>(g->advance) : 0.0f; }

// Width is the furthest pen position on any line and height the cell height plus one line spacing
// per '\n', both then scaled: cell height 20 and spacing 24 give 44 for two lines. A '\r' is
// ignored; a '\n' restarts the pen and is then measured like any other code, so its own glyph's
// step starts the new line. Empty codes or an unloaded table give 0 by 0.
void Measure(std::span<const std::uint16_t> codes, const TGlyphTable& t, float* width, float* height) {
    float w = 0, h = 0;
    if (!codes.empty() && t.Loaded()) {
        float lineHeight = t.cellHeight;
        float pen = 0;
        for (std::uint16_t c : codes) {
            if (c == '\r') continue;
            if (c == '\n') {
                lineHeight += t.lineSpacing;
                pen = 0;
            }
            const TGlyph* g = t.Lookup(c);
            if (g) pen += static_cast<float>(g->xOffset), pen += static_cast<float>(g->advance);
            w = std::max(w, pen);
            h = std::max(h, lineHeight);
        }
        w *= t.scaleX;
        h *= t.scaleY;
    }
    if (width) *width = w;
    if (height) *height = h;
}

// x, y is where the line's pen starts, width its scaled width, extra the added advance per code 32
// when justifying, and gaps the separators inserted by wrapping.
struct TTextLine {
    float x = 0, y = 0, width = 0, extra = 0;
    std::int32_t gaps = 0;
    std::vector<std::uint16_t> chars;
};

// The lines of the text being laid out. Lines and their character lists keep their storage from one text
// to the next, so that drawing a frame's texts allocates nothing once the longest have been seen.
class CTextLines {
public:
    // Leaves exactly one empty line, so Back() is valid for a text's first character.
    void Reset() {
        count_ = 0;
        Add();
    }
    // Reuses an earlier slot and its character capacity when one exists; only a text with more
    // lines than any before grows lines_.
    void Add() {
        if (count_ == lines_.size()) lines_.emplace_back();
        TTextLine& line = lines_[count_++];
        line.chars.clear();
        line.x = line.y = line.width = line.extra = 0;
        line.gaps = 0;
    }
    TTextLine& Back() { return lines_[count_ - 1]; }
    std::span<TTextLine> Lines() { return {lines_.data(), count_}; }

private:
    std::vector<TTextLine> lines_;
    std::size_t count_ = 0;
};

}  // namespace

// ---- glyph table ----

const TGlyph* TGlyphTable::Lookup(std::uint16_t code) const {
    // Once any glyph is loaded every code resolves: a code above highestCode, or a map entry that
    // is negative or past the last record, falls back to glyph 0. With highestCode 127, code 200
    // draws glyph 0.
    if (glyphs.empty()) return nullptr;
    std::int32_t index = 0;
    if (code <= highestCode && code < map.size()) index = map[code];
    if (index < 0 || static_cast<std::size_t>(index) >= glyphs.size()) index = 0;
    return &glyphs[static_cast<std::size_t>(index)];
}

void TGlyphTable::Clear() {
    map.clear();
    glyphs.clear();
    highestCode = 0;
}

void TGlyphTable::SetRect(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
    rect[0] = x0, rect[1] = y0, rect[2] = x1, rect[3] = y1;
    cursor[0] = cursor[1] = 0;
}

void TGlyphTable::SetCursor(float x, float y) {
    cursor[0] = std::floor(x);
    cursor[1] = std::floor(y);
}

void TGlyphTable::SetRotation(float radians) {
    rotate = radians != 0.0f;
    rotCos = static_cast<double>(std::cos(radians));
    rotSin = static_cast<double>(std::sin(radians));
}

// Rotates about cx, cy; with y growing downwards a quarter turn takes cx + 1, cy to cx, cy + 1.
void TGlyphTable::RotatePoint(float& x, float& y, float cx, float cy) const {
    const double dx = x - cx, dy = y - cy;
    x = static_cast<float>(cx + dx * rotCos - dy * rotSin);
    y = static_cast<float>(cy + dx * rotSin + dy * rotCos);
}

// Clearing first means any early false leaves the table unloaded, though the float metrics keep
// their earlier values.
bool ParseGlyphFile(const std::uint8_t* data, std::size_t size, TGlyphTable& t) {
    t.Clear();
    if (!data || size < 24 || Be32(data) != 5) return false;
    const std::uint16_t n = Be16(data + 20);
    // With N = 255 the map ends at 22 + 2 × 256 = 534, so the glyph count is at 534 to 537 and the
    // records start at 538.
    const std::size_t mapEnd = 22 + 2 * (static_cast<std::size_t>(n) + 1);
    if (size < mapEnd + 4) return false;
    const std::int32_t g = static_cast<std::int32_t>(Be32(data + mapEnd));
    // Dividing the remaining bytes by 16 instead of multiplying the count cannot overflow: a
    // 1000-byte file with N = 255 allows at most (1000 − 538) / 16 = 28 records. Bytes after the
    // last record are ignored.
    if (g <= 0 || static_cast<std::size_t>(g) > (size - mapEnd - 4) / 16) return false;
    t.cellHeight = BeFloat(data + 4);
    t.topOffset = BeFloat(data + 8);
    t.unused = BeFloat(data + 12);
    t.lineSpacing = BeFloat(data + 16);
    t.highestCode = n;
    t.map.resize(static_cast<std::size_t>(n) + 1);
    // Entries are read as signed, so anything above 0x7FFF becomes negative and Lookup sends it to
    // glyph 0.
    for (std::size_t i = 0; i <= n; ++i) t.map[i] = static_cast<std::int16_t>(Be16(data + 22 + 2 * i));
    t.glyphs.resize(static_cast<std::size_t>(g));
    const std::uint8_t* p = data + mapEnd + 4;
    for (TGlyph& glyph : t.glyphs) {
        glyph.left = Be16(p), glyph.top = Be16(p + 2), glyph.right = Be16(p + 4), glyph.bottom = Be16(p + 6);
        glyph.xOffset = static_cast<std::int16_t>(Be16(p + 8));
        glyph.width = static_cast<std::int16_t>(Be16(p + 10));
        glyph.advance = static_cast<std::int16_t>(Be16(p + 12));
        glyph.unused = static_cast<std::int16_t>(Be16(p + 14));
        p += 16;
    }
    t.SetRect(0, 0, 1280, 1024);
    return true;
}

// ---- text helpers ----

bool IsUnicodeSpace(std::uint16_t c) {
    // Code 160, the no-break space, is not in the list, so it holds words together when wrapping;
    // '\n' is, so in wrap mode a newline only separates words.
    return (c >= 9 && c <= 13) || c == 32 || c == 133 || c == 5760 || c == 6158 || (c >= 8192 && c <= 8202) ||
           c == 8232 || c == 8233 || c == 8239 || c == 8287 || c == 12288;
}

// A non-null table must have at least 23 readable entries; a null entry becomes an empty string,
// which leaves its placeholder unexpanded.
void SetActionLabels(const char16_t* const* labels) {
    std::lock_guard<std::mutex> lock(gActionLabelsLock);
    gHasActionLabels = labels != nullptr;
    for (std::size_t j = 0; j < kLabelCount; ++j)
        gActionLabels[j] = labels != nullptr && labels[j] != nullptr ? labels[j] : u"";
}

namespace {

// The codes of a wide text with the action labels expanded, appended to `out`.
template <class Out>
void AppendExpanded(Out& out, std::u16string_view text) {
    // The lock covers the whole text, so one text is expanded against one table even if
    // SetActionLabels runs meanwhile. For codes below kLabelBase the unsigned subtraction wraps to
    // a large j; kLabelBase + 2 gives j = 2.
    std::lock_guard<std::mutex> lock(gActionLabelsLock);
    for (char16_t c : text) {
        const unsigned j = static_cast<unsigned>(c) - kLabelBase;
        // An empty label leaves its character as it is.
        if (gHasActionLabels && c >= kLabelBase && j < kLabelCount && !gActionLabels[j].empty())
            out.insert(out.end(), gActionLabels[j].begin(), gActionLabels[j].end());
        else
            out.push_back(c);
    }
}

// Byte 0x41 gives 0x0041 but byte 0xE9 gives 0xFFE9, which Lookup maps to glyph 0 unless the map
// reaches that high.
void AppendNarrow(std::vector<std::uint16_t>& out, std::string_view text) {
    for (char c : text)
        out.push_back(static_cast<std::uint16_t>(static_cast<std::int16_t>(static_cast<signed char>(c))));
}

// The codes of the text being measured or drawn, kept per thread: the main thread measures while the
// thread that draws lays out.
std::vector<std::uint16_t>& CodeScratch() {
    // The vector is cleared on every call and stays valid until the next call on the same thread,
    // so a caller must finish with it before anything it calls fetches the scratch again.
    thread_local std::vector<std::uint16_t> codes;
    codes.clear();
    return codes;
}

}  // namespace

std::u16string ExpandActionLabels(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    AppendExpanded(out, text);
    return out;
}

std::vector<std::uint16_t> NarrowCodes(std::string_view text) {
    std::vector<std::uint16_t> codes;
    codes.reserve(text.size());
    AppendNarrow(codes, text);
    return codes;
}

void MeasureText(const char* text, const TGlyphTable& t, float* width, float* height) {
    std::vector<std::uint16_t>& codes = CodeScratch();
    AppendNarrow(codes, text ? text : "");
    Measure(codes, t, width, height);
}

void MeasureTextW(const char16_t* text, const TGlyphTable& t, float* width, float* height) {
    std::vector<std::uint16_t>& codes = CodeScratch();
    if (text) AppendExpanded(codes, text);
    Measure(codes, t, width, height);
}

float MeasureTextWidth(const char* text, const TGlyphTable& t) {
    float w = 0;
    MeasureText(text, t, &w, nullptr);
    return w;
}

float MeasureTextWidthW(const char16_t* text, const TGlyphTable& t) {
    float w = 0;
    MeasureTextW(text, t, &w, nullptr);
    return w;
}

// Three passes: break the codes into lines, place each line in the box by the flags, then emit two
// triangles per glyph. Top and bottom are first raised by the table's top offset, and rotation
// pivots on left and that raised top.
std::uint32_t LayoutCodes(std::span<const std::uint16_t> codes, const TGlyphTable& t, float left, float top,
                          float right, float bottom, std::int32_t flags, TFontVertex* out) {
    if (codes.empty() || !t.Loaded() || !out) return 0;
    const float topP = top - t.topOffset;
    const float bottomP = bottom - t.topOffset;
    const float boxWidth = right - left;
    const float boxHeight = bottomP - topP;
    // A file without code 32 has no space glyph of its own: glyph 0 stands in.
    const float spaceWidth = Step(t.Lookup(32)) * t.scaleX;
    const bool wrap = (flags & kTextWordWrap) != 0;

    thread_local CTextLines layout;
    layout.Reset();
    // Runs of spaces are dropped and words rejoined by a single code 32, so tabs, newlines and
    // repeated spaces all become one space. A word is never split; one wider than the box gets a
    // line of its own.
    if (wrap) {
        std::size_t i = 0;
        while (i < codes.size()) {
            while (i < codes.size() && IsUnicodeSpace(codes[i])) ++i;
            if (i == codes.size()) break;
            const std::size_t start = i;
            float wordWidth = 0;
            while (i < codes.size() && !IsUnicodeSpace(codes[i])) {
                // Word widths add each glyph's offset plus advance taken as a 16-bit signed value.
                const TGlyph* g = t.Lookup(codes[i]);
                const auto sum = static_cast<std::uint16_t>(static_cast<std::uint16_t>(g->xOffset) +
                                                            static_cast<std::uint16_t>(g->advance));
                wordWidth += static_cast<float>(static_cast<std::int16_t>(sum));
                ++i;
            }
            wordWidth *= t.scaleX;
            // The fit test counts one space even before a line's first word: in a box 100 wide
            // with spaces 8 wide, a line at 60 takes a word of 30 (98) but not one of 35 (103).
            if (boxWidth < layout.Back().width + spaceWidth + wordWidth) layout.Add();
            TTextLine& line = layout.Back();
            // A line whose words so far measure 0 gets no separator, so no line begins with a
            // space.
            if (line.width > 0) {
                line.width += spaceWidth;
                line.chars.push_back(32);
                ++line.gaps;
            }
            line.width += wordWidth;
            line.chars.insert(line.chars.end(), codes.begin() + static_cast<long>(start),
                              codes.begin() + static_cast<long>(i));
        }
    } else {
        // Without wrap only '\n' breaks lines; '\r' stays in the line but adds no width and is
        // skipped when emitting. Widths are summed unscaled and scaled once as each line closes.
        for (std::uint16_t c : codes) {
            if (c == '\r') {
                layout.Back().chars.push_back(c);
                continue;
            }
            if (c == '\n') {
                layout.Back().width *= t.scaleX;
                layout.Add();
                continue;
            }
            layout.Back().width += Step(t.Lookup(c));
            layout.Back().chars.push_back(c);
        }
        layout.Back().width *= t.scaleX;
    }
    const std::span<TTextLine> lines = layout.Lines();

    const float spacing = t.lineSpacing * t.scaleY;
    // The block is lines × line spacing tall, with no cell height added: one line of spacing 24
    // centred in a box 100 high starts (100 − 24) / 2 = 38 below the raised top.
    const float blockHeight = static_cast<float>(lines.size()) * spacing;
    float firstTop = topP;
    // kTextBottom wins over kTextVCenter, as kTextRight does over kTextHCenter below; without them
    // text hangs from the top and left.
    if (flags & kTextBottom)
        firstTop = bottomP - blockHeight;
    else if (flags & kTextVCenter)
        firstTop = topP + (boxHeight - blockHeight) * 0.5f;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        TTextLine& line = lines[i];
        line.y = firstTop + static_cast<float>(i) * spacing;
        if (flags & kTextRight)
            line.x = right - line.width;
        else if (flags & kTextHCenter)
            line.x = left + (boxWidth - line.width) * 0.5f;
        else
            line.x = left;
        if (wrap && (flags & kTextJustify) && line.gaps > 0) {
            line.extra = (boxWidth - line.width) / static_cast<float>(line.gaps);
            if (i + 1 == lines.size() && line.extra > 3 * spaceWidth) line.extra = 0;
        }
    }

    std::uint32_t written = 0;
    // Every quad is one cell high; width sizes the quad only, while the pen moves by offset plus
    // advance.
    const float height = t.cellHeight * t.scaleY;
    for (const TTextLine& line : lines) {
        float pen = line.x;
        for (std::uint16_t c : line.chars) {
            if (c == '\n' || c == '\r') continue;
            const TGlyph* g = t.Lookup(c);
            const float offset = static_cast<float>(g->xOffset) * t.scaleX;
            float advance = static_cast<float>(g->advance) * t.scaleX;
            if (c == 32) advance += line.extra;
            const float width = static_cast<float>(g->width) * t.scaleX;
            const float x0 = pen + offset;
            // Corners run top-left, top-right, bottom-right, bottom-left; skew shifts only the top
            // two, slanting the glyph. u, v are texel coordinates from the record.
            float px[4] = {x0 + t.skew, x0 + t.skew + width, x0 + width, x0};
            float py[4] = {line.y, line.y, line.y + height, line.y + height};
            if (t.rotate)
                for (int k = 0; k < 4; ++k) t.RotatePoint(px[k], py[k], left, topP);
            const float u[4] = {static_cast<float>(g->left), static_cast<float>(g->right), static_cast<float>(g->right),
                                static_cast<float>(g->left)};
            const float v[4] = {static_cast<float>(g->top), static_cast<float>(g->top), static_cast<float>(g->bottom),
                                static_cast<float>(g->bottom)};
            // Triangles 0-1-2 and 0-2-3 cover the quad. Each separator inserted by wrapping
            // replaces at least one dropped space, so the total never exceeds six vertices per
            // input code.
            for (int k : {0, 1, 2, 0, 2, 3}) out[written++] = {px[k], py[k], u[k], v[k]};
            pen = x0 + advance;
        }
    }
    return written;
}

// ---- the font ----

void CBitmapFont::Load(const std::string& glyphFile, const std::string& textureFile) {
    // A fresh table also resets scale, skew and rotation. A missing file reports a critical check
    // and, like a failed parse, leaves the font without glyphs: it draws nothing and measures 0.
    glyphTable = TGlyphTable();
    CDirLoader* loader = TextureDirLoader();
    CFileHandle fh;
    if (loader) fh = loader->FindFile(glyphFile);
    if ((SOFT_CHECK(REPORT_CRITICAL, fh.Valid()) << glyphFile << " not found").Ok()) {
        void* bytes = nullptr;
        const std::int32_t n = LoadFileIntoMemory(loader, &bytes, false, 0x7FFFFFFF, 0, fh);
        std::unique_ptr<std::uint8_t[]> data(static_cast<std::uint8_t*>(bytes));
        if (n > 0 && data) ParseGlyphFile(data.get(), static_cast<std::size_t>(n), glyphTable);
    }
    // Created once and kept across reloads; Unload resets it so the next Load creates it again.
    if (ei.pd3dDevice && !fontVertexDeclaration) {
        const HRESULT hr =
            ei.pd3dDevice->CreateVertexDeclaration(kDeclPos2Tex, fontVertexDeclaration.ReleaseAndGetAddressOf());
        SOFT_CHECK_SITE(REPORT_TRIVIAL, hr,
                        "ei.pd3dDevice->CreateVertexDeclaration( dwDeclPos2Tex, &fontVertexDeclaration)", "app")
            .Verify();
    }
    vertexStride = 16;
    if (!gMaterialManager) return;
    auto* m = new CMaterial;
    m->SetScript("font.mtl");
    m->AddTexture(textureFile);
    m->name = "font";
    if (m->numTex > 0 && m->textures[0]) {
        // The extent stays as it was when the texture did not load.
        textureExtent[0] = m->textures[0]->width - 1.0f;
        textureExtent[1] = m->textures[0]->height - 1.0f;
    }
    std::string shaderName;
    m->GetShaderName(shaderName);
    if (gMaterialManager->shaders) shader = gMaterialManager->shaders->GetShader(shaderName, 0, m->GetShaderDefines());
    material = static_cast<std::int32_t>(gMaterialManager->AddMaterial(m));
}

void CBitmapFont::Unload() {
    glyphTable.Clear();
    if (material != 0 && gMaterialManager) {
        std::uint32_t handle = static_cast<std::uint32_t>(material);
        gMaterialManager->Release(handle);
    }
    material = 0;
    shader = 0;
    fontVertexDeclaration.Reset();
}

void CBitmapFont::Draw(std::span<const std::uint16_t> codes, std::int32_t x, std::int32_t y, std::int32_t width,
                       std::int32_t height, std::int32_t flags, float r, float g, float b, float a) {
    IDirect3DDevice9* dev = ei.pd3dDevice;
    // Scale goes back to 1 on every call, before the early returns.
    glyphTable.scaleX = glyphTable.scaleY = 1.0f;
    if (!dev || codes.empty() || !glyphTable.Loaded()) return;
    dev->SetVertexDeclaration(fontVertexDeclaration.Get());
    if (gMaterialManager) gMaterialManager->ApplyMaterial(static_cast<std::uint32_t>(material), shader);
    // Constant 0 holds 2/width, −2/height, −1 and 1; constant 1 holds the texture's size minus one
    // in texels, from Load.
    const float c0[4] = {2.0f / static_cast<float>(ei.screenWidth), -2.0f / static_cast<float>(ei.screenHeight), -1.0f,
                         1.0f};
    dev->SetVertexShaderConstantF(0, c0, 1);
    dev->SetVertexShaderConstantF(1, textureExtent, 1);
    const float colour[4] = {r, g, b, a};
    dev->SetPixelShaderConstantF(0, colour, 1);
    dev->SetStreamSource(0, nullptr, 0, 0);

    // A text too long for the ring is cut to what one lock can hold rather than overrunning it.
    CDynamicVertexBuffer& ring = gDynamicVertexBuffer;
    // Inverts the lock size below: 65536 bytes give (2048 − 9) / 3 = 679 codes. Each code takes at
    // most 6 vertices of 16 bytes, written as 3 × 32; the 9 × 32 bytes are spare. The ring must
    // hold at least 288 bytes for the subtraction not to wrap.
    const std::size_t maxCodes = (ring.capacity / 32 - 9) / 3;
    const std::span<const std::uint16_t> drawn = codes.first(std::min(codes.size(), maxCodes));
    const auto bytes = static_cast<std::uint32_t>((drawn.size() * 3 + 9) * 32);
    auto* p = reinterpret_cast<TFontVertex*>(ring.Lock(bytes));
    // A refused or failed lock leaves the ring unlocked, so returning needs no Unlock.
    if (!p) return;
    const std::uint32_t vertices = LayoutCodes(drawn, glyphTable, static_cast<float>(x), static_cast<float>(y),
                                               static_cast<float>(x + width), static_cast<float>(y + height), flags, p);
    // Every successful Lock needs this Unlock, even when nothing was laid out; it advances the
    // ring by the vertices actually written and returns where they start, which becomes the stream
    // offset.
    const std::uint32_t offset = ring.Unlock(p + vertices);
    if (vertices == 0 || !ring.vertexBuffer) return;
    dev->SetStreamSource(0, ring.vertexBuffer->buffer.Get(), offset, 16);
    dev->DrawPrimitive(D3DPT_TRIANGLELIST, 0, vertices / 3);
}

void CBitmapFont::RenderText(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                             std::int32_t flags, float r, float g, float b, float a, const char* text) {
    // Draw and LayoutCodes do not fetch the scratch again, so the codes stay intact while drawn.
    std::vector<std::uint16_t>& codes = CodeScratch();
    AppendNarrow(codes, text ? text : "");
    Draw(codes, x, y, width, height, flags, r, g, b, a);
}

void CBitmapFont::RenderTextW(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                              std::int32_t flags, float r, float g, float b, float a, const char16_t* text) {
    std::vector<std::uint16_t>& codes = CodeScratch();
    if (text) AppendExpanded(codes, text);
    Draw(codes, x, y, width, height, flags, r, g, b, a);
}

std::int32_t CBitmapFont::GetTextWidth(const char* text) {
    return static_cast<std::int32_t>(MeasureTextWidth(text, glyphTable));
}
std::int32_t CBitmapFont::GetTextWidthW(const char16_t* text) {
    return static_cast<std::int32_t>(MeasureTextWidthW(text, glyphTable));
}
std::int32_t CBitmapFont::GetTextHeight(const char* text) {
    float h = 0;
    MeasureText(text, glyphTable, nullptr, &h);
    return static_cast<std::int32_t>(h);
}
std::int32_t CBitmapFont::GetTextHeightW(const char16_t* text) {
    float h = 0;
    MeasureTextW(text, glyphTable, nullptr, &h);
    return static_cast<std::int32_t>(h);
}

// ---- printing ----

namespace {

// D3DCOLOR packs alpha, red, green, blue from the high byte down: 0x80FF0000 gives red 1, green 0,
// blue 0 and alpha 128/255.
void Colour(D3DCOLOR c, float out[4]) {
    out[0] = static_cast<float>((c >> 16) & 0xFF) / 255.0f;
    out[1] = static_cast<float>((c >> 8) & 0xFF) / 255.0f;
    out[2] = static_cast<float>(c & 0xFF) / 255.0f;
    out[3] = static_cast<float>((c >> 24) & 0xFF) / 255.0f;
}

// The text in storage of CKeptTexts, which the command gives back.
std::string Format(const char* format, va_list args) {
    // Main thread only, as the print functions are; one buffer of the size the texts were sized for.
    static std::vector<char> buffer(512000);
    if (!format) return {};
    // vsnprintf returns the length it wanted even when truncated, so the length is capped at the
    // buffer less its terminator: a 600000-character result keeps 511999. An encoding error gives
    // an empty text.
    const int n = std::vsnprintf(buffer.data(), buffer.size(), format, args);
    if (n < 0) return {};
    const std::size_t length = std::min(static_cast<std::size_t>(n), buffer.size() - 1);
    std::string text = CKeptTexts::Take(length);
    text.assign(buffer.data(), length);
    return text;
}

void QueueText(CBitmapFont* font, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::int32_t flags,
               D3DCOLOR colour, std::string text) {
    float c[4];
    Colour(colour, c);
    PushRenderCommand(
        std::make_unique<CTextRenderCommand>(x, y, w, h, flags, std::move(text), c[0], c[1], c[2], c[3], font));
}

}  // namespace

void PrintText(CBitmapFont* font, std::int32_t x, std::int32_t y, D3DCOLOR colour, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = Format(format, args);
    va_end(args);
    QueueText(font, x, y, 1000, 100, 0, colour, std::move(text));
}

void PrintTextInBox(CBitmapFont* font, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                    std::int32_t flags, D3DCOLOR colour, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = Format(format, args);
    va_end(args);
    QueueText(font, x, y, width, height, flags, colour, std::move(text));
}

void PrintText3D(CBitmapFont* font, const D3DXVECTOR3& point, std::int32_t xOffset, std::int32_t yOffset,
                 D3DCOLOR colour, const char* format, ...) {
    if (!ei.mainCamera) return;
    va_list args;
    va_start(args, format);
    std::string text = Format(format, args);
    va_end(args);
    D3DXVECTOR3 s;
    // TransformCoord divides by w, so s is in normalised device coordinates and the test keeps
    // only depths strictly between 0 and 1.
    D3DXVec3TransformCoord(&s, &point, &ei.mainCamera->viewProj);
    if (!(s.z > 0.0f && s.z < 1.0f)) return;
    // x maps −1..1 onto 0..screenWidth and y is flipped: s = 0, 0 on a 1280 by 1024 screen lands
    // at 640, 512 before the offsets.
    const auto x = static_cast<std::int32_t>(static_cast<float>(xOffset) +
                                             (s.x * 0.5f + 0.5f) * static_cast<float>(ei.screenWidth));
    const auto y = static_cast<std::int32_t>(static_cast<float>(yOffset) +
                                             (0.5f - s.y * 0.5f) * static_cast<float>(ei.screenHeight));
    QueueText(font, x, y, 1000, 100, 0, colour, std::move(text));
}

void PrintTextW(CBitmapFont* font, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                std::int32_t flags, D3DCOLOR colour, std::u16string_view text) {
    std::u16string owned = CKeptWideTexts::Take(text.size());
    owned.assign(text);
    QueueTextW(font, x, y, width, height, flags, colour, std::move(owned));
}

void QueueTextW(CBitmapFont* font, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                std::int32_t flags, D3DCOLOR colour, std::u16string text) {
    if (font) font->glyphTable.SetScale(1.0f, 1.0f);
    float c[4];
    Colour(colour, c);
    PushRenderCommand(std::make_unique<CWTextRenderCommand>(x, y, width, height, std::move(text), flags, c[0], c[1],
                                                            c[2], c[3], font));
}

void PrintTextWAt(CBitmapFont* font, std::int32_t x, std::int32_t y, D3DCOLOR colour, std::u16string_view text) {
    PrintTextW(font, x, y, 1000, 100, 0, colour, text);
}
