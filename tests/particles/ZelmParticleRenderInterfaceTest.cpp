// The device render interface of the particles: effect variants over the real material and shader
// managers with the bundled particle data, and quads streamed through the particle rings.

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "ZelmParticleFixture.h"
#include "core/LogFile.h"
#include "render/DeviceBuffers.h"
#include "scene/Camera.h"
#include "support/ImageWriters.h"

namespace ParticleTest {
namespace {

using skerrow::test::CallsOf;

// count draw records of one emitter instance, every particle with the same channels.
struct RecordRun {
    // Record i sits at x = i, with y and z offset by 0.25 and 0.5. Each record gets size 2,
    // rotation 0.5 and texture index 3. Each record is unlinked and enters the sorted list with
    // key 0.
    RecordRun(EmitterInstance* owner, std::size_t count, const std::array<float, 4>& colour = {1, 1, 1, 1})
        : particles(count), records(count) {
        for (std::size_t i = 0; i < count; ++i) {
            particles[i].owner = owner;
            DrawRecord& r = records[i];
            r.next = nullptr;
            r.particle = &particles[i];
            r.data = {};
            for (int k = 0; k < 3; ++k) {
                r.data.position[k] = static_cast<float>(i) + static_cast<float>(k) * 0.25f;
                r.data.size[k] = 2.0f;
                r.data.rotation[k] = 0.5f;
            }
            std::copy(colour.begin(), colour.end(), r.data.color);
            r.data.textureIndex = 3.0f;
            list.push_back({0.0f, &r});
        }
    }
    std::vector<ParticleData> particles;
    std::vector<DrawRecord> records;
    std::vector<SortedDrawRecord> list;
};

// The fixture adds a ParticleBare material whose shader "bare" has the plain effect text. It
// writes these before Start, so the managers find them.
class ParticleRenderInterface : public ZelmParticleTest {
protected:
    void SetUp() override {
        ZelmParticleTest::SetUp();
        if (HasFatalFailure()) return;
        Write("materials/ParticleBare_quad.mtl", "shader = \"bare\"\npass {\n}\n");
        Write("shaders/bare.fx", kPlainFx);
        Start();
    }

    // A system of one emitter whose parameters the callback sets, instantiated by the manager.
    EmitterInstance* MakeEmitterInstance(void (*configure)(Emitter&) = nullptr) {
        auto system = std::make_unique<System>("drawn");
        Emitter& e = *system->AddEmitter();
        if (configure) configure(e);
        // The system is released before AddSystem, so the helper never deletes it.
        System* s = system.release();
        manager->AddSystem(s);
        SystemInstance* instance = manager->CreateInstance(s);
        return instance->emitterInstances[0].get();
    }

    std::vector<D3DCallRecord> ParticleDraws() const {
        std::vector<D3DCallRecord> out;
        for (const D3DCallRecord& r : CallsOf(*control, D3DCall::DrawIndexedPrimitive))
            if (r.draw.stride == sizeof(TParticleVertex)) out.push_back(r);
        return out;
    }

