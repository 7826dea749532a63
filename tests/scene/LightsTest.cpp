/*
 * Checks how a light is built, loaded from an export record, refused when the record is malformed,
 * applied to the device and listed in the log. Records come from LightRecord, which writes the
 * layout the loader reads. Each load test can therefore bend one thing (the input length, the
 * stored size, the chunk count or a chunk length) and expect LoadFromChunk to return -1 and leave
 * the light as constructed. The apply and dump tests read their results only from the captured
 * log, counting assertion lines in it.
 */
#include "scene/Lights.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "core/ByteStream.h"
#include "core/LogFile.h"

namespace {

// Writes a light record as scene export files store it.
std::vector<std::uint8_t> LightRecord(const std::string& name, const D3DLIGHT9& l,
                                      const std::vector<TDataChunk>& chunks, std::int32_t sizeAdjust = 0,
                                      std::size_t padding = 0) {
    // Layout: a header word, an int32 size, the name with its terminator, the type, then diffuse,
    // specular and ambient as four floats each, position and direction as three floats each, the
    // seven scalar floats, the data chunks and finally the padding.
    CByteWriter w;
    w.I32(7);  // header word, not the light's
    w.I32(0);  // size, patched below
    w.CString(name);
    w.I32(static_cast<std::int32_t>(l.Type));
    for (const D3DCOLORVALUE& c : {l.Diffuse, l.Specular, l.Ambient}) {
        w.F32(c.r);
        w.F32(c.g);
        w.F32(c.b);
        w.F32(c.a);
    }
    for (const D3DVECTOR& v : {l.Position, l.Direction}) {
        w.F32(v.x);
        w.F32(v.y);
        w.F32(v.z);
    }
    for (float f : {l.Range, l.Falloff, l.Attenuation0, l.Attenuation1, l.Attenuation2, l.Theta, l.Phi}) w.F32(f);
    WriteDataChunks(chunks, w);
    // Padding is written before the size is patched, so the stored size covers it and a successful
    // load must still return the whole length.
    for (std::size_t i = 0; i < padding; ++i) w.U8(0xEE);
    // The stored size is the whole buffer, its eight leading bytes included, plus sizeAdjust. For
    // example, a sizeAdjust of -1 stores one less than the record's real length, which the
    // malformed-record test expects to be refused.
    w.PatchI32(4, static_cast<std::int32_t>(w.Buffer().size()) + sizeAdjust);
    return w.Take();
}

// Attenuation0 is always 1 here and Ambient stays zero, so only the range and the two higher
// attenuation terms vary between cases.
D3DLIGHT9 PointLight(float range, float att1 = 0, float att2 = 0) {
    D3DLIGHT9 l{};
    l.Type = D3DLIGHT_POINT;
    l.Diffuse = {0.5f, 0.25f, 1, 1};
    l.Specular = {0.1f, 0.2f, 0.3f, 1};
    l.Position = {1, 2, 3};
    l.Direction = {0, 0, -1};
    l.Range = range;
    l.Attenuation0 = 1;
    l.Attenuation1 = att1;
    l.Attenuation2 = att2;
    return l;
}

// The search restarts one character after each match, so overlapping matches are counted: "aa"
// occurs twice in "aaa".
int Occurrences(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1)) ++n;
    return n;
}

}  // namespace

TEST(Lights, ConstructedAndUpdated) {
    TLight light;
    EXPECT_EQ(light.light.Type, D3DLIGHT_POINT);
    EXPECT_EQ(light.light.Range, 1000000.0f);
    EXPECT_EQ(light.light.Attenuation0, 1.0f);
    EXPECT_EQ(light.light.Diffuse.g, 1.0f);
    EXPECT_EQ(light.light.Specular.b, 1.0f);
    EXPECT_EQ(light.light.Ambient.r, 0.0f);

    light.light = PointLight(50);
    // Update derives the shader vectors from light: diffuseRange carries half the range in w (50
    // gives 25), specular has w 0, and for a point light worldVector is the position with w 1.
    light.Update();
    EXPECT_EQ(light.worldVector, D3DXVECTOR4(1, 2, 3, 1));  // a point light: position
    EXPECT_EQ(light.diffuseRange, D3DXVECTOR4(0.5f, 0.25f, 1, 25));
    EXPECT_EQ(light.specular, D3DXVECTOR4(0.1f, 0.2f, 0.3f, 0));
    light.light.Type = D3DLIGHT_SPOT;
    light.Update();
    EXPECT_EQ(light.worldVector, D3DXVECTOR4(0, 0, -1, 0));  // any other kind: direction
}

