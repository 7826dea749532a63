#pragma once

// The sea: the water node, the wave height field and the sea floor.
//
// The wave height field lives in three rotating 1024×1024 render targets covering 2304×2304 world units
// around a centre that follows the game camera's target. Thirty times a second the main thread collects
// wave sources (ships, wave-source objects, skimming projectiles, raindrops) as small screen-space
// primitives into one of ten slots of three fixed stores; the render thread propagates the field from the
// two previous targets and stamps the primitives of the slot its frame names. The sea floor is a second
// pass of the main camera's opaque queue into a 512×512 target, clipped to what lies below z = 10.
//
// Threads: UpdateWaterWaves runs on the main thread and writes a slot; the render thread reads only the
// slot its snapshot names. The queue lets the main thread run at most two frames ahead, so a slot is
// rewritten ten updates later, long after the frame that drew it. The wave centres, the current target
// and the initialised flag are the render thread's, read (and the flag cleared) by the main thread: they
// are atomics, and a one-frame mismatch only shifts the stamps of that step.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/d3d/D3D9.h"
#include "platform/windows/ComPtr.h"
#include "render/WorldValues.h"
#include "scene/MeshNode.h"
#include "scene/RenderQueue.h"

class CCamera;
struct TPreloadedTexture;
struct TRenderTarget;

// A world point (x, y) lies at u = 0.5 + (x - cx)/2304, v = 0.5 + (y - cy)/2304 of the wave field.
inline constexpr float kWaveWorldSize = 2304.0f;
inline constexpr float kWaveScale = 0.00043402778f;  // 1/2304
inline constexpr std::int32_t kWaveTargetSize = 1024;
inline constexpr std::int32_t kWaveSlots = 10;
inline constexpr std::int32_t kWaveTriangleSlot = 3000;  // vertices per slot
inline constexpr std::int32_t kWaveLineSlot = 2000;
inline constexpr std::int32_t kWaveQuadSlot = 3000;
inline constexpr std::int32_t kSeaFloorSize = 512;

// Triangles and lines: x, y in target pixels, z 0, colour.
struct TWaveImpulseVertex {
    float x, y, z;
    std::uint32_t colour;
};
static_assert(sizeof(TWaveImpulseVertex) == 16);

// Quads (two triangles each), textured with the circle stamp.
struct TWaveStampVertex {
    float x, y, z;
    std::uint32_t colour;
    float u, v;
};
static_assert(sizeof(TWaveStampVertex) == 24);

// The full-screen propagation quad: texture set 0 reads the previous target, set 1 the one before.
struct TWavePropagationVertex {
    float x, y, z;
    float u0, v0;
    float u1, v1;
};
static_assert(sizeof(TWavePropagationVertex) == 28);

// One frame's wave step, made on the main thread and copied into the frame's command. The pointers name
// the slot written by that step; counts are vertices.
struct TWaterWaveSnapshot {
    bool valid = false;  // the frame stepped the simulation
    float centreX = 0.0f;
    float centreY = 0.0f;
    const TWaveImpulseVertex* triangles = nullptr;
    std::int32_t triangleCount = 0;
    const TWaveImpulseVertex* lines = nullptr;
    std::int32_t lineCount = 0;
    const TWaveStampVertex* quads = nullptr;
    std::int32_t quadCount = 0;
};

// What the water node reads of the game and the application, copied by the frame's command on the main
// thread and handed to the render thread with it.
struct TWaterFrameValues {
    static TWaterFrameValues Capture();

    TWaterEnvironment environment;
    TMaterialAndShader tideMaterial;
    bool showWater = true;
    double time = 0.0;  // seconds of the real-time clock; the shader animates with its powers
};

// The module's state, one for the whole run.
struct TWaterState {
    TWaterState();

    TRenderTarget* seaFloorTexture = nullptr;
    TPreloadedTexture* circleTexture = nullptr;
    // The opaque entries of the sea-floor pass; grows with the queue it is filled from.
    std::vector<TRenderQueueEntry> seaFloorEntries;
    std::int32_t seaFloorCount = 0;

