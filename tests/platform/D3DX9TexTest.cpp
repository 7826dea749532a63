#include "platform/d3d/D3DX9Tex.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "platform/d3d/D3D9Headless.h"
#include "support/ImageWriters.h"
#include "support/TempDir.h"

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

class D3DXTexTest : public ::testing::Test {
protected:
    void SetUp() override {
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS pp{};
        pp.BackBufferWidth = 64;
        pp.BackBufferHeight = 64;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.BackBufferCount = 1;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.Windowed = 1;
        static int window;
        ASSERT_TRUE(SUCCEEDED(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, reinterpret_cast<HWND>(&window),
                                                D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device)));
    }
    void TearDown() override {
        device->Release();
        d3d->Release();
    }

    IDirect3DTexture9* Create(const std::vector<std::uint8_t>& file, UINT levels = 0, D3DFORMAT format = D3DFMT_UNKNOWN,
                              HRESULT* result = nullptr) {
        IDirect3DTexture9* tex = nullptr;
        const HRESULT hr = D3DXCreateTextureFromFileInMemoryEx(device, file.data(), static_cast<UINT>(file.size()), 0,
                                                               0, levels, 0, format, D3DPOOL_MANAGED, D3DX_FILTER_NONE,
                                                               D3DX_DEFAULT, 0, nullptr, nullptr, &tex);
        if (result) *result = hr;
        return tex;
    }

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

std::vector<std::uint8_t> Encoded(int format, int w, int h, int channels, const std::vector<std::uint8_t>& pixels) {
    std::vector<std::uint8_t> out;
    auto sink = [](void* ctx, void* data, int size) {
        auto* v = static_cast<std::vector<std::uint8_t>*>(ctx);
        v->insert(v->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
    };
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
    const std::vector<std::uint8_t> rgba(2 * 3 * 4, 0x80);
    const std::vector<std::uint8_t> rgb(2 * 3 * 3, 0x40);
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
    ASSERT_EQ(D3DXCheckTextureRequirements(device, &w, &h, &levels, 0, &f, D3DPOOL_MANAGED), D3D_OK);
    EXPECT_EQ(f, D3DFMT_X8R8G8B8);
    EXPECT_EQ(levels, 3u);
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
    tex = Create(dds, D3DX_FROM_FILE);
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(tex->GetLevelCount(), 3u);
    EXPECT_EQ(Level(tex, 1), std::vector<BYTE>(dds.begin() + 128 + 64, dds.begin() + 128 + 80));
    tex->Release();
}

TEST_F(D3DXTexTest, CorruptFilesCreateNothing) {
    std::vector<std::uint8_t> truncated = MakeDds(8, 8, DdsKind::ARGB32, 4);
    truncated.pop_back();
    std::vector<std::uint8_t> huge = MakeDds(4, 4);
    huge[12] = 0xFF, huge[13] = 0xFF, huge[14] = 0xFF, huge[15] = 0x7F;  // height 2^31 - 1
    std::vector<std::uint8_t> partialCube = MakeDds(4, 4, DdsKind::XRGB32, 1, true);
    partialCube[4 + 108 + 1] = 0x06;  // the cube flag with one face only
    std::vector<std::uint8_t> tgaShort = MakeTga(4, 4, std::vector<std::uint8_t>(20, 1));
    tgaShort[2] = 99;  // no such image type
    for (const auto* file : {&truncated, &huge, &partialCube, &tgaShort}) {
        HRESULT hr = D3D_OK;
        EXPECT_EQ(Create(*file, 0, D3DFMT_UNKNOWN, &hr), nullptr);
        EXPECT_TRUE(FAILED(hr));
    }
    for (std::size_t cut = 0; cut < 128; cut += 9) {
        D3DXIMAGE_INFO info{};
        EXPECT_TRUE(FAILED(D3DXGetImageInfoFromFileInMemory(truncated.data(), static_cast<UINT>(cut), &info)));
    }
    // A 2D file is not a cube and a cube is not a 2D texture.
    EXPECT_EQ(Create(MakeDds(4, 4, DdsKind::XRGB32, 1, true)), nullptr);
    IDirect3DCubeTexture9* cube = nullptr;
    const auto flat = MakeDds(4, 4);
    EXPECT_TRUE(FAILED(D3DXCreateCubeTextureFromFileInMemoryEx(device, flat.data(), static_cast<UINT>(flat.size()), 0,
                                                               0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, 1, 1, 0, nullptr,
                                                               nullptr, &cube)));
    EXPECT_TRUE(HeadlessControl(device)->LiveResources().empty());
}

TEST_F(D3DXTexTest, SurfacesSaveAsTgaThatReadsBack) {
    IDirect3DTexture9* tex = Create(MakeTga(2, 1, {1, 2, 3, 4, 5, 6, 7, 8}), 1);
    ASSERT_NE(tex, nullptr);
    IDirect3DSurface9* s = nullptr;
    tex->GetSurfaceLevel(0, &s);
    skerrow::test::TempDir dir;
    const std::string path = (dir.Path() / "shot.tga").string();
    ASSERT_EQ(D3DXSaveSurfaceToFileA(path.c_str(), D3DXIFF_TGA, s, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(D3DXSaveSurfaceToFileA(path.c_str(), D3DXIFF_PNG, s, nullptr, nullptr), E_NOTIMPL);
    s->Release();
    tex->Release();
    const std::string saved = skerrow::test::ReadFile(path);
    const std::vector<std::uint8_t> bytes(saved.begin(), saved.end());
    IDirect3DTexture9* again = Create(bytes, 1);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Level(again, 0), (std::vector<BYTE>{1, 2, 3, 4, 5, 6, 7, 8}));
    again->Release();
}

}  // namespace
