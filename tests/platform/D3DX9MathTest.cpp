#include "platform/d3d/D3DX9Math.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "support/MathExpect.h"

namespace {

constexpr float kHalfPi = D3DX_PI / 2.0f;
constexpr float kTol = 1e-5f;

using skerrow::test::ExpectNear;

// q and -q are the same rotation.
void ExpectSameRotation(const D3DXQUATERNION& a, const D3DXQUATERNION& b, float tol = kTol) {
    float s = D3DXQuaternionDot(&a, &b) < 0.0f ? -1.0f : 1.0f;
    EXPECT_NEAR(a.x, s * b.x, tol);
    EXPECT_NEAR(a.y, s * b.y, tol);
    EXPECT_NEAR(a.z, s * b.z, tol);
    EXPECT_NEAR(a.w, s * b.w, tol);
}

D3DXVECTOR3 Coord(const D3DXVECTOR3& v, const D3DXMATRIX& m) {
    D3DXVECTOR3 r;
    D3DXVec3TransformCoord(&r, &v, &m);
    return r;
}

}  // namespace

// Each row is worked out by hand from the rotation about one axis at a time: a positive angle about X
// turns +Y to +Z, about Y turns +Z to +X, about Z turns +X to +Y; yaw-pitch-roll applies roll, then
// pitch, then yaw.
TEST(D3DXMath, RotationsMapAxesAsWorkedOutByHand) {
    struct Row {
        const char* name;
        D3DXMATRIX (*make)();
        D3DXVECTOR3 in, out;
    };
    static const std::array<Row, 10> rows{{
        {"X 90",
         [] {
             D3DXMATRIX m;
             return *D3DXMatrixRotationX(&m, kHalfPi);
         },
         {0, 1, 0},
         {0, 0, 1}},
        {"Y 90",
         [] {
             D3DXMATRIX m;
             return *D3DXMatrixRotationY(&m, kHalfPi);
         },
         {0, 0, 1},
         {1, 0, 0}},
        {"Z 90",
         [] {
             D3DXMATRIX m;
             return *D3DXMatrixRotationZ(&m, kHalfPi);
         },
         {1, 0, 0},
         {0, 1, 0}},
        {"axis -Z 90",
         [] {
             D3DXVECTOR3 a(0, 0, -3);
             D3DXMATRIX m;
             return *D3DXMatrixRotationAxis(&m, &a, kHalfPi);
         },
         {1, 0, 0},
         {0, -1, 0}},
        {"yaw 90",
         [] {
             D3DXMATRIX m;
             return *D3DXMatrixRotationYawPitchRoll(&m, kHalfPi, 0, 0);
         },
         {1, 0, 0},
         {0, 0, -1}},
        {"pitch 90",
         [] {
             D3DXMATRIX m;
             return *D3DXMatrixRotationYawPitchRoll(&m, 0, kHalfPi, 0);
         },
         {0, 1, 0},
         {0, 0, 1}},
        {"roll 90",
         [] {
             D3DXMATRIX m;
             return *D3DXMatrixRotationYawPitchRoll(&m, 0, 0, kHalfPi);
         },
         {1, 0, 0},
         {0, 1, 0}},
        // Pitch first takes +Y to +Z, then yaw takes +Z to +X. Yaw first would leave +Z.
        {"yaw+pitch",
         [] {
             D3DXMATRIX m;
             return *D3DXMatrixRotationYawPitchRoll(&m, kHalfPi, kHalfPi, 0);
         },
         {0, 1, 0},
         {1, 0, 0}},
        // Roll takes +X to +Y, pitch takes +Y to +Z, yaw takes +Z to +X.
        {"all three",
         [] {
             D3DXMATRIX m;
             return *D3DXMatrixRotationYawPitchRoll(&m, kHalfPi, kHalfPi, kHalfPi);
         },
         {1, 0, 0},
         {1, 0, 0}},
        {"all three, Z",
         [] {
             D3DXMATRIX m;
             return *D3DXMatrixRotationYawPitchRoll(&m, kHalfPi, kHalfPi, kHalfPi);
         },
         {0, 0, 1},
         {0, -1, 0}},
    }};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ExpectNear(Coord(row.in, row.make()), row.out);
    }
}

