/*
 * Runs the sea's render side: a wave field simulated in three rotating render targets, the
 * sea-floor pass and the water node's draw. On the main thread UpdateWaterWaves steps 30 times a
 * second, filling one slot of impulse stores (triangles for hull nodes, lines for projectile
 * wakes, quads for wavers and rain) and returning a snapshot that points into it. On the render
 * thread RenderWaterWaves rotates currentTarget, records the step's centre, has
 * PropagateWaterWaves draw the two older fields into the new one and then draws the impulses.
 * SetWaveMappingConstant and CurrentWaveTexture let the water shaders sample the newest field.
 * Game and app values are captured per frame into TWaterFrameValues and handed over with
 * SetWaterFrameValues.
 */
#include "render/Water.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "core/Check.h"
#include "core/Random.h"
#include "core/RenderThread.h"
#include "core/Timer.h"
#include "platform/windows/ComPtr.h"
#include "render/Material.h"
#include "render/MaterialManager.h"
#include "render/Shaders.h"
#include "render/ShadowMaster.h"
#include "render/TextureManager.h"
#include "scene/Camera.h"
#include "scene/DebugDraw.h"
#include "scene/EngInterface.h"
#include "scene/Engine3D.h"
#include "scene/SceneNode.h"
#include "scene/TriangleMesh.h"

namespace {

// Null game values leave the frame values at their defaults and the wave step without sources;
// null app values never pause.
IGameWaterValues* gGameWater = nullptr;
const IAppWaterValues* gAppWater = nullptr;

// The propagation quad's declaration: position, then two texture-coordinate pairs.
const D3DVERTEXELEMENT9 dwDeclPosTex2[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    {0, 20, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 1},
    D3DDECL_END(),
};

constexpr float kSourceRadius = 3604.4802f;  // the grid walk around the centre
// One wave step for every 1/30 second of frame time.
constexpr float kStepSeconds = static_cast<float>(1.0 / 30.0);

// The water values of the frame being drawn, handed over by the frame's command; render thread.
TWaterFrameValues gFrameValues;

// Truncation toward zero that stays defined for any float.
std::int32_t TruncToInt(float v) {
    // NaN compares unequal to itself. 2147483520 is the largest float below 2^31, so it and
    // everything above give INT_MAX; the cast only sees values in range.
    if (!(v == v)) return 0;
    if (v >= 2147483520.0f) return INT_MAX;
    if (v <= -2147483648.0f) return INT_MIN;
    return static_cast<std::int32_t>(v);
}

// The centre moves by whole units and lags up to two units behind the target.
float SnapWaveCentre(float v) {
    const std::int32_t c = TruncToInt(v);
    // 105 leaves 17 by 22, so 1 is taken off and the centre is 104; 110 stays 110; 21 gives 19.
    // Negative values move toward zero: -105 gives -104.
    return static_cast<float>(c - (c % 22) / 10);
}

ComPtr<IDirect3DSurface9> SurfaceOf(TRenderTarget* target) {
    ComPtr<IDirect3DSurface9> surface;
    // Null without a target or texture; GetSurfaceLevel adds a reference that the returned ComPtr
    // owns.
    if (target && target->Tex()) target->Tex()->GetSurfaceLevel(0, surface.ReleaseAndGetAddressOf());
    return surface;
}

// The render target 0 and depth-stencil surface a pass draws over; put back when it ends.
struct TKeptTargets {
    explicit TKeptTargets(IDirect3DDevice9* device) : dev(device) {
        dev->GetRenderTarget(0, target.ReleaseAndGetAddressOf());
        dev->GetDepthStencilSurface(depth.ReleaseAndGetAddressOf());
    }
    ~TKeptTargets() {
        // The target is put back only when one was read; the depth surface always is, so a missing
        // one stays missing.
        if (target) dev->SetRenderTarget(0, target.Get());
        dev->SetDepthStencilSurface(depth.Get());
    }
    TKeptTargets(const TKeptTargets&) = delete;
    TKeptTargets& operator=(const TKeptTargets&) = delete;

    IDirect3DDevice9* dev;
    ComPtr<IDirect3DSurface9> target;
    ComPtr<IDirect3DSurface9> depth;
};

CShaders* ShaderManager() { return gMaterialManager ? gMaterialManager->shaders : nullptr; }

CShadowMaster* FrameShadowMaster() { return dynamic_cast<CShadowMaster*>(ei.shadowMaster); }

void ApplyMaterial(std::int32_t material, std::int32_t shader) {
    if (gMaterialManager) gMaterialManager->ApplyMaterial(static_cast<std::uint32_t>(material), shader);
}

void ResetCurrentMaterial() {
    if (gMaterialManager) gMaterialManager->ResetCurrentMaterial();
}

// Unbinding shaders behind the shader manager's back must make it bind the next one again.
void UnbindShaders(IDirect3DDevice9* dev) {
    dev->SetPixelShader(nullptr);
    dev->SetVertexShader(nullptr);
    // Only a CRkShaders manager is told; any other keeps its notion of the bound shader.
    if (auto* rk = dynamic_cast<CRkShaders*>(ShaderManager())) rk->InvalidateCurrent();
}

D3DXVECTOR3 WorldPosition(const CSceneNode* node) { return {node->world._41, node->world._42, node->world._43}; }

// The plane, given in world space, in the clip space of the view-projection matrix.
D3DXPLANE ClipSpacePlane(const D3DXVECTOR3& point, const D3DXVECTOR3& normal, const D3DXMATRIX& viewProj) {
    D3DXPLANE plane, out;
    D3DXPlaneFromPointNormal(&plane, &point, &normal);
    D3DXMATRIX inverse, inverseT;
    // A singular matrix falls back to identity, leaving the plane in world space.
    // D3DXPlaneTransform expects the inverse transpose.
    if (!D3DXMatrixInverse(&inverse, nullptr, &viewProj)) D3DXMatrixIdentity(&inverse);
    D3DXMatrixTranspose(&inverseT, &inverse);
    D3DXPlaneTransform(&out, &plane, &inverseT);
    return out;
}

}  // namespace

