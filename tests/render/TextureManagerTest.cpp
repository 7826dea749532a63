/*
 * Tests for the texture manager, which loads DDS and TGA images into device textures. Each test
 * writes files into the fixture's folder, calls Register so they can be found, then loads by name.
 * Loaded textures are shared through a name map keyed by lower-case base name and counted by
 * refCount, so every load is paired with a ReleaseTexture that drops the count and removes the
 * entry at zero. The same load and release path covers files, package entries, stream slices and
 * registered render targets, and the file ends with TGA dumps and small helper functions.
 */
#include "render/TextureManager.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>

#include "RenderFixture.h"
#include "core/ByteStream.h"
#include "support/ImageWriters.h"

namespace {

using skerrow::test::AsString;
using skerrow::test::DdsKind;
using skerrow::test::DdsPixelFormat;
using skerrow::test::MakeDds;
using skerrow::test::MakeTga;

using TextureManagerTest = RenderTest;

// A plain package: header, entry table, data back to back.
std::string MakePackage(const std::vector<std::pair<std::string, std::string>>& entries) {
    CByteWriter table;
    std::int32_t offset = 0;
    std::int32_t tableLength = 0;
    // Each table entry is the name with its terminating zero, then offset and size as two 32-bit
    // values, hence name length + 1 + 8; for "pack\\a.dds" (10 characters) and "b.tga" (5) that is
    // 19 + 14 = 33.
    for (auto& [name, data] : entries) tableLength += static_cast<std::int32_t>(name.size()) + 1 + 8;
    // The header written below is one byte plus three 32-bit values, 13 bytes, so the first data
    // begins at 13 + 33 = 46 in the two-entry example.
    offset = 13 + tableLength;
    for (auto& [name, data] : entries) {
        table.CString(name);
        table.I32(offset);
        table.I32(static_cast<std::int32_t>(data.size()));
        offset += static_cast<std::int32_t>(data.size());
    }
    CByteWriter file;
    // The four header fields must add up to exactly the 13 bytes counted above, or every entry
    // offset points at the wrong data.
    file.U8(0);
    file.I32(static_cast<std::int32_t>(entries.size()));
    file.I32(tableLength);
    file.I32(0);
    file.Bytes(table.Buffer().data(), table.Size());
    for (auto& [name, data] : entries) file.Bytes(data);
    return std::string(file.Buffer().begin(), file.Buffer().end());
}

// Copies level 0 of a loaded 2D texture as the device stores it. The surface from GetSurfaceLevel
// is released here so tests that check for no live resources still pass.
std::vector<BYTE> Level0(TPreloadedTexture* t) {
    IDirect3DSurface9* s = nullptr;
    t->Tex()->GetSurfaceLevel(0, &s);
    HeadlessSurfaceBytes bytes;
    HeadlessReadSurface(s, &bytes);
    s->Release();
    return bytes.bytes;
}

TEST_F(TextureManagerTest, AnImageLoadsOnceByLowerCaseBaseNameWhateverItsFolderOrExtension) {
    Write("maps/Sea.dds", AsString(MakeDds(4, 4, DdsKind::ARGB32, 1, false, 7)));
    Write("data/other/sea.tga", AsString(MakeTga(2, 2, std::vector<std::uint8_t>(16, 0x40))));
    // "maps" sorts after "data", so the DDS is the one found, even when "sea.tga" is asked for
    // below.
    Register();
    // Among images of one name the one whose folder sorts last is found, whatever was asked for.
    TPreloadedTexture* a = LoadTexture("Sea.dds", false);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->name, "sea");
    EXPECT_EQ(a->extension, "dds");
    EXPECT_EQ(a->width, 4.0f);
    EXPECT_EQ(a->format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(a->resourceType, 3);
    EXPECT_TRUE(a->owned);
    EXPECT_NE(a->fileTime, 0u);
    // The full mip chain is made from the top level.
    EXPECT_EQ(a->Tex()->GetLevelCount(), 3u);
    const std::vector<BYTE> top = Level0(a);
    // 4 x 4 pixels at 4 bytes each give 64 bytes; the file's bytes rise by one from 7, so the last
    // one is 70.
    ASSERT_EQ(top.size(), 64u);
    EXPECT_EQ(top[0], 7);
    EXPECT_EQ(top[63], 7 + 63);

    // A second load by the same base name returns the shared entry and raises its count instead of
    // reading the TGA.
    TPreloadedTexture* b = LoadTexture("sea.tga", false);
    EXPECT_EQ(b, a);
    EXPECT_EQ(a->refCount, 2);
    // The first release only lowers the count to 1; the entry and its device texture go with the
    // second.
    ReleaseTexture(b);
    EXPECT_EQ(TextureNameMap().count("sea"), 1u);
    ReleaseTexture(a);
    EXPECT_EQ(TextureNameMap().count("sea"), 0u);
    EXPECT_TRUE(control->LiveResources().empty());
}

TEST_F(TextureManagerTest, ScrambledImagesAreReadAndATagAloneIsNot) {
    // hull.dds holds a scrambled DXT1 image with four levels; tiny.dds holds nothing but the
    // three-byte tag.
    Write("hull.dds", AsString(ScrambleZlmImage(MakeDds(8, 8, DdsKind::DXT1, 4))));
    Write("tiny.dds", "ZLM");
    Register();
    TPreloadedTexture* t = LoadTexture("hull", false);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->format, D3DFMT_DXT1);
    EXPECT_EQ(t->Tex()->GetLevelCount(), 4u);
    const std::vector<std::uint8_t> plain = MakeDds(8, 8, DdsKind::DXT1, 4);
    // An 8 x 8 DXT1 level is 2 x 2 blocks of 8 bytes, 32 bytes, found after the 128-byte header of
    // the plain file.
    EXPECT_EQ(Level0(t), std::vector<BYTE>(plain.begin() + 128, plain.begin() + 128 + 32));
    EXPECT_EQ(LoadTexture("tiny", true), nullptr);
    ReleaseTexture(t);
}

