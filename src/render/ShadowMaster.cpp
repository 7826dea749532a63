/*
 * Renders one shadow map for the global directional light and hands it to the shaders as the
 * texture on sampler stage 7. CCameraShadow builds a sheared view that keeps world x and y as map
 * axes. CRkShadowMaster picks one of three target layouts from the engine's hardware flags, and
 * creates and releases them through the notCreated flag. Each frame, FitShadowCamera fills in
 * `camera` and `shadowMatrix` around a focus point. RenderShadowMap then draws a camera's queues
 * into the target, and BindShadowMap binds the result. The last two functions map a unit square
 * onto a quadrilateral.
 */
#include "render/ShadowMaster.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "core/Check.h"
#include "core/RenderThread.h"
#include "platform/windows/ComPtr.h"
#include "render/Material.h"
#include "render/MaterialManager.h"
#include "render/Shaders.h"
#include "render/TextureManager.h"
#include "scene/BoundingBox.h"
#include "scene/DebugDraw.h"
#include "scene/EngInterface.h"
#include "scene/Engine3D.h"
#include "scene/Lights.h"
#include "scene/SceneNode.h"

namespace {

// Below this the sun is taken as horizontal: the shear would divide by (almost) zero.
constexpr float kMinLightZ = 1.0e-3f;
// How far back along the light the camera stands, and its depth range.
constexpr float kLightDistance = 800.0f;

// Only reports, never stops: the shadow calls below go on running off the render thread.
void CheckShadowThread() {
    SOFT_CHECK_SITE(REPORT_TRIVIAL, IsRenderThreadOrUnthreaded(),
                    "gRenderThreadID==0 || gRenderThreadID==GetCurrentThreadId()", "rkShadows")
        .Verify();
}

}  // namespace

// ---- the light camera ----

CCamera* CCameraShadow::Clone(CCamera* target) const {
    // The base class copies the common camera state, into a new instance when no target is given.
    // The shadow fields are copied only if the result really is a CCameraShadow.
    CCamera* result = CCameraTarget::Clone(target ? target : CreateInstance());
    if (auto* shadow = dynamic_cast<CCameraShadow*>(result)) {
        shadow->lightDirection = lightDirection;
        shadow->parallelHalfWidth = parallelHalfWidth;
        shadow->parallelHalfHeight = parallelHalfHeight;
    }
    return result;
}

void CCameraShadow::BuildView() {
    // A NaN z also fails the test and becomes -kMinLightZ.
    float dz = lightDirection.z;
    // A sun on the horizon gives the steepest shear that still yields finite matrices.
    if (!(std::fabs(dz) >= kMinLightZ)) dz = dz > 0.0f ? kMinLightZ : -kMinLightZ;
    // Scales the direction so that z is 1. This makes a second call change nothing: (0.5, 0, -1)
    // becomes (-0.5, 0, 1).
    lightDirection = D3DXVECTOR3(lightDirection.x / dz, lightDirection.y / dz, 1.0f);
    D3DXMatrixIdentity(&invView);
    // The view z axis becomes (-x, -y, -1) of the scaled direction, so it always points down world
    // z and is slanted along the light. For (0.5, 0, -1) the row is (0.5, 0, -1). World x and y
    // stay the view's x and y.
    invView._31 = -lightDirection.x;
    invView._32 = -lightDirection.y;
    invView._33 = -1.0f;
    invView._41 = eye.x;
    invView._42 = eye.y;
    invView._43 = eye.z;
    D3DXMatrixTranspose(&invViewT, &invView);
    // With the shear this cannot be singular, but the identity still guards the view against a
    // failed inverse.
    if (!D3DXMatrixInverse(&view, nullptr, &invView)) D3DXMatrixIdentity(&view);
}

// ---- the back end ----

std::int32_t CRkShadowMaster::CurrentMode() {
    // Mode 1 has no hardware shadow map support, mode 2 has support with ei.hwShadows off, and
    // mode 3 has both. CreateTargets and BindShadowMap give only mode 2 the separate depth
    // texture.
    if (!ei.hwShadowMapSupport) return 1;
    return ei.hwShadows ? 3 : 2;
}

