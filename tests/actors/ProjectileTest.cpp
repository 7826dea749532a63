// Projectiles: what the hit search passes and what it hits, the terrain test, the life span, the shell
// that plunges behind the player, and the counted owner and weapon.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ShotWorld.h"
#include "actors/EventArgs.h"
#include "actors/GameObjects.h"
#include "actors/TerrainActor.h"
#include "actors/Volumes.h"
#include "game/Game.h"
#include "ossel/HostCalls.h"
#include "render/TerrainCollision.h"
#include "scene/Polygon2D.h"
#include "support/SquareOutline.h"

namespace {

// Builds the square outline through the shared test support; the terrain test puts it at (1000,
// 3000) with h of 50, and its case at x 1053 is meant to lie over water while the shell's radius
// reaches the shore.
std::unique_ptr<CPolygon2D> Square(float x, float y, float h) { return skerrow::test::SquareOutline(x, y, h); }

// Each test gets a 10000 by 10000 level, three team relations and four projectile classes; shells
// report what they hit by appending to the game script's `seen`, which the tests read through
// GameString and reset with ClearSeen.
class Projectiles : public shottest::ShotWorld {
protected:
    void SetUp() override {
        ShotWorld::SetUp();
        game->SetLevelSize(10000, 10000);
        // Shells are made with team 1, so a target on team 3 is an enemy (-1) and one on team 2 an
        // ally (1).
        game->SetTeamRelation(1, 3, -1);
        game->SetTeamRelation(1, 2, 1);
        // "Hit" records the name of what was hit; "Own" writes the owner property from script,
        // which the reference-count test uses.
        AddClassScript("_shell.sc",
                       "string GetCPPClassName() { return \"CProjectile\"; }\n"
                       "string GetGameClassName() { return \"shell\"; }\n"
                       "CProjectile this;\n"
                       "void Hit(CActor a) { seen = seen + \"Hit:\" + a.name + \";\"; }\n"
                       "void Own(CActor a) { this.owner = a; }\n");
        // Without a "Hit" function the shell hands its hit to the game script, which the search
        // test expects as "HitGame:".
        AddClassScript("_dud.sc",
                       "string GetCPPClassName() { return \"CProjectile\"; }\n"
                       "string GetGameClassName() { return \"dud\"; }\n");
        AddClassScript("_basic.sc",
                       "string GetCPPClassName() { return \"CProjectileBasic\"; }\n"
                       "string GetGameClassName() { return \"basic\"; }\n");
        AddClassScript("_waver.sc",
                       "string GetCPPClassName() { return \"CWaver\"; }\n"
                       "string GetGameClassName() { return \"waver\"; }\n");
    }
    // The terrain test points the game at a collision grid owned by a local unique_ptr and at a
    // terrain actor; both are nulled before the base tear-down so the game never reaches them once
    // the test's locals are gone.
    void TearDown() override {
        game->terrainCollision = nullptr;
        game->terrainActor = nullptr;
        ShotWorld::TearDown();
    }