void SetGameWaterValues(IGameWaterValues* game) { gGameWater = game; }
void SetAppWaterValues(const IAppWaterValues* app) { gAppWater = app; }
IGameWaterValues* GameWaterValues() { return gGameWater; }
const IAppWaterValues* AppWaterValues() { return gAppWater; }

// Main thread: copies what the interfaces report so the render thread never calls them; without an
// interface its fields keep their defaults.
TWaterFrameValues TWaterFrameValues::Capture() {
    TWaterFrameValues v;
    if (gGameWater) {
        v.environment = gGameWater->WaterEnvironment();
        v.tideMaterial = gGameWater->TideMaterial();
    }
    if (gAppWater) v.showWater = gAppWater->ShowWater();
    v.time = ei.realTime;
    return v;
}

void SetWaterFrameValues(const TWaterFrameValues& values) { gFrameValues = values; }
const TWaterFrameValues& WaterFrameValues() { return gFrameValues; }

// Each store holds kWaveSlots slots; the centres are atomics because both threads read them.
TWaterState::TWaterState()
    : triangles(new TWaveImpulseVertex[kWaveSlots * kWaveTriangleSlot]),
      lines(new TWaveImpulseVertex[kWaveSlots * kWaveLineSlot]),
      quads(new TWaveStampVertex[kWaveSlots * kWaveQuadSlot]) {
    for (auto& c : centres) {
        c[0].store(0.0f);
        c[1].store(0.0f);
    }
}

namespace {
std::unique_ptr<TWaterState>& StateSlot() {
    // Created on first use.
    static std::unique_ptr<TWaterState> state = std::make_unique<TWaterState>();
    return state;
}
}  // namespace

TWaterState& WaterState() { return *StateSlot(); }

void ResetWaterState() {
    // Replaces the whole state, so any TWaterState reference taken earlier refers to the destroyed
    // one.
    StateSlot() = std::make_unique<TWaterState>();
    gFrameValues = TWaterFrameValues();
}

// ---- start-up and shutdown ----

void InitWaterWaves() {
    TWaterState& s = WaterState();
    // Each wave target is a square of kWaveTargetSize in X8R8G8B8 with no depth surface,
    // registered under a generated local name.
    for (TRenderTarget*& slot : s.waveTargets) {
        auto* target = new TRenderTarget;
        target->width = static_cast<float>(kWaveTargetSize);
        target->height = static_cast<float>(kWaveTargetSize);
        target->format = D3DFMT_X8R8G8B8;
        target->depthFormat = 0;
        target->Create();
        target->owned = true;
        RegisterLocalTexture(target);
        slot = target;
    }
    if (gMaterialManager) {
        auto* material = new CMaterial;
        material->SetScript("waves.mtl");
        material->name = "waves";
        std::string shaderName;
        material->GetShaderName(shaderName);
        const TShaderDefines* defines = material->GetShaderDefines();
        CShaders* shaders = ShaderManager();
        // Looked up by the material's shader name and defines; 0 without a shader manager.
        s.waveShader = shaders ? shaders->GetShader(shaderName, 0, defines) : 0;
        // Added last: the manager may merge the material into an equal one and delete it.
        s.waveMaterial = static_cast<std::int32_t>(gMaterialManager->AddMaterial(material));
    }
    if (ei.pd3dDevice) {
        const HRESULT hr = ei.pd3dDevice->CreateVertexDeclaration(dwDeclPosTex2, s.vdPosTex2.ReleaseAndGetAddressOf());
        // A failed declaration leaves none: the propagation pass then draws without one.
        if (!SOFT_CHECK_SITE(REPORT_TRIVIAL, hr, "ei.pd3dDevice->CreateVertexDeclaration( dwDeclPosTex2, &vdPosTex2)",
                             "water", 392)
                 .Ok())
            (void)s.vdPosTex2.Detach();
    }
    // Loaded once and kept across repeated calls.
    if (!s.circleTexture) s.circleTexture = LoadTexture("circle.tga", false);
}

