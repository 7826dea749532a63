#pragma once

// The oriented bounding box that every scene node owns. It is kept twice: in the owner's local space
// as it was set, and in world space as it follows the owner's world matrix, so culling and overlap
// tests need no matrix work per test.

#include <cstdint>

#include "platform/d3d/D3DX9Math.h"

class CSceneNode;
class CCamera;
class CBoundingBox;

// The world part of an oriented box: what the overlap test reads (see CBoundingBox::Intersects).
struct TWorldBox {
    D3DXVECTOR3 centre{0, 0, 0};
    D3DXVECTOR3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};  // carry the owner's scale
    float halfExtents[3] = {0, 0, 0};

    static TWorldBox From(const CBoundingBox& box);
    // Sum of |n·axis_i|·halfExtent_i.
    float ProjectedRadius(const D3DXVECTOR3& n) const;
    // Separating-axis test; touching boxes overlap.
    static bool Intersect(const TWorldBox& a, const TWorldBox& b);
};

class CBoundingBox {
public:
    CBoundingBox();
    virtual ~CBoundingBox() = default;

    // Copies the local box (and init) from another box, keeps its own owner, then UpdateWorld.
    virtual void CopyFrom(const CBoundingBox& other);
    // 0 outside, 1 intersecting, 2 inside; 1 without a camera. Starts with the plane that rejected
    // the box last time.
    virtual std::uint8_t TestFrustum(const CCamera* camera);
    // colour 0 picks the colour of the last frustum result and adds the centre and axis markers.
    virtual void DrawDebug(D3DCOLOR colour);
    virtual void FitToPoints(const void* data, std::uint32_t count, std::uint32_t stride, std::uint32_t offset);
    // Ray (half-line from origin along direction) against the world box; a box never set accepts.
    virtual bool IntersectsSegment(float* unused, const D3DXVECTOR3& origin, const D3DXVECTOR3& direction) const;
    virtual float GetVolume() const;
    virtual std::uint8_t GetMinorAxesMask() const;
    virtual void ComputeFromCorners();
    virtual void ComputeCorners();
    virtual void UpdateWorld();

    // Note the argument order: maximum first.
    void SetFromMinMax(const D3DXVECTOR3& max, const D3DXVECTOR3& min);
    // Sets the local box and copies it unchanged to the world part (for geometry already in world space).
    void SetFromCentreAxes(const D3DXVECTOR3& extents, const D3DXVECTOR3& axisX, const D3DXVECTOR3& axisY,
                           const D3DXVECTOR3& axisZ, const D3DXVECTOR3& centre);
    void BakeWorldToLocal();
    // All world corners of other inside this box (bounds included), tested in this box's owner space.
    bool ContainsBox(const CBoundingBox& other) const;
    // Gap between the world box and the plane n·p + d = 0; 0 when the plane cuts the box.
    float DistanceToPlane(const D3DXVECTOR3& normal, float d) const;
    // Radius of the sphere around the world box.
    float TransformedVectorLength() const;

    // Projected radius of the world box on a direction: sum of |n·worldAxis_i|·halfExtent_i.
    float ProjectedRadius(const D3DXVECTOR3& n) const;

    // Whether two world boxes overlap (separating axes; touching boxes overlap).
    static bool Intersects(const CBoundingBox& a, const CBoundingBox& b);

    D3DXVECTOR3 corners[8];  // corner i: x max when bit 2 is set, y max on bit 1, z max on bit 0
    D3DXVECTOR3 centre;
    D3DXVECTOR3 axes[3];
    D3DXVECTOR3 worldCorners[8];
    D3DXVECTOR3 worldCentre;
    D3DXVECTOR3 worldAxes[3];  // carry the owner's scale after UpdateWorld
    float halfExtents[3];      // local units
    CSceneNode* owner;
    bool init;
    std::int8_t lastResult;
    std::int8_t lastPlane;
};