    // The emitter is standalone and never registered with the manager. It is enough for
    // PrepareEffect.
    std::unique_ptr<Emitter> NewEmitter() { return std::make_unique<Emitter>(); }
};

// The test pins the vertex layout at 48 bytes in 5 elements, and the longest single run at 5461
// quads.
TEST_F(ParticleRenderInterface, TheParticleVertexAndTheLongestRunFollowFromTheRings) {
    const TVertexDeclaration& d = Interface().GetDeclaration();
    EXPECT_EQ(d.name, "Particle");
    EXPECT_EQ(d.stride, 48u);
    EXPECT_EQ(d.elementCount, 5u);
    EXPECT_NE(d.declaration.Get(), nullptr);
    EXPECT_EQ(Interface().GetMaxQuads(), 5461u);
}

TEST_F(ParticleRenderInterface, TheDeclarationIsSetReleasedAndMadeAgainWithItsStride) {
    CZelmParticleRenderInterface& ri = Interface();
    EXPECT_EQ(ri.GetDeclarationStride(), 48u);
    EXPECT_EQ(ri.SetDeclaration(), 48u);
    IDirect3DVertexDeclaration9* current = nullptr;
    // GetVertexDeclaration adds a reference, which is released right after the comparison.
    device->GetVertexDeclaration(&current);
    EXPECT_EQ(current, ri.GetDeclaration().declaration.Get());
    if (current) current->Release();

    ri.ReleaseDeclaration();
    EXPECT_EQ(ri.GetDeclaration().declaration.Get(), nullptr);
    // The stride is computed from the element table, so it survives releasing the device object.
    EXPECT_EQ(ri.GetDeclarationStride(), 48u) << "the stride comes from the element table";
    ASSERT_TRUE(ri.RecreateDeclaration());
    ASSERT_NE(ri.GetDeclaration().declaration.Get(), nullptr);
    EXPECT_EQ(ri.SetDeclaration(), 48u);
    device->GetVertexDeclaration(&current);
    EXPECT_EQ(current, ri.GetDeclaration().declaration.Get());
    if (current) current->Release();
}

// Mesh names match ignoring case, but otherwise exactly: a trailing space fails. An unknown or
// empty name gives 0 along with the report.
TEST_F(ParticleRenderInterface, MeshTextsNameTheThreeQuadOrientations) {
    struct Case {
        const char* mesh;
        int orientation;
        bool reported;
    };
    const Case cases[] = {{"quad-xy", 1, false}, {"QUAD-YZ", 2, false}, {"Quad-Xz", 3, false},
                          {"quad-xz ", 0, true}, {"sphere", 0, true},   {"", 0, true}};
    for (const Case& c : cases) {
        CLogCapture log;
        EXPECT_EQ(Interface().SetQuadOrientation(c.mesh), c.orientation) << c.mesh;
        EXPECT_EQ(log.Joined().find("mesh particles not yet supported") != std::string::npos, c.reported) << c.mesh;
    }
}

// An effect record is shared by emitters with the same effect name, ignoring case, and the same
// variant. The soft flag makes a variant, and so does an address mode. A blend makes one only
// together with an address mode, giving three records here.
TEST_F(ParticleRenderInterface, EmittersOfOneVariantShareItsRecordAndEachVariantCompilesItsDefines) {
    auto a = NewEmitter();
    auto b = NewEmitter();
    auto soft = NewEmitter();
    soft->GetParams().Set(Names::SoftParticle, Enum(Names::EnumBool, 1));
    auto blendOnly = NewEmitter();
    blendOnly->GetEffectParams().defines.push_back({"PARTICLE_TEXTURE_BLEND", -1, -1, 3.0f});
    auto addressed = NewEmitter();
    // The define name is matched ignoring case, and 2.7 becomes address mode 2, as checked below.
    addressed->GetEffectParams().defines.push_back({"particle_texture_address_mode", -1, -1, 2.7f});
    addressed->GetEffectParams().defines.push_back({"PARTICLE_TEXTURE_BLEND", -1, -1, 3.0f});

    TParticleEffect* ea = Interface().PrepareEffect("ParticleAdditive", a.get());
    ASSERT_NE(ea, nullptr);
    EXPECT_EQ(Interface().PrepareEffect("particleadditive", b.get()), ea) << "names compare ignoring case";
    TParticleEffect* es = Interface().PrepareEffect("ParticleAdditive", soft.get());
    EXPECT_NE(es, ea);
    EXPECT_TRUE(es->soft);
    EXPECT_EQ(Interface().PrepareEffect("ParticleAdditive", blendOnly.get()), ea) << "blend counts only with address";
    TParticleEffect* ed = Interface().PrepareEffect("ParticleAdditive", addressed.get());
    EXPECT_EQ(ed->addressMode, 2);
    EXPECT_EQ(ed->blend, 3);
    EXPECT_EQ(Interface().GetEffects().size(), 3u);

    // The emitter keeps its record whatever changes later.
    a->GetParams().Set(Names::SoftParticle, Enum(Names::EnumBool, 1));
    EXPECT_EQ(Interface().PrepareEffect("ParticleTransparent", a.get()), ea);

    // The material is named after the effect with a "_quad" suffix.
    const CMaterial* material = Mats().Get(ea->material);
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->name, "ParticleAdditive_quad");
    EXPECT_NE(Mats().Script(material->scriptIndex), nullptr) << "the bundled material script was found";
    const CRkShader* plain = Shader(ea->shader);
    const CRkShader* softShader = Shader(es->shader);
    const CRkShader* addressedShader = Shader(ed->shader);
    ASSERT_TRUE(plain && softShader && addressedShader);
    for (const CRkShader* s : {plain, softShader, addressedShader}) {
        EXPECT_NE(s->GetVertexShader(), nullptr);
        EXPECT_NE(s->GetPixelShader(), nullptr);
    }
    // Each variant's defines become shader defines: PARTICLE_SOFT only in the soft one, the
    // address mode and blend as integers.
    EXPECT_EQ(plain->defines.count("PARTICLE_SOFT"), 0u);
    EXPECT_EQ(softShader->defines.at("PARTICLE_SOFT"), 1);
    EXPECT_EQ(plain->defines.at("PARTICLE_MODE"), 0);
    EXPECT_EQ(addressedShader->defines.at("PARTICLE_TEXTURE_ADDRESS_MODE"), 2);
    EXPECT_EQ(addressedShader->defines.at("PARTICLE_TEXTURE_BLEND"), 3);