TEST_F(TextureManagerTest, MissingFilesAreReportedOnlyWhenNotOptional) {
    Register();
    CLogCapture log;
    EXPECT_EQ(LoadTexture("nothere.tga", true), nullptr);
    EXPECT_EQ(log.Joined(), "");
    // Only the non-optional attempt logs the missing name.
    EXPECT_EQ(LoadTexture("nothere.tga", false), nullptr);
    EXPECT_NE(log.Joined().find("File not found: nothere.tga"), std::string::npos);
}

TEST_F(TextureManagerTest, CorruptImagesGiveNoEntry) {
    std::vector<std::uint8_t> truncated = MakeDds(16, 16);
    // A 16 x 16 DDS cut to 200 bytes keeps its header but lacks most of its pixel data.
    truncated.resize(200);
    Write("cut.dds", AsString(truncated));
    Write("noise.tga", "this is not an image at all");
    Register();
    EXPECT_EQ(LoadTexture("cut", false), nullptr);
    EXPECT_EQ(LoadTexture("noise", false), nullptr);
    // A failed load leaves no entry behind in the name map.
    EXPECT_TRUE(TextureNameMap().empty());
}

TEST_F(TextureManagerTest, DdsFilesLoadInEveryLayoutTheirWritersUse) {
    // One pixel (one block for DXT) per file; the texture keeps a layout the device holds and converts any
    // other one. Expected bytes are the first of level 0 as the device stores them.
    struct Case {
        const char* what;
        DdsPixelFormat pf;
        std::vector<std::uint8_t> pixel;
        D3DFORMAT format;
        std::vector<BYTE> stored;
    };
    const std::vector<std::uint8_t> block8 = {1, 2, 3, 4, 5, 6, 7, 8};
    const std::vector<std::uint8_t> block16 = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // Worked example for R4G4B4A4: bytes 0x4C, 0xF8 read as 0xF84C give R = F, G = 8, B = 4, A =
    // C; each nibble widens to 0xFF, 0x88, 0x44, 0xCC, stored as A8R8G8B8 in B, G, R, A order. For
    // 24-bit B, G, R the value 0x302010 is stored as 10 20 30 with an X byte of FF.
    const std::array<Case, 15> cases = {{
        {"A8R8G8B8",
         {0x41, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u},
         {0x10, 0x20, 0x30, 0x40},
         D3DFMT_A8R8G8B8,
         {0x10, 0x20, 0x30, 0x40}},
        {"X8R8G8B8, alpha mask without its flag",
         {0x40, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u},
         {0x10, 0x20, 0x30, 0x40},
         D3DFMT_X8R8G8B8,
         {0x10, 0x20, 0x30}},
        {"24-bit B, G, R",
         {0x40, 0, 24, 0xFF0000, 0xFF00, 0xFF, 0},
         {0x10, 0x20, 0x30},
         D3DFMT_X8R8G8B8,
         {0x10, 0x20, 0x30, 0xFF}},
        {"24-bit R, G, B",
         {0x40, 0, 24, 0xFF, 0xFF00, 0xFF0000, 0},
         {0x30, 0x20, 0x10},
         D3DFMT_X8R8G8B8,
         {0x10, 0x20, 0x30, 0xFF}},
        {"A8B8G8R8",
         {0x41, 0, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000u},
         {0x30, 0x20, 0x10, 0x40},
         D3DFMT_A8B8G8R8,
         {0x30, 0x20, 0x10, 0x40}},
        {"R5G6B5", {0x40, 0, 16, 0xF800, 0x7E0, 0x1F, 0}, {0x1F, 0xF8}, D3DFMT_R5G6B5, {0x1F, 0xF8}},
        {"A1R5G5B5", {0x41, 0, 16, 0x7C00, 0x3E0, 0x1F, 0x8000}, {0x1F, 0x80}, D3DFMT_A1R5G5B5, {0x1F, 0x80}},
        {"X1R5G5B5 flagged with alpha but no mask",
         {0x41, 0, 16, 0x7C00, 0x3E0, 0x1F, 0},
         {0x1F, 0x00},
         D3DFMT_X1R5G5B5,
         {0x1F}},
        {"A4R4G4B4", {0x41, 0, 16, 0xF00, 0xF0, 0xF, 0xF000}, {0x21, 0x43}, D3DFMT_A4R4G4B4, {0x21, 0x43}},
        {"R4G4B4A4, a layout without a device format",
         {0x41, 0, 16, 0xF000, 0xF00, 0xF0, 0xF},
         {0x4C, 0xF8},
         D3DFMT_A8R8G8B8,
         {0x44, 0x88, 0xFF, 0xCC}},
        {"L8", {0x20000, 0, 8, 0xFF, 0, 0, 0}, {0x7F}, D3DFMT_L8, {0x7F}},
        {"A8L8", {0x20001, 0, 16, 0xFF, 0, 0, 0xFF00}, {0x7F, 0x80}, D3DFMT_A8L8, {0x7F, 0x80}},
        {"A8", {0x2, 0, 8, 0, 0, 0, 0xFF}, {0x55}, D3DFMT_A8, {0x55}},
        {"DXT1", {0x4, 0x31545844}, block8, D3DFMT_DXT1, block8},
        {"DXT5", {0x4, 0x35545844}, block16, D3DFMT_DXT5, block16},
    }};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        // A compressed format needs one whole 4 x 4 block; every other case is a single pixel.
        const std::uint32_t side = c.pf.fourCC != 0 ? 4 : 1;
        const std::string name = "layout" + std::to_string(i);
        Write(name + ".dds", AsString(MakeDds(side, side, c.pf, c.pixel)));
        // Registering again each round makes the newly written file findable.
        Register();
        TPreloadedTexture* t = LoadTexture(name, false);
        ASSERT_NE(t, nullptr);
        D3DSURFACE_DESC desc{};
        t->Tex()->GetLevelDesc(0, &desc);
        EXPECT_EQ(desc.Format, c.format);
        const std::vector<BYTE> top = Level0(t);
        ASSERT_GE(top.size(), c.stored.size());
        // Only the expected prefix is compared, so for the X8 layouts the unused fourth byte is
        // not checked.
        EXPECT_EQ(std::vector<BYTE>(top.begin(), top.begin() + static_cast<std::ptrdiff_t>(c.stored.size())), c.stored);
        ReleaseTexture(t);
    }
    // Masks that overlap the pixel's size or are not one run of bits describe no layout.
    Write("bad.dds", AsString(MakeDds(1, 1, DdsPixelFormat{0x40, 0, 16, 0xF0F0, 0x0F00, 0x000F, 0}, {0, 0})));
    // The 0xF0F0 mask of bad.dds is not one run of bits, and the 0xFF0000 mask of wide.dds lies
    // beyond a 16-bit pixel.
    Write("wide.dds", AsString(MakeDds(1, 1, DdsPixelFormat{0x40, 0, 16, 0xFF0000, 0xFF00, 0xFF, 0}, {0, 0})));
    Register();
    EXPECT_EQ(LoadTexture("bad", false), nullptr);
    EXPECT_EQ(LoadTexture("wide", false), nullptr);
}

