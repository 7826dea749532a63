/*
 * Tests islands, terrain actors and wavers created from class scripts, in a game world whose
 * global application is swapped for one that holds the "reef" model tree. The island tests cover
 * the "_root" and border-line handling in LoadModel, the radius arithmetic in SetScale, the first
 * tick's radius and body placement, a placed island following the moved-object list at a physics
 * step, and the health bar queued by DebugRender. TearDown resets the game, deletes the model
 * trees and puts the previous application back, so each test leaves the global state as it found
 * it.
 */
#include "actors/Island.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include <ode/ode.h>

#include "actors/Shape2DNode.h"
#include "actors/TerrainActor.h"
#include "app/App.h"
#include "game/GameWorldFixture.h"
#include "scene/ObjectNode.h"
#include "support/ScreenCapture.h"

namespace {

using gametest::GameWorld;

// The position is set on the node's own motion, so it is relative to the parent the node is added
// under.
CShape2DNode* ShapeAt(float x, float y) {
    auto* shape = new CShape2DNode();
    shape->name = "shape2D";
    shape->Motion().SetPosition({x, y, 0});
    return shape;
}

// The game with an application that has the model "reef": a hull and two shape nodes 50 from the
// model's origin. Class scripts count their calls in the game's "destroyed", one digit per call.
class Islands : public GameWorld {
protected:
    void SetUp() override {
        GameWorld::SetUp();
        previous = gApp;
        gApp = &app;
        auto* root = new CObjectNode();
        root->name = "reef_root";
        auto* hull = new CSceneNode();
        hull->name = "hull";
        root->AddChild(hull);
        root->AddChild(ShapeAt(30, 40));
        root->AddChild(ShapeAt(0, -50));
        app.objectMeshes["reef_root"] = root;
        // Tick and TickBorderLine each append one digit to destroyed, so the order of calls can be
        // read back: 12 means Tick and then TickBorderLine.
        AddClassScript("_island.sc",
                       "string GetCPPClassName() { return \"CIsland\"; }\n"
                       "string GetGameClassName() { return \"island\"; }\n"
                       "void Tick() { destroyed = destroyed * 10 + 1; }\n"
                       "void TickBorderLine() { destroyed = destroyed * 10 + 2; }\n");
    }
    void TearDown() override {
        // The game is reset first, while the application it was given is still in place.
        game.reset();
        for (auto& [key, mesh] : app.objectMeshes) mesh->DeleteTree();
        app.objectMeshes.clear();
        gApp = previous;
        GameWorld::TearDown();
    }

    CIsland* NewIsland() {
        // Creating through the game finds the class by the script's game class name. The
        // dynamic_cast gives nullptr if the script named another C++ class, and EXPECT_NE records
        // that without stopping the test.
        CActor* actor = game->CreateActor("island");
        EXPECT_NE(actor, nullptr);
        return dynamic_cast<CIsland*>(actor);
    }

    // What the actor's own loading will collect: the model's shape nodes.
    static void CollectShapes(CIsland& island) {
        std::vector<CSceneNode*> found;
        // TypeEquals is given kShapeKind, so only NODE_SHAPE2D nodes are collected: the two
        // ShapeAt nodes and not the hull.
        island.model->CollectNodesIf(TypeEquals, found, &kShapeKind);
        island.shapeNodes = found;
    }