    // Files an actor of the game at (x, y) in the grid.
    template <class Kind>
    Kind* Place(Kind* actor, const char* actorName, float x, float y) {
        actor->name = actorName;
        // Objects from CreateProjectile are already in the game's list, so only new ones are
        // added; adding twice would list an actor twice.
        if (actor->allActorsIndex < 0) game->AddActor(actor);
        actor->SetPosition(x, y);
        // Refiling puts the new position into the grid, without which the hit search would not
        // find the actor at (x, y).
        game->RefileMovedObjects();
        return actor;
    }
    CProjectile* Shell(const char* gameClass, float x, float y) {
        CProjectile* shell = game->CreateProjectile(gameClass);
        EXPECT_NE(shell, nullptr);
        shell->teamID = 1;
        return Place(shell, "shell", x, y);
    }
};

TEST_F(Projectiles, TheHitSearchPassesFriendsAndItsShooterAndHitsTheRest) {
    AddGunClass("gun");
    struct Case {
        const char* what;
        std::function<void(CActor& target, CProjectile& shell)> setUp;
        // 0 an actor, 1 a torpedo, 2 a torpedo made destroyable (only those are filed in the grid), 3 a wall
        // that stops shots, 4 a wall that lets them through, 5 a trigger, 6 a plain volume.
        int kind;
        const char* seen;
    } cases[] = {
        {"an enemy is hit", [](CActor&, CProjectile&) {}, 0, "Hit:target;"},
        {"the shooter is passed",
         [this](CActor& target, CProjectile& shell) {
             // The gun's owner is the target, so the shell counts the target as its shooter and
             // must pass it.
             CWeapon* gun = game->CreateWeapon("gun");
             gun->owner = &target;
             shell.SetUsedWeapon(gun);
         },
         0, ""},
        {"an ally is passed", [](CActor& target, CProjectile&) { target.teamID = 2; }, 0, ""},
        {"an ally that stops allied shots is hit",
         [](CActor& target, CProjectile&) {
             target.teamID = 2;
             target.stopsAllyProjectiles = true;
         },
         0, "Hit:target;"},
        {"the same collision id is passed",
         [](CActor& target, CProjectile& shell) { target.collisionID = shell.collisionID; }, 0, ""},
        {"a torpedo that cannot be shot down is passed", [](CActor&, CProjectile&) {}, 1, ""},
        {"a torpedo made destroyable is hit", [](CActor&, CProjectile&) {}, 2, "Hit:target;"},
        {"a wall that stops shots is hit", [](CActor&, CProjectile&) {}, 3, "Hit:target;"},
        {"a wall that lets shots through is passed", [](CActor&, CProjectile&) {}, 4, ""},
        {"a trigger is never hit", [](CActor&, CProjectile&) {}, 5, ""},
        {"a volume is passed", [](CActor&, CProjectile&) {}, 6, ""},
        {"a dead actor is passed", [](CActor& target, CProjectile&) { target.lifeStatus = 2; }, 0, ""},
        {"a negative radius is passed", [](CActor& target, CProjectile&) { target.radius = -1; }, 0, ""},
        {"no common height layer is passed", [](CActor& target, CProjectile&) { target.heightLayer = 1; }, 0, ""},
    };
    // Each case in its own grid cell: the search covers only the shell's.
    float x = -4800;
    // Each case moves 300 along x, so cases run from -4500 to -600, and the target sits 5 past its
    // shell in the same cell.
    for (const Case& c : cases) {
        x += 300;
        CProjectile* shell = Shell("shell", x, 500);
        CActor* target = nullptr;
        // Kinds 1 and 2 are projectiles standing in as torpedoes; only `destroyable` tells them
        // apart.
        if (c.kind == 1 || c.kind == 2) {
            target = new CProjectile("");
            target->destroyable = c.kind == 2;
        } else if (c.kind == 3 || c.kind == 4) {
            auto* wall = new CBlockVolume("");
            wall->allowProjectiles = c.kind == 4;
            target = wall;
        } else if (c.kind == 5) {
            target = new CTriggerRect("");
        } else if (c.kind == 6) {
            target = new CVolume("");
            // Layer 12 is the layer the terrain test gives its shells, so this case turns on the
            // target being a volume and not on the layer test.
            target->heightLayer = 12;
        } else {
            target = new CActor("");
        }
        // Every target starts as an enemy; the per-case setUp that follows may change the team or
        // other fields.
        target->teamID = 3;
        Place(target, "target", x + 5, 500);
        c.setUp(*target, *shell);
        // One tick of 0.1 runs the hit search once.
        shell->Tick(0.1f);
        EXPECT_EQ(GameString("seen"), c.seen) << c.what;
        // The case's shell and target end and `seen` is cleared, so no later case sees their hits.
        ClearSeen();
        shell->SetDead();
        target->SetDead();
    }
    // A projectile script without "Hit" hands the hit to the game.
    CProjectile* dud = Shell("dud", 4000, 500);
    // A team 3 enemy 5 units from the dud, far from every earlier case.
    Place(new CActor(""), "enemy", 4005, 500)->teamID = 3;
    dud->Tick(0.1f);
    EXPECT_EQ(GameString("seen"), "HitGame:enemy;");
}

// A trigger is never hit: only one that checks projectiles notes the shell, which flies on and hits what
// lies behind it.
TEST_F(Projectiles, OnlyATriggerThatChecksProjectilesNotesTheShellAndNeitherStopsIt) {
    float x = 2000;
    for (const bool checks : {false, true}) {
        x += 300;
        auto* trigger = Place(new CTriggerRect(""), "gate", x, 800);
        // With playerOnly off the trigger looks at any actor, so only checkProjectiles decides
        // whether the shell is noted.
        trigger->playerOnly = false;
        trigger->checkProjectiles = checks;
        trigger->teamID = 3;
        CProjectile* shell = Shell("shell", x + 5, 800);
        // The enemy 10 units along, behind the trigger, is what the shell must still hit in both
        // passes.
        Place(new CActor(""), "behind", x + 10, 800)->teamID = 3;
        shell->Tick(0.1f);
        EXPECT_EQ(trigger->touchers.count(shell), checks ? 1u : 0u) << checks;
        EXPECT_EQ(GameString("seen"), "Hit:behind;") << checks;
        ClearSeen();
    }
}

TEST_F(Projectiles, OnlyAnIslandUnderTheCentreIsATerrainHit) {
    auto* terrain = new CTerrainActor("");
    terrain->name = "terrain";
    Hold(terrain);
    game->terrainActor = terrain;
    auto grid = std::make_unique<CTerrainCollision>();
    grid->shapes.push_back(Square(1000, 3000, 50));
    // BuildGrid reads the global category, so it is set to 4 for the build alone and restored at
    // once; leaving it changed would reach later tests.
    const std::uint32_t category = gShapeCategory;
    gShapeCategory = 4;
    grid->BuildGrid();
    gShapeCategory = category;
    game->terrainCollision = grid.get();
    struct Case {
        const char* what;
        float x;
        std::uint32_t layer;
        const char* seen;
    } cases[] = {
        {"over the island", 1000, 12, "Hit:terrain;"},
        {"centre over water, radius over the shore", 1053, 12, ""},
        {"layer 1 is never tested against the terrain", 1000, 1, ""},
    };
    for (const Case& c : cases) {
        CProjectile* shell = Shell("shell", c.x, 3000);
        shell->heightLayer = c.layer;
        shell->Tick(0.1f);
        EXPECT_EQ(GameString("seen"), c.seen) << c.what;
        ClearSeen();
        shell->SetDead();
    }
    // Without the terrain actor there is nothing to hit.
    game->terrainActor = nullptr;
    Shell("shell", 1000, 3000)->Tick(0.1f);
    EXPECT_EQ(GameString("seen"), "");
}

// At time 100 with spawn 90 each shell is 10 old: -1 never ends, -2 ends because only -1 is
// exempt, 50 is not reached, and 0 is already past; lifeStatus 2 means ended.
TEST_F(Projectiles, TheLifeSpanEndsItUnlessItIsMinusOne) {
    game->time = 100.0f;
    struct Case {
        float lifeSpan;
        std::int32_t lifeStatus;
    } cases[] = {{-1.0f, 0}, {-2.0f, 2}, {50.0f, 0}, {0.0f, 2}};
    for (const Case& c : cases) {
        auto* shell = Hold(new CProjectile(""));
        shell->spawnTime = 90.0f;
        shell->lifeSpan = c.lifeSpan;
        shell->Tick(0.1f);
        EXPECT_EQ(shell->lifeStatus, c.lifeStatus) << c.lifeSpan;
    }

    // ResetLifeSpan counts it again from now.
    auto* shell = Hold(new CProjectile(""));
    shell->lifeSpan = 2.0f;
    // Spawned at 98.5 with span 2, the shell would end at 100.5; the reset counts from time 100
    // instead.
    shell->spawnTime = 98.5f;
    shell->ResetLifeSpan();
    // At 101.9 the shell is 1.9 old and lives; at 102.0 it is 2.0 old and ends, so reaching the
    // span exactly is enough.
    game->time = 101.9f;
    shell->Tick(0.1f);
    EXPECT_EQ(shell->lifeStatus, 0);
    game->time = 102.0f;
    shell->Tick(0.1f);
    EXPECT_EQ(shell->lifeStatus, 2);
}

TEST_F(Projectiles, APlayersShellOffScreenEndsOnItsSecondTick) {
    CActor* player = NewActor();
    // The owner's game class name "Player" is what marks this shell as a player's.
    player->gameClassName = "Player";
    auto* shell = Hold(new CProjectile(""));
    shell->SetOwner(player);
    shell->Tick(0.1f);
    EXPECT_EQ(shell->lifeStatus, 0) << "it still lives the first tick";
    shell->Tick(0.1f);
    EXPECT_EQ(shell->lifeStatus, 2);
    // No particle and no hit: it simply ends.
    EXPECT_EQ(GameString("seen"), "");
}

TEST_F(Projectiles, ABasicShellPastThePlayerPlungesWithASplashAndAWave) {
    CActor* player = Place(NewActor(), "player", 2000, 2000);
    CActor* ship = NewActor();
    ship->soundSplash = "Splash";
    auto* shell = static_cast<CProjectileBasic*>(game->CreateProjectile("basic"));
    ASSERT_NE(shell, nullptr);
    shell->SetOwner(ship);
    Place(shell, "shell", 2100, 2000);
    // Rotation 0 moves the shell from x 2100 further from the player at 2000.
    shell->rotation = 0.0f;  // flying straight away from him: 180° off the way back
    shell->target = player;
    shell->Tick(0.1f);
    // The first tick must start the dive timer below half a second.
    ASSERT_NE(shell->diveTimer, -1.0f);
    EXPECT_LT(shell->diveTimer, 0.5f);
    // The first tick is counted, and the loop is capped at 20 so a shell that never ends cannot
    // hang the test.
    int ticks = 1;
    while (shell->lifeStatus == 0 && ticks < 20) {
        shell->Tick(0.1f);
        ++ticks;
    }
    EXPECT_EQ(shell->lifeStatus, 2);
    EXPECT_LE(ticks, 7) << "within half a second";
    // The splash cue is the owning ship's soundSplash under the Misc prefix.
    EXPECT_TRUE(CueStarted("Misc:Splash"));
    EXPECT_EQ(shell->target.Get(), nullptr);
    CActor* waver = nullptr;
    for (CActor* actor : game->allActors)
        if (actor->gameClassName == "waver") waver = actor;
    ASSERT_NE(waver, nullptr);
    // The plunge leaves a waver of radius 1 at the shell's last x.
    EXPECT_FLOAT_EQ(waver->radius, 1.0f);
    EXPECT_FLOAT_EQ(waver->position.x, shell->position.x);
}

TEST_F(Projectiles, AShellNotYetPastThePlayerFliesOn) {
    struct Case {
        float x, heading;
        bool plunges;
    } cases[] = {{2100, 3.14159265f, false},
                 {2100, 3.14159265f - 1.0f, false},
                 {2100, 3.14159265f - 1.1f, true},
                 {2400, 0.0f, false}};
    CActor* player = Place(NewActor(), "player", 2000, 2000);
    for (const Case& c : cases) {
        auto* shell = Hold(new CProjectileBasic(""));
        shell->SetPosition(c.x, 2000);
        shell->rotation = c.heading;
        shell->target = player;
        shell->Tick(0.1f);
        EXPECT_EQ(shell->diveTimer != -1.0f, c.plunges) << c.x << " " << c.heading;
    }
}

TEST_F(Projectiles, ImpactCuesTellTheGroundFromShips) {
    AddGunClass("gun");
    CWeapon* gun = game->CreateWeapon("gun");
    gun->AddRef();
    gun->soundImpactActor = "Clang";
    gun->soundImpactIsland = "Thud";
    auto* shell = Hold(new CProjectile(""));
    shell->explosionParticle = "";
    auto* rock = Hold(new CTerrainActor(""));
    CActor* hull = NewActor();
    CActor* pier = NewActor();
    pier->useIslandImpactSound = true;
    CActor* wreck = NewActor();
    wreck->lifeStatus = 2;
    struct Case {
        CActor* target;
        bool withWeapon;
        const char* cue;  // null: none at all
    } cases[] = {{rock, true, "Player:Thud"}, {hull, true, "Player:Clang"}, {pier, true, "Player:Thud"},
                 {wreck, true, nullptr},      {hull, false, nullptr},       {nullptr, true, nullptr}};
    for (const Case& c : cases) {
        // Started cue names are cleared per case, so an empty list means this call started none.
        TheSoundEngine().ClearStartedCueNames();
        shell->SetUsedWeapon(c.withWeapon ? gun : nullptr);
        shell->PlayImpactSound(c.target);
        if (c.cue)
            EXPECT_TRUE(CueStarted(c.cue)) << c.cue;
        else
            EXPECT_TRUE(TheSoundEngine().StartedCueNames().empty());
    }
    // Clearing the weapon drops the shell's reference before the test's own Release balances its
    // AddRef.
    shell->SetUsedWeapon(nullptr);
    gun->Release();
}

TEST_F(Projectiles, AModelGivesItsWakeAndTrailNodes) {
    AddModel("torpedo", {Named("particle_exp_trail"), Named("WaveSource")});
    auto* torpedo = Hold(new CProjectile(""));
    torpedo->radius = 8.0f;
    torpedo->centerOffsetX = 3.0f;
    // The model is loaded as "torpedo_root", yet modelName reads "torpedo".
    torpedo->LoadModel("torpedo_root");
    ASSERT_NE(torpedo->model, nullptr);
    EXPECT_EQ(torpedo->modelName, "torpedo");
    ASSERT_EQ(torpedo->effectNodes.size(), 2u);
    EXPECT_EQ(torpedo->effectNodes[0]->name, "WaveSource") << "wave sources first";
    EXPECT_EQ(torpedo->effectNodes[1]->name, "particle_exp_trail");
    // Width and length both take the radius of 8, and the centre offset of 3 is reset to 0 by the
    // load.
    EXPECT_EQ(torpedo->width, 8.0f);
    EXPECT_EQ(torpedo->length, 8.0f);
    EXPECT_EQ(torpedo->centerOffsetX, 0.0f);

    // A ballistic shell's model pitches along its path; another is turned by the game from its heading.
    torpedo->balisticRotation = true;
    torpedo->balisticAngle = 0.3f;
    torpedo->SetModelRotation(1.0f);
    EXPECT_TRUE(torpedo->modelOrientationSet);
    EXPECT_FLOAT_EQ(torpedo->modelRotation, 1.0f);
    // Without ballistic rotation the same call leaves the orientation unset.
    torpedo->balisticRotation = false;
    torpedo->SetModelRotation(1.0f);
    EXPECT_FALSE(torpedo->modelOrientationSet);
}

TEST_F(Projectiles, OwnerAndWeaponAreCountedAndATargetIsNot) {
    AddGunClass("gun");
    CWeapon* loose = game->CreateWeapon("gun");
    loose->AddRef();
    auto* shell = Hold(game->CreateProjectile("shell"));
    shell->SetUsedWeapon(loose);
    EXPECT_EQ(shell->GetOwner(), nullptr);
    EXPECT_EQ(shell->GetUsedWeapon(), loose);
    // The test's AddRef gave the weapon a count of 1; the shell's reference makes 2 and clearing
    // it goes back to 1.
    EXPECT_EQ(loose->GetRefCount(), 2);
    shell->SetUsedWeapon(nullptr);
    EXPECT_EQ(loose->GetRefCount(), 1);

    // A script that writes the owner hands over the reference.
    CActor* first = NewActor();
    CActor* second = NewActor();
    ossel::CallScriptFunction(shell->GetScript(), "Own", MakeActorArgs(first), true);
    EXPECT_EQ(shell->owner, first);
    EXPECT_EQ(first->GetRefCount(), 2);
    // Writing a new owner releases the old one (first back to 1) and references the new one.
    ossel::CallScriptFunction(shell->GetScript(), "Own", MakeActorArgs(second), true);
    EXPECT_EQ(first->GetRefCount(), 1);
    EXPECT_EQ(second->GetRefCount(), 2);
    // A weapon with an owner makes the shell release its own owner and take the weapon's, here the
    // same actor, so its count stays 2.
    loose->owner = second;
    shell->SetUsedWeapon(loose);
    EXPECT_EQ(second->GetRefCount(), 2) << "the old owner went back, the weapon's owner was taken";
    // The shell still references the weapon, so this Release leaves it alive.
    loose->Release();

    // A target holds nothing and reads null once its actor is gone.
    auto* basic = Hold(new CProjectileBasic(""));
    auto* aimed = new CActor("");
    basic->target = aimed;
    // The link is nulled by the actor's destruction, and the shell never counted a reference to
    // it.
    delete aimed;
    EXPECT_EQ(basic->target.Get(), nullptr);
}

// A gun makes a shell every few frames; a shell made after another ended takes its memory and its script
// copy's storage. Scripts must see a new shell all the same: globals at their initial values, "Init" run
// once, "this" itself, a name of its own, and nothing of the old life.
class PooledShells : public Projectiles {
protected:
    void SetUp() override {
        Projectiles::SetUp();
        // The globals start at 3 and "fresh", Init counts its runs, Mark changes both values, and
        // OnDestroy notes the shell's name, so each can show whether a reused shell carries its
        // earlier life.
        AddClassScript("_pooled.sc",
                       "string GetCPPClassName() { return \"CProjectileBasic\"; }\n"
                       "string GetGameClassName() { return \"pooled\"; }\n"
                       "CProjectile this;\n"
                       "int hits = 3;\n"
                       "int initCalls = 0;\n"
                       "string note = \"fresh\";\n"
                       "void Init() { initCalls = initCalls + 1; }\n"
                       "void Mark() { hits = 99; note = \"used\"; }\n"
                       "void OnDestroy() { seen = seen + \"OnDestroy:\" + this.name + \";\"; }\n");
    }

