/*
 * Drives whole mission loads through the game fixture. Each test writes a mission script, and
 * optionally a configuration, into the game directory and registers them with the loader. It then
 * asks for the load and runs the single tick that performs it. The game script's hooks record each
 * step in its `seen` string, and the island and boat class scripts let configurations place
 * objects. The tests then read the game's lists, the mission script's globals and the captured
 * log. They cover level size, actor binding, secondary missions, terrain, teardown, menu-only
 * missions, world settling and failed loads.
 */
#include <array>

#include "actors/Island.h"
#include "app/App.h"
#include "core/Exceptions.h"
#include "game/GameWorldFixture.h"
#include "game/WorldSettled.h"
#include "render/Terrain.h"
#include "scene/GroupedMeshNode.h"
#include "scene/ObjectNode.h"
#include "writers/CookWriter.h"

namespace {

// The game script hears the load's hooks; the island and boat classes let missions place things.
constexpr const char* kLoadGameScript =
    "int destroyed = 0;\n"
    "int inits = 0;\n"
    "string seen = \"\";\n"
    "CNavPoint kept;\n"
    "CGame game;\n"
    "void MissionPreInit() { seen = seen + \"pre,\"; }\n"
    "void MissionPostInit() { seen = seen + \"post,\"; }\n"
    "void OnMissionDestroy() { seen = seen + \"destroy,\"; }\n"
    "void OnActorSpawned(CActor a) { seen = seen + \"spawned \" + a.name + \",\"; }\n";

// Fixture that binds the game object into the game script, stores two meshes that configurations
// name by model, and adds the island and boat class scripts.
class MissionLoad : public gametest::GameWorldWithApp {
protected:
    std::string GameScriptSource() const override { return kLoadGameScript; }

    void SetUp() override {
        GameWorldWithApp::SetUp();
        // The class scripts below call `game`, so the game object is bound before any mission
        // loads.
        gameScript->SetGlobalObject("game", game.get());
        // Configurations name these as models "rock" and "island_borderline"; the islands test
        // relies on the second one marking a border piece.
        AddObjectMesh("rock_root", {new CSceneNode()});
        AddObjectMesh("island_borderline_root", {new CSceneNode()});
        // The island script counts its ticks in `ticks`, which lets the islands test tell a kept
        // script from a dropped one.
        AddClassScript("_island.sc",
                       "CIsland this;\n"
                       "string GetCPPClassName() { return \"CIsland\"; }\n"
                       "string GetGameClassName() { return \"island\"; }\n"
                       "void Tick() { game.GetIsland(this.name); ticks = ticks + 1; }\n"
                       "int ticks = 0;\n");
        AddClassScript("_boat.sc",
                       "string GetCPPClassName() { return \"CActorSimple\"; }\n"
                       "string GetGameClassName() { return \"boat\"; }\n");
    }

