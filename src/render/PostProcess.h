#pragma once

// The frame's full-screen post-processing pass with its half-size glow chain, the screen-space decal
// command, and the animators with which materials that read the scene depth receive it.
//
// Everything is made once on the main thread (InitPostProcess) and used by commands on the render
// thread. The main thread's values a pass needs (tint, desaturations, environment, flags, the main
// camera's matrix for decals) are copied into the command when it is queued.

#include <array>
#include <cstdint>

#include "platform/d3d/D3D9.h"
#include "platform/d3d/D3DX9Math.h"
#include "render/Material.h"
#include "render/RenderCommand.h"
#include "render/WorldValues.h"

struct TPreloadedTexture;
struct TRenderTarget;

// The module's state, for inspection by tests.
struct TPostProcessState {
    std::int32_t glowWidth = 0;
    std::int32_t glowHeight = 0;
    TRenderTarget* glowA = nullptr;
    TRenderTarget* glowB = nullptr;
    std::int32_t glowFinalMaterial = 0, glowStepMaterial = 0, glowFirstMaterial = 0;
    std::int32_t glowFinalShader = 0, glowStepShader = 0, glowFirstShader = 0;
    TRenderTarget* postTarget = nullptr;  // lives for the whole process
    std::int32_t postMaterial = -1;
    std::int32_t postShader = -1;
    std::int32_t glowPostShader = -1;
    bool initialised = false;
    std::int32_t decalMaterial = -1;
    std::int32_t decalShader = -1;
};
TPostProcessState& PostProcessState();

void InitGlowChain();
void ReleaseGlowChain();
void InitPostProcess();
void ReleasePostProcess();
void QueuePostProcess();

// What the pass reads of the game and the application, taken on the main thread.
struct TPostProcessValues {
    TPostProcessEnvironment environment;
    std::array<float, 3> tint{1, 1, 1};
    float desaturation = 0.0f;
    float desaturationDuringMenu = 0.0f;
    bool editorEnabled = false;
    bool fullScreenActive = true;
    // From the installed game and application (defaults where none is installed).
    static TPostProcessValues Capture();
};

class CPostProcessRenderCommand : public CRenderCommand {
public:
    explicit CPostProcessRenderCommand(const TPostProcessValues& v = TPostProcessValues::Capture()) : values(v) {}
    void Execute() override;
    TPostProcessValues values;
};

// The five glow passes; the target holding the result.
TRenderTarget* RunGlowChain(const TPostProcessEnvironment& environment);
// One pass into glow target A: the threshold pass with a source, else a blur along (a, b).
void RenderGlowPass(TRenderTarget* source, float a, float b, const TPostProcessEnvironment& environment);
void DrawScreenQuad(const D3DXVECTOR2& uvMax, const D3DXVECTOR2& uvMin, const D3DXVECTOR2& posMin,
                    const D3DXVECTOR2& posMax);
void SetupPostProcessFinal(float width, float height, bool glow, IDirect3DVertexDeclaration9* declaration);

// ---- decals ----

void DrawDecal(float x, float y, float z, float radius, float angle, float halfHeight, float red, float green,
               float blue, float alpha, TPreloadedTexture* texture);
void CreateDecalMaterial();
void ReleaseDecalMaterial();

class CDecalRenderCommand : public CRenderCommand {
public:
    // Takes a reference on the texture until the command dies; copies the main camera's view-projection.
    CDecalRenderCommand(float x, float y, float z, float radius, float angle, float halfHeight, float red, float green,
                        float blue, float alpha, TPreloadedTexture* texture);
    ~CDecalRenderCommand() override;
    CDecalRenderCommand(const CDecalRenderCommand&) = delete;
    CDecalRenderCommand& operator=(const CDecalRenderCommand&) = delete;
    void Execute() override;

    float x, y, z, radius, angle, halfHeight;
    float red, green, blue, alpha;
    TPreloadedTexture* texture;
    D3DXMATRIX mainViewProj;
    // The pixel rectangle of the last Execute: x0, y0, x1, y1.
    std::array<std::int32_t, 4> rect{0, 0, 0, 0};
};

class CPointLightDecalAnimator : public CMaterialAnim {
public:
    void Apply() override;
};

class CDepthSupportAnimator : public CMaterialAnim {
public:
    CDepthSupportAnimator(std::int32_t depthStage = 1, std::int32_t rayRegister = -1, std::int32_t texelRegister = 17,
                          std::int32_t eyeRegister = -1)
        : depthStage(depthStage), rayRegister(rayRegister), texelRegister(texelRegister), eyeRegister(eyeRegister) {}
    void Apply() override;

    std::int32_t depthStage;
    std::int32_t rayRegister;
    std::int32_t texelRegister;
    std::int32_t eyeRegister;
};
