/*
 * Full-screen post-processing, screen-space decals and depth-reading material animators, with all
 * state in one function-local TPostProcessState. On the main thread, InitPostProcess makes two
 * half-size glow targets, three glow materials and the post target with its material.
 * QueuePostProcess and DrawDecal copy the game and camera values into render commands. On the
 * render thread the post command copies the back buffer into the post target and may run five glow
 * passes that ping-pong between the two glow targets. It then draws one full-screen quad with tint
 * and desaturation. ReleasePostProcess also releases the glow chain.
 */
#include "render/PostProcess.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "platform/windows/ComPtr.h"
#include "render/MaterialManager.h"
#include "render/Shaders.h"
#include "render/TextureManager.h"
#include "scene/Camera.h"
#include "scene/EngInterface.h"
#include "scene/Engine3D.h"
#include "scene/RenderQueue.h"
#include "scene/SceneNode.h"

namespace {

// Null until installed by SetGameRenderValues or SetAppRenderValues. While null, Capture keeps the
// defaults.
const IGameRenderValues* gGame = nullptr;
const IAppRenderValues* gApp = nullptr;

struct TScreenVertex {
    float x, y, z, u, v;
};
// The stride given to DrawPrimitiveUP is the struct size: position plus one texture coordinate,
// five floats.
static_assert(sizeof(TScreenVertex) == 20);

struct TDecalVertex {
    float x, y, z, nx, ny, nz, u, v;
};
static_assert(sizeof(TDecalVertex) == 32);

// The post target is one object for the whole process; only its device texture comes and goes.
TRenderTarget& PostTarget() {
    // Made on first call and kept until the process ends, so postState.postTarget can point at it.
    static TRenderTarget target;
    return target;
}

// A material of `script` named `name`, added to the manager, and its shader (flags 0, the script's
// defines unless others are given).
void MakeMaterial(const char* script, const char* name, std::int32_t& material, std::int32_t& shader) {
    // Without a manager the outputs keep their previous values.
    CMaterialManager* mats = gMaterialManager;
    if (!mats) return;
    auto* m = new CMaterial;
    m->SetScript(script);
    m->name = name;
    std::string shaderName;
    // The shader name and defines are read before AddMaterial. AddMaterial may merge into an equal
    // material and delete m.
    m->GetShaderName(shaderName);
    const TShaderDefines* defines = m->GetShaderDefines();
    material = static_cast<std::int32_t>(mats->AddMaterial(m));
    // Without a shader manager the shader handle is 0.
    shader = mats->shaders ? mats->shaders->GetShader(shaderName, 0, defines) : 0;
}

// `none` is the caller's value for "no material": 0 for the glow materials, -1 for the post and
// decal ones.
void ReleaseMaterial(std::int32_t& material, std::int32_t& shader, std::int32_t none) {
    if (gMaterialManager && material != none) {
        auto handle = static_cast<std::uint32_t>(material);
        gMaterialManager->Release(handle);
    }
    material = none;
    // Shader handles count nothing: releasing one only clears it.
    shader = none;
}

void Apply(std::int32_t material, std::int32_t shader) {
    // A negative index applies nothing, so the previously current material stays in effect.
    if (gMaterialManager && material >= 0)
        gMaterialManager->ApplyMaterial(static_cast<std::uint32_t>(material), shader);
}

// The member pointer picks which of the engine's vertex declarations to use. It is null when there
// is no engine.
IDirect3DVertexDeclaration9* Declaration(ComPtr<IDirect3DVertexDeclaration9> CEngine3D::*member) {
    return ei.eng ? (ei.eng->*member).Get() : nullptr;
}

// Callers must have a device, since ei.pd3dDevice is used without a check.
void SetConstant(bool pixel, UINT reg, float a, float b, float c, float d) {
    const float v[4] = {a, b, c, d};
    if (pixel)
        ei.pd3dDevice->SetPixelShaderConstantF(reg, v, 1);
    else
        ei.pd3dDevice->SetVertexShaderConstantF(reg, v, 1);
}

// The camera the pass draws with, and its position.
const CCamera* FrameCamera() { return ei.frameData ? ei.frameData->camera : nullptr; }

// Null without an engine, which unbinds the stage it is set on.
IDirect3DBaseTexture9* SceneDepth() { return ei.eng ? ei.eng->depthTexture.Get() : nullptr; }

// Float pixel coordinates of a point behind the camera may be huge: keep them in int range.
std::int32_t ClampToInt(float v) {
    // For example, 3e10 gives 1e9, and NaN fails the first test and gives -1e9.
    constexpr float kLimit = 1.0e9f;
    if (!(v > -kLimit)) return -static_cast<std::int32_t>(kLimit);
    if (v > kLimit) return static_cast<std::int32_t>(kLimit);
    return static_cast<std::int32_t>(v);
}

}  // namespace

