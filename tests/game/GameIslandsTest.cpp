/*
 * Tests the game's island lookup, the counting of stored actors, the mission teardown, script
 * access to the grid and random generators, and the height over the camera frustum. The fixture
 * points the global application at its own one, which holds a single mesh tree, and registers an
 * island class and a boat class. Each test creates objects through the game, then checks reference
 * counts, log text and which containers have been emptied. TearDown destroys the game first, then
 * deletes the mesh trees, then restores the previous application pointer.
 */
#include "actors/Island.h"
#include "actors/Shape2DNode.h"
#include "app/App.h"
#include "game/GameWorldFixture.h"
#include "game/ScriptCalls.h"
#include "scene/Camera.h"
#include "scene/ObjectNode.h"

namespace {

using gametest::GameWorld;

// The game with an application that has the island model "rock", the island class and a boat class
// whose OnDestroy may release another stored boat.
class GameIslands : public GameWorld {
protected:
    // The previous gApp is saved so TearDown can restore it. The game then reads meshes from this
    // fixture's app: the tests find model "rock" and fail on "reef".
    void SetUp() override {
        GameWorld::SetUp();
        previous = gApp;
        gApp = &app;
        // Both nodes are plain allocations that the map does not free; TearDown deletes each
        // stored tree with DeleteTree.
        auto* root = new CObjectNode();
        root->name = "rock_root";
        auto* hull = new CSceneNode();
        hull->name = "cliff";
        root->AddChild(hull);
        app.objectMeshes["rock_root"] = root;
        AddClassScript("_island.sc",
                       "string GetCPPClassName() { return \"CIsland\"; }\n"
                       "string GetGameClassName() { return \"island\"; }\n");
        // OnDestroy releases whatever actor the partner global holds. This lets one stored boat
        // release another while the teardown is destroying actors.
        AddClassScript("_boat.sc",
                       "CActor this;\n"
                       "CActor partner;\n"
                       "CGame game;\n"
                       "string GetCPPClassName() { return \"CActorSimple\"; }\n"
                       "string GetGameClassName() { return \"boat\"; }\n"
                       "void OnDestroy() { if (partner != NULL) game.ReleaseActor(partner); }\n");
    }
    // The game is reset before the meshes are deleted and before gApp is put back, so its
    // destruction still runs under this app.
    void TearDown() override {
        game.reset();
        for (auto& [key, mesh] : app.objectMeshes) mesh->DeleteTree();
        app.objectMeshes.clear();
        gApp = previous;
        GameWorld::TearDown();
    }

