// The game as the water, the rain and the collision grids see it: installed while it exists, its
// grid's actors as wave sources, its rain count, and the debug drawing switch of the grids.

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "actors/Actor.h"
#include "actors/GameObjects.h"
#include "actors/TerrainActor.h"
#include "game/GameWorldFixture.h"
#include "render/PostProcess.h"
#include "render/RenderCommand.h"
#include "render/TerrainCollision.h"
#include "render/Water.h"
#include "render/WorldValues.h"
#include "scene/SceneNode.h"

namespace {

using gametest::GameWorld;

class GameWorldValues : public GameWorld {
protected:
    void SetUp() override {
        GameWorld::SetUp();
        game->SetLevelSize(10000, 10000);
    }

    // An actor of the game at (x, y), filed in the grid as the physics step files moved actors.
    template <class Kind>
    Kind* Place(float x, float y) {
        auto* actor = new Kind("");
        game->AddActor(actor);
        actor->SetPosition(x, y);
        game->RefileMovedObjects();
        return actor;
    }

    // One step of the waves, whatever the countdown holds.
    static TWaterWaveSnapshot Step() { return UpdateWaterWaves(1.0f); }
};

TEST_F(GameWorldValues, TheGameIsTheWatersAndTheGridsProviderWhileItExists) {
    EXPECT_EQ(GameWaterValues(), static_cast<IGameWaterValues*>(game.get()));
    EXPECT_EQ(GameCollisionValues(), static_cast<const IGameCollisionValues*>(game.get()));

    game->rainCount = 3;
    game->cameraFocus = D3DXVECTOR3(4, 5, 6);
    game->tideMaterial = 7;
    game->tideShader = 8;
    IGameWaterValues& water = *GameWaterValues();
    EXPECT_EQ(water.RainCount(), 3);
    EXPECT_EQ(water.CameraTarget(), D3DXVECTOR3(4, 5, 6));
    EXPECT_EQ(water.TideMaterial().material, 7);
    EXPECT_EQ(water.TideMaterial().shader, 8);
    EXPECT_EQ(water.WaterEnvironment().rain, 0.0f);
    // What the frame copies for the render thread comes from the game too.
    EXPECT_EQ(TWaterFrameValues::Capture().tideMaterial.shader, 8);
    game->tideMaterial = game->tideShader = 0;  // not the game's to release

    CTerrainCollision second;
    const IGameCollisionValues& grids = *GameCollisionValues();
    EXPECT_EQ(grids.SecondCollision(), nullptr);
    game->terrainCollision = &second;
    EXPECT_EQ(grids.SecondCollision(), &second);
    EXPECT_EQ(grids.ExtraCollision(), nullptr);
    game->terrainCollision = nullptr;

    game.reset();
    EXPECT_EQ(GameWaterValues(), nullptr);
    EXPECT_EQ(GameCollisionValues(), nullptr);
}

TEST_F(GameWorldValues, ShipsWaversAndRainOfTheGameMakeWaves) {
    game->cameraFocus = D3DXVECTOR3(0, 0, 0);
    // The wave-source node of a ship's model, at the ship's place on the sea.
    CSceneNode wake;
    wake.world._41 = 100;
    wake.world._42 = 50;
    CActor* ship = Place<CActorSimple>(100, 50);
    ship->effectNodes = {&wake};
    const std::int32_t shipRefs = ship->GetRefCount();

    ship->realSpeed = 1;
    TWaterWaveSnapshot s = Step();
    EXPECT_EQ(s.triangleCount, 3);
    EXPECT_EQ(s.quadCount, 0);
    // The walk leaves the actor's references and cells as they were.
    EXPECT_EQ(ship->GetRefCount(), shipRefs);

    ship->realSpeed = 0;
    EXPECT_EQ(Step().triangleCount, 0);

    // A ship far from the camera target is outside the wave field.
    ship->realSpeed = 1;
    game->cameraFocus = D3DXVECTOR3(5000, 5000, 0);
    EXPECT_EQ(Step().triangleCount, 0);
    game->cameraFocus = D3DXVECTOR3(0, 0, 0);
    ship->realSpeed = 0;

    CWaver* waver = Place<CWaver>(-200, 0);
    waver->radius = 5;
    s = Step();
    EXPECT_EQ(s.triangleCount, 0);
    EXPECT_EQ(s.quadCount, 6);  // one quad

    waver->lifeStatus = 2;
    game->rainCount = 5;
    EXPECT_EQ(Step().quadCount, 5 * 6);
    ship->effectNodes.clear();
}

TEST_F(GameWorldValues, AProjectilesWakeJoinsItsLastPointToTheNext) {
    game->cameraFocus = D3DXVECTOR3(0, 0, 0);
    CSceneNode source;
    source.world._41 = 100;
    source.world._42 = 50;
    // A projectile is filed in the grid only with a wake node (or when it can be shot down).
    auto* shell = new CProjectile("");
    shell->effectNodes = {&source};
    game->AddActor(shell);
    shell->SetPosition(100, 50);
    game->RefileMovedObjects();
    EXPECT_EQ(Step().lineCount, 0) << "the first update has no earlier point";
    source.world._41 = 150;
    EXPECT_EQ(Step().lineCount, 2) << "one line, two vertices";
    // A jump of the source draws nothing and starts again from there.
    source.world._41 = 1000;
    EXPECT_EQ(Step().lineCount, 0);
    shell->effectNodes.clear();

    // Other actors keep no wake point.
    Place<CActorSimple>(-300, 0);
    bool askedShip = false;
    game->VisitGridObjects(D3DXVECTOR3(-300, 0, 0), 10, [&](IWaveSourceObject& object) {
        askedShip = true;
        EXPECT_EQ(object.LastWakePoint(), nullptr);
    });
    EXPECT_TRUE(askedShip);
}

// The render commands queued meanwhile.
struct CapturedCommands : IRenderCommandSink {
    CapturedCommands() : previous(SetRenderCommandSink(this)) {}
    ~CapturedCommands() { SetRenderCommandSink(previous); }
    void Push(std::unique_ptr<CRenderCommand> command) override { commands.push_back(std::move(command)); }
    IRenderCommandSink* previous;
    std::vector<std::unique_ptr<CRenderCommand>> commands;
};

TEST_F(GameWorldValues, ShowActorBoundsSwitchesTheGridsDebugDrawing) {
    CTerrainCollision grid;
    auto triangle = std::make_unique<CPolygon2D>();
    for (const D3DXVECTOR2& p : {D3DXVECTOR2(0, 0), D3DXVECTOR2(100, 0), D3DXVECTOR2(0, 100)})
        triangle->AddVertex(p, 0);
    triangle->Close();
    grid.shapes.push_back(std::move(triangle));
    game->terrainCollision = &grid;

    for (std::int32_t show : {1, 0}) {
        CapturedCommands sink;
        game->showActorBounds = show;
        grid.DebugDraw();
        std::size_t lines = 0;
        for (const auto& command : sink.commands)
            if (auto* list = dynamic_cast<const CLineListRenderCommand*>(command.get())) lines += list->lines.size();
        // Three edges with their normal ticks, drawn in the second grid's colour.
        EXPECT_EQ(lines, show ? 6u : 0u) << show;
        if (show) {
            auto* list = dynamic_cast<const CLineListRenderCommand*>(sink.commands.at(0).get());
            ASSERT_NE(list, nullptr);
            EXPECT_EQ(list->lines.at(0).startColour, 0xFFC8C8FFu);
        }
    }
    game->terrainCollision = nullptr;
}

}  // namespace

