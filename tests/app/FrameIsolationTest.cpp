// Frames drawn by the render thread while the main thread already changes the scene for the next
// frame: each frame draws what its camera's queues were filled with, so the same frames give the same
// device calls with the render thread on and off.

#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <memory>
#include <vector>

#include "app/App.h"
#include "app/Multithreading.h"
#include "core/ByteStream.h"
#include "core/RenderThread.h"
#include "render/EngineFixture.h"
#include "render/RenderCommand.h"
#include "render/ShadowMaster.h"
#include "scene/BoneNode.h"
#include "scene/Camera.h"
#include "scene/GroupedMeshNode.h"
#include "scene/MeshFakes.h"
#include "scene/MeshNode.h"
#include "scene/SkinRecords.h"

namespace {

using skerrow::test::CountCalls;
using skerrow::test::FirstDifference;

// The part of the frame's rendering command that draws the main camera: its queues into the snapshot,
// then its passes. The camera goes back to the pool when the command is deleted.
class CDrawCameraCommand : public CRenderCommand {
public:
    explicit CDrawCameraCommand(CCamera* frameCamera) : camera(frameCamera) {}
    ~CDrawCameraCommand() override { camera->ReleasePoolRef(); }
    void Execute() override {
        TFrameRecord record;
        record.camera = camera;
        record.shadowBounds.SetFromMinMax(D3DXVECTOR3(50, 50, 50), D3DXVECTOR3(-50, -50, -50));
        ei.frameData = &record;
        CopyCameraQueues(ei.eng, camera);
        ei.eng->RenderCamera(camera);
        ei.frameData = nullptr;
    }
    CCamera* camera;
};

class OnExecute : public CRenderCommand {
public:
    explicit OnExecute(std::promise<void>& done) : done_(done) { frameEnd = true; }
    void Execute() override { done_.set_value(); }

private:
    std::promise<void>& done_;
};

class FrameIsolationTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        for (const char* fx : {"lit", "shadowShader", "genericDepth"})
            Write(std::string("shaders/") + fx + ".fx", kPlainFx);
        Write("materials/lit.mtl", "shader = \"lit\"\nshadows = 3\npass {\n}\n");
        Write("materials/shadow.mtl", "shader = \"shadowShader\"\npass {\n}\n");
        Write("materials/genericDepthSolid.mtl", "shader = \"genericDepth\"\npass {\n}\n");
        Write("materials/configList.mcfg", "Lit {\n}\n");
        StartEngine();
        // Frames bring their own begin and end of the scene.
        device->EndScene();
        inScene = false;
        RegisterMeshNodePrototypes();
        lit = engine->mats->AddScriptMaterial("lit.mtl", "hull", "");
        SetLoaderMaterialTable({lit});
        D3DXMatrixIdentity(&ei.parentMatrix);
        // Receivers take their shadowed variant, so the receive flags and boxes show in the calls.
        Shadow().rendered = 1;
        gApp = &app;
        previousSink = SetRenderCommandSink(&TheRenderCommandQueue());
        SetThreadServices({});
        BuildScene();
    }

    void TearDown() override {
        StopRenderThread();
        SetRenderCommandSink(previousSink);
        gApp = nullptr;
        gRenderThreadID = 0;
        ei.cams.clear();
        cameras.clear();
        SetCurrentBoneRoot(nullptr);
        SetLoaderMaterialTable({});
        engine->mats->Release(lit);
        EngineTest::TearDown();
    }

    CTriangleMesh* LoadMesh() {
        const auto bytes = CubePayload().Bytes();
        CByteReader in(bytes.data(), bytes.size());
        auto* mesh = new CTriangleMesh();
        EXPECT_TRUE(mesh->LoadFromChunk(in));
        mesh->CreateBuffers();
        return mesh;
    }

    // A hull, a skinned body on a one-bone skeleton and a grouped node of two placements.
    void BuildScene() {
        engine->root = new CSceneNode();
        hull = new CMeshNode();
        hull->SetMesh(LoadMesh());
        hull->Create();
        hull->mesh->FitBoundingBox(hull->box);
        hull->hasBox = 1;
        engine->root->AddChild(hull);

        CByteWriter w;
        TMotionState rest;
        Record(w, NODE_BONE_ROOT, "root", rest, 2, {});
        Record(w, NODE_BONE, "bone", rest, 0, BindPayload({0, 0, 0}));
        std::vector<SkinVertex> vs = kSkin;
        for (auto& v : vs) v.i0 = v.i1 = 0;
        Record(w, NODE_SKIN, "body", rest, 0, SkinPayload(vs));
        CByteReader in(w.Buffer().data(), w.Size());
        CSceneNode* model = nullptr;
        ASSERT_EQ(LoadNodeRecord(&model, in), static_cast<std::int32_t>(w.Size()));
        skeleton = dynamic_cast<CBoneRootNode*>(model);
        ASSERT_NE(skeleton, nullptr);
        skin = dynamic_cast<CSkinNode*>(skeleton->children[1]);
        ASSERT_NE(skin, nullptr);
        engine->root->AddChild(skeleton);

        island = new CGroupedMeshNode();
        island->SetMesh(LoadMesh());
        island->Create();
        island->grouped = 1;
        island->groupCount = 2;
        island->groupData.assign(2, D3DXVECTOR4(0, 0, 0, 0));
        engine->root->AddChild(island);
    }

    // Frame i's scene: every changing value a function of i.
    void SetFrameState(int i) {
        const float f = static_cast<float>(i);
        hull->tint = D3DXVECTOR4(0.1f * f, 0.5f, 1.0f - 0.1f * f, 1.0f);
        D3DXMATRIX world;
        D3DXMatrixTranslation(&world, 30.0f * f, 0, 20);
        hull->SetWorldMatrix(world);
        hull->box.UpdateWorld();
        hull->receivesShadows = i % 2;
        hull->castsShadows = 1 - i % 2;

        TMotionState pose;
        const D3DXVECTOR3 x(1, 0, 0);
        D3DXQuaternionRotationAxis(&pose.rotation, &x, 0.3f * f);
        skeleton->bones[0]->Motion().SetState(pose);
        skeleton->UpdateTree(true, false);
        skin->tint = D3DXVECTOR4(1, 0.2f * f, 0, 1);

        island->groupData[0] = D3DXVECTOR4(f, 2 * f, 0, 0);
        island->groupData[1] = D3DXVECTOR4(-f, 5, f * f, 0);
    }

    // A camera no queued frame holds, taken for one frame.
    CCamera* TakePoolCamera() {
        for (auto& c : cameras)
            if (c->GetPoolRefs() == 0) {
                c->AddPoolRef();
                return c.get();
            }
        cameras.push_back(std::make_unique<CCamera>());
        cameras.back()->AddPoolRef();
        return cameras.back().get();
    }

    // The main thread's part of a frame: set the scene, cull it into a pool camera, queue the drawing.
    void RunFrame(int i) {
        engine->BeginFrame();
        SetFrameState(i);
        CCamera* camera = TakePoolCamera();
        camera->view._33 = 1.0f;
        ei.cams = {camera};
        engine->PreprocessScene();
        ei.cams.clear();
        PushRenderCommand(std::make_unique<CBeginSceneCommand>());
        PushRenderCommand(std::make_unique<CDrawCameraCommand>(camera));
        PushRenderCommand(std::make_unique<CEndSceneCommand>());
        PushRenderCommand(std::make_unique<CPresentRenderCommand>());
    }

    std::vector<D3DCallRecord> RunFrames(int count) {
        control->ClearLog();
        for (int i = 0; i < count; ++i) RunFrame(i);
        // Whatever the main thread does once the frames are queued is not drawn by them either.
        SetFrameState(100);
        std::promise<void> done;
        PushRenderCommand(std::make_unique<OnExecute>(done));
        done.get_future().wait();
        return control->Log();
    }

    CApp app;
    IRenderCommandSink* previousSink = nullptr;
    std::int32_t lit = 0;
    CMeshNode* hull = nullptr;
    CBoneRootNode* skeleton = nullptr;
    CSkinNode* skin = nullptr;
    CGroupedMeshNode* island = nullptr;
    std::vector<std::unique_ptr<CCamera>> cameras;
};

TEST_F(FrameIsolationTest, FramesDrawAlikeWithTheRenderThreadOnAndOff) {
    app.multithreadedRendering = false;
    RunFrames(1);  // the first draw makes the skin's buffers
    const std::vector<D3DCallRecord> unthreaded = RunFrames(6);
    ASSERT_FALSE(RenderThreadExists());
    ASSERT_EQ(CountCalls(*control, D3DCall::Present), 6u);
    ASSERT_GT(CountCalls(*control, D3DCall::DrawIndexedPrimitive), 6u * 3u);

    app.multithreadedRendering = true;
    const std::vector<D3DCallRecord> threaded = RunFrames(6);
    EXPECT_TRUE(RenderThreadExists());
    StopRenderThread();
    EXPECT_EQ(FirstDifference(threaded, unthreaded), "");
}

}  // namespace