CRkShadowMaster::CRkShadowMaster(std::int32_t size) {
    name = "RkShadowMaster";
    D3DXMatrixIdentity(&shadowMatrix);
    D3DXMatrixIdentity(&shadowMatrixT);
    // The box points at this node as its owner, so the node must exist as long as the box does.
    boundsOwner = new CSceneNode();
    shadowBounds = new CBoundingBox();
    shadowBounds->owner = boundsOwner;

    // Shaders compile with this master's map size from here on.
    if (gMaterialManager)
        if (auto* rk = dynamic_cast<CRkShaders*>(gMaterialManager->shaders)) rk->shadowMaster = this;
    if (CMaterialManager* mats = gMaterialManager) {
        auto* material = new CMaterial;
        material->SetScript("shadow.mtl");
        material->name = "shadow";
        shadowMaterial = static_cast<std::int32_t>(mats->AddMaterial(material));
        // Five shadowShader variants, one per caster flag word. They are compiled while
        // shadowMaster already points here.
        if (mats->shaders)
            for (int i = 0; i < 5; ++i) shaders[i] = mats->shaders->GetShader("shadowShader", kCasterFlags[i], nullptr);
    }
    mode = CurrentMode();
    // The shaders were compiled above with the old mapSize. When the size changes they are
    // compiled again, so that they agree with the targets made next.
    if (size != mapSize) {
        mapSize = size;
        UnCreate();
        if (gMaterialManager && gMaterialManager->shaders) gMaterialManager->shaders->RecompileAll();
    }
    Create();
}

CRkShadowMaster::~CRkShadowMaster() {
    // The box goes before the node it refers to.
    delete shadowBounds;
    shadowBounds = nullptr;
    delete boundsOwner;
    boundsOwner = nullptr;
    UnCreate();
    if (gMaterialManager) {
        auto handle = static_cast<std::uint32_t>(shadowMaterial);
        if (shadowMaterial != 0) gMaterialManager->Release(handle);
    }
    shadowMaterial = 0;
    // Shader handles count nothing: giving them back only forgets them.
    for (std::int32_t& s : shaders) s = 0;
    // The pointer is cleared only when it is still this master, so a newer master keeps its
    // registration.
    if (gMaterialManager)
        if (auto* rk = dynamic_cast<CRkShaders*>(gMaterialManager->shaders); rk && rk->shadowMaster == this)
            rk->shadowMaster = nullptr;
}

HRESULT CRkShadowMaster::Create() {
    CheckShadowThread();
    // Cleared first so that the UnCreate below does release a half-made set instead of returning
    // early.
    notCreated = 0;
    const HRESULT hr = CreateTargets();
    // A half-made map is released whole and stays "not created": the next frame with shadows on tries again.
    if (FAILED(hr)) UnCreate();
    return hr;
}

HRESULT CRkShadowMaster::CreateTargets() {
    const std::int32_t s = mapSize;
    // In mode 2 depth goes to its own depth-stencil texture, and the colour target gets no depth
    // surface. The other modes give the colour target a D24X8 depth surface.
    if (mode == 2) {
        ComPtr<IDirect3DTexture9> depth;
        const HRESULT hr = ei.pd3dDevice ? ei.pd3dDevice->CreateTexture(
                                               static_cast<UINT>(s), static_cast<UINT>(s), 1, D3DUSAGE_DEPTHSTENCIL,
                                               D3DFMT_D24X8, D3DPOOL_DEFAULT, depth.ReleaseAndGetAddressOf(), nullptr)
                                         : E_FAIL;
        if (FAILED(hr)) return hr;
        depthTexture = new TPreloadedTexture;
        depthTexture->texture = depth;
        depthTexture->owned = true;
        RegisterLocalTexture(depthTexture);
        colourTarget = new TRenderTarget;
        // A 32-bit float target is preferred. A device without R32F gets a plain 8-bit colour
        // target.
        if (FAILED(colourTarget->Recreate(s, s, D3DFMT_R32F, 0))) colourTarget->Recreate(s, s, D3DFMT_X8R8G8B8, 0);
    } else {
        colourTarget = new TRenderTarget;
        if (FAILED(colourTarget->Recreate(s, s, D3DFMT_R32F, D3DFMT_D24X8)))
            colourTarget->Recreate(s, s, D3DFMT_X8R8G8B8, D3DFMT_D24X8);
    }
    colourTarget->owned = true;
    // The target is registered before the check below, so a failed target is still released by
    // UnCreate.
    RegisterLocalTexture(colourTarget);
    // Rendering into a target that could be made in neither format would draw into nothing: fail, so
    // that shadows go off instead.
    if (!colourTarget->texture) return E_FAIL;
    return S_OK;
}

HRESULT CRkShadowMaster::UnCreate() {
    // Returns at once while nothing is created, so UnCreate may be called any number of times.
    if (notCreated) return S_OK;
    notCreated = 1;
    ReleaseTexture(depthTexture);
    ReleaseTexture(colourTarget);
    depthTexture = nullptr;
    colourTarget = nullptr;
    return S_OK;
}