    // Ends the shell as the game's tick does: dead, then out of the game's lists.
    void End(CProjectile* shell) {
        // Marking dead alone leaves the shell listed; removing dead actors is what ends it and
        // frees it for reuse.
        shell->SetDead();
        game->RemoveDeadActors();
    }

    static std::int32_t Int(CProjectile* shell, const char* global) {
        return ossel::SlotToInt(shell->GetScript()->GetGlobal(global));
    }
    static std::string Text(CProjectile* shell, const char* global) {
        return ossel::ToStdString(ossel::SlotToPtr<ossel::CStringObject>(shell->GetScript()->GetGlobal(global)));
    }
    // Shell names are the class name "pooled" (six characters) followed by a number, read here as
    // an integer.
    static std::int32_t Counter(const std::string& shellName) { return std::stoi(shellName.substr(6)); }
};

TEST_F(PooledShells, AShellMadeAfterOneEndedIsSetUpAsANewOne) {
    CProjectile* first = game->CreateProjectile("pooled");
    ASSERT_NE(first, nullptr);
    // The address is kept as an integer because the pointer itself ends with the shell.
    const auto firstAddress = reinterpret_cast<std::uintptr_t>(first);
    const ossel::CScript* firstScript = first->GetScript();
    const std::string firstName = first->name;
    ossel::CallScriptFunction(first->GetScript(), "Mark", ossel::NoArgs, true);
    // A lifespan and an owner are set so the second shell can show both reset.
    first->lifeSpan = 7.0f;
    first->SetOwner(NewActor());
    End(first);
    EXPECT_EQ(GameString("seen"), "OnDestroy:" + firstName + ";");

    CProjectile* second = game->CreateProjectile("pooled");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(second), firstAddress) << "the ended shell's memory is reused";
    EXPECT_EQ(second->GetScript(), firstScript) << "and so is its script copy's";
    EXPECT_EQ(Counter(second->name), Counter(firstName) + 1);
    EXPECT_EQ(Int(second, "hits"), 3);
    EXPECT_EQ(Text(second, "note"), "fresh");
    EXPECT_EQ(Int(second, "initCalls"), 1);
    EXPECT_EQ(second->GetScript()->GetGlobal("this"), ossel::PtrToSlot(static_cast<ossel::CObjectInterface*>(second)));
    EXPECT_EQ(second->lifeStatus, 0);
    EXPECT_EQ(second->lifeSpan, -1.0f);
    EXPECT_EQ(second->owner, nullptr);
    EXPECT_EQ(std::count(game->allActors.begin(), game->allActors.end(), second), 1);
    EXPECT_EQ(second->GetRefCount(), 1) << "held by the game's list alone";
    EXPECT_EQ(GameString("seen"), "OnDestroy:" + firstName + ";") << "the old life ended once";
    End(second);
}

