/*
 * Checks the animation controller kinds and the record format they share. Each kind is built by
 * hand, and the tests compare what it answers at chosen times with values worked out from its
 * keys. The write path is SaveToData into a CByteWriter, and the read path is CreateController
 * over a CByteReader, which answers through a prototype table. The fixture's TearDown frees that
 * table after every test, so a kind registered in one test is never already present in the next.
 * The last tests feed truncated or inconsistent headers and expect CreateController to refuse them
 * without breaking the table.
 */
#include "scene/ControllerKinds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "core/ByteStream.h"

namespace {

// Builds a rotation-position key that turns angle radians about +Z. Its position is (x, 2x, -x),
// so a test can check y from the same expected x. For example, Key(0.5f, 20) gives the position
// (20, 40, -20).
TRotPosData Key(float angle, float x) {
    TRotPosData k;
    const D3DXVECTOR3 axis(0, 0, 1);
    D3DXQuaternionRotationAxis(&k.rotation, &axis, angle);
    k.position = D3DXVECTOR3(x, 2 * x, -x);
    return k;
}

// Builds a key with no rotation and its position on x only. The first three scale-block slots get
// s and the last four get extra, so a test can tell whether the scale triple or the extra values
// were copied.
TMotionState ScaleKey(float x, float s, float extra) {
    TMotionState k;
    k.rotation = D3DXQUATERNION(0, 0, 0, 1);
    k.position = D3DXVECTOR3(x, 0, 0);
    const float block[7] = {s, s, s, extra, extra, extra, extra};
    for (int i = 0; i < 7; ++i) k.scaleBlock[i] = block[i];
    return k;
}

// Writes a controller and reads it back through the prototype table.
CControler* RoundTrip(const CControler& c, std::int32_t* length = nullptr) {
    // SaveToData must return the number of bytes it appended, and CreateController must consume
    // exactly that many. Both counts are checked here, so every caller tests the length field for
    // free. The caller owns the returned object and must Release it.
    CByteWriter out;
    const std::int32_t written = c.SaveToData(out);
    EXPECT_EQ(written, static_cast<std::int32_t>(out.Size()));
    CByteReader in(out.Buffer().data(), out.Size());
    CControler* loaded = nullptr;
    const std::int32_t read = CreateController(&loaded, in);
    EXPECT_EQ(read, written);
    if (length) *length = read;
    return loaded;
}

// Compares the sixteen entries one by one with a tolerance of 1e-5. On failure it streams the row
// and column so the failing element is named.
void ExpectMatrixNear(const D3DXMATRIX& a, const D3DXMATRIX& b) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], 1e-5f) << r << "," << c;
}

class ControllerTest : public ::testing::Test {
protected:
    // Frees the controller prototype table after each test, so every test begins with no kinds
    // registered.
    void TearDown() override { FreeControllerPrototypes(); }
};

}  // namespace