// When both loaded attenuation terms are zero and the range is positive and not too large,
// Attenuation2 becomes 10 / range², and the stored range is doubled in every case. For example,
// range 100 gives 10 / 10000 = 0.001 and a range of 200. A range of 20000 gets no added falloff
// while 9999 still does, and a nonzero Attenuation1 or Attenuation2 prevents the rule.
TEST(Lights, RecordAttenuationRule) {
    struct Case {
        float range, att1, att2;
        float expectAtt2, expectRange;
    };
    const std::array<Case, 6> cases = {{
        {100, 0, 0, 0.001f, 200},
        {20000, 0, 0, 0, 40000},
        {100, 0.5f, 0, 0, 200},  // a linear falloff is kept as given
        {100, 0, 0.25f, 0.25f, 200},
        {9999, 0, 0, 10.0f / (9999.0f * 9999.0f), 19998},
        {0, 0, 0, 0, 0},  // no range: no falloff rather than an infinite one
    }};
    for (const auto& c : cases) {
        const auto record = LightRecord("lamp", PointLight(c.range, c.att1, c.att2), {});
        TLight light;
        ASSERT_EQ(light.LoadFromChunk(record.data(), record.size()), static_cast<std::int32_t>(record.size()))
            << c.range;
        EXPECT_FLOAT_EQ(light.light.Attenuation2, c.expectAtt2) << c.range;
        EXPECT_EQ(light.light.Attenuation1, c.att1);
        EXPECT_FLOAT_EQ(light.light.Range, c.expectRange);
        // diffuseRange.w is half the doubled range, so it equals the range written in the record:
        // 100 for the first case.
        EXPECT_FLOAT_EQ(light.diffuseRange.w, c.expectRange * 0.5f);  // updated after the doubling
        EXPECT_EQ(light.name, "lamp");
    }
}