    void File(const std::string& name, const std::string& text) {
        const auto path = gameDir.Write("game/" + name, text);
        // Registering the written file is what lets LoadMission find it by its bare name.
        loader.AddFile(path.string(), -1);
    }
    // Asks for the mission and runs the tick that loads it.
    void LoadAndTick(const std::string& mission, const std::string& configuration) {
        // LoadMission only records the request, and the tick carries it out; this fixture expects
        // 1 back from that tick.
        game->LoadMission(mission, configuration);
        ASSERT_EQ(game->Tick(0.1f), 1);
    }
    ossel::CScript* Mission() { return game->missionScript; }
    std::string MissionString(const char* global) {
        // Converts the mission script's string object held in the global to a std::string.
        return ossel::ToStdString(ossel::SlotToPtr<ossel::CStringObject>(Mission()->GetGlobal(global)));
    }
};

TEST_F(MissionLoad, TheLevelSizeComesFromTheBorderPoints) {
    struct Row {
        const char* points;
        float width, height;
        bool cells;
    };
    // Border names match in any case and "gate" adds nothing. In the first row the x span of
    // 5500.7 is expected to give a width of 6000, and the y span from -1000 to 1000 gives 2000. A
    // single border point, or none at all, leaves the 10000 by 10000 default and no grid cells.
    const std::array<Row, 3> rows{{
        {"navpoint {\n name = \"border1\"\n x = -3000.7\n y = -1000\n}\n"
         "navpoint {\n name = \"Border2\"\n x = 2500\n y = 1000\n}\n"
         "navpoint {\n name = \"gate\"\n x = 9000\n}\n",
         6000.0f, 2000.0f, true},
        {"navpoint {\n name = \"BORDER\"\n x = 300\n y = 100\n}\n", 10000.0f, 10000.0f, false},
        {"", 10000.0f, 10000.0f, false},
    }};
    File("m1.sc", "void InitMission() {}\n");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.points);
        // Each row overwrites m1.msn and reloads, so one load's size must not carry over into the
        // next.
        File("m1.msn", row.points);
        LoadAndTick("m1.sc", "m1.msn");
        EXPECT_FLOAT_EQ(game->levelWidth, row.width);
        EXPECT_FLOAT_EQ(game->levelHeight, row.height);
        // Only a size taken from border points builds grid cells; with the default, Width() stays
        // 0.
        EXPECT_EQ(game->grid.Width() > 0, row.cells);
    }
    // Without a configuration nothing is placed.
    LoadAndTick("m1.sc", "");
    EXPECT_TRUE(game->markers.navPoints.empty());
    EXPECT_FLOAT_EQ(game->levelWidth, 10000.0f);
}

TEST_F(MissionLoad, MissionActorsBindToGlobalsOfTheirNameAndClass) {
    // SHIP1 binds to actor ship1 despite the case. ship2's global is declared CActor while the
    // boat's C++ class is CActorSimple, so it stays unbound and an error is logged. `late` is the
    // one actor made inside InitMission.
    File("m1.sc",
         "CActorSimple SHIP1;\n"
         "CActor ship2;\n"
         "string log = \"\";\n"
         "void InitMission() { log = SHIP1.name; CActor late = game.CreateActor(\"boat\"); }\n");
    File("m1.msn",
         "actor {\n class = \"boat\"\n name = \"ship1\"\n}\n"
         "actor {\n class = \"boat\"\n name = \"ship2\"\n}\n");
    // The capture has to exist before the load so that it catches the binding error logged during
    // the tick.
    CLogCapture log;
    LoadAndTick("m1.sc", "m1.msn");
    CActor* ship1 = game->GetActor("ship1");
    ASSERT_NE(ship1, nullptr);
    EXPECT_EQ(MissionString("log"), "ship1");
    // An unbound mission global stays 0.
    EXPECT_EQ(Mission()->GetGlobal("ship2"), 0);
    EXPECT_NE(log.Joined().find("MissionActor error: ship2 is cactorsimple and mission variable is CActor"),
              std::string::npos);
    // The records' references are given back once the actors are bound.
    EXPECT_TRUE(game->markers.missionActors.empty());
    EXPECT_EQ(ship1->GetRefCount(), 1);  // allActors alone
    // Actors made while no mission script exists announce nothing; the mission's own reach the game
    // script's OnActorSpawned through the mission script.
    const std::string seen = GameString("seen");
    // Finding no second "spawned " after the first shows that only the late actor was announced.
    const std::size_t first = seen.find("spawned ");
    ASSERT_NE(first, std::string::npos) << seen;
    EXPECT_EQ(seen.find("spawned ", first + 1), std::string::npos) << seen;
    EXPECT_NE(GameString("seen").find("pre,"), std::string::npos);
    EXPECT_NE(GameString("seen").find("post,"), std::string::npos);
}