// Only the pointer is stored. Capture dereferences it, so the object must outlive every later
// Capture.
void SetGameRenderValues(const IGameRenderValues* game) { gGame = game; }
void SetAppRenderValues(const IAppRenderValues* app) { gApp = app; }
const IGameRenderValues* GameRenderValues() { return gGame; }
const IAppRenderValues* AppRenderValues() { return gApp; }

TPostProcessState& PostProcessState() {
    static TPostProcessState state;
    return state;
}

// Each source fills only its own fields. A missing game leaves tint (1, 1, 1) and zero
// desaturations, and a missing application leaves the editor off and full screen on.
TPostProcessValues TPostProcessValues::Capture() {
    TPostProcessValues v;
    if (gGame) {
        v.environment = gGame->Environment();
        v.tint = gGame->PostProcessColor();
        v.desaturation = gGame->Desaturation();
        v.desaturationDuringMenu = gGame->DesaturationDuringMenu();
    }
    if (gApp) {
        v.editorEnabled = gApp->EditorEnabled();
        v.fullScreenActive = gApp->FullScreenActive();
    }
    return v;
}

// ---- creation and release ----

void InitGlowChain() {
    TPostProcessState& s = PostProcessState();
    // Half the screen by integer division: a width of 1281 gives 640.
    s.glowWidth = ei.screenWidth / 2;
    s.glowHeight = ei.screenHeight / 2;
    // Two equal targets, so each glow pass reads one and writes the other.
    for (TRenderTarget** slot : {&s.glowA, &s.glowB}) {
        auto* target = new TRenderTarget;
        target->format = D3DFMT_X8R8G8B8;
        // No depth buffer: glow passes unbind depth while they draw.
        target->depthFormat = 0;
        target->width = static_cast<float>(s.glowWidth);
        target->height = static_cast<float>(s.glowHeight);
        target->Create();
        target->owned = true;
        RegisterLocalTexture(target);
        *slot = target;
    }
    MakeMaterial("glowFinal.mtl", "glowFinal", s.glowFinalMaterial, s.glowFinalShader);
    MakeMaterial("glowStep.mtl", "glowStep", s.glowStepMaterial, s.glowStepShader);
    MakeMaterial("glowFirst.mtl", "glowFirst", s.glowFirstMaterial, s.glowFirstShader);
}

void ReleaseGlowChain() {
    TPostProcessState& s = PostProcessState();
    ReleaseMaterial(s.glowFirstMaterial, s.glowFirstShader, 0);
    ReleaseMaterial(s.glowFinalMaterial, s.glowFinalShader, 0);
    ReleaseMaterial(s.glowStepMaterial, s.glowStepShader, 0);
    ReleaseTexture(s.glowA);
    ReleaseTexture(s.glowB);
    s.glowA = s.glowB = nullptr;
}

