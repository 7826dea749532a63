// The frame's 3D command, the reflection, the sea floor, the frame view record, screenshots and the
// level map, driven through the real engine services on the headless device.

#include "render/FrameRendering.h"

#include <gtest/gtest.h>

#include <cstring>

#include "FrameFixture.h"
#include "core/LogFile.h"
#include "render/OilStainNode.h"
#include "render/Tide.h"
#include "platform/d3d/D3DX9Tex.h"
#include "support/TempDir.h"

namespace {

using skerrow::test::TempDir;
using FrameRenderingTest = skerrow::test::FrameFixture;
using skerrow::test::Probe;
using skerrow::test::ScopedEnv;

// Each test pushes frame commands through PushRenderCommand or calls one render step directly,
// then checks the frame through Story(), which lists clears, clip planes, wave draws and probe
// draws in log order. A Probe writes its id and the pass number into a marked vertex shader
// register, and its box spans z from bottom to top, so which passes a node reaches follows from
// its height against the water. Cameras come from the fixture's pool: a frame holds a reference on
// each of its three copies, and ei.frameData keeps the main one until a present or the next frame
// releases it.
TEST_F(FrameRenderingTest, OneFrameDrawsWavesShadowReflectionSeaFloorMainAndPostInOrder) {
    // The loader's material table maps the water mesh's first material to "lit" while the mesh
    // loads, and is emptied again so no later load picks it up.
    const std::int32_t lit = engine->mats->AddScriptMaterial("lit.mtl", "sea", "");
    SetLoaderMaterialTable({lit});
    CWaterNode water;
    water.SetMesh(LoadMesh(CubePayload()));
    water.mesh->Release();
    water.Create();
    SetLoaderMaterialTable({});
    // "under" spans z -3 to -0.5, wholly below the water; "half" spans -0.2 to 0.5 and crosses it,
    // so in the expected story "under" reaches only the sea floor while "half" reaches every pass.
    Probe under(2, NODE_MESH, -3.0f, -0.5f);
    Probe half(3, NODE_MESH, -0.2f, 0.5f);
    Probe sky(4, NODE_SKYBOX, 1, 0, -1);  // no box; a negative layer keeps no sky out of the reflection

    InitPostProcess();
    // Rain makes the wave step stamp drops, which gives the "stamps" entry after "propagate".
    game.environment.rain = 2.0f;
    // The main camera queues all four nodes, the shadow camera only the half-submerged mesh, and
    // the reflection camera the sky and both meshes.
    auto frame = MakeFrame();
    CCamera* main = frame->mainCamera;
    for (CSceneNode* n : {static_cast<CSceneNode*>(&water), static_cast<CSceneNode*>(&under),
                          static_cast<CSceneNode*>(&half), static_cast<CSceneNode*>(&sky)})
        main->QueueNode(n, 100);
    frame->shadowCamera->QueueNode(&half, 100);
    for (CSceneNode* n :
         {static_cast<CSceneNode*>(&sky), static_cast<CSceneNode*>(&under), static_cast<CSceneNode*>(&half)})
        frame->reflectionCamera->QueueNode(n, 100);

    control->ClearLog();
    PushRenderCommand(std::move(frame));
    TPostProcessValues glow;
    glow.environment.glowMin = 0.5f;
    glow.environment.glowIntensity = 2.0f;
    glow.environment.glowColor = {0.5f, 0.25f, 0, 1};
    PushRenderCommand(std::make_unique<CPostProcessRenderCommand>(glow));
    ASSERT_NE(ei.frameData, nullptr);
    EXPECT_EQ(ei.frameData->heldCamera, main);
    // The shadow and reflection copies went back with the command; the main camera's is the record's.
    EXPECT_EQ(pool.At(0)->GetPoolRefs(), 1);
    EXPECT_EQ(pool.At(1)->GetPoolRefs(), 0);
    EXPECT_EQ(pool.At(2)->GetPoolRefs(), 0);
    // Ending the scene here is why inScene is cleared: TearDown would otherwise end it a second
    // time.
    PushRenderCommand(std::make_unique<CEndSceneCommand>());
    inScene = false;
    PushRenderCommand(std::make_unique<CPresentRenderCommand>());

    const std::vector<std::string> expected = {
        // Waves: the two older targets cleared once, the new one, propagation, the two raindrops.
        "clear FF000000", "clear FF000000", "clear FF000000", "propagate", "stamps",
        // The shadow map of the half-submerged mesh.
        "clear FFFFFFFF", "draw 3 pass 1",
        // The reflection, clipped at z = 0: the sky and what rises above the water.
        "clear FF4C6699", "clip 0 0 1 0", "draw 4 pass 2", "draw 3 pass 2",
        // The sea floor, clipped at z = 10: whatever reaches below the water.
        "clear 00906239", "clip 0 0 -1 10", "draw 2 pass 3", "draw 3 pass 3",
        // The main camera: its clear, the depth pre-pass, then the water, the sky and the half mesh.
        "clear 00000000", "clear FFFFFFFF", "water", "draw 4 pass 0", "draw 3 pass 0",
        // Post-processing: the copy, the threshold, four blurs and the final pass.
        "stretch", "clear FFFFFF00", "screen", "clear FFFFFF00", "screen", "clear FFFFFF00", "screen", "clear FFFFFF00",
        "screen", "clear FFFFFF00", "screen", "screen", "present"};
    EXPECT_EQ(Story(), expected);
    // Four nodes were queued and three remain, because the sea-floor split took "under", which
    // lies wholly below the water, out of the main camera's queue.
    EXPECT_EQ(main->renderQueueNum, 3);
    // The present deleted the frame record and gave back the main camera's last reference.
    EXPECT_EQ(ei.frameData, nullptr);
    EXPECT_EQ(pool.At(0)->GetPoolRefs(), 0);
    engine->mats->Release(lit);
}

TEST_F(FrameRenderingTest, TheFrameHandsTheWaterValuesOfItsFillToTheSeaNodes) {
    const std::int32_t lit = engine->mats->AddScriptMaterial("lit.mtl", "priliv", "");
    // The tide material is stored with the shader of its first pass, the one the tide strip is
    // expected to draw with.
    game.tideMaterial = {lit, engine->mats->GetMaterialShader(lit, 0)};
    game.environment.sunColor = {0.5f, 0.5f, 0.5f, 0};
    CTide tide;
    // Two points give the tide a strip, the only DrawPrimitive this frame makes.
    tide.points = {{0, 0, 10}, {100, 0, 10}};
    tide.Build();
    COilStainNode stain;
    GiveCubeMesh(stain);
    auto frame = MakeFrame();
    frame->mainCamera->QueueNode(&tide, 100);
    frame->mainCamera->QueueNode(&stain, 100);
    // The game changes after the fill: the frame draws with what it was filled with.
    game.tideMaterial = {};
    game.environment.sunColor = {0, 0, 0, 0};
    control->ClearLog();
    PushRenderCommand(std::move(frame));
    const auto strips = Calls(D3DCall::DrawPrimitive);
    ASSERT_EQ(strips.size(), 1u);
    EXPECT_EQ(strips[0].draw.vertexShader, Shader(engine->mats->GetMaterialShader(lit, 0))->GetVertexShader());
    // Pixel constant register 1 carries the sun colour taken at the fill, not the zeroed one the
    // game now holds.
    EXPECT_EQ(Constant(D3DCall::SetPixelShaderConstantF, 1), (std::vector<float>{0.5f, 0.5f, 0.5f, 0}));
    // The present releases the record the frame left in ei.frameData.
    PushRenderCommand(std::make_unique<CPresentRenderCommand>());
    engine->mats->Release(lit);
}

TEST_F(FrameRenderingTest, AFrameWithoutItsPresentIsFreedByTheNextFrameOnce) {
    auto first = MakeFrame();
    CCamera* firstMain = first->mainCamera;
    PushRenderCommand(std::move(first));
    // With no present, the record keeps the main camera's reference after the command has run.
    EXPECT_EQ(firstMain->GetPoolRefs(), 1);
    auto second = MakeFrame();
    CCamera* secondMain = second->mainCamera;
    // The first main camera is still referenced, so the pool hands out a different copy.
    EXPECT_NE(secondMain, firstMain);
    PushRenderCommand(std::move(second));
    // The second frame deleted the first record and took its place.
    EXPECT_EQ(firstMain->GetPoolRefs(), 0);
    EXPECT_EQ(ei.frameData->heldCamera, secondMain);
    EXPECT_EQ(ei.frameData->frameNumber, engine->frameCounter);

    // A command deleted without executing gives back all three references.
    auto dropped = MakeFrame();
    CCamera* cams[3] = {dropped->mainCamera, dropped->shadowCamera, dropped->reflectionCamera};
    // Deleting the command without running it leaves no record, so every camera returns to zero
    // references.
    dropped.reset();
    for (CCamera* c : cams) EXPECT_EQ(c->GetPoolRefs(), 0);
    PushRenderCommand(std::make_unique<CPresentRenderCommand>());
    EXPECT_EQ(secondMain->GetPoolRefs(), 0);
}

TEST_F(FrameRenderingTest, TheReflectionDrawsTheSkyAndWhatRisesAboveTheWater) {
    struct Case {
        const char* what;
        std::int32_t kind;
        float top;  // NaN: no box
        std::int32_t layer;
        bool transparent;
        bool drawn;
    };
    const float none = std::nanf("");
    const Case cases[] = {
        {"top exactly 0.1", NODE_MESH, 0.1f, 0, false, false},
        {"top 0.1001", NODE_MESH, 0.1001f, 0, false, true},
        {"sky with a negative layer", NODE_SKYBOX, none, -5, false, true},
        {"mesh with a negative layer", NODE_MESH, 5.0f, -1, false, false},
        {"skin without a box", NODE_SKIN, none, 0, false, true},
        {"transparent mesh above", NODE_MESH, 5.0f, 0, true, true},
        {"transparent static mesh above", NODE_MESHSTATIC, 5.0f, 0, true, true},
        {"transparent sky", NODE_SKYBOX, 5.0f, 0, true, false},
        {"transparent particle", NODE_PARTICLE_ZELM, 5.0f, 0, true, false},
        {"transparent mesh at 0.1", NODE_MESH, 0.1f, 0, true, false},
    };
    for (const Case& c : cases) {
        // For a NaN top the probe gets bottom 1 above top 0, so it builds no box; otherwise the
        // box runs from z -1 up to the case's top.
        Probe node(1, c.kind, std::isnan(c.top) ? 1.0f : -1.0f, std::isnan(c.top) ? 0.0f : c.top, c.layer);
        node.transparent = c.transparent ? 1 : 0;
        CCamera camera;
        camera.QueueNode(&node, 100);
        control->ClearLog();
        RenderReflection(&camera);
        // A drawn node appears under pass 2 after the clear and the clip plane at z = 0; a skipped
        // one leaves only those two entries. A top of exactly 0.1 is skipped and 0.1001 drawn, so
        // a box must rise strictly above 0.1.
        const std::vector<std::string> drawn = {"clear FF4C6699", "clip 0 0 1 0", "draw 1 pass 2"};
        const std::vector<std::string> skipped = {"clear FF4C6699", "clip 0 0 1 0"};
        EXPECT_EQ(Story(), c.drawn ? drawn : skipped) << c.what;
        // After each reflection ei.clearColour reads 0; the level map test relies on this reset.
        EXPECT_EQ(ei.clearColour, 0u);
    }

    // An empty camera still clears the target; reflections off leave the device alone.
    CCamera empty;
    control->ClearLog();
    RenderReflection(&empty);
    EXPECT_EQ(Story(), std::vector<std::string>{"clear FF4C6699"});
    // With reflections off the call returns before it touches the device, not even clearing.
    ei.reflectionsOff = 1;
    control->ClearLog();
    RenderReflection(&empty);
    ei.reflectionsOff = 0;
    EXPECT_TRUE(control->Log().empty());
}

TEST_F(FrameRenderingTest, TheSeaFloorTakesWhatReachesBelowTheWaterAndTheMainPassKeepsWhatRisesAbove) {
    struct Case {
        const char* what;
        std::int32_t kind;
        float bottom, top;  // bottom > top: no box
        bool floor, main;
    };
    const Case cases[] = {
        {"half submerged", NODE_MESH, -0.2f, 0.5f, true, true},
        {"wholly under water", NODE_MESH, -3.0f, -0.5f, true, false},
        {"skin without a box", NODE_SKIN, 1, 0, true, true},
        {"mesh without a box", NODE_MESH, 1, 0, false, true},
        {"just touching the water", NODE_MESH, -0.05f, 2.0f, false, true},
    };
    for (const Case& c : cases) {
        Probe node(1, c.kind, c.bottom, c.top);
        // "after" sits above the water and stays in the main queue; it checks that the queue
        // closes up when the first node is taken out.
        Probe after(2, NODE_MESH, 1.0f, 2.0f);
        CCamera camera;
        camera.QueueNode(&node, 100);
        camera.QueueNode(&after, 100);
        control->ClearLog();
        RenderSeaFloor(&camera);
        // Every case clears the sea-floor target and sets the clip plane at z = 10 facing down;
        // only the draw differs.
        std::vector<std::string> expected = {"clear 00906239", "clip 0 0 -1 10"};
        if (c.floor) expected.push_back("draw 1 pass 3");
        EXPECT_EQ(Story(), expected) << c.what;
        // A removed entry's slot takes the last entry, which is examined in its turn.
        ASSERT_EQ(camera.renderQueueNum, c.main ? 2 : 1) << c.what;
        EXPECT_EQ(camera.renderQueue[0].node, c.main ? static_cast<CSceneNode*>(&node) : &after) << c.what;
    }
}

TEST_F(FrameRenderingTest, TheSeaFloorListGrowsPastTheQueueSizeAndANullTargetDrawsNothing) {
    std::vector<std::unique_ptr<Probe>> nodes;
    CCamera camera;
    // 10050 nodes, all wholly under water, go past the queue size, so the sea-floor list has to
    // grow to hold them.
    for (int i = 0; i < 10050; ++i) {
        nodes.push_back(std::make_unique<Probe>(i, NODE_MESH, -3.0f, -1.0f));
        camera.QueueNode(nodes.back().get(), 100);
    }
    control->ClearLog();
    RenderSeaFloor(&camera);
    EXPECT_EQ(WaterState().seaFloorCount, 10050);
    // Every node reaches below the water and none rises above it, so the main queue is left empty.
    EXPECT_EQ(camera.renderQueueNum, 0);
    std::size_t draws = 0;
    // Counts the Story entries that begin with "draw": one per node.
    for (const std::string& s : Story()) draws += s.rfind("draw", 0) == 0;
    EXPECT_EQ(draws, 10050u);

    // Without a target the split still happens, is reported, and nothing is drawn.
    ReleaseWaterRenderTarget();
    CLogCapture log;
    for (int i = 0; i < 3; ++i) camera.QueueNode(nodes[static_cast<std::size_t>(i)].get(), 100);
    control->ClearLog();
    RenderSeaFloor(&camera);
    EXPECT_EQ(camera.renderQueueNum, 0);
    EXPECT_TRUE(Story().empty());
    EXPECT_NE(log.Joined().find("Expression 'seaFloorTexture' failed in 'water', line: 931"), std::string::npos);
}

TEST_F(FrameRenderingTest, ScreenshotsTakeTheNumberAfterTheLargest) {
    TempDir user;
    // The screenshot folder is found under XDG_DATA_HOME, which here points into a temporary
    // folder.
    ScopedEnv env("XDG_DATA_HOME", user.Str());
    const std::filesystem::path folder = ScreenshotFolder();
    EXPECT_EQ(folder, user.Path() / "Skerrow" / "screenShots");
    // An empty folder starts numbering at 1, so the first save is zelmShot_0001.tga.
    EXPECT_EQ(NextScreenshotNumber(folder), 1);

    SaveScreenshot();
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "zelmShot_0001.tga"));
    user.Write("Skerrow/screenShots/zelmShot_0003.tga", "x");
    user.Write("Skerrow/screenShots/ZELMSHOT_0010.TGA", "x");
    user.Write("Skerrow/screenShots/zelmShot_0099.tga/inside", "a folder is not a screenshot");
    user.Write("Skerrow/screenShots/other_0500.tga", "x");
    // The upper-case name counts, so the match ignores case. The folder named like shot 99 and the
    // file with another prefix do not count, so the largest is 10 and the next is 11.
    EXPECT_EQ(NextScreenshotNumber(folder), 11);
    SaveScreenshot();
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "zelmShot_0011.tga"));
}

