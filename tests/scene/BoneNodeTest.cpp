/*
 * Checks the skeleton path: a bone root, its bones and a skin are read through the node loader,
 * the root records its bones in a palette and the skin binds to that root. Each update poses the
 * bones and bounds the skin. Each draw uploads the palette as vertex shader constants from
 * register 30 and blends each vertex over two bones. The fixture builds one fixed model and tears
 * down the shared engine state: the parent matrix, frame data, loader material table and the
 * current bone root. Later checks cover bad strides, out-of-range bone indices, clones, saving,
 * animation files and roots that are deleted.
 */
#include "scene/BoneNode.h"

#include <gtest/gtest.h>

#include <cstring>

#include "MeshFakes.h"
#include "SkinRecords.h"
#include "SceneTestUtil.h"
#include "core/ByteStream.h"
#include "core/LogFile.h"
#include "scene/Camera.h"
#include "scene/NodeLoader.h"
#include "scene/RenderQueue.h"
#include "scene/AnimNode.h"
#include "scene/ControllerKinds.h"
#include "support/DeviceFixture.h"

using skerrow::test::EngineTest;

namespace {

class BoneTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Slot 0 of the loader's material table maps to material 10, which the services register
        // with script index 2; the skin's sort key is later expected to pack these as 10 | 2 <<
        // 16.
        SetLoaderMaterialTable({10});
        services = std::make_unique<MeshServices>();
        services->Material(10, "skin", MD_VERTEXCOLOR | MD_MAP_LIGHTMAP | MD_MAP_DIFFUSE).scriptIndex = 2;
        // The tree update starts from this parent matrix, so the expected positions are plain
        // world coordinates.
        D3DXMatrixIdentity(&ei.parentMatrix);
    }
    void TearDown() override {
        // A test may delete the model itself and set it to null, so this guard stops a second
        // delete.
        if (model) DeleteSubtreeNow(model);
        engine->ProcessDeferredDeletes(0);
        // A skin read outside any skeleton binds to the root loaded last, so clearing it keeps a
        // later test from binding to a root this test deleted.
        SetCurrentBoneRoot(nullptr);
        ei.frameData = nullptr;
        services.reset();
        SetLoaderMaterialTable({});
        FreeNodePrototypes();
        EngineTest::TearDown();
    }

    // root { boneA { boneB }, skin }, loaded through the prototypes.
    void LoadModel(const std::vector<SkinVertex>& skin = kSkin, std::uint32_t stride = 40) {
        CByteWriter w;
        TMotionState rest;
        // The count after the pose is the number of child records that follow, depth first: root
        // has two (boneA, then the skin), boneA has one and boneB none.
        Record(w, NODE_BONE_ROOT, "root", rest, 2, {});
        Record(w, NODE_BONE, "boneA", rest, 1, BindPayload({0, 0, 0}));
        TMotionState offset;
        offset.position = D3DXVECTOR3(0, 0, 2);
        // The bind position matches boneB's rest offset, so at rest its skin matrix is identity.
        Record(w, NODE_BONE, "boneB", offset, 0, BindPayload({0, 0, 2}));
        Record(w, NODE_SKIN, "body", rest, 0, SkinPayload(skin, stride));
        CByteReader in(w.Buffer().data(), w.Size());
        // The loader returns the bytes it consumed; matching the stream size shows all four
        // records were read.
        ASSERT_EQ(LoadNodeRecord(&model, in), static_cast<std::int32_t>(w.Size()));
        root = dynamic_cast<CBoneRootNode*>(model);
        ASSERT_NE(root, nullptr);
        boneA = dynamic_cast<CBoneNode*>(root->children[0]);
        boneB = dynamic_cast<CBoneNode*>(boneA->children[0]);
        skinNode = dynamic_cast<CSkinNode*>(root->children[1]);
        ASSERT_NE(skinNode, nullptr);
    }

    std::unique_ptr<MeshServices> services;
    CSceneNode* model = nullptr;
    CBoneRootNode* root = nullptr;
    CBoneNode* boneA = nullptr;
    CBoneNode* boneB = nullptr;
    CSkinNode* skinNode = nullptr;
};

}  // namespace