void CreateWaterRenderTarget() {
    auto* target = new TRenderTarget;
    // Its own D24X8 depth surface is what RenderSeaFloor binds.
    target->Recreate(kSeaFloorSize, kSeaFloorSize, D3DFMT_A8R8G8B8, D3DFMT_D24X8);
    target->owned = true;
    RegisterLocalTexture(target);
    WaterState().seaFloorTexture = target;
}

void ReleaseWaterWaves() {
    TWaterState& s = WaterState();
    // waveMaterial 0 means nothing to release, so a second call returns at once.
    if (s.waveMaterial == 0) return;
    if (gMaterialManager) {
        auto handle = static_cast<std::uint32_t>(s.waveMaterial);
        gMaterialManager->Release(handle);
    }
    s.waveMaterial = 0;
    s.waveShader = 0;
    for (TRenderTarget*& target : s.waveTargets) {
        ReleaseTexture(target);
        target = nullptr;
    }
    ReleaseTexture(s.circleTexture);
    s.circleTexture = nullptr;
    s.vdPosTex2.Reset();
}

void ReleaseWaterRenderTarget() {
    TWaterState& s = WaterState();
    ReleaseTexture(s.seaFloorTexture);
    s.seaFloorTexture = nullptr;
}

// The next RenderWaterWaves re-centres every target and clears the older two to black.
void ClearWaterWaves() { WaterState().targetsInitialised.store(false); }

// ---- the main thread's step ----

void AddWaveTriangle(float x, float y, float h, float d) {
    TWaterState& s = WaterState();
    // Once the count passes kWaveTriangleSlot - 2 further triangles of this step are dropped.
    if (s.triangleCount > kWaveTriangleSlot - 2) return;
    TWaveImpulseVertex* v = &s.triangles[static_cast<std::size_t>(s.triangleBase + s.triangleCount)];
    // A white triangle with its apex h above (x, y) and its base corners d to either side and d
    // below.
    v[0] = {x, y + h, 0.0f, 0xFFFFFFFFu};
    v[1] = {x + d, y - d, 0.0f, 0xFFFFFFFFu};
    v[2] = {x - d, y - d, 0.0f, 0xFFFFFFFFu};
    s.triangleCount += 3;
}

void AddWaveQuad(float x, float y, float c) {
    TWaterState& s = WaterState();
    if (s.quadCount > kWaveQuadSlot - 2) return;
    TWaveStampVertex* v = &s.quads[static_cast<std::size_t>(s.quadBase + s.quadCount)];
    // A square of half-size c as two triangles, texture coordinates 0..1 across it so the circle
    // texture covers it once.
    v[0] = {x - c, y - c, 0.0f, 0xFFFFFFFFu, 0.0f, 0.0f};
    v[1] = {x + c, y + c, 0.0f, 0xFFFFFFFFu, 1.0f, 1.0f};
    v[2] = {x + c, y - c, 0.0f, 0xFFFFFFFFu, 1.0f, 0.0f};
    v[3] = {x - c, y - c, 0.0f, 0xFFFFFFFFu, 0.0f, 0.0f};
    v[4] = {x - c, y + c, 0.0f, 0xFFFFFFFFu, 0.0f, 1.0f};
    v[5] = {x + c, y + c, 0.0f, 0xFFFFFFFFu, 1.0f, 1.0f};
    s.quadCount += 6;
}

void AddWaveLine(float x0, float y0, float x1, float y1) {
    TWaterState& s = WaterState();
    if (s.lineCount > kWaveLineSlot - 2) return;
    TWaveImpulseVertex* v = &s.lines[static_cast<std::size_t>(s.lineBase + s.lineCount)];
    // Wake lines are dark grey, fainter than the white hull triangles.
    v[0] = {x0, y0, 0.0f, 0xFF404040u};
    v[1] = {x1, y1, 0.0f, 0xFF404040u};
    s.lineCount += 2;
}

