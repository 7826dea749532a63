/*
 * Sets up particle drawing and then runs it on the device. The constructor builds the "Particle"
 * declaration from the element table and derives maxQuads_ from the two global particle rings.
 * PrepareEffect fills effects_ with shared variants, caches the chosen one on the emitter, and
 * resolves that emitter's own constant registers. Draw splits a sorted run until it fits
 * maxQuads_. DrawRun then takes its state from the run's first record, writes four vertices and
 * six indices per particle into the rings, and issues one indexed draw. Any emitter instance that
 * has no effect, or whose mesh is not a quad orientation, draws nothing.
 */
#include "particles/ZelmParticleRenderInterface.h"

#include <algorithm>
#include <cstring>

#include "core/Check.h"
#include "core/RenderThread.h"
#include "core/StringUtils.h"
#include "particles/ChannelModifier.h"
#include "particles/Emitter.h"
#include "particles/Manager.h"
#include "particles/SystemInstance.h"
#include "render/DeviceBuffers.h"
#include "render/Material.h"
#include "render/MaterialManager.h"
#include "render/Shaders.h"
#include "render/TextureManager.h"
#include "scene/Camera.h"
#include "scene/EngInterface.h"
#include "scene/Engine3D.h"

using namespace Particle;
using namespace Particle::Names;

namespace {

// Every element reads stream 0 with the default method, so the table below only varies offset,
// type, usage and usage index.
constexpr D3DVERTEXELEMENT9 Element(WORD offset, BYTE type, BYTE usage, BYTE index) {
    return {0, offset, type, D3DDECLMETHOD_DEFAULT, usage, index};
}

// Offsets follow TParticleVertex.
constexpr D3DVERTEXELEMENT9 kParticleElements[] = {
    Element(0, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_TEXCOORD, 0),   // position
    Element(12, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_TEXCOORD, 1),  // size
    Element(24, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_TEXCOORD, 2),  // rotation
    Element(36, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 3),  // corner row, texture index
    Element(44, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0),   // colour
    D3DDECL_END(),
};

// A parameter's value at t = 0 with r = 0: what an emitter's fixed settings read, never drawing from
// the random streams.
float FixedValue(const ParamList& params, NameId name) {
    // A parameter the list lacks reads as 0, so an absent SoftParticle means not soft and an
    // absent ParticleMode means mode 0.
    const ParameterDistribution* value = params.GetValue(name);
    return value ? value->Evaluate(0.0f, 0.0f) : 0.0f;
}

// Gives null without a material manager, without its shader cache, or for a negative index; every
// register lookup below then yields -1.
CShader* ShaderOf(std::int32_t index) {
    if (!gMaterialManager || !gMaterialManager->shaders || index < 0) return nullptr;
    return gMaterialManager->shaders->Get(static_cast<std::uint32_t>(index));
}

// Matches the release signature of EffectTextureHandle, so a loaded texture goes back through
// ReleaseTexture when its handle lets go.
void ReleaseEffectTexture(void* texture) { ReleaseTexture(static_cast<TPreloadedTexture*>(texture)); }

// Resolves a list of effect values against the shader: both registers of every entry.
template <class List>
void ResolveRegisters(List& list, const CShader* shader) {
    // Without a shader, both registers of every entry become -1, and DrawRun then skips that
    // entry's constants and textures.
    for (auto& entry : list) {
        entry.vsIndex = shader ? shader->GetVSConstantRegister(entry.name) : -1;
        entry.psIndex = shader ? shader->GetPSConstantRegister(entry.name) : -1;
    }
}

// Skips constants the shader lacks (-1); the w component is set to 0 because a vertex constant
// register always holds four floats.
void SetVector(IDirect3DDevice9* dev, std::int32_t reg, const D3DXVECTOR3& v) {
    if (reg < 0) return;
    const float value[4] = {v.x, v.y, v.z, 0.0f};
    dev->SetVertexShaderConstantF(static_cast<UINT>(reg), value, 1);
}

// Adapter for the three-float vectors of a system instance's frame and the mesh offset.
void SetVector(IDirect3DDevice9* dev, std::int32_t reg, const float v[3]) { SetVector(dev, reg, {v[0], v[1], v[2]}); }

// Writes 4 registers, the 16 floats starting at _11, which are contiguous in D3DXMATRIX.
void SetMatrix(IDirect3DDevice9* dev, std::int32_t reg, const D3DXMATRIX& m) {
    if (reg < 0) return;
    dev->SetVertexShaderConstantF(static_cast<UINT>(reg), &m._11, 4);
}

}  // namespace