TEST_F(TextureManagerTest, CubeImagesBecomeCubeTextures) {
    Write("sky.dds", AsString(MakeDds(4, 4, DdsKind::XRGB32, 1, true)));
    Register();
    TPreloadedTexture* t = LoadTexture("sky", false);
    ASSERT_NE(t, nullptr);
    // A cube loads with resource type 5; Tex() is null for it while texture holds the cube.
    EXPECT_EQ(t->resourceType, 5);
    EXPECT_EQ(t->Tex(), nullptr);
    EXPECT_EQ(t->texture->GetType(), D3DRTYPE_CUBETEXTURE);
    ReleaseTexture(t);
}

TEST_F(TextureManagerTest, PackEntriesAlreadyLoadedAreSkippedByExactlyTheirSize) {
    Write("a.dds", AsString(MakeDds(4, 4)));
    Write("textures.all",
          MakePackage({{"pack\\a.dds", AsString(MakeDds(8, 8))}, {"b.tga", AsString(MakeTga(1, 1, {1, 2, 3, 4}))}}));
    Register();
    TPreloadedTexture* a = LoadTexture("a", false);
    std::vector<TPreloadedTexture*> loaded;
    // The pack entry "pack\\a.dds" shares the base name of the already loaded a.dds, so it is
    // skipped by its size and b.tga is still read at its own offset.
    EXPECT_EQ(LoadTexturePack("textures.all", &loaded), 2);
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[0], a);
    EXPECT_EQ(a->refCount, 2);
    EXPECT_EQ(a->width, 4.0f);  // the loaded file stays; the pack's copy was skipped
    EXPECT_EQ(loaded[1]->name, "b");
    // A pack entry's path is kept as a backslash followed by the base name.
    EXPECT_EQ(loaded[1]->path, "\\b");
    EXPECT_EQ(Level0(loaded[1]), (std::vector<BYTE>{1, 2, 3, 4}));
    for (auto* t : loaded) ReleaseTexture(t);
    ReleaseTexture(a);
}

