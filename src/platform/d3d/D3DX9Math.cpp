/*
 * Implements the D3DX-style vector, matrix, quaternion, plane and colour routines on the
 * row-vector layout of D3DMATRIX, where a point is multiplied from the left and the translation
 * sits in the fourth row. Most public functions write through an out pointer and return it, so
 * calls can be nested. Each computes its result into a temporary or a by-value return before
 * storing it, so out may name one of the inputs. Private helpers for the product, the zero and
 * identity matrices, the row-vector transform, the look-at basis, the Hamilton product and the
 * adjugate are shared by the public routines. The normalizers, inverses and line intersection
 * answer zero-length, singular or parallel input with a zero result or null instead of dividing by
 * zero.
 */
#include "platform/d3d/D3DX9Math.h"

#include <algorithm>
#include <cstring>

namespace {

// Row i of a times column j of b. With row vectors, v * (a * b) applies a first and then b, so
// Scaling * Translation scales about the origin and then moves.
D3DXMATRIX Product(const D3DXMATRIX& a, const D3DXMATRIX& b) {
    D3DXMATRIX r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
        }
    }
    return r;
}

// All-zero bytes read as 0.0f in IEEE single precision, so the memset gives the zero matrix.
D3DXMATRIX Zero() {
    D3DXMATRIX r;
    std::memset(&r, 0, sizeof r);
    return r;
}

D3DXMATRIX Identity() {
    D3DXMATRIX r = Zero();
    r._11 = r._22 = r._33 = r._44 = 1.0f;
    return r;
}

// Row vector times matrix for the four components.
D3DXVECTOR4 Transform4(float x, float y, float z, float w, const D3DXMATRIX& m) {
    // The fourth row only contributes through w, so w = 1 applies the translation and w = 0 drops
    // it; the callers below choose w to get point or direction behaviour.
    return {x * m._11 + y * m._21 + z * m._31 + w * m._41, x * m._12 + y * m._22 + z * m._32 + w * m._42,
            x * m._13 + y * m._23 + z * m._33 + w * m._43, x * m._14 + y * m._24 + z * m._34 + w * m._44};
}

// Builds an orthonormal basis x, y, z and stores it as columns, so that multiplying a world point
// gives its coordinates in that basis. The fourth row subtracts the eye's projection on each axis,
// so the eye maps to the origin. When up is parallel to zAxis the cross product is zero,
// Vec3Normalize returns zero, and the x and y columns come out zero.
D3DXMATRIX LookAt(const D3DXVECTOR3& eye, const D3DXVECTOR3& zAxis, const D3DXVECTOR3& up) {
    D3DXVECTOR3 z, x, y;
    D3DXVec3Normalize(&z, &zAxis);
    D3DXVec3Cross(&x, &up, &z);
    D3DXVec3Normalize(&x, &x);
    D3DXVec3Cross(&y, &z, &x);
    return D3DXMATRIX(x.x, y.x, z.x, 0.0f, x.y, y.y, z.y, 0.0f, x.z, y.z, z.z, 0.0f, -D3DXVec3Dot(&x, &eye),
                      -D3DXVec3Dot(&y, &eye), -D3DXVec3Dot(&z, &eye), 1.0f);
}

// Hamilton product p * q.
D3DXQUATERNION Hamilton(const D3DXQUATERNION& p, const D3DXQUATERNION& q) {
    // w is the scalar part; the first three lines expand the vector part p.w*q.v + q.w*p.v + p.v x
    // q.v.
    return {p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y, p.w * q.y - p.x * q.z + p.y * q.w + p.z * q.x,
            p.w * q.z + p.x * q.y - p.y * q.x + p.z * q.w, p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z};
}

}  // namespace

// ---- value type operators ----

D3DXMATRIX::D3DXMATRIX(const float* f) { std::memcpy(&_11, f, 16 * sizeof(float)); }

D3DXMATRIX::D3DXMATRIX(float f11, float f12, float f13, float f14, float f21, float f22, float f23, float f24,
                       float f31, float f32, float f33, float f34, float f41, float f42, float f43, float f44) {
    _11 = f11;
    _12 = f12;
    _13 = f13;
    _14 = f14;
    _21 = f21;
    _22 = f22;
    _23 = f23;
    _24 = f24;
    _31 = f31;
    _32 = f32;
    _33 = f33;
    _34 = f34;
    _41 = f41;
    _42 = f42;
    _43 = f43;
    _44 = f44;
}

