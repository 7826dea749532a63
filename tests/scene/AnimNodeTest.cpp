#include "scene/AnimNode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "core/ByteStream.h"
#include "core/DirLoader.h"
#include "scene/ControllerKinds.h"
#include "scene/EngInterface.h"
#include "support/TempDir.h"

namespace {

// A sampled controller whose position x runs 0 -> 10 over the animation and whose rotation turns
// 0 -> 1 radian about Z.
CControler* Track(float endX) {
    auto* c = new CControler_RotPosScale_Sampled();
    TMotionState a, b;
    const D3DXVECTOR3 z(0, 0, 1);
    D3DXQuaternionRotationAxis(&a.rotation, &z, 0.0f);
    D3DXQuaternionRotationAxis(&b.rotation, &z, 1.0f);
    a.position = D3DXVECTOR3(0, 0, 0);
    b.position = D3DXVECTOR3(endX, 0, 0);
    c->AddKey(a);
    c->AddKey(b);
    return c;
}

// Root "hull" with slots (child, empty, child), two marks.
std::vector<std::uint8_t> SampleFile(bool withMarks) {
    CAnimNode root("hull");
    root.frames = 60;
    root.SetController(Track(10));
    auto* a = new CAnimNode("turret");
    a->frames = 60;
    a->SetController(new CControler_RotPos_Static());
    auto* b = new CAnimNode("gun");
    b->frames = 30;
    root.AddChild(a);
    root.AddChild(nullptr);
    root.AddChild(b);
    if (withMarks) root.marks = {{"fire", 0.25f}, {"", 1.0f}};
    CByteWriter out;
    root.WriteFile(out);
    root.Clear();
    return out.Take();
}

class AnimTest : public ::testing::Test {
protected:
    void TearDown() override {
        ei.gameTime = 0;
        ei.dirLoader = nullptr;
        FreeControllerPrototypes();
    }
};

}  // namespace

TEST_F(AnimTest, FileRoundTripKeepsTreeSlotsControllersAndMarks) {
    const std::vector<std::uint8_t> bytes = SampleFile(true);
    std::uint32_t total;
    std::memcpy(&total, bytes.data(), 4);
    EXPECT_EQ(total, bytes.size());

    CAnimNode root;
    ASSERT_TRUE(root.LoadFromBuffer(bytes.data(), bytes.size()));
    EXPECT_EQ(root.name, "hull");
    EXPECT_EQ(root.frames, 60);
    EXPECT_DOUBLE_EQ(root.GetDuration(), 2.0);
    EXPECT_EQ(root.GetControllerKind(), CONTROLLER_ROTPOSSCALE_SAMPLED);
    ASSERT_EQ(root.NumChildren(), 3);
    EXPECT_EQ(root.children[1], nullptr);
    EXPECT_EQ(root.children[0]->name, "turret");
    EXPECT_EQ(root.children[0]->GetControllerKind(), CONTROLLER_ROTPOS_STATIC);
    EXPECT_EQ(root.children[2]->name, "gun");
    EXPECT_EQ(root.children[2]->frames, 30);
    // A node saved without a controller reads back with the base kind.
    EXPECT_EQ(root.children[2]->GetControllerKind(), 0);
    ASSERT_EQ(root.marks.size(), 2u);
    EXPECT_EQ(root.marks[0].name, "fire");
    EXPECT_FLOAT_EQ(root.marks[0].position, 0.25f);
    EXPECT_EQ(root.marks[1].name, "");

    // Writing the loaded tree gives the same bytes.
    CByteWriter again;
    root.WriteFile(again);
    EXPECT_EQ(again.Buffer(), bytes);
    root.Clear();

    // A file that ends right after the node records has no marks.
    std::vector<std::uint8_t> bare = SampleFile(false);
    bare.resize(bare.size() - 4);
    CAnimNode plain;
    ASSERT_TRUE(plain.LoadFromBuffer(bare.data(), bare.size()));
    EXPECT_TRUE(plain.marks.empty());
    plain.Clear();
}

TEST_F(AnimTest, EveryTruncationOrCorruptionIsRefusedWithoutLeftovers) {
    // Every cut is refused, with nothing of it left in the node, except the one right after the node records:
    // the marks are optional, so that one is a whole file without marks.
    const std::vector<std::uint8_t> bytes = SampleFile(true);
    const std::size_t withoutMarks = SampleFile(false).size() - 4;
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        std::unique_ptr<std::uint8_t[]> cut(new std::uint8_t[n]);
        std::copy_n(bytes.begin(), n, cut.get());
        CAnimNode root;
        root.SetController(new CControler());
        const bool ok = root.LoadFromBuffer(cut.get(), n);
        if (n == withoutMarks) {
            EXPECT_TRUE(ok);
            EXPECT_EQ(root.NumChildren(), 3);
            EXPECT_TRUE(root.marks.empty());
        } else {
            EXPECT_FALSE(ok) << n;
            EXPECT_EQ(root.NumChildren(), 0) << n;
            EXPECT_EQ(root.controller, nullptr) << n;
            EXPECT_TRUE(root.marks.empty()) << n;
        }
        root.Clear();
    }

    // A mark count larger than the bytes that remain.
    std::vector<std::uint8_t> bad = SampleFile(false);
    const std::uint32_t huge = 0x7FFFFFFF;
    std::memcpy(bad.data() + bad.size() - 4, &huge, 4);
    CAnimNode root;
    EXPECT_FALSE(root.LoadFromBuffer(bad.data(), bad.size()));

    // Nesting deeper than the reader accepts.
    CByteWriter deep;
    deep.I32(0);
    deep.I32(1);
    for (int i = 0; i < kMaxAnimTreeDepth + 5; ++i) {
        deep.U8('n');
        deep.U8(0);
        deep.I32(1);
        deep.I32(0);
        deep.I32(8);
        deep.U32(1);
        deep.U8(1);
    }
    EXPECT_FALSE(root.LoadFromBuffer(deep.Buffer().data(), deep.Size()));
    EXPECT_EQ(root.NumChildren(), 0);
}