// Each orientation is a unit quad centred on the origin in one plane, with its corners listed in
// the same winding. The fourth float only pads the row to a register, so the 12 rows occupy 12
// vertex registers.
const std::array<std::array<float, 4>, kQuadOrientations* 4> kParticleQuadOffsets = {{
    // quad-xy
    {-0.5f, 0.5f, 0.0f, 0.0f},
    {0.5f, 0.5f, 0.0f, 0.0f},
    {0.5f, -0.5f, 0.0f, 0.0f},
    {-0.5f, -0.5f, 0.0f, 0.0f},
    // quad-yz
    {0.0f, -0.5f, 0.5f, 0.0f},
    {0.0f, 0.5f, 0.5f, 0.0f},
    {0.0f, 0.5f, -0.5f, 0.0f},
    {0.0f, -0.5f, -0.5f, 0.0f},
    // quad-xz
    {-0.5f, 0.0f, 0.5f, 0.0f},
    {0.5f, 0.0f, 0.5f, 0.0f},
    {0.5f, 0.0f, -0.5f, 0.0f},
    {-0.5f, 0.0f, -0.5f, 0.0f},
}};

// Corner k of every orientation gets the same texture coordinate, so the orientation changes the
// quad's plane but never how the texture is laid on it.
const std::array<std::array<float, 4>, kQuadOrientations* 4> kParticleQuadUvs = {{
    {0, 0, 0, 0},
    {1, 0, 0, 0},
    {1, 1, 0, 0},
    {0, 1, 0, 0},
    {0, 0, 0, 0},
    {1, 0, 0, 0},
    {1, 1, 0, 0},
    {0, 1, 0, 0},
    {0, 0, 0, 0},
    {1, 0, 0, 0},
    {1, 1, 0, 0},
    {0, 1, 0, 0},
}};

std::uint32_t DeclarationTypeSize(BYTE type) {
    switch (type) {
        case D3DDECLTYPE_FLOAT1:
            return 4;
        case D3DDECLTYPE_FLOAT2:
            return 8;
        case D3DDECLTYPE_FLOAT3:
            return 12;
        case D3DDECLTYPE_FLOAT4:
            return 16;
        case D3DDECLTYPE_D3DCOLOR:
            return 4;
        case D3DDECLTYPE_UBYTE4:
            return 4;
        case D3DDECLTYPE_SHORT2:
            return 4;
        case D3DDECLTYPE_SHORT4:
            return 8;
        default:
            return 0;
    }
}

CZelmParticleRenderInterface::CZelmParticleRenderInterface() {
    gParticleVertexBuffer.Create();
    gParticleIndexBuffer.Create();

    declaration_.name = "Particle";
    for (const D3DVERTEXELEMENT9& e : kParticleElements) {
        declaration_.elements.push_back(e);
        // The end marker is pushed before the loop stops, so the element list stays terminated for
        // CreateVertexDeclaration, while stride and elementCount leave the marker out.
        if (e.Stream == 0xFF) break;
        // Summed over the five elements before the end marker, the stride is 12 + 12 + 12 + 8 + 4
        // = 48, which matches TParticleVertex.
        declaration_.stride += DeclarationTypeSize(e.Type);
        ++declaration_.elementCount;
    }
    RecreateDeclaration();

    // The index term divides by 24 rather than by the 12 bytes a quad's indices take: the runs stay within
    // half the index ring.
    const std::uint32_t byVertices = gParticleVertexBuffer.capacity / (declaration_.stride * 4);
    const std::uint32_t byIndices = gParticleIndexBuffer.capacity / 24;
    // Suppose a 96000-byte vertex ring: 96000 / (48 * 4) = 500 quads by vertices. The smaller of
    // the two limits wins, and Draw splits any longer run.
    maxQuads_ = std::min(byVertices, byIndices);
}

CZelmParticleRenderInterface::~CZelmParticleRenderInterface() {
    gParticleVertexBuffer.Release();
    gParticleIndexBuffer.Release();
    declaration_.declaration.Reset();
    for (auto& effect : effects_) {
        // Handle 0 means no material was added, so only real handles are released.
        if (gMaterialManager && effect->material != 0) gMaterialManager->Release(effect->material);
        // Shader handles count nothing: the cache keeps the variant.
        effect->shader = 0;
    }
    effects_.clear();
}