// Product returns a fresh matrix, so m *= m squares m without reading half-written entries.
D3DXMATRIX& D3DXMATRIX::operator*=(const D3DXMATRIX& mat) { return *this = Product(*this, mat); }

D3DXMATRIX& D3DXMATRIX::operator+=(const D3DXMATRIX& mat) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) m[i][j] += mat.m[i][j];
    return *this;
}

D3DXMATRIX& D3DXMATRIX::operator-=(const D3DXMATRIX& mat) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) m[i][j] -= mat.m[i][j];
    return *this;
}

D3DXMATRIX& D3DXMATRIX::operator*=(float f) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) m[i][j] *= f;
    return *this;
}

// Multiplies by the reciprocal, so dividing by 0 gives infinities or NaN in every entry.
D3DXMATRIX& D3DXMATRIX::operator/=(float f) { return *this *= 1.0f / f; }

D3DXMATRIX D3DXMATRIX::operator-() const { return *this * -1.0f; }
D3DXMATRIX D3DXMATRIX::operator*(const D3DXMATRIX& mat) const { return Product(*this, mat); }
D3DXMATRIX D3DXMATRIX::operator+(const D3DXMATRIX& mat) const {
    D3DXMATRIX r(*this);
    return r += mat;
}
D3DXMATRIX D3DXMATRIX::operator-(const D3DXMATRIX& mat) const {
    D3DXMATRIX r(*this);
    return r -= mat;
}
D3DXMATRIX D3DXMATRIX::operator*(float f) const {
    D3DXMATRIX r(*this);
    return r *= f;
}
D3DXMATRIX D3DXMATRIX::operator/(float f) const {
    D3DXMATRIX r(*this);
    return r /= f;
}

// Exact float comparison entry by entry: -0.0f equals 0.0f, any NaN makes the matrices unequal,
// and 1.0000001f is not 1.
bool D3DXMATRIX::operator==(const D3DXMATRIX& mat) const {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (m[i][j] != mat.m[i][j]) return false;
    return true;
}

// Goes through D3DXQuaternionMultiply, so q1 *= q2 gives the rotation q1 followed by q2, not the
// plain Hamilton product q1 q2.
D3DXQUATERNION& D3DXQUATERNION::operator*=(const D3DXQUATERNION& q) {
    D3DXQuaternionMultiply(this, this, &q);
    return *this;
}

D3DXQUATERNION D3DXQUATERNION::operator*(const D3DXQUATERNION& q) const {
    D3DXQUATERNION r;
    D3DXQuaternionMultiply(&r, this, &q);
    return r;
}

// Each byte is divided by 255, so 0x80 becomes 128/255 = 0.50196 and 0xff becomes exactly 1.
D3DXCOLOR::D3DXCOLOR(DWORD argb) {
    constexpr float k = 1.0f / 255.0f;
    a = static_cast<float>((argb >> 24) & 0xff) * k;
    r = static_cast<float>((argb >> 16) & 0xff) * k;
    g = static_cast<float>((argb >> 8) & 0xff) * k;
    b = static_cast<float>(argb & 0xff) * k;
}

D3DXCOLOR::operator DWORD() const {
    // Written so that NaN fails both tests and packs as 0.
    auto pack = [](float c) -> DWORD {
        if (c >= 1.0f) return 0xff;
        if (!(c > 0.0f)) return 0;
        // Rounds to nearest: 0.50196 * 255 + 0.5 = 128.5 truncates to 128, so a colour read from a
        // DWORD packs back to the same DWORD.
        return static_cast<DWORD>(c * 255.0f + 0.5f);
    };
    return (pack(a) << 24) | (pack(r) << 16) | (pack(g) << 8) | pack(b);
}

// ---- 2D vectors ----

D3DXVECTOR2* D3DXVec2Minimize(D3DXVECTOR2* out, const D3DXVECTOR2* a, const D3DXVECTOR2* b) {
    *out = D3DXVECTOR2(std::min(a->x, b->x), std::min(a->y, b->y));
    return out;
}

D3DXVECTOR2* D3DXVec2Maximize(D3DXVECTOR2* out, const D3DXVECTOR2* a, const D3DXVECTOR2* b) {
    *out = D3DXVECTOR2(std::max(a->x, b->x), std::max(a->y, b->y));
    return out;
}

// A zero vector has no direction; the result is the zero vector rather than the NaNs of 0 / 0.
D3DXVECTOR2* D3DXVec2Normalize(D3DXVECTOR2* out, const D3DXVECTOR2* v) {
    float len = D3DXVec2Length(v);
    if (len == 0.0f) {
        *out = D3DXVECTOR2(0.0f, 0.0f);
    } else {
        *out = *v / len;
    }
    return out;
}

