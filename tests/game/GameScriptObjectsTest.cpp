// The application makes and lets go of the game's script arrays through the game object.

#include "actors/Actor.h"
#include "actors/GameObjects.h"
#include "actors/Player.h"
#include "app/App.h"
#include "core/DirLoader.h"
#include "game/Game.h"
#include "game/GameWorldFixture.h"
#include "ossel/PointerArrays.h"
#include "scene/EngInterface.h"
#include "support/TempDir.h"

namespace {

using gametest::GameWorld;

class GameScriptObjects : public GameWorld {
protected:
    void SetUp() override {
        GameWorld::SetUp();
        game.reset();  // the game object brings its own world
        dir.Write("scripts/game.sc", "CGame game;\n");
        dir.Write("scripts/_boat.sc",
                  "string GetCPPClassName() { return \"CActorSimple\"; }\n"
                  "string GetGameClassName() { return \"Boat\"; }\n");
        loader.AddDirectory(dir.Str(), true);
        previousLoader = ei.dirLoader;
        ei.dirLoader = &loader;
    }
    void TearDown() override {
        ei.dirLoader = previousLoader;
        GameWorld::TearDown();
    }

    skerrow::test::TempDir dir;
    CDirLoader loader;
    CDirLoader* previousLoader = nullptr;
};

TEST_F(GameScriptObjects, TheApplicationsArraysComeFromTheGameAndGiveTheirReferencesBack) {
    CApp app;
    ei.dirLoader = &loader;  // the application object points it at its own
    CGame world;
    world.LoadClassScripts((dir.Path() / "scripts").string());
    CActor* boat = world.CreateActor("BOAT");
    ASSERT_NE(boat, nullptr);
    world.AddActor(boat);
    const std::int32_t references = boat->GetRefCount();

    auto* actors = dynamic_cast<CActorArray*>(app.CreateActorArray());
    auto* objects = dynamic_cast<CLNOArray*>(app.CreateLNOArray());
    ASSERT_NE(actors, nullptr);
    ASSERT_NE(objects, nullptr);
    actors->Add(boat);
    objects->Add(boat);
    EXPECT_EQ(boat->GetRefCount(), references + 2);
    // An array of the other kind is not taken for one.
    app.ReleaseActorArray(objects);
    EXPECT_EQ(boat->GetRefCount(), references + 2);
    app.ReleaseActorArray(actors);
    app.ReleaseLNOArray(objects);
    EXPECT_EQ(boat->GetRefCount(), references);
    // A player ship belongs to nobody until a player takes it: a script may delete it until then.
    auto* ship = dynamic_cast<CPlayerShip*>(app.CreatePlayerShip());
    ASSERT_NE(ship, nullptr);
    EXPECT_EQ(ship->ownerPlayer, nullptr);
    app.DeleteObject(ship);
}

// An array a script still holds when the game ends gives its references back then, while its objects exist;
// releasing it afterwards deletes it. Anything app did not hand out, or handed out and released already, is
// refused: a controller's own target list is a part of the controller.
TEST_F(GameScriptObjects, ArraysOutliveTheGameEmptyAndAreReleasedAfterwards) {
    CApp app;
    CApp* const previousApp = gApp;
    gApp = &app;
    ei.dirLoader = &loader;
    auto world = std::make_unique<CGame>();
    world->LoadClassScripts((dir.Path() / "scripts").string());
    CActor* first = world->CreateActor("boat");
    CActor* second = world->CreateActor("boat");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    auto* actors = dynamic_cast<CActorArray*>(app.CreateActorArray());
    auto* objects = dynamic_cast<CLNOArray*>(app.CreateLNOArray());
    ASSERT_NE(actors, nullptr);
    ASSERT_NE(objects, nullptr);
    actors->Add(first);
    actors->Add(second);
    objects->Add(first);

    CController controller("");
    CLogCapture log;
    app.DeleteObject(controller.targets);  // part of the controller: refused, not freed
    app.ReleaseLNOArray(controller.targets);
    EXPECT_EQ(controller.targets->Size(), 0);
    world.reset();  // the actors go while the arrays are emptied; ASan sees any later use
    EXPECT_EQ(actors->Size(), 0);
    EXPECT_EQ(objects->Size(), 0);
    app.ReleaseActorArray(actors);
    app.DeleteObject(objects);  // the same as its release
    EXPECT_TRUE(app.HandedScriptArrays().empty());
    const std::string before = log.Joined();
    app.ReleaseActorArray(actors);  // released already: refused, never read
    EXPECT_NE(log.Joined().size(), before.size());
    EXPECT_NE(log.Joined().find("ReleaseActorArray: not an array that app made"), std::string::npos);
    gApp = previousApp;
}

}  // namespace