CCamera* CRkShadowMaster::FitShadowCamera(CCamera*, float focusX, float focusY, float) {
    // Without a global directional light, the light points straight down.
    D3DXVECTOR3 l(0, 0, -1);
    if (ei.eng && ei.eng->globalDirLight) {
        const D3DVECTOR& d = ei.eng->globalDirLight->light.Direction;
        l = D3DXVECTOR3(d.x, d.y, d.z);
    }
    lightDirection = l;
    lightVector = D3DXVECTOR4(l.x, l.y, l.z, 0.0f);

    const float s = static_cast<float>(mapSize);
    const float k = ei.shadowScale;
    // This is the snapping step. For mapSize 1024 and shadowScale 0.5, t is 0.5 and a focus x of
    // 10.7 snaps to 10.5. trunc rounds toward zero, so -10.7 snaps to -10.5.
    const float t = k * 1024.0f / s;
    // Whole texels only, so shadow edges stand still while the focus moves.
    const float fx = t != 0.0f ? std::trunc(focusX / t) * t : focusX;
    const float fy = t != 0.0f ? std::trunc(focusY / t) * t : focusY;

    camera.lightDirection = l;
    // The eye stands kLightDistance back along the light from the focus. With light (0, 0, -1)
    // that is (fx, fy, 800), and the view looks down over heights 800..0.
    camera.eye = D3DXVECTOR3(fx - kLightDistance * l.x, fy - kLightDistance * l.y, -kLightDistance * l.z);
    camera.farPlane = kLightDistance;
    camera.nearPlane = 0.0f;
    // The map is shadowScale * mapSize wide: 512 world units for scale 0.5 and size 1024.
    const float h = 0.5f * k * s;
    camera.parallelHalfWidth = h;
    camera.parallelHalfHeight = h;
    camera.Update();
    camera.BuildRectFrustum(1, 1, -1, -1);

    // The box spans heights 0..kLightDistance around the focus and is widened sideways by these
    // margins. A light pointing straight down adds none.
    const float gx = std::fabs(400.0f * camera.lightDirection.x);
    const float gy = std::fabs(400.0f * camera.lightDirection.y);
    shadowBounds->SetFromMinMax(D3DXVECTOR3(fx + h + gx, fy + h + gy, kLightDistance),
                                D3DXVECTOR3(fx - h - gx, fy - h - gy, 0.0f));

    D3DXMATRIX b;
    D3DXMatrixIdentity(&b);
    // Turns clip x and y in -1..1 into texture coordinates 0..1, flipping y because texture v
    // grows downward.
    b._11 = 0.5f;
    b._22 = -0.5f;
    // Adds a half texel, the Direct3D 9 offset between pixel and texel centres. For s = 1024, clip
    // x -1 maps to 0.00049 and +1 maps to 1.00049.
    b._41 = 0.5f + 0.5f / s;
    b._42 = 0.5f + 0.5f / s;
    b._43 = ei.shadowBias;
    // Row vectors: a world point goes through the light's view-projection first, then through b.
    D3DXMatrixMultiply(&shadowMatrix, &camera.viewProj, &b);
    // The transposed copy is the layout that HLSL's default column-major constants read.
    D3DXMatrixTranspose(&shadowMatrixT, &shadowMatrix);
    return &camera;
}

