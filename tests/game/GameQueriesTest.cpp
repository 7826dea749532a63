// The game's remaining services to scripts: the players and their ships, stain heights and forgetting
// compiled class scripts.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <memory>

#include "GameWorldFixture.h"
#include "actors/Actor.h"
#include "actors/Inventory.h"
#include "actors/PathGraph.h"
#include "actors/Player.h"
#include "core/LogFile.h"
#include "game/ScriptCalls.h"

namespace {

using gametest::GameWorld;

// Heights are handed out from 2.0 in steps of 0.25, and each height taken marks its slot in
// stainLayers: three locks give 2.0, 2.25 and 2.5, and once 2.25 is unlocked the next lock fills
// that gap before a new 2.75 slot is added.
TEST_F(GameWorld, StainHeightsAreHandedOutLowestFreeFirst) {
    EXPECT_FLOAT_EQ(game->LockStainHeight(), 2.0f);
    EXPECT_FLOAT_EQ(game->LockStainHeight(), 2.25f);
    EXPECT_FLOAT_EQ(game->LockStainHeight(), 2.5f);
    game->UnlockStainHeight(2.25f);
    EXPECT_FLOAT_EQ(game->LockStainHeight(), 2.25f);
    EXPECT_FLOAT_EQ(game->LockStainHeight(), 2.75f);

    // Heights of no slot change nothing; a height inside a slot frees it.
    const std::array<float, 6> ignored{1.99f,
                                       -3.0f,
                                       30.0f,
                                       std::numeric_limits<float>::quiet_NaN(),
                                       std::numeric_limits<float>::infinity(),
                                       -std::numeric_limits<float>::infinity()};
    // 1.99 lies below the first slot and 30 lies far beyond the fourth, while NaN and both
    // infinities fall in no slot, so every one of them is passed over.
    for (float height : ignored) game->UnlockStainHeight(height);
    // The five locks less the one unlock leave exactly four slots, and all of them are held.
    EXPECT_EQ(game->stainLayers, (std::vector<std::int32_t>{1, 1, 1, 1}));
    // 2.6 lies inside the slot from 2.5 to 2.75, so it frees slot 2 even though it is not that
    // slot's exact height.
    game->UnlockStainHeight(2.6f);
    EXPECT_EQ(game->stainLayers, (std::vector<std::int32_t>{1, 1, 0, 1}));
}

// The first argument is the distance the segment must keep from the walls, and the other four are
// its end points. With no graph loaded, every segment is answered as not clear.
TEST_F(GameWorld, SegmentTestsOfThePathGraphAnswerNoWithoutAGraph) {
    EXPECT_FALSE(game->IsSegmentClearOnPathGraph(1.0f, 20.0f, 20.0f, 80.0f, 80.0f));
    auto graph = std::make_unique<CPathGraph>(CPathGraph::TEmpty{});
    // This is a single node whose four vertices make the square from 0 to 100 on both axes, and it
    // has no links to other nodes.
    graph->LoadText(
        "graphNodesSize = 1\n"
        "node {\n"
        "counter = 0\nareaId = 1\nposition = 50 50\n"
        "hullSize = 4\nhull = -1 0 0\nhull = 1 0 100\nhull = 0 -1 0\nhull = 0 1 100\n"
        "vertex = 0 0\nvertex = 100 0\nvertex = 100 100\nvertex = 0 100\n"
        "linksSize = 0\nradius = 70.7\n"
        "}\n",
        "square.ai");
    // The unique_ptr gives up ownership here so the graph is not deleted twice once the game owns
    // it.
    game->pathGraph = graph.release();  // the game deletes it
    EXPECT_TRUE(game->IsSegmentClearOnPathGraph(5.0f, 20.0f, 20.0f, 80.0f, 80.0f));
    // The end point (50, 95) lies 5 from the wall at y = 100, which is closer than the 10 this
    // call asks for.
    EXPECT_FALSE(game->IsSegmentClearOnPathGraph(10.0f, 50.0f, 50.0f, 50.0f, 95.0f)) << "within 10 of the wall";
}

TEST_F(GameWorld, AForgottenClassScriptIsCompiledAgainOrLeavesNewObjectsWithoutScript) {
    // Compiled from source only, as the entries of a package that closed after start-up.
    AddClassScript("_boat.sc",
                   "string GetCPPClassName() { return \"CActorSimple\"; }\n"
                   "string GetGameClassName() { return \"boat\"; }\n"
                   "int Answer() { return 42; }\n");
    CActor* before = game->CreateActor("boat");
    ASSERT_NE(before, nullptr);
    ASSERT_NE(before->GetScript(), nullptr);

    // The name is matched without regard to case, so "_BOAT.sc" forgets the cached "_boat.sc". The
    // second call finds nothing left and returns false.
    EXPECT_TRUE(game->ForgetScript("_BOAT.sc"));
    EXPECT_FALSE(game->ForgetScript("_boat.sc"));
    EXPECT_EQ(game->scriptCache.count("_boat.sc"), 0u);

    // The copy made before keeps working.
    std::int32_t answer = 0;
    // The actor's script was made before the forget, so it keeps its compiled functions.
    EXPECT_TRUE(CallScriptFunctionInt(before->GetScript(), "Answer", answer, ossel::NoArgs));
    EXPECT_EQ(answer, 42);

    // The source is gone: the next boat comes without a script, reported, and nothing is thrown.
    CLogCapture log;
    // No file on disk backs "_boat.sc", so creating the actor logs the compile failure and yields
    // an actor without a script instead of throwing.
    CActor* after = game->CreateActor("boat");
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->GetScript(), nullptr);
    EXPECT_TRUE(after->scriptFileName.empty());
    EXPECT_NE(log.Joined().find("Can not compile script _boat.sc"), std::string::npos);

