#pragma once

// Matrix, vector and quaternion helpers shared across the engine core, over the D3DX math.
// Matrices are row-vector form: translation in the fourth row, M1 * M2 applies M1 first.

#include <cstdint>
#include <string>

#include "core/StringUtils.h"
#include "platform/d3d/D3DX9Math.h"

// Rotation and position of a pose: 28 bytes, the layout that animation keys carry.
struct TRotPosData {
    D3DXQUATERNION rotation;
    D3DXVECTOR3 position;
};

// A pose with scale: rotation, position, scale.
struct TRotPosScaleData {
    D3DXQUATERNION rotation;
    D3DXVECTOR3 position;
    D3DXVECTOR3 scale;
};

// Rotation matrix of the quaternion, scaled first unless the scale is exactly (1, 1, 1), with the
// position as translation.
void MatrixFromRotPosScale(const TRotPosScaleData& pose, D3DXMATRIX& out);
void MatrixFromRotPos(const D3DXQUATERNION& rotation, const D3DXVECTOR3& position, D3DXMATRIX& out);
D3DXMATRIX ScalingMatrix(const D3DXVECTOR3& scale);
D3DXMATRIX MatrixFromRows(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c);
void ScaleMatrixColumns(D3DXMATRIX& m, const D3DXVECTOR3& s);
void ScaleMatrixRows(D3DXMATRIX& m, const D3DXVECTOR3& s);
void NormalizeMatrixAxes(D3DXMATRIX& m);
// Inverse of a rotation plus translation; not valid for matrices that scale or shear.
void InverseRigidMatrix(const D3DXMATRIX& in, D3DXMATRIX& out);

// A unit normal packed as 0..255 per component (n * 127 + 128), alpha a * 255.
D3DCOLOR PackNormalToARGB(const D3DXVECTOR3& n, float alpha);
// Float colour to ARGB: each component clamped to 0..1 and rounded, floor(c * 255 + 0.5).
D3DCOLOR ColourToARGB(float r, float g, float b, float a);
inline D3DCOLOR ColourToARGB(const D3DCOLORVALUE& c) { return ColourToARGB(c.r, c.g, c.b, c.a); }

// Angle between two 2D directions in degrees; zero vectors count as perpendicular to everything.
float AngleBetween2D(const D3DXVECTOR2& a, const D3DXVECTOR2& b);
float Atan2Of(const D3DXVECTOR2& v);
// The rotation about Z alone that the quaternion makes.
D3DXQUATERNION HeadingOnlyQuaternion(const D3DXQUATERNION& q);

void MaxInPlace(D3DXVECTOR3& a, const D3DXVECTOR3& b);
void MinInPlace(D3DXVECTOR3& a, const D3DXVECTOR3& b);
void MaxOf(D3DXVECTOR3& out, const D3DXVECTOR3& a, const D3DXVECTOR3& b);
void MinOf(D3DXVECTOR3& out, const D3DXVECTOR3& a, const D3DXVECTOR3& b);
bool IsWithinDistance(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float distance);
// Pulls a value within the tolerance of an integer onto it.
void SnapToInteger(float& value, float tolerance);
// Four lines, line k holding column k; a debugging aid writing to the standard output.
void PrintMatrix(const D3DXMATRIX& m);

inline float Dot(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline D3DXVECTOR3 Cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float Length(const D3DXVECTOR3& v) { return D3DXVec3Length(&v); }
inline D3DXVECTOR3 TransformCoord(const D3DXVECTOR3& v, const D3DXMATRIX& m) {
    D3DXVECTOR3 out;
    D3DXVec3TransformCoord(&out, &v, &m);
    return out;
}
inline D3DXVECTOR3 TransformNormal(const D3DXVECTOR3& v, const D3DXMATRIX& m) {
    D3DXVECTOR3 out;
    D3DXVec3TransformNormal(&out, &v, &m);
    return out;
}
inline D3DXMATRIX IdentityMatrix() {
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    return m;
}
