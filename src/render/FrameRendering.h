#pragma once

// The 3D part of a frame as one render command. The main thread fills it with the frame's pooled camera
// copies and copies of the shadow, wave, time and water state; on the render thread it draws waves,
// the shadow map, the reflection, the sea floor and the main camera, and leaves the frame view record
// that the later commands of the frame read. The present command frees that record.
//
// Camera references: the main loop hands over one pool reference per camera. The main camera's passes
// to the frame view record (freed by the present, the next frame's command or StopRenderThread); the
// shadow and reflection cameras' are given back by this command's destructor.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/d3d/D3DX9Math.h"
#include "render/RenderCommand.h"
#include "render/Water.h"
#include "scene/BoundingBox.h"

class CCamera;

// The process-wide camera into whose queues the particle drawing puts its nodes (render thread); each
// frame's command moves its entries into the main camera. Null: no particles are drawn.
extern CCamera* gParticleQueueCamera;

class CFrameRenderingData : public CRenderCommand {
public:
    CFrameRenderingData();
    // Gives back the shadow and reflection cameras' references, and the main camera's while it has not
    // passed to the frame view record.
    ~CFrameRenderingData() override;
    CFrameRenderingData(const CFrameRenderingData&) = delete;
    CFrameRenderingData& operator=(const CFrameRenderingData&) = delete;

    // Main thread: takes the cameras (one pool reference each; the reflection camera may be null) and
    // copies what the render thread will need; steps the water waves.
    void Fill(CCamera* main, CCamera* shadow, CCamera* reflection, bool levelMap);
    void Execute() override;

    TWaterWaveSnapshot waves;
    bool handedOver = false;
    CCamera* mainCamera = nullptr;
    CCamera* shadowCamera = nullptr;
    CCamera* reflectionCamera = nullptr;
    bool levelMap = false;
    // A copy of the shadow master's bounds, held in place (no allocation per frame); unused without them.
    CBoundingBox shadowBounds;
    bool hasShadowBounds = false;
    std::uint32_t frameNumber = 0;
    D3DXMATRIX shadowMatrix;
    D3DXMATRIX shadowMatrixT;
    double gameTime = 0.0;
    double gameTimeStep = 0.0;
    TWaterFrameValues water;
    // The global directional light at Fill; the main thread sets it each frame while this one draws.
    bool sunLight = false;
    float sunDiffuse[4] = {};
    float sunDirection[4] = {};
};

// Render thread: clears the reflection target and draws the reflected part of the reflection camera's
// queues into it, clipped at the water plane. Nothing when reflections are off or there is no target.
std::int32_t RenderReflection(CCamera* reflectionCamera);

// The folder of screenshots and the level map under the per-user folder.
std::filesystem::path ScreenshotFolder();
// The number the next screenshot takes: one more than the largest zelmShot_NNNN.tga in the folder, or 1.
std::int32_t NextScreenshotNumber(const std::filesystem::path& folder);
// Captures the back buffer into the next numbered screenshot; the capture's time does not count as game
// time. No frame path calls it.
void SaveScreenshot();