TEST(D3DXMath, YawPitchRollIsRollThenPitchThenYaw) {
    const float yaw = 0.7f, pitch = -0.4f, roll = 1.9f;
    D3DXMATRIX rz, rx, ry, expected, ypr;
    D3DXMatrixRotationZ(&rz, roll);
    D3DXMatrixRotationX(&rx, pitch);
    D3DXMatrixRotationY(&ry, yaw);
    expected = rz * rx * ry;
    ExpectNear(*D3DXMatrixRotationYawPitchRoll(&ypr, yaw, pitch, roll), expected);

    D3DXQUATERNION q, qz, qx, qy;
    D3DXVECTOR3 ax(1, 0, 0), ay(0, 1, 0), az(0, 0, 1);
    D3DXQuaternionRotationAxis(&qz, &az, roll);
    D3DXQuaternionRotationAxis(&qx, &ax, pitch);
    D3DXQuaternionRotationAxis(&qy, &ay, yaw);
    D3DXQuaternionRotationYawPitchRoll(&q, yaw, pitch, roll);
    ExpectSameRotation(q, qz * qx * qy);
}

// Quaternion -> matrix -> quaternion, and the quaternion of a yaw-pitch-roll against the matrix of the
// same angles. The angles include half turns, which drive the matrix-to-quaternion conversion through
// each of its four branches (w, x, y or z largest).
TEST(D3DXMath, QuaternionMatrixRoundTrips) {
    struct Row {
        float yaw, pitch, roll;
    };
    static const std::array<Row, 9> rows{{
        {0, 0, 0},
        {0.3f, -1.1f, 2.0f},
        {D3DX_PI, 0, 0},
        {0, D3DX_PI, 0},
        {0, 0, D3DX_PI},
        {D3DX_PI, kHalfPi, 0},
        {-2.5f, 0.2f, -3.0f},
        {1.0f, 1.5f, 0.1f},
        {3.0f, -0.01f, 3.1f},
    }};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.yaw << " " << row.pitch << " " << row.roll);
        D3DXQUATERNION q, back;
        D3DXMATRIX fromQ, direct;
        D3DXQuaternionRotationYawPitchRoll(&q, row.yaw, row.pitch, row.roll);
        EXPECT_NEAR(D3DXQuaternionLength(&q), 1.0f, kTol);
        D3DXMatrixRotationQuaternion(&fromQ, &q);
        D3DXMatrixRotationYawPitchRoll(&direct, row.yaw, row.pitch, row.roll);
        ExpectNear(fromQ, direct);
        D3DXQuaternionRotationMatrix(&back, &direct);
        ExpectSameRotation(back, q, 2e-5f);
    }
}

TEST(D3DXMath, QuaternionMultiplyAppliesFirstArgumentFirst) {
    D3DXQUATERNION a, b, ab;
    D3DXVECTOR3 ax(1, 0, 0), az(0, 0, 1);
    D3DXQuaternionRotationAxis(&a, &ax, kHalfPi);  // +Y -> +Z
    D3DXQuaternionRotationAxis(&b, &az, kHalfPi);  // +X -> +Y
    D3DXQuaternionMultiply(&ab, &a, &b);
    D3DXMATRIX m, ma, mb;
    D3DXMatrixRotationQuaternion(&m, &ab);
    ExpectNear(Coord({0, 1, 0}, m), {0, 0, 1});  // a moves it to +Z, b leaves Z alone
    ExpectNear(Coord({1, 0, 0}, m), {0, 1, 0});  // a leaves X, b moves it to +Y
    ExpectNear(m, *D3DXMatrixRotationQuaternion(&ma, &a) * *D3DXMatrixRotationQuaternion(&mb, &b));

    D3DXQUATERNION inPlace = a;
    inPlace *= b;
    ExpectSameRotation(inPlace, ab);
}

