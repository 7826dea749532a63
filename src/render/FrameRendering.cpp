#include "render/FrameRendering.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <system_error>

#include "core/Check.h"
#include "core/StringUtils.h"
#include "core/UserFolder.h"
#include "platform/d3d/D3DX9Tex.h"
#include "platform/windows/ComPtr.h"
#include "render/MaterialManager.h"
#include "render/ShadowMaster.h"
#include "render/TextureManager.h"
#include "scene/Camera.h"
#include "scene/EngInterface.h"
#include "scene/Engine3D.h"
#include "scene/Lights.h"
#include "scene/SceneNode.h"

CCamera* gParticleQueueCamera = nullptr;

namespace {

CShadowMaster* FrameShadowMaster() { return dynamic_cast<CShadowMaster*>(ei.shadowMaster); }

void ResetCurrentMaterial() {
    if (gMaterialManager) gMaterialManager->ResetCurrentMaterial();
}

// The render target 0 and depth-stencil surface a pass draws over; put back when it ends.
class CKeptTargets {
public:
    explicit CKeptTargets(IDirect3DDevice9* device) : dev_(device) {
        dev_->GetRenderTarget(0, target_.ReleaseAndGetAddressOf());
        dev_->GetDepthStencilSurface(depth_.ReleaseAndGetAddressOf());
    }
    ~CKeptTargets() {
        if (target_) dev_->SetRenderTarget(0, target_.Get());
        dev_->SetDepthStencilSurface(depth_.Get());
    }
    CKeptTargets(const CKeptTargets&) = delete;
    CKeptTargets& operator=(const CKeptTargets&) = delete;

private:
    IDirect3DDevice9* dev_;
    ComPtr<IDirect3DSurface9> target_;
    ComPtr<IDirect3DSurface9> depth_;
};

// The top of the node's world box as it was queued: centre height plus its half-height along z.
float BoxTop(const TRenderQueueEntry& entry) { return entry.boxCentreZ + entry.boxHalfHeight; }

// Saves the surface as a TGA into the folder (made when missing). The file is written beside its final
// name and renamed over it, so a failed save leaves any earlier file whole.
HRESULT SaveSurfaceAsTga(IDirect3DSurface9* surface, const std::filesystem::path& folder, const std::string& name) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const std::filesystem::path file = folder / name;
    std::filesystem::path partial = file;
    partial += ".partial";
    HRESULT hr = D3DXSaveSurfaceToFileA(partial.string().c_str(), D3DXIFF_TGA, surface, nullptr, nullptr);
    if (hr == S_OK) {
        std::filesystem::rename(partial, file, error);
        if (error) hr = E_FAIL;
    }
    if (hr != S_OK) std::filesystem::remove(partial, error);
    return hr;
}

// The level-map target lives for one Execute on the render thread. It is never shared, so it stays out
// of the texture manager (whose maps belong to the main thread).
struct TLevelMap {
    TRenderTarget target;
    std::unique_ptr<CKeptTargets> kept;
};

std::unique_ptr<TLevelMap> BeginLevelMap(IDirect3DDevice9* dev) {
    auto map = std::make_unique<TLevelMap>();
    map->target.width = 2048.0f;
    map->target.height = 2048.0f;
    map->target.format = D3DFMT_A8R8G8B8;
    map->target.depthFormat = D3DFMT_D24X8;
    map->target.Create();
    map->kept = std::make_unique<CKeptTargets>(dev);
    dev->SetDepthStencilSurface(map->target.depthSurface.Get());
    if (IDirect3DTexture9* tex = map->target.Tex()) {
        ComPtr<IDirect3DSurface9> surface;
        tex->GetSurfaceLevel(0, surface.ReleaseAndGetAddressOf());
        dev->SetRenderTarget(0, surface.Get());
    }
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    return map;
}

void EndLevelMap(std::unique_ptr<TLevelMap> map) {
    map->kept.reset();
    ComPtr<IDirect3DSurface9> surface;
    if (IDirect3DTexture9* tex = map->target.Tex()) tex->GetSurfaceLevel(0, surface.ReleaseAndGetAddressOf());
    if (surface) {
        const HRESULT hr = SaveSurfaceAsTga(surface.Get(), ScreenshotFolder(), "level.tga");
        (SOFT_CHECK_SITE(REPORT_TRIVIAL, hr == S_OK, "hr==((HRESULT)0L)", "viewer") << "level map save failed")
            .Verify();
        surface.Reset();
    }
    map->target.ReleaseResource();
}

}  // namespace

// ---- the command ----

CFrameRenderingData::CFrameRenderingData() {
    D3DXMatrixIdentity(&shadowMatrix);
    D3DXMatrixIdentity(&shadowMatrixT);
}

CFrameRenderingData::~CFrameRenderingData() {
    if (mainCamera && !handedOver) {
        mainCamera->renderSide = false;
        mainCamera->ReleasePoolRef();
    }
    if (shadowCamera) shadowCamera->ReleasePoolRef();
    if (reflectionCamera) reflectionCamera->ReleasePoolRef();
}

