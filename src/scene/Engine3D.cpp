/*
 * Builds the engine: a vertex declaration for each layout, the immediate-draw materials, the depth
 * and reflection targets and the global directional light. It publishes its services to the global
 * ei record through MakeCurrent. That happens once the material manager and shaders exist, so
 * ei.lightGroup is set before the global light is added, and again after the shadow master is
 * made. BeginFrame republishes each frame, and the draw-state setters apply a material before
 * giving the device the constants and declaration that immediate drawing uses. Teardown drops the
 * engine's own texture references before the named entries, then releases materials, the scene,
 * the sets and the managers.
 */
#include "scene/Engine3D.h"

#include <cmath>
#include <initializer_list>

#include "core/Check.h"
#include "core/LogFile.h"
#include "core/RenderThread.h"
#include "core/StringUtils.h"
#include "scene/Camera.h"
#include "scene/DebugDraw.h"
#include "scene/Lights.h"
#include "scene/ObjectNode.h"
#include "scene/RenderServices.h"
#include "scene/VertexLayout.h"
#include "scene/SceneNode.h"

// The factory for the material manager, shaders and shadow master; while it is null the engine is
// built without them. The destructor deletes it and sets it back to null.
CShadeCreator* shadeCreator = nullptr;

namespace {

using El = D3DVERTEXELEMENT9;
// Every element goes on stream 0 with the default method; index picks the usage slot, for example
// TEXCOORD1 for the second texture set.
constexpr El E(WORD offset, BYTE type, BYTE usage, BYTE index = 0) {
    return {0, offset, type, D3DDECLMETHOD_DEFAULT, usage, index};
}
constexpr El kPos = E(0, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION);
constexpr El kNorm = E(VertexOffset::kNormal, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL);
// In the layouts without a normal, the texture coordinates follow the 12-byte position directly;
// the mesh layouts place them at their own offset after the normal.
constexpr El kTex0At12 = E(12, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD);
constexpr El kTex0At24 = E(VertexOffset::kTexCoord0, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD);
constexpr El Colour(WORD at) { return E(at, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR); }
constexpr El Tex1(WORD at, BYTE type) { return E(at, type, D3DDECLUSAGE_TEXCOORD, 1); }
constexpr El Tangent(WORD at) { return E(at, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_TANGENT); }
constexpr El Binormal(WORD at) { return E(at, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_BINORMAL); }
constexpr El kEnd = D3DDECL_END();
constexpr El kWeight = E(VertexOffset::kBlendWeight, D3DDECLTYPE_FLOAT1, D3DDECLUSAGE_BLENDWEIGHT);
constexpr El kIndices = E(VertexOffset::kBlendIndices, D3DDECLTYPE_UBYTE4, D3DDECLUSAGE_BLENDINDICES);

// Each array ends with kEnd, and its offsets must match the vertex struct it describes. PosColor
// is 12 bytes of position followed by a 4-byte colour, the 16-byte TVertexPosCol; PosTex is 12 + 8
// bytes, the 20-byte TVertexPosTex.
constexpr El dwDeclPosColor[] = {kPos, Colour(12), kEnd};
constexpr El dwDeclPosTex[] = {kPos, kTex0At12, kEnd};
constexpr El dwDeclPosTex2[] = {kPos, kTex0At12, Tex1(20, D3DDECLTYPE_FLOAT2), kEnd};
// The two texture sets occupy bytes 12 to 27, so the colour starts at byte 28.
constexpr El dwDeclPosTex2Col[] = {kPos, kTex0At12, Tex1(20, D3DDECLTYPE_FLOAT2), Colour(28), kEnd};
constexpr El dwDeclPosColorTex[] = {kPos, Colour(12), E(16, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD), kEnd};
constexpr El dwDeclPosNormTex[] = {kPos, kNorm, kTex0At24, kEnd};
constexpr El dwDeclPosNormTexColor[] = {kPos, kNorm, kTex0At24, Colour(VertexOffset::kColour), kEnd};
constexpr El dwDeclPosNormTexTangent[] = {
    kPos, kNorm, kTex0At24, Tangent(VertexOffset::kTangent), Binormal(VertexOffset::kBinormal), kEnd};
constexpr El dwDeclPosNormTexTangentColor[] = {kPos,
                                               kNorm,
                                               kTex0At24,
                                               Tangent(VertexOffset::kTangent),
                                               Binormal(VertexOffset::kBinormal),
                                               Colour(VertexOffset::kTangentColour),
                                               kEnd};
constexpr El dwDeclPosNormTexGroup[] = {kPos, kNorm, kTex0At24, Tex1(VertexOffset::kBase, D3DDECLTYPE_FLOAT1), kEnd};
constexpr El dwDeclPosNormTexColorGroup[] = {
    kPos, kNorm, kTex0At24, Colour(VertexOffset::kColour), Tex1(VertexOffset::kColour + 4, D3DDECLTYPE_FLOAT1), kEnd};
constexpr El dwDeclPosNormTexTangentGroup[] = {kPos,
                                               kNorm,
                                               kTex0At24,
                                               Tangent(VertexOffset::kTangent),
                                               Binormal(VertexOffset::kBinormal),
                                               Tex1(VertexOffset::kTangentEnd, D3DDECLTYPE_FLOAT1),
                                               kEnd};
constexpr El dwDeclPosNormTexTangentColorGroup[] = {kPos,
                                                    kNorm,
                                                    kTex0At24,
                                                    Tangent(VertexOffset::kTangent),
                                                    Binormal(VertexOffset::kBinormal),
                                                    Colour(VertexOffset::kTangentColour),
                                                    Tex1(VertexOffset::kTangentColour + 4, D3DDECLTYPE_FLOAT1),
                                                    kEnd};
constexpr El dwDeclPosNormTexLightmap[] = {kPos, kNorm, kTex0At24,
                                           Tex1(VertexOffset::kLightmapCoord, D3DDECLTYPE_FLOAT2), kEnd};
constexpr El dwDeclPosNormTexTangentLightmap[] = {kPos,
                                                  kNorm,
                                                  kTex0At24,
                                                  Tangent(VertexOffset::kTangent),
                                                  Binormal(VertexOffset::kBinormal),
                                                  Tex1(VertexOffset::kTangentEnd, D3DDECLTYPE_FLOAT2),
                                                  kEnd};
constexpr El dwDeclPosNormTexLightmapTangent[] = {kPos,
                                                  kNorm,
                                                  kTex0At24,
                                                  Tex1(VertexOffset::kLightmapCoord, D3DDECLTYPE_FLOAT2),
                                                  Tangent(VertexOffset::kSkinEnd),
                                                  Binormal(VertexOffset::kSkinEnd + 12),
                                                  kEnd};
constexpr El dwDeclPosNormTexSkin[] = {kPos, kNorm, kTex0At24, kWeight, kIndices, kEnd};
constexpr El dwDeclPosNormTexTangentSkin[] = {
    kPos, kNorm, kTex0At24, kWeight, kIndices, Tangent(VertexOffset::kSkinEnd), Binormal(VertexOffset::kSkinEnd + 12),
    kEnd};

void SetScreenConstant(IDirect3DDevice9* dev, std::int32_t width, std::int32_t height) {
    // A negative size means ei's current screen size. For 800 by 600, c0 is (0.0025, -0.00333, -1,
    // 1), so pixel (400, 300) maps to clip (0, 0) and pixel (0, 0) maps to (-1, 1).
    if (width < 0) width = ei.screenWidth;
    if (height < 0) height = ei.screenHeight;
    // Pixels to clip space: x' = 2x/w - 1, y' = 1 - 2y/h.
    const float c0[4] = {2.0f / static_cast<float>(width), -2.0f / static_cast<float>(height), -1.0f, 1.0f};
    dev->SetVertexShaderConstantF(0, c0, 1);
}

void SetViewProjConstants(IDirect3DDevice9* dev) {
    D3DXMATRIX viewProj;
    // Without a current frame record or camera, the four registers starting at 0 receive the
    // identity.
    D3DXMatrixIdentity(&viewProj);
    // Shaders take the transposed form, which the camera keeps ready.
    if (ei.frameData && ei.frameData->camera) viewProj = ei.frameData->camera->viewProjT;
    dev->SetVertexShaderConstantF(0, viewProj, 4);
}

void SetColourConstant(IDirect3DDevice9* dev, std::uint32_t colour) {
    // Reorders ARGB into the r, g, b, a order of the pixel constant, each divided by 255; for
    // example, 0x80FF0000 gives (1, 0, 0, 0.502).
    const float tint[4] = {
        static_cast<float>((colour >> 16) & 0xFF) / 255.0f, static_cast<float>((colour >> 8) & 0xFF) / 255.0f,
        static_cast<float>(colour & 0xFF) / 255.0f, static_cast<float>((colour >> 24) & 0xFF) / 255.0f};
    dev->SetPixelShaderConstantF(0, tint, 1);
}

}  // namespace

