#pragma once

// Cameras: the matrices of one point of view in the forms the shaders take, the six frustum planes that
// boxes are culled against, an optional node filter, the two render queues that culling fills and the
// pool reference count of the main loop's camera pool.
//
// The world is right-handed with Z up; view space is the device's left-handed space (x right, y up,
// z forward), so a view matrix holds right, up and forward as its first three columns.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/d3d/D3DX9Math.h"
#include "platform/windows/ComPtr.h"
#include "scene/DataChunk.h"
#include "scene/RenderQueue.h"

class CBoundingBox;
class CByteReader;
class CControler;
class CSceneNode;

// Decides which nodes a camera cares about (shadow casters, reflected nodes).
class CNodeEvaluatorForCamera {
public:
    virtual ~CNodeEvaluatorForCamera() = default;
    virtual bool Accepts(const CSceneNode* node) const = 0;
    virtual CNodeEvaluatorForCamera* CreateInstance() const = 0;
};

class CShadowEvaluator : public CNodeEvaluatorForCamera {
public:
    bool Accepts(const CSceneNode* node) const override;
    CNodeEvaluatorForCamera* CreateInstance() const override { return new CShadowEvaluator(); }
};

class CReflectionEvaluator : public CNodeEvaluatorForCamera {
public:
    bool Accepts(const CSceneNode* node) const override;
    CNodeEvaluatorForCamera* CreateInstance() const override { return new CReflectionEvaluator(); }
};

// Tangents of the half fields of view at distance 1, shared by every camera.
extern float gViewTangentVertical;
extern float gViewTangentHorizontal;
// Transparent entries sort by the world height of their node instead of view depth.
extern bool gPivotSortTransparent;
// Queue length above which the transparent queue is listed to the log; doubles each time.
extern std::int32_t gTransparentWarningThreshold;

// Half angle a is the horizontal half angle: horizontal tangent tan(a), vertical h·tan(a)/w.
void SetViewTangentsFromVertical(float halfAngle, std::int32_t width, std::int32_t height);
// Half angle a is the vertical half angle: vertical tangent tan(a), horizontal w·tan(a)/h.
void SetViewTangentsFromHorizontal(std::int32_t width, std::int32_t height, float halfAngle);

class CCamera {
public:
    // The capacities a queue takes when its first entry comes; until then it holds none.
    static constexpr std::int32_t kInitialQueueSize = 600;
    static constexpr std::int32_t kInitialTQueueSize = 200;

    CCamera();
    virtual ~CCamera();
    CCamera(const CCamera&) = delete;
    CCamera& operator=(const CCamera&) = delete;

    virtual CCamera* CreateInstance() const { return new CCamera(); }
    // Copies the view into target (a new camera of CreateInstance's class when null); returns it.
    virtual CCamera* Clone(CCamera* target) const;
    virtual std::int32_t GetType() const { return 0; }
    // Reads a camera record (the reader spans the rest of the file); bytes read, -1 when corrupt.
    virtual std::int32_t LoadFromChunk(CByteReader& /*record*/) { return 0; }
    virtual void SetAnimationTime(float /*t*/) {}
    virtual void Update();
    virtual void UpdateAll();
    virtual D3DXVECTOR3 GetRight() const { return {view._11, view._21, view._31}; }
    virtual D3DXVECTOR3 GetForward() const { return {view._13, view._23, view._33}; }
    virtual D3DXVECTOR3 GetUp() const { return {view._12, view._22, view._32}; }
    virtual void Mirror() {}
    virtual void BuildProjection();
    virtual void BuildView();

    void SetFocalDistance(float d);
    void SetFocalDistanceY(float d);
    void SetFocalDistanceX(float d);
    void SetClipPlanes(float nearValue, float farValue) {
        nearPlane = nearValue;
        farPlane = farValue;
    }
    // The six planes of the sub-frustum through the screen rectangle (x0, y0)-(x1, y1) in -1..1.
    void BuildRectFrustum(float x0, float y0, float x1, float y1);
    void BuildFullFrustum() { BuildRectFrustum(1, 1, -1, -1); }
    // viewProj, its transpose and the full frustum from the current view and projection.
    void UpdateMatrices();
    // World direction (not normalised) through a screen point in -1..1, y down.
    D3DXVECTOR3 GetPickRay(float sx, float sy) const;
    D3DXVECTOR3 ProjectPoint(const D3DXVECTOR3& p) const;
    float GetViewDepth(const D3DXVECTOR3& p) const {
        return p.x * view._13 + p.y * view._23 + p.z * view._33 + view._43;
    }
    D3DXVECTOR3 GetPosition() const { return {invView._41, invView._42, invView._43}; }

    void AddPoolRef() { poolRefs.fetch_add(1); }
    void ReleasePoolRef();
    std::int32_t GetPoolRefs() const { return poolRefs.load(); }

    // forcedBBoxVisibility > 0 when it is non-zero; else true for a null box; else the frustum test.
    static bool IsBoxVisible(CBoundingBox* box, CCamera* camera);

    void DrawFrustumLines();
    void DrawAxes(float length);