TEST_F(AnimTest, LoadAndSaveThroughTheFileTable) {
    skerrow::test::TempDir dir;
    const std::vector<std::uint8_t> bytes = SampleFile(true);
    dir.Write("anims/walk.ani", std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    CDirLoader loader;
    loader.AddDirectory(dir.Str(), true);
    ei.dirLoader = &loader;

    CAnimNode missing;
    EXPECT_EQ(missing.LoadFile("run.ani"), E_INVALIDARG);
    EXPECT_EQ(missing.NumChildren(), 0);

    CAnimNode walk;
    ASSERT_EQ(walk.LoadFile("walk.ani"), S_OK);
    EXPECT_TRUE(walk.animFHandle.Valid());
    EXPECT_EQ(walk.NumChildren(), 3);

    const std::string saved = (dir.Path() / "saved.ani").string();
    EXPECT_EQ(walk.SaveFile(saved), static_cast<std::int32_t>(bytes.size()));
    EXPECT_EQ(skerrow::test::ReadFile(saved), std::string(bytes.begin(), bytes.end()));
    EXPECT_EQ(walk.SaveFile((dir.Path() / "no/such/folder/x.ani").string()), 0);
    walk.Clear();
}

TEST_F(AnimTest, ContainerPlaysOverTheDurationFromItsStartPosition) {
    CAnimNode node("hull");
    node.frames = 60;
    node.SetController(Track(10));

    CAnimContainer c;
    ei.gameTime = 100.0;
    c.Play(&node, false, 0.0, 0.0, -1.0);
    EXPECT_EQ(node.controller->refCount, 2);
    ei.gameTime = 101.0;
    EXPECT_DOUBLE_EQ(c.GetTime(), 0.5);
    const D3DXMATRIX& m = c.GetMatrixForUpdate();
    EXPECT_NEAR(m._41, 5.0f, 1e-5f);
    EXPECT_EQ(c.changed, 1);

    // Starting at 0.25 of a 4-second play is as if it had started a second earlier.
    c.Play(&node, false, 0.25, 0.0, 4.0);
    EXPECT_DOUBLE_EQ(c.startTime, 100.0);
    EXPECT_DOUBLE_EQ(c.GetTime(), 0.25);

    // Past its end a non-looping animation stops and keeps its final pose.
    ei.gameTime = 110.0;
    c.GetMatrixForUpdate();
    EXPECT_EQ(c.anim, nullptr);
    EXPECT_DOUBLE_EQ(c.GetTime(), -1.0);
    EXPECT_DOUBLE_EQ(c.lastTime, 1.0);
    EXPECT_NEAR(c.GetState().position.x, 10.0f, 1e-5f);
    EXPECT_EQ(node.controller->refCount, 1);
    c.GetMatrixForUpdate();
    EXPECT_EQ(c.changed, 0);

    // A looping animation wraps.
    ei.gameTime = 0.0;
    c.Play(&node, true, 0.0, 0.0, 2.0);
    ei.gameTime = 2.5;
    EXPECT_NEAR(c.GetMatrixForUpdate()._41, 2.5f, 1e-4f);

    // A missing node changes nothing; a zero-length one does not divide by zero.
    c.Play(nullptr, false, 0, 0, -1);
    EXPECT_NE(c.anim, nullptr);
    CAnimNode empty("empty");
    empty.frames = 0;
    empty.SetController(Track(1));
    c.Play(&empty, false, 0, 0, -1);
    EXPECT_TRUE(std::isfinite(c.speed));
    c.Stop();
    node.Clear();
    empty.Clear();
}

TEST_F(AnimTest, BlendRunsFromThePoseAtPlayIntoTheAnimation) {
    CAnimNode node("hull");
    node.frames = 30;
    node.SetController(Track(10));

    CAnimContainer c;
    TMotionState start;
    start.position = D3DXVECTOR3(0, 20, 0);
    c.SetState(start);
    ei.gameTime = 0.0;
    c.Play(&node, false, 0.0, 0.2, 1.0);
    EXPECT_EQ(c.blendFrom.position.y, 20.0f);

    // Halfway through the blend: halfway between the start pose and the animation's pose at 0.1.
    ei.gameTime = 0.1;
    c.GetMatrixForUpdate();
    EXPECT_NEAR(c.GetState().position.x, 0.5f, 1e-4f);
    EXPECT_NEAR(c.GetState().position.y, 10.0f, 1e-4f);

    ei.gameTime = 0.2;
    c.GetMatrixForUpdate();
    EXPECT_NEAR(c.GetState().position.x, 2.0f, 1e-4f);
    EXPECT_NEAR(c.GetState().position.y, 0.0f, 1e-4f);

    // Copies play the same controller from the same start.
    CAnimContainer copy;
    copy.CopyFrom(c);
    EXPECT_EQ(copy.anim, c.anim);
    EXPECT_EQ(node.controller->refCount, 3);
    EXPECT_DOUBLE_EQ(copy.GetTime(), c.GetTime());
    copy.Stop();
    c.Stop();
    EXPECT_EQ(node.controller->refCount, 1);
    node.Clear();
}
