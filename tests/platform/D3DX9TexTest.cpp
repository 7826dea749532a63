/*
 * Tests the D3DX9 texture helpers against a headless Direct3D 9 device, feeding them image files
 * built in memory (DDS and TGA from test builders, PNG, BMP and JPEG from stb_image_write, plus
 * writer-produced pictures). Each test runs on the fixture's 64 x 64 device or on a device made
 * after editing the headless adapter caps, loads or inspects a file, and reads level bytes back
 * through the headless surface reader. Together the tests cover image info, channel layout, mip
 * generation, refusal of corrupt, oversized and truncated files, TGA saving, size rounding by
 * request and caps, scaling filters, format conversion and colour keys. Caps edits persist in the
 * shared headless settings until SetUp or TearDown resets them, so a device must be created after
 * its caps are set.
 */
#include "platform/d3d/D3DX9Tex.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "platform/d3d/D3D9Headless.h"
#include "platform/d3d/ImageDecoders.h"
#include "support/ImageWriters.h"
#include "support/TempDir.h"
#include "writers/PictureWriters.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace {

using skerrow::test::DdsKind;
using skerrow::test::MakeDds;
using skerrow::test::MakeTga;

// What a test asks of D3DXCreateTextureFromFileInMemoryEx besides the file.
struct LoadArgs {
    // Zero width and height take the default size; the default of one level keeps tests to level 0
    // unless they ask for more.
    UINT width = 0, height = 0, levels = 1;
    D3DFORMAT format = D3DFMT_UNKNOWN;
    DWORD filter = D3DX_DEFAULT;
    DWORD mipFilter = D3DX_DEFAULT;
    D3DCOLOR colorKey = 0;
};

class D3DXTexTest : public ::testing::Test {
protected:
    // Starts each test from default headless settings so caps edited by an earlier test cannot
    // change this device.
    void SetUp() override {
        ResetHeadlessSettings();
        HeadlessSettings().printLeaks = false;
        // The device is created from the IDirect3D9 object, so it must exist before MakeDevice
        // runs.
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        device = MakeDevice();
        ASSERT_NE(device, nullptr);
    }
    // The device is released before the IDirect3D9 object that made it, then the settings are
    // reset so caps edits do not reach the next test.
    void TearDown() override {
        device->Release();
        d3d->Release();
        ResetHeadlessSettings();
    }

    // A device with the adapter settings of the moment (tests change the caps before calling it).
    IDirect3DDevice9* MakeDevice() { return CreateHeadlessWindowedDevice(d3d, 64, 64, false); }

    // Loads into the managed pool with no usage flags and no info or palette output, on the
    // fixture device unless another is passed. The texture is returned for the caller to release,
    // and the HRESULT is stored only when asked for.
    IDirect3DTexture9* Load(const std::vector<std::uint8_t>& file, const LoadArgs& a, HRESULT* result = nullptr,
                            IDirect3DDevice9* on = nullptr) {
        IDirect3DTexture9* tex = nullptr;
        const HRESULT hr = D3DXCreateTextureFromFileInMemoryEx(
            on ? on : device, file.data(), static_cast<UINT>(file.size()), a.width, a.height, a.levels, 0, a.format,
            D3DPOOL_MANAGED, a.filter, a.mipFilter, a.colorKey, nullptr, nullptr, &tex);
        if (result) *result = hr;
        return tex;
    }

    // Level pixels of an A8R8G8B8 texture, row by row.
    static std::vector<D3DCOLOR> Colours(IDirect3DTexture9* tex, UINT level = 0) {
        // Assumes four bytes per texel; on a little-endian host the stored B, G, R, A bytes read
        // back as 0xAARRGGBB, e.g. bytes 0x99, 0x66, 0x33, 0xFF give 0xFF336699.
        const std::vector<BYTE> bytes = Level(tex, level);
        std::vector<D3DCOLOR> out(bytes.size() / 4);
        std::memcpy(out.data(), bytes.data(), out.size() * 4);
        return out;
    }

    // Width and height 0 take the default size. Filter NONE keeps the image unscaled, and levels 0
    // asks for the full chain, so a 2 x 2 file yields two levels.
    IDirect3DTexture9* Create(const std::vector<std::uint8_t>& file, UINT levels = 0, D3DFORMAT format = D3DFMT_UNKNOWN,
                              HRESULT* result = nullptr) {
        IDirect3DTexture9* tex = nullptr;
        const HRESULT hr = D3DXCreateTextureFromFileInMemoryEx(device, file.data(), static_cast<UINT>(file.size()), 0,
                                                               0, levels, 0, format, D3DPOOL_MANAGED, D3DX_FILTER_NONE,
                                                               D3DX_DEFAULT, 0, nullptr, nullptr, &tex);
        if (result) *result = hr;
        return tex;
    }

    // Copies the raw bytes of one level through the headless reader, in the level's own format,
    // with no conversion.
    static std::vector<BYTE> Level(IDirect3DTexture9* tex, UINT level) {
        IDirect3DSurface9* s = nullptr;
        tex->GetSurfaceLevel(level, &s);
        HeadlessSurfaceBytes bytes;
        HeadlessReadSurface(s, &bytes);
        s->Release();
        return bytes.bytes;
    }

    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
};

