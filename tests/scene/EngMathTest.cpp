/*
 * Checks the standalone math and string helpers one by one with worked values. The helpers cover
 * ASCII upper-casing, building matrices from rotation, position and scale, scaling matrices by
 * rows or columns, rigid inverses, packing normals and colours into ARGB, 2D angles, heading-only
 * quaternions, component-wise min and max, and snapping near-integers. Each test stands alone and
 * shares no state.
 */
#include "scene/EngMath.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "SceneTestUtil.h"

TEST(EngMath, StrToUpperTouchesOnlyAsciiLetters) {
    // Only a..z change. The neighbours just outside the letter ranges ({ after z, ` before a) stay
    // as they are, and so do the bytes at or above 0x80.
    std::string s = "abz{|}~`AZ09\x80\xe1\xff";
    StrToUpper(s);
    EXPECT_EQ(s, "ABZ{|}~`AZ09\x80\xe1\xff");
}

TEST(EngMath, MatrixFromRotPosScale) {
    D3DXQUATERNION q;
    const D3DXVECTOR3 zAxis(0, 0, 1);
    D3DXQuaternionRotationAxis(&q, &zAxis, D3DX_PI / 2);
    TRotPosScaleData pose{q, {5, 6, 7}, {1, 1, 1}};
    D3DXMATRIX m;
    MatrixFromRotPosScale(pose, m);
    // A quarter turn about z sends (1, 0, 0) to (0, 1, 0), and adding (5, 6, 7) gives (5, 7, 7).
    // With a unit scale the result must equal MatrixFromRotPos exactly.
    ExpectNear(TransformCoord({1, 0, 0}, m), {5, 7, 7});  // x turns onto y, then moves
    D3DXMATRIX rot;
    MatrixFromRotPos(q, {5, 6, 7}, rot);
    EXPECT_EQ(m, rot);

    // An almost-unit scale already takes the scaling path, and the scale applies before the turn.
    pose.scale = D3DXVECTOR3(2, 1, 1.0000001f);
    MatrixFromRotPosScale(pose, m);
    EXPECT_NE(m, rot);
    // (1, 0, 0) is scaled to (2, 0, 0), turned to (0, 2, 0), and moved to (5, 8, 7). (0, 1, 0) is
    // turned to (-1, 0, 0) and moved to (4, 6, 7).
    ExpectNear(TransformCoord({1, 0, 0}, m), {5, 8, 7});
    ExpectNear(TransformCoord({0, 1, 0}, m), {4, 6, 7});
}

TEST(EngMath, MatrixHelpers) {
    const D3DXMATRIX rows = MatrixFromRows({1, 2, 3}, {4, 5, 6}, {7, 8, 9});
    EXPECT_EQ(rows, D3DXMATRIX(1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 0, 0, 0, 1));

    D3DXMATRIX cols = rows;
    cols._41 = 10;
    // Column scaling multiplies column j of every row by s[j], translation row included, so _41
    // goes from 10 to 20. Row scaling multiplies only the three axis rows.
    ScaleMatrixColumns(cols, {2, 3, 4});
    EXPECT_EQ(cols, D3DXMATRIX(2, 6, 12, 0, 8, 15, 24, 0, 14, 24, 36, 0, 20, 0, 0, 1));
    D3DXMATRIX scaledRows = rows;
    ScaleMatrixRows(scaledRows, {2, 3, 4});
    EXPECT_EQ(scaledRows, D3DXMATRIX(2, 4, 6, 0, 12, 15, 18, 0, 28, 32, 36, 0, 0, 0, 0, 1));
    EXPECT_EQ(ScalingMatrix({2, 3, 4}), D3DXMATRIX(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1));

    D3DXMATRIX axes = ScalingMatrix({2, 3, 4});
    axes._41 = 9;
    // Each axis row is normalised to unit length, and the translation (9, 0, 0) is kept.
    NormalizeMatrixAxes(axes);
    EXPECT_EQ(axes, D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 9, 0, 0, 1));

    D3DXMATRIX rigid = RotationZ(0.7f) * RotationX(-0.3f);
    rigid._41 = 3;
    rigid._42 = -4;
    rigid._43 = 5;
    D3DXMATRIX inv, general;
    // For a rotation plus translation, the rigid inverse must match the general inverse to within
    // 1e-5.
    InverseRigidMatrix(rigid, inv);
    D3DXMatrixInverse(&general, nullptr, &rigid);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(inv.m[r][c], general.m[r][c], 1e-5f);
}