TEST(D3DXMath, SlerpTakesTheShortArc) {
    D3DXQUATERNION id, quarter, half, out, eighth;
    D3DXVECTOR3 az(0, 0, 1);
    D3DXQuaternionIdentity(&id);
    D3DXQuaternionRotationAxis(&quarter, &az, kHalfPi);
    D3DXQuaternionRotationAxis(&eighth, &az, kHalfPi / 2);

    ExpectSameRotation(*D3DXQuaternionSlerp(&out, &id, &quarter, 0.0f), id);
    ExpectSameRotation(*D3DXQuaternionSlerp(&out, &id, &quarter, 1.0f), quarter);
    ExpectSameRotation(*D3DXQuaternionSlerp(&out, &id, &quarter, 0.5f), eighth);
    EXPECT_NEAR(D3DXQuaternionLength(&out), 1.0f, kTol);

    // -quarter is the same rotation; the interpolation must not swing the long way (270 degrees).
    D3DXQUATERNION negQuarter = -quarter;
    ExpectSameRotation(*D3DXQuaternionSlerp(&out, &id, &negQuarter, 0.5f), eighth);

    // Equal inputs take the linear path without dividing by sin(0).
    D3DXQuaternionSlerp(&out, &quarter, &quarter, 0.3f);
    ExpectSameRotation(out, quarter);

    // Half turn apart: any path is valid, but the result is still a unit quaternion.
    D3DXQuaternionRotationAxis(&half, &az, D3DX_PI);
    D3DXQuaternionSlerp(&out, &id, &half, 0.5f);
    EXPECT_NEAR(D3DXQuaternionLength(&out), 1.0f, kTol);
}

TEST(D3DXMath, InverseOfRigidScaledAndSingularMatrices) {
    // Rigid: rotation then translation. Inverse is the transposed rotation and the rotated-back,
    // negated translation; determinant 1.
    D3DXMATRIX rot, trans, rigid, inv, expected;
    D3DXMatrixRotationYawPitchRoll(&rot, 0.4f, 1.2f, -0.3f);
    D3DXMatrixTranslation(&trans, 5, -7, 11);
    rigid = rot * trans;
    float det = 0;
    ASSERT_EQ(D3DXMatrixInverse(&inv, &det, &rigid), &inv);
    EXPECT_NEAR(det, 1.0f, kTol);
    D3DXMATRIX rotT, negTrans;
    D3DXMatrixTranspose(&rotT, &rot);
    D3DXMatrixTranslation(&negTrans, -5, 7, -11);
    expected = negTrans * rotT;
    ExpectNear(inv, expected);
    D3DXMATRIX id;
    D3DXMatrixIdentity(&id);
    ExpectNear(rigid * inv, id);

    // Scaled: diag(2, 4, 0.5) then translation (1, 2, 3); worked out by hand.
    D3DXMATRIX scaled(2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0.5f, 0, 1, 2, 3, 1);
    D3DXMATRIX handInverse(0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 2, 0, -0.5f, -0.5f, -6, 1);
    ASSERT_NE(D3DXMatrixInverse(&inv, &det, &scaled), nullptr);
    EXPECT_FLOAT_EQ(det, 4.0f);
    EXPECT_FLOAT_EQ(D3DXMatrixDeterminant(&scaled), 4.0f);
    ExpectNear(inv, handInverse);

    // A general matrix with every element set: the product with its inverse is the identity.
    D3DXMATRIX general(3, 1, -2, 0.5f, 0, 2, 1, -1, 4, -3, 1, 2, 1, 1, 1, 1);
    ASSERT_NE(D3DXMatrixInverse(&inv, nullptr, &general), nullptr);
    ExpectNear(general * inv, id, 1e-5f);
    ExpectNear(inv * general, id, 1e-5f);

    // In place.
    D3DXMATRIX copy = scaled;
    ASSERT_EQ(D3DXMatrixInverse(&copy, nullptr, &copy), &copy);
    ExpectNear(copy, handInverse);

    // Singular: null, out untouched, determinant 0.
    D3DXMATRIX flat;
    D3DXMatrixScaling(&flat, 1, 0, 1);
    D3DXMATRIX untouched = id;
    det = 99;
    EXPECT_EQ(D3DXMatrixInverse(&untouched, &det, &flat), nullptr);
    EXPECT_EQ(det, 0.0f);
    EXPECT_TRUE(D3DXMatrixIsIdentity(&untouched));
}