TEST_F(TextureManagerTest, AStreamEntryLongerThanTheStreamLoadsNothing) {
    std::FILE* f = std::tmpfile();
    const auto dds = MakeDds(4, 4);
    std::fwrite(dds.data(), 1, dds.size(), f);
    std::rewind(f);
    // A size one byte beyond the file, or a negative size, gives no texture.
    EXPECT_EQ(LoadTextureFromStream(f, "x.dds", static_cast<std::int32_t>(dds.size()) + 1), nullptr);
    // Each attempt starts from the start of the file again.
    std::rewind(f);
    EXPECT_EQ(LoadTextureFromStream(f, "x.dds", -5), nullptr);
    TPreloadedTexture* t = LoadTextureFromStream(f, "x.dds", static_cast<std::int32_t>(dds.size()));
    ASSERT_NE(t, nullptr);
    // A successful read leaves the file position just past the entry.
    EXPECT_EQ(std::ftell(f), static_cast<long>(dds.size()));
    std::fclose(f);
    ReleaseTexture(t);
}

TEST_F(TextureManagerTest, RegisteredTexturesGetGeneratedNamesAndReportOutsideReferences) {
    TRenderTarget rt;
    // rt gets a depth surface, while other, made with depth format 0, gets none.
    ASSERT_TRUE(SUCCEEDED(rt.Recreate(32, 16, D3DFMT_A8R8G8B8, D3DFMT_D24X8)));
    ASSERT_NE(rt.depthSurface, nullptr);
    TRenderTarget other;
    other.Recreate(8, 8, D3DFMT_X8R8G8B8, 0);
    EXPECT_EQ(other.depthSurface, nullptr);

    EXPECT_EQ(RegisterLocalTexture(&rt), &rt);
    const std::string name = rt.name;
    // Registered targets get a name of "local" followed by a number, which substr(5) reads back.
    EXPECT_EQ(name.rfind("local", 0), 0u);
    EXPECT_EQ(rt.format, D3DFMT_A8R8G8B8);
    // Registering the same target again raises its count and keeps its name.
    EXPECT_EQ(RegisterLocalTexture(&rt), &rt);
    EXPECT_EQ(rt.refCount, 2);
    EXPECT_EQ(rt.name, name);
    RegisterLocalTexture(&other);
    // Each registration takes the next number.
    EXPECT_EQ(std::stoi(other.name.substr(5)), std::stoi(name.substr(5)) + 1);

    // With a depth surface the smaller remaining count decides: an extra texture reference goes unseen.
    rt.texture->AddRef();
    // Held as a raw pointer because the extra reference must be dropped by hand after the
    // releases.
    IDirect3DBaseTexture9* rtHeld = rt.texture.Get();
    CLogCapture log;
    ReleaseTexture(&rt);
    // Two releases match the two registrations; the second removes the entry without logging.
    ReleaseTexture(&rt);
    EXPECT_EQ(log.Joined(), "");
    EXPECT_EQ(TextureNameMap().count(name), 0u);
    // The reference added above is the last one left, so its release returns zero.
    EXPECT_EQ(rtHeld->Release(), 0u);

    other.texture->AddRef();
    IDirect3DBaseTexture9* held = other.texture.Get();
    ReleaseTexture(&other);
    // Without a depth surface the extra texture reference is seen and reported.
    EXPECT_NE(log.Joined().find("Released texture " + other.name + " has still 1 references."), std::string::npos);
    EXPECT_EQ(held->Release(), 0u);
    // The target's texture pointer is cleared even though a reference outlives the release.
    EXPECT_EQ(other.texture, nullptr);
}

