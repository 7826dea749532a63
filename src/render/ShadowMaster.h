#pragma once

// The sun's shadow map. The shadow master owns the map, an orthographic light camera that follows a
// focus point on the sea, the matrix that takes world positions into the map, and the "shadow" material
// with the shader variants casters draw themselves into the map with.
//
// The main thread fits the camera every frame; the render thread renders the casters that the frame's
// clone of that camera queued and binds the map to sampler 7 for the receivers. The render thread reads
// the matrices and bounds only through the frame record's copies, so the next fit may change them freely.

#include <cstdint>
#include <string>

#include "platform/d3d/D3D9.h"
#include "platform/d3d/D3DX9Math.h"
#include "scene/Camera.h"
#include "scene/RenderServices.h"

class CBoundingBox;
class CSceneNode;
struct TPreloadedTexture;
struct TRenderTarget;

// The light camera: orthographic, its view sheared along the light so that its x and y axes stay
// horizontal and every map texel covers the same area of the sea.
class CCameraShadow : public CCameraParalell {
public:
    CCamera* CreateInstance() const override { return new CCameraShadow(); }
    CCamera* Clone(CCamera* target) const override;
    // Divides the light direction by its z and stores it back; the camera-to-world matrix has the rows
    // (1,0,0), (0,1,0), (-dx/dz, -dy/dz, -1) and the position.
    void BuildView() override;

    D3DXVECTOR3 lightDirection{0, 0, -1};
};

// The base of the shadow masters: the map size and the values receivers and the shader manager read.
// The operations are pure: the frame code calls them through this base, and a master that left one out
// must not build as one that silently draws no shadows.
class CShadowMaster {
public:
    explicit CShadowMaster(std::int32_t size = 1024) : mapSize(size) {}
    virtual ~CShadowMaster() = default;
    CShadowMaster(const CShadowMaster&) = delete;
    CShadowMaster& operator=(const CShadowMaster&) = delete;

    virtual HRESULT Create() = 0;
    virtual HRESULT UnCreate() = 0;
    virtual CCamera* FitShadowCamera(CCamera* mainCamera, float x, float y, float z) = 0;
    virtual HRESULT Idle(std::int32_t value) = 0;
    virtual HRESULT RenderShadowMap(CCamera* shadowCamera) = 0;
    virtual void DrawDebugView() = 0;
    virtual HRESULT BindShadowMap() = 0;

    std::string name = "shadowMaster";
    // Width and height of the map in texels; shaders receive it as SHADOWMAP_SIZE.
    std::int32_t mapSize;
    CBoundingBox* shadowBounds = nullptr;
    float shadowDistance = 500.0f;
    // 1 while the frame being drawn has a valid map (render thread).
    std::int32_t rendered = 0;
    // (light direction, 0): vertex constant c14 of every shader.
    D3DXVECTOR4 lightVector{0, 0, -1, 0};
};

class CRkShadowMaster : public CShadowMaster, public IShadowMaster {
public:
    static constexpr std::uint32_t kCasterFlags[5] = {0, 1, 0x400, 0x401, 0x80};

    explicit CRkShadowMaster(std::int32_t size);
    ~CRkShadowMaster() override;

    HRESULT Create() override;
    HRESULT UnCreate() override;
    CCamera* FitShadowCamera(CCamera* mainCamera, float x, float y, float z) override;
    // Nothing calls it and there is nothing to do between frames: the map lives until UnCreate.
    HRESULT Idle(std::int32_t /*value*/) override { return S_OK; }
    HRESULT RenderShadowMap(CCamera* shadowCamera) override;
    void DrawDebugView() override;
    HRESULT BindShadowMap() override;

    // What the engine core asks of it.
    void ResetCounter() override { counter = 0; }
    bool IsEnabled() const override { return rendered != 0; }
    std::int32_t GetMaterial() const override { return shadowMaterial; }
    std::int32_t GetTechnique(std::int32_t which) const override {
        return which >= 0 && which < 5 ? shaders[which] : 0;
    }

    // 1 no hardware shadow maps, 2 hardware shadow maps, 3 supported but switched off.
    static std::int32_t CurrentMode();

    std::int32_t shadowMaterial = 0;
    // Shader indices of "shadowShader" by IShadowMaster technique: plain, alpha-tested, grouped, grouped
    // alpha-tested, skinned.
    std::int32_t shaders[5] = {0, 0, 0, 0, 0};
    D3DXVECTOR3 lightDirection{0, 0, -1};
    D3DXMATRIX shadowMatrix;
    D3DXMATRIX shadowMatrixT;
    std::int32_t mode = 0;
    std::int32_t previousMode = 0;
    std::int32_t notCreated = 1;
    std::int32_t counter = 0;
    TRenderTarget* colourTarget = nullptr;
    TPreloadedTexture* depthTexture = nullptr;
    CCameraShadow camera;

private:
    // The depth texture and colour target of Create; fails when the colour target has no texture.
    HRESULT CreateTargets();

    CSceneNode* boundsOwner = nullptr;
};

// The point where the 2D lines through a, b and through c, d cross (no caller in the frame paths).
D3DXVECTOR2 IntersectLines2D(const D3DXVECTOR2& a, const D3DXVECTOR2& b, const D3DXVECTOR2& c, const D3DXVECTOR2& d);
// The 3 x 3 projective transform that takes the unit square's corners (0, 0), (1, 0), (1, 1), (0, 1) to
// the four points in that order, for row vectors: (u, v, 1) x m = (X, Y, W) and the point is (X/W, Y/W),
// with m[2][2] = 1. Built from where the quadrilateral's diagonals cross, the square's centre's image.
// False, and m the identity, when the four points make no such transform (diagonals that do not cross
// inside both of them, points that coincide or lie on one line, values that are not finite).
bool BuildProjectiveTransform2D(const D3DXVECTOR2 (&corners)[4], float (&m)[3][3]);