std::uint32_t CZelmParticleRenderInterface::SetDeclaration() {
    // The stride is returned even without a device, so callers can still size vertex data.
    if (ei.pd3dDevice) ei.pd3dDevice->SetVertexDeclaration(declaration_.declaration.Get());
    return declaration_.stride;
}

bool CZelmParticleRenderInterface::RecreateDeclaration() {
    // The old object is dropped first, so a failed creation leaves the declaration empty rather
    // than stale.
    declaration_.declaration.Reset();
    if (!ei.pd3dDevice) return false;
    return SUCCEEDED(ei.pd3dDevice->CreateVertexDeclaration(declaration_.elements.data(),
                                                            declaration_.declaration.ReleaseAndGetAddressOf())) &&
           declaration_.declaration;
}

int CZelmParticleRenderInterface::SetQuadOrientation(const std::string& mesh) {
    static constexpr const char* kNames[kQuadOrientations] = {"quad-xy", "quad-yz", "quad-xz"};
    for (int i = 0; i < kQuadOrientations; ++i) {
        // The match ignores case and returns 1 to 3, the form DrawRun turns into corner rows
        // ("quad-yz" gives 2). Any other text returns 0 after a critical report.
        if (EqualsNoCase(mesh, kNames[i])) return i + 1;
    }
    (SOFT_CHECK_SITE(REPORT_CRITICAL, false, "0", "zelm_particles", 1115) << "mesh particles not yet supported")
        .Verify();
    return 0;
}

