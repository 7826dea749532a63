/*
 * Keeps an oriented box in two forms, local to its owner node and in world space, and answers
 * culling, ray, containment, plane-distance and overlap queries, mostly on the world form. Setting
 * a box writes the eight local corners and marks it initialised. It then derives centre, unit axes
 * and half extents from those corners and fills the world form; UpdateWorld refreshes that form
 * from the owner's world matrix after the owner moves. Corner i takes the maximum x on bit 4, y on
 * bit 2 and z on bit 1, so a box set from bounds has its minimum at corner 0 and its maximum at
 * corner 7. World axes taken from the owner's matrix carry its scale, while half extents stay
 * local, so world radii are products of the two.
 */
#include "scene/BoundingBox.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "core/Check.h"
#include "scene/Camera.h"
#include "scene/DebugDraw.h"
#include "scene/EngInterface.h"
#include "scene/Engine3D.h"
#include "scene/EngMath.h"
#include "scene/SceneNode.h"

namespace {

// Corner i takes the maximum side of x on bit 2, of y on bit 1, of z on bit 0.
constexpr float Sign(int corner, int bit) { return (corner & bit) ? 1.0f : -1.0f; }

// Runs a trivial-level check on init; callers return early when it fails, so nothing below them
// runs on a box that was never set.
bool CheckInit(const bool& init, const char* failureText) {
    return CCheck<bool>(REPORT_TRIVIAL, &init, failureText).Ok();
}

// Unit edge directions of a corner set, with the fallbacks for edges of length 0: the unit axis first,
// then, in the order X, Y, Z, the normalised cross product of the other two.
void AxesFromCorners(const D3DXVECTOR3 (&c)[8], D3DXVECTOR3 (&axes)[3], float (&lengths)[3]) {
    // Edge x runs from corner 0 to corner 4, y to corner 2 and z to corner 1, per the corner bits;
    // their lengths are full spans, which callers halve.
    const D3DXVECTOR3 edges[3] = {c[4] - c[0], c[2] - c[0], c[1] - c[0]};
    const D3DXVECTOR3 units[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    bool degenerate[3];
    for (int i = 0; i < 3; ++i) {
        lengths[i] = Length(edges[i]);
        degenerate[i] = lengths[i] == 0.0f;
        axes[i] = degenerate[i] ? units[i] : edges[i] / lengths[i];
    }
    // Fallbacks run after the first loop so each cross product sees the axes already settled; for
    // a flat box with z length 0, z becomes X cross Y, the unit z.
    for (int i = 0; i < 3; ++i) {
        if (!degenerate[i]) continue;
        D3DXVECTOR3 cross = Cross(axes[(i + 1) % 3], axes[(i + 2) % 3]);
        D3DXVec3Normalize(&axes[i], &cross);
    }
}

// The centre is the average of the eight corners, since opposite corners pair off around it.
D3DXVECTOR3 Mean(const D3DXVECTOR3 (&c)[8]) {
    D3DXVECTOR3 sum(0, 0, 0);
    for (const auto& p : c) sum += p;
    return sum * 0.125f;
}

}  // namespace

CBoundingBox::CBoundingBox() : owner(nullptr), init(false), lastResult(0), lastPlane(0) {
    for (auto& c : worldCorners) c = D3DXVECTOR3(0, 0, 0);
    worldCentre = D3DXVECTOR3(0, 0, 0);
    for (auto& a : worldAxes) a = D3DXVECTOR3(0, 0, 0);
    // The local part is meaningless until the box is set; zeros keep copies of it defined.
    for (auto& c : corners) c = D3DXVECTOR3(0, 0, 0);
    centre = D3DXVECTOR3(0, 0, 0);
    for (auto& a : axes) a = D3DXVECTOR3(0, 0, 0);
    for (float& h : halfExtents) h = 0.0f;
}

// Copies only the local shape and init, keeping this box's own owner, then rebuilds the world form
// through that owner's matrix.
void CBoundingBox::CopyFrom(const CBoundingBox& other) {
    init = other.init;
    std::memcpy(corners, other.corners, sizeof corners);
    std::memcpy(axes, other.axes, sizeof axes);
    std::memcpy(halfExtents, other.halfExtents, sizeof halfExtents);
    centre = other.centre;
    UpdateWorld();
}

// Half the width of the world box measured along n; an axis-aligned box with half extents 1, 2, 3
// gives 2 for n along y.
float CBoundingBox::ProjectedRadius(const D3DXVECTOR3& n) const {
    return std::fabs(Dot(n, worldAxes[0])) * halfExtents[0] + std::fabs(Dot(n, worldAxes[1])) * halfExtents[1] +
           std::fabs(Dot(n, worldAxes[2])) * halfExtents[2];
}

std::uint8_t CBoundingBox::TestFrustum(const CCamera* camera) {
    if (!camera) return 1;
    // Results: 2 while the whole box is on the positive side of every plane, 1 once a plane cuts
    // it, 0 as soon as one plane has it fully behind.
    lastResult = 2;
    int plane = lastPlane;
    // Starts at the remembered plane and wraps round, so all six planes are still tried.
    for (int k = 0; k < 6; ++k, plane = (plane + 1) % 6) {
        const D3DXVECTOR3& n = camera->frustumNormals[plane];
        const float r = ProjectedRadius(n);
        // Signed distance of the centre from the plane: with r of 2, an s of -3 rejects the box
        // and an s of 1 marks it as cut.
        const float s = Dot(n, worldCentre) + camera->frustumDistances[plane];
        if (s < -r) {
            // Remembered so that a box that stays outside is rejected by its first test next time.
            lastPlane = static_cast<std::int8_t>(plane);
            lastResult = 0;
            return 0;
        }
        if (s < r) lastResult = 1;
    }
    return static_cast<std::uint8_t>(lastResult);
}

void CBoundingBox::FitToPoints(const void* data, std::uint32_t count, std::uint32_t stride, std::uint32_t offset) {
    // No points leave nothing to enclose: the fit would otherwise produce an inside-out box of
    // infinite size.
    if (!data || count == 0) return;
    D3DXVECTOR3 lo(FLT_MAX, FLT_MAX, FLT_MAX);
    D3DXVECTOR3 hi(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    // Each point is three floats at offset bytes into its stride-sized record, so positions can be
    // read straight from interleaved vertex data.
    const auto* bytes = static_cast<const unsigned char*>(data) + offset;
    for (std::uint32_t k = 0; k < count; ++k) {
        float p[3];
        std::memcpy(p, bytes + static_cast<std::size_t>(k) * stride, sizeof p);  // vertex data may be unaligned
        const D3DXVECTOR3 v(p[0], p[1], p[2]);
        MinInPlace(lo, v);
        MaxInPlace(hi, v);
    }
    // Argument order is maximum first, as SetFromMinMax takes it.
    SetFromMinMax(hi, lo);
}

bool CBoundingBox::IntersectsSegment(float*, const D3DXVECTOR3& origin, const D3DXVECTOR3& direction) const {
    // An unset box never rejects, so callers fall through to their finer test.
    if (!init) return true;
    const D3DXVECTOR3 delta = origin - worldCentre;
    float a[3], w[3];
    for (int i = 0; i < 3; ++i) {
        a[i] = Dot(worldAxes[i], delta);
        w[i] = Dot(worldAxes[i], direction);
        // An origin beyond the slab whose direction does not head back towards it cannot reach the
        // box: half extent 1, a of 3 and w of 0.5 misses.
        if (std::fabs(a[i]) > halfExtents[i] && a[i] * w[i] >= 0.0f) return false;
    }
    // The remaining separating axes are the box axes crossed with the direction, tested through
    // the cross product of direction and offset.
    const D3DXVECTOR3 c = Cross(direction, delta);
    const float* e = halfExtents;
    if (std::fabs(Dot(worldAxes[0], c)) > e[1] * std::fabs(w[2]) + e[2] * std::fabs(w[1])) return false;
    if (std::fabs(Dot(worldAxes[1], c)) > e[0] * std::fabs(w[2]) + e[2] * std::fabs(w[0])) return false;
    if (std::fabs(Dot(worldAxes[2], c)) > e[0] * std::fabs(w[1]) + e[1] * std::fabs(w[0])) return false;
    return true;
}

float CBoundingBox::GetVolume() const { return 8.0f * halfExtents[0] * halfExtents[1] * halfExtents[2]; }

std::uint8_t CBoundingBox::GetMinorAxesMask() const {
    // Spans between corner 0 and corner 7 in local space; spans 4, 2, 4 give mask 2 (only y is
    // shorter than the largest), and a cube gives 0.
    const float dx = std::fabs(corners[7].x - corners[0].x);
    const float dy = std::fabs(corners[7].y - corners[0].y);
    const float dz = std::fabs(corners[7].z - corners[0].z);
    const float m = std::fmax(dx, std::fmax(dy, dz));
    return static_cast<std::uint8_t>((dx < m ? 1 : 0) | (dy < m ? 2 : 0) | (dz < m ? 4 : 0));
}

void CBoundingBox::ComputeFromCorners() {
    if (!CheckInit(init, CHECK_SITE_TEXT("init", ".\\core\\bbox", 179))) return;
    centre = Mean(corners);
    AxesFromCorners(corners, axes, halfExtents);
    // AxesFromCorners returns full edge lengths, so halving them yields half extents.
    for (float& h : halfExtents) h *= 0.5f;
    // World centre and axes come from the world corners as they stand; setters that then call
    // UpdateWorld overwrite them.
    worldCentre = Mean(worldCorners);
    float worldLengths[3];
    AxesFromCorners(worldCorners, worldAxes, worldLengths);
}

void CBoundingBox::ComputeCorners() {
    if (!CheckInit(init, CHECK_SITE_TEXT("init", ".\\core\\bbox", 234))) return;
    for (int i = 0; i < 8; ++i) {
        // Rebuilds both corner sets from centre, axes and the shared local half extents, with the
        // same bit layout as Sign.
        corners[i] = centre + Sign(i, 4) * halfExtents[0] * axes[0] + Sign(i, 2) * halfExtents[1] * axes[1] +
                     Sign(i, 1) * halfExtents[2] * axes[2];
        worldCorners[i] = worldCentre + Sign(i, 4) * halfExtents[0] * worldAxes[0] +
                          Sign(i, 2) * halfExtents[1] * worldAxes[1] + Sign(i, 1) * halfExtents[2] * worldAxes[2];
    }
}

void CBoundingBox::UpdateWorld() {
    if (!init) return;
    // Without an owner the box already lives in world space, so the local form is copied
    // unchanged.
    if (!owner) {
        std::memcpy(worldCorners, corners, sizeof corners);
        std::memcpy(worldAxes, axes, sizeof axes);
        worldCentre = centre;
        return;
    }
    const D3DXMATRIX& m = owner->world;
    for (int i = 0; i < 8; ++i) worldCorners[i] = TransformCoord(corners[i], m);
    worldCentre = TransformCoord(centre, m);
    // TransformNormal drops the translation but keeps the matrix scale, so world axes take the
    // scale's length and ProjectedRadius stays in world units.
    for (int i = 0; i < 3; ++i) worldAxes[i] = TransformNormal(axes[i], m);
}

void CBoundingBox::SetFromMinMax(const D3DXVECTOR3& max, const D3DXVECTOR3& min) {
    for (int i = 0; i < 8; ++i)
        corners[i] = D3DXVECTOR3((i & 4) ? max.x : min.x, (i & 2) ? max.y : min.y, (i & 1) ? max.z : min.z);
    // Set before ComputeFromCorners, whose init check would otherwise stop it.
    init = true;
    ComputeFromCorners();
    UpdateWorld();
}

void CBoundingBox::SetFromCentreAxes(const D3DXVECTOR3& extents, const D3DXVECTOR3& axisX, const D3DXVECTOR3& axisY,
                                     const D3DXVECTOR3& axisZ, const D3DXVECTOR3& c) {
    for (int i = 0; i < 8; ++i)
        corners[i] =
            c + Sign(i, 4) * extents.x * axisX + Sign(i, 2) * extents.y * axisY + Sign(i, 1) * extents.z * axisZ;
    init = true;
    ComputeFromCorners();
    // The world form equals the local one here even when an owner exists, until UpdateWorld maps
    // it through the owner's matrix.
    worldCentre = centre;
    std::memcpy(worldCorners, corners, sizeof corners);
    std::memcpy(worldAxes, axes, sizeof axes);
}

// Makes the current world placement the local one: a world axis of length 3 with half extent 2
// becomes a unit axis with half extent 6, so the box keeps its world size.
void CBoundingBox::BakeWorldToLocal() {
    centre = worldCentre;
    std::memcpy(corners, worldCorners, sizeof corners);
    for (int i = 0; i < 3; ++i) {
        const float len = Length(worldAxes[i]);
        D3DXVec3Normalize(&axes[i], &worldAxes[i]);
        halfExtents[i] *= len;
    }
}

bool CBoundingBox::ContainsBox(const CBoundingBox& other) const {
    // The other box's world corners are brought into this box's local space and compared with
    // corners 0 and 7 as minimum and maximum; one corner outside fails.
    const D3DXMATRIX toLocal = owner ? owner->GetInverseWorldMatrix() : IdentityMatrix();
    const D3DXVECTOR3& lo = corners[0];
    const D3DXVECTOR3& hi = corners[7];
    for (const auto& wc : other.worldCorners) {
        const D3DXVECTOR3 p = TransformCoord(wc, toLocal);
        if (p.x < lo.x || p.x > hi.x || p.y < lo.y || p.y > hi.y || p.z < lo.z || p.z > hi.z) return false;
    }
    return true;
}

float CBoundingBox::DistanceToPlane(const D3DXVECTOR3& n, float d) const {
    const float r = ProjectedRadius(n);
    const float s = Dot(n, worldCentre) + d;
    // Gap between box and plane: centre distance 5 with radius 2 gives 3, -5 gives -3, and any box
    // the plane cuts gives 0.
    if (s > 0.0f && s - r > 0.0f) return s - r;
    if (s <= 0.0f && s + r < 0.0f) return s + r;
    return 0.0f;
}

float CBoundingBox::TransformedVectorLength() const {
    // Equals the distance from the world centre to corner 7, the world half-diagonal; unit axes
    // with half extents 1, 2, 2 give 3.
    return Length(halfExtents[0] * worldAxes[0] + halfExtents[1] * worldAxes[1] + halfExtents[2] * worldAxes[2]);
}

TWorldBox TWorldBox::From(const CBoundingBox& box) {
    TWorldBox out;
    // Pairs the world centre and axes with the local half extents, the same pairing
    // ProjectedRadius uses.
    out.centre = box.worldCentre;
    for (int i = 0; i < 3; ++i) {
        out.axes[i] = box.worldAxes[i];
        out.halfExtents[i] = box.halfExtents[i];
    }
    return out;
}

float TWorldBox::ProjectedRadius(const D3DXVECTOR3& n) const {
    float r = 0.0f;
    for (int i = 0; i < 3; ++i) r += std::fabs(Dot(n, axes[i])) * halfExtents[i];
    return r;
}

bool TWorldBox::Intersect(const TWorldBox& a, const TWorldBox& b) {
    const D3DXVECTOR3 delta = a.centre - b.centre;
    auto separates = [&](const D3DXVECTOR3& axis) {
        // A zero axis (cross product of parallel axes) gives 0 > 0, which never separates.
        return std::fabs(Dot(axis, delta)) > a.ProjectedRadius(axis) + b.ProjectedRadius(axis);
    };
    // Separating axis test over fifteen axes: the three face normals of each box, then the nine
    // edge cross products; the first separating axis ends it.
    for (int i = 0; i < 3; ++i)
        if (separates(b.axes[i]) || separates(a.axes[i])) return false;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (separates(Cross(a.axes[i], b.axes[j]))) return false;
    return true;
}

bool CBoundingBox::Intersects(const CBoundingBox& a, const CBoundingBox& b) {
    return TWorldBox::Intersect(TWorldBox::From(a), TWorldBox::From(b));
}

void CBoundingBox::DrawDebug(D3DCOLOR colour) {
    if (!CheckInit(init, CHECK_SITE_TEXT("init", ".\\core\\bbox", 40))) return;
    if (!ei.pd3dDevice) return;
    if (ei.eng) ei.eng->SetWorldDrawState();
    // Each pair joins two corners differing in one bit, giving the box's twelve edges.
    static constexpr int kEdges[12][2] = {{0, 1}, {0, 2}, {0, 4}, {1, 3}, {1, 5}, {2, 3},
                                          {2, 6}, {3, 7}, {4, 5}, {4, 6}, {5, 7}, {6, 7}};
    static constexpr D3DCOLOR kResultColours[3] = {0x600000FFu, 0x60FFFF00u, 0x60FFFFFFu};
    // Without a colour, the last frustum result picks one: index 0 for outside, 1 for cut, 2 for
    // inside; any other value uses index 1.
    const D3DCOLOR c = colour ? colour : kResultColours[lastResult >= 0 && lastResult <= 2 ? lastResult : 1];
    TVertexPosCol lvertices[24];
    for (int e = 0; e < 12; ++e) {
        for (int k = 0; k < 2; ++k) {
            const D3DXVECTOR3& p = worldCorners[kEdges[e][k]];
            lvertices[2 * e + k] = {p.x, p.y, p.z, c};
        }
    }
    const HRESULT hr = ei.pd3dDevice->DrawPrimitiveUP(D3DPT_LINELIST, 12, lvertices, sizeof(TVertexPosCol));
    (SOFT_CHECK_SITE(REPORT_TRIVIAL, hr,
                     "ei.pd3dDevice->DrawPrimitiveUP( D3DPT_LINELIST,12, lvertices, sizeof(TVertexPosCol))",
                     ".\\core\\bbox", 56))
        .Verify();
    // An explicit colour draws only the edges; otherwise a circle marks the centre, and axes
    // scaled to the half extents are drawn from it.
    if (colour != 0) return;
    DrawWorldCircle(worldCentre, 5.0f, 0xFFFF0000u);
    D3DXMATRIX halfAxes =
        MatrixFromRows(halfExtents[0] * worldAxes[0], halfExtents[1] * worldAxes[1], halfExtents[2] * worldAxes[2]);
    // The centre goes into the translation row so the drawn axes start at the box centre.
    halfAxes._41 = worldCentre.x;
    halfAxes._42 = worldCentre.y;
    halfAxes._43 = worldCentre.z;
    DrawWorldAxes(halfAxes, 1.0f);
}