namespace {

// Where one wave step measures from: (cx, cy) the snapped centre of this step, `c` the centre of the
// target the render thread wrote last, which the pixels are measured from.
struct TWaveStepCentres {
    float cx = 0.0f;
    float cy = 0.0f;
    D3DXVECTOR2 c{0.0f, 0.0f};
};

// One object of the grid walk.
void AddObjectWaves(IWaveSourceObject& g, const TWaveStepCentres& centres) {
    const float cx = centres.cx;
    const float cy = centres.cy;
    const D3DXVECTOR2& c = centres.c;
    const std::vector<CSceneNode*>& nodes = g.ModelNodes();
    const std::int32_t type = g.GetTypeCode();
    // No model nodes means no waves, except for wavers, which use only position and radius.
    if (nodes.empty() && type != IWaveSourceObject::TYPE_WAVER) return;
    // A living ship that stands still makes no wake; a sinking one keeps making waves.
    if (type == IWaveSourceObject::TYPE_ACTOR && static_cast<double>(g.RealSpeed()) <= 0.1 && g.LifeStatus() == 0)
        return;
    const D3DXVECTOR3 position = g.GetPosition();
    const float radius = g.Radius();
    // Skips objects lying wholly more than half the field from the centre on either axis: with
    // field size W, an object 0.6W off in x with radius 0.05W gives 0.55.
    if ((std::fabs(position.x - cx) - radius) / kWaveWorldSize > 0.5f ||
        (std::fabs(position.y - cy) - radius) / kWaveWorldSize > 0.5f)
        return;

    // The heading is the parent's world x axis, world x without a parent.
    D3DXVECTOR3 direction(1, 0, 0);
    if (!nodes.empty() && nodes[0] && nodes[0]->parent) {
        const D3DXVECTOR3 x(1, 0, 0);
        D3DXVec3TransformNormal(&direction, &x, &nodes[0]->parent->world);
    }
    // World units to pixels of a 1024-pixel field measured from c, the centre of the target
    // written last: x = c.x maps to 512.
    auto pixelX = [&c](float x) { return (x - c.x) * kWaveScale * 1024.0f + 512.0f; };
    auto pixelY = [&c](float y) { return (y - c.y) * kWaveScale * 1024.0f + 512.0f; };

    // A single-node projectile near the surface (|z| under 10) jitters up to 4 units along the
    // heading and draws a line back to its last wake point.
    if (type == IWaveSourceObject::TYPE_PROJECTILE && nodes.size() == 1) {
        if (!nodes[0]) return;
        D3DXVECTOR3 p = WorldPosition(nodes[0]);
        if (!(p.z > -10.0f && p.z < 10.0f)) return;
        const float s = (1.0f - 2.0f * gRandom.NextUnitFloat()) * 4.0f;
        p += s * direction;
        // Without a wake store nothing is drawn or remembered.
        if (D3DXVECTOR3* wake = g.LastWakePoint()) {
            const D3DXVECTOR3 d = *wake - p;
            // The first sample after a jump (or of a new projectile) draws nothing.
            if (D3DXVec3Length(&d) < 100.0f) AddWaveLine(pixelX(p.x), pixelY(p.y), pixelX(wake->x), pixelY(wake->y));
            *wake = p;
        }
        return;
    }
    if (type == IWaveSourceObject::TYPE_WAVER) {
        // Wavers with LifeStatus 2 make none; others stamp a quad at a random point of the square
        // around them.
        if (g.LifeStatus() == 2) return;
        const float r1 = gRandom.NextUnitFloat();
        const float r2 = gRandom.NextUnitFloat();
        const float x = position.x + (1.0f - 2.0f * r2) * radius;
        const float y = position.y + (1.0f - 2.0f * r1) * radius;
        // The half-size is in pixels: the radius is not scaled to the field.
        AddWaveQuad(pixelX(x), pixelY(y), radius * 3.2f);
        return;
    }
    // Each node near the surface gets a small triangle jittered up to 7 units along the heading in
    // x and y.
    for (CSceneNode* node : nodes) {
        if (!node) continue;
        D3DXVECTOR3 p = WorldPosition(node);
        if (!(p.z > -10.0f && p.z < 10.0f)) continue;
        const float s = (1.0f - 2.0f * gRandom.NextUnitFloat()) * 7.0f;
        p.x += s * direction.x;
        p.y += s * direction.y;
        AddWaveTriangle(pixelX(p.x), pixelY(p.y), 3.2f, 2.2624002f);
    }
}

}  // namespace

TWaterWaveSnapshot UpdateWaterWaves(float dt) {
    (SOFT_CHECK_SITE(REPORT_TRIVIAL, IsNotRenderThread(), "gRenderThreadID==0 || gRenderThreadID!=GetCurrentThreadId()",
                     "water", 608))
        .Verify();
    TWaterState& s = WaterState();
    // A default snapshot is invalid and renders nothing.
    TWaterWaveSnapshot snapshot;
    s.countdown -= dt;
    // A step is taken only when the countdown goes negative: from 0.01 with dt 0.1 it reaches
    // -0.09, steps, and is -0.0567 after adding a step, so the next frame steps too.
    if (s.countdown >= 0.0f) return snapshot;
    // After a long frame the countdown stays negative and the following frames step once each.
    s.countdown += kStepSeconds;
    // Paused: the step's time is used but the snapshot stays invalid, so the field does not
    // advance.
    if (gAppWater && gAppWater->Paused()) return snapshot;

    snapshot.valid = true;
    // Each step writes the next of kWaveSlots slots, so the slot an earlier snapshot points into
    // stays untouched until the rotation comes back to it.
    s.updateSlot = (s.updateSlot + 1) % kWaveSlots;
    s.triangleBase = s.updateSlot * kWaveTriangleSlot;
    s.lineBase = s.updateSlot * kWaveLineSlot;
    s.quadBase = s.updateSlot * kWaveQuadSlot;
    s.triangleCount = s.lineCount = s.quadCount = 0;

    const D3DXVECTOR3 target = gGameWater ? gGameWater->CameraTarget() : D3DXVECTOR3(0, 0, 0);
    // The snapped camera target; the origin without game values.
    const float cx = SnapWaveCentre(target.x);
    const float cy = SnapWaveCentre(target.y);
    const std::int32_t current = s.currentTarget.load();
    // c comes from currentTarget, the target the render thread wrote last, read through atomics.
    const TWaveStepCentres centres{cx, cy, D3DXVECTOR2(s.centres[current][0].load(), s.centres[current][1].load())};

    if (gGameWater) {
        // The visitor captures one reference, which std::function keeps in place: a wider capture would
        // cost a heap block every wave step.
        gGameWater->VisitGridObjects(D3DXVECTOR3(cx, cy, 0), kSourceRadius,
                                     [&centres](IWaveSourceObject& g) { AddObjectWaves(g, centres); });

        const float rain = gGameWater->WaterEnvironment().rain;
        // Rain below 2 makes no drops: 1.7 gives none, 5.9 gives 5; the game's RainCount is then
        // added.
        std::int64_t drops = TruncToInt(rain);
        if (drops < 2) drops = 0;
        drops += gGameWater->RainCount();
        // Drops beyond the store's room would be dropped anyway: a huge rainCount must not stall the frame.
        for (std::int64_t i = 0; i < drops && s.quadCount <= kWaveQuadSlot - 2; ++i) {
            const float r1 = gRandom.NextUnitFloat();
            const float r2 = gRandom.NextUnitFloat();
            const float r3 = gRandom.NextUnitFloat();
            // Drops land anywhere in the 1024-pixel field with half-sizes from 0.96 to 3.2 pixels.
            AddWaveQuad(1024.0f * r3, 1024.0f * r2, 3.2f * (0.3f + 0.7f * r1));
        }
    }

    snapshot.centreX = cx;
    snapshot.centreY = cy;
    // The snapshot points into this step's slot and holds only until that slot is reused.
    snapshot.triangles = &s.triangles[static_cast<std::size_t>(s.triangleBase)];
    snapshot.triangleCount = s.triangleCount;
    snapshot.lines = &s.lines[static_cast<std::size_t>(s.lineBase)];
    snapshot.lineCount = s.lineCount;
    snapshot.quads = &s.quads[static_cast<std::size_t>(s.quadBase)];
    snapshot.quadCount = s.quadCount;
    return snapshot;
}

