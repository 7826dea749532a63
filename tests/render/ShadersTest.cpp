/*
 * Tests the Rk shader store: how GetShader compiles .fx sources into pairs of entries keyed by
 * name, flags and defines, and how flags, defines and the nextTexture include shape each stage's
 * constant registers. Further tests cover compile failures, skipped rebinds, the register layout
 * of the per-object constants, and restoring entries from a shader cache file. Each test starts
 * with a store whose index 0 is a placeholder, so the first real lookup takes indices 1 and 2.
 * Water's source switches one block on each input, so a register lookup returning -1 or a number
 * shows which input reached the compiler.
 */
#include "render/Shaders.h"
#include "render/ShadowMaster.h"

#include <gtest/gtest.h>

#include "RenderFixture.h"
#include "core/ByteStream.h"
#include "scene/Camera.h"

namespace {

// MD_MAP_DIFFUSE follows flag 0x1, SHADOWMAP_SIZE follows the shadow master's map size, FOAM
// follows a define, and each nextTexture include gives the sampler before it a register.
constexpr const char* kWaterFx = R"(
float4x4 mViewProj : register(c0);
#if MD_MAP_DIFFUSE
float4 onlyWithDiffuse;
#endif
#if SHADOWMAP_SIZE == 1024
float4 defaultShadowSize : register(c40);
#endif
#ifdef FOAM
float4 foamColour[FOAM];
#endif
sampler2D waves
#include "nextTexture"
sampler2D foam
#include "nextTexture"
float4 vsMain(float4 p : POSITION) : POSITION { return mul(p, mViewProj); }
float4 psMain() : COLOR { return tex2D(waves, 0) + tex2D(foam, 0); }
)";

// The shaders read only the map size of their shadow master; the real one needs the engine.
class MapSizeOnlyShadowMaster : public CShadowMaster {
public:
    using CShadowMaster::CShadowMaster;
    // Every operation does nothing and reports success or returns no camera, so only the map size
    // given to the constructor has any effect.
    HRESULT Create() override { return S_OK; }
    HRESULT UnCreate() override { return S_OK; }
    CCamera* FitShadowCamera(CCamera*, float, float, float) override { return nullptr; }
    HRESULT Idle(std::int32_t) override { return S_OK; }
    HRESULT RenderShadowMap(CCamera*) override { return S_OK; }
    void DrawDebugView() override {}
    HRESULT BindShadowMap() override { return S_OK; }
};

class ShadersTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        Write("shaders/water.fx", kWaterFx);
        // The #error makes this source fail to compile every time it is tried.
        Write("shaders/broken.fx", "float4 vsMain() : POSITION { return 0; }\n#error not finished\n");
        std::string many;
        // Twelve samplers s0 to s11 check that sampler numbers with two digits come out whole.
        for (int i = 0; i < 12; ++i) many += "sampler2D s" + std::to_string(i) + "\n#include \"nextTexture\"\n";
        Write("shaders/many.fx",
              many + "float4 vsMain() : POSITION { return 0; }\nfloat4 psMain() : COLOR { return 0; }\n");
        Register();
        shaders = std::make_unique<CRkShaders>();
        // Fills index 0, so the first real pair of entries is 1 and 2.
        shaders->Add(new CShader);  // the engine's placeholder
    }
    void TearDown() override {
        shaders.reset();
        RenderTest::TearDown();
    }

    // Returns null when the entry is not a CRkShader.
    CRkShader* At(std::int32_t i) { return dynamic_cast<CRkShader*>(shaders->Get(static_cast<std::uint32_t>(i))); }

    std::unique_ptr<CRkShaders> shaders;
};