// Format 0 writes PNG, 1 BMP and 2 JPEG at quality 100; any other value returns an empty vector.
std::vector<std::uint8_t> Encoded(int format, int w, int h, int channels, const std::vector<std::uint8_t>& pixels) {
    std::vector<std::uint8_t> out;
    // stb calls the sink once per chunk it writes, so each call appends to the end of the vector.
    auto sink = [](void* ctx, void* data, int size) {
        auto* v = static_cast<std::vector<std::uint8_t>*>(ctx);
        if (size <= 0) return;
        // Grown by resize and filled in place: an inlined range insert here draws false overflow
        // warnings from GCC 12 at -O3.
        const std::size_t at = v->size();
        v->resize(at + static_cast<std::size_t>(size));
        std::memcpy(v->data() + at, data, static_cast<std::size_t>(size));
    };
    // The PNG row stride is width times channels, meaning rows are tightly packed.
    if (format == 0) stbi_write_png_to_func(sink, &out, w, h, channels, pixels.data(), w * channels);
    if (format == 1) stbi_write_bmp_to_func(sink, &out, w, h, channels, pixels.data());
    if (format == 2) stbi_write_jpg_to_func(sink, &out, w, h, channels, pixels.data(), 100);
    return out;
}

TEST_F(D3DXTexTest, ImageInformationNamesTheFileFormatAndLayout) {
    struct Case {
        std::vector<std::uint8_t> file;
        UINT w, h, mips;
        D3DFORMAT format;
        D3DRESOURCETYPE type;
        D3DXIMAGE_FILEFORMAT fileFormat;
    };
    // A 2 x 3 image is 6 pixels, so 24 bytes at four channels and 18 at three.
    const std::vector<std::uint8_t> rgba(2 * 3 * 4, 0x80);
    const std::vector<std::uint8_t> rgb(2 * 3 * 3, 0x40);
    // Alpha-bearing DDS, TGA and PNG report A8R8G8B8, while three-channel BMP and JPEG report
    // R8G8B8; only the cube DDS reports a cube resource type.
    const std::array<Case, 7> cases = {{
        {MakeDds(8, 4, DdsKind::ARGB32, 3), 8, 4, 3, D3DFMT_A8R8G8B8, D3DRTYPE_TEXTURE, D3DXIFF_DDS},
        {MakeDds(8, 8, DdsKind::DXT1, 1), 8, 8, 1, D3DFMT_DXT1, D3DRTYPE_TEXTURE, D3DXIFF_DDS},
        {MakeDds(4, 4, DdsKind::XRGB32, 1, true), 4, 4, 1, D3DFMT_X8R8G8B8, D3DRTYPE_CUBETEXTURE, D3DXIFF_DDS},
        {MakeTga(2, 3, rgba), 2, 3, 1, D3DFMT_A8R8G8B8, D3DRTYPE_TEXTURE, D3DXIFF_TGA},
        {Encoded(0, 2, 3, 4, rgba), 2, 3, 1, D3DFMT_A8R8G8B8, D3DRTYPE_TEXTURE, D3DXIFF_PNG},
        {Encoded(1, 2, 3, 3, rgb), 2, 3, 1, D3DFMT_R8G8B8, D3DRTYPE_TEXTURE, D3DXIFF_BMP},
        {Encoded(2, 2, 3, 3, rgb), 2, 3, 1, D3DFMT_R8G8B8, D3DRTYPE_TEXTURE, D3DXIFF_JPG},
    }};
    for (const Case& c : cases) {
        // The trace prints the file format number, naming the failing case.
        SCOPED_TRACE(c.fileFormat);
        D3DXIMAGE_INFO info{};
        ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(c.file.data(), static_cast<UINT>(c.file.size()), &info), D3D_OK);
        EXPECT_EQ(info.Width, c.w);
        EXPECT_EQ(info.Height, c.h);
        EXPECT_EQ(info.MipLevels, c.mips);
        EXPECT_EQ(info.Format, c.format);
        EXPECT_EQ(info.ResourceType, c.type);
        EXPECT_EQ(info.ImageFileFormat, c.fileFormat);
    }
}

TEST_F(D3DXTexTest, DecodedPixelsLandInTheDeviceLayout) {
    // One red, one half-transparent green pixel; the device keeps B, G, R, A.
    const std::vector<std::uint8_t> rgba = {255, 0, 0, 255, 0, 255, 0, 128};
    IDirect3DTexture9* tex = Create(Encoded(0, 2, 1, 4, rgba));
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(Level(tex, 0), (std::vector<BYTE>{0, 0, 255, 255, 0, 255, 0, 128}));
    tex->Release();
    // 24-bit images become X8R8G8B8 with an opaque alpha.
    UINT w = 4, h = 4, levels = 0;
    D3DFORMAT f = D3DFMT_R8G8B8;
    // A 4 x 4 request with levels 0 gives the chain 4, 2, 1, hence three levels, and R8G8B8 is
    // replaced by X8R8G8B8.
    ASSERT_EQ(D3DXCheckTextureRequirements(device, &w, &h, &levels, 0, &f, D3DPOOL_MANAGED), D3D_OK);
    EXPECT_EQ(f, D3DFMT_X8R8G8B8);
    EXPECT_EQ(levels, 3u);
    // The BMP pixel R=10, G=20, B=30 is stored as B, G, R with 255 filled in for the X byte.
    tex = Create(Encoded(1, 1, 1, 3, {10, 20, 30}), 1, f);
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(Level(tex, 0), (std::vector<BYTE>{30, 20, 10, 255}));
    tex->Release();
}

