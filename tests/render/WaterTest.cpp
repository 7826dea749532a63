// The wave step on the main thread (centres, sources, rain, caps, the 30 Hz countdown), the wave pass on
// the render thread and the water node's draw.

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "FrameFixture.h"
#include "core/Random.h"

namespace {

using skerrow::test::FakeAppWater;
using skerrow::test::FakeWaveObject;
using WaterTest = skerrow::test::FrameFixture;

// One step of the waves, whatever the countdown holds.
TWaterWaveSnapshot Step() { return UpdateWaterWaves(1.0f); }

template <class Vertex>
std::vector<Vertex> VerticesOf(const D3DCallRecord& draw) {
    std::vector<Vertex> out(draw.draw.vertexData.size() / sizeof(Vertex));
    std::memcpy(out.data(), draw.draw.vertexData.data(), out.size() * sizeof(Vertex));
    return out;
}

TEST_F(WaterTest, TheCentreFollowsTheTargetByWholeUnitsAndLagsUpToTwo) {
    const struct {
        float target, centre;
    } cases[] = {{35, 34}, {-35, -34}, {21, 19}, {22.9f, 22}, {43, 41}, {0.5f, 0}, {-9.9f, -9}};
    for (const auto& c : cases) {
        game.target = D3DXVECTOR3(c.target, -c.target, 7);
        const TWaterWaveSnapshot s = Step();
        ASSERT_TRUE(s.valid);
        EXPECT_EQ(s.centreX, c.centre) << c.target;
        EXPECT_EQ(s.centreY, -c.centre) << c.target;
    }
    EXPECT_EQ(game.lastCentre, D3DXVECTOR3(-9, 9, 0));
    EXPECT_FLOAT_EQ(game.lastRadius, 3604.4802f);
    // A target far outside the int range still gives a defined centre.
    game.target = D3DXVECTOR3(1e20f, -1e20f, 0);
    EXPECT_TRUE(Step().valid);
}

TEST_F(WaterTest, TheStepRunsAtThirtyHertzCatchesUpOneStepPerFrameAndFreezesWhilePaused) {
    FakeAppWater app;
    SetAppWaterValues(&app);
    struct Row {
        float dt;
        bool paused;
        bool valid;
        std::int32_t slot;  // the update slot after the frame
    };
    const Row rows[] = {
        {0.0f, false, false, -1},  // the countdown is not negative yet
        {0.01f, false, true, 0},  {0.01f, false, false, 0},
        {0.02f, false, true, 1},  {0.1f, true, false, 1},  // paused: the countdown still runs and refills
        {0.0f, false, true, 2},                            // the long frame is caught up one step per frame
        {0.0f, false, true, 3},   {0.0f, false, false, 3},
    };
    for (const Row& r : rows) {
        app.paused = r.paused;
        EXPECT_EQ(UpdateWaterWaves(r.dt).valid, r.valid) << r.dt;
        EXPECT_EQ(WaterState().updateSlot, r.slot) << r.dt;
    }
    // Ten slots rotate: the eleventh step writes the first slot again.
    for (int i = 0; i < 7; ++i) Step();
    EXPECT_EQ(WaterState().updateSlot, 0);
    EXPECT_EQ(Step().triangles, &WaterState().triangles[kWaveTriangleSlot]);
}

TEST_F(WaterTest, RainFallsOverTheWholeFieldFromThreeDrawsPerDrop) {
    const struct {
        float rain;
        std::int32_t rainCount;
        std::int32_t drops;
    } cases[] = {{1.9f, 0, 0}, {2.0f, 0, 2}, {2.99f, 1, 3}, {1.0f, 4, 4}, {0.0f, INT_MAX, 500}};
    for (const auto& c : cases) {
        game.environment.rain = c.rain;
        game.rainCount = c.rainCount;
        const CRandom before = gRandom;
        const TWaterWaveSnapshot s = Step();
        EXPECT_EQ(s.quadCount, c.drops * 6) << c.rain << " " << c.rainCount;
        if (c.drops == 0) continue;
        CRandom draws = before;
        const float r1 = draws.NextUnitFloat(), r2 = draws.NextUnitFloat(), r3 = draws.NextUnitFloat();
        const float half = 3.2f * (0.3f + 0.7f * r1);
        EXPECT_FLOAT_EQ(s.quads[0].x, 1024.0f * r3 - half);
        EXPECT_FLOAT_EQ(s.quads[0].y, 1024.0f * r2 - half);
        EXPECT_FLOAT_EQ(s.quads[1].x, 1024.0f * r3 + half);
        EXPECT_EQ(s.quads[1].u, 1.0f);
    }
}

TEST_F(WaterTest, EachStoreDropsWhatIsBeyondItsSlot) {
    Step();
    for (int i = 0; i < 1001; ++i) AddWaveTriangle(1, 2, 3, 4);
    for (int i = 0; i < 501; ++i) AddWaveQuad(1, 2, 3);
    for (int i = 0; i < 1001; ++i) AddWaveLine(1, 2, 3, 4);
    const TWaterState& s = WaterState();
    EXPECT_EQ(s.triangleCount, 3000);
    EXPECT_EQ(s.quadCount, 3000);
    EXPECT_EQ(s.lineCount, 2000);
    // The last triangle: apex above, base corners below.
    const TWaveImpulseVertex* t = &s.triangles[2997];
    EXPECT_EQ(t[0].y, 5.0f);
    EXPECT_EQ(t[1].x, 5.0f);
    EXPECT_EQ(t[2].x, -3.0f);
    EXPECT_EQ(t[2].colour, 0xFFFFFFFFu);
    EXPECT_EQ(s.lines[1999].colour, 0xFF404040u);
}

TEST_F(WaterTest, SourcesMakeWakesStampsAndLinesByTheirKind) {
    // The model's root is turned a quarter about z: the objects' forward axis is +y, so a ship's random
    // shift moves its wake along y only.
    CSceneNode root;
    D3DXMatrixRotationZ(&root.world, 1.5707964f);
    CSceneNode model;
    root.AddChild(&model);
    CSceneNode* node = &model;
    auto place = [&](float x, float y, float z) {
        node->world._41 = x;
        node->world._42 = y;
        node->world._43 = z;
    };
    FakeWaveObject ship;
    ship.nodes = {node};
    game.objects = {&ship};

    struct Case {
        const char* what;
        std::int32_t type;
        float speed;
        std::int32_t life;
        float z;
        std::int32_t triangles;
    };
    const Case cases[] = {
        {"living ship at 0.09", IWaveSourceObject::TYPE_ACTOR, 0.09f, 0, 0, 0},
        {"living ship at 0.11", IWaveSourceObject::TYPE_ACTOR, 0.11f, 0, 0, 3},
        {"living ship at the float 0.1", IWaveSourceObject::TYPE_ACTOR, 0.1f, 0, 0, 3},
        {"sinking ship standing still", IWaveSourceObject::TYPE_ACTOR, 0.0f, 1, 0, 3},
        {"node at z 10", IWaveSourceObject::TYPE_ACTOR, 1, 0, 10.0f, 0},
        {"node at z -10", IWaveSourceObject::TYPE_ACTOR, 1, 0, -10.0f, 0},
        {"node at z 9.9", IWaveSourceObject::TYPE_ACTOR, 1, 0, 9.9f, 3},
        {"still object of another kind", 7, 0.0f, 0, 0, 3},
    };
    for (const Case& c : cases) {
        ship.type = c.type;
        ship.speed = c.speed;
        ship.life = c.life;
        place(576, 0, c.z);  // a quarter of the field right of the centre
        const TWaterWaveSnapshot s = Step();
        ASSERT_EQ(s.triangleCount, c.triangles) << c.what;
        if (c.triangles) {
            EXPECT_FLOAT_EQ(s.triangles[0].x, 768.0f) << c.what;
            EXPECT_NEAR(s.triangles[0].y, 512.0f + 3.2f, 7.0f * 1024 / 2304 + 0.01f) << c.what;
        }
    }

    // Objects whose circle lies outside the field make nothing.
    ship.type = IWaveSourceObject::TYPE_ACTOR;
    ship.speed = 1;
    ship.position = D3DXVECTOR3(1152 + 11, 0, 0);
    EXPECT_EQ(Step().triangleCount, 0);
    ship.position = D3DXVECTOR3(1152 + 9, 0, 0);
    EXPECT_EQ(Step().triangleCount, 3);

    // A wave source stamps a quad of 3.2 pixels per unit of radius around a point inside its circle;
    // a dead one stamps nothing, and one without a model still stamps.
    FakeWaveObject waver;
    waver.type = IWaveSourceObject::TYPE_WAVER;
    waver.radius = 5;
    game.objects = {&waver};
    TWaterWaveSnapshot s = Step();
    ASSERT_EQ(s.quadCount, 6);
    EXPECT_NEAR(s.quads[1].x - s.quads[0].x, 32.0f, 1e-3f);
    waver.life = 2;
    EXPECT_EQ(Step().quadCount, 0);

    // A projectile draws a line from its last wake point only when that lies within 100 units.
    FakeWaveObject shell;
    shell.type = IWaveSourceObject::TYPE_PROJECTILE;
    shell.nodes = {node};
    game.objects = {&shell};
    place(100, 100, 1);
    EXPECT_EQ(Step().lineCount, 0);
    EXPECT_NEAR(shell.wake.x, 100, 0.01f);
    EXPECT_NEAR(shell.wake.y, 100, 4.01f);
    place(150, 100, 1);
    s = Step();
    ASSERT_EQ(s.lineCount, 2);
    EXPECT_FLOAT_EQ(s.lines[0].x, 150 * 1024.0f / 2304 + 512);
    place(150, 100, 12);  // out of the water: no line, and the wake point stays
    const D3DXVECTOR3 kept = shell.wake;
    EXPECT_EQ(Step().lineCount, 0);
    EXPECT_EQ(shell.wake, kept);
}

TEST_F(WaterTest, TheWavePassRotatesTargetsClearsThemOnceAndShiftsTheOlderFields) {
    // An invalid snapshot leaves everything as it was.
    control->ClearLog();
    RenderWaterWaves(TWaterWaveSnapshot());
    EXPECT_TRUE(control->Log().empty());

    TWaterWaveSnapshot snapshot = Step();
    RenderWaterWaves(snapshot);
    EXPECT_EQ(WaterState().currentTarget.load(), 1);
    game.target = D3DXVECTOR3(23.04f * 10 + 1, -23.04f * 5 - 1, 0);
    snapshot = Step();
    control->ClearLog();
    RenderWaterWaves(snapshot);
    EXPECT_EQ(Story(), (std::vector<std::string>{"clear FF000000", "propagate"}));
    const auto draws = Calls(D3DCall::DrawPrimitiveUP);
    ASSERT_EQ(draws.size(), 1u);
    const auto quad = VerticesOf<TWavePropagationVertex>(draws[0]);
    ASSERT_EQ(quad.size(), 4u);
    // The previous field was written with the centre at the origin: it is read shifted by the move.
    const float g = snapshot.centreX / 2304, l = -snapshot.centreY / 2304;
    EXPECT_FLOAT_EQ(quad[3].u0, g);
    EXPECT_FLOAT_EQ(quad[3].v0, l);
    EXPECT_FLOAT_EQ(quad[0].u1, 1 + g);
    EXPECT_EQ(draws[0].draw.textures[0], WaterState().waveTargets[1]->texture.Get());
    EXPECT_EQ(draws[0].draw.textures[1], WaterState().waveTargets[0]->texture.Get());

    // After ClearWaterWaves the next step starts from black targets centred on the new centre.
    ClearWaterWaves();
    snapshot = Step();
    control->ClearLog();
    RenderWaterWaves(snapshot);
    EXPECT_EQ(Story(), (std::vector<std::string>{"clear FF000000", "clear FF000000", "clear FF000000", "propagate"}));
    for (const auto& c : WaterState().centres) EXPECT_EQ(c[0].load(), snapshot.centreX);
}

TEST_F(WaterTest, TheWaterNodeDrawsOnlyInTheMainPassWithTheWaveMappingAndTheLevelValues) {
    const std::int32_t lit = engine->mats->AddScriptMaterial("lit.mtl", "sea", "");
    SetLoaderMaterialTable({lit});
    CWaterNode water;
    water.SetMesh(LoadMesh(CubePayload()));
    water.mesh->Release();
    water.Create();
    SetLoaderMaterialTable({});
    EXPECT_EQ(water.GetType(), NODE_MESHSTATIC);
    EXPECT_EQ(water.GetTypeName(), "WATER_NODE");
    EXPECT_EQ(water.layer, -1000);
    EXPECT_EQ(water.castsShadows, 0);

    TWaterFrameValues values;
    values.environment.waveDensity = 100000;
    values.environment.distortion = 1000;
    values.environment.fresnelMin = 300;  // min and max are taken in order whatever their names say
    values.environment.fresnelMax = 200;
    values.environment.fresnelPower = 10;
    values.environment.depthContrast = 9;
    values.environment.specularColor = {1, 2, 3, 0};
    values.environment.specularPower = 40;
    SetWaterFrameValues(values);
    RenderWaterWaves(Step());
    WaterState().centres[WaterState().currentTarget.load()][0].store(1152.0f);

    TRenderQueueEntry entry;
    entry.node = &water;
    for (std::int32_t pass : {1, 2, 3}) {
        control->ClearLog();
        water.Render(pass, &entry);
        EXPECT_TRUE(Calls(D3DCall::DrawIndexedPrimitive).empty()) << pass;
    }
    values.showWater = false;
    SetWaterFrameValues(values);
    control->ClearLog();
    water.Render(0, &entry);
    EXPECT_TRUE(control->Log().empty());

    values.showWater = true;
    SetWaterFrameValues(values);
    control->ClearLog();
    water.Render(0, &entry);
    const auto draws = Calls(D3DCall::DrawIndexedPrimitive);
    ASSERT_EQ(draws.size(), 1u);
    const TWaterState& s = WaterState();
    EXPECT_EQ(draws[0].draw.textures[5], s.waveTargets[s.currentTarget.load()]->texture.Get());
    EXPECT_EQ(draws[0].draw.textures[6], s.seaFloorTexture->texture.Get());
    EXPECT_EQ(draws[0].draw.textures[3], engine->reflectionTarget.Get());
    EXPECT_EQ(draws[0].draw.textures[4], engine->depthTexture.Get());
    auto constant = [&](D3DCall call, UINT reg) {
        std::vector<float> out;
        for (const D3DCallRecord& r : control->Log())
            if (r.call == call && r.index <= reg && (reg - r.index) * 4 + 4 <= r.floats.size())
                out.assign(r.floats.begin() + (reg - r.index) * 4, r.floats.begin() + (reg - r.index) * 4 + 4);
        return out;
    };
    EXPECT_EQ(constant(D3DCall::SetVertexShaderConstantF, 19), (std::vector<float>{1, 1, 2, 3}));
    EXPECT_EQ(constant(D3DCall::SetPixelShaderConstantF, 11), (std::vector<float>{1, 2, 3, 1}));
    EXPECT_EQ(constant(D3DCall::SetPixelShaderConstantF, 14)[2], 9.0f);
    EXPECT_EQ(constant(D3DCall::SetPixelShaderConstantF, 5), (std::vector<float>{1, 2, 3, 40}));
    const std::vector<float> c25 = constant(D3DCall::SetVertexShaderConstantF, 25);
    ASSERT_EQ(c25.size(), 4u);
    EXPECT_FLOAT_EQ(c25[0], 0.0f);
    EXPECT_FLOAT_EQ(c25[2], 1.0f / 2304);
    EXPECT_EQ(constant(D3DCall::SetPixelShaderConstantF, 17),
              (std::vector<float>{0.5f / ei.screenWidth, 0.5f / ei.screenHeight, 0, 0}));
    engine->mats->Release(lit);
}

}  // namespace