TEST_F(ShadersTest, LookupsShareAPairPerNameFlagsAndDefines) {
    // The first lookup adds a pair: index 1 with flags 0x8000 and index 2 with 0x28000. The name
    // is stored in lower case, and the count goes from 1 to 3.
    const std::int32_t a = shaders->GetShader("Water", 0, nullptr);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(shaders->GetCount(), 3u);
    EXPECT_EQ(At(1)->GetFlags(), 0x8000u);
    EXPECT_EQ(At(2)->GetFlags(), 0x28000u);
    EXPECT_EQ(At(2)->GetName(), "water");
    // Another letter case, an explicit 0x8000 and an empty define list all reuse pair 1 instead of
    // compiling again.
    EXPECT_EQ(shaders->GetShader("water", 0, nullptr), a);
    EXPECT_EQ(shaders->GetShader("water", 0x8000, nullptr), a);
    const TShaderDefines empty;
    EXPECT_EQ(shaders->GetShader("water", 0, &empty), a);
    const TShaderDefines foam{{"FOAM", 2}};
    const std::int32_t b = shaders->GetShader("water", 0, &foam);
    // FOAM=2 is a new key, so its pair takes 3 and 4; FOAM=3 then takes 5 and 6, bringing the
    // count to 7.
    EXPECT_EQ(b, 3);
    const TShaderDefines foam3{{"FOAM", 3}};
    EXPECT_EQ(shaders->GetShader("water", 0, &foam3), 5);
    EXPECT_EQ(shaders->GetShader("water", 0, &foam), b);
    EXPECT_EQ(shaders->GetCount(), 7u);
}

TEST_F(ShadersTest, FlagsDefinesAndIncludesShapeTheConstantTables) {
    const TShaderDefines foam{{"FOAM", 2}};
    // With flag 0x1 the onlyWithDiffuse block is compiled in; the plain lookup further down leaves
    // it out and gets -1.
    const std::int32_t i = shaders->GetShader("water", 0x1, &foam);
    CRkShader* s = At(i);
    ASSERT_NE(s->GetVertexShader(), nullptr);
    ASSERT_NE(s->GetPixelShader(), nullptr);
    EXPECT_EQ(s->GetVSConstantRegister("mViewProj"), 0);
    // mViewProj is bound to c0 through c3, so the first free register is 4. foamColour (two
    // entries) follows at 5, while defaultShadowSize keeps its explicit c40 because the default
    // map size is 1024.
    EXPECT_EQ(s->GetVSConstantRegister("onlyWithDiffuse"), 4);  // after the bound c0..c3
    EXPECT_EQ(s->GetVSConstantRegister("defaultShadowSize"), 40);
    EXPECT_EQ(s->GetVSConstantRegister("foamColour"), 5);
    EXPECT_EQ(s->GetVSConstantRegister("absent"), -1);
    // Each stage numbers its samplers from s0.
    EXPECT_EQ(s->GetPSConstantRegister("waves"), 0);
    EXPECT_EQ(s->GetPSConstantRegister("foam"), 1);
    EXPECT_EQ(s->GetVSConstantRegister("waves"), 0);

    const std::int32_t plain = shaders->GetShader("water", 0, nullptr);
    EXPECT_EQ(At(plain)->GetVSConstantRegister("onlyWithDiffuse"), -1);
    // Different define lists give different byte code.
    UINT a = 0, b = 0;
    // GetFunction is called first with a null buffer to learn the size, then again to fill the
    // vector.
    At(plain)->GetVertexShader()->GetFunction(nullptr, &a);
    std::vector<BYTE> ca(a), cb;
    At(plain)->GetVertexShader()->GetFunction(ca.data(), &a);
    s->GetVertexShader()->GetFunction(nullptr, &b);
    cb.resize(b);
    s->GetVertexShader()->GetFunction(cb.data(), &b);
    EXPECT_NE(ca, cb);

    MapSizeOnlyShadowMaster master(2048);
    shaders->shadowMaster = &master;
    // Rebuilds the existing entries in place, so s stays valid. With a 2048 map the SHADOWMAP_SIZE
    // == 1024 block drops out, and defaultShadowSize becomes -1.
    shaders->RecompileAll();
    EXPECT_EQ(s->GetVSConstantRegister("defaultShadowSize"), -1);
    // Cleared because master is a local that would otherwise be left dangling in the store.
    shaders->shadowMaster = nullptr;
}