// The input is taken as the point (x, y, 0, 1): the third matrix row is ignored and the
// translation applied, and the full four-component result is kept without a divide.
D3DXVECTOR4* D3DXVec2Transform(D3DXVECTOR4* out, const D3DXVECTOR2* v, const D3DXMATRIX* m) {
    *out = Transform4(v->x, v->y, 0.0f, 1.0f, *m);
    return out;
}

// Divides by the transformed w for projective matrices; for an affine matrix w stays 1. A w of 0
// gives infinities or NaN.
D3DXVECTOR2* D3DXVec2TransformCoord(D3DXVECTOR2* out, const D3DXVECTOR2* v, const D3DXMATRIX* m) {
    D3DXVECTOR4 r = Transform4(v->x, v->y, 0.0f, 1.0f, *m);
    *out = D3DXVECTOR2(r.x / r.w, r.y / r.w);
    return out;
}

// w = 0 leaves out the translation row, so only the upper 2x2 block acts on the direction.
D3DXVECTOR2* D3DXVec2TransformNormal(D3DXVECTOR2* out, const D3DXVECTOR2* v, const D3DXMATRIX* m) {
    D3DXVECTOR4 r = Transform4(v->x, v->y, 0.0f, 0.0f, *m);
    *out = D3DXVECTOR2(r.x, r.y);
    return out;
}

// ---- 3D vectors ----

D3DXVECTOR3* D3DXVec3Minimize(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
    *out = D3DXVECTOR3(std::min(a->x, b->x), std::min(a->y, b->y), std::min(a->z, b->z));
    return out;
}

D3DXVECTOR3* D3DXVec3Maximize(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
    *out = D3DXVECTOR3(std::max(a->x, b->x), std::max(a->y, b->y), std::max(a->z, b->z));
    return out;
}

D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v) {
    float len = D3DXVec3Length(v);
    if (len == 0.0f) {
        *out = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    } else {
        *out = *v / len;
    }
    return out;
}

D3DXVECTOR4* D3DXVec3Transform(D3DXVECTOR4* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
    *out = Transform4(v->x, v->y, v->z, 1.0f, *m);
    return out;
}

D3DXVECTOR3* D3DXVec3TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
    D3DXVECTOR4 r = Transform4(v->x, v->y, v->z, 1.0f, *m);
    *out = D3DXVECTOR3(r.x / r.w, r.y / r.w, r.z / r.w);
    return out;
}

D3DXVECTOR3* D3DXVec3TransformNormal(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
    D3DXVECTOR4 r = Transform4(v->x, v->y, v->z, 0.0f, *m);
    *out = D3DXVECTOR3(r.x, r.y, r.z);
    return out;
}

// ---- 4D vectors ----

D3DXVECTOR4* D3DXVec4Normalize(D3DXVECTOR4* out, const D3DXVECTOR4* v) {
    float len = D3DXVec4Length(v);
    if (len == 0.0f) {
        *out = D3DXVECTOR4(0.0f, 0.0f, 0.0f, 0.0f);
    } else {
        *out = *v / len;
    }
    return out;
}

D3DXVECTOR4* D3DXVec4Transform(D3DXVECTOR4* out, const D3DXVECTOR4* v, const D3DXMATRIX* m) {
    *out = Transform4(v->x, v->y, v->z, v->w, *m);
    return out;
}

// ---- matrices ----

D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out) {
    *out = Identity();
    return out;
}

// Compares against a freshly built identity with exact equality, so any rounding residue makes
// this FALSE.
BOOL D3DXMatrixIsIdentity(const D3DXMATRIX* m) { return *m == Identity(); }

namespace {

// Cofactor expansion in double: the 2x2 sub-determinants of the upper and lower row pairs are shared
// by the determinant and the adjugate.
struct Inverse4 {
    // Determinant of the input, kept in double until the caller converts it.
    double det;
    double adj[4][4];  // adjugate (transposed cofactors), to be divided by det
};

// The s terms are the six 2x2 minors of rows 0 and 1 and the c terms those of rows 2 and 3; every
// 3x3 cofactor and the determinant are built from pairs of them, so each minor is computed once.
Inverse4 Adjugate(const D3DXMATRIX& mf) {
    double a[4][4];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) a[i][j] = mf.m[i][j];