TEST_F(D3DXTexTest, MissingLevelsAreBoxFilteredAndStoredLevelsAreKept) {
    // 2x2 image: the level below is the average of its four pixels.
    IDirect3DTexture9* tex = Create(MakeTga(2, 2, {0, 0, 0, 0, 4, 8, 12, 16, 8, 16, 24, 32, 12, 24, 36, 48}));
    ASSERT_NE(tex, nullptr);
    ASSERT_EQ(tex->GetLevelCount(), 2u);
    EXPECT_EQ(Level(tex, 1), (std::vector<BYTE>{6, 12, 18, 24}));
    tex->Release();
    const std::vector<std::uint8_t> dds = MakeDds(4, 4, DdsKind::ARGB32, 3, false, 1);
    // With D3DX_FROM_FILE the file's own three levels are kept and none are regenerated.
    tex = Create(dds, D3DX_FROM_FILE);
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(tex->GetLevelCount(), 3u);
    // The DDS data starts after the 4-byte magic and 124-byte header, at 128. Level 0 of a 4 x 4
    // ARGB32 image is 64 bytes, so level 1's 2 x 2 x 4 = 16 bytes sit at 192 to 208.
    EXPECT_EQ(Level(tex, 1), std::vector<BYTE>(dds.begin() + 128 + 64, dds.begin() + 128 + 80));
    tex->Release();
}

TEST_F(D3DXTexTest, CorruptFilesCreateNothing) {
    std::vector<std::uint8_t> truncated = MakeDds(8, 8, DdsKind::ARGB32, 4);
    truncated.pop_back();
    std::vector<std::uint8_t> huge = MakeDds(4, 4);
    // Bytes 12 to 15 of a DDS file hold the header's height field.
    huge[12] = 0xFF, huge[13] = 0xFF, huge[14] = 0xFF, huge[15] = 0x7F;  // height 2^31 - 1
    std::vector<std::uint8_t> partialCube = MakeDds(4, 4, DdsKind::XRGB32, 1, true);
    // Offset 4 + 108 is the header's caps2 field. Setting its second byte to 0x06 raises the
    // cube-map flag plus a single face flag.
    partialCube[4 + 108 + 1] = 0x06;  // the cube flag with one face only
    std::vector<std::uint8_t> tgaShort = MakeTga(4, 4, std::vector<std::uint8_t>(20, 1));
    // Byte 2 of a TGA header is the image type; the 20 pixel bytes are also short of the 64 a 4 x
    // 4 image needs.
    tgaShort[2] = 99;  // no such image type
    // Each bad file must give a failing HRESULT and no texture.
    for (const auto* file : {&truncated, &huge, &partialCube, &tgaShort}) {
        HRESULT hr = D3D_OK;
        EXPECT_EQ(Create(*file, 0, D3DFMT_UNKNOWN, &hr), nullptr);
        EXPECT_TRUE(FAILED(hr));
    }
    // Every prefix shorter than the 128-byte DDS header, cut at 0, 9, and so on up to 126, must
    // fail to yield image info.
    for (std::size_t cut = 0; cut < 128; cut += 9) {
        D3DXIMAGE_INFO info{};
        EXPECT_TRUE(FAILED(D3DXGetImageInfoFromFileInMemory(truncated.data(), static_cast<UINT>(cut), &info)));
    }
    // A 2D file is not a cube and a cube is not a 2D texture.
    EXPECT_EQ(Create(MakeDds(4, 4, DdsKind::XRGB32, 1, true)), nullptr);
    IDirect3DCubeTexture9* cube = nullptr;
    const auto flat = MakeDds(4, 4);
    // Filter and mip filter are both 1, D3DX_FILTER_NONE.
    EXPECT_TRUE(FAILED(D3DXCreateCubeTextureFromFileInMemoryEx(device, flat.data(), static_cast<UINT>(flat.size()), 0,
                                                               0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, 1, 1, 0, nullptr,
                                                               nullptr, &cube)));
    // No failed load above may leave a resource alive on the device.
    EXPECT_TRUE(HeadlessControl(device)->LiveResources().empty());
}

