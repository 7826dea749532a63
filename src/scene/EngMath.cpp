/*
 * Builds and adjusts row-vector D3DX matrices from poses, packs floats into ARGB colours, and
 * provides small vector, angle and snapping helpers. The functions share no state, so they can be
 * called in any order.
 */
#include "scene/EngMath.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

void MatrixFromRotPosScale(const TRotPosScaleData& pose, D3DXMATRIX& out) {
    D3DXMatrixRotationQuaternion(&out, &pose.rotation);
    // Exact compares on purpose: an almost-unit scale still takes the scaling path.
    if (pose.scale.x != 1.0f || pose.scale.y != 1.0f || pose.scale.z != 1.0f) {
        D3DXMATRIX scaling;
        D3DXMatrixScaling(&scaling, pose.scale.x, pose.scale.y, pose.scale.z);
        D3DXMATRIX rotation = out;
        // The scaling matrix is multiplied by the rotation, so with row vectors the scale acts
        // first: scale (2, 1, 1) stretches the local X axis before it is turned. The translation
        // is written afterwards, so it is never scaled.
        D3DXMatrixMultiply(&out, &scaling, &rotation);
    }
    out._41 = pose.position.x;
    out._42 = pose.position.y;
    out._43 = pose.position.z;
}

void MatrixFromRotPos(const D3DXQUATERNION& rotation, const D3DXVECTOR3& position, D3DXMATRIX& out) {
    D3DXMatrixRotationQuaternion(&out, &rotation);
    out._41 = position.x;
    out._42 = position.y;
    out._43 = position.z;
}

D3DXMATRIX ScalingMatrix(const D3DXVECTOR3& scale) {
    D3DXMATRIX m;
    D3DXMatrixScaling(&m, scale.x, scale.y, scale.z);
    return m;
}

D3DXMATRIX MatrixFromRows(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c) {
    return D3DXMATRIX(a.x, a.y, a.z, 0, b.x, b.y, b.z, 0, c.x, c.y, c.z, 0, 0, 0, 0, 1);
}

// Column c of every row is scaled, the translation row included; for example, s = (2, 1, 1)
// doubles _11, _21, _31 and _41.
void ScaleMatrixColumns(D3DXMATRIX& m, const D3DXVECTOR3& s) {
    for (int r = 0; r < 4; ++r) {
        m.m[r][0] *= s.x;
        m.m[r][1] *= s.y;
        m.m[r][2] *= s.z;
    }
}

// Only the upper 3x3 changes: basis row r is scaled by component r, while the translation and the
// fourth column keep their values.
void ScaleMatrixRows(D3DXMATRIX& m, const D3DXVECTOR3& s) {
    const float f[3] = {s.x, s.y, s.z};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m.m[r][c] *= f[r];
}

void NormalizeMatrixAxes(D3DXMATRIX& m) {
    for (int r = 0; r < 3; ++r) {
        D3DXVECTOR3 axis(m.m[r][0], m.m[r][1], m.m[r][2]);
        D3DXVec3Normalize(&axis, &axis);
        m.m[r][0] = axis.x;
        m.m[r][1] = axis.y;
        m.m[r][2] = axis.z;
    }
}

void InverseRigidMatrix(const D3DXMATRIX& in, D3DXMATRIX& out) {
    const D3DXVECTOR3 t(in._41, in._42, in._43);
    const D3DXVECTOR3 r1(in._11, in._12, in._13), r2(in._21, in._22, in._23), r3(in._31, in._32, in._33);
    // The transposed 3x3 undoes the rotation, and the new translation is minus the dot of t with
    // each original row. For example, a pure translation (5, 0, 0) gives (-5, 0, 0).
    out = D3DXMATRIX(in._11, in._21, in._31, 0, in._12, in._22, in._32, 0, in._13, in._23, in._33, 0, -Dot(t, r1),
                     -Dot(t, r2), -Dot(t, r3), 1);
}