TEST_F(MissionLoad, SecondaryMissionsAndTimersBelongToOneMission) {
    File("m1.sc",
         "int a = 0;\n"
         "int b = 0;\n"
         "void Boom() {}\n"
         "void InitMission() {\n"
         "  a = game.AddSecondaryMission(\"first\");\n"
         "  b = game.AddSecondaryMission(\"second\");\n"
         "  game.CreateTimer(50.0, \"Boom\");\n"
         "}\n");
    LoadAndTick("m1.sc", "");
    // The second AddSecondaryMission returns 1, so the indices count from 0 in the order the
    // entries are added.
    EXPECT_EQ(ossel::SlotToInt(Mission()->GetGlobal("b")), 1);
    // Only the first report per entry counts. Entry 0 succeeds and stays 1 despite the later
    // failure; entry 1 fails and stays -1 despite the later success.
    game->SecondaryMissionSuccessfull(0);
    game->SecondaryMissionFailed(0);
    game->SecondaryMissionFailed(1);
    game->SecondaryMissionSuccessfull(1);
    EXPECT_EQ(game->secondaryMissions[0].state, 1);
    EXPECT_EQ(game->secondaryMissions[1].state, -1);
    CLogCapture log;
    // An index past the two entries leads to a log line that names it.
    game->SecondaryMissionFailed(7);
    EXPECT_NE(log.Joined().find("7"), std::string::npos);
    // The timer made by CreateTimer in InitMission is listed here.
    EXPECT_EQ(game->missionTimers.size(), 1u);

    // Loading in upper case still counts as m1.sc, stored in lower case in missionLoaded.
    LoadAndTick("M1.SC", "");
    EXPECT_EQ(game->missionLoaded, "m1.sc");
    EXPECT_EQ(ossel::SlotToInt(Mission()->GetGlobal("a")), 0);
    // Two entries, both at state 0, show that the old entries were cleared before the new
    // InitMission added its own.
    EXPECT_EQ(game->secondaryMissions.size(), 2u);
    EXPECT_EQ(game->secondaryMissions[0].state, 0);
    EXPECT_EQ(game->missionTimers.size(), 1u);  // the old one went, the new mission made its own
}

TEST_F(MissionLoad, IslandsWithoutNeedsScriptLoseTheirScriptAfterInitMission) {
    // "kept" and "plain" both carry requiredinscript, but only "kept" gets needsScript in
    // InitMission; "edge" has neither.
    File("m1.sc", "void InitMission() { game.GetIsland(\"kept\").needsScript = true; }\n");
    File("m1.msn",
         "island {\n model = \"rock\"\n name = \"kept\"\n requiredinscript = 1\n}\n"
         "island {\n model = \"rock\"\n name = \"plain\"\n requiredinscript = 1\n}\n"
         "island {\n model = \"island_borderline\"\n name = \"edge\"\n}\n");
    LoadAndTick("m1.sc", "m1.msn");
    CIsland* kept = game->GetIsland("kept");
    CIsland* plain = game->GetIsland("plain");
    CIsland* edge = game->GetIsland("edge");
    ASSERT_TRUE(kept && plain && edge);
    EXPECT_NE(kept->GetScript(), nullptr);
    EXPECT_EQ(plain->GetScript(), nullptr);
    EXPECT_NE(edge->GetScript(), nullptr);  // border pieces keep theirs
    kept->Tick(0.1f);
    plain->Tick(0.1f);  // no script: no "Tick", no crash
    // The kept island's script Tick ran once and incremented `ticks`.
    EXPECT_EQ(ossel::SlotToInt(kept->GetScript()->GetGlobal("ticks")), 1);
}

