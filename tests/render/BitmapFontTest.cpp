/*
 * Tests how a big-endian glyph file is parsed into a glyph table, how text is measured and laid
 * out from that table, and how a bitmap font draws through the device. GlyphFile builds the file
 * in memory. Table and Size feed it to the parser and the measurer. Layout turns the vertices
 * LayoutCodes writes into one box per glyph. FontTest writes the same file with a white texture, a
 * material and a shader to disk. It creates the dynamic vertex ring before loading the font, then
 * checks the recorded device calls, the vertex data in the ring and the queued render commands.
 */
#include "render/BitmapFont.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstring>
#include <thread>
#include <vector>

#include "RenderFixture.h"
#include "render/DeviceBuffers.h"
#include "render/MaterialManager.h"
#include "render/RenderCommand.h"
#include "render/Shaders.h"
#include "scene/Camera.h"
#include "support/ImageWriters.h"
#include "support/ScopedValue.h"

namespace {

// One record of the glyph file: the texel rectangle, then the horizontal offset, drawn width and
// advance; a glyph steps by offset plus advance.
struct GlyphSpec {
    std::uint16_t l, t, r, b;
    std::int16_t xOffset, width, advance;
};

// Appends the high byte first, so 0x0102 becomes 01 02.
void Be16(std::vector<std::uint8_t>& f, std::uint16_t v) {
    f.push_back(static_cast<std::uint8_t>(v >> 8));
    f.push_back(static_cast<std::uint8_t>(v));
}
// Writes the upper half, then the lower half, as two big-endian halves, which makes the 32-bit
// value big-endian as a whole.
void Be32(std::vector<std::uint8_t>& f, std::uint32_t v) {
    Be16(f, static_cast<std::uint16_t>(v >> 16));
    Be16(f, static_cast<std::uint16_t>(v));
}

// Glyph 0 steps 5, 'A' 8 (offset 1, advance 7), 'B' 6, ' ' 4; cell 10, top offset 2, spacing 12.
std::vector<std::uint8_t> GlyphFile(std::uint16_t highest = 127, std::uint32_t version = 5) {
    std::vector<std::uint8_t> f;
    // A version other than 5 makes the table fail to load.
    Be32(f, version);
    for (float v : {10.0f, 2.0f, 0.0f, 12.0f}) Be32(f, std::bit_cast<std::uint32_t>(v));
    // The map holds one 16-bit glyph index per code from 0 to highest inclusive, so highest 127
    // gives 128 entries.
    Be16(f, highest);
    // 'Z' points at record 99, past the four records, which exercises the fallback to glyph 0.
    for (std::uint32_t c = 0; c <= highest; ++c)
        Be16(f, c == 'A' ? 1 : c == 'B' ? 2 : c == ' ' ? 3 : c == 'Z' ? 99 : 0);
    // The records are packed left to right in the texture: 0..4, 4..10, 10..15 and an empty 15..15
    // for the space.
    const std::array<GlyphSpec, 4> glyphs = {
        {{0, 0, 4, 10, 0, 4, 5}, {4, 0, 10, 10, 1, 6, 7}, {10, 0, 15, 10, 0, 5, 6}, {15, 0, 15, 10, 0, 0, 4}}};
    Be32(f, glyphs.size());
    for (const GlyphSpec& g : glyphs) {
        for (std::uint16_t v : {g.l, g.t, g.r, g.b}) Be16(f, v);
        // Signed values go out as their 16-bit pattern; the trailing zero pads each record to
        // eight 16-bit fields.
        for (std::int16_t v : {g.xOffset, g.width, g.advance, std::int16_t{0}}) Be16(f, static_cast<std::uint16_t>(v));
    }
    return f;
}

// The parser's result is dropped; callers ask the table through Loaded().
TGlyphTable Table(const std::vector<std::uint8_t>& file) {
    TGlyphTable t;
    ParseGlyphFile(file.data(), file.size(), t);
    return t;
}

std::pair<float, float> Size(const TGlyphTable& t, const char* text) {
    // Starting at -1 shows that MeasureText writes both outputs, even for a table that failed to
    // load.
    float w = -1, h = -1;
    MeasureText(text, t, &w, &h);
    return {w, h};
}

TEST(GlyphFile, OnlyWholeVersionFiveFilesLoad) {
    const auto good = GlyphFile();
    EXPECT_TRUE(Table(good).Loaded());
    EXPECT_FALSE(Table(GlyphFile(127, 4)).Loaded());
    // Every prefix shorter than the whole file is refused, from an empty one up to a file missing
    // its last byte.
    for (std::size_t cut = 0; cut < good.size(); ++cut) {
        TGlyphTable t;
        EXPECT_FALSE(ParseGlyphFile(good.data(), cut, t));
        // A table left by a failed parse measures as zero by zero.
        EXPECT_EQ(Size(t, "AB"), std::make_pair(0.0f, 0.0f));
    }
    // A map entry past the glyph records, or a code above N, means glyph 0.
    const TGlyphTable t = Table(good);
    EXPECT_EQ(t.Lookup('Z'), &t.glyphs[0]);
    // 0x1234 is above highest (127), so the map is not read at all.
    EXPECT_EQ(t.Lookup(0x1234), &t.glyphs[0]);
    // A file whose map stops below the space code gives glyph 0 for spaces.
    const TGlyphTable small = Table(GlyphFile(31));
    ASSERT_TRUE(small.Loaded());
    EXPECT_EQ(small.Lookup(' '), &small.glyphs[0]);
}

TEST(GlyphFile, BothRectangleSettersSetTheReferenceRectangleAndHomeTheCursor) {
    TGlyphTable table;
    table.SetCursor(5.7f, -2.2f);
    // The cursor is floored, not truncated: -2.2 becomes -3.
    EXPECT_EQ(table.cursor[0], 5.0f);
    EXPECT_EQ(table.cursor[1], -3.0f);
    table.SetRect(1, 2, 3, 4);
    EXPECT_EQ((std::vector<std::int32_t>(table.rect, table.rect + 4)), (std::vector<std::int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(table.cursor[0], 0.0f);
    table.SetCursor(9.0f, 9.0f);
    // This overload takes a RECT and stores its four fields as given, negative left included.
    table.SetRect(RECT{-10, 20, 1280, 1024});
    EXPECT_EQ((std::vector<std::int32_t>(table.rect, table.rect + 4)),
              (std::vector<std::int32_t>{-10, 20, 1280, 1024}));
    EXPECT_EQ(table.cursor[0], 0.0f);
    EXPECT_EQ(table.cursor[1], 0.0f);
}

TEST(GlyphFile, MeasuringCountsLineFeedsOnTheNewLine) {
    const TGlyphTable t = Table(GlyphFile());
    struct Case {
        const char* text;
        float w, h;
    };
    // Widths are sums of steps: "AB AB" is 8 + 6 + 4 + 8 + 6 = 32. The height is the cell (10)
    // plus 12 for each added line, so two lines give 22. In "A\r\nB" the carriage return adds
    // nothing to the width.
    const std::array<Case, 6> cases = {{{"", 0, 0},
                                        {"A", 8, 10},
                                        {"A\nB", 11, 22},  // the line feed's glyph 0 (5) starts the new line
                                        {"A\r\nB", 11, 22},
                                        {"\xE9", 5, 10},  // a high byte widens with its sign: glyph 0
                                        {"AB AB", 32, 10}}};
    for (const Case& c : cases) EXPECT_EQ(Size(t, c.text), std::make_pair(c.w, c.h)) << c.text;

    // Entry 0 of the 23 labels is "ABA". The remaining entries are null.
    const char16_t* labels[23] = {u"ABA"};
    float w = 0;
    // Without a label table, 0xF100 maps to no glyph and falls to glyph 0, which steps 5.
    MeasureTextW(u"\xF100", t, &w, nullptr);
    EXPECT_EQ(w, 5.0f);  // no table: the code is a glyph like any other
    SetActionLabels(labels);
    MeasureTextW(u"\xF100", t, &w, nullptr);
    // With the table, 0xF100 measures as the label "ABA": 8 + 6 + 8 = 22.
    EXPECT_EQ(w, 22.0f);
    // 0xF101 names a null label and is left in place; 0xF100 is replaced by its text.
    EXPECT_EQ(ExpandActionLabels(u"x\xF101y\xF100"), u"x\xF101yABA");
    // The label table is global, so it is cleared to keep it out of later tests.
    SetActionLabels(nullptr);
}

struct Quad {
    float x0, y0, x1, y1;
};

// Returns one box per glyph quad, from the vertices a layout writes.
std::vector<Quad> Layout(const TGlyphTable& t, const char* text, float l, float tp, float r, float b, int flags) {
    std::vector<std::uint16_t> codes = NarrowCodes(text);
    // Six vertices per code plus 18 spare; the count actually written comes back from LayoutCodes.
    std::vector<TFontVertex> v(codes.size() * 6 + 18);
    const std::uint32_t n = LayoutCodes(codes, t, l, tp, r, b, flags, v.data());
    std::vector<Quad> quads;
    // Each glyph takes six vertices. Vertex 0 gives the top-left corner and vertex 2 the
    // bottom-right.
    for (std::uint32_t i = 0; i < n; i += 6) quads.push_back({v[i].x, v[i].y, v[i + 2].x, v[i + 2].y});
    return quads;
}

TEST(GlyphLayout, GlyphsArePlacedByOffsetAdvanceAndTheBoxFlags) {
    const TGlyphTable t = Table(GlyphFile());
    auto q = Layout(t, "AB", 100, 50, 300, 150, 0);
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[0].x0, 101);  // offset 1
    EXPECT_EQ(q[0].y0, 48);   // top offset 2 lifts the box
    // 101 plus A's drawn width 6; the bottom is 48 plus the cell height 10.
    EXPECT_EQ(q[0].x1, 107);
    EXPECT_EQ(q[0].y1, 58);
    // 100 plus A's step 8; B has no offset.
    EXPECT_EQ(q[1].x0, 108);

    struct Case {
        int flags;
        float x0, y0;
    };
    // The line feed makes no quad, so "A\nB" gives two boxes. The first line is "A", 8 wide.
    // Right: 300 - 8 + 1 = 293. Horizontal centre: 100 + 96 + 1 = 197. Vertical centre: 48 + 38 =
    // 86.
    const std::array<Case, 4> cases = {{
        {kTextBottom, 101, 148 - 24},  // two lines of 12 above bottom - top offset
        {kTextVCenter, 101, 48 + (100 - 24) * 0.5f},
        {kTextRight, 300 - 8 + 1, 48},
        {kTextHCenter, 100 + (200 - 8) * 0.5f + 1, 48},
    }};
    for (const Case& c : cases) {
        q = Layout(t, "A\nB", 100, 50, 300, 150, c.flags);
        ASSERT_EQ(q.size(), 2u);
        EXPECT_EQ(q[0].x0, c.x0) << c.flags;
        EXPECT_EQ(q[0].y0, c.y0) << c.flags;
        EXPECT_EQ(q[1].y0, c.y0 + 12) << c.flags;
    }
}

TEST(GlyphLayout, WrappingJustifiesAllButAShortLastLine) {
    const TGlyphTable t = Table(GlyphFile());
    // A word wider than the box minus a space leaves the first line empty.
    auto q = Layout(t, "AAA", 0, 2, 20, 100, kTextWordWrap);
    ASSERT_EQ(q.size(), 3u);
    EXPECT_EQ(q[0].y0, 12);

    q = Layout(t, "AB AB AB", 0, 2, 40, 100, kTextWordWrap | kTextJustify);
    // "AB AB" fills the first line; the space at the break makes no quad, so quad 5 is the A that
    // opens the second line.
    ASSERT_EQ(q.size(), 7u);     // the space between the words is a glyph too
    EXPECT_EQ(q[3].x0, 26 + 1);  // the space advanced 4 + (40 - 32)
    EXPECT_EQ(q[4].x0, 34);      // the line ends at the box edge (B's advance 6)
    EXPECT_EQ(q[5].y0, 12);

    q = Layout(t, "AB AB", 0, 2, 100, 100, kTextWordWrap | kTextJustify);
    // 8 + 6 + 4 + offset 1 = 19, the spacing the line would have without justification.
    EXPECT_EQ(q[3].x0, 19);  // the only line is the last: 68 per gap would be more than 3 spaces
}

// The lines of a layout keep their storage from one text to the next: a text laid out after a longer one,
// with more lines, gaps and justification, comes out as on a thread that never laid out anything.
TEST(GlyphLayout, ATextLaidOutAfterAnotherMatchesAFreshLayout) {
    const TGlyphTable t = Table(GlyphFile());
    struct Case {
        const char* text;
        int flags;
    };
    const std::array<Case, 3> cases = {{
        {"AB AB", kTextWordWrap | kTextJustify},
        {"A\nB", kTextRight},
        {"B", 0},
    }};
    for (const Case& c : cases) {
        std::vector<Quad> fresh;
        // The fresh layout runs on a thread of its own and is joined before the comparison, so
        // nothing else has used that thread's line storage.
        std::thread([&] { fresh = Layout(t, c.text, 0, 2, 100, 100, c.flags); }).join();
        // These two layouts grow the storage first: many wrapped and justified lines, then
        // bottom-aligned lines with a carriage return.
        Layout(t, "AB AB AB AB AB AB AB AB AB AB AB AB AB AB AB AB", 0, 2, 40, 100, kTextWordWrap | kTextJustify);
        Layout(t, "A\nB\nA\nB\nA\r\nB", 0, 2, 40, 100, kTextBottom);
        const std::vector<Quad> after = Layout(t, c.text, 0, 2, 100, 100, c.flags);
        ASSERT_EQ(after.size(), fresh.size()) << c.text;
        for (std::size_t i = 0; i < fresh.size(); ++i) {
            EXPECT_EQ(after[i].x0, fresh[i].x0) << c.text << " " << i;
            EXPECT_EQ(after[i].y0, fresh[i].y0) << c.text << " " << i;
            EXPECT_EQ(after[i].x1, fresh[i].x1) << c.text << " " << i;
        }
    }
}

// A render fixture that adds a loaded CBitmapFont along with the material manager, the shaders and
// the dynamic vertex ring it draws with.
class FontTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        const auto glyphs = GlyphFile();
        Write("fonts/Small.abc", std::string(glyphs.begin(), glyphs.end()));
        // A 16 by 8 texture of 512 bytes, four per texel, all 0xFF.
        Write("fonts/Small.tga",
              skerrow::test::AsString(skerrow::test::MakeTga(16, 8, std::vector<std::uint8_t>(512, 0xFF))));
        Write("font.mtl", "shader = \"font\"\npass {\nRS = D3DRS_ALPHABLENDENABLE TRUE\n}\n");
        Write("font.fx", "float4 vsMain() : POSITION { return 0; }\nfloat4 psMain() : COLOR { return 0; }\n");
        Register();
        mats = std::make_unique<CMaterialManager>();
        // The global pointer is set before the font loads, since the font's material is later
        // looked up through this manager.
        gMaterialManager = mats.get();
        shaders = std::make_unique<CRkShaders>();
        shaders->Add(new CShader);
        mats->shaders = shaders.get();
        mats->AddMaterial(new CMaterial);
        // The ring is created before the font loads and is released only after the font is
        // unloaded.
        gDynamicVertexBuffer.Create();
        font.Load("Small.abc", "Small.tga");
    }
    void TearDown() override {
        font.Unload();
        // The device's stream binding holds the ring's buffer; the frame's present unbinds it.
        device->SetStreamSource(0, nullptr, 0, 0);
        gDynamicVertexBuffer.Release();
        // The manager holds a pointer to the shaders, so it goes first.
        mats.reset();
        shaders.reset();
        RenderTest::TearDown();
    }

