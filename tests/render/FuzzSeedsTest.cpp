// The seed corpora of the render fuzz targets replay through their readers: every seed is read whole unless
// its name says it is meant to be refused.

#include <gtest/gtest.h>

#include <vector>

#include "core/ByteStream.h"
#include "core/Exceptions.h"
#include "core/LogFile.h"
#include "platform/d3d/D3DX9Tex.h"
#include "render/BitmapFont.h"
#include "render/Material.h"
#include "render/MaterialManager.h"
#include "render/Shaders.h"
#include "render/TextureManager.h"
#include "support/DeviceFixture.h"
#include "support/ScopedValue.h"
#include "support/SeedCorpus.h"

namespace {

using skerrow::test::ReadSeedCorpus;
using skerrow::test::Seed;

// Replays the seed corpus of each render fuzz target through the reader that target uses: image
// decoding into 2D or cube textures, glyph files, material records of scene exports, material
// scripts and shader caches. Each test checks that a seed is accepted exactly when it is not
// marked as meant to be refused. Bytes copies a seed into a vector the tests can change in place,
// which the image test needs for unscrambling.
std::vector<std::uint8_t> Bytes(const Seed& seed) { return {seed.bytes.begin(), seed.bytes.end()}; }

// Only the image test needs a device; the other readers work without one.
class RenderSeeds : public skerrow::test::DeviceTest {};

// Every image decodes to a texture, the scrambled export image once unscrambled; the JPG among them.
TEST_F(RenderSeeds, ImagesDecode) {
    bool sawJpg = false;
    for (const Seed& seed : ReadSeedCorpus("d3dx_image")) {
        std::vector<std::uint8_t> bytes = Bytes(seed);
        // A scrambled image is unscrambled in place before decoding; if the unscrambling fails,
        // the seed fails.
        if (seed.name.ends_with(".zlm")) {
            ASSERT_TRUE(UnscrambleZlmImage(bytes.data(), bytes.size())) << seed.name;
        }
        D3DXIMAGE_INFO info{};
        IDirect3DTexture9* texture = nullptr;
        // The header is read first, and the texture is made only when that succeeds.
        bool read = SUCCEEDED(D3DXGetImageInfoFromFileInMemory(bytes.data(), static_cast<UINT>(bytes.size()), &info)) &&
                    SUCCEEDED(D3DXCreateTextureFromFileInMemoryEx(
                        device, bytes.data(), static_cast<UINT>(bytes.size()), 0, 0, 0, 0, D3DFMT_UNKNOWN,
                        D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_DEFAULT, 0, &info, nullptr, &texture));
        if (texture) texture->Release();
        // When the 2D path fails and the header says the image is a cube map, the seed is tried
        // again as a cube texture.
        if (!read && info.ResourceType == D3DRTYPE_CUBETEXTURE) {
            IDirect3DCubeTexture9* cube = nullptr;
            read = SUCCEEDED(D3DXCreateCubeTextureFromFileInMemoryEx(
                device, bytes.data(), static_cast<UINT>(bytes.size()), 0, D3DX_FROM_FILE, 0, D3DFMT_UNKNOWN,
                D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_DEFAULT, 0, nullptr, nullptr, &cube));
            if (cube) cube->Release();
        }
        EXPECT_EQ(read, !seed.meantToBeRefused) << seed.name;
        // The corpus's JPG seed must report the JPG format and a size of 16 by 8.
        if (seed.name.ends_with(".jpg")) {
            sawJpg = true;
            EXPECT_EQ(info.ImageFileFormat, D3DXIFF_JPG);
            EXPECT_EQ(info.Width, 16u);
            EXPECT_EQ(info.Height, 8u);
        }
    }
    EXPECT_TRUE(sawJpg);
}

TEST(FuzzSeeds, GlyphFiles) {
    for (const Seed& seed : ReadSeedCorpus("glyph_file")) {
        const std::vector<std::uint8_t> bytes = Bytes(seed);
        TGlyphTable table;
        EXPECT_EQ(ParseGlyphFile(bytes.data(), bytes.size(), table), !seed.meantToBeRefused) << seed.name;
    }
}

// A manager holding one configuration that names opaque.mtl is made current for the length of the
// test, so records whose script comes from the configurations find one.
TEST_F(RenderSeeds, MaterialRecordsAreReadToTheirEnd) {
    CMaterialManager manager;
    TMaterialConfig config;
    config.script = "opaque.mtl";
    manager.configs.push_back(config);
    skerrow::test::ScopedValue<CMaterialManager*> current(gMaterialManager, &manager);
    for (const Seed& seed : ReadSeedCorpus("material_record")) {
        const std::vector<std::uint8_t> bytes = Bytes(seed);
        CByteReader reader(bytes.data(), bytes.size());
        CMaterial material;
        // The reader returns the number of bytes it used; a refused record gives a negative count,
        // an accepted one its whole length.
        const std::int32_t used = material.LoadFromExport(reader);
        if (seed.meantToBeRefused) {
            EXPECT_LT(used, 0) << seed.name;
        } else {
            EXPECT_EQ(used, static_cast<std::int32_t>(bytes.size())) << seed.name;
        }
    }
}

TEST_F(RenderSeeds, MaterialScripts) {
    for (const Seed& seed : ReadSeedCorpus("material_script")) {
        CMaterialManager manager;
        bool read = true;
        try {
            // A refused script is recognised by the CConfigParseError it throws.
            manager.LoadScriptFromText("seed.mtl", seed.bytes);
        } catch (const CConfigParseError&) {
            read = false;
        }
        EXPECT_EQ(read, !seed.meantToBeRefused) << seed.name;
    }
}

// A cache is read whole when none of its checks fails.
TEST_F(RenderSeeds, ShaderCaches) {
    for (const Seed& seed : ReadSeedCorpus("shader_cache")) {
        const std::vector<std::uint8_t> bytes = Bytes(seed);
        // One plain shader is added before the cache is read; a seed counts as read when the log
        // holds no "error".
        CRkShaders shaders;
        shaders.Add(new CShader);
        CLogCapture log;
        shaders.ReadShaderCache(bytes.data(), bytes.size());
        const bool read = log.Joined().find("error") == std::string::npos;
        EXPECT_EQ(read, !seed.meantToBeRefused) << seed.name << ": " << log.Joined();
    }
}

}  // namespace