TEST_F(GameWorldValues, ThePostProcessingAndTheSeaReadTheGamesSettings) {
    ASSERT_EQ(GameRenderValues(), static_cast<const IGameRenderValues*>(game.get()));
    game->desaturation = 0.5f;
    game->desaturationDuringMenu = 0.25f;
    game->postProcessColorR = 0.5f;
    TPostProcessValues post = TPostProcessValues::Capture();
    EXPECT_EQ(post.desaturation, 0.5f);
    EXPECT_EQ(post.desaturationDuringMenu, 0.25f);
    EXPECT_EQ(post.tint, (std::array<float, 3>{0.5f, 1.0f, 1.0f}));

    loader.AddFile(gameDir
                       .Write("game/sea.lvl",
                              "water {\n"
                              "  sunColor = 0.9 0.8 0.7\n"
                              "  seaFloorDeep = 0.1 0.2 0.3\n"
                              "  specularColor = 1 1 0.5\n"
                              "  specularPower = 30\n"
                              "  fresnelMax = 0.75\n"
                              "  rain = 2.5\n"
                              "  startColor = 0.1 0.2 0.3 0.4\n"
                              "  glowMin = 0.6\n"
                              "}\n")
                       .string(),
                   -1);
    game->LoadLevelSetup("sea.lvl", 0.0f);
    const TWaterEnvironment& sea = GameWaterValues()->WaterEnvironment();
    EXPECT_EQ(sea.sunColor, (std::array<float, 4>{0.9f, 0.8f, 0.7f, 0.0f}));
    EXPECT_EQ(sea.seaFloorDeep, (std::array<float, 4>{0.1f, 0.2f, 0.3f, 0.0f}));
    EXPECT_EQ(sea.specularColor[2], 0.5f);
    EXPECT_EQ(sea.specularPower, 30.0f);
    EXPECT_EQ(sea.fresnelMax, 0.75f);
    EXPECT_EQ(sea.rain, 2.5f);
    // What the frame hands the render thread carries them too.
    EXPECT_EQ(TWaterFrameValues::Capture().environment.sunColor[0], 0.9f);
    post = TPostProcessValues::Capture();
    EXPECT_EQ(post.environment.startColor, (std::array<float, 4>{0.1f, 0.2f, 0.3f, 0.4f}));
    EXPECT_EQ(post.environment.glowMin, 0.6f);

    game.reset();
    EXPECT_EQ(GameRenderValues(), nullptr);
}