    // A file on disk is read and compiled again.
    const auto raftFile = gameDir.Write("game/_raft.sc",
                                        "string GetCPPClassName() { return \"CActorSimple\"; }\n"
                                        "string GetGameClassName() { return \"raft\"; }\n");
    loader.AddFile(raftFile.string(), -1);
    // Registering caches the compiled raft class, and the forget then empties that cache entry.
    // The next CreateActor therefore has to compile the class again from the file on disk, which
    // puts the entry back.
    game->RegisterClassScript(game->GetScript("_raft.sc"), "_raft.sc");
    EXPECT_TRUE(game->ForgetScript("_raft.sc"));
    CActor* raft = game->CreateActor("raft");
    ASSERT_NE(raft, nullptr);
    EXPECT_NE(raft->GetScript(), nullptr);
    EXPECT_EQ(game->scriptCache.count("_raft.sc"), 1u);
}

class Players : public GameWorld {
protected:
    // The player and boat classes come from inline sources, while the three ship scripts are real
    // files. AddShip and the test setup assign them to ships by file name.
    void SetUp() override {
        GameWorld::SetUp();
        AddClassScript("_player.sc",
                       "string GetCPPClassName() { return \"CPlayer\"; }\n"
                       "string GetGameClassName() { return \"player\"; }\n");
        AddClassScript("_boat.sc",
                       "string GetCPPClassName() { return \"CActorSimple\"; }\n"
                       "string GetGameClassName() { return \"boat\"; }\n");
        // The game class name is read back in lowercase, as "itemwgatlinglight" shows further
        // down.
        for (const char* item : {"ItemWGatlingMedium", "ItemWGatlingLight", "ItemWGatlingHeavy"})
            AddClassScript("_" + std::string(item) + ".sc",
                           "CInventoryItem this;\n"
                           "string GetCPPClassName() { return \"CInventoryItem\"; }\n"
                           "string GetGameClassName() { return \"" +
                               std::string(item) +
                               "\"; }\n"
                               "void Init() { this.type = 2; }\n");
        // The ship scripts the player switches to, read from files.
        for (const char* ship : {"playerFlipper.sc", "playerDefault.sc", "playerJuggernaut.sc"})
            loader.AddFile(gameDir.Write(std::string("game/") + ship, "int shipKind = 1;\n").string(), -1);
    }
};

TEST_F(Players, PlayersAndShipsAreFoundOnlyInFilledSlots) {
    CActor* player = game->CreateActor("player");
    CActor* boat = game->CreateActor("boat");
    ASSERT_NE(AsPlayer(player), nullptr);
    game->SetPlayer(0, player);
    // Slot 1 holds a boat, not a CPlayer, so GetPlayer(1) and AddShip(1, ...) both answer null
    // even though the slot is filled.
    game->SetPlayer(1, boat);
    EXPECT_EQ(game->GetPlayer(0), player);
    for (std::int32_t index : {-1, 1, 2, 4, 1000}) {
        EXPECT_EQ(game->GetPlayer(index), nullptr) << index;
        EXPECT_EQ(game->AddShip(index, 0), nullptr) << index;
    }

    struct Case {
        std::int32_t kind;
        const char* script;
    };
    // Kinds 0, 1 and 2 pick the three ship scripts. Out-of-range kinds such as 5 and -1 still make
    // a ship and add it, but leave its script name empty.
    const std::array<Case, 5> cases{
        {{0, "playerFlipper.sc"}, {1, "playerDefault.sc"}, {2, "playerJuggernaut.sc"}, {5, ""}, {-1, ""}}};
    auto* p = AsPlayer(player);
    for (const Case& c : cases) {
        CPlayerShip* ship = game->AddShip(0, c.kind);
        ASSERT_NE(ship, nullptr) << c.kind;
        EXPECT_EQ(ship->scriptFileName, c.script) << c.kind;
        EXPECT_EQ(ship->ownerPlayer, p);
        EXPECT_EQ(p->ships.back(), ship);
    }
    // Every kind added one ship, so the player ends up with one ship per case.
    EXPECT_EQ(p->ships.size(), cases.size());
}

TEST_F(Players, TheTestSetupGivesTheFirstPlayerThreeItemsAndThreeShips) {
    // Without a first player nothing happens.
    game->CreateBasicTestPlayerSetup();
    auto* player = AsPlayer(game->CreateActor("player"));
    ASSERT_NE(player, nullptr);
    game->SetPlayer(0, player);
    game->CreateBasicTestPlayerSetup();

    ASSERT_NE(player->inventory, nullptr);
    ASSERT_EQ(player->inventory->weapons.size(), 3u);
    EXPECT_EQ(player->inventory->weapons[1]->gameClassName, "itemwgatlinglight");
    ASSERT_EQ(player->ships.size(), 3u);
    const std::array<std::pair<const char*, const char*>, 3> ships{{{"playerFlipper.sc", "WGatlingLight"},
                                                                    {"playerDefault.sc", "WGatlingMedium"},
                                                                    {"playerJuggernaut.sc", "WGatlingHeavy"}}};
    for (std::size_t i = 0; i < ships.size(); ++i) {
        EXPECT_EQ(player->ships[i]->scriptFileName, ships[i].first) << i;
        EXPECT_EQ(player->ships[i]->equipedWeapons, std::vector<std::string>{ships[i].second}) << i;
    }
    // The second ship becomes the active one, and the player takes on that ship's script file
    // name.
    EXPECT_EQ(player->activeShip, player->ships[1]);
    EXPECT_EQ(player->scriptFileName, "playerDefault.sc");
}

}  // namespace