TEST_F(TextureManagerTest, ReleasingAnUnregisteredTextureOnlyLowersItsCount) {
    TRenderTarget rt;
    rt.Recreate(4, 4, D3DFMT_A8R8G8B8, 0);
    rt.refCount = 1;
    // With no map entry to remove, only refCount drops; the texture stays until ReleaseResource.
    ReleaseTexture(&rt);
    EXPECT_EQ(rt.refCount, 0);
    EXPECT_NE(rt.texture, nullptr);
    rt.ReleaseResource();
}

// The dumps of a 3 x 2 texture: the header, then the rows from the bottom one up, in B, G, R(, A) order.
TEST_F(TextureManagerTest, TheDumpsWriteLevelZeroAsAnUncompressedTgaFromTheBottomRow) {
    IDirect3DTexture9* texture = nullptr;
    ASSERT_TRUE(SUCCEEDED(device->CreateTexture(3, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr)));
    D3DLOCKED_RECT locked{};
    ASSERT_TRUE(SUCCEEDED(texture->LockRect(0, &locked, nullptr, 0)));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            auto* p = static_cast<BYTE*>(locked.pBits) + y * locked.Pitch + x * 4;
            // Pixel (x, y) holds bytes v..v+3 with v = y * 16 + x * 4, so top-row bytes start at
            // 0, 4, 8 and bottom-row bytes at 16, 20, 24.
            const BYTE v = static_cast<BYTE>(y * 16 + x * 4);
            p[0] = v, p[1] = static_cast<BYTE>(v + 1), p[2] = static_cast<BYTE>(v + 2), p[3] = static_cast<BYTE>(v + 3);
        }
    texture->UnlockRect(0);
    const std::string file24 = (dir.Path() / "dump24.tga").string();
    const std::string file32 = (dir.Path() / "dump32.tga").string();
    ASSERT_TRUE(DumpTextureToTga24(texture, file24));
    ASSERT_TRUE(DumpTextureToTga32(texture, file32));
    auto read = [](const std::string& name) {
        std::FILE* f = std::fopen(name.c_str(), "rb");
        std::vector<BYTE> bytes;
        if (!f) return bytes;
        for (int c; (c = std::fgetc(f)) != EOF;) bytes.push_back(static_cast<BYTE>(c));
        std::fclose(f);
        return bytes;
    };
    // 18-byte TGA header: type 2 at byte 2, width 3 at byte 12, height 2 at byte 14, 24 bits at
    // byte 16.
    const std::vector<BYTE> header24 = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 2, 0, 24, 0};
    // The bottom row (y = 1) comes first, each pixel keeping its first three bytes and dropping
    // the fourth.
    const std::vector<BYTE> pixels24 = {16, 17, 18, 20, 21, 22, 24, 25, 26, 0, 1, 2, 4, 5, 6, 8, 9, 10};
    std::vector<BYTE> want = header24;
    want.insert(want.end(), pixels24.begin(), pixels24.end());
    EXPECT_EQ(read(file24), want);
    const std::vector<BYTE> got32 = read(file32);
    // 18 header bytes plus 3 x 2 pixels of 4 bytes.
    ASSERT_EQ(got32.size(), 18u + 24u);
    EXPECT_EQ(got32[16], 32);
    EXPECT_EQ(got32[17], 8);
    EXPECT_EQ((std::vector<BYTE>(got32.begin() + 18, got32.begin() + 22)), (std::vector<BYTE>{16, 17, 18, 19}));
    // The last byte is the fourth byte of the top row's last pixel: v = 8, so 8 + 3 = 11.
    EXPECT_EQ(got32.back(), 11);

    // Nothing to dump, or no place to write it: false.
    EXPECT_FALSE(DumpTextureToTga24(nullptr, file24));
    EXPECT_FALSE(DumpTextureToTga32(texture, (dir.Path() / "missing" / "x.tga").string()));
    IDirect3DTexture9* narrow = nullptr;
    ASSERT_TRUE(SUCCEEDED(device->CreateTexture(2, 2, 1, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, &narrow, nullptr)));
    // A 16-bit R5G6B5 texture is not dumped as 32-bit, so the call returns false.
    EXPECT_FALSE(DumpTextureToTga32(narrow, file32));
    narrow->Release();
    texture->Release();
}