TEST_F(BoneTest, LoadedSkeletonUploadsItsPaletteAndBoundsTheSkin) {
    LoadModel();
    ASSERT_EQ(root->bones.size(), 2u);
    EXPECT_EQ(root->bones[0], boneA);
    EXPECT_EQ(root->bones[1], boneB);
    EXPECT_EQ(skinNode->broot, root);
    // Creating a bone succeeds only when a bone root lies somewhere above it, which orphan checks
    // below.
    EXPECT_EQ(boneB->Create(), 0);
    // Skin flags: vertex colour and lightmap cleared, skinned added.
    ASSERT_EQ(services->mats.shaderRequests.size(), 1u);
    EXPECT_EQ(services->mats.shaderRequests[0].b, MD_MAP_DIFFUSE | MD_SKINNED);
    EXPECT_EQ(skinNode->sortKey, 10u | (2u << 16));

    root->UpdateTree(true, false);
    ExpectNear(boneB->endPoint, D3DXVECTOR3(0, 0, 2));
    // The root's margin is taken as 1.0 once bones exist; a root without bones keeps -1.
    EXPECT_FLOAT_EQ(root->margin, 1.0f);
    for (const SkinVertex& v : kSkin) {
        CBoundingBox point;
        point.SetFromMinMax(v.p, v.p);
        EXPECT_TRUE(root->box.ContainsBox(point)) << v.p.x << "," << v.p.y << "," << v.p.z;
    }

    CCamera camera;
    TFrameRecord frame;
    frame.camera = &camera;
    ei.frameData = &frame;
    TRenderQueueEntry entry;
    entry.node = skinNode;
    control->ClearLog();
    EXPECT_EQ(skinNode->Render(0, &entry), 0);
    const auto constants = Calls(D3DCall::SetVertexShaderConstantF);
    ASSERT_FALSE(constants.empty());
    // Two bones at three registers each give a count of 6 starting at register 30.
    EXPECT_EQ(constants[0].index, 30u);
    EXPECT_EQ(constants[0].value, 6u);  // two bones, three registers each
    // Bone B's palette rows: the transposed skin matrix (identity at rest).
    EXPECT_FLOAT_EQ(constants[0].floats[12], 1.0f);
    EXPECT_FLOAT_EQ(constants[0].floats[15], 0.0f);
    EXPECT_EQ(Calls(D3DCall::DrawIndexedPrimitive).size(), 1u);
    EXPECT_EQ(services->shaders.skinnedSetups, 1);
}

TEST_F(BoneTest, ASkinCreatedAgainReplacesItsBuffers) {
    LoadModel();
    skinNode->UnCreate();
    const std::size_t before = control->LiveResources().size();
    skinNode->CreateBuffers();
    // A created skin holds two device resources, the vertex buffer and the index buffer.
    EXPECT_EQ(control->LiveResources().size(), before + 2);
    // Created again with both buffers held, and with only the vertices held: still one set.
    skinNode->CreateBuffers();
    EXPECT_EQ(control->LiveResources().size(), before + 2);
    // With only the index buffer released, creating again must not leave a second vertex buffer
    // alive.
    skinNode->indexBuffer.Reset();
    skinNode->CreateBuffers();
    EXPECT_EQ(control->LiveResources().size(), before + 2);
    EXPECT_NE(skinNode->indexBuffer, nullptr);
    skinNode->UnCreate();
    EXPECT_EQ(control->LiveResources().size(), before);
}

TEST_F(BoneTest, BonesTakeOnlyRotationAndSkinsBlendTwoBones) {
    LoadModel();
    // An animation that turns bone B a quarter about X and tries to move it far away.
    TMotionState pose;
    const D3DXVECTOR3 x(1, 0, 0);
    D3DXQuaternionRotationAxis(&pose.rotation, &x, D3DX_PI / 2);
    pose.position = D3DXVECTOR3(0, 0, 50);
    // Bones apply only the rotation, so the 50-unit move is dropped and the bone length stays 2.
    boneB->Motion().SetState(pose);
    root->UpdateTree(true, false);
    EXPECT_NEAR(Length(boneB->endPoint - boneB->startPoint), 2.0f, 1e-5f);

    const D3DXVECTOR3 p = kSkin[2].p;
    const D3DXVECTOR3 a = TransformCoord(p, boneA->skinMatrix);
    const D3DXVECTOR3 b = TransformCoord(p, boneB->skinMatrix);
    // Vertex 2 is weighted 0.25 on bone A and 0.75 on bone B, so its position is that mix of the
    // two transformed points.
    ExpectNear(skinNode->SkinnedPosition(2), a * 0.25f + b * 0.75f);
    ExpectNear(skinNode->SkinnedPosition(1), TransformCoord(kSkin[1].p, boneB->skinMatrix));

    // Worked by hand: about bone B's origin (0,0,2) a quarter turn about X takes (0,0,1) to (0,-1,0) and
    // (0,1,0) to (0,0,1); bone A does not move.
    ExpectNear(skinNode->SkinnedPosition(3), D3DXVECTOR3(0, -1, 2));  // (0,0,3) on B
    ExpectNear(skinNode->SkinnedPosition(2), 0.25f * D3DXVECTOR3(0, 1, 2) + 0.75f * D3DXVECTOR3(0, 0, 3));  // (0,1,2)
}