TParticleEffect* CZelmParticleRenderInterface::PrepareEffect(const std::string& effectName, Emitter* emitter) {
    if (!emitter) return nullptr;
    // After the first call an emitter keeps its effect, so none of the key or register work below
    // runs again for it.
    if (TParticleEffect* cached = emitter->GetPreparedEffect()) return cached;

    const ParamList& params = emitter->GetParams();
    EffectParams& values = emitter->GetEffectParams();
    const bool soft = FixedValue(params, SoftParticle) > 0.0f;
    float define = 0.0f;
    std::int32_t addressMode = 0;
    std::int32_t blend = 0;
    // The defines count as found when GetDefine answers 0. Blend is only read when a nonzero
    // address mode was found, so a missing or zero mode leaves both at 0.
    if (values.GetDefine("PARTICLE_TEXTURE_ADDRESS_MODE", &define) == 0) {
        addressMode = TruncateToInt(define);
        if (addressMode != 0 && values.GetDefine("PARTICLE_TEXTURE_BLEND", &define) == 0) blend = TruncateToInt(define);
    }
    const std::int32_t mode = TruncateToInt(FixedValue(params, ParticleMode));

    TParticleEffect* effect = nullptr;
    // The variant key is the name (ignoring case), soft flag, mode, address mode and blend. For
    // example, two emitters with "ParticleAdditive", not soft, mode 2 and no defines share one
    // record, while a soft third gets its own.
    for (const auto& e : effects_) {
        if (EqualsNoCase(e->name, effectName) && e->soft == soft && e->mode == mode && e->addressMode == addressMode &&
            e->blend == blend) {
            effect = e.get();
            break;
        }
    }

    if (!effect) {
        (SOFT_CHECK_SITE(REPORT_TRIVIAL, IsNotRenderThread(),
                         "gRenderThreadID==0 || gRenderThreadID!=GetCurrentThreadId()", "zelm_particles", 794))
            .Verify();
        // A new record is created only off the render thread, as the check above reports. The
        // material and shader cache are only touched here.
        auto record = std::make_unique<TParticleEffect>();
        record->name = effectName;
        record->soft = soft;
        record->addressMode = addressMode;
        record->blend = blend;
        record->mode = mode;
        if (gMaterialManager) {
            auto* material = new CMaterial;
            material->name = effectName + "_quad";
            material->SetScript(material->name + ".mtl");
            TShaderDefines defines;
            if (soft) defines["PARTICLE_SOFT"] = 1;
            defines["PARTICLE_TEXTURE_ADDRESS_MODE"] = addressMode;
            defines["PARTICLE_TEXTURE_BLEND"] = blend;
            defines["PARTICLE_MODE"] = mode;
            // The variant's own values win over the material's.
            if (const TShaderDefines* own = material->GetShaderDefines()) {
                // emplace never replaces a key already present, so the four particle defines keep
                // their values, while the material's other defines are added.
                for (const auto& [name, value] : *own) defines.emplace(name, value);
            }
            std::string shaderName;
            material->GetShaderName(shaderName);
            if (gMaterialManager->shaders)
                record->shader = gMaterialManager->shaders->GetShader(shaderName, 0, &defines);
            // The material goes to the manager after its shader name was read. Without a material
            // manager the record keeps material 0 and shader 0.
            record->material = gMaterialManager->AddMaterial(material);
        }
        effect = record.get();
        effects_.push_back(std::move(record));
    }

    const CShader* shader = ShaderOf(effect->shader);
    // These registers belong to this emitter's own effect values and are resolved even when the
    // variant record is shared with other emitters.
    ResolveRegisters(values.float4s, shader);
    ResolveRegisters(values.floats, shader);
    ResolveRegisters(values.matrices, shader);
    ResolveRegisters(values.textures, shader);
    ResolveRegisters(values.float4Arrays, shader);
    for (EffectParamTexture& t : values.textures) {
        // Only textures the shader actually samples are loaded. A failed load leaves the entry's
        // handle unchanged.
        if (t.vsIndex >= 0 || t.psIndex >= 0) {
            if (TPreloadedTexture* texture = LoadTexture(t.fileName, false))
                t.texture = EffectTextureHandle(texture, &ReleaseEffectTexture);
        }
    }

    auto vs = [shader](const char* name) { return shader ? shader->GetVSConstantRegister(name) : -1; };
    auto ps = [shader](const char* name) { return shader ? shader->GetPSConstantRegister(name) : -1; };
    // A shared record gets the same registers again from the same shader, so a later emitter
    // rewrites them without changing them.
    effect->vScreenX_vsIndex = vs("vScreenX");
    effect->vScreenY_vsIndex = vs("vScreenY");
    effect->vScreenZ_vsIndex = vs("vScreenZ");
    effect->mWVP_vsIndex = vs("mViewProj");
    effect->mViewInverse_vsIndex = vs("mViewInverse");
    effect->vParticleOffset_vsIndex = vs("vParticleOffset");
    effect->vParticleUp_vsIndex = vs("vParticleUp");
    effect->vParticleRight_vsIndex = vs("vParticleRight");
    effect->vParticleFront_vsIndex = vs("vParticleFront");
    effect->vParticleVelocity_vsIndex = vs("vParticleVelocity");
    effect->avQuadOffsets_vsIndex = vs("avQuadOffsets");
    effect->avQuadUvs_vsIndex = vs("avQuadUvs");
    // Only soft variants look up the depth sampler and its texel offset; non-soft ones keep -1.
    if (effect->soft) {
        effect->pDepthTexture_psIndex = ps("depthTexture");
        effect->pDepthPixelOffset_psIndex = ps("pDepthTextureOffset");
        SOFT_CHECK_SITE(REPORT_TRIVIAL, effect->pDepthTexture_psIndex >= 0, "pe->pDepthTexture_psIndex>=0",
                        "zelm_particles", 889)
            .Verify();
        SOFT_CHECK_SITE(REPORT_TRIVIAL, effect->pDepthPixelOffset_psIndex >= 0, "pe->pDepthPixelOffset_psIndex>=0",
                        "zelm_particles", 890)
            .Verify();
    }
    SOFT_CHECK_SITE(REPORT_TRIVIAL, effect->avQuadOffsets_vsIndex >= 0, "pe->avQuadOffsets_vsIndex>=0",
                    "zelm_particles", 893)
        .Verify();
    SOFT_CHECK_SITE(REPORT_TRIVIAL, effect->avQuadUvs_vsIndex >= 0, "pe->avQuadUvs_vsIndex>=0", "zelm_particles", 894)
        .Verify();
    SOFT_CHECK_SITE(REPORT_TRIVIAL, effect->mWVP_vsIndex >= 0, "pe->mWVP_vsIndex>=0", "zelm_particles", 895).Verify();
    SOFT_CHECK_SITE(REPORT_TRIVIAL, effect->vParticleOffset_vsIndex >= 0, "pe->vParticleOffset_vsIndex>=0",
                    "zelm_particles", 896)
        .Verify();

    // The emitter caches the shared record itself, not a copy, so records in effects_ must outlive
    // every emitter that holds them.
    emitter->SetPreparedEffect(effect);
    return effect;
}