TEST_F(D3DXTexTest, SizesThatTheBytesOrTheDeviceCannotHoldAreRefusedFromTheHeader) {
    // Writes the same value into the width field at wAt and the height field at hAt, using width
    // bytes in either byte order. For example, 8000 = 0x1F40 written little-endian in two bytes
    // becomes 0x40, 0x1F.
    auto sized = [](std::vector<std::uint8_t> file, std::size_t wAt, std::size_t hAt, std::uint32_t side,
                    bool bigEndian, int width) {
        for (int i = 0; i < width; ++i) {
            const int shift = 8 * (bigEndian ? width - 1 - i : i);
            file[wAt + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(side >> shift);
            file[hAt + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(side >> shift);
        }
        return file;
    };
    // A 150-byte run-length TGA that declares 8000 x 8000 pixels: 128 pixels a packet at most.
    std::vector<std::uint8_t> rle = MakeTga(1, 1, std::vector<std::uint8_t>(132, 0));
    // TGA image type 10 is run-length true colour.
    rle[2] = 10;
    rle = sized(rle, 12, 14, 8000, false, 2);
    // 18 header bytes plus 132 data bytes. Even if every packet covered 128 pixels, 132 bytes hold
    // far fewer packets than 8000 x 8000 = 64,000,000 pixels need.
    ASSERT_EQ(rle.size(), 150u);
    const std::vector<std::uint8_t> rgb(3, 0x80);
    std::vector<std::uint8_t> jpg = Encoded(2, 1, 1, 3, rgb);
    std::size_t sof = 0;
    while (sof + 9 < jpg.size() && !(jpg[sof] == 0xFF && jpg[sof + 1] == 0xC0)) ++sof;
    ASSERT_LT(sof + 9, jpg.size());
    // A PNG whose data chunk claims a gigabyte: the decoder would reserve it before finding the file short.
    std::vector<std::uint8_t> longChunk = Encoded(0, 1, 1, 3, rgb);
    std::size_t idat = 8;
    while (idat + 4 < longChunk.size() && std::memcmp(longChunk.data() + idat, "IDAT", 4) != 0) ++idat;
    ASSERT_LT(idat + 4, longChunk.size());
    // The same length field is passed for both positions, so the 4-byte value 0x3FFFFFFF is
    // written there twice.
    longChunk = sized(longChunk, idat - 4, idat - 4, 0x3FFFFFFF, true, 4);
    struct Case {
        const char* what;
        std::vector<std::uint8_t> file;
    };
    // In a PNG, IHDR holds width at 16 and height at 20, big-endian. In a BMP they sit at 18 and
    // 22, little-endian. The uncompressed TGA claims 64 x 64 while carrying one pixel's bytes.
    const std::array<Case, 6> cases = {{
        {"run-length TGA", rle},
        {"uncompressed TGA", sized(MakeTga(1, 1, std::vector<std::uint8_t>(4, 0)), 12, 14, 64, false, 2)},
        {"PNG", sized(Encoded(0, 1, 1, 3, rgb), 16, 20, 8000, true, 4)},
        {"BMP", sized(Encoded(1, 1, 1, 3, rgb), 18, 22, 4000, false, 4)},
        {"JPEG", sized(jpg, sof + 7, sof + 5, 8000, true, 2)},
        {"PNG chunk longer than the file", longChunk},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        D3DXIMAGE_INFO info{};
        // Both the info call and the loader must give D3DXERR_INVALIDDATA rather than a generic
        // failure or an out-of-memory error.
        EXPECT_EQ(D3DXGetImageInfoFromFileInMemory(c.file.data(), static_cast<UINT>(c.file.size()), &info),
                  D3DXERR_INVALIDDATA);
        HRESULT hr = D3D_OK;
        EXPECT_EQ(Create(c.file, 1, D3DFMT_UNKNOWN, &hr), nullptr);
        EXPECT_EQ(hr, D3DXERR_INVALIDDATA);
    }

    // A flat image that deflate shrinks hard still loads.
    const std::vector<std::uint8_t> flat(512 * 512 * 3, 0);
    IDirect3DTexture9* tex = Create(Encoded(0, 512, 512, 3, flat), 1);
    ASSERT_NE(tex, nullptr);
    tex->Release();

    // A device that takes 4 x 4 at most refuses an 8 x 8 file and loads a 4 x 4 one.
    HeadlessSettings().caps.MaxTextureWidth = HeadlessSettings().caps.MaxTextureHeight = 4;
    IDirect3DDevice9* small = MakeDevice();
    ASSERT_NE(small, nullptr);
    HRESULT hr = D3D_OK;
    // LoadArgs {0, 0, 1} means default size and one level.
    EXPECT_EQ(Load(MakeDds(8, 8), {0, 0, 1}, &hr, small), nullptr);
    EXPECT_EQ(hr, D3DXERR_INVALIDDATA);
    tex = Load(MakeDds(4, 4), {0, 0, 1}, &hr, small);
    ASSERT_NE(tex, nullptr);
    tex->Release();
    small->Release();
}

TEST_F(D3DXTexTest, SurfacesSaveAsTgaThatReadsBack) {
    // The TGA bytes 1 to 8 make two 32-bit texels.
    IDirect3DTexture9* tex = Create(MakeTga(2, 1, {1, 2, 3, 4, 5, 6, 7, 8}), 1);
    ASSERT_NE(tex, nullptr);
    IDirect3DSurface9* s = nullptr;
    tex->GetSurfaceLevel(0, &s);
    skerrow::test::TempDir dir;
    const std::string path = (dir.Path() / "shot.tga").string();
    ASSERT_EQ(D3DXSaveSurfaceToFileA(path.c_str(), D3DXIFF_TGA, s, nullptr, nullptr), D3D_OK);
    // Saving to PNG is not implemented and returns E_NOTIMPL.
    EXPECT_EQ(D3DXSaveSurfaceToFileA(path.c_str(), D3DXIFF_PNG, s, nullptr, nullptr), E_NOTIMPL);
    s->Release();
    tex->Release();
    const std::string saved = skerrow::test::ReadFile(path);
    const std::vector<std::uint8_t> bytes(saved.begin(), saved.end());
    IDirect3DTexture9* again = Create(bytes, 1);
    ASSERT_NE(again, nullptr);
    // The round trip through the saved TGA must give back the original bytes unchanged.
    EXPECT_EQ(Level(again, 0), (std::vector<BYTE>{1, 2, 3, 4, 5, 6, 7, 8}));
    again->Release();
}

// A 32-bit TGA from D3DCOLOR pixels (their little-endian bytes are the file's B, G, R, A).
std::vector<std::uint8_t> Tga(std::uint16_t w, std::uint16_t h, const std::vector<D3DCOLOR>& pixels) {
    std::vector<std::uint8_t> bgra(pixels.size() * 4);
    // The memcpy copies the host's byte order, so this layout holds only on a little-endian host.
    std::memcpy(bgra.data(), pixels.data(), bgra.size());
    return MakeTga(w, h, bgra);
}

// Texel i of a DXT1 block by the format's definition: two 5:6:5 endpoints; with the first above the
// second, two colours at thirds between them, otherwise their midpoint and transparent black.
D3DCOLOR Dxt1Texel(const BYTE* block, unsigned i) {
    // Both endpoints are little-endian 16-bit 5:6:5 values in the block's first four bytes.
    const unsigned c0 = block[0] | (block[1] << 8), c1 = block[2] | (block[3] << 8);
    auto expand = [](unsigned c, unsigned k) {
        const unsigned r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
        // Widens each channel by repeating its top bits, so 31 becomes (31 << 3) | (31 >> 2) = 255
        // and 63 becomes 255.
        const unsigned v[3] = {(r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2)};
        return v[k];
    };
    // Bytes 4 to 7 hold one row each, with the leftmost texel in the lowest two bits; texel 5 is
    // row 1, bits 2 and 3.
    const unsigned index = (block[4 + i / 4] >> (2 * (i % 4))) & 3;
    if (index == 3 && c0 <= c1) return 0;
    unsigned rgb[3];
    for (unsigned k = 0; k < 3; ++k) {
        const unsigned e0 = expand(c0, k), e1 = expand(c1, k);
        rgb[k] = index == 0   ? e0
                 : index == 1 ? e1
                 : c0 > c1    ? (index == 2 ? (2 * e0 + e1) / 3 : (e0 + 2 * e1) / 3)
                              : (e0 + e1) / 2;
    }
    // Every texel except the transparent one is fully opaque.
    return 0xFF000000u | (rgb[0] << 16) | (rgb[1] << 8) | rgb[2];
}

TEST_F(D3DXTexTest, LoadedSizeFollowsTheRequestAndTheCaps) {
    const auto tga3x5 = Tga(3, 5, std::vector<D3DCOLOR>(15, 0xFF204060u));
    const auto dxt2x2 = MakeDds(2, 2, DdsKind::DXT1);
    const auto dxt1x1 = MakeDds(1, 1, DdsKind::DXT1);
    const auto rgb3x3 = MakeDds(3, 3, DdsKind::RGB24);
    struct Case {
        const std::vector<std::uint8_t>* file;
        UINT width, height, levels;
        DWORD textureCaps;  // of the adapter
        UINT expectWidth, expectHeight, expectLevels;
        D3DFORMAT expectFormat;
    };
    // The adapter's caps as SetUp reset them; each case starts from these and adds flags.
    const DWORD anySize = HeadlessSettings().caps.TextureCaps;
    const DWORD pow2 = anySize | D3DPTEXTURECAPS_POW2;
    const std::array<Case, 11> cases = {{
        {&tga3x5, 0, 0, 0, anySize, 4, 8, 4, D3DFMT_A8R8G8B8},
        {&tga3x5, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, anySize, 4, 8, 4, D3DFMT_A8R8G8B8},
        {&tga3x5, D3DX_DEFAULT_NONPOW2, D3DX_DEFAULT_NONPOW2, 0, anySize, 3, 5, 3, D3DFMT_A8R8G8B8},
        {&tga3x5, D3DX_FROM_FILE, D3DX_FROM_FILE, 1, anySize, 3, 5, 1, D3DFMT_A8R8G8B8},
        {&tga3x5, 6, 10, 2, anySize, 6, 10, 2, D3DFMT_A8R8G8B8},
        // An adapter that only takes powers of two gets them even when the caller asked otherwise.
        {&tga3x5, D3DX_DEFAULT_NONPOW2, D3DX_DEFAULT_NONPOW2, 1, pow2, 4, 8, 1, D3DFMT_A8R8G8B8},
        {&tga3x5, 0, 0, 0, anySize | D3DPTEXTURECAPS_SQUAREONLY, 8, 8, 4, D3DFMT_A8R8G8B8},
        // Block formats smaller than one block load at their own size.
        {&dxt2x2, 0, 0, 0, anySize, 2, 2, 2, D3DFMT_DXT1},
        {&dxt1x1, 0, 0, D3DX_FROM_FILE, anySize, 1, 1, 1, D3DFMT_DXT1},
        {&rgb3x3, 0, 0, 1, anySize, 4, 4, 1, D3DFMT_X8R8G8B8},
        {&rgb3x3, D3DX_DEFAULT_NONPOW2, 0, 1, anySize, 3, 4, 1, D3DFMT_X8R8G8B8},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.file->size() << " bytes as " << c.width << "x" << c.height << " caps "
                                        << c.textureCaps);
        // Set before MakeDevice because the device takes the caps when it is created.
        HeadlessSettings().caps.TextureCaps = c.textureCaps;
        IDirect3DDevice9* dev = MakeDevice();
        ASSERT_NE(dev, nullptr);
        HRESULT hr = E_FAIL;
        // Format and filters stay at their LoadArgs defaults, so only size and level count vary.
        IDirect3DTexture9* tex = Load(*c.file, {c.width, c.height, c.levels}, &hr, dev);
        ASSERT_EQ(hr, D3D_OK);
        D3DSURFACE_DESC desc{};
        tex->GetLevelDesc(0, &desc);
        EXPECT_EQ(desc.Width, c.expectWidth);
        EXPECT_EQ(desc.Height, c.expectHeight);
        EXPECT_EQ(tex->GetLevelCount(), c.expectLevels);
        EXPECT_EQ(desc.Format, c.expectFormat);
        tex->Release();
        dev->Release();
    }

    // A cube file is sized by its edge the same way.
    const auto cube = MakeDds(3, 3, DdsKind::XRGB32, 1, true);
    IDirect3DCubeTexture9* cubeTex = nullptr;
    // The edge of 3 is requested as D3DX_DEFAULT with one level, and is expected to round up to 4.
    ASSERT_EQ(D3DXCreateCubeTextureFromFileInMemoryEx(device, cube.data(), static_cast<UINT>(cube.size()), D3DX_DEFAULT,
                                                      1, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT,
                                                      0, nullptr, nullptr, &cubeTex),
              D3D_OK);
    D3DSURFACE_DESC desc{};
    cubeTex->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Width, 4u);
    cubeTex->Release();
}

TEST_F(D3DXTexTest, RequirementsFollowTheCaps) {
    struct Case {
        DWORD textureCaps;
        bool cube;
        UINT width, height, levels;
        D3DFORMAT format;
        UINT expectWidth, expectHeight, expectLevels;
        D3DFORMAT expectFormat;
    };
    const DWORD anySize = HeadlessSettings().caps.TextureCaps;
    const std::array<Case, 7> cases = {{
        {anySize, false, 3, 5, 0, D3DFMT_A8R8G8B8, 3, 5, 3, D3DFMT_A8R8G8B8},
        {anySize | D3DPTEXTURECAPS_POW2, false, 3, 5, 0, D3DFMT_A8R8G8B8, 4, 8, 4, D3DFMT_A8R8G8B8},
        // Conditional support takes other sizes for a texture without mip levels only.
        {anySize | D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_NONPOW2CONDITIONAL, false, 3, 5, 1, D3DFMT_A8R8G8B8, 3, 5, 1,
         D3DFMT_A8R8G8B8},
        {anySize | D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_NONPOW2CONDITIONAL, false, 3, 5, 2, D3DFMT_A8R8G8B8, 4, 8, 2,
         D3DFMT_A8R8G8B8},
        {anySize | D3DPTEXTURECAPS_SQUAREONLY, false, 16, 4, 1, D3DFMT_R8G8B8, 16, 16, 1, D3DFMT_X8R8G8B8},
        {anySize | D3DPTEXTURECAPS_CUBEMAP_POW2, true, 5, 5, 0, D3DFMT_A8R8G8B8, 8, 8, 4, D3DFMT_A8R8G8B8},
        {anySize, false, 20000, 1, 1, D3DFMT_A8R8G8B8, 8192, 1, 1, D3DFMT_A8R8G8B8},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " caps " << c.textureCaps);
        HeadlessSettings().caps.TextureCaps = c.textureCaps;
        IDirect3DDevice9* dev = MakeDevice();
        ASSERT_NE(dev, nullptr);
        UINT w = c.width, h = c.height, levels = c.levels;
        D3DFORMAT f = c.format;
        if (c.cube) {
            ASSERT_EQ(D3DXCheckCubeTextureRequirements(dev, &w, &levels, 0, &f, D3DPOOL_MANAGED), D3D_OK);
            // The cube check returns only an edge, so the height is copied from it.
            h = w;
        } else {
            ASSERT_EQ(D3DXCheckTextureRequirements(dev, &w, &h, &levels, 0, &f, D3DPOOL_MANAGED), D3D_OK);
        }
        EXPECT_EQ(w, c.expectWidth);
        EXPECT_EQ(h, c.expectHeight);
        EXPECT_EQ(levels, c.expectLevels);
        EXPECT_EQ(f, c.expectFormat);
        dev->Release();
    }
}

TEST_F(D3DXTexTest, ScalingFollowsTheFilter) {
    constexpr D3DCOLOR a = 0xFF000000u, b = 0xFF808080u, c = 0xFF336699u;
    struct Case {
        std::vector<std::uint8_t> file;
        LoadArgs args;
        std::vector<D3DCOLOR> expect;
    };
    // padded4x8 holds the 3 x 5 image at the top left of a 4-wide, 8-high grid, with every other
    // texel 0.
    std::vector<D3DCOLOR> uniform4x8(32, c), padded4x8(32, 0);
    for (UINT y = 0; y < 5; ++y)
        for (UINT x = 0; x < 3; ++x) padded4x8[y * 4 + x] = c;
    const std::array<Case, 6> cases = {{
        // Any averaging filter keeps a flat image flat.
        {Tga(3, 5, std::vector<D3DCOLOR>(15, c)), {0, 0, 1}, uniform4x8},
        {Tga(3, 5, std::vector<D3DCOLOR>(15, c)), {0, 0, 1, D3DFMT_UNKNOWN, D3DX_FILTER_LINEAR}, uniform4x8},
        // Without a filter the image is not scaled; the rest is transparent black.
        {Tga(3, 5, std::vector<D3DCOLOR>(15, c)), {0, 0, 1, D3DFMT_UNKNOWN, D3DX_FILTER_NONE}, padded4x8},
        {Tga(2, 1, {a, b}), {4, 1, 1, D3DFMT_UNKNOWN, D3DX_FILTER_POINT}, {a, a, b, b}},
        {Tga(4, 1, {a, a, b, b}), {2, 1, 1, D3DFMT_UNKNOWN, D3DX_FILTER_BOX}, {a, b}},
        {Tga(2, 1, {a, b}), {1, 1, 1, D3DFMT_UNKNOWN, D3DX_FILTER_BOX}, {0xFF404040u}},
    }};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        IDirect3DTexture9* tex = Load(cases[i].file, cases[i].args);
        ASSERT_NE(tex, nullptr);
        EXPECT_EQ(Colours(tex), cases[i].expect);
        tex->Release();
    }
}

TEST_F(D3DXTexTest, FormatsAreConvertedOnLoad) {
    std::vector<std::uint8_t> dxt1 = MakeDds(4, 4, DdsKind::DXT1);
    // Endpoints red and blue (four-colour mode); texel 0 takes the first, texel 1 the second.
    const std::uint8_t fourColour[8] = {0x00, 0xF8, 0x1F, 0x00, 0x04, 0, 0, 0};
    std::copy(fourColour, fourColour + 8, dxt1.begin() + 128);
    std::vector<std::uint8_t> dxt1Alpha = MakeDds(4, 4, DdsKind::DXT1);
    // Endpoints blue and red (three-colour mode): index 3 is transparent black.
    const std::uint8_t threeColour[8] = {0x1F, 0x00, 0x00, 0xF8, 0x03, 0, 0, 0};
    std::copy(threeColour, threeColour + 8, dxt1Alpha.begin() + 128);
    struct Case {
        std::vector<std::uint8_t> file;
        D3DFORMAT format;
        std::vector<BYTE> expect;  // the first bytes of level 0
    };
    const std::array<Case, 11> cases = {{
        {Tga(1, 1, {0xFFFF00FFu}), D3DFMT_R5G6B5, {0x1F, 0xF8}},
        {Tga(1, 1, {0x0000FF00u}), D3DFMT_A1R5G5B5, {0xE0, 0x03}},
        {Tga(1, 1, {0xFFFFFFFFu}), D3DFMT_A4R4G4B4, {0xFF, 0xFF}},
        {Tga(1, 1, {0x20C08040u}), D3DFMT_A8B8G8R8, {0xC0, 0x80, 0x40, 0x20}},
        {Tga(1, 1, {0xFF808080u}), D3DFMT_L8, {0x80}},
        {Tga(1, 1, {0x40123456u}), D3DFMT_A8, {0x40}},
        {Tga(1, 1, {0xFFFF0000u}), D3DFMT_R32F, {0x00, 0x00, 0x80, 0x3F}},
        {Tga(1, 1, {0xFFFFFFFFu}), D3DFMT_A16B16G16R16F, {0x00, 0x3C, 0x00, 0x3C, 0x00, 0x3C, 0x00, 0x3C}},
        // A 24-bit file into a 32-bit format gains an opaque fourth byte.
        {MakeDds(1, 1, DdsKind::RGB24, 1, false, 7), D3DFMT_X8R8G8B8, {7, 8, 9, 0xFF}},
        {dxt1, D3DFMT_A8R8G8B8, {0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0xFF}},
        {dxt1Alpha, D3DFMT_A8R8G8B8, {0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0xFF}},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(D3DFormatName(c.format));
        HRESULT hr = E_FAIL;
        IDirect3DTexture9* tex = Load(c.file, {0, 0, 1, c.format}, &hr);
        ASSERT_EQ(hr, D3D_OK);
        D3DSURFACE_DESC desc{};
        tex->GetLevelDesc(0, &desc);
        EXPECT_EQ(desc.Format, c.format);
        const std::vector<BYTE> bytes = Level(tex, 0);
        // Only the leading bytes are compared, as the rest depends on the format's size.
        ASSERT_GE(bytes.size(), c.expect.size());
        EXPECT_EQ(std::vector<BYTE>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(c.expect.size())),
                  c.expect);
        tex->Release();
    }

    // Into DXT1: each texel of the block decodes to the image's colour.
    const std::vector<D3DCOLOR> image = {0xFFFF0000u, 0xFFFF0000u, 0xFF0000FFu, 0xFF0000FFu};
    // A 2 x 2 image in DXT1 still fills one 4 x 4 block, which is 8 bytes.
    IDirect3DTexture9* tex = Load(Tga(2, 2, image), {0, 0, 1, D3DFMT_DXT1});
    ASSERT_NE(tex, nullptr);
    const std::vector<BYTE> block = Level(tex, 0);
    ASSERT_EQ(block.size(), 8u);
    // Texels 0 and 1 are the block's first row and 4 and 5 its second. Pure red and pure blue are
    // exact in 5:6:5, so they decode back unchanged.
    EXPECT_EQ(Dxt1Texel(block.data(), 0), image[0]);
    EXPECT_EQ(Dxt1Texel(block.data(), 1), image[1]);
    EXPECT_EQ(Dxt1Texel(block.data(), 4), image[2]);
    EXPECT_EQ(Dxt1Texel(block.data(), 5), image[3]);
    tex->Release();
}

TEST_F(D3DXTexTest, ColorKeyTurnsItsColourTransparentBlack) {
    constexpr D3DCOLOR black = 0xFF000000u, dim = 0x80000000u, white = 0xFFFFFFFFu;
    const auto file = Tga(3, 1, {black, dim, white});
    struct Case {
        LoadArgs args;
        std::vector<D3DCOLOR> expect;
    };
    // Width and height from the file keep the image at 3 x 1 without rounding.
    constexpr UINT kFile = D3DX_FROM_FILE;
    const std::array<Case, 4> cases = {{
        {{kFile, kFile, 1, D3DFMT_A8R8G8B8, D3DX_DEFAULT, D3DX_DEFAULT, 0}, {black, dim, white}},
        // The key's alpha counts: the half-transparent black stays.
        {{kFile, kFile, 1, D3DFMT_A8R8G8B8, D3DX_DEFAULT, D3DX_DEFAULT, black}, {0, dim, white}},
        {{kFile, kFile, 1, D3DFMT_A8R8G8B8, D3DX_DEFAULT, D3DX_DEFAULT, white}, {black, dim, 0}},
        // Keyed before scaling.
        {{6, 1, 1, D3DFMT_A8R8G8B8, D3DX_FILTER_POINT, D3DX_DEFAULT, black}, {0, 0, dim, dim, white, white}},
    }};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        IDirect3DTexture9* tex = Load(file, cases[i].args);
        ASSERT_NE(tex, nullptr);
        EXPECT_EQ(Colours(tex), cases[i].expect);
        tex->Release();
    }
    // A 24-bit file loaded with an alpha format and the key of opaque black.
    IDirect3DTexture9* tex = Load(Encoded(1, 2, 1, 3, {0, 0, 0, 255, 255, 255}),
                                  {0, 0, 1, D3DFMT_A8R8G8B8, D3DX_DEFAULT, D3DX_DEFAULT, black});
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(Colours(tex), (std::vector<D3DCOLOR>{0, white}));
    tex->Release();
}