TEST_F(BoneTest, PaletteHoldsSeventyFiveBonesAndSkinsNeverIndexPastTheRoot) {
    CBoneRootNode big;
    std::vector<std::unique_ptr<CBoneNode>> bones;
    CLogCapture log;
    // The 76th bone is refused and logged, because the palette holds only 75.
    for (int i = 0; i < 76; ++i) {
        bones.push_back(std::make_unique<CBoneNode>());
        const bool registered = big.RegisterBone(bones.back().get());
        EXPECT_EQ(registered, i < 75) << i;
    }
    EXPECT_NE(log.Joined().find("bones.size()<75"), std::string::npos);
    control->ClearLog();
    big.UploadPalette();
    const auto constants = Calls(D3DCall::SetVertexShaderConstantF);
    ASSERT_EQ(constants.size(), 1u);
    EXPECT_EQ(constants[0].index, 30u);
    // 75 bones at three registers each, starting at 30, end at 30 + 225 - 1 = 254.
    EXPECT_EQ(constants[0].index + constants[0].value - 1, 254u);
    // Destroying the bones removes them from the root's list, so the root keeps no dangling
    // entries.
    bones.clear();
    EXPECT_TRUE(big.bones.empty());  // deleted bones leave the palette

    // A skin naming bone 5 of a two-bone skeleton is never skinned nor drawn.
    std::vector<SkinVertex> wild = kSkin;
    // Index 5 points past the two registered bones, so the whole skin is refused.
    wild[3].i0 = 5;
    LoadModel(wild);
    EXPECT_FALSE(skinNode->CanSkin());
    root->UpdateTree(true, false);  // the bounds step leaves such a skin out
    TRenderQueueEntry entry;
    entry.node = skinNode;
    control->ClearLog();
    EXPECT_EQ(skinNode->Render(0, &entry), static_cast<std::int32_t>(E_FAIL));
    EXPECT_TRUE(Calls(D3DCall::DrawIndexedPrimitive).empty());
}

TEST_F(BoneTest, BadStridesAndEmptyRootsAreHandled) {
    CLogCapture log;
    // A stride other than 40 is logged by node name and leaves no vertex declaration, so the skin
    // can neither be skinned nor drawn.
    LoadModel(kSkin, 36);
    EXPECT_NE(log.Joined().find("SkinNode body has invalid vertex format."), std::string::npos);
    EXPECT_EQ(skinNode->vertexDecl, nullptr);
    EXPECT_FALSE(skinNode->CanSkin());
    root->UpdateTree(true, false);
    TRenderQueueEntry entry;
    EXPECT_EQ(skinNode->Render(0, &entry), static_cast<std::int32_t>(E_FAIL));

    // A root without bones keeps its box and its margin.
    CBoneRootNode lonely;
    // With no bones there is nothing to bound, so the box centre and the -1 margin must stay
    // unchanged.
    const D3DXVECTOR3 before = lonely.box.centre;
    lonely.UpdateTree(true, false);
    EXPECT_EQ(lonely.margin, -1.0f);
    ExpectNear(lonely.box.centre, before);

    // A bone without a root anywhere above it reports and fails to create.
    CBoneNode orphan;
    EXPECT_EQ(orphan.Create(), static_cast<std::int32_t>(E_FAIL));
}

TEST_F(BoneTest, ClonesRegisterTheirBonesInTheCloneRoot) {
    LoadModel();
    CSceneNode* clone = model->CloneTree();
    auto* cloneRoot = dynamic_cast<CBoneRootNode*>(clone);
    ASSERT_NE(cloneRoot, nullptr);
    ASSERT_EQ(cloneRoot->bones.size(), 2u);
    EXPECT_EQ(cloneRoot->bones[0]->name, "boneA");
    EXPECT_EQ(cloneRoot->bones[1]->name, "boneB");
    EXPECT_EQ(root->bones.size(), 2u);
    auto* cloneSkin = dynamic_cast<CSkinNode*>(clone->children[1]);
    EXPECT_EQ(cloneSkin->broot, cloneRoot);
    // The clone takes its own reference on material 10, raising the count to two.
    EXPECT_EQ(services->mats.refs[10], 2);

    // Saved bones write their bind matrix back.
    CByteWriter out;
    // The map sends material 10 back to file slot 0, matching the loader table set in SetUp.
    ASSERT_TRUE(SaveNodeRecord(model, out, {{10, 0}}));
    CByteReader in(out.Buffer().data(), out.Size());
    CSceneNode* again = nullptr;
    ASSERT_GT(LoadNodeRecord(&again, in), 0);
    auto* againB = dynamic_cast<CBoneNode*>(again->children[0]->children[0]);
    ASSERT_NE(againB, nullptr);
    // The bind inverse of a bone bound at z 2 carries a translation of -2 in z.
    EXPECT_FLOAT_EQ(againB->bindInverse._43, -2.0f);
    DeleteSubtreeNow(again);
    DeleteSubtreeNow(clone);
}