void InitPostProcess() {
    TPostProcessState& s = PostProcessState();
    // initialised is set right after the glow chain, before the post target can fail.
    // ReleasePostProcess then still frees the chain.
    if (s.initialised) return;
    InitGlowChain();
    s.initialised = true;
    TRenderTarget& post = PostTarget();
    s.postTarget = &post;
    post.Recreate(ei.screenWidth, ei.screenHeight, D3DFMT_A8R8G8B8, 0);
    RegisterLocalTexture(&post);
    // If the post target has no texture, postMaterial stays -1 and the post command returns at
    // once.
    if (!post.texture) return;

    MakeMaterial("postProcessFinal.mtl", "postProcessFinal", s.postMaterial, s.postShader);
    const CMaterial* m = gMaterialManager ? gMaterialManager->Get(static_cast<std::uint32_t>(s.postMaterial)) : nullptr;
    if (!m || !gMaterialManager->shaders) return;
    std::string shaderName;
    m->GetShaderName(shaderName);
    // The material's own value of GLOW never replaces the 1 the glow variant is compiled with.
    TShaderDefines glowDefines{{"GLOW", 1}};
    if (const TShaderDefines* own = m->GetShaderDefines()) glowDefines.insert(own->begin(), own->end());
    // The glow variant uses the same shader name and flags 0 as the plain one, differing only in
    // its defines.
    s.glowPostShader = gMaterialManager->shaders->GetShader(shaderName, 0, &glowDefines);
}

void ReleasePostProcess() {
    TPostProcessState& s = PostProcessState();
    // The initialised flag stays set: post-processing is made once per process, and an InitPostProcess
    // after shutdown's release makes nothing again. Everything released is forgotten, so a second release
    // gives nothing back twice.
    if (!s.initialised) return;
    // The glow shader belongs to the post material, so both are cleared together.
    if (s.postMaterial != -1) {
        ReleaseMaterial(s.postMaterial, s.postShader, -1);
        s.glowPostShader = -1;
    }
    if (s.postTarget) ReleaseTexture(s.postTarget);
    s.postTarget = nullptr;
    // The glow chain was made whether or not the post material could be: it goes in every case.
    ReleaseGlowChain();
}

void QueuePostProcess() {
    // Capture runs here on the main thread; the render thread reads only the command's copy.
    PushRenderCommand(std::make_unique<CPostProcessRenderCommand>(TPostProcessValues::Capture()));
}

// ---- the render thread ----

void DrawScreenQuad(const D3DXVECTOR2& uvMax, const D3DXVECTOR2& uvMin, const D3DXVECTOR2& posMin,
                    const D3DXVECTOR2& posMax) {
    if (!ei.pd3dDevice) return;
    // Strip order (max, max), (max, min), (min, max), (min, min) gives two triangles covering the
    // rectangle. Note that the uv maximum is the first argument.
    const TScreenVertex v[4] = {
        {posMax.x, posMax.y, 0, uvMax.x, uvMax.y},
        {posMax.x, posMin.y, 0, uvMax.x, uvMin.y},
        {posMin.x, posMax.y, 0, uvMin.x, uvMax.y},
        {posMin.x, posMin.y, 0, uvMin.x, uvMin.y},
    };
    ei.pd3dDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(TScreenVertex));
}

void SetupPostProcessFinal(float width, float height, bool glow, IDirect3DVertexDeclaration9* declaration) {
    const TPostProcessState& s = PostProcessState();
    Apply(s.postMaterial, glow ? s.glowPostShader : s.postShader);
    // Vertex c0 takes the same (2/w, -2/h, -1, 1) constant that each screen pass here loads, with
    // the full screen size.
    SetConstant(false, 0, 2.0f / width, -2.0f / height, -1.0f, 1.0f);
    ei.pd3dDevice->SetVertexDeclaration(declaration);
}