TEST_F(PooledShells, AShellThatAScriptStillHoldsIsNotReused) {
    CProjectile* held = game->CreateProjectile("pooled");
    ASSERT_NE(held, nullptr);
    const std::string heldName = held->name;
    ossel::CallScriptFunction(held->GetScript(), "Mark", ossel::NoArgs, true);
    // The script's reference keeps the ended shell, so OnDestroy does not run yet and its memory
    // cannot be reused.
    held->ScriptAddRef();  // as a script's AddRef does
    End(held);
    EXPECT_EQ(GameString("seen"), "");

    CProjectile* other = game->CreateProjectile("pooled");
    EXPECT_NE(other, held);
    EXPECT_NE(other->GetScript(), held->GetScript());
    // The held shell keeps its state for the script that holds it.
    EXPECT_EQ(held->name, heldName);
    EXPECT_EQ(Int(held, "hits"), 99);
    EXPECT_EQ(Text(held, "note"), "used");

    const auto heldAddress = reinterpret_cast<std::uintptr_t>(held);
    // The last release finishes the end: OnDestroy runs now and the memory becomes the next
    // shell's.
    held->ScriptRelease();
    EXPECT_EQ(GameString("seen"), "OnDestroy:" + heldName + ";");
    CProjectile* next = game->CreateProjectile("pooled");
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(next), heldAddress);
    EXPECT_EQ(Int(next, "hits"), 3);
    End(other);
    End(next);
}

TEST_F(PooledShells, TheGamesEndFreesTheKeptMemory) {
    End(game->CreateProjectile("pooled"));
    // The ended shell's storage is kept by the class for the next one.
    EXPECT_GE(CProjectile::KeptStorageCount(), 1u);
    game->TearDownMission();
    // Only destroying the game frees what was kept.
    game.reset();
    EXPECT_EQ(CProjectile::KeptStorageCount(), 0u);
    // A new game for the suite's own tear-down.
    game = std::make_unique<CGame>();
    gameScript = game->GetGameScript();
}

}  // namespace