// Each set owns one camera group and one light group, and the destructor deletes both.
TCameraLightSet::TCameraLightSet() : cameras(new CCameraGroup()), lights(new CLightGroup()) {}
TCameraLightSet::~TCameraLightSet() {
    delete cameras;
    delete lights;
}

// Delegates using the loader and Direct3D object that ei already holds.
CEngine3D::CEngine3D(IDirect3DDevice9* dev) : CEngine3D(ei.dirLoader, dev, ei.d3d) {}

CEngine3D::CEngine3D(CDirLoader* loader, IDirect3DDevice9* dev, IDirect3D9* direct3d)
    : zObj(new TRenderQueueEntry[kSnapshotOpaque]), zTransparentObj(new TRenderQueueEntry[kSnapshotTransparent]) {
    (SOFT_CHECK(REPORT_TRIVIAL, engineLog) << "no engine log").Verify();
    // The first set is made here; MakeCurrent publishes the set at currentSet (0 at this point) as
    // ei's camera and light groups.
    cameraLightSets.push_back(new TCameraLightSet());
    currentSet = 0;
    device = dev;
    d3d = direct3d;
    ei.dirLoader = loader;
    ei.pd3dDevice = dev;
    ei.d3d = direct3d;
    name = "eng";
    frameCounter = 0;
    extraCameraGroup = new CCameraGroup();
    if (shadeCreator) {
        mats = shadeCreator->CreateMaterialManager();
        shaders = shadeCreator->CreateShaders();
    }
    shadowMaster = nullptr;
    // This publish gives ei.lightGroup the first set's light group, which the global light is
    // added to below.
    MakeCurrent();

    globalDirLight = new TLight();
    globalDirLight->name = "globalDirLight";
    globalDirLight->light.Type = D3DLIGHT_DIRECTIONAL;
    // (0.7, -0.7, 1) normalizes to about (0.50, -0.50, 0.71), and the light stores its negation,
    // about (-0.50, 0.50, -0.71).
    D3DXVECTOR3 direction(0.7f, -0.7f, 1.0f);
    D3DXVec3Normalize(&direction, &direction);
    globalDirLight->light.Direction = {-direction.x, -direction.y, -direction.z};
    globalDirLight->Update();
    globalDirLightIndex = ei.lightGroup->Add(globalDirLight);

    if (device) EngSetDefaultRenderStates();
    if (mats) {
        mats->ResetRenderStates();
        mats->LoadScriptFiles();
    }
    (SOFT_CHECK(REPORT_TRIVIAL, shadeCreator)).Verify();
    if (mats) {
        // The default material is expected to get ID 0, which the destructor releases as ID 0; the
        // check only reports a mismatch and construction continues.
        const std::int32_t default0 = mats->AddScriptMaterial("default0.mtl", "default0", "");
        (SOFT_CHECK_SITE(REPORT_TRIVIAL, default0 == 0, "ei.mats->Add(default0)==0", ".\\core\\Engine3D", 218)
         << "default0 material nema ID 0!")
            .Verify();
    }
    if (shaders) {
        shaders->AddCreatedShader();
        shaders->LoadShaderCache("shaderCache.PC");
    }
    // Each entry fills one immediate-draw member with its material ID and that material's shader
    // for flags 0; the destructor releases the same four.
    const struct {
        const char* script;
        const char* materialName;
        TMaterialShader* member;
    } immediate[] = {
        {"vertexColor.mtl", "vertexColorWorldMaterial", &vertexColorWorldMaterial},
        {"vertexColor2D.mtl", "vertexColor2DMaterial", &vertexColor2DMaterial},
        {"textured.mtl", "texturedWorldMaterial", &texturedWorldMaterial},
        {"textured2D.mtl", "textured2DMaterial", &textured2DMaterial},
    };
    if (mats)
        for (const auto& m : immediate) {
            m.member->material = mats->AddScriptMaterial(m.script, m.materialName, "");
            m.member->shader = mats->GetMaterialShader(m.member->material, 0);
        }
    ei.hwShadows = 0;
    if (shadeCreator) shadowMaster = shadeCreator->CreateShadowMaster(1024);
    // Republished so that ei.shadowMaster names the shadow master just created.
    MakeCurrent();

    CreateDeclarations();

    if (device) {
        // A single 32-bit float channel at the size ei holds now, which stays 100 by 100 until
        // QueryDevice has read the render target.
        const HRESULT hr = device->CreateTexture(static_cast<UINT>(ei.screenWidth), static_cast<UINT>(ei.screenHeight),
                                                 1, D3DUSAGE_RENDERTARGET, D3DFMT_R32F, D3DPOOL_DEFAULT,
                                                 depthTexture.ReleaseAndGetAddressOf(), nullptr);
        if (FAILED(hr)) (void)depthTexture.Detach();  // a failed call leaves no reference in the slot
    }
    // The texture is registered by name only when both the manager and the texture exist; the
    // destructor unregisters it under the same condition.
    if (mats && depthTexture) mats->RegisterNamedTexture(kDepthTextureName, depthTexture.Get());
    (SOFT_CHECK_SITE(REPORT_TRIVIAL, depthTexture != nullptr, "depthTexture.Tex()!=0", ".\\core\\Engine3D", 470))
        .Verify();

    if (mats) {
        depthMaterial = mats->AddScriptMaterial("genericDepthSolid.mtl", "depthMaterial", "");
        // Five variants of the depth material, one per flag value, are kept in depthShaders in
        // this order and all released in the destructor.
        const std::uint32_t flags[5] = {128, 0, 1, 1024, 1025};
        for (int i = 0; i < 5; ++i) depthShaders[i] = mats->GetMaterialShader(depthMaterial, flags[i]);
    }
}