// ---- the render thread ----

void RenderWaterWaves(const TWaterWaveSnapshot& snapshot) {
    // An invalid snapshot leaves the targets and currentTarget as they are.
    if (!snapshot.valid) return;
    IDirect3DDevice9* dev = ei.pd3dDevice;
    if (!dev) return;
    TWaterState& s = WaterState();
    ResetCurrentMaterial();
    if (gMaterialManager) gMaterialManager->UnbindAll();
    EngSetDefaultRenderStates();

    // The new current target is the one after the last and takes this step's centre; the previous
    // current becomes p and the one before it q in PropagateWaterWaves.
    const std::int32_t current = (s.currentTarget.load() + 1) % 3;
    s.currentTarget.store(current);
    s.centres[current][0].store(snapshot.centreX);
    s.centres[current][1].store(snapshot.centreY);

    // Every stage is unbound so no wave target is sampled while it is drawn into.
    for (DWORD stage = 0; stage < 8; ++stage) dev->SetTexture(stage, nullptr);
    UnbindShaders(dev);
    {
        TKeptTargets kept(dev);
        // The wave targets have no depth surface, and z is off for this pass.
        dev->SetDepthStencilSurface(nullptr);

        // The first step after InitWaterWaves or ClearWaterWaves: equal centres mean no shift, and
        // the older two targets are cleared so propagation starts from a still field.
        if (!s.targetsInitialised.load()) {
            for (auto& c : s.centres) {
                c[0].store(snapshot.centreX);
                c[1].store(snapshot.centreY);
            }
            s.targetsInitialised.store(true);
            for (std::int32_t k = 1; k <= 2; ++k) {
                const ComPtr<IDirect3DSurface9> surface = SurfaceOf(s.waveTargets[(current + k) % 3]);
                if (!surface) continue;
                dev->SetRenderTarget(0, surface.Get());
                dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
            }
        }

        // The current target is cleared before the older fields are propagated into it.
        if (const ComPtr<IDirect3DSurface9> surface = SurfaceOf(s.waveTargets[current])) {
            dev->SetRenderTarget(0, surface.Get());
            dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
        }
        dev->SetRenderState(D3DRS_ZENABLE, FALSE);
        dev->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);

        // Must follow the rotation, since it reads currentTarget to choose source and destination.
        PropagateWaterWaves();
        if (CShaders* shaders = ShaderManager()) shaders->EndShader();

        // Triangles are drawn untextured in screen space at the target's size.
        if (snapshot.triangleCount > 0 && snapshot.triangles) {
            if (ei.eng) ei.eng->SetScreenDrawState(kWaveTargetSize, kWaveTargetSize);
            dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<UINT>(snapshot.triangleCount / 3), snapshot.triangles,
                                 sizeof(TWaveImpulseVertex));
        }
        // Rain and waver quads add (ONE/ONE) through the circle texture tinted grey; blending is
        // then turned off and the usual alpha factors restored.
        if (snapshot.quadCount > 0 && snapshot.quads) {
            dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
            dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
            dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
            if (ei.eng)
                ei.eng->SetScreenTextureDrawState(ei.eng->vdPosColorTex.Get(),
                                                  s.circleTexture ? s.circleTexture->texture.Get() : nullptr,
                                                  0xFF606060u, kWaveTargetSize, kWaveTargetSize);
            dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<UINT>(snapshot.quadCount / 3), snapshot.quads,
                                 sizeof(TWaveStampVertex));
            dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
            dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
            dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        }
        if (snapshot.lineCount > 0 && snapshot.lines) {
            if (ei.eng) ei.eng->SetScreenDrawState(kWaveTargetSize, kWaveTargetSize);
            dev->DrawPrimitiveUP(D3DPT_LINELIST, static_cast<UINT>(snapshot.lineCount / 2), snapshot.lines,
                                 sizeof(TWaveImpulseVertex));
        }
        // Z back on; the kept targets are put back when the block ends.
        dev->SetRenderState(D3DRS_ZENABLE, TRUE);
        dev->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    }
}