TEST(TextureHelpers, LowResNamesAndColourPacking) {
    // The level is read from a LOW prefix after the folder, in any case; a non-digit there, or the
    // "low12_" form, gives 0.
    EXPECT_EQ(ParseLowResLevel("data\\LOW3_sea.dds"), 3);
    EXPECT_EQ(ParseLowResLevel("low0_sea"), 0);
    EXPECT_EQ(ParseLowResLevel("lowx_sea"), 0);
    EXPECT_EQ(ParseLowResLevel("low12_"), 0);
    // Channels scale by 255, truncate and clamp, packed A, R, G, B: 0.5 gives 0x7F and alpha 2.0
    // clamps to 0xFF.
    EXPECT_EQ(PackColour(1.0f, 0.5f, 0.0f, 2.0f), 0xFFFF7F00u);
    EXPECT_EQ(PackColour(-1.0f, 0.0f, 1.0f, 0.0f), 0x000000FFu);
    const struct {
        float value;
        int shift;
        std::uint32_t packed;
    } channels[] = {
        {127.9f, 0, 0x7Fu},        {-0.5f, 8, 0u},         {300.0f, 16, 0xFF0000u},
        {255.0f, 24, 0xFF000000u}, {std::nanf(""), 8, 0u}, {1e30f, 0, 0xFFu},
        {12.0f, 32, 0u},           {12.0f, -1, 0u},        {254.99f, 24, 0xFE000000u},
    };
    // Each value truncates and clamps to 0..255 before its shift: 254.99 gives 0xFE, NaN gives 0,
    // and shifts of 32 or -1 give 0.
    for (const auto& c : channels)
        EXPECT_EQ(PackColourChannel(c.value, c.shift), c.packed) << c.value << " " << c.shift;
    const std::vector<std::uint8_t> dds = MakeDds(2, 2);
    std::vector<std::uint8_t> z = ScrambleZlmImage(dds);
    EXPECT_EQ(AsString(z).substr(0, 3), "ZLM");
    EXPECT_NE(z, dds);
    // Unscrambling works in place and restores the plain file byte for byte.
    EXPECT_TRUE(UnscrambleZlmImage(z.data(), z.size()));
    EXPECT_EQ(z, dds);
}

}  // namespace