namespace {
// Float to a byte without the undefined behaviour of converting negative or huge values.
DWORD ToByte(float v) {
    if (!(v > 0.0f)) return 0;  // also catches NaN
    if (v >= 255.0f) return 255;
    return static_cast<DWORD>(v);
}
}  // namespace

D3DCOLOR PackNormalToARGB(const D3DXVECTOR3& n, float alpha) {
    // Maps -1..1 onto about 1..255: n.x = 1 gives 255, 0 gives 128 and -1 gives 1. Alpha 0.5 gives
    // 127 after truncation.
    return D3DCOLOR_ARGB(ToByte(alpha * 255.0f), ToByte(n.x * 127.0f + 128.0f), ToByte(n.y * 127.0f + 128.0f),
                         ToByte(n.z * 127.0f + 128.0f));
}

D3DCOLOR ColourToARGB(float r, float g, float b, float a) {
    auto conv = [](float c) {
        if (!(c > 0.0f)) return DWORD{0};
        if (c > 1.0f) c = 1.0f;
        // Adding 0.5 before the floor rounds to the nearest value: 0.5 gives 127.5 + 0.5, which is
        // 128.
        return static_cast<DWORD>(std::floor(c * 255.0f + 0.5f));
    };
    return D3DCOLOR_ARGB(conv(a), conv(r), conv(g), conv(b));
}

float AngleBetween2D(const D3DXVECTOR2& a, const D3DXVECTOR2& b) {
    D3DXVECTOR2 na, nb;
    D3DXVec2Normalize(&na, &a);
    D3DXVec2Normalize(&nb, &b);
    // Rounding can put the dot of two unit vectors just outside -1..1, where acos gives NaN.
    float dot = std::clamp(D3DXVec2Dot(&na, &nb), -1.0f, 1.0f);
    return std::acos(dot) * 180.0f / 3.1415927f;
}

float Atan2Of(const D3DXVECTOR2& v) { return std::atan2(v.y, v.x); }

D3DXQUATERNION HeadingOnlyQuaternion(const D3DXQUATERNION& q) {
    D3DXMATRIX r;
    D3DXMatrixRotationQuaternion(&r, &q);
    const D3DXVECTOR3 zAxis(0, 0, 1);
    D3DXQUATERNION out;
    // atan2 of _12 over _11 is the angle of the rotated X axis in the XY plane, so only that turn
    // about Z survives and pitch and roll are dropped.
    D3DXQuaternionRotationAxis(&out, &zAxis, std::atan2(r._12, r._11));
    return out;
}

void MaxInPlace(D3DXVECTOR3& a, const D3DXVECTOR3& b) { MaxOf(a, a, b); }
void MinInPlace(D3DXVECTOR3& a, const D3DXVECTOR3& b) { MinOf(a, a, b); }

void MaxOf(D3DXVECTOR3& out, const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    out = D3DXVECTOR3(a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z);
}

void MinOf(D3DXVECTOR3& out, const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    out = D3DXVECTOR3(a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z);
}

bool IsWithinDistance(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float distance) { return Length(a - b) < distance; }

void SnapToInteger(float& value, float tolerance) {
    const float whole = std::trunc(value);
    const float frac = value - whole;
    float result = value;
    // With tolerance 0.01, 2.995 has fraction 0.995 > 0.99 and becomes 3. -2.995 truncates to -2
    // with fraction -0.995 < -0.99 and becomes -3. 2.5 is left unchanged.
    if (-tolerance < frac && frac < tolerance) result = whole;
    if (frac > 1.0f - tolerance) result = whole + 1.0f;
    if (frac < tolerance - 1.0f) result = whole - 1.0f;
    value = result;
}

void PrintMatrix(const D3DXMATRIX& m) {
    for (int c = 0; c < 4; ++c) std::printf("%f   %f   %f   %f\n", m.m[0][c], m.m[1][c], m.m[2][c], m.m[3][c]);
}