void RenderGlowPass(TRenderTarget* source, float a, float b, const TPostProcessEnvironment& env) {
    IDirect3DDevice9* dev = ei.pd3dDevice;
    TPostProcessState& s = PostProcessState();
    // Without glow target A's texture the pass does nothing, and the render target is left
    // unchanged.
    if (!dev || !s.glowA || !s.glowA->Tex()) return;
    const float gw = static_cast<float>(s.glowWidth);
    const float gh = static_cast<float>(s.glowHeight);
    // The taper sums to 12.2. glowIntensity in pixel c0 is loaded alongside it.
    static constexpr float kWeights[16] = {0.1f, 0.3f, 0.7f, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0.7f, 0.3f, 0.1f};
    float kernel[16][4] = {};
    // The kernel is filled only for blur passes; the threshold pass leaves it zero and unused.
    if (!source) {
        for (int i = 0; i < 16; ++i) {
            // Tap offsets run from -7.5 to 7.5 texels along (a, b). With a = 1 and a 640-wide
            // target, tap 0 is -7.5 / 640 ≈ -0.0117 in u.
            const float t = static_cast<float>(i) - 7.5f;
            kernel[i][0] = t * a / gw;
            kernel[i][1] = t * b / gh;
            kernel[i][2] = kWeights[i];
        }
    }

    ComPtr<IDirect3DSurface9> keptTarget;
    ComPtr<IDirect3DSurface9> keptDepth;
    // The current target and depth surface are kept and restored at the end, because the pass
    // redirects drawing to glow A with no depth.
    dev->GetRenderTarget(0, keptTarget.ReleaseAndGetAddressOf());
    dev->GetDepthStencilSurface(keptDepth.ReleaseAndGetAddressOf());
    {
        ComPtr<IDirect3DSurface9> surface;
        s.glowA->Tex()->GetSurfaceLevel(0, surface.ReleaseAndGetAddressOf());
        dev->SetRenderTarget(0, surface.Get());
    }
    dev->SetDepthStencilSurface(nullptr);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFF00u, 1.0f, 0);

    if (source) {
        Apply(s.glowFirstMaterial, s.glowFirstShader);
        // Maps glowmin..1 onto 0..1 as c * E - (E - 1); glowmin < 0.999 here, so E is finite.
        const float e = 1.0f / (1.0f - env.glowMin);
        SetConstant(true, 0, e, e - 1.0f, 0, 0);
        dev->SetTexture(0, source->texture.Get());
    } else {
        Apply(s.glowStepMaterial, s.glowStepShader);
        dev->SetPixelShaderConstantF(1, &kernel[0][0], 16);
        SetConstant(true, 0, env.glowIntensity, 0, 0, 0);
        // After RunGlowChain's swap, glow B holds the previous pass's result.
        dev->SetTexture(0, s.glowB ? s.glowB->texture.Get() : nullptr);
    }
    SetConstant(false, 0, 2.0f / gw, -2.0f / gh, -1.0f, 1.0f);
    dev->SetVertexDeclaration(Declaration(&CEngine3D::vdPosTex));
    dev->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    dev->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    // Texture coordinates are shifted half a texel, running from 0.5/gw to 1 + 0.5/gw across the
    // target.
    DrawScreenQuad(D3DXVECTOR2(1.0f + 0.5f / gw, 1.0f + 0.5f / gh), D3DXVECTOR2(0.5f / gw, 0.5f / gh),
                   D3DXVECTOR2(0, 0), D3DXVECTOR2(gw, gh));
    dev->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    dev->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);

    // The target is restored only if one was obtained. Depth is restored even when null.
    if (keptTarget) dev->SetRenderTarget(0, keptTarget.Get());
    dev->SetDepthStencilSurface(keptDepth.Get());
}

TRenderTarget* RunGlowChain(const TPostProcessEnvironment& env) {
    TPostProcessState& s = PostProcessState();
    if (!s.glowA || !s.glowB) return nullptr;
    struct Pass {
        bool threshold;
        float a, b;
    };
    // The threshold pass, then blurs horizontally, vertically and along both diagonals.
    static constexpr Pass kPasses[5] = {{true, 0, 0}, {false, 1, 0}, {false, 0, 1}, {false, 1, -1}, {false, 1, 1}};
    for (const Pass& p : kPasses) {
        // The swap comes before each pass, so each pass writes the target the previous one read.
        // After five passes glow A holds the last result.
        std::swap(s.glowA, s.glowB);
        RenderGlowPass(p.threshold ? s.postTarget : nullptr, p.a, p.b, env);
    }
    return s.glowA;
}