    // --- Render queues --------------------------------------------------------------------------------
    void ResizeQueues(std::int32_t opaqueCapacity, std::int32_t transparentCapacity);
    void QueueNode(CSceneNode* node, float depth);
    void QueueNodeByDepth(CSceneNode* node, const D3DXVECTOR3& point);
    // Render-thread append of a copy of an entry (render-side cameras); the entry's per-frame copies
    // are copied into this camera's arena.
    void AddRenderEntry(const TRenderQueueEntry& source, bool transparentQueue);
    // Empties both queues and the arena of their per-frame copies (culling a new frame into the camera).
    void ClearQueues();

    D3DXMATRIX viewProj;
    D3DXMATRIX viewProjT;
    D3DXMATRIX view;
    D3DXMATRIX projection;
    D3DXMATRIX invView;
    D3DXMATRIX invViewT;
    D3DXMATRIX viewRay;
    // Raised on the main thread, lowered where frame commands are deleted (possibly the render thread).
    std::atomic<std::int32_t> poolRefs{0};
    std::int32_t id;
    std::int32_t idleFrames = 0;
    // Its queues grow on the render thread: the particle queue camera always, a frame's main camera from
    // the frame command's fill until its pool reference comes back. Other cameras grow off it.
    bool renderSide = false;
    std::vector<TRenderQueueEntry> renderQueue;  // size() is the capacity
    std::vector<TRenderQueueEntry> renderTQueue;
    std::int32_t renderQueueSize = 0;
    std::int32_t renderQueueNum = 0;
    std::int32_t renderTQueueSize = 0;
    std::int32_t renderTQueueNum = 0;
    // The per-frame copies that the queued entries point at (see RenderQueue.h).
    CRenderArena arena;
    std::int32_t forcedBBoxVisibility = 0;
    std::unique_ptr<CNodeEvaluatorForCamera> evaluator;
    float fovY = 0.0f;
    float fovX = 0.0f;
    float farPlane = 5000.0f;
    float nearPlane = 10.0f;
    std::vector<TDataChunk> dataChunks;
    std::string name;
    float parallelHalfWidth = 1.0f;
    float parallelHalfHeight = 1.0f;
    float focalDistanceY = 0.0f;
    float focalDistanceX = 0.0f;
    float focalDistance = 0.0f;
    // Unit normals pointing into the frustum: p is inside plane i when normals[i]·p + distances[i] >= 0.
    D3DXVECTOR3 frustumNormals[6];
    float frustumDistances[6];

private:
    void FillEntry(TRenderQueueEntry& slot, CSceneNode* node, float depth);
};

// The camera of scene files: placed by its axes and position, animated by a controller.
class CCameraDescent : public CCamera {
public:
    // Both out of line: the controller's holder needs the complete controller type.
    CCameraDescent();
    ~CCameraDescent() override;

    CCamera* CreateInstance() const override { return new CCameraDescent(); }
    CCamera* Clone(CCamera* target) const override;
    std::int32_t GetType() const override { return 1; }
    std::int32_t LoadFromChunk(CByteReader& record) override;
    void SetAnimationTime(float t) override;
    void UpdateAll() override;
    D3DXVECTOR3 GetRight() const override { return right; }
    D3DXVECTOR3 GetForward() const override { return forward; }
    D3DXVECTOR3 GetUp() const override { return up; }
    // Mirror in the plane z = 0.
    void Mirror() override;
    void BuildView() override;

    // right = row 1, up = row 2, forward = minus row 3 of the quaternion's rotation matrix.
    void SetRotation(const D3DXQUATERNION& q);
    void GetRotation(D3DXQUATERNION& out) const;
    void SetPosition(const D3DXVECTOR3& p) { position = p; }
    void MoveLocal(float forwardAmount, float upAmount, float rightAmount);
    void CopyPoseFrom(const CCameraDescent& other);
    void ResetPose();

    ComPtr<CControler> controller;  // shared
    D3DXVECTOR3 position{0, 0, 0};
    D3DXVECTOR3 right{1, 0, 0};
    D3DXVECTOR3 forward{0, 1, 0};
    D3DXVECTOR3 up{0, 0, 1};
    float offsetAngles[3] = {0, 0, 0};  // about Y, about Z, about X
};

// The look-at camera.
class CCameraTarget : public CCamera {
public:
    CCamera* CreateInstance() const override { return new CCameraTarget(); }
    CCamera* Clone(CCamera* target) const override;
    std::int32_t GetType() const override { return 2; }
    void Mirror() override {
        eye.z = -eye.z;
        target.z = -target.z;
    }
    void BuildView() override;

    D3DXVECTOR3 eye{100, 0, 0};
    D3DXVECTOR3 target{0, 0, 0};
    float roll = 0.0f;
    D3DXVECTOR3 upVector{0, 0, 1};
};

// The orthographic look-at camera. Its CreateInstance, and so its clones, give plain look-at cameras.
class CCameraParalell : public CCameraTarget {
public:
    std::int32_t GetType() const override { return 3; }
    void BuildProjection() override;
};

// The camera's reflection in the water plane: axes, position, fields of view and planes of the source,
// mirrored, updated, with the full frustum. Nothing for a null source.
void SyncFromCamera(const CCamera* source, CCameraDescent* reflection);