    // Minors are named by the column pair they use: s0 uses columns 0,1, s1 uses 0,2 and so on up
    // to s5 for 2,3.
    double s0 = a[0][0] * a[1][1] - a[1][0] * a[0][1];
    double s1 = a[0][0] * a[1][2] - a[1][0] * a[0][2];
    double s2 = a[0][0] * a[1][3] - a[1][0] * a[0][3];
    double s3 = a[0][1] * a[1][2] - a[1][1] * a[0][2];
    double s4 = a[0][1] * a[1][3] - a[1][1] * a[0][3];
    double s5 = a[0][2] * a[1][3] - a[1][2] * a[0][3];

    // c5 uses columns 2,3 of the lower rows and c0 uses 0,1, so s_k pairs with c_(5-k), the minor
    // of the complementary columns.
    double c5 = a[2][2] * a[3][3] - a[3][2] * a[2][3];
    double c4 = a[2][1] * a[3][3] - a[3][1] * a[2][3];
    double c3 = a[2][1] * a[3][2] - a[3][1] * a[2][2];
    double c2 = a[2][0] * a[3][3] - a[3][0] * a[2][3];
    double c1 = a[2][0] * a[3][2] - a[3][0] * a[2][2];
    double c0 = a[2][0] * a[3][1] - a[3][0] * a[2][1];

    Inverse4 r;
    // Laplace expansion along the two upper rows: each upper minor times its complementary lower
    // minor, with alternating signs. For the identity only s0 * c5 = 1 survives.
    r.det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;

    // adj[i][j] is the cofactor of entry (j, i). For example adj[0][1] is minus the minor that
    // leaves out row 1 and column 0.
    r.adj[0][0] = a[1][1] * c5 - a[1][2] * c4 + a[1][3] * c3;
    r.adj[0][1] = -a[0][1] * c5 + a[0][2] * c4 - a[0][3] * c3;
    r.adj[0][2] = a[3][1] * s5 - a[3][2] * s4 + a[3][3] * s3;
    r.adj[0][3] = -a[2][1] * s5 + a[2][2] * s4 - a[2][3] * s3;

    r.adj[1][0] = -a[1][0] * c5 + a[1][2] * c2 - a[1][3] * c1;
    r.adj[1][1] = a[0][0] * c5 - a[0][2] * c2 + a[0][3] * c1;
    r.adj[1][2] = -a[3][0] * s5 + a[3][2] * s2 - a[3][3] * s1;
    r.adj[1][3] = a[2][0] * s5 - a[2][2] * s2 + a[2][3] * s1;

    r.adj[2][0] = a[1][0] * c4 - a[1][1] * c2 + a[1][3] * c0;
    r.adj[2][1] = -a[0][0] * c4 + a[0][1] * c2 - a[0][3] * c0;
    r.adj[2][2] = a[3][0] * s4 - a[3][1] * s2 + a[3][3] * s0;
    r.adj[2][3] = -a[2][0] * s4 + a[2][1] * s2 - a[2][3] * s0;

    r.adj[3][0] = -a[1][0] * c3 + a[1][1] * c1 - a[1][2] * c0;
    r.adj[3][1] = a[0][0] * c3 - a[0][1] * c1 + a[0][2] * c0;
    r.adj[3][2] = -a[3][0] * s3 + a[3][1] * s1 - a[3][2] * s0;
    r.adj[3][3] = a[2][0] * s3 - a[2][1] * s1 + a[2][2] * s0;
    return r;
}

}  // namespace

// Runs the whole adjugate and keeps only the determinant.
float D3DXMatrixDeterminant(const D3DXMATRIX* m) { return static_cast<float>(Adjugate(*m).det); }

D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b) {
    *out = Product(*a, *b);
    return out;
}

// Transposes a * b after forming it, so the result equals b^T * a^T.
D3DXMATRIX* D3DXMatrixMultiplyTranspose(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b) {
    D3DXMATRIX p = Product(*a, *b);
    return D3DXMatrixTranspose(out, &p);
}

// Builds into r first, so out may be m itself.
D3DXMATRIX* D3DXMatrixTranspose(D3DXMATRIX* out, const D3DXMATRIX* m) {
    D3DXMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.m[i][j] = m->m[j][i];
    *out = r;
    return out;
}