void CPostProcessRenderCommand::Execute() {
    IDirect3DDevice9* dev = ei.pd3dDevice;
    TPostProcessState& s = PostProcessState();
    // Without a post target there is no copy of the picture to process.
    if (!dev || !s.postTarget || !s.postTarget->Tex()) return;

    {
        ComPtr<IDirect3DSurface9> backBuffer;
        ComPtr<IDirect3DSurface9> copy;
        dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, backBuffer.ReleaseAndGetAddressOf());
        s.postTarget->Tex()->GetSurfaceLevel(0, copy.ReleaseAndGetAddressOf());
        // The back buffer is copied unfiltered into the post target. The copy is skipped if either
        // surface was not obtained.
        if (backBuffer && copy) dev->StretchRect(backBuffer.Get(), nullptr, copy.Get(), nullptr, D3DTEXF_NONE);
    }

    const TPostProcessEnvironment& env = values.environment;
    const float glowSum = env.glowColor[0] + env.glowColor[1] + env.glowColor[2];
    // For example, a glow colour of (0.004, 0.003, 0.003) sums to 0.01, which is not above 0.01,
    // so no glow is drawn.
    bool glow = env.glowMin < 0.999f && glowSum > 0.01f;
    TRenderTarget* glowResult = glow ? RunGlowChain(env) : nullptr;
    // If the glow targets are missing, the plain post shader is used and texture 1 is not bound.
    if (!glowResult) glow = false;

    const float w = static_cast<float>(ei.screenWidth);
    const float h = static_cast<float>(ei.screenHeight);
    SetupPostProcessFinal(w, h, glow, Declaration(&CEngine3D::vdPosTex));
    dev->SetTexture(0, s.postTarget->texture.Get());
    if (glow) {
        dev->SetTexture(1, glowResult->texture.Get());
        dev->SetPixelShaderConstantF(3, env.glowColor.data(), 1);
    }

    std::array<float, 3> f = values.tint;
    float d = values.desaturation;
    const float m = values.desaturationDuringMenu;
    // The editor gets a neutral tint and no desaturation. A screen that is not full then dims the
    // tint to 30% and fully desaturates, overriding the editor values because it comes second.
    if (values.editorEnabled) {
        f = {1, 1, 1};
        d = 0.0f;
    }
    if (!values.fullScreenActive) {
        for (float& c : f) c *= 0.3f;
        d = 1.0f;
    }
    SetConstant(true, 0, env.endColor[0] * f[0], env.endColor[1] * f[1], env.endColor[2] * f[2], 1.0f);
    SetConstant(true, 1, env.startColor[0] * f[0], env.startColor[1] * f[1], env.startColor[2] * f[2], 1.0f);
    // The three desaturations combine as 1 minus the product of their complements. With m = 0.5, d
    // = 0.2 and environment 0 this gives 1 - 0.5 * 0.8 = 0.6. With d = 1 it is always 1.
    SetConstant(true, 2, 1.0f - (1.0f - m) * (1.0f - d) * (1.0f - env.desaturation), 0, 0, 0);

    // Half-pixel shift: texel centres land on pixel centres.
    const TScreenVertex v[4] = {
        {w - 0.5f, h - 0.5f, 0, 1, 1},
        {w - 0.5f, -0.5f, 0, 1, 0},
        {-0.5f, h - 0.5f, 0, 0, 1},
        {-0.5f, -0.5f, 0, 0, 0},
    };
    dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(TScreenVertex));
}

// ---- decals ----

void CreateDecalMaterial() {
    TPostProcessState& s = PostProcessState();
    MakeMaterial("decal.mtl", "decalMaterial", s.decalMaterial, s.decalShader);
}

void ReleaseDecalMaterial() {
    TPostProcessState& s = PostProcessState();
    // -1 marks "no decal material", so the next DrawDecal makes one again.
    if (s.decalMaterial != -1) ReleaseMaterial(s.decalMaterial, s.decalShader, -1);
    s.decalShader = -1;
}

