#pragma once

// The engine interface record: the one global through which every part of the program reaches the
// engine, the device and the shared render services. The main thread writes it between frames and the
// render thread reads it; the render-command queue of the application frame orders the two.

#include <cstdint>
#include <vector>

#include "core/Timer.h"
#include "platform/d3d/D3D9.h"
#include "platform/d3d/D3DX9Math.h"
#include "platform/windows/ComPtr.h"
#include "scene/BoundingBox.h"
#include "scene/ObjGroup.h"

class CEngine3D;
class CCamera;
class CDirLoader;
class CSceneNode;
class IMaterialManager;
class IShaders;
class IShadowMaster;
struct TLight;
struct TRenderQueueEntry;

// The render side's record of the frame being drawn; its camera is the camera of the current pass.
struct TFrameRecord {
    TFrameRecord() {
        D3DXMatrixIdentity(&matrices[0]);
        D3DXMatrixIdentity(&matrices[1]);
    }

    std::uint32_t frameNumber = 0;
    // The camera of the pass being drawn; each pass points it at its own camera.
    CCamera* camera = nullptr;
    // The camera whose pool reference the record holds (the frame's main camera), released with the
    // record whatever `camera` points at by then.
    CCamera* heldCamera = nullptr;
    D3DXMATRIX matrices[2];
    CBoundingBox shadowBounds;  // chooses the shadow-receiving technique variant
    // The global directional light as the main thread left it when it queued the frame: diffuse
    // (r, g, b, 0) and direction (x, y, z, 0). Without `sunLight` the engine had no such light.
    bool sunLight = false;
    float sunDiffuse[4] = {};
    float sunDirection[4] = {};
};

using CCameraGroup = CObjGroup<CCamera, CObjGroupRefCountStrategyVoid>;

struct EngInterface {
    EngInterface();

    // Fills screenWidth, screenHeight and caps from the device: the first time, or again when forced,
    // or when the display mode could not be read last time.
    void QueryDevice(bool force);

    D3DCOLOR clearColour = 0;
    CEngine3D* eng = nullptr;
    CDirLoader* dirLoader = nullptr;
    IDirect3DDevice9* pd3dDevice = nullptr;
    IDirect3D9* d3d = nullptr;
    D3DXMATRIX parentMatrix;
    CCamera* mainCamera = nullptr;
    std::vector<CCamera*> cams;
    TFrameRecord* frameData = nullptr;
    double renderTime = 0;
    double renderTimeDelta = 0;
    CSceneNode* drawNode = nullptr;
    // The queued entry drawNode is drawn from (render thread): what the frame copied of the node, which the
    // main thread may be rewriting meanwhile. Null where the draw has no entry.
    const TRenderQueueEntry* drawEntry = nullptr;
    IMaterialManager* mats = nullptr;
    CCameraGroup* cameraGroup = nullptr;
    CObjGroup<TLight, CObjGroupRefCountStrategy>* lightGroup = nullptr;
    IShaders* shaders = nullptr;
    CCameraGroup* extraCameraGroup = nullptr;
    IShadowMaster* shadowMaster = nullptr;
    CTimer gameTimer;
    double gameTime = 0;
    double gameTimeDelta = 0;
    std::uint32_t frameNumber = 0;
    CTimer realTimer;
    double realTime = 0;
    double realTimeDelta = 0;
    std::int32_t screenWidth = 100;
    std::int32_t screenHeight = 100;
    D3DCOLOR fogColour = 0x80808080u;
    float fogStart = 40.0f;
    float fogEnd = 4000.0f;
    std::int32_t reflectionsOff = 0;
    std::int32_t shadowsOff = 0;
    std::int32_t showTextureSizes = 0;
    std::int32_t showShadowMap = 0;
    D3DCAPS9 caps{};
    std::int32_t hwShadowMapSupport = 0;
    // Hardware shadow maps switched off (when supported).
    std::int32_t hwShadows = 0;
    // World units per shadow texel at map size 1024; the main loop sets it from the camera distance.
    float shadowScale = 3.0f;
    // Added to the map depth in the shadow texture matrix.
    float shadowBias = -0.01f;
    // The main loop's GPU wait ring: event queries (empty slots null) and the slot the next one goes in.
    static constexpr std::int32_t kQueryRingSize = 10;
    ComPtr<IDirect3DQuery9> queries[kQueryRingSize];
    std::int32_t currentQuery = 0;
};

extern EngInterface ei;