    // Written by the render thread, read by the main thread (see the file comment).
    std::atomic<bool> targetsInitialised{false};
    std::atomic<std::int32_t> currentTarget{0};
    std::atomic<float> centres[3][2];

    std::int32_t waveMaterial = 0;
    std::int32_t waveShader = 0;
    TRenderTarget* waveTargets[3] = {nullptr, nullptr, nullptr};

    // Main thread.
    float countdown = 0.0f;
    std::int32_t updateSlot = -1;
    std::unique_ptr<TWaveImpulseVertex[]> triangles;  // kWaveSlots * kWaveTriangleSlot
    std::unique_ptr<TWaveImpulseVertex[]> lines;      // kWaveSlots * kWaveLineSlot
    std::unique_ptr<TWaveStampVertex[]> quads;        // kWaveSlots * kWaveQuadSlot
    std::int32_t triangleCount = 0, triangleBase = 0;
    std::int32_t lineCount = 0, lineBase = 0;
    std::int32_t quadCount = 0, quadBase = 0;

    ComPtr<IDirect3DVertexDeclaration9> vdPosTex2;
};

TWaterState& WaterState();
// Puts the module back to its state at program load (tests; no device objects may be alive).
void ResetWaterState();

// Renderer start, main thread: the three wave targets, the wave material and shader, the propagation
// declaration and the circle stamp.
void InitWaterWaves();
// Renderer start, main thread: the sea-floor target.
void CreateWaterRenderTarget();
// Shutdown, main thread: everything InitWaterWaves made; nothing when the wave material is 0. The
// sea-floor target is the application's to release.
void ReleaseWaterWaves();
void ReleaseWaterRenderTarget();
// Marks the wave targets uninitialised: the next rendered step clears them (mission load, the game's
// ClearWaterWaves).
void ClearWaterWaves();

// Render thread: the values the water node draws the frame with.
void SetWaterFrameValues(const TWaterFrameValues& values);
const TWaterFrameValues& WaterFrameValues();

// Main thread, once per frame: steps the sources at 30 Hz and returns what the frame must stamp.
TWaterWaveSnapshot UpdateWaterWaves(float timeStep);
// Append to the current slot of their store; full stores drop the primitive.
void AddWaveTriangle(float x, float y, float height, float halfWidth);
void AddWaveQuad(float x, float y, float halfSize);
void AddWaveLine(float x0, float y0, float x1, float y1);

// Render thread.
void RenderWaterWaves(const TWaterWaveSnapshot& snapshot);
void PropagateWaterWaves();
// Draws the main camera's entries that reach below the water line into the sea-floor target and takes
// the wholly submerged ones out of the camera's opaque queue.
void RenderSeaFloor(CCamera* camera);
// A 33-point world-space circle (no caller in the frame paths).
void DrawWaterDebugCircle(const float* centre, float radius, std::uint32_t colour, float z);

// Render thread, for the shaders that read the wave field: vertex c25 = the wave mapping of the current
// target, (0.5 - cx/2304, 0.5 - cy/2304, 1/2304, 1/2304).
void SetWaveMappingConstant(IDirect3DDevice9* dev);
// Render thread: the level's water values as one run, vertex c19 taking the first four and pixel c11
// onwards `pixelRegisters` registers from the second (the water sets c11..c14, the lights c11..c13).
void SetWaterValueConstants(IDirect3DDevice9* dev, const TWaterEnvironment& e, UINT pixelRegisters);
// The current wave target's and the sea floor's device textures (null when missing).
IDirect3DBaseTexture9* CurrentWaveTexture();
IDirect3DBaseTexture9* SeaFloorTexture();

// The sea mesh, drawn only in the main pass with the water shader.
class CWaterNode : public CMeshStaticNode {
public:
    CWaterNode();
    CSceneNode* CreateInstance() const override { return new CWaterNode(); }
    std::string GetTypeName() const override { return "WATER_NODE"; }
    std::int32_t Render(std::int32_t pass, const TRenderQueueEntry* entry) override;
};