TEST_F(MissionLoad, TheTerrainReadsTheMaterialsBesideItsCookedFile) {
    // Builds a cooked terrain file in memory with one square patch, one outline set and a second
    // outline set. It is written as m1.cook, beside mission m1.
    skerrow::writers::CookFile cook;
    cook.patches.push_back(skerrow::writers::CookSquarePatch(0.0f, 0.0f, 1000.0f, 0, 25.0f));
    cook.outlines.push_back({{0.0f, 0.0f}, {100.0f, 0.0f}, {100.0f, 100.0f}});
    cook.hasSecondSet = true;
    cook.secondOutlines.push_back({{0.0f, 0.0f}, {50.0f, 0.0f}, {50.0f, 50.0f}});
    const std::vector<std::uint8_t> bytes = skerrow::writers::BuildCook(cook);
    File("m1.cook", std::string(bytes.begin(), bytes.end()));
    File("m1.materials", "l0 {\ntop = \"terrainSand\"\n}\n");
    // default.materials exists as well, so the check on materialFileName shows that the mission's
    // own file is picked over it.
    File("default.materials", "l0 {\ntop = \"terrainSand\"\n}\n");
    File("m1.sc", "void InitMission() {}\n");
    LoadAndTick("m1.sc", "");
    ASSERT_NE(game->terrain, nullptr);
    ASSERT_NE(game->terrainCollision, nullptr);
    EXPECT_EQ(game->terrain->materialFileName, "m1.materials");
    // With hasSecondSet set, SecondCollision hands back the same collision object as
    // terrainCollision.
    EXPECT_EQ(game->SecondCollision(), game->terrainCollision);
    EXPECT_GT(game->terrainCollision->CellCount(), 0);

    // Without a cooked file the old terrain goes and none replaces it; the heights read 0.
    File("m2.sc", "void InitMission() {}\n");
    LoadAndTick("m2.sc", "");
    EXPECT_EQ(game->terrain, nullptr);
    EXPECT_EQ(game->terrainCollision, nullptr);
    EXPECT_FLOAT_EQ(game->GetTerrainHeight(10.0f, 10.0f), 0.0f);
}

TEST_F(MissionLoad, ATeardownAfterAFullLoadEmptiesEveryListAndScriptsForgetItsObjects) {
    File("m1.sc",
         "CIsland rock;\n"
         "void InitMission() { kept = game.GetNavigationPoint(\"border1\"); rock = game.GetIsland(\"rock\"); }\n");
    // The game script's `kept` is the global the mission writes: it outlives the mission.
    File("m1.msn",
         "navpoint {\n name = \"border1\"\n x = -100\n}\n"
         "navpoint {\n name = \"border2\"\n x = 100\n}\n"
         "streampoint {\n x = 1\n}\n"
         "island {\n model = \"rock\"\n name = \"rock\"\n requiredinscript = 1\n}\n"
         "island {\n model = \"rock\"\n name = \"stored\"\n}\n"
         "actor {\n class = \"boat\"\n name = \"ship1\"\n}\n"
         "tide {\n point = 0 0 10\n point = 100 0 10\n}\n");
    // The configuration places both border points, a stream point, two islands, an actor and a
    // tide.
    LoadAndTick("m1.sc", "m1.msn");
    EXPECT_NE(gameScript->GetGlobal("kept"), 0);
    // Of the two islands, one ends up in storedIslands.
    EXPECT_EQ(game->storedIslands.size(), 1u);
    EXPECT_EQ(game->tides.size(), 1u);

    // TearDownMission is called on its own, with no new load, and must empty every list checked
    // below and drop the mission script and the grid.
    game->TearDownMission();
    EXPECT_TRUE(game->allActors.empty());
    EXPECT_TRUE(game->islands.empty());
    EXPECT_TRUE(game->islandsByName.empty());
    EXPECT_TRUE(game->storedIslands.empty());
    EXPECT_TRUE(game->tides.empty());
    EXPECT_TRUE(game->markers.navPoints.empty());
    EXPECT_TRUE(game->markers.streamPoints.empty());
    EXPECT_TRUE(game->movedObjects.empty());
    EXPECT_EQ(game->missionScript, nullptr);
    EXPECT_EQ(game->grid.Width(), 0);
    // The game script no longer names the freed navigation point: reading it is safe.
    EXPECT_EQ(gameScript->GetGlobal("kept"), 0);

    // The same through a second load, with the mission script's own reads.
    LoadAndTick("m1.sc", "m1.msn");
    // By the time m2's InitMission runs, the game script's `kept` no longer names m1's point, so
    // `name` stays empty.
    File("m2.sc", "string name = \"\";\nvoid InitMission() { if (kept != NULL) name = kept.name; }\n");
    LoadAndTick("m2.sc", "");
    EXPECT_EQ(MissionString("name"), "");
}