TEST_F(ShadersTest, TheIncludeHandlerNumbersPastTenSamplers) {
    const std::int32_t i = shaders->GetShader("many", 0, nullptr);
    EXPECT_EQ(At(i)->GetPSConstantRegister("s11"), 11);
    CIncludeTextureManager include;
    // The counter is set directly, and the text Open returns carries its value as the sampler
    // register number.
    include.counter = 123456;
    const void* data = nullptr;
    UINT bytes = 0;
    ASSERT_EQ(include.Open(D3DXINC_LOCAL, "nextTexture", nullptr, &data, &bytes), S_OK);
    EXPECT_EQ(std::string(static_cast<const char*>(data), bytes), ": register(s123456);");
    // Close is given back the same buffer that Open returned.
    include.Close(data);
    // Only the exact name nextTexture is served; any other include fails with E_FAIL.
    EXPECT_EQ(include.Open(D3DXINC_LOCAL, "nextTexturex", nullptr, &data, &bytes), E_FAIL);
}

TEST_F(ShadersTest, FailedCompilesAreReportedDroppedAndRetriedOnEveryBind) {
    CLogCapture log;
    const std::int32_t i = shaders->GetShader("broken", 0, nullptr);
    EXPECT_NE(log.Joined().find("Error compiling vertex shader broken: error X1503: #error not finished"),
              std::string::npos);
    // The failed source is dropped, so each later bind compiles it again and logs the error again.
    EXPECT_EQ(shaders->sources.count("broken"), 0u);
    EXPECT_EQ(At(i)->GetVertexShader(), nullptr);
    log.Clear();
    shaders->BeginShader(i);
    EXPECT_NE(log.Joined().find("Error compiling vertex shader broken"), std::string::npos);

    log.Clear();
    const std::int32_t missing = shaders->GetShader("nowhere", 0, nullptr);
    // A missing file still takes a pair of indices: broken took i and i+1, so nowhere gets i+2.
    EXPECT_EQ(missing, i + 2);
    EXPECT_NE(log.Joined().find("shader file not found: nowhere"), std::string::npos);
}

TEST_F(ShadersTest, BindingSkipsTheCurrentShaderAndRefusesIndicesOutsideThePool) {
    const std::int32_t i = shaders->GetShader("water", 0, nullptr);
    control->ClearLog();
    shaders->BeginShader(i);
    // The second bind of the current index sends nothing to the device.
    shaders->BeginShader(i);
    EXPECT_EQ(Calls(D3DCall::SetVertexShader).size(), 1u);
    CLogCapture log;
    // An index outside the pool logs the failed i<objs.size() check and leaves the current shader
    // as it was.
    shaders->BeginShader(99);
    EXPECT_NE(log.Joined().find("i<objs.size()"), std::string::npos);
    EXPECT_EQ(shaders->current, i);
    shaders->EndShader();
    // Only the first EndShader unbinds; the second one finds nothing bound and sends no call.
    shaders->EndShader();
    const auto unbinds = Calls(D3DCall::SetPixelShader);
    ASSERT_EQ(unbinds.size(), 2u);  // one bind, one unbind
    EXPECT_EQ(unbinds[1].object, nullptr);
    // Code that unbinds behind the manager says so, and the next bind is not skipped.
    shaders->BeginShader(i);
    device->SetVertexShader(nullptr);
    // Clears the remembered current shader, so the next BeginShader binds again even though the
    // index is the same.
    shaders->InvalidateCurrent();
    control->ClearLog();
    shaders->BeginShader(i);
    EXPECT_EQ(Calls(D3DCall::SetVertexShader).size(), 1u);
}