void DrawDecal(float x, float y, float z, float radius, float angle, float halfHeight, float red, float green,
               float blue, float alpha, TPreloadedTexture* texture) {
    // The decal material is made lazily by the first decal on the main thread and reused
    // afterwards.
    if (PostProcessState().decalMaterial == -1) CreateDecalMaterial();
    PushRenderCommand(
        std::make_unique<CDecalRenderCommand>(x, y, z, radius, angle, halfHeight, red, green, blue, alpha, texture));
}

CDecalRenderCommand::CDecalRenderCommand(float x_, float y_, float z_, float radius_, float angle_, float halfHeight_,
                                         float red_, float green_, float blue_, float alpha_, TPreloadedTexture* tex)
    : x(x_),
      y(y_),
      z(z_),
      radius(radius_),
      angle(angle_),
      halfHeight(halfHeight_),
      red(red_),
      green(green_),
      blue(blue_),
      alpha(alpha_),
      texture(tex) {
    // The texture reference is given back in the destructor. Copying is deleted, so it is released
    // once.
    if (texture) RegisterLocalTexture(texture);
    D3DXMatrixIdentity(&mainViewProj);
    // The main camera's matrix at queue time is copied, or the identity when there is none.
    if (ei.mainCamera) mainViewProj = ei.mainCamera->viewProj;
}

CDecalRenderCommand::~CDecalRenderCommand() { ReleaseTexture(texture); }

void CDecalRenderCommand::Execute() {
    IDirect3DDevice9* dev = ei.pd3dDevice;
    if (!dev) return;
    const float w = static_cast<float>(ei.screenWidth);
    const float h = static_cast<float>(ei.screenHeight);
    const D3DXVECTOR3 lo(x - radius, y - radius, z - halfHeight);
    const D3DXVECTOR3 hi(x + radius, y + radius, z + halfHeight);
    // The box is projected as it comes: corners behind the camera are not clipped first.
    float minX = 3.4028235e38f, minY = 3.4028235e38f, maxX = -3.4028235e38f, maxY = -3.4028235e38f;
    for (int i = 0; i < 8; ++i) {
        // Bits 2, 1 and 0 of i choose the high or low x, y and z, visiting all eight corners.
        const D3DXVECTOR3 corner((i & 4) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 1) ? hi.z : lo.z);
        D3DXVECTOR3 p;
        D3DXVec3TransformCoord(&p, &corner, &mainViewProj);
        // Clip x -1..1 maps to 0..w. y is flipped, so clip y = 1 lands on pixel row 0.
        const float sx = (p.x * 0.5f + 0.5f) * w;
        const float sy = (0.5f - p.y * 0.5f) * h;
        minX = std::min(minX, sx);
        maxX = std::max(maxX, sx);
        minY = std::min(minY, sy);
        maxY = std::max(maxY, sy);
    }
    // The maximum edges get +1, so the rectangle covers the pixel holding them: maxX 99.7 becomes
    // 99, then 100.
    rect = {ClampToInt(minX), ClampToInt(minY), ClampToInt(maxX) + 1, ClampToInt(maxY) + 1};
    auto vertex = [&](std::int32_t px, std::int32_t py) {
        const float fx = static_cast<float>(px), fy = static_cast<float>(py);
        return TDecalVertex{
            ((fx - 0.5f) / w - 0.5f) * 2.0f, ((fy - 0.5f) / h - 0.5f) * -2.0f, 0, 0, 0, 0, fx / w, fy / h};
    };
    const TDecalVertex v[4] = {vertex(rect[2], rect[3]), vertex(rect[2], rect[1]), vertex(rect[0], rect[3]),
                               vertex(rect[0], rect[1])};

    const TPostProcessState& s = PostProcessState();
    // The quad is drawn as a strip in the same corner order as DrawScreenQuad.
    Apply(s.decalMaterial, s.decalShader);
    SetConstant(false, 0, 2.0f / w, -2.0f / h, -1.0f, 1.0f);
    dev->SetVertexDeclaration(Declaration(&CEngine3D::vdPosNormTex));
    const CCamera* camera = FrameCamera();
    D3DXMATRIX ray;
    D3DXMatrixIdentity(&ray);
    // Without a frame camera, the view-ray registers get the identity matrix.
    if (camera) ray = camera->viewRay;
    dev->SetVertexShaderConstantF(1, ray, 4);
    dev->SetTexture(0, texture ? texture->texture.Get() : nullptr);
    dev->SetTexture(1, SceneDepth());
    SetConstant(true, 0, red, green, blue, alpha);
    const D3DXVECTOR3 eye = camera ? camera->GetPosition() : D3DXVECTOR3(0, 0, 0);
    SetConstant(true, 3, eye.x, eye.y, eye.z, 0);
    SetConstant(true, 1, x, y, z, 0);
    SetConstant(true, 2, radius, angle, std::sin(angle), std::cos(angle));
    dev->SetSamplerState(1, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    dev->SetSamplerState(1, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    // Culling is off for this draw only and is set back to clockwise afterwards.
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(TDecalVertex));
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
}