void CEngine3D::CreateDeclarations() {
    if (!device) return;
    struct Entry {
        const char* name;
        const El* elements;
        ComPtr<IDirect3DVertexDeclaration9>* member;
        const char* check;
    };
    // The list macro expands to one entry per declaration, pairing each dwDecl array with its vd
    // member and its check text.
    const Entry entries[] = {
#define SKERROW_DECLARATION_ENTRY(n)       \
    {"vd" #n, dwDecl##n + 0, &this->vd##n, \
     CHECK_SITE_TEXT("ei.pd3dDevice->CreateVertexDeclaration( dwDecl" #n ", &vd" #n ")", ".\\core\\Engine3D", 275)},
        SKERROW_VERTEX_DECLARATIONS(SKERROW_DECLARATION_ENTRY)
#undef SKERROW_DECLARATION_ENTRY
    };
    for (const Entry& e : entries) {
        // A failed creation resets the member and continues, so that name is missing from both
        // maps.
        const HRESULT hr = device->CreateVertexDeclaration(e.elements, e.member->ReleaseAndGetAddressOf());
        if (!(CCheck<HRESULT>(REPORT_TRIVIAL, hr, e.check)).Ok()) {
            e.member->Reset();
            continue;
        }
        // Keys are lowercased, so vdPosColor is stored as vdposcolor.
        const std::string key = ToLowerCopy(e.name);
        vertexFormatNameToDeclaration[key] = e.member->Get();
        vertexFormatDeclarationToName[e.member->Get()] = key;
    }
}

CEngine3D::~CEngine3D() {
    // The engine lets go of its own reference first, so the named entry's release is the last one.
    const bool depthNamed = mats && depthTexture;
    depthTexture.Reset();
    if (depthNamed) mats->UnregisterNamedTexture(kDepthTextureName);
#define SKERROW_DECLARATION_RELEASE(n) vd##n.Reset();
    SKERROW_VERTEX_DECLARATIONS(SKERROW_DECLARATION_RELEASE)
#undef SKERROW_DECLARATION_RELEASE
    vertexFormatNameToDeclaration.clear();
    vertexFormatDeclarationToName.clear();

    // Materials and shaders are released here while mats and shaders still exist; both objects are
    // deleted further down.
    if (mats) {
        mats->Release(0);
        for (TMaterialShader* m :
             {&vertexColorWorldMaterial, &vertexColor2DMaterial, &texturedWorldMaterial, &textured2DMaterial}) {
            mats->Release(m->material);
            if (shaders) shaders->ReleaseShader(m->shader);
        }
        if (mipMaterial) {
            mats->Release(mipMaterial);
            if (shaders) shaders->ReleaseShader(mipShader);
        }
        if (texSizeMaterial) mats->Release(texSizeMaterial);
        mats->Release(depthMaterial);
        if (shaders)
            for (std::int32_t s : depthShaders) shaders->ReleaseShader(s);
    }

    // The scene is uncreated through MakeCurrent while the sets still exist, and then the tree is
    // deleted.
    if (root) {
        UnCreateScene();
        root->DeleteTree();
        root = nullptr;
    }
    quadtreeRoot = nullptr;

    // The global light is released from the first set by the index Add returned. After
    // ResetCameraLightSet(0), globalDirLight is null and this step is skipped.
    if (globalDirLight && !cameraLightSets.empty()) cameraLightSets[0]->lights->Release(globalDirLightIndex);
    globalDirLight = nullptr;
    delete extraCameraGroup;
    extraCameraGroup = nullptr;
    for (TCameraLightSet* set : cameraLightSets) delete set;
    cameraLightSets.clear();

    ReleaseReflectionTarget();
    // Deferred deletes are processed once before the managers are deleted and once after.
    ProcessDeferredDeletes(0);

    delete shadowMaster;
    shadowMaster = nullptr;
    delete shadeCreator;
    shadeCreator = nullptr;
    delete mats;
    mats = nullptr;
    delete shaders;
    shaders = nullptr;
    ProcessDeferredDeletes(0);
    // Particle nodes still alive must not write into this engine's list any more.
    for (CParticleNode* p : particles) p->particleIndex = -1;
    particles.clear();

    // ei's pointers are cleared only if ei still names this engine, so another engine made current
    // since then keeps its own.
    if (ei.eng == this) {
        ei.eng = nullptr;
        ei.mats = nullptr;
        ei.shaders = nullptr;
        ei.shadowMaster = nullptr;
        ei.cameraGroup = nullptr;
        ei.lightGroup = nullptr;
        ei.extraCameraGroup = nullptr;
    }
}

namespace {
// The render thread reads these fields of ei while the main thread publishes the next frame; a field
// is written only when its value changes, so republishing the same engine is no write at all.
template <class T>
void Publish(T& field, T value) {
    if (field != value) field = value;
}
}  // namespace

void CEngine3D::MakeCurrent() {
    // ei belongs to the main thread: the render thread reads it while the main thread fills the next
    // frame, so a write from the render thread races with both.
    (CHECK_NOT_RENDER_THREAD() << "ei written on the render thread").Verify();
    Publish(ei.eng, this);
    Publish(ei.frameNumber, frameCounter);
    Publish(ei.pd3dDevice, device);
    Publish(ei.mats, mats);
    Publish(ei.extraCameraGroup, extraCameraGroup);
    // The groups are published only when currentSet indexes an existing set; otherwise ei keeps
    // the groups it already had.
    if (currentSet >= 0 && static_cast<std::size_t>(currentSet) < cameraLightSets.size()) {
        Publish(ei.cameraGroup, cameraLightSets[static_cast<std::size_t>(currentSet)]->cameras);
        Publish(ei.lightGroup, cameraLightSets[static_cast<std::size_t>(currentSet)]->lights);
    }
    Publish(ei.shadowMaster, shadowMaster);
    Publish(ei.shaders, shaders);
}

void CEngine3D::SetDevice(IDirect3DDevice9* newDevice) {
    // The declarations and targets already made on the old device are kept; only ei is updated.
    device = newDevice;
    MakeCurrent();
}

std::int32_t CEngine3D::CreateReflectionTarget() {
    // Returns 0 on every path. Nothing is created when reflections are off, there is no device, or
    // a target already exists.
    if (ei.reflectionsOff || !device || reflectionTarget) return 0;
    // The 1024 by 512 colour target and its depth surface are created independently, so either can
    // exist without the other; only the colour target is registered by name.
    if (FAILED(device->CreateTexture(1024, 512, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT,
                                     reflectionTarget.ReleaseAndGetAddressOf(), nullptr)))
        (void)reflectionTarget.Detach();  // a failed call leaves no reference in the slot
    if (FAILED(device->CreateDepthStencilSurface(1024, 512, D3DFMT_D24X8, D3DMULTISAMPLE_NONE, 0, 1,
                                                 reflectionDepth.ReleaseAndGetAddressOf(), nullptr)))
        (void)reflectionDepth.Detach();
    if (mats && reflectionTarget) mats->RegisterNamedTexture(kReflectionTextureName, reflectionTarget.Get());
    return 0;
}

void CEngine3D::ReleaseReflectionTarget() {
    // As for the depth texture: the named entry holds the last reference.
    const bool named = mats && reflectionTarget;
    reflectionTarget.Reset();
    reflectionDepth.Reset();
    if (named) mats->UnregisterNamedTexture(kReflectionTextureName);
}

// Returns the new slot. UnregisterParticleNode finds the node through its particleIndex and acts
// only when that slot holds the node.
std::int32_t CEngine3D::RegisterParticleNode(CParticleNode* node) {
    (CHECK_NOT_RENDER_THREAD() << "particle node registered on the render thread").Verify();
    particles.push_back(node);
    return static_cast<std::int32_t>(particles.size()) - 1;
}

void CEngine3D::UnregisterParticleNode(CParticleNode* node) {
    (CHECK_NOT_RENDER_THREAD() << "particle node unregistered on the render thread").Verify();
    const std::int32_t index = node->particleIndex;
    const bool listed = index >= 0 && static_cast<std::size_t>(index) < particles.size() &&
                        particles[static_cast<std::size_t>(index)] == node;
    // A node whose index does not name it is left alone; the list is not touched.
    if (!(SOFT_CHECK_SITE(REPORT_CRITICAL, listed,
                          "node->particleIndex<particles.size() && particles[node->particleIndex]==node",
                          ".\\core\\Engine3D", 1256))
             .Ok())
        return;
    // Swap-remove: the last node moves into the freed slot and takes its index, so one other
    // node's index changes. With [A, B, C], removing A gives [C, B] and C's index becomes 0.
    // Removing the last node assigns it to itself before the pop.
    CParticleNode* last = particles.back();
    particles[static_cast<std::size_t>(index)] = last;
    last->particleIndex = index;
    particles.pop_back();
}

void CEngine3D::SetScreenDrawState(std::int32_t width, std::int32_t height) {
    // The material is applied even without a device; the screen constant, a white tint and the
    // position-colour declaration follow only when there is one.
    if (mats) mats->ApplyMaterial(vertexColor2DMaterial.material, vertexColor2DMaterial.shader);
    if (!device) return;
    SetScreenConstant(device, width, height);
    const float white[4] = {1, 1, 1, 1};
    device->SetPixelShaderConstantF(0, white, 1);
    device->SetVertexDeclaration(vdPosColor.Get());
}

void CEngine3D::SetScreenTextureDrawState(IDirect3DVertexDeclaration9* decl, IDirect3DBaseTexture9* texture,
                                          std::uint32_t colour, std::int32_t width, std::int32_t height) {
    // A null decl selects the position-texture layout. The colour becomes the tint in pixel
    // constant 0, and constant 1 is zeroed.
    if (mats) mats->ApplyMaterial(textured2DMaterial.material, textured2DMaterial.shader);
    if (!device) return;
    device->SetTexture(0, texture);
    SetScreenConstant(device, width, height);
    SetColourConstant(device, colour);
    const float zero[4] = {0, 0, 0, 0};
    device->SetPixelShaderConstantF(1, zero, 1);
    device->SetVertexDeclaration(decl ? decl : vdPosTex.Get());
}

void CEngine3D::SetWorldDrawState() {
    // Like the screen form, except that vertex constants 0 to 3 hold the current camera's
    // view-projection in place of the pixel scale.
    if (mats) mats->ApplyMaterial(vertexColorWorldMaterial.material, vertexColorWorldMaterial.shader);
    if (!device) return;
    SetViewProjConstants(device);
    device->SetVertexDeclaration(vdPosColor.Get());
    const float white[4] = {1, 1, 1, 1};
    device->SetPixelShaderConstantF(0, white, 1);
}

void CEngine3D::SetWorldTextureDrawState(IDirect3DVertexDeclaration9* decl, IDirect3DBaseTexture9* texture,
                                         std::uint32_t colour) {
    if (mats) mats->ApplyMaterial(texturedWorldMaterial.material, texturedWorldMaterial.shader);
    if (!device) return;
    device->SetTexture(0, texture);
    SetViewProjConstants(device);
    SetColourConstant(device, colour);
    device->SetVertexDeclaration(decl ? decl : vdPosTex.Get());
}

std::int32_t CEngine3D::UnCreateScene() {
    // Without a root this returns 0; otherwise the engine is published in ei before the tree is
    // walked.
    if (!(SOFT_CHECK(REPORT_TRIVIAL, root)).Ok()) return 0;
    MakeCurrent();
    return root->UnCreateTree();
}

std::int32_t CEngine3D::CreateScene() {
    if (!(SOFT_CHECK(REPORT_TRIVIAL, root)).Ok()) return 0;
    MakeCurrent();
    // The tree starts from an identity parent transform.
    D3DXMatrixIdentity(&ei.parentMatrix);
    return root->CreateTree();
}

void CEngine3D::BeginFrame() {
    ProcessDeferredDeletes(5);
    // The counter is advanced before MakeCurrent so that ei.frameNumber carries the new frame's
    // number; ei.cams is then emptied.
    ++frameCounter;
    MakeCurrent();
    ei.cams.clear();
}

std::int32_t CEngine3D::AddCameraLightSet() {
    // Only the destructor removes sets, so a returned index stays valid for the engine's lifetime.
    cameraLightSets.push_back(new TCameraLightSet());
    return static_cast<std::int32_t>(cameraLightSets.size()) - 1;
}

void CEngine3D::ResetCameraLightSet(std::int32_t index) {
    // Out-of-range indices are ignored. Otherwise the set's groups are deleted and replaced with
    // empty ones, and if it is the current set, MakeCurrent republishes them to ei.
    if (index < 0 || static_cast<std::size_t>(index) >= cameraLightSets.size()) return;
    TCameraLightSet*& set = cameraLightSets[static_cast<std::size_t>(index)];
    // The global light lives in the first set; it goes with it.
    if (index == 0) globalDirLight = nullptr;
    delete set;
    set = new TCameraLightSet();
    if (index == currentSet) MakeCurrent();
}
