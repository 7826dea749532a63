// The start-up logo: a white frame with the logo quad in the middle, drawn straight on the device; any
// problem with the logo leaves the white frame, and nothing the logo made stays alive.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/StartupSteps.h"
#include "render/TextureManager.h"
#include "support/DeviceFixture.h"
#include "support/ImageWriters.h"
#include "support/TempDir.h"

namespace skerrow::test {
namespace {

// The logo is read from the working folder.
class ShowLogoTest : public DeviceTest {
protected:
    // gtest runs the constructor before SetUp, so the 1280 by 720 size is set before
    // DeviceTest::SetUp runs; the shader constant and vertex positions checked below are worked
    // out from it.
    ShowLogoTest() {
        width = 1280;
        height = 720;
    }
    void SetUp() override {
        DeviceTest::SetUp();
        // ShowLogo and LoadLogoTexture look for logo.tga and logo.dds in the current folder, so
        // each test runs inside its own temporary folder; TearDown puts the saved folder back
        // before the device fixture is torn down.
        saved_ = std::filesystem::current_path();
        std::filesystem::current_path(dir.Path());
    }
    void TearDown() override {
        std::filesystem::current_path(saved_);
        DeviceTest::TearDown();
    }

    void WriteFile(const char* name, const std::vector<std::uint8_t>& bytes) {
        dir.Write(name, std::string(bytes.begin(), bytes.end()));
    }

    TempDir dir;

private:
    std::filesystem::path saved_;
};

// An 8 by 4 image at four bytes a pixel: 8*4*4 = 128 bytes, all 0x80.
std::vector<std::uint8_t> Tga() { return MakeTga(8, 4, std::vector<std::uint8_t>(8 * 4 * 4, 0x80)); }

TEST_F(ShowLogoTest, TheLogoIsAQuadInTheMiddleOfAWhiteFrame) {
    WriteFile("logo.tga", Tga());
    EXPECT_EQ(ShowLogo(), 0);

    auto clears = Calls(D3DCall::Clear);
    ASSERT_EQ(clears.size(), 1u);
    EXPECT_EQ(clears[0].value2, 0xFFFFFFFFu);
    EXPECT_EQ(clears[0].value, static_cast<DWORD>(D3DCLEAR_TARGET));

    auto constants = Calls(D3DCall::SetVertexShaderConstantF);
    ASSERT_EQ(constants.size(), 1u);
    EXPECT_EQ(constants[0].index, 0u);
    // Taken as a scale and offset, these put pixel x 0 at -1 and 1280 at 2/1280*1280-1 = 1, and
    // pixel y 0 at 1 and 720 at -1.
    EXPECT_EQ(constants[0].floats, (std::vector<float>{2.0f / 1280, -2.0f / 720, -1.0f, 1.0f}));

    auto draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    const D3DDrawState& draw = draws[0].draw;
    EXPECT_EQ(draw.type, D3DPT_TRIANGLEFAN);
    EXPECT_EQ(draw.primitiveCount, 2u);
    // Twenty bytes is five floats a vertex: position x, y, z and two texture coordinates, as the
    // expected vectors show.
    EXPECT_EQ(draw.stride, 20u);
    // Four whole vertices must be present before the raw floats are read.
    ASSERT_GE(draw.vertexData.size(), 20u * 4);
    const auto* v = reinterpret_cast<const float*>(draw.vertexData.data());
    // Vertices 0 and 2 are opposite corners of a 1024 by 512 quad centred in the 1280 by 720
    // frame: left (1280-1024)/2 = 128, top (720-512)/2 = 104, right 1152, bottom 616, each less
    // half a pixel, the usual Direct3D 9 texel alignment; the quad size does not follow the 8 by 4
    // image.
    EXPECT_EQ(std::vector<float>(v, v + 5), (std::vector<float>{1151.5f, 615.5f, 0.0f, 1.0f, 1.0f}));
    EXPECT_EQ(std::vector<float>(v + 10, v + 15), (std::vector<float>{127.5f, 103.5f, 0.0f, 0.0f, 0.0f}));
    ASSERT_NE(draw.textures[0], nullptr);
    ASSERT_NE(draw.vertexShader, nullptr);
    ASSERT_NE(draw.pixelShader, nullptr);
    // Ended, shown, unbound, and everything the logo made released.
    std::vector<std::string> tail;
    const auto log = control->Log();
    // The last six logged calls, in order.
    for (std::size_t i = log.size() - 6; i < log.size(); ++i) tail.push_back(DescribeCall(log[i]));
    EXPECT_EQ(tail, (std::vector<std::string>{"EndScene", "Present", "SetTexture 0 null", "SetVertexShader null",
                                              "SetPixelShader null", "SetVertexDeclaration null"}));
    EXPECT_EQ(control->LiveResources(), std::vector<std::string>{});
}

TEST_F(ShowLogoTest, AnyProblemWithTheLogoLeavesAWhiteFrame) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    const std::vector<Case> cases{
        {nullptr, {}},                              // no logo at all
        {"logo.tga", {0, 1, 2}},                    // cut short
        {"logo.dds", {'Z', 'L', 'M', 1, 2, 3, 4}},  // scrambled, but no image inside
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "none");
        // Both possible logo files go before each case so one case's file cannot reach the next;
        // std::filesystem::remove treats a file that is not there as no error.
        for (const char* old : {"logo.tga", "logo.dds"}) std::filesystem::remove(dir.Path() / old);
        if (c.name) WriteFile(c.name, c.bytes);
        // The log is cleared so the counts below cover this case alone.
        control->ClearLog();
        EXPECT_EQ(ShowLogo(), 0);
        // Even on failure the frame is cleared to white and presented, with no draw.
        EXPECT_EQ(Calls(D3DCall::Clear).size(), 1u);
        EXPECT_TRUE(Draws().empty());
        EXPECT_EQ(Calls(D3DCall::Present).size(), 1u);
        EXPECT_TRUE(control->LiveResources().empty());
    }
}

TEST_F(ShowLogoTest, TheLogoTextureIsDxt1AndAScrambledDdsIsPreferredToTheTga) {
    struct Case {
        bool tga;
        std::vector<std::uint8_t> dds;
        UINT width;  // 0: no texture
    };
    const std::vector<Case> cases{
        {true, {}, 8},                                 // the TGA alone, compressed on loading
        {true, ScrambleZlmImage(MakeDds(16, 8)), 16},  // the scrambled DDS first
        {false, MakeDds(32, 8), 32},                   // a plain DDS is used as it is
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        for (const char* old : {"logo.tga", "logo.dds"}) std::filesystem::remove(dir.Path() / old);
        if (c.tga) WriteFile("logo.tga", Tga());
        if (!c.dds.empty()) WriteFile("logo.dds", c.dds);
        // The loader is called directly, without drawing, to look at the texture it makes.
        ComPtr<IDirect3DTexture9> texture = LoadLogoTexture(device);
        ASSERT_TRUE(texture);
        D3DSURFACE_DESC desc{};
        ASSERT_TRUE(SUCCEEDED(texture->GetLevelDesc(0, &desc)));
        // Each case ends as one managed DXT1 level whatever the source, so the 8 by 4 TGA is
        // compressed as it loads; widths 16 and 32 show which DDS was taken.
        EXPECT_EQ(desc.Format, D3DFMT_DXT1);
        EXPECT_EQ(desc.Width, c.width);
        EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
        EXPECT_EQ(texture->GetLevelCount(), 1u);
    }
}

}  // namespace
}  // namespace skerrow::test