// ---- animators ----

void CPointLightDecalAnimator::Apply() {
    IDirect3DDevice9* dev = ei.pd3dDevice;
    if (!dev) return;
    const float w = static_cast<float>(ei.screenWidth);
    const float h = static_cast<float>(ei.screenHeight);
    const CCamera* camera = FrameCamera();
    dev->SetTexture(0, SceneDepth());
    D3DXMATRIX ray;
    D3DXMatrixIdentity(&ray);
    if (camera) ray = camera->viewRay;
    dev->SetVertexShaderConstantF(4, ray, 4);
    // Pixel c17 holds half a texel of the screen, the same constant CDepthSupportAnimator writes
    // to texelRegister.
    SetConstant(true, 17, 0.5f / w, 0.5f / h, 0, 0);
    const D3DXVECTOR3 eye = camera ? camera->GetPosition() : D3DXVECTOR3(0, 0, 0);
    SetConstant(true, 18, eye.x, eye.y, eye.z, 0);
    // From the queued entry, never the node: the main thread rewrites the node's matrix and box while this
    // frame draws.
    float light[4] = {0, 0, 0, 100};
    if (const TRenderQueueEntry* entry = ei.drawEntry; entry != nullptr && ei.drawNode != nullptr) {
        light[0] = entry->world._41;
        light[1] = entry->world._42;
        light[2] = entry->world._43;
        // The box's x half-size is the light radius. Without a box the radius stays at the default
        // 100.
        if (entry->Has(ENTRY_HAS_BOX)) light[3] = entry->boxHalfSizeX;
    }
    dev->SetPixelShaderConstantF(19, light, 1);
}

void CDepthSupportAnimator::Apply() {
    IDirect3DDevice9* dev = ei.pd3dDevice;
    if (!dev) return;
    const CCamera* camera = FrameCamera();
    // A negative stage or register turns off that part: nothing is bound or written for it.
    if (depthStage >= 0) dev->SetTexture(static_cast<DWORD>(depthStage), SceneDepth());
    if (rayRegister >= 0) {
        D3DXMATRIX ray;
        D3DXMatrixIdentity(&ray);
        if (camera) ray = camera->viewRay;
        dev->SetVertexShaderConstantF(static_cast<UINT>(rayRegister), ray, 4);
    }
    if (texelRegister >= 0)
        SetConstant(true, static_cast<UINT>(texelRegister), 0.5f / static_cast<float>(ei.screenWidth),
                    0.5f / static_cast<float>(ei.screenHeight), 0, 0);
    if (eyeRegister >= 0) {
        const D3DXVECTOR3 eye = camera ? camera->GetPosition() : D3DXVECTOR3(0, 0, 0);
        SetConstant(true, static_cast<UINT>(eyeRegister), eye.x, eye.y, eye.z, 0);
    }
}