    CApp app;
    CApp* previous = nullptr;
};

TEST_F(GameIslands, IslandsAreFoundByNameInAnyCaseAndAMissingModelGivesNone) {
    CIsland* rock = game->CreateIsland(10.0f, 20.0f, 0.0f, "Rock", "rock", 0.5f, 0.1f, 0.2f);
    ASSERT_NE(rock, nullptr);
    EXPECT_EQ(rock->GetTypeCode(), TYPE_ISLAND);
    EXPECT_FLOAT_EQ(rock->position.y, 20.0f);
    EXPECT_FLOAT_EQ(rock->rotation, 0.5f);
    EXPECT_FLOAT_EQ(rock->angle2, 0.2f);
    EXPECT_EQ(rock->GetRefCount(), 3);  // allActors, the island list and the moved list of its placing
    EXPECT_EQ(game->GetIsland("Rock"), rock);
    EXPECT_EQ(game->GetIsland("reef"), nullptr);

    CLogCapture log;
    const std::size_t actors = game->allActors.size();
    // A missing model logs an error and returns null. The actor count stays the same, because the
    // half-made island is removed again at once.
    EXPECT_EQ(game->CreateIsland(0.0f, 0.0f, 0.0f, "reef", "Reef", 0.0f, 0.0f, 0.0f), nullptr);
    EXPECT_NE(log.Joined().find("Error from script: Model \"reef\" for island \"Reef\" is missing.\nDo NOT save this "
                                "level until this is fixed"),
              std::string::npos);
    EXPECT_EQ(game->allActors.size(), actors);  // made, set dead and removed at once
    EXPECT_EQ(game->GetIsland("reef"), nullptr);

    // A second island of the name: reported, the first is given.
    CIsland* twin = game->CreateIsland(0.0f, 0.0f, 0.0f, "rock", "ROCK", 0.0f, 0.0f, 0.0f);
    ASSERT_NE(twin, nullptr);
    // The log is cleared here, so the search below sees only what GetIsland reports for a name
    // shared by two islands.
    log.Clear();
    EXPECT_EQ(game->GetIsland("rock"), rock);
    EXPECT_NE(log.Joined().find("skript si pyta ostrov podla nazvu a je tu takych viac!!!"), std::string::npos);
}

TEST_F(GameIslands, StoredActorsAreCountedPerStoreAndOnlyStoredOnesRelease) {
    CActor* boat = game->CreateActor("boat");
    // StoreActor returns its argument and adds one reference per call, even for the same actor.
    // Storing null is allowed and returns null. The count is 1 from allActors plus 2 from the
    // stores, giving 3.
    EXPECT_EQ(game->StoreActor(boat), boat);
    EXPECT_EQ(game->StoreActor(boat), boat);
    EXPECT_EQ(game->StoreActor(nullptr), nullptr);
    EXPECT_EQ(boat->GetRefCount(), 3);
    game->ReleaseActor(boat);
    game->ReleaseActor(boat);
    EXPECT_EQ(boat->GetRefCount(), 1);
    // Two releases undo the two stores, and the stored list is left empty.
    EXPECT_TRUE(game->storedObjects.empty());

    CLogCapture log;
    // The mission store adds its own reference and uses a separate list. ReleaseActor only
    // searches the plain stored list, so it logs the error and the count stays at 2.
    game->StoreActorInMission(boat);
    game->ReleaseActor(boat);  // the mission list is not searched
    EXPECT_NE(log.Joined().find("Attempting to release actor that was not stored! Its name is: " + boat->name +
                                ", called from called from "),
              std::string::npos);
    EXPECT_EQ(boat->GetRefCount(), 2);
}

TEST_F(GameIslands, TeardownReportsStoredObjectsAndReleasesTheMissionsWorld) {
    CActor* first = game->CreateActor("boat");
    CActor* second = game->CreateActor("boat");
    first->GetScript()->SetGlobalObject("game", game.get());
    second->GetScript()->SetGlobalObject("game", game.get());
    // The second releases the first again when it goes (the test keeps the first alive until then): the
    // teardown recognises the object it released already.
    second->GetScript()->SetGlobalObject("partner", first);
    // The test's extra reference keeps first alive while second's OnDestroy releases it. The
    // teardown then reports the entry as already deleted instead of logging a failed release.
    first->AddRef();
    game->StoreActor(first);
    game->StoreActor(second);
    game->StoreActorInMission(second);
    game->SetPlayer(0, second);
    game->CreateIsland(0.0f, 0.0f, 0.0f, "rock", "rock", 0.0f, 0.0f, 0.0f);
    game->CreateNavPoint(1.0f, 2.0f, 3.0f, 0.0f, "dock");
    game->SetLevelSize(1000.0f, 1000.0f);
    second->SetPosition(5.0f, 5.0f);
    game->RefileMovedObjects();
    // The refile puts the boat into grid cell (2, 2), so the teardown has a non-empty grid to
    // clear.
    EXPECT_FALSE(game->grid.Cell(2, 2).empty());
    // A pending timer checks that the teardown also empties the mission timers.
    game->missionTimers.Add(CScriptTimer{NextScriptTimerID(), 0.0f, {}});

    CLogCapture log;
    game->TearDownMission();
    const std::string text = log.Joined();
    EXPECT_NE(text.find("There are still 2 stored objects!\n----------------------------------\n"), std::string::npos);
    EXPECT_NE(text.find("1. " + first->name + " (boat):\n    stores:\n"), std::string::npos);
    EXPECT_NE(text.find("check log for details"), std::string::npos);
    EXPECT_NE(text.find("stored object has been already deleted, it is ok"), std::string::npos);
    EXPECT_EQ(text.find("Attempting to release actor"), std::string::npos);
    EXPECT_TRUE(game->storedObjects.empty() && game->releasedStoredObjects.empty());
    EXPECT_TRUE(game->missionStoredObjects.empty());
    EXPECT_TRUE(game->allActors.empty() && game->islands.empty() && game->islandsByName.empty());
    EXPECT_EQ(game->players[0], nullptr);
    EXPECT_EQ(game->numPlayers, 0);
    EXPECT_EQ(game->GetNavigationPoint("dock"), nullptr);
    EXPECT_EQ(game->grid.Width(), 0);
    EXPECT_TRUE(game->missionTimers.empty());

    // Only the test's own reference is left after teardown, and this Release frees the actor.
    EXPECT_EQ(first->GetRefCount(), 1);
    first->Release();

    log.Clear();
    // A second teardown with nothing stored runs without trouble and logs the all-clear line.
    game->TearDownMission();
    EXPECT_NE(log.Joined().find("GREAT !!! THERE ARE NO STORED OBJECTS :)"), std::string::npos);
}

TEST_F(GameIslands, ScriptsWalkTheGridAndSeedTheirOwnGenerators) {
    ossel::CScript* mission =
        ossel::CompileScript("walk.sc",
                             "CGame game;\n"
                             "int Count(float r) {\n"
                             "  CGridIterator it = game.CreateGridIterator(0.0, 0.0, r);\n"
                             "  int n = 0;\n"
                             "  while (it.Get() != NULL) { n = n + 1; it.Move(); }\n"
                             "  it.Release();\n"
                             "  return n;\n"
                             "}\n"
                             "int Near() { return Count(10.0); }\n"
                             "int Far() { return Count(2000.0); }\n"
                             "bool Spawn() { return game.CheckPlaceForSpawn(0.0, 0.0, 10.0); }\n"
                             "string Closest() {\n"
                             "  CActor a = game.GetClosestLivingActor(1, 0, 6, 0.0, 0.0, 500.0);\n"
                             "  return a.name;\n"
                             "}\n"
                             "string Marked() {\n"
                             "  CNavPoint p = game.GetNavigationPoint(\"DOCK\");\n"
                             "  CIsland i = game.GetIsland(\"ROCK\");\n"
                             "  i.needsScript = true;\n"
                             "  return p.name + string(p.position.y);\n"
                             "}\n"
                             "bool Repeat() {\n"
                             "  CScriptRand r = game.CreateRandGenerator(5);\n"
                             "  float a = r.frand(); r.SetSeed(5); float b = r.frand();\n"
                             "  game.ReleaseRandGenerator(r);\n"
                             "  return a == b;\n"
                             "}\n",
                             gameScript, skerrow::test::SharedScriptMachine());
    // The ScriptPtr owns the compiled script and frees it at the end of the test.
    skerrow::test::ScriptPtr owner(mission);
    mission->SetGlobalObject("game", game.get());
    game->SetLevelSize(2000.0f, 2000.0f);
    CActor* near = game->CreateActor("boat");
    CActor* far = game->CreateActor("boat");
    // The near boat is 20 from the origin. The far one is at (900, 900), about 1273 away. So
    // radius 10 counts only the near boat and radius 2000 counts both.
    near->SetPosition(20.0f, 0.0f);
    far->SetPosition(900.0f, 900.0f);
    game->RefileMovedObjects();
    std::int32_t count = 0;
    ASSERT_TRUE(CallScriptFunctionInt(mission, "Near", count, ossel::NoArgs));
    EXPECT_EQ(count, 1);
    ASSERT_TRUE(CallScriptFunctionInt(mission, "Far", count, ossel::NoArgs));
    EXPECT_EQ(count, 2);
    bool flag = true;
    ASSERT_TRUE(CallScriptFunctionBool(mission, "Spawn", flag));
    EXPECT_FALSE(flag);  // the near boat's radius reaches the point
    // Repeat reseeds the generator with 5 and compares the first frand before and after. Equal
    // values show the seed fully fixes the sequence.
    ASSERT_TRUE(CallScriptFunctionBool(mission, "Repeat", flag));
    EXPECT_TRUE(flag);
    std::string text;
    // The far boat is beyond the 500 search radius, so the closest living actor is the near one.
    ASSERT_TRUE(CallScriptFunctionString(mission, "Closest", text));
    EXPECT_EQ(text, near->name);
    // Markers and islands reach scripts as their own classes.
    game->CreateNavPoint(1.0f, 2.0f, 3.0f, 0.0f, "Dock");
    CIsland* rock = game->CreateIsland(0.0f, 0.0f, 0.0f, "rock", "Rock", 0.0f, 0.0f, 0.0f);
    ASSERT_NE(rock, nullptr);
    ASSERT_TRUE(CallScriptFunctionString(mission, "Marked", text));
    EXPECT_EQ(text.rfind("Dock2", 0), 0u);
    EXPECT_TRUE(rock->needsScript);
}

TEST_F(GameIslands, TheHeightOverTheFrustumComesFromItsTopPlane) {
    // With no main camera the height is 0.
    EXPECT_FLOAT_EQ(game->GetHeightOverFrustum(1.0f, 2.0f), 0.0f);  // no camera
    CCamera camera;
    // The engine's main camera is saved here and restored at the end, so later tests see it
    // unchanged.
    CCamera* previousCamera = ei.mainCamera;
    ei.mainCamera = &camera;
    camera.frustumNormals[4] = D3DXVECTOR3(0.5f, 0.25f, -2.0f);
    camera.frustumDistances[4] = 3.0f;
    // The top plane's normal (0.5, 0.25, -2) and distance 3 at (4, 8) give (2 + 2 + 3) / 2 = 3.5.
    // The divisor is the negated z of the normal.
    EXPECT_FLOAT_EQ(game->GetHeightOverFrustum(4.0f, 8.0f), (0.5f * 4.0f + 0.25f * 8.0f + 3.0f) / 2.0f);
    camera.frustumNormals[4].z = 0.0f;
    // A normal with z = 0 yields 0 instead of dividing by zero.
    EXPECT_FLOAT_EQ(game->GetHeightOverFrustum(4.0f, 8.0f), 0.0f);
    ei.mainCamera = previousCamera;
}

}  // namespace