// The determinant is reported even when the inverse fails, so a caller can inspect it.
D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* out, float* determinant, const D3DXMATRIX* m) {
    Inverse4 inv = Adjugate(*m);
    if (determinant != nullptr) *determinant = static_cast<float>(inv.det);
    // A zero or non-finite determinant returns null with out untouched. Near-singular matrices
    // still invert, with large entries.
    if (inv.det == 0.0 || !std::isfinite(inv.det)) return nullptr;
    double k = 1.0 / inv.det;
    D3DXMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.m[i][j] = static_cast<float>(inv.adj[i][j] * k);
    *out = r;
    return out;
}

// Diagonal scale with _44 = 1, so w passes through unchanged.
D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* out, float sx, float sy, float sz) {
    *out = Zero();
    out->_11 = sx;
    out->_22 = sy;
    out->_33 = sz;
    out->_44 = 1.0f;
    return out;
}

// Translation goes in the fourth row, picked up by the w = 1 of a point.
D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* out, float x, float y, float z) {
    *out = Identity();
    out->_41 = x;
    out->_42 = y;
    out->_43 = z;
    return out;
}

// With row vectors (0, 1, 0) becomes (0, c, s), so angle pi/2 turns +y into +z. The Y and Z
// versions follow the same sign pattern.
D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* out, float angle) {
    float s = std::sin(angle), c = std::cos(angle);
    *out = Identity();
    out->_22 = c;
    out->_23 = s;
    out->_32 = -s;
    out->_33 = c;
    return out;
}

D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* out, float angle) {
    float s = std::sin(angle), c = std::cos(angle);
    *out = Identity();
    out->_11 = c;
    out->_13 = -s;
    out->_31 = s;
    out->_33 = c;
    return out;
}

D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* out, float angle) {
    float s = std::sin(angle), c = std::cos(angle);
    *out = Identity();
    out->_11 = c;
    out->_12 = s;
    out->_21 = -s;
    out->_22 = c;
    return out;
}

// The axis is normalized first; t = 1 - cos gives the Rodrigues form written for row vectors.
D3DXMATRIX* D3DXMatrixRotationAxis(D3DXMATRIX* out, const D3DXVECTOR3* axis, float angle) {
    D3DXVECTOR3 v;
    D3DXVec3Normalize(&v, axis);
    float s = std::sin(angle), c = std::cos(angle), t = 1.0f - c;
    *out = Identity();
    out->_11 = t * v.x * v.x + c;
    out->_12 = t * v.x * v.y + s * v.z;
    out->_13 = t * v.x * v.z - s * v.y;
    out->_21 = t * v.x * v.y - s * v.z;
    out->_22 = t * v.y * v.y + c;
    out->_23 = t * v.y * v.z + s * v.x;
    out->_31 = t * v.x * v.z + s * v.y;
    out->_32 = t * v.y * v.z - s * v.x;
    out->_33 = t * v.z * v.z + c;
    // A zero axis normalizes to zero and would leave diag(c, c, c, 1), which scales; the identity
    // is used instead.
    if (v.x == 0.0f && v.y == 0.0f && v.z == 0.0f) *out = Identity();
    return out;
}

// Assumes a unit quaternion: the 1 - 2(...) diagonal only equals a rotation when x^2 + y^2 + z^2 +
// w^2 = 1, and q is not normalized here.
D3DXMATRIX* D3DXMatrixRotationQuaternion(D3DXMATRIX* out, const D3DXQUATERNION* q) {
    float x = q->x, y = q->y, z = q->z, w = q->w;
    *out = Identity();
    out->_11 = 1.0f - 2.0f * (y * y + z * z);
    out->_12 = 2.0f * (x * y + z * w);
    out->_13 = 2.0f * (x * z - y * w);
    out->_21 = 2.0f * (x * y - z * w);
    out->_22 = 1.0f - 2.0f * (x * x + z * z);
    out->_23 = 2.0f * (y * z + x * w);
    out->_31 = 2.0f * (x * z + y * w);
    out->_32 = 2.0f * (y * z - x * w);
    out->_33 = 1.0f - 2.0f * (x * x + y * y);
    return out;
}

// Example: yaw pi/2 alone gives _11 = 0, _13 = -1, _31 = 1, _33 = 0, the same as
// D3DXMatrixRotationY(pi/2). With row vectors a point meets roll first, then pitch, then yaw.
D3DXMATRIX* D3DXMatrixRotationYawPitchRoll(D3DXMATRIX* out, float yaw, float pitch, float roll) {
    // Rz(roll) * Rx(pitch) * Ry(yaw), multiplied out.
    float sy = std::sin(yaw), cy = std::cos(yaw);
    float sp = std::sin(pitch), cp = std::cos(pitch);
    float sr = std::sin(roll), cr = std::cos(roll);
    *out = Identity();
    out->_11 = cr * cy + sr * sp * sy;
    out->_12 = sr * cp;
    out->_13 = -cr * sy + sr * sp * cy;
    out->_21 = -sr * cy + cr * sp * sy;
    out->_22 = cr * cp;
    out->_23 = sr * sy + cr * sp * cy;
    out->_31 = cp * sy;
    out->_32 = -sp;
    out->_33 = cp * cy;
    return out;
}