void PropagateWaterWaves() {
    IDirect3DDevice9* dev = ei.pd3dDevice;
    if (!dev) return;
    TWaterState& s = WaterState();
    // a is the newest target, p the one before it and q the oldest.
    const std::int32_t a = s.currentTarget.load();
    const std::int32_t p = (a + 2) % 3;
    const std::int32_t q = (a + 1) % 3;
    auto centre = [&s](std::int32_t k, int axis) { return s.centres[k][axis].load(); };
    // Culling is off for the quad and back to CW at the end.
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);

    // Each older field is read shifted by how far the centre moved since it was written.
    const float g = (centre(a, 0) - centre(p, 0)) / kWaveWorldSize;
    // The y shifts take the older centre minus the current one, the reverse order of x. If the
    // centre moved 0.1W in x from p to a, g = 0.1 and stage 0's u runs 0.1..1.1 across the quad.
    const float l = (centre(p, 1) - centre(a, 1)) / kWaveWorldSize;
    const float o = (centre(a, 0) - centre(q, 0)) / kWaveWorldSize;
    const float w = (centre(q, 1) - centre(a, 1)) / kWaveWorldSize;
    // Half a texel's shift puts texel centres on pixel centres.
    const TWavePropagationVertex quad[4] = {
        {0.9990234f, 1.0009766f, 0.5f, 1 + g, 1 + l, 1 + o, 1 + w},
        {0.9990234f, -0.9990234f, 0.5f, 1 + g, l, 1 + o, w},
        {-1.0009766f, 1.0009766f, 0.5f, g, 1 + l, o, 1 + w},
        {-1.0009766f, -0.9990234f, 0.5f, g, l, o, w},
    };
    // The declaration from InitWaterWaves, null when its creation failed.
    dev->SetVertexDeclaration(s.vdPosTex2.Get());
    // Outside an older target the field reads as zero.
    for (DWORD sampler = 0; sampler < 2; ++sampler) {
        dev->SetSamplerState(sampler, D3DSAMP_ADDRESSU, D3DTADDRESS_BORDER);
        dev->SetSamplerState(sampler, D3DSAMP_ADDRESSV, D3DTADDRESS_BORDER);
        dev->SetSamplerState(sampler, D3DSAMP_BORDERCOLOR, 0);
    }
    ApplyMaterial(s.waveMaterial, 0);
    if (CShaders* shaders = ShaderManager()) shaders->BeginShader(s.waveShader);
    // Stage 0 holds the previous field, stage 1 the one before.
    dev->SetTexture(0, s.waveTargets[p] ? s.waveTargets[p]->texture.Get() : nullptr);
    dev->SetTexture(1, s.waveTargets[q] ? s.waveTargets[q]->texture.Get() : nullptr);
    dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(TWavePropagationVertex));
    // Addressing goes back to wrap; the border colour is left.
    for (DWORD sampler = 0; sampler < 2; ++sampler) {
        dev->SetSamplerState(sampler, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
        dev->SetSamplerState(sampler, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    }
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
}

void RenderSeaFloor(CCamera* camera) {
    if (!camera) return;
    // The camera becomes the frame's camera for the floor pass.
    if (ei.frameData) ei.frameData->camera = camera;
    TWaterState& s = WaterState();
    (SOFT_CHECK_SITE(REPORT_TRIVIAL, s.seaFloorTexture != nullptr, "seaFloorTexture", "water", 931)).Verify();
    IDirect3DDevice9* dev = ei.pd3dDevice;
    ResetCurrentMaterial();
    if (dev)
        for (DWORD stage = 0; stage < 8; ++stage) dev->SetTexture(stage, nullptr);
    if (CShadowMaster* master = FrameShadowMaster()) master->BindShadowMap();

    // Entries reaching below the water line go to the floor; wholly submerged ones leave the main queue
    // (the last entry takes the slot, which is examined again).
    s.seaFloorCount = 0;
    std::int32_t i = 0;
    while (i < camera->renderQueueNum) {
        TRenderQueueEntry& entry = camera->renderQueue[static_cast<std::size_t>(i)];
        const CSceneNode* node = entry.node;
        float c = 0.0f, h = 0.0f;
        // The box as the node was queued: the main thread may be moving it meanwhile.
        if (node && entry.Has(ENTRY_HAS_BOX)) {
            c = entry.boxCentreZ;
            h = entry.boxHalfHeight;
        } else if (node && node->GetType() == NODE_SKIN) {
            c = 0.0f;
            h = 1.0f;
        } else {
            ++i;
            continue;
        }
        // A box centred at -5 with half-height 2 spans -7..-3: it goes to the floor and leaves the
        // main queue. One centred at 0 with half-height 3 goes to the floor and stays.
        if (c - h < -0.1f) {
            // The camera's queue grows without limit; the list grows with it.
            if (static_cast<std::size_t>(s.seaFloorCount) == s.seaFloorEntries.size())
                s.seaFloorEntries.resize(std::max<std::size_t>(10000, s.seaFloorEntries.size() * 2));
            s.seaFloorEntries[static_cast<std::size_t>(s.seaFloorCount++)] = entry;
        }
        if (c + h < 0.0001f) {
            // The last entry takes the slot and i stays, so it is examined next.
            entry = camera->renderQueue[static_cast<std::size_t>(camera->renderQueueNum - 1)];
            --camera->renderQueueNum;
        } else {
            ++i;
        }
    }

    // The queue is trimmed even when the floor cannot be drawn.
    if (!dev || !s.seaFloorTexture || !s.seaFloorTexture->Tex()) return;
    TKeptTargets kept(dev);
    dev->SetDepthStencilSurface(s.seaFloorTexture->depthSurface.Get());
    dev->SetRenderTarget(0, SurfaceOf(s.seaFloorTexture).Get());
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00906239u, 1.0f, 0);

    // Keeps what lies at or below z = 10.
    const D3DXPLANE plane = ClipSpacePlane(D3DXVECTOR3(0, 0, 10), D3DXVECTOR3(0, 0, -1), camera->viewProj);
    // With shaders bound the device takes clip planes in clip space, hence the transform by the
    // camera's viewProj.
    dev->SetClipPlane(0, &plane.a);
    dev->SetRenderState(D3DRS_CLIPPLANEENABLE, 1);
    for (std::int32_t k = 0; k < s.seaFloorCount; ++k) {
        const TRenderQueueEntry& entry = s.seaFloorEntries[static_cast<std::size_t>(k)];
        if (!entry.node) continue;
        ei.drawNode = entry.node;
        ei.drawEntry = &entry;
        // Floor entries draw in pass 3, with drawNode and drawEntry set only for the call.
        entry.node->Render(3, &entry);
        ei.drawNode = nullptr;
        ei.drawEntry = nullptr;
    }
    dev->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
}