TEST_F(BoneTest, AnimationFileDrivesTheBones) {
    LoadModel();
    // root { boneA turning a quarter about X over 30 frames { boneB } }, written and read back.
    CAnimNode written("root");
    written.frames = 30;
    auto* a = new CAnimNode("boneA");
    a->frames = 30;
    auto* b = new CAnimNode("boneB");
    b->frames = 30;
    auto* turn = new CControler_RotPos_Sampled();
    TRotPosData k0, k1;
    const D3DXVECTOR3 x(1, 0, 0);
    D3DXQuaternionRotationAxis(&k0.rotation, &x, 0.0f);
    D3DXQuaternionRotationAxis(&k1.rotation, &x, D3DX_PI / 2);
    k0.position = k1.position = D3DXVECTOR3(0, 0, 0);
    turn->AddKey(k0);
    turn->AddKey(k1);
    a->SetController(turn);
    a->AddChild(b);
    written.AddChild(a);
    CByteWriter file;
    written.WriteFile(file);
    written.Clear();

    CAnimNode anim;
    ASSERT_TRUE(anim.LoadFromBuffer(file.Buffer().data(), file.Size()));
    ei.gameTime = 10.0;
    // Each model node matched to an animation node gets an animation container; the skin matches
    // none and keeps no animation.
    PlayAnimationTree(model, &anim, false, 0.0, 0.0, -1.0);
    ASSERT_NE(dynamic_cast<CAnimContainer*>(boneA->animMotion), nullptr);
    ASSERT_NE(dynamic_cast<CAnimContainer*>(boneB->animMotion), nullptr);
    EXPECT_EQ(skinNode->animMotion, nullptr);  // paired with no animation child

    // At 30 frames per second the 30-frame track lasts one second, so at game time 11 boneA has
    // finished its quarter turn.
    ei.gameTime = 11.0;  // the end of a one-second animation
    D3DXMatrixIdentity(&ei.parentMatrix);
    root->UpdateTree(true, false);
    // A quarter turn about X takes boneB's end (0,0,2) to (0,-2,0); vertex 3 at (0,0,3) lies
    // wholly on B and goes to (0,-3,0).
    ExpectNear(boneB->endPoint, D3DXVECTOR3(0, -2, 0), 1e-4f);
    ExpectNear(skinNode->SkinnedPosition(3), D3DXVECTOR3(0, -3, 0), 1e-4f);

    StopAnimationTree(model);
    EXPECT_EQ(static_cast<CAnimContainer*>(boneA->animMotion)->anim, nullptr);
    ei.gameTime = 0.0;
    anim.Clear();
}

TEST_F(BoneTest, ASkinLetsGoOfARootThatDies) {
    LoadModel();
    EXPECT_EQ(skinNode->broot, root);
    // A skin read outside any skeleton takes the root loaded last; that model then goes away.
    CByteWriter w;
    Record(w, NODE_SKIN, "loose", TMotionState(), 0, SkinPayload(kSkin, 40));
    CByteReader in(w.Buffer().data(), w.Size());
    CSceneNode* loose = nullptr;
    ASSERT_GT(LoadNodeRecord(&loose, in), 0);
    auto* looseSkin = dynamic_cast<CSkinNode*>(loose);
    ASSERT_NE(looseSkin, nullptr);
    // Read with no skeleton around it, the skin binds to the current bone root, which is still
    // this test's model root.
    EXPECT_EQ(looseSkin->broot, root);
    DeleteSubtreeNow(model);
    model = nullptr;
    // Deleting the root clears the pointer in every skin bound to it, including skins outside its
    // subtree.
    EXPECT_EQ(looseSkin->broot, nullptr);
    // Culling a skin without a root queues nothing and reads nothing freed.
    CCamera camera;
    ei.cams = {&camera};
    // With no root, culling must not read freed bones, and nothing reaches either camera queue.
    looseSkin->Preprocess();
    ei.cams.clear();
    EXPECT_EQ(camera.renderQueueNum + camera.renderTQueueNum, 0);
    DeleteSubtreeNow(loose);
}