HRESULT CRkShadowMaster::RenderShadowMap(CCamera* shadowCamera) {
    rendered = 0;
    if (ei.showTextureSizes || ei.shadowsOff) return S_OK;
    mode = CurrentMode();
    // Modes 2 and 3 use different target layouts, so a switch between them drops the old targets.
    // Modes 1 and 3 share a layout.
    if ((mode == 2 && previousMode == 3) || (mode == 3 && previousMode == 2)) UnCreate();
    if (!shadowCamera) return S_OK;
    shadowCamera->UpdateAll();
    if (ei.frameData) ei.frameData->camera = shadowCamera;
    // A failed creation turns shadows off for good through ei.shadowsOff, and RenderShadowMap
    // stops calling Create.
    if (notCreated && FAILED(Create())) {
        ei.shadowsOff = 1;
        previousMode = mode;
        return E_FAIL;
    }
    // With both queues empty, the map is left as it was and `rendered` stays 0.
    if (shadowCamera->renderQueueNum == 0 && shadowCamera->renderTQueueNum == 0) return S_OK;
    IDirect3DDevice9* dev = ei.pd3dDevice;
    if (!dev || !colourTarget || !colourTarget->Tex()) return S_OK;

    rendered = 1;
    // Stage 7 is where BindShadowMap puts the map. Clearing every stage keeps the target from
    // being sampled while it is drawn into.
    for (DWORD stage = 0; stage < 8; ++stage) dev->SetTexture(stage, nullptr);
    dev->SetPixelShader(nullptr);
    dev->SetVertexShader(nullptr);
    // The device's shaders were just unbound behind the manager's back. Without this, the next
    // BeginShader of the same index would skip binding.
    if (gMaterialManager)
        if (auto* rk = dynamic_cast<CRkShaders*>(gMaterialManager->shaders)) rk->InvalidateCurrent();

    // The scene's target and depth surface are saved and put back after the map is drawn.
    ComPtr<IDirect3DSurface9> keptTarget;
    ComPtr<IDirect3DSurface9> keptDepth;
    dev->GetRenderTarget(0, keptTarget.ReleaseAndGetAddressOf());
    dev->GetDepthStencilSurface(keptDepth.ReleaseAndGetAddressOf());

    ComPtr<IDirect3DSurface9> surface;
    colourTarget->Tex()->GetSurfaceLevel(0, surface.ReleaseAndGetAddressOf());
    dev->SetRenderTarget(0, surface.Get());
    surface.Reset();
    if (mode == 2 && depthTexture && depthTexture->Tex()) {
        depthTexture->Tex()->GetSurfaceLevel(0, surface.ReleaseAndGetAddressOf());
        dev->SetDepthStencilSurface(surface.Get());
        surface.Reset();
    } else {
        dev->SetDepthStencilSurface(colourTarget->depthSurface.Get());
    }

    // Depth-only rendering applies only in mode 2 while the debug view of the map is off. The
    // colour writes are masked and only depth is cleared.
    const bool depthOnly = mode == 2 && !ei.showShadowMap;
    if (depthOnly) {
        dev->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        dev->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
    } else {
        // Cleared to white, which is the farthest value, so texels that no caster covers shadow
        // nothing.
        dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFFFFFFFu, 1.0f, 0);
    }
    const float zero[4] = {0, 0, 0, 0};
    // Zeroes vertex constant register 4 before any caster is drawn.
    dev->SetVertexShaderConstantF(4, zero, 1);

    // Water (-1000) and oil stains (-1) carry negative orders: they cast no shadow.
    for (std::int32_t i = 0; i < shadowCamera->renderQueueNum; ++i) {
        const TRenderQueueEntry& e = shadowCamera->renderQueue[static_cast<std::size_t>(i)];
        if (e.layer < 0 || !e.node) continue;
        ei.drawNode = e.node;
        ei.drawEntry = &e;
        e.node->Render(1, &e);
        ei.drawNode = nullptr;
        ei.drawEntry = nullptr;
    }
    for (std::int32_t i = 0; i < shadowCamera->renderTQueueNum; ++i) {
        const TRenderQueueEntry& e = shadowCamera->renderTQueue[static_cast<std::size_t>(i)];
        if (e.layer < 0 || !e.node) continue;
        const std::int32_t type = e.node->GetType();
        // From the transparent queue, only meshes cast shadows.
        if (type != NODE_MESH && type != NODE_MESHSTATIC) continue;
        ei.drawNode = e.node;
        ei.drawEntry = &e;
        e.node->Render(1, &e);
        ei.drawNode = nullptr;
        ei.drawEntry = nullptr;
    }
    // 15 re-enables all four colour channels.
    if (depthOnly) dev->SetRenderState(D3DRS_COLORWRITEENABLE, 15);

    // A null kept target is not set, because render target 0 may not be null. The depth surface
    // may be null and is restored as it was.
    if (keptTarget) dev->SetRenderTarget(0, keptTarget.Get());
    dev->SetDepthStencilSurface(keptDepth.Get());
    keptTarget.Reset();
    keptDepth.Reset();
    previousMode = mode;
    return S_OK;
}

