#include <algorithm>

#include "actors/Actor.h"
#include "core/StringUtils.h"
#include "game/GameWorldFixture.h"

namespace {

using gametest::GameWorld;

const char* kBoat =
    "string GetCPPClassName() { return \"CActorSimple\"; }\n"
    "string GetGameClassName() { return \"Boat\"; }\n"
    "void Init() { inits = inits + 1; }\n";

TEST_F(GameWorld, ClassScriptsRegisterByTheirNativeKind) {
    AddClassScript("_boat.sc", kBoat);
    AddClassScript("_gun.sc",
                   "string GetCPPClassName() { return \"cweapon\"; }\n"
                   "string GetGameClassName() { return \"Gun\"; }\n"
                   "string GetSoundClassName() { return \"GunSound\"; }\n");
    AddClassScript("_nameless.sc", "string GetCPPClassName() { return \"CActor\"; }\n");
    AddClassScript("_alien.sc",
                   "string GetCPPClassName() { return \"CNoSuchKind\"; }\n"
                   "string GetGameClassName() { return \"alien\"; }\n");
    ASSERT_EQ(game->actorRegistry.count("boat"), 1u);
    const TGameClassEntry& boat = game->actorRegistry.at("boat");
    EXPECT_EQ(boat.scriptFileName, "_boat.sc");
    EXPECT_EQ(boat.soundClassName, "Boat");  // the game class name, in its own case
    EXPECT_EQ(boat.nativeClassName, "cactorsimple");
    EXPECT_EQ(boat.prototype, FindPrototype(EPrototypeKind::Actor, "CActorSimple"));
    ASSERT_EQ(game->weaponRegistry.count("gun"), 1u);
    EXPECT_EQ(game->weaponRegistry.at("gun").soundClassName, "GunSound");
    EXPECT_TRUE(game->weaponRegistry.at("gun").nativeClassName.empty());
    // Scripts without both names, or of an unknown kind, stay only in the cache.
    EXPECT_EQ(game->actorRegistry.size(), 1u);
    EXPECT_EQ(game->scriptCache.count("_nameless.sc"), 1u);
    EXPECT_EQ(game->scriptCache.count("_alien.sc"), 1u);
    // A later script of the same game class replaces the entry.
    AddClassScript("_boat2.sc",
                   "string GetCPPClassName() { return \"CActor\"; }\n"
                   "string GetGameClassName() { return \"BOAT\"; }\n");
    EXPECT_EQ(game->actorRegistry.at("boat").scriptFileName, "_boat2.sc");
}

TEST_F(GameWorld, FactoriesNameObjectsWithTheirOwnCounters) {
    AddClassScript("_boat.sc", kBoat);
    AddClassScript("_gun.sc",
                   "string GetCPPClassName() { return \"CWeapon\"; }\n"
                   "string GetGameClassName() { return \"Gun\"; }\n");
    CActor* first = game->CreateActor("BOAT");
    CWeapon* gun = game->CreateWeapon("gun");
    CActor* second = game->CreateActor("Boat");
    ASSERT_TRUE(first && second && gun);
    // The counters never reset, so only the difference is fixed.
    const std::string firstName = first->name;
    ASSERT_EQ(firstName.rfind("boat", 0), 0u);
    const int n = std::stoi(firstName.substr(4));
    EXPECT_EQ(second->name, "boat" + std::to_string(n + 1));
    EXPECT_EQ(first->gameClassName, "boat");
    EXPECT_EQ(first->soundClassName, "Boat");
    EXPECT_EQ(first->nativeClassName, "cactorsimple");
    EXPECT_EQ(dynamic_cast<CActorSimple*>(first), first);
    EXPECT_TRUE(first->ownsScript);
    EXPECT_EQ(GameInt("inits"), 2);
    EXPECT_EQ(gun->gameClassName, "gun");
    EXPECT_EQ(gun->GetTypeCode(), TYPE_WEAPON);
    // Actors are listed with a reference; the weapon is not.
    EXPECT_EQ(game->allActors.size(), 2u);
    EXPECT_EQ(first->GetRefCount(), 1);
    EXPECT_EQ(first->allActorsIndex, 0);
    EXPECT_EQ(second->allActorsIndex, 1);
    EXPECT_EQ(game->GetActor(ToUpperCopy(second->name)), second);
    gun->AddRef();
    gun->Release();
}

TEST_F(GameWorld, UnknownClassesAreReportedAndAnEmptyWeaponIsNot) {
    CLogCapture log;
    EXPECT_EQ(game->CreateActor("nothing"), nullptr);
    EXPECT_NE(log.Joined().find("Error: Can not create ACTOR called nothing"), std::string::npos);
    log.Clear();
    EXPECT_EQ(game->CreateWeapon(""), nullptr);
    EXPECT_EQ(log.Joined(), "");
    EXPECT_EQ(game->CreateProjectile("x"), nullptr);
    EXPECT_EQ(game->CreateController("x"), nullptr);
    EXPECT_EQ(game->CreateAIModule("x"), nullptr);
    EXPECT_EQ(game->CreateModifier("x", nullptr), nullptr);
    EXPECT_EQ(game->CreateInventoryItem("x", nullptr), nullptr);
    const std::string all = log.Joined();
    for (const char* message :
         {"Error: Can not create PROJECTILE called x", "Error: Can not create CONTROLLER called x",
          "Error: Can not create AIModule called x", "Error: Can not create MODIFIER called x",
          "Error: Can not create INVENTORY ITEM called x"})
        EXPECT_NE(all.find(message), std::string::npos) << message;
}

TEST_F(GameWorld, AScriptThatDoesNotCompileLeavesNoCacheEntry) {
    EXPECT_ANY_THROW(game->GetScript("_broken.sc", "int Broken( { return 1; }\n"));
    EXPECT_EQ(game->scriptCache.count("_broken.sc"), 0u);
    // A file the directory loader does not know cannot be read.
    EXPECT_ANY_THROW(game->GetScript("_missing.sc"));
    EXPECT_TRUE(game->scriptCache.empty());
}

TEST_F(GameWorld, TeamRelationsAreSetBothWaysOrOneWayAndOnlyInRange) {
    EXPECT_EQ(game->teamRelation[5][5], 1);
    EXPECT_EQ(game->teamRelation[5][6], 0);
    game->SetTeamRelation(2, 3, 1);
    game->SetTeamRelationAsymetric(2, 3, 2);
    EXPECT_EQ(game->teamRelation[2][3], 2);
    EXPECT_EQ(game->teamRelation[3][2], 1);
    CLogCapture log;
    for (auto [a, b] : {std::pair{16, 0}, {0, 16}, {-1, 2}, {2, -1}}) {
        game->SetTeamRelation(a, b, 1);
        game->SetTeamRelationAsymetric(a, b, 1);
        EXPECT_EQ(game->TeamRelation(a, b), 0);
    }
    EXPECT_NE(log.Joined().find("team out of range"), std::string::npos);
}

TEST_F(GameWorld, AddActorChoosesTheTeamListByRelationToThePlayers) {
    game->SetTeamRelation(2, 1, 1);
    game->SetTeamRelation(3, 1, -1);
    struct Case {
        std::int32_t team;
        bool projectile;
        std::vector<CActor*> CGame::*list;
    } cases[] = {
        {4, false, &CGame::neutralActors},  {4, true, &CGame::neutralActors},   {2, false, &CGame::allyActors},
        {2, true, &CGame::allyProjectiles}, {3, false, &CGame::enemyActors},    {3, true, &CGame::enemyProjectiles},
        {1, false, &CGame::allyActors},     {99, false, &CGame::neutralActors}, {-7, true, &CGame::neutralActors},
    };
    for (const Case& c : cases) {
        CActor* actor = c.projectile ? new CProjectile("") : new CActor("");
        actor->teamID = c.team;
        game->AddActor(actor);
        const std::vector<CActor*>& list = (*game).*(c.list);
        EXPECT_EQ(list.back(), actor) << c.team << " " << c.projectile;
        EXPECT_EQ(actor->allActorsIndex, static_cast<std::int32_t>(game->allActors.size()) - 1);
    }
    // Every one is tickable from its constructor; projectiles alone start not destroyable.
    EXPECT_EQ(game->tickableActors.size(), std::size(cases));
    const auto destroyable = static_cast<std::size_t>(
        std::count_if(std::begin(cases), std::end(cases), [](const Case& c) { return !c.projectile; }));
    EXPECT_EQ(game->destroyableActors.size(), destroyable);
    // Adding a listed actor again changes nothing.
    CActor* again = game->allActors.front();
    const std::int32_t before = again->GetRefCount();
    game->AddActor(again);
    EXPECT_EQ(game->allActors.size(), std::size(cases));
    EXPECT_EQ(game->tickableActors.size(), std::size(cases));
    EXPECT_EQ(game->destroyableActors.size(), destroyable);
    EXPECT_EQ(again->GetRefCount(), before);
}

TEST_F(GameWorld, FreezingGoesByNameAndIgnoresUnknownNames) {
    auto* a = new CActor("");
    a->name = "alpha";
    auto* b = new CActor("");
    b->name = "beta";
    auto* twin = new CActor("");
    twin->name = "ALPHA";
    game->AddActor(a);
    game->AddActor(b);
    game->AddActor(twin);
    EXPECT_EQ(game->GetActor("Alpha"), a);  // the first added
    EXPECT_EQ(game->GetActor("gamma"), nullptr);
    game->FreezeActor("gamma");
    game->FreezeActor("BETA");
    EXPECT_TRUE(b->frozen);
    EXPECT_FALSE(a->frozen);
    game->FreezeAllActors();
    EXPECT_TRUE(a->frozen && twin->frozen);
    game->UnfreezeActor("beta");
    EXPECT_FALSE(b->frozen);
    game->UnfreezeAllActors();
    EXPECT_FALSE(a->frozen || twin->frozen);
}

TEST_F(GameWorld, TearingTheMissionDownStripsAndReleasesEveryActor) {
    AddClassScript("_boat.sc",
                   "string GetCPPClassName() { return \"CActor\"; }\n"
                   "string GetGameClassName() { return \"boat\"; }\n"
                   "void OnDestroy() { destroyed = destroyed + 1; seen = seen + \"b\"; }\n");
    AddClassScript("_gun.sc",
                   "string GetCPPClassName() { return \"CWeapon\"; }\n"
                   "string GetGameClassName() { return \"gun\"; }\n"
                   "void OnDestroy() { seen = seen + \"w\"; }\n");
    AddClassScript("_pilot.sc",
                   "string GetCPPClassName() { return \"CController\"; }\n"
                   "string GetGameClassName() { return \"pilot\"; }\n"
                   "void OnDestroy() { seen = seen + \"c\"; }\n");
    CActor* armed = game->CreateActor("boat");
    ASSERT_TRUE(armed && game->CreateActor("boat"));
    armed->SetWeapon("gun");
    armed->SetController(game->CreateController("pilot"));
    ASSERT_NE(armed->weapon, nullptr);
    armed->SetPosition(10, 20);  // on the moved list, with a reference of its own
    ASSERT_EQ(game->movedObjects.size(), 2u) << "the boat and its weapon, turned when it was mounted";
    game->terrainActor = armed;
    game->TearDownMission();
    // The armed boat lets its controller and weapon go before it goes itself; each object once.
    EXPECT_EQ(GameString("seen"), "cwbb");
    EXPECT_EQ(GameInt("destroyed"), 2);
    EXPECT_TRUE(game->allActors.empty());
    EXPECT_TRUE(game->movedObjects.empty());
    EXPECT_TRUE(game->tickableActors.empty() && game->destroyableActors.empty() && game->neutralActors.empty());
    EXPECT_EQ(game->terrainActor, nullptr);
}

}  // namespace