TEST(D3DXMath, ViewAndProjectionMatrices) {
    const D3DXVECTOR3 eye(0, 0, 10), at(0, 0, 0), up(0, 1, 0);
    D3DXMATRIX rh, lh;
    D3DXMatrixLookAtRH(&rh, &eye, &at, &up);
    D3DXMatrixLookAtLH(&lh, &eye, &at, &up);
    // RH views look down -z, LH views down +z; both put the eye at the origin and keep up as +y.
    ExpectNear(Coord(eye, rh), {0, 0, 0});
    ExpectNear(Coord(at, rh), {0, 0, -10});
    ExpectNear(Coord(at, lh), {0, 0, 10});
    ExpectNear(Coord({0, 3, 10}, rh), {0, 3, 0});
    // Looking down -z in a right-handed frame, world +x is on the right.
    ExpectNear(Coord({1, 0, 0}, rh), {1, 0, -10});
    ExpectNear(Coord({1, 0, 0}, lh), {-1, 0, 10});
    EXPECT_NEAR(D3DXMatrixDeterminant(&rh), 1.0f, kTol);

    // A Z-up world: the right-handed view from (0, -10, 0) toward the origin, with its third column
    // negated, is a reflection that looks along +z.
    const D3DXVECTOR3 eye2(0, -10, 0), up2(0, 0, 1);
    D3DXMATRIX view;
    D3DXMatrixLookAtRH(&view, &eye2, &at, &up2);
    view._13 = -view._13;
    view._23 = -view._23;
    view._33 = -view._33;
    view._43 = -view._43;
    EXPECT_NEAR(D3DXMatrixDeterminant(&view), -1.0f, kTol);
    ExpectNear(Coord(at, view), {0, 0, 10});
    ExpectNear(Coord({0, 0, 1}, view), {0, 1, 10});

    // Perspective: fov 90 degrees, aspect 2 -> x scale 0.5, y scale 1; near maps to depth 0, far to 1.
    const float zn = 1, zf = 101;
    D3DXMATRIX p;
    D3DXMatrixPerspectiveFovLH(&p, kHalfPi, 2.0f, zn, zf);
    EXPECT_NEAR(p._11, 0.5f, kTol);
    EXPECT_NEAR(p._22, 1.0f, kTol);
    EXPECT_EQ(p._34, 1.0f);
    EXPECT_EQ(p._44, 0.0f);
    ExpectNear(Coord({0, 0, zn}, p), {0, 0, 0});
    ExpectNear(Coord({0, 0, zf}, p), {0, 0, 1});
    ExpectNear(Coord({4, 2, 2}, p), {1, 1, (zf / (zf - zn)) * (1 - zn / 2)});
    D3DXMatrixPerspectiveFovRH(&p, kHalfPi, 2.0f, zn, zf);
    EXPECT_EQ(p._34, -1.0f);
    ExpectNear(Coord({0, 0, -zn}, p), {0, 0, 0});
    ExpectNear(Coord({0, 0, -zf}, p), {0, 0, 1});
    ExpectNear(Coord({4, 2, -2}, p), {1, 1, (zf / (zf - zn)) * (1 - zn / 2)});

    // Orthographic: width 20, height 10, depth 2..12.
    D3DXMATRIX o;
    D3DXMatrixOrthoLH(&o, 20, 10, 2, 12);
    ExpectNear(Coord({10, -5, 2}, o), {1, -1, 0});
    ExpectNear(Coord({-10, 5, 12}, o), {-1, 1, 1});
    D3DXMatrixOrthoRH(&o, 20, 10, 2, 12);
    ExpectNear(Coord({10, 5, -2}, o), {1, 1, 0});
    ExpectNear(Coord({0, 0, -12}, o), {0, 0, 1});
    D3DXMatrixOrthoOffCenterLH(&o, 0, 640, 480, 0, 0, 1);
    ExpectNear(Coord({0, 0, 0}, o), {-1, 1, 0});
    ExpectNear(Coord({640, 480, 1}, o), {1, -1, 1});
}

TEST(D3DXMath, VectorTransforms) {
    D3DXMATRIX m, s, t;
    D3DXMatrixScaling(&s, 2, 3, 4);
    D3DXMatrixTranslation(&t, 10, 20, 30);
    m = s * t;
    const D3DXVECTOR3 v(1, 1, 1);
    D3DXVECTOR3 r;
    ExpectNear(*D3DXVec3TransformCoord(&r, &v, &m), {12, 23, 34});
    ExpectNear(*D3DXVec3TransformNormal(&r, &v, &m), {2, 3, 4});
    D3DXVECTOR4 r4;
    D3DXVec3Transform(&r4, &v, &m);
    EXPECT_EQ(r4, D3DXVECTOR4(12, 23, 34, 1));
    D3DXVECTOR4 dir(1, 0, 0, 0);
    D3DXVec4Transform(&r4, &dir, &m);
    EXPECT_EQ(r4, D3DXVECTOR4(2, 0, 0, 0));

    // The coordinate transform divides by w.
    D3DXMATRIX w2;
    D3DXMatrixScaling(&w2, 1, 1, 1);
    w2._44 = 2;
    ExpectNear(*D3DXVec3TransformCoord(&r, &v, &w2), {0.5f, 0.5f, 0.5f});

    D3DXVECTOR2 p2(1, 2), r2;
    D3DXVec2TransformCoord(&r2, &p2, &m);
    EXPECT_EQ(r2, D3DXVECTOR2(12, 26));
    D3DXVec2TransformNormal(&r2, &p2, &m);
    EXPECT_EQ(r2, D3DXVECTOR2(2, 6));

    // In place.
    D3DXVECTOR3 inPlace = v;
    D3DXVec3TransformCoord(&inPlace, &inPlace, &m);
    ExpectNear(inPlace, {12, 23, 34});
}