TEST(Lights, RecordCarriesChunksAndItsSize) {
    TDataChunk chunk;
    chunk.tag = 42;
    chunk.dataLen = 3;
    chunk.data = {1, 2, 3};
    // One chunk with three data bytes, one default chunk that loads with no data, and five bytes
    // of padding after them.
    const auto record = LightRecord("sun", PointLight(100), {chunk, TDataChunk{}}, 0, 5);
    TLight light;
    CLogCapture log;
    // A record may be followed by padding that its size covers.
    EXPECT_EQ(light.LoadFromChunk(record.data(), record.size()), static_cast<std::int32_t>(record.size()));
    ASSERT_EQ(light.dataChunks.size(), 2u);
    EXPECT_EQ(light.dataChunks[0].tag, 42);
    EXPECT_EQ(light.dataChunks[0].data, (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_TRUE(light.dataChunks[1].data.empty());
    // Loading writes a log line that names the light.
    EXPECT_NE(log.Joined().find("sun"), std::string::npos);
}

TEST(Lights, MalformedRecordsAreRefused) {
    TDataChunk chunk;
    chunk.tag = 1;
    chunk.dataLen = 4;
    chunk.data = {9, 9, 9, 9};
    const auto good = LightRecord("lamp", PointLight(100), {chunk});
    // Every truncation, including one inside the name, the light and the chunks.
    for (std::size_t n = 0; n < good.size(); ++n) {
        TLight light;
        // Every length from zero up to one byte short of the record must fail and leave the name
        // empty and the range as constructed.
        EXPECT_EQ(light.LoadFromChunk(good.data(), n), -1) << n;
        EXPECT_TRUE(light.name.empty());
        EXPECT_EQ(light.light.Range, 1000000.0f);  // left as constructed
    }
    TLight light;
    // A null buffer with zero length is refused as well. This light is then reused for the
    // remaining cases, and its name must still be empty at the end.
    EXPECT_EQ(light.LoadFromChunk(nullptr, 0), -1);

    // A stored size that would start the next record inside this one, or past the end.
    const auto shortSize = LightRecord("lamp", PointLight(100), {chunk}, -1);
    EXPECT_EQ(light.LoadFromChunk(shortSize.data(), shortSize.size()), -1);
    const auto longSize = LightRecord("lamp", PointLight(100), {chunk}, +1);
    EXPECT_EQ(light.LoadFromChunk(longSize.data(), longSize.size()), -1);
    auto negative = good;
    // Bytes 4 to 7 hold the stored size; with all four set to 0xFF they read as the int32 -1, a
    // negative size.
    negative[4] = negative[5] = negative[6] = negative[7] = 0xFF;
    EXPECT_EQ(light.LoadFromChunk(negative.data(), negative.size()), -1);

    // A chunk count or length far beyond the record.
    auto hugeCount = good;
    // The chunk data begins after the eight leading bytes, the five bytes of "lamp" with its
    // terminator and the fixed-size light block. Its first int32 is the chunk count.
    const std::size_t chunkStart = 8 + 5 + kLightRecordLightSize;
    hugeCount[chunkStart + 3] = 0x7F;
    EXPECT_EQ(light.LoadFromChunk(hugeCount.data(), hugeCount.size()), -1);
    auto hugeLength = good;
    // Eight bytes into the chunk data, past the count and the first chunk's tag, lies that chunk's
    // length.
    hugeLength[chunkStart + 8 + 3] = 0x7F;
    EXPECT_EQ(light.LoadFromChunk(hugeLength.data(), hugeLength.size()), -1);
    EXPECT_TRUE(light.name.empty());
}

TEST(Lights, ApplyLightsLooksAtEightOccupiedSlots) {
    CLightGroup group;
    // Eleven lights of type 0, so each light that is applied logs the type assertion. Releasing
    // slot 2 then leaves ten occupied slots, of which ApplyLights must look at only eight.
    for (int i = 0; i < 11; ++i) {
        auto* light = new TLight;
        light->light.Type = static_cast<D3DLIGHTTYPE>(0);  // every applied light reports
        light->name = "l";
        light->name += std::to_string(i);  // "l" + temporary trips a false -Wrestrict in GCC 12 at -O3
        group.Add(light);
    }
    std::uint32_t freed = 2;
    group.Release(freed);

    CLogCapture log;
    ApplyLights(group);
    EXPECT_NE(log.Joined().find("Critical error: Light type cannot be 0."), std::string::npos);
    // Exactly eight assertion lines appear, although ten slots still hold a light.
    EXPECT_EQ(Occurrences(log.Joined(), "Locus: Expression 'light.Type != 0' failed in '.\\core\\lights', line: 20"),
              8);

    log.Clear();
    ApplyLightAt(group, 2);  // a freed slot has nothing to apply
    EXPECT_EQ(log.Joined(), "");
    // Index 11 is past the last slot, so only the bounds assertion is logged and no light is
    // applied.
    ApplyLightAt(group, 11);
    EXPECT_EQ(Occurrences(log.Joined(), "Locus: Expression 'i<objs.size()' failed in '.\\core\\lights', line: 95"), 1);
    EXPECT_EQ(Occurrences(log.Joined(), "Light type cannot be 0."), 0);
    log.Clear();
    // Slot 10 holds the eleventh light, which reports its type once.
    ApplyLightAt(group, 10);
    EXPECT_EQ(Occurrences(log.Joined(), "Locus: Expression 'light.Type != 0'"), 1);

    log.Clear();
    TLight point;
    // A default TLight is a point light, so applying it logs nothing.
    ApplyLight(point);
    EXPECT_EQ(log.Joined(), "");
}

TEST(Lights, DumpLightList) {
    CLightGroup group;
    auto* a = new TLight;
    a->name = "sun";
    a->light.Diffuse = {1, 0.5f, 0, 1};
    group.Add(a);
    auto* b = new TLight;
    b->name = "lamp";
    group.Add(b);
    CLogCapture log;
    DumpLightList(group.Slots());
    // Colours are listed as ARGB bytes: diffuse (1, 0.5, 0, 1) gives alpha ff, red ff, green 80
    // and blue 00. The second light keeps its default white, 0xffffffff.
    EXPECT_EQ(log.Joined(), "LightList contains 2 lights:\n 0. \"sun\" (0xffff8000)\n 1. \"lamp\" (0xffffffff)\n");
}