// The basis z points from the target back to the eye, so the viewer looks down -z.
D3DXMATRIX* D3DXMatrixLookAtRH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at, const D3DXVECTOR3* up) {
    *out = LookAt(*eye, *eye - *at, *up);
    return out;
}

// The basis z points from the eye to the target, so the viewer looks down +z.
D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at, const D3DXVECTOR3* up) {
    *out = LookAt(*eye, *at - *eye, *up);
    return out;
}

// For the right-handed view w = -z, and z = -zn maps to depth 0 while z = -zf maps to 1.
D3DXMATRIX* D3DXMatrixPerspectiveFovRH(D3DXMATRIX* out, float fovY, float aspect, float zn, float zf) {
    float yScale = 1.0f / std::tan(fovY * 0.5f);
    *out = Zero();
    out->_11 = yScale / aspect;
    out->_22 = yScale;
    out->_33 = zf / (zn - zf);
    out->_34 = -1.0f;
    out->_43 = zn * zf / (zn - zf);
    return out;
}

// Example: fovY pi/2 gives tan(pi/4) = 1, so yScale = 1, and aspect 2 gives _11 = 0.5. Since w =
// z, z = zn maps to depth 0 and z = zf to depth 1.
D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, float fovY, float aspect, float zn, float zf) {
    float yScale = 1.0f / std::tan(fovY * 0.5f);
    *out = Zero();
    out->_11 = yScale / aspect;
    out->_22 = yScale;
    out->_33 = zf / (zf - zn);
    out->_34 = 1.0f;
    out->_43 = -zn * zf / (zf - zn);
    return out;
}

// Centred volumes are the off-centre case with bounds at plus and minus half the width and height.
D3DXMATRIX* D3DXMatrixOrthoRH(D3DXMATRIX* out, float w, float h, float zn, float zf) {
    return D3DXMatrixOrthoOffCenterRH(out, -w * 0.5f, w * 0.5f, -h * 0.5f, h * 0.5f, zn, zf);
}

D3DXMATRIX* D3DXMatrixOrthoLH(D3DXMATRIX* out, float w, float h, float zn, float zf) {
    return D3DXMatrixOrthoOffCenterLH(out, -w * 0.5f, w * 0.5f, -h * 0.5f, h * 0.5f, zn, zf);
}

// Only the depth row differs: negating _33 makes z = -zn map to 0 and z = -zf to 1.
D3DXMATRIX* D3DXMatrixOrthoOffCenterRH(D3DXMATRIX* out, float l, float r, float b, float t, float zn, float zf) {
    D3DXMatrixOrthoOffCenterLH(out, l, r, b, t, zn, zf);
    out->_33 = -out->_33;
    return out;
}

// Example: l = 0, r = 800 gives _11 = 0.0025 and _41 = -1, so x = 0 maps to -1 and x = 800 to 1.
// The _33 and _43 terms map z = zn to 0 and z = zf to 1.
D3DXMATRIX* D3DXMatrixOrthoOffCenterLH(D3DXMATRIX* out, float l, float r, float b, float t, float zn, float zf) {
    *out = Identity();
    out->_11 = 2.0f / (r - l);
    out->_22 = 2.0f / (t - b);
    out->_33 = 1.0f / (zf - zn);
    out->_41 = (l + r) / (l - r);
    out->_42 = (t + b) / (b - t);
    out->_43 = zn / (zn - zf);
    return out;
}

// ---- quaternions ----

D3DXQUATERNION* D3DXQuaternionNormalize(D3DXQUATERNION* out, const D3DXQUATERNION* q) {
    // A zero quaternion gives the zero quaternion, which is not a rotation, rather than NaNs.
    float len = D3DXQuaternionLength(q);
    if (len == 0.0f) {
        *out = D3DXQUATERNION(0.0f, 0.0f, 0.0f, 0.0f);
    } else {
        *out = *q / len;
    }
    return out;
}

