// The spawner's settings and the commands it forwards to its own class script.

#include "actors/Actor.h"
#include "game/GameWorldFixture.h"

namespace {

using gametest::GameWorld;

// Drives every command from the spawner's own script, as mission scripts do through their spawners.
const char* kDrive =
    "CActorSpawner this;\n"
    "string GetCPPClassName() { return \"CActorSpawner\"; }\n"
    "void Drive() {\n"
    "  this.Disable(); this.Enable(); this.Disable(); this.Enable();\n"
    "  this.AddSpawningPoint(\"p1\"); this.AddUnit(\"boat\", 2.5); this.ClearUnits();\n"
    "  this.ResetUnitsSpawnedCount(); this.RemoveAllSpawningPoints(); this.KillAllUnits(); this.SetSeed(7);\n"
    "  this.unitsMaxCount = 4; this.spawnOffset = 1.5;\n"
    "}\n";

// Built directly instead of through the game, so only the constructor's defaults are seen.
TEST_F(GameWorld, ANewSpawnerStartsAtFullSpeedAndDisabled) {
    CActorSpawner spawner("");
    EXPECT_EQ(spawner.GetTypeCode(), 3);
    EXPECT_TRUE(spawner.startAtFullSpeed);
    EXPECT_FALSE(spawner.enabled);
    EXPECT_EQ(spawner.unitsMaxCount, 0);
    EXPECT_EQ(spawner.unitsToSpawn, 0);
    EXPECT_EQ(spawner.spawningInterval, 0.0f);
    EXPECT_EQ(spawner.spawningMethod, 0);
    EXPECT_EQ(spawner.spawnOffset, 0.0f);
}

// Two class scripts share kDrive: "spawner" forwards each command by appending a letter and its
// arguments to the global seen, "bare" forwards none.
TEST_F(GameWorld, SpawnerCommandsReachItsScriptUnderTheirOwnNames) {
    AddClassScript("_spawner.sc",
                   std::string(kDrive).append(
                       "string GetGameClassName() { return \"spawner\"; }\n"
                       "void Enable() { seen = seen + \"E\"; }\n"
                       "void Disable() { seen = seen + \"X\"; }\n"
                       "void AddSpawningPoint(string p) { seen = seen + \"P\" + p; }\n"
                       "void AddUnit(string u, float v) { seen = seen + \"U\" + u + string(v > 2.4 && v < 2.6); }\n"
                       "void ClearUnits() { seen = seen + \"C\"; }\n"
                       "void ResetUnitsSpawnedCount() { seen = seen + \"R\"; }\n"
                       "void RemoveAllSpawningPoints() { seen = seen + \"A\"; }\n"
                       "void KillAllUnits() { seen = seen + \"K\"; }\n"
                       "void SetSeed(int s) { seen = seen + \"S\" + string(s); }\n"));
    // Without a single forward, every command is still accepted.
    AddClassScript("_bare.sc", std::string(kDrive).append("string GetGameClassName() { return \"bare\"; }\n"));
    // Both spawners end Drive enabled with unitsMaxCount 4 and spawnOffset 1.5, so commands and
    // field writes work whether or not the script defines a forward.
    for (const char* gameClass : {"spawner", "bare"}) {
        auto* spawner = dynamic_cast<CActorSpawner*>(game->CreateActor(gameClass));
        ASSERT_NE(spawner, nullptr) << gameClass;
        EXPECT_TRUE(ossel::CallScriptFunction(spawner->GetScript(), "Drive", ossel::NoArgs, true));
        EXPECT_TRUE(spawner->enabled);
        EXPECT_EQ(spawner->unitsMaxCount, 4);
        EXPECT_FLOAT_EQ(spawner->spawnOffset, 1.5f);
        // Called from C++, Disable clears enabled without reaching a script. Of Drive's two
        // Disables and two Enables only the Enables show in seen, as EE, and AddUnit's 2.5 lies
        // between 2.4 and 2.6, giving the 1.
        spawner->Disable();
        EXPECT_FALSE(spawner->enabled);
    }
    // Only the first script heard them; "Disable" never reaches a script.
    EXPECT_EQ(GameString("seen"), "EEPp1Uboat1CRAKS7");
}

}  // namespace