void DrawWaterDebugCircle(const float* centre, float radius, std::uint32_t colour, float z) {
    if (!centre || !ei.pd3dDevice) return;
    if (ei.eng) ei.eng->SetWorldDrawState();
    TVertexPosCol v[33];
    // 33 points, the last at a full turn back on the first, close the circle with 32 segments.
    for (int k = 0; k <= 32; ++k) {
        const float angle = static_cast<float>(k) * 6.2831855f / 32.0f;
        v[k] = {centre[0] + radius * std::cos(angle), centre[1] + radius * std::sin(angle), z, colour};
    }
    ei.pd3dDevice->DrawPrimitiveUP(D3DPT_LINESTRIP, 32, v, sizeof(TVertexPosCol));
}

// ---- what the sea's shaders share ----

void SetWaveMappingConstant(IDirect3DDevice9* dev) {
    const TWaterState& s = WaterState();
    const std::int32_t current = s.currentTarget.load();
    // The shader's world * scale + offset gives 0.5 at the current target's centre: with centre x
    // 100, world x 100 maps to 0.5.
    const float c25[4] = {0.5f - s.centres[current][0].load() * kWaveScale,
                          0.5f - s.centres[current][1].load() * kWaveScale, kWaveScale, kWaveScale};
    dev->SetVertexShaderConstantF(25, c25, 1);
}

void SetWaterValueConstants(IDirect3DDevice9* dev, const TWaterEnvironment& e, UINT pixelRegisters) {
    // Ordered, so swapped limits still give low at most high.
    const float fresnelLow = std::min(e.fresnelMin, e.fresnelMax) * 0.01f;
    const float fresnelHigh = std::max(e.fresnelMin, e.fresnelMax) * 0.01f;
    // One run of values: vertex c19 takes the first four, pixel c11..c14 start at the second; the last
    // pixel component lies past the values and is passed as 0.
    const float run[17] = {e.waveDensity * 0.00001f,
                           e.distortion * 0.001f,
                           fresnelLow,
                           fresnelHigh,
                           e.fresnelPower * 0.1f,
                           e.fresnelMul * 0.1f,
                           e.envPower * 0.01f,
                           e.envMul * 0.01f,
                           e.penavlnyPower * 0.01f,
                           e.penavlnyMul * 0.01f,
                           e.penalodePower * 0.01f,
                           e.penalodeMul1 * 0.01f,
                           e.penalodeMul2 * 0.001f,
                           e.depthShallow,
                           e.depthDeep,
                           e.depthContrast,
                           0.0f};
    dev->SetVertexShaderConstantF(19, run, 1);
    // Clamped to 4 registers so reads stay within the 17 values; a smaller pixelRegisters sends
    // fewer.
    dev->SetPixelShaderConstantF(11, run + 1, std::min<UINT>(pixelRegisters, 4));
}