TEST(D3DXMath, VectorBasics) {
    D3DXVECTOR3 a(1, 2, 3), b(4, 5, 6), c;
    EXPECT_EQ(D3DXVec3Dot(&a, &b), 32.0f);
    EXPECT_EQ(*D3DXVec3Cross(&c, &a, &b), D3DXVECTOR3(-3, 6, -3));
    D3DXVec3Cross(&a, &a, &b);  // out aliases the first input
    EXPECT_EQ(a, D3DXVECTOR3(-3, 6, -3));
    D3DXVECTOR3 ex(1, 0, 0), ey(0, 1, 0);
    EXPECT_EQ(*D3DXVec3Cross(&c, &ex, &ey), D3DXVECTOR3(0, 0, 1));
    D3DXVECTOR3 l(3, 4, 12);
    EXPECT_FLOAT_EQ(D3DXVec3Length(&l), 13.0f);
    EXPECT_EQ(*D3DXVec3Lerp(&c, &ex, &ey, 0.25f), D3DXVECTOR3(0.75f, 0.25f, 0));
    EXPECT_EQ(*D3DXVec3Minimize(&c, &l, &b), D3DXVECTOR3(3, 4, 6));
    EXPECT_EQ(2.0f * ex - ey / 2.0f + D3DXVECTOR3(0, 0, 1), D3DXVECTOR3(2, -0.5f, 1));

    D3DXVECTOR2 v2(3, 4), n2;
    EXPECT_EQ(*D3DXVec2Normalize(&n2, &v2), D3DXVECTOR2(0.6f, 0.8f));
    D3DXVECTOR2 x2(1, 0), y2(0, 1);
    EXPECT_GT(D3DXVec2CCW(&x2, &y2), 0.0f);

    D3DXVECTOR4 v4(2, 0, 0, 0), n4;
    EXPECT_EQ(*D3DXVec4Normalize(&n4, &v4), D3DXVECTOR4(1, 0, 0, 0));

    // The math types are plain records the engine copies and lays out in vertex data.
    static_assert(sizeof(D3DXVECTOR3) == 12 && sizeof(D3DXMATRIX) == 64 && sizeof(D3DXQUATERNION) == 16);
    static_assert(std::is_trivially_copyable_v<D3DXMATRIX> && std::is_trivially_default_constructible_v<D3DXVECTOR3>);
}