void CFrameRenderingData::Fill(CCamera* main, CCamera* shadow, CCamera* reflection, bool map) {
    mainCamera = main;
    // The main thread has queued the frame's nodes: from here until its reference comes back the main camera
    // is the render side's, which adds the particle entries to its queues and may have to grow them.
    if (main) main->renderSide = true;
    shadowCamera = shadow;
    reflectionCamera = reflection;
    frameNumber = ei.eng ? ei.eng->frameCounter : ei.frameNumber;
    levelMap = map;
    if (auto* master = dynamic_cast<CRkShadowMaster*>(ei.shadowMaster)) {
        shadowMatrix = master->shadowMatrix;
        shadowMatrixT = master->shadowMatrixT;
    }
    if (const CShadowMaster* master = FrameShadowMaster(); master && master->shadowBounds) {
        shadowBounds = *master->shadowBounds;
        hasShadowBounds = true;
    }
    if (const TLight* sun = ei.eng ? ei.eng->globalDirLight : nullptr) {
        const D3DLIGHT9& l = sun->light;
        sunLight = true;
        const float diffuse[4] = {l.Diffuse.r, l.Diffuse.g, l.Diffuse.b, 0.0f};
        const float direction[4] = {l.Direction.x, l.Direction.y, l.Direction.z, 0.0f};
        std::copy_n(diffuse, 4, sunDiffuse);
        std::copy_n(direction, 4, sunDirection);
    }
    gameTime = ei.gameTime;
    gameTimeStep = ei.gameTimeDelta;
    water = TWaterFrameValues::Capture();
    waves = UpdateWaterWaves(static_cast<float>(gameTimeStep));
}

void CFrameRenderingData::Execute() {
    // Particle entries join the main camera's queues; the particle camera starts the next frame empty.
    if (gParticleQueueCamera && mainCamera) {
        CCamera& particles = *gParticleQueueCamera;
        for (std::int32_t i = 0; i < particles.renderQueueNum; ++i)
            mainCamera->AddRenderEntry(particles.renderQueue[static_cast<std::size_t>(i)], false);
        for (std::int32_t i = 0; i < particles.renderTQueueNum; ++i)
            mainCamera->AddRenderEntry(particles.renderTQueue[static_cast<std::size_t>(i)], true);
        // The moved entries took their per-frame copies along, so the particle camera's arena empties too.
        particles.ClearQueues();
    }
    if (ei.eng && mainCamera) CopyCameraQueues(ei.eng, mainCamera);

    // The new record takes the main camera's reference over; an earlier record whose present never ran
    // gives its camera back now.
    if (ei.frameData) DeleteFrameViewRecord(ei.frameData);
    TFrameRecord* record = NewFrameViewRecord(nullptr, frameNumber);
    ei.frameData = record;
    record->matrices[0] = shadowMatrix;
    record->matrices[1] = shadowMatrixT;
    if (hasShadowBounds) record->shadowBounds = shadowBounds;
    hasShadowBounds = false;
    record->sunLight = sunLight;
    std::copy_n(sunDiffuse, 4, record->sunDiffuse);
    std::copy_n(sunDirection, 4, record->sunDirection);
    record->camera = mainCamera;
    record->heldCamera = mainCamera;
    handedOver = true;

    SetWaterFrameValues(water);
    RenderWaterWaves(waves);
    CShadowMaster* master = FrameShadowMaster();
    if (master) {
        master->RenderShadowMap(shadowCamera);
        master->BindShadowMap();
    }
    RenderReflection(reflectionCamera);
    RenderSeaFloor(mainCamera);

    IDirect3DDevice9* dev = ei.pd3dDevice;
    std::unique_ptr<TLevelMap> map;
    if (levelMap && dev) map = BeginLevelMap(dev);
    if (master) master->BindShadowMap();
    if (ei.eng && mainCamera) ei.eng->RenderCamera(mainCamera);
    if (map) EndLevelMap(std::move(map));
}

// ---- the reflection ----