IDirect3DBaseTexture9* CurrentWaveTexture() {
    const TWaterState& s = WaterState();
    // The newest field, written by the last RenderWaterWaves.
    const TRenderTarget* target = s.waveTargets[s.currentTarget.load()];
    return target ? target->texture.Get() : nullptr;
}

IDirect3DBaseTexture9* SeaFloorTexture() {
    const TRenderTarget* target = WaterState().seaFloorTexture;
    return target ? target->texture.Get() : nullptr;
}

// ---- the water node ----

CWaterNode::CWaterNode() {
    // The water casts no shadows, is left out of reflections and sorts at layer -1000.
    castsShadows = 0;
    inReflections = 0;
    layer = -1000;
}

std::int32_t CWaterNode::Render(std::int32_t pass, const TRenderQueueEntry* entry) {
    const TWaterFrameValues& values = gFrameValues;
    // Only the main pass draws, and only when the frame shows water.
    if (pass != 0 || !values.showWater) return 0;
    IDirect3DDevice9* dev = ei.pd3dDevice;
    // Needs a mesh with a material group whose buffers bind.
    if (!dev || !mesh || mesh->matgr.empty() || !mesh->BindBuffers(mesh->ib.Get())) return 0;
    CShaders* shaders = ShaderManager();
    if (shaders) shaders->SetFrameConstants(entry ? entry->random : random);

    // The depth texture is point-sampled on stage 4; linear filtering is restored after the draw.
    dev->SetTexture(4, ei.eng ? ei.eng->depthTexture.Get() : nullptr);
    for (D3DSAMPLERSTATETYPE filter : {D3DSAMP_MAGFILTER, D3DSAMP_MINFILTER, D3DSAMP_MIPFILTER})
        dev->SetSamplerState(4, filter, D3DTEXF_POINT);
    dev->SetTexture(5, CurrentWaveTexture());
    // A black border makes water outside the wave field read no waves.
    dev->SetSamplerState(5, D3DSAMP_ADDRESSU, D3DTADDRESS_BORDER);
    dev->SetSamplerState(5, D3DSAMP_ADDRESSV, D3DTADDRESS_BORDER);
    dev->SetSamplerState(5, D3DSAMP_BORDERCOLOR, 0);
    dev->SetTexture(6, SeaFloorTexture());

    const TMaterialGroup& group = mesh->matgr[0];
    const CShadowMaster* master = FrameShadowMaster();
    // The flag as the node was queued with: the main thread may change the node meanwhile.
    const bool receives = entry ? entry->Has(ENTRY_RECEIVES_SHADOWS) : receivesShadows != 0;
    const bool shadowed = receives && master && master->rendered;
    // The shader manager keeps the shadow-receiving variant at the next index.
    ApplyMaterial(group.material, group.shaderIndex + (shadowed ? 1 : 0));
    dev->SetTexture(3, ei.eng ? ei.eng->reflectionTarget.Get() : nullptr);

    const TWaterEnvironment& e = values.environment;
    SetWaterValueConstants(dev, e, 4);
    SetWaveMappingConstant(dev);
    const float t = static_cast<float>(values.time);
    const float c29[4] = {t, t * t, t * t * t, t * t * t * t};
    dev->SetVertexShaderConstantF(29, c29, 1);
    dev->SetPixelShaderConstantF(1, e.sunColor.data(), 1);
    dev->SetPixelShaderConstantF(2, e.ambientColor.data(), 1);
    const float c5[4] = {e.specularColor[0], e.specularColor[1], e.specularColor[2], e.specularPower};
    dev->SetPixelShaderConstantF(5, c5, 1);
    dev->SetPixelShaderConstantF(15, e.seaFloorShallow.data(), 1);
    dev->SetPixelShaderConstantF(16, e.seaFloorDeep.data(), 1);
    // Half a screen pixel; the max with 1 avoids a division by zero for a zero-sized screen.
    const float c17[4] = {0.5f / static_cast<float>(std::max(1, ei.screenWidth)),
                          0.5f / static_cast<float>(std::max(1, ei.screenHeight)), 0.0f, 0.0f};
    dev->SetPixelShaderConstantF(17, c17, 1);

    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, mesh->vertexCount, 0, mesh->faceCount);

    // Wrap addressing goes back on samplers 5 and 1, and stages 5 and 6 are unbound.
    for (DWORD sampler : {5u, 1u}) {
        dev->SetSamplerState(sampler, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
        dev->SetSamplerState(sampler, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    }
    dev->SetTexture(5, nullptr);
    dev->SetTexture(6, nullptr);
    for (D3DSAMPLERSTATETYPE filter : {D3DSAMP_MAGFILTER, D3DSAMP_MINFILTER, D3DSAMP_MIPFILTER})
        dev->SetSamplerState(4, filter, D3DTEXF_LINEAR);
    return 0;
}