HRESULT CRkShadowMaster::BindShadowMap() {
    CheckShadowThread();
    IDirect3DDevice9* dev = ei.pd3dDevice;
    if (!dev) return S_OK;
    // This condition is exactly mode 2: the depth texture is sampled with linear filtering. The
    // other modes sample the colour target texel by texel.
    if (ei.hwShadowMapSupport && !ei.hwShadows) {
        dev->SetTexture(7, depthTexture ? depthTexture->texture.Get() : nullptr);
        dev->SetSamplerState(7, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        dev->SetSamplerState(7, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    } else {
        dev->SetTexture(7, colourTarget ? colourTarget->texture.Get() : nullptr);
        dev->SetSamplerState(7, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
        dev->SetSamplerState(7, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    }
    // Outside the map nothing is shadowed.
    dev->SetSamplerState(7, D3DSAMP_ADDRESSU, D3DTADDRESS_BORDER);
    dev->SetSamplerState(7, D3DSAMP_ADDRESSV, D3DTADDRESS_BORDER);
    // White is the farthest depth, so a lookup outside the map compares as unshadowed.
    dev->SetSamplerState(7, D3DSAMP_BORDERCOLOR, 0xFFFFFFFFu);
    dev->SetSamplerState(7, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
    return S_OK;
}

void CRkShadowMaster::DrawDebugView() {
    if (gMaterialManager) gMaterialManager->ResetCurrentMaterial();
    // Shows the colour target on screen, even in the depth-only mode.
    DrawScreenTexture(colourTarget ? colourTarget->texture.Get() : nullptr, 180.0f, 180.0f, 75.0f, 75.0f);
    camera.BuildRectFrustum(1, 1, -1, -1);
    camera.DrawFrustumLines();
    if (shadowBounds) shadowBounds->DrawDebug(0);
}

// Crossing of line ab with line cd. For (0,0)-(2,2) and (0,2)-(2,0) it gives (1, 1). Parallel
// lines make den zero, and the result is infinite or NaN.
D3DXVECTOR2 IntersectLines2D(const D3DXVECTOR2& a, const D3DXVECTOR2& b, const D3DXVECTOR2& c, const D3DXVECTOR2& d) {
    const float p = a.x - b.x, q = a.y - b.y, r = c.x - d.x, u = c.y - d.y;
    const float e = c.x * d.y - c.y * d.x;
    const float f = a.x * b.y - a.y * b.x;
    const float den = r * q - p * u;
    return {(e * p - f * r) / den, (e * q - f * u) / den};
}

bool BuildProjectiveTransform2D(const D3DXVECTOR2 (&corners)[4], float (&m)[3][3]) {
    // m is set to the identity first, so it still holds the identity whenever the function returns
    // false.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m[r][c] = r == c ? 1.0f : 0.0f;
    const D3DXVECTOR2& p0 = corners[0];
    const D3DXVECTOR2& p1 = corners[1];
    const D3DXVECTOR2& p2 = corners[2];
    const D3DXVECTOR2& p3 = corners[3];
    // The square's centre lies on both diagonals, and so does its image: the diagonals' crossing.
    const D3DXVECTOR2 centre = IntersectLines2D(p0, p2, p1, p3);
    if (!std::isfinite(centre.x) || !std::isfinite(centre.y)) return false;
    // Where the crossing divides each diagonal: centre = (1 - t) p0 + t p2 = (1 - s) p1 + s p3.
    auto along = [&centre](const D3DXVECTOR2& from, const D3DXVECTOR2& to) {
        const D3DXVECTOR2 d = to - from;
        const D3DXVECTOR2 c = centre - from;
        return (c.x * d.x + c.y * d.y) / (d.x * d.x + d.y * d.y);
    };
    // For a convex quadrilateral, t and s both lie strictly between 0 and 1.
    const float t = along(p0, p2);
    const float s = along(p1, p3);
    // A crossing outside either diagonal (or at a corner) belongs to no projective image of the square
    // that keeps it whole: one of the corners would lie beyond the horizon.
    if (!(t > 0.0f && t < 1.0f && s > 0.0f && s < 1.0f)) return false;
    // The homogeneous corners P_i = w_i (p_i, 1) with P0 + P2 = P1 + P3 = (centre, 1): the weights are the
    // shares of the diagonals. Rows: the images of (1, 0, 0), (0, 1, 0) and (0, 0, 1).
    const float w0 = 1.0f - t, w1 = 1.0f - s, w3 = s;
    // With row vectors (x, y, 1), the unit square's corners (0,0), (1,0), (1,1) and (0,1) go to
    // p0, p1, p2 and p3. The fourth follows from P0 + P2 = P1 + P3.
    const float rows[3][3] = {
        {w1 * p1.x - w0 * p0.x, w1 * p1.y - w0 * p0.y, w1 - w0},
        {w3 * p3.x - w0 * p0.x, w3 * p3.y - w0 * p0.y, w3 - w0},
        {w0 * p0.x, w0 * p0.y, w0},
    };
    float out[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            // Dividing by w0, which is positive since t < 1, makes m[2][2] equal to 1. For corners
            // (0,0), (1,0), (1,1), (0,1), t = s = 0.5 and m is the identity.
            out[r][c] = rows[r][c] / w0;
            if (!std::isfinite(out[r][c])) return false;
        }
    std::memcpy(m, out, sizeof out);
    return true;
}