    // This is a named constant because its address is passed as the predicate's argument.
    static constexpr std::int32_t kShapeKind = NODE_SHAPE2D;
    CApp app;
    CApp* previous = nullptr;
};

// LoadModel strips one trailing "_root" into modelName. A border-line name makes the island a
// border piece that needs its script and becomes tickable, listed once among tickableActors. Its
// Tick takes destroyed from 0 to 1 and then to 12.
TEST_F(Islands, BorderPieceDropsRootTicksAndKeepsItsScript) {
    CIsland* border = NewIsland();
    ASSERT_NE(border, nullptr);
    EXPECT_FALSE(border->tickable);
    border->LoadModel("island_borderline_root");
    EXPECT_EQ(border->modelName, "island_borderline");
    EXPECT_TRUE(border->isBorderLine);
    EXPECT_TRUE(border->needsScript);
    EXPECT_TRUE(border->tickable);
    EXPECT_EQ(std::count(game->tickableActors.begin(), game->tickableActors.end(), border), 1);
    border->Tick(0.1f);
    EXPECT_EQ(GameInt("destroyed"), 12) << "Tick, then TickBorderLine";

    // The corner name, which has no "_root" ending, marks a border piece too.
    CIsland* corner = NewIsland();
    corner->LoadModel("island_borderlinecorner");
    EXPECT_TRUE(corner->isBorderLine);
    // Only a whole "_root" ending is dropped, and an ordinary island stays as it was.
    CIsland* plain = NewIsland();
    plain->LoadModel("reef");
    EXPECT_NE(plain->model, nullptr);
    EXPECT_FALSE(plain->isBorderLine || plain->needsScript || plain->tickable);
    CIsland* bare = NewIsland();
    bare->LoadModel("_root");
    EXPECT_EQ(bare->modelName, "_root");
    // One ending only: a name that ends in it twice keeps the first and is no border piece.
    CIsland* doubled = NewIsland();
    doubled->LoadModel("island_borderline_root_root");
    EXPECT_EQ(doubled->modelName, "island_borderline_root");
    EXPECT_FALSE(doubled->isBorderLine);
    // A plain island runs Tick alone: 12 times 10 plus 1 gives 121.
    plain->Tick(0.1f);
    EXPECT_EQ(GameInt("destroyed"), 121) << "Tick alone";
}

// The radius scales with the y factor from its value at scale 1. With a radius of 100, scale 2, 3,
// 4 gives 300, and going back to 1, 1, 1 gives 100. Border pieces record only y, keeping x and z
// at 1.
TEST_F(Islands, ScaleFollowsTheRadiusAtScaleOne) {
    CIsland* reef = NewIsland();
    reef->LoadModel("reef");
    ASSERT_NE(reef->model, nullptr);
    reef->radius = 100;
    // Off the moved list (where loading the model put it), with the list's reference.
    reef->moved = false;
    // std::erase returns how many entries it removed. Each listing held a reference, so each one
    // is released to keep the count balanced.
    for (auto n = std::erase(game->movedObjects, reef); n > 0; --n) reef->Release();
    reef->SetScale(2, 3, 4);
    EXPECT_FLOAT_EQ(reef->radius, 300);
    // The model receives all three factors unchanged.
    const float* modelScale = reef->model->Motion().GetScale();
    EXPECT_EQ((std::vector<float>{modelScale[0], modelScale[1], modelScale[2]}), (std::vector<float>{2, 3, 4}));
    EXPECT_TRUE(reef->moved);
    EXPECT_EQ(std::count(game->movedObjects.begin(), game->movedObjects.end(), reef), 1);
    reef->SetScale(1, 1, 1);
    EXPECT_FLOAT_EQ(reef->radius, 100);
    EXPECT_EQ(std::count(game->movedObjects.begin(), game->movedObjects.end(), reef), 1) << "listed once";

    CIsland* border = NewIsland();
    border->LoadModel("island_borderline");
    border->radius = 10;
    border->SetScale(2, 3, 4);
    EXPECT_EQ((std::vector<float>{border->scale[0], border->scale[1], border->scale[2]}),
              (std::vector<float>{1, 3, 1}));
    EXPECT_FLOAT_EQ(border->radius, 30);

    // Without a model the scale is recorded too: the second call starts again from the radius at 1.
    CIsland bare("");
    bare.radius = 100;
    bare.SetScale(2, 2, 2);
    bare.SetScale(2, 2, 2);
    EXPECT_FLOAT_EQ(bare.radius, 200);
}

// Both shapes lie 50 from the model's origin. The expected 90 is the outer one's 50 plus its
// radius of 40; the other shape gives only 70.
TEST_F(Islands, TickTakesTheRadiusFromShapesAndPlacesTheBodyOnce) {
    CIsland* reef = NewIsland();
    reef->position.x = 100;
    reef->position.y = 200;
    reef->rotation = 0.5f;
    reef->LoadModel("reef");
    ASSERT_NE(reef->model, nullptr);
    reef->model->Motion().SetPosition({100, 200, 0});  // where the game's placing puts it
    CollectShapes(*reef);
    ASSERT_EQ(reef->shapeNodes.size(), 2u);
    static_cast<CShape2DNode*>(reef->shapeNodes[0])->radius = 20;
    static_cast<CShape2DNode*>(reef->shapeNodes[1])->radius = 40;
    // The body starts at 1, 2, 3, so a first tick that moves it to the model's position can be
    // seen.
    reef->odeBody = dBodyCreate(game->odeWorld);
    dBodySetPosition(reef->odeBody, 1, 2, 3);

    reef->Tick(0.1f);
    EXPECT_NEAR(reef->radius, 90.0f, 1e-3f);
    EXPECT_TRUE(reef->bodyPlaced);
    const dReal* at = dBodyGetPosition(reef->odeBody);
    EXPECT_EQ((std::vector<dReal>{at[0], at[1], at[2]}), (std::vector<dReal>{100, 200, 0}));
    // ODE gives the rotation row-major in a 3 by 4 array, so r[0] and r[4] are the cosine and sine
    // of the 0.5 turn about z.
    const dReal* r = dBodyGetRotation(reef->odeBody);
    EXPECT_NEAR(r[0], std::cos(0.5), 1e-5);
    EXPECT_NEAR(r[4], std::sin(0.5), 1e-5);

    // Placed once: later ticks leave the body where the physics put it.
    dBodySetPosition(reef->odeBody, 7, 8, 9);
    reef->Tick(0.1f);
    EXPECT_EQ(dBodyGetPosition(reef->odeBody)[0], 7);

    // Without shape nodes the radius stays as it is.
    CIsland* bare = NewIsland();
    bare->LoadModel("reef");
    // With the shape list cleared, Tick has nothing to measure.
    bare->shapeNodes.clear();
    bare->radius = 33;
    bare->Tick(0.1f);
    EXPECT_FLOAT_EQ(bare->radius, 33);
}

TEST_F(Islands, APlacedIslandsModelFollowsAtTheNextPhysicsStep) {
    // Not tickable, so only the moved-object list carries the new place to the model.
    CIsland* reef = NewIsland();
    reef->LoadModel("reef");
    ASSERT_NE(reef->model, nullptr);
    // SetPosition lists the island as moved. StepPhysics then writes the place into the model's
    // world translation, _41 and _42.
    reef->SetPosition(100, 50);
    game->StepPhysics(0.1f);
    EXPECT_FLOAT_EQ(reef->model->world._41, 100);
    EXPECT_FLOAT_EQ(reef->model->world._42, 50);
}

TEST_F(Islands, DebugRenderQueuesTheBarOfADamagedDestroyableIsland) {
    // The capture collects queued render commands. The bar is two coloured rectangles, so the
    // count moves in steps of 2.
    skerrow::test::ScreenCapture screen(1280, 720);
    CIsland island("");
    island.position.z = 0.5f;  // the screen's centre
    const auto queued = [&] { return screen.Of<CColoredRectangleRenderCommand>().size(); };
    island.DebugRender();
    island.health = 50;
    island.DebugRender();
    EXPECT_EQ(queued(), 0u) << "islands start not destroyable";
    island.destroyable = true;
    island.DebugRender();
    EXPECT_EQ(queued(), 2u);
    // A lifeStatus of 2, and separately full health, each queue nothing, so the count stays at 2.
    island.lifeStatus = 2;
    island.DebugRender();
    island.lifeStatus = 0;
    island.health = island.maxHealth;
    island.DebugRender();
    EXPECT_EQ(queued(), 2u);
}

// The class scripts name CTerrainActor and CWaver. Rocks come out static and not tickable, waves
// not static and tickable, and neither is destroyable nor on any height layer.
TEST_F(Islands, TerrainActorsAndWaversComeFromTheirClassScripts) {
    AddClassScript("_rock.sc",
                   "string GetCPPClassName() { return \"CTerrainActor\"; }\n"
                   "string GetGameClassName() { return \"rock\"; }\n"
                   "void Tick() { destroyed = destroyed + 1; }\n");
    AddClassScript("_wave.sc",
                   "string GetCPPClassName() { return \"CWaver\"; }\n"
                   "string GetGameClassName() { return \"wave\"; }\n"
                   "void DebugRender() { destroyed = destroyed + 10; }\n");
    CActor* rock = game->CreateActor("rock");
    CActor* wave = game->CreateActor("wave");
    ASSERT_NE(dynamic_cast<CTerrainActor*>(rock), nullptr);
    ASSERT_NE(dynamic_cast<CWaver*>(wave), nullptr);
    EXPECT_EQ(rock->GetTypeCode(), 3);
    EXPECT_EQ(wave->GetTypeCode(), 16);
    EXPECT_EQ(rock->staticActor, 1);
    EXPECT_EQ(wave->staticActor, 0);
    EXPECT_FALSE(rock->destroyable || wave->destroyable);
    EXPECT_EQ(rock->heightLayer | wave->heightLayer, 0u);
    EXPECT_FALSE(rock->tickable);
    EXPECT_TRUE(wave->tickable);

    rock->Tick(0.1f);
    rock->DebugRender();
    EXPECT_EQ(GameInt("destroyed"), 0) << "scenery never runs its script's Tick";
    // A waver's DebugRender calls its script only while showActorBounds is nonzero, adding 10
    // once.
    game->showActorBounds = 0;
    wave->DebugRender();
    EXPECT_EQ(GameInt("destroyed"), 0);
    game->showActorBounds = 1;
    wave->DebugRender();
    EXPECT_EQ(GameInt("destroyed"), 10);
}

}  // namespace