TEST_F(ShadersTest, ObjectConstantsFollowTheRegisterLayout) {
    CCamera camera;
    // The view-projection scales by 2 and the world translates by (1, 2, 3), so their product
    // translates by (2, 4, 6).
    D3DXMatrixScaling(&camera.viewProj, 2, 2, 2);
    camera.invView._41 = 10;
    TFrameRecord frame;
    frame.camera = &camera;
    ei.frameData = &frame;
    D3DXMATRIX world, inv;
    D3DXMatrixTranslation(&world, 1, 2, 3);
    D3DXMatrixInverse(&inv, nullptr, &world);
    control->ClearLog();
    shaders->SetObjectConstants(world, inv, 0.25f);
    ei.frameData = nullptr;
    std::map<DWORD, std::vector<float>> vs;
    for (const auto& r : Calls(D3DCall::SetVertexShaderConstantF)) vs[r.index] = r.floats;
    ASSERT_EQ(vs[0].size(), 16u);
    // (world x viewProj) transposed: the translation (2, 4, 6) lands in the fourth column.
    EXPECT_EQ(vs[0][3], 2.0f);
    EXPECT_EQ(vs[0][7], 4.0f);
    EXPECT_EQ(vs[0][11], 6.0f);
    // c7 also gets a transposed matrix, whose element 3 is the world's x translation 1.
    EXPECT_EQ(vs[7][3], 1.0f);
    EXPECT_EQ(vs[27], (std::vector<float>{0.25f, 0, 0, 0}));
    EXPECT_EQ(vs[5], (std::vector<float>{1, 2, 3, 1}));
    // The camera's inverse view puts it at x 10; the inverse world subtracts (1, 2, 3), giving (9,
    // -2, -3).
    EXPECT_EQ(vs[6], (std::vector<float>{9, -2, -3, 1}));  // the camera in object space
    // c14 takes one vector and c15 a full matrix, and the first pixel constant upload is also a
    // full matrix.
    EXPECT_EQ(vs[14].size(), 4u);
    EXPECT_EQ(vs[15].size(), 16u);
    EXPECT_EQ(Calls(D3DCall::SetPixelShaderConstantF).at(0).floats.size(), 16u);
}

TEST_F(ShadersTest, TheCacheRestoresShadersAndStopsAtTheFirstShortField) {
    shaders->GetShader("water", 0x1, nullptr);
    // The cache holds the pair made by the flag-0x1 lookup, so loading it into a new store with a
    // placeholder gives a count of 3.
    const std::vector<std::uint8_t> cache = WriteShaderCache(*shaders);
    Write("shaderCache.PC", std::string(cache.begin(), cache.end()));
    Register();

    CRkShaders fresh;
    fresh.Add(new CShader);
    fresh.LoadShaderCache("shaderCache.PC");
    ASSERT_EQ(fresh.GetCount(), 3u);
    auto* restored = dynamic_cast<CRkShader*>(fresh.Get(2));
    // The cached entry keeps its flags: 0x28000 together with the requested 0x1.
    EXPECT_EQ(restored->GetFlags(), 0x28001u);
    EXPECT_NE(restored->GetVertexShader(), nullptr);
    EXPECT_EQ(restored->GetVSConstantRegister("onlyWithDiffuse"), 4);
    // A restored entry holds its shader objects but keeps no copy of the vertex byte code.
    EXPECT_EQ(restored->codeVSLen, 0);
    // Found again by GetShader without compiling.
    EXPECT_EQ(fresh.GetShader("water", 0x1, nullptr), 1);
    EXPECT_EQ(fresh.GetCount(), 3u);

    // numShaders 1: nothing; every truncation: whole records only, never a read past the end.
    CByteWriter one;
    one.I32(1);
    Write("one.PC", std::string(one.Buffer().begin(), one.Buffer().end()));
    for (std::size_t cut = 0; cut < cache.size(); cut += 7)
        Write("cut" + std::to_string(cut) + ".PC", std::string(cache.begin(), cache.begin() + static_cast<long>(cut)));
    Register();
    CRkShaders other;
    other.Add(new CShader);
    other.LoadShaderCache("one.PC");
    // Only the placeholder remains.
    EXPECT_EQ(other.GetCount(), 1u);
    // Every cut is shorter than the whole cache, so the second record is never complete and at
    // most one entry is added beside the placeholder.
    for (std::size_t cut = 0; cut < cache.size(); cut += 7) {
        CRkShaders partial;
        partial.Add(new CShader);
        partial.LoadShaderCache(("cut" + std::to_string(cut) + ".PC").c_str());
        EXPECT_LE(partial.GetCount(), 2u);
    }
}

}  // namespace