// Conjugate over the squared length; for a unit quaternion this is just the conjugate.
D3DXQUATERNION* D3DXQuaternionInverse(D3DXQUATERNION* out, const D3DXQUATERNION* q) {
    float lenSq = D3DXQuaternionLengthSq(q);
    if (lenSq == 0.0f) {
        *out = D3DXQUATERNION(0.0f, 0.0f, 0.0f, 0.0f);
    } else {
        *out = D3DXQUATERNION(-q->x, -q->y, -q->z, q->w) / lenSq;
    }
    return out;
}

// The arguments are swapped into the Hamilton product, so the result is b * a: rotating by it
// applies a first and then b.
D3DXQUATERNION* D3DXQuaternionMultiply(D3DXQUATERNION* out, const D3DXQUATERNION* a, const D3DXQUATERNION* b) {
    *out = Hamilton(*b, *a);
    return out;
}

// Half-angle form. A zero axis normalizes to zero and leaves (0, 0, 0, cos(angle/2)), which has
// unit length only when angle is 0.
D3DXQUATERNION* D3DXQuaternionRotationAxis(D3DXQUATERNION* out, const D3DXVECTOR3* axis, float angle) {
    D3DXVECTOR3 v;
    D3DXVec3Normalize(&v, axis);
    float s = std::sin(angle * 0.5f);
    *out = D3DXQUATERNION(v.x * s, v.y * s, v.z * s, std::cos(angle * 0.5f));
    return out;
}

// Example: the identity has trace 3, so s = 4, w = 1 and x = y = z = 0. A 180 degree turn about x,
// diag(1, -1, -1), has trace -1 and takes the second branch with s = 4 and x = 1.
D3DXQUATERNION* D3DXQuaternionRotationMatrix(D3DXQUATERNION* out, const D3DXMATRIX* mp) {
    // Take the square root of the largest of the four diagonal combinations to stay away from
    // cancellation, then read the other components from the off-diagonal sums and differences.
    const D3DXMATRIX& m = *mp;
    float trace = m._11 + m._22 + m._33;
    D3DXQUATERNION q;
    if (trace > 0.0f) {
        float s = std::sqrt(trace + 1.0f) * 2.0f;  // 4w
        q.w = 0.25f * s;
        q.x = (m._23 - m._32) / s;
        q.y = (m._31 - m._13) / s;
        q.z = (m._12 - m._21) / s;
    } else if (m._11 > m._22 && m._11 > m._33) {
        float s = std::sqrt(1.0f + m._11 - m._22 - m._33) * 2.0f;  // 4x
        q.w = (m._23 - m._32) / s;
        q.x = 0.25f * s;
        q.y = (m._12 + m._21) / s;
        q.z = (m._31 + m._13) / s;
    } else if (m._22 > m._33) {
        float s = std::sqrt(1.0f + m._22 - m._11 - m._33) * 2.0f;  // 4y
        q.w = (m._31 - m._13) / s;
        q.x = (m._12 + m._21) / s;
        q.y = 0.25f * s;
        q.z = (m._23 + m._32) / s;
    } else {
        float s = std::sqrt(1.0f + m._33 - m._11 - m._22) * 2.0f;  // 4z
        q.w = (m._12 - m._21) / s;
        q.x = (m._31 + m._13) / s;
        q.y = (m._23 + m._32) / s;
        q.z = 0.25f * s;
    }
    *out = q;
    return out;
}

D3DXQUATERNION* D3DXQuaternionRotationYawPitchRoll(D3DXQUATERNION* out, float yaw, float pitch, float roll) {
    // The product of the three half-angle rotations in the order roll, pitch, yaw.
    float sy = std::sin(yaw * 0.5f), cy = std::cos(yaw * 0.5f);
    float sp = std::sin(pitch * 0.5f), cp = std::cos(pitch * 0.5f);
    float sr = std::sin(roll * 0.5f), cr = std::cos(roll * 0.5f);
    *out = D3DXQUATERNION(cy * sp * cr + sy * cp * sr, sy * cp * cr - cy * sp * sr, cy * cp * sr - sy * sp * cr,
                          cy * cp * cr + sy * sp * sr);
    return out;
}

