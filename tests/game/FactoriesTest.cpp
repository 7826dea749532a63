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

// The game script sees `app` and `game`, as the program's scripts do; `dock` is an actor to ride.
class FactoriesWithApp : public GameWorld {
protected:
    void SetUp() override {
        GameWorld::SetUp();
        previousApp = gApp;
        gApp = &app;
        gameScript->SetGlobalObject("app", &app);
        gameScript->SetGlobalObject("game", game.get());
        dock->AddRef();
        gameScript->SetGlobalObject("dock", dock);
    }
    void TearDown() override {
        gameScript->SetGlobalObject("dock", nullptr);
        dock->Release();
        GameWorld::TearDown();
        gApp = previousApp;
    }
    std::string GameScriptSource() const override {
        return std::string(gametest::kGameScript) +
               "CApp app;\nCGame game;\nCActor dock;\nCActor pal;\nvoid Never() {}\n";
    }

    CApp app;
    CApp* previousApp = nullptr;
    CActor* dock = new CActor("");
};

// "Init" runs before the factory names and lists the object, at a count of 0: a script there that deletes
// the object, or takes a reference and gives it back at once, must not end it under the factory. The
// sanitizers catch the use of a freed object.
TEST_F(FactoriesWithApp, AnInitThatEndsItsObjectLeavesItToTheFactory) {
    struct TKind {
        const char* native;
        const char* self;
    };
    const TKind kinds[] = {{"CActorSimple", "CActor"},
                           {"CWeapon", "CWeapon"},
                           {"CController", "CController"},
                           {"CInventoryItem", "CInventoryItem"}};
    struct TInit {
        const char* body;
        bool actorsOnly;
        bool reported;  // the delete is refused with a report
    };
    const TInit inits[] = {
        {"app.DeleteObject(this);", false, true},
        // A timer's reference, taken and given back at once.
        {"game.CreateTimer(10, \"Never\", this); game.KillAllTimers();", false, false},
        {"this.AttachTo(dock, \"\"); this.Detach();", true, false},
    };
    int made = 0;
    for (const TKind& kind : kinds) {
        for (const TInit& init : inits) {
            if (init.actorsOnly && std::string(kind.self) != "CActor") continue;
            const std::string gameClass = "kind" + std::to_string(made++);
            SCOPED_TRACE(gameClass + " (" + kind.native + "): " + init.body);
            AddClassScript("_" + gameClass + ".sc", std::string("string GetCPPClassName() { return \"") + kind.native +
                                                        "\"; }\nstring GetGameClassName() { return \"" + gameClass +
                                                        "\"; }\n" + kind.self +
                                                        " this;\nvoid Init() { inits = inits + 1; " + init.body +
                                                        " }\nvoid OnDestroy() { destroyed = destroyed + 1; }\n");
            const std::int32_t initsBefore = GameInt("inits");
            const std::int32_t destroyedBefore = GameInt("destroyed");
            CLogCapture log;
            CGameClass* object = nullptr;
            if (std::string(kind.self) == "CActor")
                object = game->CreateActor(gameClass);
            else if (std::string(kind.self) == "CWeapon")
                object = game->CreateWeapon(gameClass);
            else if (std::string(kind.self) == "CController")
                object = game->CreateController(gameClass);
            else
                object = game->CreateInventoryItem(gameClass, nullptr);
            ASSERT_NE(object, nullptr);
            EXPECT_EQ(GameInt("inits"), initsBefore + 1);
            EXPECT_EQ(GameInt("destroyed"), destroyedBefore);
            EXPECT_EQ(object->gameClassName, gameClass);
            EXPECT_EQ(object->name.rfind(gameClass, 0), 0u);
            EXPECT_EQ(log.Joined().find("is still held (1 references)") != std::string::npos, init.reported)
                << log.Joined();
            // The first holder takes it at a count of 0, as from any factory: the game's list for an actor.
            const bool actor = std::string(kind.self) == "CActor";
            EXPECT_EQ(object->GetRefCount(), actor ? 1 : 0);
            if (!actor) {
                object->AddRef();
                object->Release();
                EXPECT_EQ(GameInt("destroyed"), destroyedBefore + 1);
            }
        }
    }
    EXPECT_TRUE(dock->attachments.empty());
}

// The teardown kills the mission timers before it releases the mission's objects, whose "OnDestroy" may set
// new ones; those belong to the mission too, and must not keep an object (or run) past it.
TEST_F(FactoriesWithApp, TimersSetWhileTheMissionIsTornDownGoWithIt) {
    AddClassScript("_keeper.sc",
                   "string GetCPPClassName() { return \"CActor\"; }\n"
                   "string GetGameClassName() { return \"keeper\"; }\nCActor this;\n"
                   "void OnDestroy() {\n"
                   "  destroyed = destroyed + 1;\n"
                   "  game.CreateTimer(5, \"Never\", pal); game.CreateTimer(5, \"Never\", this);\n"
                   "}\n");
    AddClassScript("_pal.sc",
                   "string GetCPPClassName() { return \"CActor\"; }\n"
                   "string GetGameClassName() { return \"pal\"; }\n"
                   "void OnDestroy() { destroyed = destroyed + 10; }\n");
    ASSERT_NE(game->CreateActor("keeper"), nullptr);
    gameScript->SetGlobalObject("pal", game->CreateActor("pal"));
    CLogCapture log;
    game->TearDownMission();
    EXPECT_TRUE(game->missionTimers.empty());
    EXPECT_EQ(GameInt("destroyed"), 11) << "the pal the timer held went with the mission";
    // A timer cannot hold the actor whose end is running.
    EXPECT_NE(log.Joined().find("CreateTimer - 2. parameter, keeper"), std::string::npos) << log.Joined();
    gameScript->SetGlobalObject("pal", nullptr);
}

// A delete that ends an object leaves the script's name of it reading null: a second delete is a delete of
// null, which does nothing, instead of reaching the freed object.
TEST_F(FactoriesWithApp, ASecondDeleteOfAnEndedObjectDoesNothing) {
    AddClassScript("_pilot.sc",
                   "string GetCPPClassName() { return \"CController\"; }\n"
                   "string GetGameClassName() { return \"pilot\"; }\n"
                   "void Twice() { CController c = game.CreateController(\"pilot\"); app.DeleteObject(c); "
                   "app.DeleteObject(c); }\n");
    CLogCapture log;
    ASSERT_TRUE(ossel::CallScriptFunction(game->GetScript("_pilot.sc"), "Twice", ossel::NoArgs, true));
    EXPECT_EQ(log.Joined().find("DeleteObject"), std::string::npos) << log.Joined();
}

// Registration asks a class script for its names by running it: a script that forgets itself there would
// free the script the machine is running.
TEST_F(FactoriesWithApp, AClassScriptCannotForgetItselfWhileItIsAskedForItsNames) {
    CLogCapture log;
    AddClassScript("_forgetful.sc",
                   "string GetCPPClassName() { game.ForgetScript(\"_FORGETFUL.sc\"); return \"CActor\"; }\n"
                   "string GetGameClassName() { return \"forgetful\"; }\n");
    EXPECT_NE(log.Joined().find("ForgetScript: _forgetful.sc is running; it stays cached"), std::string::npos)
        << log.Joined();
    EXPECT_EQ(game->actorRegistry.count("forgetful"), 1u);
    ASSERT_EQ(game->scriptCache.count("_forgetful.sc"), 1u);
    // Once it no longer runs it may go.
    EXPECT_TRUE(game->ForgetScript("_forgetful.sc"));
    EXPECT_EQ(game->scriptCache.count("_forgetful.sc"), 0u);
}

}  // namespace