void CZelmParticleRenderInterface::Draw(const std::vector<SortedDrawRecord>& records, int first, int count) {
    // A run outside the list draws nothing rather than reading past it.
    if (first < 0 || count <= 0 || static_cast<std::size_t>(first) + static_cast<std::size_t>(count) > records.size())
        return;
    const auto n = static_cast<std::uint32_t>(count);
    // Halving repeats until each part fits. With maxQuads_ 1024, a run of 3000 becomes 1500 +
    // 1500, then four runs of 750.
    if (n > maxQuads_) {
        const int half = count / 2;
        Draw(records, first, half);
        Draw(records, first + half, count - half);
        return;
    }
    DrawRun(records, first, count);
}

void CZelmParticleRenderInterface::DrawRun(const std::vector<SortedDrawRecord>& records, int first, int count) {
    IDirect3DDevice9* dev = ei.pd3dDevice;
    // The whole run is drawn with the first record's emitter instance: its effect, mesh, offsets,
    // frame vectors and effect values apply to every record from first to first + count.
    const DrawRecord* head = records[static_cast<std::size_t>(first)].record;
    if (!dev || !head || !head->particle || !head->particle->owner) return;
    EmitterInstance* e = head->particle->owner;
    const SystemInstance* s = e->owner;
    const TParticleEffect* effect = e->effect;
    // Only the three quad orientations have corner rows: any other mesh value (0 for a Mesh text that
    // names no quad) would index outside the corner tables, so it draws nothing.
    if (e->mesh < 1 || e->mesh > kQuadOrientations || !effect || !e->emitter) return;

    const ParamList& params = e->emitter->GetParams();
    // The mesh offset uses the fixed, non-random value of each axis, so every particle of the run
    // shares one offset register.
    const float offset[3] = {FixedValue(params, MeshXOffset), FixedValue(params, MeshYOffset),
                             FixedValue(params, MeshZOffset)};

    dev->SetVertexDeclaration(declaration_.declaration.Get());
    if (gMaterialManager) gMaterialManager->ApplyMaterial(effect->material, effect->shader);

    if (effect->soft) {
        if (effect->pDepthTexture_psIndex >= 0)
            dev->SetTexture(static_cast<DWORD>(effect->pDepthTexture_psIndex),
                            ei.eng ? ei.eng->depthTexture.Get() : nullptr);
        if (effect->pDepthPixelOffset_psIndex >= 0) {
            // Half a pixel in texture units. For a 1920 by 1080 screen this gives 0.5 / 1920 ≈
            // 0.00026 and 0.5 / 1080 ≈ 0.00046. The max with 1 keeps a zero size from dividing by
            // zero.
            const float texel[4] = {0.5f / static_cast<float>(std::max(ei.screenWidth, 1)),
                                    0.5f / static_cast<float>(std::max(ei.screenHeight, 1)), 0.0f, 0.0f};
            dev->SetPixelShaderConstantF(static_cast<UINT>(effect->pDepthPixelOffset_psIndex), texel, 1);
        }
    }

    // Without frame data or a camera, the previous values stay in the camera registers. The screen
    // X, Y and Z registers receive the camera's right, forward and up vectors in that order.
    if (const CCamera* camera = ei.frameData ? ei.frameData->camera : nullptr) {
        SetMatrix(dev, effect->mWVP_vsIndex, camera->viewProjT);
        SetMatrix(dev, effect->mViewInverse_vsIndex, camera->invViewT);
        SetVector(dev, effect->vScreenX_vsIndex, camera->GetRight());
        SetVector(dev, effect->vScreenY_vsIndex, camera->GetForward());
        SetVector(dev, effect->vScreenZ_vsIndex, camera->GetUp());
    }
    SetVector(dev, effect->vParticleOffset_vsIndex, offset);
    if (s) {
        SetVector(dev, effect->vParticleUp_vsIndex, s->frame.up);
        SetVector(dev, effect->vParticleRight_vsIndex, s->frame.right);
        SetVector(dev, effect->vParticleFront_vsIndex, s->frame.forward);
        SetVector(dev, effect->vParticleVelocity_vsIndex, s->frame.velocity);
    }
    // One register per table row, so the 12 rows fill 12 consecutive registers from the shader's
    // start register.
    if (effect->avQuadOffsets_vsIndex >= 0)
        dev->SetVertexShaderConstantF(static_cast<UINT>(effect->avQuadOffsets_vsIndex), kParticleQuadOffsets[0].data(),
                                      static_cast<UINT>(kParticleQuadOffsets.size()));
    if (effect->avQuadUvs_vsIndex >= 0)
        dev->SetVertexShaderConstantF(static_cast<UINT>(effect->avQuadUvs_vsIndex), kParticleQuadUvs[0].data(),
                                      static_cast<UINT>(kParticleQuadUvs.size()));

    const EffectParams& values = e->emitter->GetEffectParams();
    for (const EffectParamFloat4& v : values.float4s) {
        if (v.vsIndex >= 0) dev->SetVertexShaderConstantF(static_cast<UINT>(v.vsIndex), v.value.data(), 1);
        if (v.psIndex >= 0) dev->SetPixelShaderConstantF(static_cast<UINT>(v.psIndex), v.value.data(), 1);
    }
    // Texture entries bind only to pixel samplers. An entry without a loaded texture unbinds its
    // sampler.
    for (const EffectParamTexture& t : values.textures) {
        if (t.psIndex < 0) continue;
        const auto* texture = static_cast<const TPreloadedTexture*>(t.texture.Get());
        dev->SetTexture(static_cast<DWORD>(t.psIndex), texture ? texture->texture.Get() : nullptr);
    }

    // Culling is off so quads show from both sides. Every path after this point, including a
    // failed lock, sets it back to clockwise.
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);

    const auto n = static_cast<std::uint32_t>(count);
    // For 100 particles this is 100 * 4 * 48 = 19200 vertex bytes and 100 * 6 * 2 = 1200 index
    // bytes.
    const std::uint32_t vertexBytes = n * 4 * sizeof(TParticleVertex);
    const std::uint32_t indexBytes = n * 6 * sizeof(std::uint16_t);
    std::uint8_t* vertexMemory = gParticleVertexBuffer.Lock(vertexBytes);
    std::uint8_t* indexMemory = vertexMemory ? gParticleIndexBuffer.Lock(indexBytes) : nullptr;
    if (!vertexMemory || !indexMemory) {
        // When only the index lock fails, the vertex ring is unlocked at its start pointer, so no
        // vertex bytes count as written.
        if (vertexMemory) gParticleVertexBuffer.Unlock(vertexMemory);
        dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
        return;
    }

    // Orientation 2 ("quad-yz") gives base 4, so its corners use rows 4 to 7 of both tables.
    const auto cornerBase = static_cast<std::uint32_t>(e->mesh - 1) * 4;
    for (std::uint32_t k = 0; k < n; ++k) {
        const ParticleDrawData& d = records[static_cast<std::size_t>(first) + k].record->data;
        const std::uint32_t colour = PackColour(d.color[0], d.color[1], d.color[2], d.color[3]);
        for (std::uint32_t i = 0; i < 4; ++i) {
            TParticleVertex v;
            std::memcpy(v.position, d.position, sizeof v.position);
            std::memcpy(v.size, d.size, sizeof v.size);
            std::memcpy(v.rotation, d.rotation, sizeof v.rotation);
            v.corner = static_cast<float>(cornerBase + i);
            v.textureIndex = d.textureIndex;
            v.colour = colour;
            std::memcpy(vertexMemory + (k * 4 + i) * sizeof(TParticleVertex), &v, sizeof v);
        }
        // 16-bit indices: a run holds at most 5461 quads, so 4k + 3 stays below 65536.
        const auto base = static_cast<std::uint16_t>(k * 4);
        // Two triangles per quad, (0, 1, 2) and (0, 2, 3), sharing the diagonal from corner 0 to
        // corner 2.
        const std::uint16_t quad[6] = {
            base, static_cast<std::uint16_t>(base + 1), static_cast<std::uint16_t>(base + 2),
            base, static_cast<std::uint16_t>(base + 2), static_cast<std::uint16_t>(base + 3)};
        std::memcpy(indexMemory + k * sizeof quad, quad, sizeof quad);
    }
    // Each Unlock answers the byte offset where this run's data starts in its ring.
    const std::uint32_t vertexOffset = gParticleVertexBuffer.Unlock(vertexMemory + vertexBytes);
    const std::uint32_t indexOffset = gParticleIndexBuffer.Unlock(indexMemory + indexBytes);

    dev->SetStreamSource(0, gParticleVertexBuffer.vertexBuffer->buffer.Get(), vertexOffset, sizeof(TParticleVertex));
    dev->SetIndices(gParticleIndexBuffer.indexBuffer->buffer.Get());
    // The stream source starts at this run's vertices, so indices count from 0 within the run. The
    // index offset is in bytes, and halving it gives the first 16-bit index.
    dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, n * 4, indexOffset / 2, n * 2);
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
}