    std::unique_ptr<CMaterialManager> mats;
    std::unique_ptr<CRkShaders> shaders;
    CBitmapFont font;
};

TEST_F(FontTest, TextIsDrawnAsOneTriangleListFromTheRing) {
    EXPECT_EQ(font.textureExtent[0], 15.0f);
    // The texture extent is the size minus one: 16 - 1 and 8 - 1.
    EXPECT_EQ(font.textureExtent[1], 7.0f);
    EXPECT_NE(font.material, 0);
    EXPECT_NE(font.shader, 0);
    // A's step 8 plus B's step 6.
    EXPECT_EQ(font.GetTextWidth("AB"), 14);
    EXPECT_EQ(font.GetTextHeightW(u"A\nB"), 22);

    control->ClearLog();
    device->BeginScene();
    PrintText(&font, 10, 20, 0x80FF0000u, "%s", "AB");
    device->EndScene();
    const auto draws = Calls(D3DCall::DrawPrimitive);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].draw.type, D3DPT_TRIANGLELIST);
    // Two glyphs of two triangles each, drawn as a single call.
    EXPECT_EQ(draws[0].draw.primitiveCount, 4u);
    EXPECT_EQ(draws[0].draw.stride, 16u);
    EXPECT_EQ(draws[0].draw.declaration, font.fontVertexDeclaration.Get());
    EXPECT_EQ(draws[0].draw.textures[0], mats->Get(static_cast<std::uint32_t>(font.material))->DeviceTexture(0));

    std::map<DWORD, std::vector<float>> vs;
    for (const auto& r : Calls(D3DCall::SetVertexShaderConstantF)) vs[r.index] = r.floats;
    // Scales pixel coordinates to clip space for a 640 by 480 target: x * 2 / 640 - 1 and 1 - y *
    // 2 / 480.
    EXPECT_EQ(vs[0], (std::vector<float>{2.0f / 640, -2.0f / 480, -1, 1}));
    // The shader receives the texture extent, 15 by 7, as its second constant.
    EXPECT_EQ(vs[1], (std::vector<float>{15, 7, 0, 0}));
    const auto ps = Calls(D3DCall::SetPixelShaderConstantF);
    ASSERT_FALSE(ps.empty());
    // The colour reaches the pixel shader divided by 255: red 0xFF gives 1, and alpha 0x80 gives
    // 128 / 255.
    EXPECT_FLOAT_EQ(ps.back().floats[0], 1.0f);
    EXPECT_FLOAT_EQ(ps.back().floats[3], 128.0f / 255.0f);

    // The vertices in the ring: the first glyph's top-left corner and texel coordinates.
    const auto bytes = HeadlessReadBuffer(gDynamicVertexBuffer.vertexBuffer->buffer.Get());
    TFontVertex v{};
    std::memcpy(&v, bytes.data() + draws[0].draw.stream0Offset, sizeof v);
    // 10 plus A's offset 1; y is 20 minus the top offset 2, and u is A's left texel, 4.
    EXPECT_EQ(v.x, 11.0f);
    EXPECT_EQ(v.y, 18.0f);
    EXPECT_EQ(v.u, 4.0f);
}