std::int32_t RenderReflection(CCamera* camera) {
    IDirect3DDevice9* dev = ei.pd3dDevice;
    if (ei.reflectionsOff || !dev || !ei.eng || !ei.eng->reflectionTarget) return 0;
    ResetCurrentMaterial();
    for (DWORD stage = 0; stage < 8; ++stage) dev->SetTexture(stage, nullptr);

    CKeptTargets kept(dev);
    ComPtr<IDirect3DSurface9> surface;
    ei.eng->reflectionTarget->GetSurfaceLevel(0, surface.ReleaseAndGetAddressOf());
    if (surface) dev->SetRenderTarget(0, surface.Get());
    surface.Reset();
    dev->SetDepthStencilSurface(ei.eng->reflectionDepth.Get());
    // Cleared every frame, also when nothing is reflected.
    ei.clearColour = 0xFF4C6699u;
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, ei.clearColour, 1.0f, 0);
    ei.clearColour = 0;
    if (!camera) return 0;

    camera->UpdateMatrices();
    if (ei.frameData) ei.frameData->camera = camera;
    if (camera->renderQueueNum + camera->renderTQueueNum < 1) return 0;

    ResetCurrentMaterial();
    for (DWORD stage = 0; stage < 7; ++stage) dev->SetTexture(stage, nullptr);
    // Only what lies above the water plane is reflected.
    D3DXPLANE plane, clipPlane;
    const D3DXVECTOR3 point(0, 0, 0), normal(0, 0, 1);
    D3DXPlaneFromPointNormal(&plane, &point, &normal);
    D3DXMATRIX inverse, inverseT;
    if (!D3DXMatrixInverse(&inverse, nullptr, &camera->viewProj)) D3DXMatrixIdentity(&inverse);
    D3DXMatrixTranspose(&inverseT, &inverse);
    D3DXPlaneTransform(&clipPlane, &plane, &inverseT);
    dev->SetClipPlane(0, &clipPlane.a);
    dev->SetRenderState(D3DRS_CLIPPLANEENABLE, 1);

    for (std::int32_t i = 0; i < camera->renderQueueNum; ++i) {
        const TRenderQueueEntry& entry = camera->renderQueue[static_cast<std::size_t>(i)];
        CSceneNode* node = entry.node;
        if (!node) continue;
        ei.drawNode = node;
        const std::int32_t kind = node->GetType();
        // The sky is reflected whatever its layer; other kept-out nodes carry negative layers.
        const bool draw = kind == NODE_SKYBOX || (entry.layer >= 0 && (kind == NODE_SKIN || BoxTop(entry) > 0.1f));
        if (draw) node->Render(2, &entry);
    }
    for (std::int32_t i = 0; i < camera->renderTQueueNum; ++i) {
        const TRenderQueueEntry& entry = camera->renderTQueue[static_cast<std::size_t>(i)];
        CSceneNode* node = entry.node;
        if (!node) continue;
        ei.drawNode = node;
        if (entry.layer < 0) continue;
        const std::int32_t kind = node->GetType();
        if ((kind == NODE_MESH || kind == NODE_MESHSTATIC) && BoxTop(entry) > 0.1f) node->Render(2, &entry);
    }
    ei.drawNode = nullptr;
    dev->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
    return 0;
}

// ---- screenshots ----

std::filesystem::path ScreenshotFolder() { return UserDataFolder() / "screenShots"; }

std::int32_t NextScreenshotNumber(const std::filesystem::path& folder) {
    static constexpr std::string_view kPrefix = "zelmShot_";
    std::int32_t next = 1;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (!it->is_regular_file(error)) continue;
        const std::string name = it->path().filename().string();
        // Names are matched as the file system of the shipped game matched them: in any letter case.
        if (name.size() < kPrefix.size() + 4 ||
            !EqualsNoCase(std::string_view(name).substr(0, kPrefix.size()), kPrefix) ||
            !EqualsNoCase(std::string_view(name).substr(name.size() - 4), ".tga"))
            continue;
        // The integer that starts after the prefix, as atoi reads it (digits after an optional sign),
        // held at the int range.
        const std::string stem = name.substr(0, name.size() - 4);
        std::size_t i = kPrefix.size();
        bool negative = false;
        if (i < stem.size() && (stem[i] == '+' || stem[i] == '-')) negative = stem[i++] == '-';
        std::int64_t value = 0;
        for (; i < stem.size() && stem[i] >= '0' && stem[i] <= '9'; ++i)
            value = std::min<std::int64_t>(value * 10 + (stem[i] - '0'), INT_MAX);
        const auto number = static_cast<std::int32_t>(negative ? -value : value);
        if (number >= next && number < INT_MAX) next = number + 1;
    }
    return next;
}

void SaveScreenshot() {
    const double gameTime = ei.gameTimer.GetTime();
    IDirect3DDevice9* dev = ei.pd3dDevice;
    ComPtr<IDirect3DSurface9> backBuffer;
    const HRESULT captured =
        dev ? dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, backBuffer.ReleaseAndGetAddressOf()) : E_FAIL;
    if ((SOFT_CHECK_SITE(REPORT_TRIVIAL, captured == S_OK, "hr==((HRESULT)0L)", "viewer")
         << "screenshot capture failed")
            .Ok()) {
        const std::filesystem::path folder = ScreenshotFolder();
        char name[32];
        std::snprintf(name, sizeof name, "zelmShot_%04i.tga", NextScreenshotNumber(folder));
        const HRESULT saved = SaveSurfaceAsTga(backBuffer.Get(), folder, name);
        (SOFT_CHECK_SITE(REPORT_TRIVIAL, saved == S_OK, "hr==((HRESULT)0L)", "viewer") << "screenshot save failed")
            .Verify();
    }
    backBuffer.Reset();
    // The capture's time does not count as game time.
    ei.gameTimer.Reset(gameTime);
}