// The value 1 maps to itself rather than to 0, while 2 wraps to 0. Negative times wrap upward:
// -0.25 gives 0.75, -2.5 gives 0.5, and -1 gives 1. NaN and infinity both fall back to 0.
TEST_F(ControllerTest, TimeNormalisationKeepsOneAndWrapsTheRest) {
    struct Case {
        float in, out;
    };
    const Case cases[] = {{0.0f, 0.0f},   {1.0f, 1.0f},          {2.0f, 0.0f},
                          {1.25f, 0.25f}, {-1.0f, 1.0f},         {-0.25f, 0.75f},
                          {-2.5f, 0.5f},  {std::nanf(""), 0.0f}, {std::numeric_limits<float>::infinity(), 0.0f}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(NormaliseControllerTime(c.in), c.out) << c.in;
}

TEST_F(ControllerTest, SampledRotPosInterpolatesEvenlySpacedKeys) {
    CControler_RotPos_Sampled c;
    // Five keys spread evenly over 0..1 put key i at t = i/4, with angle 0.25i and x = 10i. At t =
    // 0.6 the sample lies 0.4 of the way from key 2 (t 0.5) to key 3 (t 0.75), so x = 20 + 0.4 ×
    // 10 = 24 and the angle is 0.6.
    for (int i = 0; i < 5; ++i) c.AddKey(Key(0.25f * static_cast<float>(i), static_cast<float>(10 * i)));
    ASSERT_EQ(c.keyCount, 5u);

    struct Case {
        float t;
        float expectedX;
        float expectedAngle;
    };
    // Times outside 0..1 are normalised before the lookup. So -1 gives the last key (x 40), 1.25
    // gives key 1 (x 10), and NaN gives key 0.
    const Case cases[] = {
        {0.5f, 20.0f, 0.5f},   {0.6f, 24.0f, 0.6f}, {1.0f, 40.0f, 1.0f},         {-1.0f, 40.0f, 1.0f},
        {1.25f, 10.0f, 0.25f}, {0.0f, 0.0f, 0.0f},  {std::nanf(""), 0.0f, 0.0f},
    };
    for (const Case& k : cases) {
        D3DXQUATERNION q;
        D3DXVECTOR3 p;
        c.GetRotPos(k.t, q, p);
        EXPECT_NEAR(p.x, k.expectedX, 1e-4f) << k.t;
        EXPECT_NEAR(p.y, 2 * k.expectedX, 1e-4f) << k.t;
        D3DXVECTOR3 axis;
        float angle;
        // Every key turns about Z only, so the axis-angle angle of the sampled quaternion is the
        // interpolated angle.
        D3DXQuaternionToAxisAngle(&q, &axis, &angle);
        EXPECT_NEAR(angle, k.expectedAngle, 1e-4f) << k.t;

        D3DXMATRIX m, expected;
        // GetMatrix must agree with MatrixFromRotPos applied to the same sampled rotation and
        // position.
        c.GetMatrix(k.t, m);
        MatrixFromRotPos(q, p, expected);
        ExpectMatrixNear(m, expected);
    }

    // The whole pose of a rotation-position kind carries the default scale block.
    TMotionState s;
    // Fills the block with 9s first, so the check below proves GetRotPosScale overwrites all seven
    // slots.
    for (float& f : s.scaleBlock) f = 9;
    c.GetRotPosScale(0.3f, s);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(s.scaleBlock[i], kDefaultScaleBlock[i]);
}

TEST_F(ControllerTest, OneKeyAnswersThatKeyAndNoKeysLeaveOutputsAlone) {
    // With a single key, every time (even 7.5) answers that key's position, x 3.
    CControler_RotPos_Sampled one;
    one.AddKey(Key(0.7f, 3.0f));
    for (float t : {0.0f, 0.33f, 1.0f, 7.5f}) {
        D3DXVECTOR3 p;
        one.GetPosition(t, p);
        EXPECT_FLOAT_EQ(p.x, 3.0f) << t;
    }

    // A sampled kind with no keys leaves the position argument as it was. Its GetMatrix writes the
    // identity over a zeroed matrix.
    CControler_RotPosScale_Sampled none;
    D3DXVECTOR3 p(5, 6, 7);
    none.GetPosition(0.5f, p);
    EXPECT_EQ(p, D3DXVECTOR3(5, 6, 7));
    D3DXMATRIX m;
    std::memset(&m, 0, sizeof m);
    none.GetMatrix(0.5f, m);
    ExpectMatrixNear(m, IdentityMatrix());
}

// Two keys sit at t 0 and t 1, with positions x 0 and 10 and scales 1 and 3. At t 0.5 the position
// is 5 and the scale is the midpoint 2, but slots 3..6 keep their -1. Only at t 1.0, on the last
// key, are the extra values (6) copied.
TEST_F(ControllerTest, SampledScaleCopiesTheExtraValuesOnlyOnTheLastKey) {
    CControler_RotPosScale_Sampled c;
    c.AddKey(ScaleKey(0, 1, 5));
    c.AddKey(ScaleKey(10, 3, 6));

    TMotionState mid;
    for (float& f : mid.scaleBlock) f = -1;
    c.GetRotPosScale(0.5f, mid);
    EXPECT_FLOAT_EQ(mid.position.x, 5.0f);
    EXPECT_FLOAT_EQ(mid.scaleBlock[0], 2.0f);
    EXPECT_FLOAT_EQ(mid.scaleBlock[2], 2.0f);
    EXPECT_FLOAT_EQ(mid.scaleBlock[3], -1.0f);  // untouched between keys
    EXPECT_FLOAT_EQ(mid.scaleBlock[6], -1.0f);

    TMotionState last;
    c.GetRotPosScale(1.0f, last);
    EXPECT_FLOAT_EQ(last.scaleBlock[0], 3.0f);
    EXPECT_FLOAT_EQ(last.scaleBlock[3], 6.0f);

    // The sampled kind scales first, then rotates.
    D3DXMATRIX m;
    // With no rotation, _11 is just the interpolated scale 2, and _41 is the interpolated x
    // position 5.
    c.GetMatrix(0.5f, m);
    EXPECT_FLOAT_EQ(m._11, 2.0f);
    EXPECT_FLOAT_EQ(m._41, 5.0f);
}

TEST_F(ControllerTest, StaticMatrixKindAnswersTheRestPoseExceptMatrixAndPosition) {
    // A static-matrix kind answers GetRotPosScale with the rest rotation, a zero position and unit
    // scale, whatever its matrix holds. GetPosition reads the translation row _41.._43, here (1,
    // 2, 3).
    CControler_Static c;
    D3DXMatrixRotationZ(&c.matrix, 0.5f);
    c.matrix._41 = 1;
    c.matrix._42 = 2;
    c.matrix._43 = 3;

    TMotionState s;
    s.position = D3DXVECTOR3(9, 9, 9);
    c.GetRotPosScale(0.4f, s);
    EXPECT_EQ(s.rotation, kRestRotation);
    EXPECT_EQ(s.position, D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(s.scaleBlock[0], 1.0f);

    D3DXVECTOR3 p;
    c.GetPosition(0.4f, p);
    EXPECT_EQ(p, D3DXVECTOR3(1, 2, 3));
}

TEST_F(ControllerTest, EveryKindRoundTripsThroughItsRecord) {
    CControler_Static s2;
    D3DXMatrixRotationX(&s2.matrix, 0.3f);
    s2.matrix._42 = 4;

    CControler_RotPos_Static s3;
    s3.rotPos = Key(0.4f, 2.0f);

    CControler_RotPosScale_Static s5;
    s5.rotPos = Key(0.9f, 1.0f);
    const float block[7] = {2, 3, 4, 0.5f, 0.25f, 0, 1};
    for (int i = 0; i < 7; ++i) s5.scaleBlock[i] = block[i];

    CControler_RotPos_Sampled s1;
    for (int i = 0; i < 3; ++i) s1.AddKey(Key(0.1f * static_cast<float>(i), static_cast<float>(i)));
    CControler_RotPosScale_Sampled s4;
    s4.AddKey(ScaleKey(1, 2, 3));
    s4.AddKey(ScaleKey(4, 5, 6));

    // Each loaded object builds its matrix from what it read; the written object is filled by hand.
    struct Case {
        CControler* c;
        std::int32_t kind, length;
    };
    // Expected record lengths in bytes. The static kinds 2, 3 and 5 take 56, 36 and 64. The
    // sampled kinds take a 12-byte header (kind, length, key count) plus 28 bytes per key for kind
    // 1, or 56 per key for kind 4. For example, three kind-1 keys give 12 + 84 = 96.
    const Case cases[] = {{&s2, 2, 56}, {&s3, 3, 36}, {&s5, 5, 64}, {&s1, 1, 12 + 3 * 28}, {&s4, 4, 12 + 2 * 56}};
    for (const Case& k : cases) {
        std::int32_t length = 0;
        CControler* loaded = RoundTrip(*k.c, &length);
        ASSERT_NE(loaded, nullptr) << k.kind;
        EXPECT_EQ(loaded->GetKind(), k.kind);
        EXPECT_EQ(length, k.length);
        // A freshly loaded controller starts with one reference, which the Release below gives
        // back.
        EXPECT_EQ(loaded->refCount, 1);
        for (float t : {0.0f, 0.3f, 1.0f}) {
            TMotionState a, b;
            k.c->GetRotPosScale(t, a);
            loaded->GetRotPosScale(t, b);
            // The poses must match bit for bit at three times, not only within a tolerance.
            EXPECT_EQ(0, std::memcmp(&a, &b, sizeof a)) << k.kind << " at " << t;
        }
        loaded->Release();
    }

    // The constant rotation-position-scale kind rotates first, then scales.
    CControler* loaded5 = RoundTrip(s5);
    D3DXMATRIX rotation, scaling, expected, m;
    D3DXMatrixRotationQuaternion(&rotation, &s5.rotPos.rotation);
    D3DXMatrixScaling(&scaling, 2, 3, 4);
    D3DXMatrixMultiply(&expected, &rotation, &scaling);
    expected._41 = 1;
    expected._42 = 2;
    expected._43 = -1;
    loaded5->GetMatrix(0, m);
    ExpectMatrixNear(m, expected);
    loaded5->Release();
}

// The base kind writes only the 8-byte header. Reading the same bytes twice checks that the second
// read also works once a kind-0 prototype is already in the table, and that each read gives an
// identity matrix.
TEST_F(ControllerTest, BaseControllerWritesAHeaderThatReadsBackEveryTime) {
    CControler base;
    CByteWriter out;
    EXPECT_EQ(base.SaveToData(out), 8);
    // Two kind-0 records in a row: the table keeps a kind-0 prototype after the first.
    for (int i = 0; i < 2; ++i) {
        CByteReader in(out.Buffer().data(), out.Size());
        CControler* c = nullptr;
        ASSERT_EQ(CreateController(&c, in), 8);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->GetKind(), 0);
        D3DXMATRIX m;
        c->GetMatrix(0.5f, m);
        ExpectMatrixNear(m, IdentityMatrix());
        c->Release();
    }
}

TEST_F(ControllerTest, CorruptRecordsAreRefused) {
    // Builds a raw header (kind, length, key count) followed by pad zero bytes. Each case breaks
    // one rule. A kind-1 record sized for one 28-byte key claims two keys. A kind-4 record has a
    // huge count. A kind-2 record claims 56 bytes but supplies 20. A kind-3 record's length is
    // below the header. A kind-5 record's length of 20 is shorter than its data.
    auto record = [](std::int32_t kind, std::int32_t length, std::uint32_t count, std::size_t pad) {
        CByteWriter w;
        w.I32(kind);
        w.I32(length);
        w.U32(count);
        for (std::size_t i = 0; i < pad; ++i) w.U8(0);
        return w.Take();
    };
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        {"key count beyond the record", record(1, 12 + 28, 2, 28)},
        {"huge key count", record(4, 12, 0xFFFFFFFFu, 0)},
        {"length past the data", record(2, 56, 0, 8)},
        {"length below the header", record(3, 4, 0, 40)},
        {"static record shorter than its data", record(5, 20, 0, 8)},
    };
    for (const Case& c : cases) {
        CByteReader in(c.bytes.data(), c.bytes.size());
        // Presets the output to a non-null value, so the check proves CreateController writes
        // nullptr on refusal. The reader must also be left in its failed state.
        CControler* out = reinterpret_cast<CControler*>(1);
        EXPECT_EQ(CreateController(&out, in), -1) << c.what;
        EXPECT_EQ(out, nullptr) << c.what;
        EXPECT_FALSE(in.Ok()) << c.what;
    }
    // The table still works after refusals.
    CControler_RotPos_Static good;
    // A good record still round-trips after five refusals, so a refusal does not leave the
    // prototype table unusable.
    CControler* loaded = RoundTrip(good);
    ASSERT_NE(loaded, nullptr);
    loaded->Release();
}