// A PNG, JPEG, TGA or BMP cut short anywhere in its pixels is refused and leaves nothing behind, by its
// decoder and by the texture loader.
TEST_F(D3DXTexTest, TruncatedPicturesAreRefusedWholeByTheDecoderAndTheLoader) {
    using namespace skerrow::writers;
    using Bytes = std::vector<std::uint8_t>;
    using Decoder = bool (*)(const std::uint8_t*, std::size_t, const ImageLimits&, bool, DecodedImage&);
    // The second picture is made with an extra argument and is written through colour maps and
    // tables.
    const Picture p = PatternPicture(64, 48), mapped = PatternPicture(64, 48, 40);
    struct Case {
        const char* what;
        Decoder decode;
        Bytes file;
    };
    const std::array<Case, 8> cases = {{
        {"PNG", &DecodePng, WritePng(p, {6, 8})},
        {"PNG interlaced map", &DecodePng, WritePng(mapped, {3, 8, true})},
        {"JPEG", &DecodeJpeg, WriteJpg(p, {})},
        {"JPEG progressive", &DecodeJpeg, WriteJpg(p, {90, false, false, true})},
        {"TGA run-length", &DecodeTga, WriteTga(p, {32, false, false, 24, true})},
        {"TGA colour map", &DecodeTga, WriteTga(mapped, {8, false, true, 24})},
        {"BMP 24-bit", &DecodeBmp, WriteBmp(p, {24})},
        {"BMP colour table", &DecodeBmp, WriteBmp(mapped, {8})},
    }};
    ResetHeadlessSettings();
    HeadlessSettings().printLeaks = false;
    for (const Case& c : cases) {
        for (int eighth = 1; eighth < 8; ++eighth) {
            // Each file is cut at 1/8 through 7/8 of its length, e.g. a 1000-byte file at 125, 250
            // and so on up to 875.
            const std::size_t cut = c.file.size() * static_cast<std::size_t>(eighth) / 8;
            SCOPED_TRACE(std::string(c.what) + " cut at " + std::to_string(cut) + " of " +
                         std::to_string(c.file.size()));
            DecodedImage image;
            // Pre-filling the output shows that a failing decoder empties it rather than leaving
            // old bytes behind.
            image.rgba.assign(16, 0xAB);
            // The decoder gets the same prefix the loader gets below and must report failure.
            EXPECT_FALSE(c.decode(c.file.data(), cut, ImageLimits{16384, 1u << 26}, false, image));
            EXPECT_TRUE(image.rgba.empty());
            HRESULT hr = D3D_OK;
            // The loader must refuse the same prefix with D3DXERR_INVALIDDATA and return no
            // texture.
            EXPECT_EQ(Create(Bytes(c.file.begin(), c.file.begin() + static_cast<std::ptrdiff_t>(cut)), 1,
                             D3DFMT_UNKNOWN, &hr),
                      nullptr);
            EXPECT_EQ(hr, D3DXERR_INVALIDDATA);
        }
    }
}

}  // namespace