// Expects unit quaternions; the weights are sin((1 - t) omega) / sin omega and sin(t omega) / sin
// omega, so t = 0 gives a and t = 1 gives b, or -b after the sign flip.
D3DXQUATERNION* D3DXQuaternionSlerp(D3DXQUATERNION* out, const D3DXQUATERNION* a, const D3DXQUATERNION* b, float t) {
    float cosOmega = D3DXQuaternionDot(a, b);
    float sign = 1.0f;
    if (cosOmega < 0.0f) {  // q and -q are one rotation: take the shorter way round
        cosOmega = -cosOmega;
        sign = -1.0f;
    }
    float ka, kb;
    // Below this gap sin(omega) is too small to divide by; the min also keeps acos inside its
    // domain when rounding pushes the dot past 1.
    if (1.0f - cosOmega > 1e-6f) {
        float omega = std::acos(std::min(cosOmega, 1.0f));
        float inv = 1.0f / std::sin(omega);
        ka = std::sin((1.0f - t) * omega) * inv;
        kb = std::sin(t * omega) * inv;
    } else {
        // Nearly equal: the sine ratios tend to the linear weights.
        ka = 1.0f - t;
        kb = t;
    }
    // Flipping only b's weight interpolates toward -b, which is the same rotation as b but on the
    // shorter arc.
    kb *= sign;
    *out = D3DXQUATERNION(ka * a->x + kb * b->x, ka * a->y + kb * b->y, ka * a->z + kb * b->z, ka * a->w + kb * b->w);
    return out;
}

// The axis is the raw vector part, of length sin(angle/2) for a unit quaternion, and is not
// normalized. Example: (0, 0, 0.7071, 0.7071) gives angle 2 * acos(0.7071) = pi/2.
void D3DXQuaternionToAxisAngle(const D3DXQUATERNION* q, D3DXVECTOR3* axis, float* angle) {
    if (axis != nullptr) *axis = D3DXVECTOR3(q->x, q->y, q->z);
    if (angle != nullptr) *angle = 2.0f * std::acos(std::clamp(q->w, -1.0f, 1.0f));
}

// ---- planes ----

D3DXPLANE* D3DXPlaneNormalize(D3DXPLANE* out, const D3DXPLANE* p) {
    // All four coefficients are divided by the normal's length, so d scales too and DotCoord then
    // gives a signed distance.
    float len = std::sqrt(p->a * p->a + p->b * p->b + p->c * p->c);
    if (len == 0.0f) {
        *out = D3DXPLANE(0.0f, 0.0f, 0.0f, 0.0f);
    } else {
        *out = *p / len;
    }
    return out;
}

D3DXPLANE* D3DXPlaneFromPointNormal(D3DXPLANE* out, const D3DXVECTOR3* point, const D3DXVECTOR3* normal) {
    *out = D3DXPLANE(normal->x, normal->y, normal->z, -D3DXVec3Dot(point, normal));
    return out;
}

// The normal is (p2 - p1) x (p3 - p1), so its side follows the winding of the three points.
// Collinear points give a zero normal and the plane (0, 0, 0, 0).
D3DXPLANE* D3DXPlaneFromPoints(D3DXPLANE* out, const D3DXVECTOR3* p1, const D3DXVECTOR3* p2, const D3DXVECTOR3* p3) {
    D3DXVECTOR3 e1 = *p2 - *p1, e2 = *p3 - *p1, n;
    D3DXVec3Cross(&n, &e1, &e2);
    D3DXVec3Normalize(&n, &n);
    return D3DXPlaneFromPointNormal(out, p1, &n);
}

// Intersects the infinite line, since t is not limited to 0..1. Example: the plane (0, 0, 1, 0)
// with p1 = (0, 0, -1) and p2 = (0, 0, 1) gives denom 2 and t = 0.5, which is the origin. A line
// parallel to the plane returns null with out untouched.
D3DXVECTOR3* D3DXPlaneIntersectLine(D3DXVECTOR3* out, const D3DXPLANE* p, const D3DXVECTOR3* p1,
                                    const D3DXVECTOR3* p2) {
    D3DXVECTOR3 dir = *p2 - *p1;
    float denom = D3DXPlaneDotNormal(p, &dir);
    if (denom == 0.0f) return nullptr;
    float t = -D3DXPlaneDotCoord(p, p1) / denom;
    *out = *p1 + dir * t;
    return out;
}

// Multiplies (a, b, c, d) as a row vector by m. Plane coefficients move by the inverse transpose
// of the matrix that moves points, so m must be that matrix.
D3DXPLANE* D3DXPlaneTransform(D3DXPLANE* out, const D3DXPLANE* p, const D3DXMATRIX* m) {
    D3DXVECTOR4 r = Transform4(p->a, p->b, p->c, p->d, *m);
    *out = D3DXPLANE(r.x, r.y, r.z, r.w);
    return out;
}