TEST(D3DXMath, ZeroLengthNormalisesToZero) {
    D3DXVECTOR2 z2(0, 0), o2(9, 9);
    D3DXVECTOR3 z3(0, 0, 0), o3(9, 9, 9);
    D3DXVECTOR4 z4(0, 0, 0, 0), o4(9, 9, 9, 9);
    D3DXQUATERNION zq(0, 0, 0, 0), oq(9, 9, 9, 9);
    D3DXPLANE zp(0, 0, 0, 5), op(9, 9, 9, 9);
    EXPECT_EQ(*D3DXVec2Normalize(&o2, &z2), D3DXVECTOR2(0, 0));
    EXPECT_EQ(*D3DXVec3Normalize(&o3, &z3), D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(*D3DXVec4Normalize(&o4, &z4), D3DXVECTOR4(0, 0, 0, 0));
    EXPECT_EQ(*D3DXQuaternionNormalize(&oq, &zq), D3DXQUATERNION(0, 0, 0, 0));
    EXPECT_EQ(*D3DXPlaneNormalize(&op, &zp), D3DXPLANE(0, 0, 0, 0));
}

TEST(D3DXMath, Planes) {
    // Counter-clockwise seen from +z: normal +z, plane z = 2.
    D3DXVECTOR3 p1(0, 0, 2), p2(5, 0, 2), p3(0, 5, 2);
    D3DXPLANE pl;
    D3DXPlaneFromPoints(&pl, &p1, &p2, &p3);
    EXPECT_EQ(pl, D3DXPLANE(0, 0, 1, -2));
    D3DXVECTOR3 above(7, -3, 5);
    EXPECT_FLOAT_EQ(D3DXPlaneDotCoord(&pl, &above), 3.0f);
    EXPECT_FLOAT_EQ(D3DXPlaneDotNormal(&pl, &above), 5.0f);

    D3DXPLANE unnormal(0, 3, 4, 10), n;
    EXPECT_EQ(*D3DXPlaneNormalize(&n, &unnormal), D3DXPLANE(0, 0.6f, 0.8f, 2));

    D3DXVECTOR3 a(1, 1, 0), b(1, 1, 4), hit;
    ASSERT_NE(D3DXPlaneIntersectLine(&hit, &pl, &a, &b), nullptr);
    ExpectNear(hit, {1, 1, 2});
    D3DXVECTOR3 c(3, 1, 0);
    EXPECT_EQ(D3DXPlaneIntersectLine(&hit, &pl, &a, &c), nullptr);

    // Moving a plane with a point transform T takes the inverse transpose of T: a plane through the
    // moved points.
    D3DXMATRIX rot, tr, t, invT;
    D3DXMatrixRotationX(&rot, 0.8f);
    D3DXMatrixTranslation(&tr, 1, 2, 3);
    t = rot * tr;
    D3DXMatrixInverse(&invT, nullptr, &t);
    D3DXMatrixTranspose(&invT, &invT);
    D3DXPLANE moved, expected;
    D3DXPlaneTransform(&moved, &pl, &invT);
    D3DXVECTOR3 q1 = Coord(p1, t), q2 = Coord(p2, t), q3 = Coord(p3, t);
    D3DXPlaneFromPoints(&expected, &q1, &q2, &q3);
    EXPECT_NEAR(moved.a, expected.a, kTol);
    EXPECT_NEAR(moved.b, expected.b, kTol);
    EXPECT_NEAR(moved.c, expected.c, kTol);
    EXPECT_NEAR(moved.d, expected.d, 1e-4f);
}

TEST(D3DXMath, ColourConversion) {
    struct Row {
        D3DXCOLOR in;
        D3DCOLOR packed;
    };
    static const std::array<Row, 6> rows{{
        {{1, 0, 0, 1}, 0xffff0000u},
        {{0, 1, 0, 0}, 0x0000ff00u},
        {{0.5f, 0.25f, 0.75f, 1}, 0xff8040bfu},    // 127.5 rounds up, 63.75 to 64, 191.25 to 191
        {{2.0f, -1.0f, 1.0f, 0.0f}, 0x00ff00ffu},  // clamped
        {{0.002f, 0.001f, 0.998f, 0.999f}, 0xff0100feu},
        {{0, 0, 0, 0}, 0x00000000u},
    }};
    for (const Row& row : rows) {
        EXPECT_EQ(static_cast<DWORD>(row.in), row.packed) << row.in.r << " " << row.in.g << " " << row.in.b;
    }
    D3DXCOLOR c(0x80ff0040u);
    EXPECT_FLOAT_EQ(c.a, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(c.r, 1.0f);
    EXPECT_FLOAT_EQ(c.g, 0.0f);
    EXPECT_FLOAT_EQ(c.b, 64.0f / 255.0f);
    for (DWORD argb : {0x00000000u, 0xffffffffu, 0x12345678u, 0x80ff0040u}) {
        EXPECT_EQ(static_cast<DWORD>(D3DXCOLOR(argb)), argb);
    }
    EXPECT_EQ(D3DCOLOR_ARGB(0x12, 0x34, 0x56, 0x78), 0x12345678u);
    EXPECT_EQ(D3DCOLOR_XRGB(1, 2, 3), 0xff010203u);
    D3DXCOLOR a(0.2f, 0.4f, 0.6f, 1.0f), out;
    D3DXColorNegative(&out, &a);
    EXPECT_FLOAT_EQ(out.r, 0.8f);
    EXPECT_FLOAT_EQ(out.a, 1.0f);
    D3DXColorModulate(&out, &a, &a);
    EXPECT_FLOAT_EQ(out.g, 0.16f);
}