TEST_F(FontTest, WideTextIsOwnedByItsCommandAndPrintedWithoutFormatting) {
    struct Keep : IRenderCommandSink {
        void Push(std::unique_ptr<CRenderCommand> c) override { kept = std::move(c); }
        std::unique_ptr<CRenderCommand> kept;
    } sink;
    // Every command pushed while this sink is set replaces the previous one; the old sink is
    // restored at the end.
    IRenderCommandSink* previous = SetRenderCommandSink(&sink);
    PrintTextW(&font, 1, 2, 30, 40, kTextWordWrap, 0xFFFFFFFFu, u"100% %s");
    auto* w = dynamic_cast<CWTextRenderCommand*>(sink.kept.get());
    ASSERT_NE(w, nullptr);
    // The % and %s come back unchanged, so the wide path applies no format expansion.
    EXPECT_EQ(w->text, u"100% %s");
    EXPECT_EQ(w->flags, kTextWordWrap);
    // Deleted without being drawn: nothing leaks (the leak checker watches).
    sink.kept.reset();

    CCamera camera;
    {
        // The camera is swapped in only for this block, and the previous one is restored when the
        // scope ends.
        skerrow::test::ScopedValue<CCamera*> mainCamera(ei.mainCamera, &camera);
        for (float z : {0.0f, 1.0f, 0.5f}) PrintText3D(&font, D3DXVECTOR3(0, 0, z), 3, 4, 0xFFFFFFFFu, "z");
    }
    auto* t = dynamic_cast<CTextRenderCommand*>(sink.kept.get());
    ASSERT_NE(t, nullptr);  // only the point strictly inside 0..1 was queued
    // The offsets 3 and 4 are added to the projected point, which sits at the centre (320, 240) of
    // the 640 by 480 target.
    EXPECT_EQ(t->x, 3 + 320);
    EXPECT_EQ(t->y, 4 + 240);
    EXPECT_EQ(t->width, 1000);
    SetRenderCommandSink(previous);
}

TEST_F(FontTest, AMissingGlyphFileIsReportedAndTheFontDrawsNothing) {
    CLogCapture log;
    CBitmapFont missing;
    missing.Load("Nowhere.abc", "Small.tga");
    EXPECT_NE(log.Joined().find("Nowhere.abc not found"), std::string::npos);
    // With no glyph table loaded, text measures 0 wide.
    EXPECT_EQ(missing.GetTextWidth("AB"), 0);
    control->ClearLog();
    // Rendering from the empty table records no draw call.
    missing.RenderText(0, 0, 100, 100, 0, 1, 1, 1, 1, "AB");
    EXPECT_TRUE(Calls(D3DCall::DrawPrimitive).empty());
}

}  // namespace