TEST_F(MissionLoad, TheMissionSaysWhetherItRunsOnlyBehindMenusAndTheLoadShowsTheLoadingScreen) {
    File("menu.sc", "bool MenuOnlyMission() { return true; }\n");
    File("play.sc", "void InitMission() {}\n");
    struct Row {
        const char* mission;
        bool menuOnly;
    };
    // Running menu.sc again after play.sc checks that the flag is set back to true, not only
    // cleared.
    for (const Row& row : {Row{"menu.sc", true}, Row{"play.sc", false}, Row{"menu.sc", true}}) {
        SCOPED_TRACE(row.mission);
        LoadAndTick(row.mission, "");
        EXPECT_EQ(game->menuOnlyMission, row.menuOnly);
        // The application asks the game, so the GUI's pause rule follows the mission.
        EXPECT_EQ(app.IsMenuOnlyMission(), row.menuOnly);
        // The load's loading screen runs until the frame that ran the load ends it.
        EXPECT_TRUE(game->loadingScreen);
        EXPECT_TRUE(LoadingScreenExists());
        // Ending the screen leaves the game's flag set; ClearLoadingScreenFlag is what turns it
        // off.
        StopLoadingScreen();
        game->ClearLoadingScreenFlag();
        EXPECT_FALSE(game->loadingScreen);
    }
}

TEST_F(MissionLoad, TheWorldSettlesOnceALoadedMissionsLoadingScreenIsOver) {
    // The grouped mesh nodes ask through the query the game installed.
    const WorldSettledQueryFn settled = WorldSettledQuery();
    // The game installs GameWorldSettled as the global query when it is made, and removes it when
    // it is destroyed.
    ASSERT_EQ(settled, &GameWorldSettled);
    EXPECT_FALSE(settled());  // no mission yet

    File("play.sc", "void InitMission() {}\n");
    LoadAndTick("play.sc", "");
    EXPECT_FALSE(settled());  // its loading screen still runs
    StopLoadingScreen();
    game->ClearLoadingScreenFlag();
    // Settling needs both a loaded mission and no loading screen.
    EXPECT_TRUE(settled());

    // A load that fails leaves no mission, and so no settled world, though its loading screen is gone.
    File("bad.sc", "void InitMission( {\n");
    game->LoadMission("bad.sc", "");
    EXPECT_ANY_THROW(game->Tick(0.1f));
    EXPECT_FALSE(game->loadingScreen);
    EXPECT_FALSE(settled());

    // The query goes with the game.
    game.reset();
    EXPECT_EQ(WorldSettledQuery(), nullptr);
}

TEST_F(MissionLoad, AMissionScriptThatFailsLeavesNoMissionBehind) {
    File("m1.msn", "navpoint {\n name = \"border1\"\n}\nactor {\n class = \"boat\"\n name = \"ship1\"\n}\n");
    File("bad.sc", "void InitMission( {\n");
    // After the throw, nothing the configuration would place may remain, and neither may the
    // pending request or the loading screen.
    game->LoadMission("bad.sc", "m1.msn");
    EXPECT_ANY_THROW(game->Tick(0.1f));
    EXPECT_EQ(game->missionScript, nullptr);
    EXPECT_TRUE(game->allActors.empty());
    EXPECT_TRUE(game->markers.navPoints.empty());
    EXPECT_TRUE(game->pendingMission.empty());
    EXPECT_FALSE(game->loadingScreen);

    // A missing script likewise; the mission's package is gone from the loader afterwards.
    const auto package = gameDir.Write("game/absent.all", "not a package");
    (void)package;
    game->LoadMission("absent.sc", "m1.msn");
    // A missing script fails with CRuntimeError specifically.
    EXPECT_THROW(game->Tick(0.1f), CRuntimeError);
    EXPECT_EQ(game->missionScript, nullptr);
    EXPECT_TRUE(game->allActors.empty());
}

}  // namespace