TEST(EngMath, ColourPacking) {
    // Each component maps from -1..1 to a byte: 0 becomes 0x80, 1 becomes 0xFF, and -1 becomes
    // 0x01, not 0x00. Alpha values above 1 clamp to 0xFF.
    EXPECT_EQ(PackNormalToARGB({0, 0, 1}, 1), 0xFF8080FFu);
    EXPECT_EQ(PackNormalToARGB({-1, 0, 0}, 0), 0x00018080u);
    EXPECT_EQ(PackNormalToARGB({5, -5, 0}, 2), 0xFFFF0080u);  // out of range clamps
    EXPECT_EQ(ColourToARGB(1, 0.5f, 0, 1), 0xFFFF8000u);
    // ColourToARGB clamps 2 to 0xFF and -1 to 0, and turns NaN into 0. An alpha of 0.5 packs as
    // 0x80.
    EXPECT_EQ(ColourToARGB(2, -1, std::nanf(""), 0.5f), 0x80FF0000u);
}

TEST(EngMath, Angles) {
    // The result is in degrees, and the two vectors need not have the same length.
    EXPECT_NEAR(AngleBetween2D({1, 0}, {0, 5}), 90.0f, 1e-4f);
    EXPECT_NEAR(AngleBetween2D({1, 0}, {-2, 0}), 180.0f, 1e-4f);
    // Nearly parallel vectors whose normalised dot rounds above 1 still give a number.
    const std::array<D3DXVECTOR2, 3> near = {{{-8.58550262f, 1.01595783f}, {3.89647388f, -1.18380356f}, {1, 1e-4f}}};
    for (const auto& v : near) {
        const float angle = AngleBetween2D(v, v * 3.0f);  // the first two round to a dot of 1.00000012
        EXPECT_FALSE(std::isnan(angle));
        EXPECT_NEAR(angle, 0.0f, 0.1f);
    }
    // A zero-length vector must still give a number, not NaN.
    EXPECT_FALSE(std::isnan(AngleBetween2D({0, 0}, {1, 0})));
    EXPECT_NEAR(Atan2Of({0, 2}), D3DX_PI / 2, 1e-6f);

    D3DXQUATERNION q;
    D3DXQuaternionRotationYawPitchRoll(&q, 0.4f, 0.3f, 1.0f);  // yaw about Y, pitch X, roll Z
    // Only the turn about Z survives, so x and y are zero. The heading read from the first matrix
    // row matches the full rotation's heading.
    const D3DXQUATERNION heading = HeadingOnlyQuaternion(q);
    EXPECT_NEAR(heading.x, 0, 1e-6f);
    EXPECT_NEAR(heading.y, 0, 1e-6f);
    D3DXMATRIX r, hr;
    D3DXMatrixRotationQuaternion(&r, &q);
    D3DXMatrixRotationQuaternion(&hr, &heading);
    EXPECT_NEAR(std::atan2(hr._12, hr._11), std::atan2(r._12, r._11), 1e-5f);
}

TEST(EngMath, VectorHelpers) {
    D3DXVECTOR3 a(1, 5, -2);
    MaxInPlace(a, {3, 0, -1});
    EXPECT_EQ(a, D3DXVECTOR3(3, 5, -1));
    MinInPlace(a, {0, 6, -4});
    EXPECT_EQ(a, D3DXVECTOR3(0, 5, -4));
    D3DXVECTOR3 out;
    MaxOf(out, {1, 2, 3}, {3, 2, 1});
    EXPECT_EQ(out, D3DXVECTOR3(3, 2, 3));
    MinOf(out, {1, 2, 3}, {3, 2, 1});
    EXPECT_EQ(out, D3DXVECTOR3(1, 2, 1));
    // (3, 4, 0) is exactly 5 away. It counts as within 5.001 but not within 5, because the test is
    // strict.
    EXPECT_TRUE(IsWithinDistance({0, 0, 0}, {3, 4, 0}, 5.001f));
    EXPECT_FALSE(IsWithinDistance({0, 0, 0}, {3, 4, 0}, 5.0f));  // strictly below
}

TEST(EngMath, SnapToInteger) {
    struct Case {
        float in, tolerance, out;
    };
    // Values within the tolerance of an integer snap to it, on either side and for negatives, so
    // 2.9995 becomes 3 and -2.0004 becomes -2. Both 2.5 and 0.98 (0.02 away) are left as they are.
    const std::array<Case, 6> cases = {{
        {2.9995f, 0.001f, 3.0f},
        {-2.0004f, 0.001f, -2.0f},
        {-2.9995f, 0.001f, -3.0f},
        {4.0005f, 0.001f, 4.0f},
        {2.5f, 0.001f, 2.5f},
        {0.98f, 0.001f, 0.98f},
    }};
    for (const auto& c : cases) {
        float v = c.in;
        SnapToInteger(v, c.tolerance);
        EXPECT_FLOAT_EQ(v, c.out) << c.in;
    }
}