TEST_F(FrameRenderingTest, TheLevelMapIsATgaOfTheDrawnTargetAndAFailedSaveKeepsTheOldOne) {
    TempDir user;
    ScopedEnv env("XDG_DATA_HOME", user.Str());
    // Without a reflection target nothing resets the clear colour the main camera clears with.
    engine->ReleaseReflectionTarget();
    ei.clearColour = 0xFF336699u;
    // A frame filled with the level map flag draws into its own target and saves it as level.tga
    // in the screenshot folder.
    PushRenderCommand(MakeFrame(true));
    ei.clearColour = 0;
    // The back buffer got nothing from the main camera.
    IDirect3DSurface9* backBuffer = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
    HeadlessSurfaceBytes screen;
    ASSERT_TRUE(HeadlessReadSurface(backBuffer, &screen));
    backBuffer->Release();
    std::uint32_t corner = 0;
    std::memcpy(&corner, screen.bytes.data(), 4);
    // The main camera's clear colour never reached the back buffer, so the map was drawn somewhere
    // else.
    EXPECT_NE(corner & 0xFFFFFFu, 0x336699u);

    const std::filesystem::path file = ScreenshotFolder() / "level.tga";
    const std::string bytes = skerrow::test::ReadFile(file);
    D3DXIMAGE_INFO info{};
    ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(bytes.data(), static_cast<UINT>(bytes.size()), &info), D3D_OK);
    // The saved map is 2048 by 2048 pixels.
    EXPECT_EQ(info.Width, 2048u);
    EXPECT_EQ(info.Height, 2048u);
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(device, bytes.data(), static_cast<UINT>(bytes.size()), 0, 0, 1, 0,
                                                  D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_FILTER_NONE,
                                                  0, nullptr, nullptr, &texture),
              D3D_OK);
    D3DLOCKED_RECT rect{};
    ASSERT_EQ(texture->LockRect(0, &rect, nullptr, D3DLOCK_READONLY), D3D_OK);
    const auto* first = static_cast<const std::uint32_t*>(rect.pBits);
    // Moves 2047 rows down by the pitch in bytes, then 2047 pixels along: the last pixel of the
    // image.
    const auto* last =
        reinterpret_cast<const std::uint32_t*>(static_cast<const BYTE*>(rect.pBits) + rect.Pitch * 2047) + 2047;
    // Both corners hold the clear colour with a full alpha byte, so the whole target was cleared
    // with ei.clearColour.
    EXPECT_EQ(*first, 0xFF336699u);
    EXPECT_EQ(*last, 0xFF336699u);
    texture->UnlockRect(0);
    texture->Release();

    // A save that cannot be written is reported and leaves the earlier map whole.
    std::filesystem::create_directories(file.string() + ".partial");
    CLogCapture log;
    PushRenderCommand(MakeFrame(true));
    EXPECT_NE(log.Joined().find("level map save failed"), std::string::npos);
    // The earlier level.tga is unchanged byte for byte.
    EXPECT_EQ(skerrow::test::ReadFile(file), bytes);
    // The present frees the record the last frame left behind.
    PushRenderCommand(std::make_unique<CPresentRenderCommand>());
}

}  // namespace