    // The registers are those of the compiled variant; only soft variants look up the depth constants.
    EXPECT_EQ(ea->avQuadOffsets_vsIndex, plain->GetVSConstantRegister("avQuadOffsets"));
    for (std::int32_t reg : {ea->mWVP_vsIndex, ea->vParticleOffset_vsIndex, ea->avQuadOffsets_vsIndex,
                             ea->avQuadUvs_vsIndex, ea->vScreenX_vsIndex, ea->vParticleVelocity_vsIndex})
        EXPECT_GE(reg, 0);
    EXPECT_EQ(ea->pDepthTexture_psIndex, -1);
    EXPECT_GE(es->pDepthTexture_psIndex, 0);
    EXPECT_GE(es->pDepthPixelOffset_psIndex, 0);
}

// Each bundled effect is compiled in its plain and soft variants, and the log must contain no
// "failed".
TEST_F(ParticleRenderInterface, TheThreeBundledEffectsCompileInBothStages) {
    for (const char* name : kParticleEffectNames) {
        for (bool soft : {false, true}) {
            auto e = NewEmitter();
            if (soft) e->GetParams().Set(Names::SoftParticle, Enum(Names::EnumBool, 1));
            CLogCapture log;
            TParticleEffect* effect = Interface().PrepareEffect(name, e.get());
            ASSERT_NE(effect, nullptr);
            EXPECT_EQ(log.Joined().find("failed"), std::string::npos) << name << ": " << log.Joined();
            const CRkShader* s = Shader(effect->shader);
            ASSERT_NE(s, nullptr) << name;
            EXPECT_NE(s->GetVertexShader(), nullptr) << name;
            EXPECT_NE(s->GetPixelShader(), nullptr) << name;
        }
    }
}

// The bare shader lacks the particle constants, so each missing register is reported with its
// check text. The record is still made and kept.
TEST_F(ParticleRenderInterface, AShaderWithoutTheQuadConstantsIsReportedAndTheRecordStays) {
    auto e = NewEmitter();
    e->GetParams().Set(Names::SoftParticle, Enum(Names::EnumBool, 1));
    CLogCapture log;
    TParticleEffect* effect = Interface().PrepareEffect("ParticleBare", e.get());
    ASSERT_NE(effect, nullptr);
    const std::string text = log.Joined();
    for (const char* missing :
         {"pe->pDepthTexture_psIndex>=0", "pe->pDepthPixelOffset_psIndex>=0", "pe->avQuadOffsets_vsIndex>=0",
          "pe->avQuadUvs_vsIndex>=0", "pe->mWVP_vsIndex>=0", "pe->vParticleOffset_vsIndex>=0"})
        EXPECT_NE(text.find(missing), std::string::npos) << missing;
    EXPECT_EQ(Interface().GetEffects().size(), 1u);
}

// A listed texture loads only when the shader has a sampler with its name. Otherwise its psIndex
// stays -1 and no texture is made.
TEST_F(ParticleRenderInterface, EffectTexturesLoadOnlyWhenTheShaderUsesThem) {
    Write("textures/smoke.tga",
          skerrow::test::AsString(skerrow::test::MakeTga(2, 2, std::vector<std::uint8_t>(16, 9))));
    // Register runs after Write, so the new texture file can be found.
    Register();
    auto e = NewEmitter();
    e->GetEffectParams().textures.push_back({"particleMap", -1, -1, "smoke.tga", {}});
    e->GetEffectParams().textures.push_back({"notInTheShader", -1, -1, "smoke.tga", {}});
    Interface().PrepareEffect("ParticleTransparent", e.get());
    const auto& textures = e->GetEffectParams().textures;
    EXPECT_GE(textures[0].psIndex, 0);
    EXPECT_NE(textures[0].texture.Get(), nullptr);
    EXPECT_EQ(textures[1].psIndex, -1);
    EXPECT_EQ(textures[1].texture.Get(), nullptr);
}

// Draw halves a run longer than 5461 quads until every part fits. 5462 quads become two runs of
// 2731, which is 5462 triangles each. 10923 quads become 5461 and 5462, and the second is halved
// again, giving 10922, 5462 and 5462 triangles.
TEST_F(ParticleRenderInterface, LongRunsAreSplitInHalvesUntilTheyFitTheRings) {
    EmitterInstance* e = MakeEmitterInstance();
    struct Case {
        int count;
        std::vector<UINT> triangles;
    };
    const Case cases[] = {{1, {2}}, {5461, {10922}}, {5462, {5462, 5462}}, {10923, {10922, 5462, 5462}}};
    for (const Case& c : cases) {
        RecordRun run(e, static_cast<std::size_t>(c.count));
        control->ClearLog();
        Interface().Draw(run.list, 0, c.count);
        std::vector<UINT> triangles;
        for (const D3DCallRecord& r : ParticleDraws()) {
            triangles.push_back(r.draw.primitiveCount);
            // A quad is four vertices and two triangles, so the vertices are always twice the
            // triangles.
            EXPECT_EQ(r.draw.numVertices, r.draw.primitiveCount * 2);
        }
        EXPECT_EQ(triangles, c.triangles) << c.count;
    }
}

TEST_F(ParticleRenderInterface, QuadsCarryTheRecordsCornerRowsPackedColoursAndTwoTrianglesEach) {
    EmitterInstance* e = MakeEmitterInstance([](Emitter& em) {
        em.GetParams().Set(Names::Mesh, std::make_unique<ParameterDistributionConstantString>("quad-yz"));
    });
    ASSERT_EQ(e->mesh, 2);
    // The colour has channels above 1 and below 0, as well as an alpha just under 1.
    RecordRun run(e, 2, {1.0f, 1.5f, -0.2f, 0.999f});
    control->ClearLog();
    Interface().Draw(run.list, 0, 2);

    const auto draws = ParticleDraws();
    ASSERT_EQ(draws.size(), 1u);
    const D3DDrawState& d = draws[0].draw;
    EXPECT_EQ(d.numVertices, 8u);
    EXPECT_EQ(d.primitiveCount, 4u);
    EXPECT_EQ(d.declaration, Interface().GetDeclaration().declaration.Get());

    const std::vector<BYTE> vertices = HeadlessReadBuffer(d.stream0);
    const std::vector<BYTE> indices = HeadlessReadBuffer(d.indices);
    ASSERT_GE(vertices.size(), d.stream0Offset + 8 * sizeof(TParticleVertex));
    ASSERT_GE(indices.size(), (d.startIndex + 12) * 2);
    for (std::size_t v = 0; v < 8; ++v) {
        TParticleVertex vertex;
        std::memcpy(&vertex, vertices.data() + d.stream0Offset + v * sizeof vertex, sizeof vertex);
        EXPECT_EQ(vertex.colour, 0xFEFFFF00u) << "alpha 0.999, red 1.0, green 1.5, blue -0.2";
        EXPECT_EQ(vertex.corner, static_cast<float>(4 + v % 4)) << "quad-yz rows 4 to 7";
        // Record i sits at x = i, so vertices 0 to 3 read 0 and vertices 4 to 7 read 1.
        EXPECT_EQ(vertex.position[0], static_cast<float>(v / 4));
        EXPECT_EQ(vertex.textureIndex, 3.0f);
    }
    std::array<std::uint16_t, 12> quads;
    // The indices are 16-bit, and the second quad repeats the first pattern offset by four
    // vertices.
    std::memcpy(quads.data(), indices.data() + d.startIndex * 2, sizeof quads);
    EXPECT_EQ(quads, (std::array<std::uint16_t, 12>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
}

// A MeshZOffset of 4 becomes the offset constant {0,0,4,0}. The corner table fills 48 floats, and
// the camera's transposed view-projection goes to the WVP register. Being soft, the emitter also
// gets the depth pixel offset.
TEST_F(ParticleRenderInterface, DrawingSetsTheCornerTablesOffsetAndCameraConstants) {
    EmitterInstance* e = MakeEmitterInstance([](Emitter& em) {
        em.GetParams().Set(Names::MeshZOffset, Constant(4.0f));
        em.GetParams().Set(Names::SoftParticle, Enum(Names::EnumBool, 1));
    });
    CCamera camera;
    D3DXMatrixTranslation(&camera.view, 1, 2, 3);
    D3DXMatrixIdentity(&camera.projection);
    camera.projection._34 = 1.0f;
    camera.UpdateMatrices();
    ei.frameData = NewFrameViewRecord(&camera, 1);
    RecordRun run(e, 1);
    control->ClearLog();
    Interface().Draw(run.list, 0, 1);
    DeleteFrameViewRecord(ei.frameData);

    const TParticleEffect& fx = *e->effect;
    // The lambda returns the last floats written to a register, or an empty vector if that
    // register was never written.
    auto constant = [&](D3DCall call, std::int32_t reg) -> std::vector<float> {
        std::vector<float> last;
        for (const D3DCallRecord& r : CallsOf(*control, call))
            if (static_cast<std::int32_t>(r.index) == reg) last = r.floats;
        return last;
    };
    EXPECT_EQ(constant(D3DCall::SetVertexShaderConstantF, fx.vParticleOffset_vsIndex),
              (std::vector<float>{0, 0, 4, 0}));
    const std::vector<float> offsets = constant(D3DCall::SetVertexShaderConstantF, fx.avQuadOffsets_vsIndex);
    ASSERT_EQ(offsets.size(), 48u);
    // Elements 32 to 35 of the corner table are checked.
    EXPECT_EQ(std::vector<float>(offsets.begin() + 32, offsets.begin() + 36), (std::vector<float>{-0.5f, 0, 0.5f, 0}));
    const std::vector<float> viewProj = constant(D3DCall::SetVertexShaderConstantF, fx.mWVP_vsIndex);
    ASSERT_EQ(viewProj.size(), 16u);
    EXPECT_EQ(std::vector<float>(viewProj.begin(), viewProj.end()),
              std::vector<float>(&camera.viewProjT._11, &camera.viewProjT._11 + 16));
    // The pixel offset is 0.5 divided by 640 and by 480.
    EXPECT_EQ(constant(D3DCall::SetPixelShaderConstantF, fx.pDepthPixelOffset_psIndex),
              (std::vector<float>{0.5f / 640.0f, 0.5f / 480.0f, 0, 0}));
    // Culling is off for the quads and back on after them.
    const auto states = CallsOf(*control, D3DCall::SetRenderState);
    std::vector<DWORD> cull;
    for (const D3DCallRecord& r : states)
        if (r.index == D3DRS_CULLMODE) cull.push_back(r.value);
    ASSERT_GE(cull.size(), 2u);
    // The second-last cull change switches culling off for the quads, and the last one restores
    // clockwise culling.
    EXPECT_EQ(cull[cull.size() - 2], static_cast<DWORD>(D3DCULL_NONE));
    EXPECT_EQ(cull.back(), static_cast<DWORD>(D3DCULL_CW));
}

// A non-quad mesh name leaves mesh 0, and so does a direct SetMesh(4); neither draws. With a valid
// mesh, runs that start or reach outside the three-record list draw nothing either.
TEST_F(ParticleRenderInterface, AnEmitterWithoutAQuadMeshDrawsNothing) {
    CLogCapture log;
    EmitterInstance* e = MakeEmitterInstance([](Emitter& em) {
        em.GetParams().Set(Names::Mesh, std::make_unique<ParameterDistributionConstantString>("ship.zlm"));
    });
    EXPECT_EQ(e->mesh, 0);
    RecordRun run(e, 3);
    control->ClearLog();
    Interface().Draw(run.list, 0, 3);
    e->SetMesh(4);
    Interface().Draw(run.list, 0, 3);
    EXPECT_TRUE(ParticleDraws().empty());
    // A run outside the list reads nothing.
    e->SetMesh(3);
    Interface().Draw(run.list, 2, 5);
    Interface().Draw(run.list, -1, 1);
    EXPECT_TRUE(ParticleDraws().empty());
}

}  // namespace
}  // namespace ParticleTest
