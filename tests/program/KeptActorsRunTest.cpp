// The program executable on a mission of the test's own, with the leak checker on: an actor that a list
// of the game script keeps across a mission load has left the game, so the next mission takes it nowhere,
// and it goes when the list lets it go; the game script's "DestroyGame", which runs after the game's last
// mission teardown, can make and hand the game nothing that would outlive it; lists that app hands to
// scripts last as long as a script may read them, and no longer.

#include <filesystem>
#include <string>

#include "ProgramRunFixture.h"

namespace skerrow::test {
namespace {

namespace fs = std::filesystem;

class KeptActorsRunTest : public ProgramRunFixture {
protected:
    KeptActorsRunTest() : ProgramRunFixture("kept-actors-run", "60") {}

    // The sample game script with `extra` after it.
    void WriteGameScript(const std::string& extra) {
        WriteUpdate("game.sc", ReadFile(DataFolder() / "skerrowData" / "scripts" / "game.sc") + extra);
    }

    // The run's output after the shutdown began, for the checks of a run that went well.
    static void ExpectCleanRun(const TRun& run) {
        ASSERT_TRUE(WIFEXITED(run.status)) << "status " << run.status << "\n" << run.output;
        EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.output;
        EXPECT_NE(run.output.find("\nGAME SHUT-DOWN\n"), std::string::npos) << run.output;
        ExpectNoSanitizerReport(run.output);
    }

    // The name the mission logged after `marker` (up to the next space or line end).
    static std::string LoggedName(const std::string& output, const std::string& marker) {
        const std::size_t at = output.find(marker);
        if (at == std::string::npos) return "";
        const std::size_t from = at + marker.size();
        return output.substr(from, output.find_first_of(" \n", from) - from);
    }
};

// The first mission makes a boat, keeps it in the game script's list (and its gun by the script's own
// reference) and asks for the same mission again; the second offers the kept boat to the members that would
// take it into the new mission, arm it, wake it, damage it or let it fire, then lets the list go.
TEST_F(KeptActorsRunTest, AnActorKeptAcrossAMissionLoadJoinsNothingAndGoesWithItsList) {
    struct Call {
        const char* statement;  // `it` the kept boat, `boat` an AI boat of the new mission
        const char* refusal;    // the member the refusal names
    };
    const Call calls[] = {
        {"game.AddActor(it);", "AddActor"},
        {"CController c = game.CreateController(\"controllerPlayer\"); it.SetController(c);"
         " if (it.GetController() != c) app.DeleteObject(c);",
         "SetController"},
        {"it.CreateTimer(1.0, \"Never\");", "CreateTimer"},
        {"it.AddModifier(\"armor\");", "AddModifier"},
        {"it.AttachTo(boat, \"\");", "AttachTo"},
        {"boat.AddMainTarget(it, 0);", "AddMainTarget"},
        {"game.SetPlayer(3, it);", "SetPlayer"},
        {"game.AddNonDestroyableWithHealth(it);", "AddNonDestroyableWithHealth"},
        {"game.AddRadarObject(it, 1);", "AddRadarObject"},
        {"game.AddRadarObjectToGroup(it, game.AddRadarObject(boat, 1));", "AddRadarObjectToGroup"},
        {"game.AddArrowObject(it, \"\", 1, 10.0, false);", "AddArrowObject"},
        {"game.MoveGameCameraTo(it, 1.0);", "MoveGameCameraTo"},
        {"it.SetWeapon(\"gun\");", "SetWeapon"},
        {"it.AttachSound(\"Units:Engine\");", "AttachSound"},
        {"it.WakeUp();", "WakeUp"},
        {"it.TakeDamage(10.0);", "TakeDamage"},
        // The gun it carried, kept by the script: it fires for no one.
        {"keptGun.Fire(0.0);", "Fire"},
    };
    // What keeps nothing of it, or only what lets go of it later, answers it: its death's effect and cue, a
    // revival past the tick of its death, the game's stored list and its release.
    const char* const answering[] = {"PlayDestructionSound", "CreateDestructionParticle", "Revive", "StoreActor"};
    std::string offers =
        "  it.PlayDestructionSound(); it.CreateDestructionParticle(); it.Revive();\n"
        "  game.StoreActor(it); game.ReleaseActor(it);\n";
    for (const Call& call : calls) offers += "  " + std::string(call.statement) + "\n";
    WriteGameScript(
        "CActorArray kept;\n"
        "CWeapon keptGun;\n"
        "int keptLoads = 0;\n");
    WriteUpdate("harbour.sc",
                "CActor boat;\n"
                "void Never() {}\n"
                "void Reload() { game.LoadMission(\"harbour.sc\", \"harbour.msn\"); }\n"
                "void LogKept(CActor it) {\n"
                "  string flag = \"false\";\n"
                "  if (it.IsDestroyable()) flag = \"true\";\n"
                "  app.Log(\"KEPT \" + it.name + \" destroyable=\" + flag + \"\\n\");\n"
                "}\n"
                "void InitMission() {\n"
                "  keptLoads = keptLoads + 1;\n"
                "  if (keptLoads == 1) {\n"
                "    kept = app.CreateActorArray();\n"
                "    CActor made = game.CreateActor(\"boat\");\n"
                "    kept.AddItem(made);\n"
                "    made.SetWeapon(\"gun\");\n"
                "    keptGun = made.weapon;\n"
                "    keptGun.AddRef();\n"
                "    LogKept(made);\n"
                "    game.CreateTimer(0.0, \"Reload\");\n"
                "    return;\n"
                "  }\n"
                "  if (keptLoads != 2) return;\n"
                "  CActor it = kept.GetItem(0);\n"
                "  LogKept(it);\n"
                "  boat = game.CreateActor(\"boat\");\n"
                "  ArmAIBoat(boat, \"gun\", 900.0);\n" +
                    offers +
                    "  keptGun.Release();\n"
                    "  app.ReleaseActorArray(kept);\n"
                    "  if (it == NULL) app.Log(\"KEPT gone\\n\");\n"
                    "}\n");
    const TRun run = Run();
    ExpectCleanRun(run);
    const std::string name = LoggedName(run.output, "KEPT ");
    ASSERT_FALSE(name.empty()) << run.output;
    // What it read before the load, it reads after it.
    const std::string before = "KEPT " + name + " destroyable=true\n";
    const std::size_t first = run.output.find(before);
    ASSERT_NE(first, std::string::npos) << run.output;
    EXPECT_NE(run.output.find(before, first + 1), std::string::npos) << run.output;
    for (const Call& call : calls) {
        SCOPED_TRACE(call.refusal);
        EXPECT_NE(run.output.find(std::string(call.refusal) + ": " + name + " (class boat) has left the game"),
                  std::string::npos)
            << run.output;
    }
    for (const char* member : answering) {
        SCOPED_TRACE(member);
        EXPECT_EQ(run.output.find(std::string(member) + ": " + name + " (class boat)"), std::string::npos)
            << run.output;
    }
    EXPECT_EQ(run.output.find("Attempting to release actor that was not stored"), std::string::npos) << run.output;
    // Nothing the second mission offered it holds it: the list's release was its last.
    EXPECT_NE(run.output.find("KEPT gone\n"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("There are still"), std::string::npos) << run.output;
}

// Boats whose "OnDestroy" makes another boat, let go by each step of a mission's teardown: with the game's
// actors, with the objects the mission stored, with a mission timer that holds one. The teardown of a reload
// and the shutdown's make nothing: each refuses, so nothing of the mission outlives it, the next mission
// starts without a boat it never made, and nothing is alive when the device goes or leaked at exit.
TEST_F(KeptActorsRunTest, WhatATeardownsScriptsWouldMakeOutlivesNothing) {
    // The sample's enemy boat with an "OnDestroy" that makes another boat.
    WriteUpdate("_enemyBoat.sc", ReadFile(DataFolder() / "skerrowData" / "scripts" / "_enemyBoat.sc") +
                                     "void OnDestroy() {\n"
                                     "  CActor made = game.CreateActor(\"boat\");\n"
                                     "  if (made != NULL) app.Log(\"BRED \" + made.name + \"\\n\");\n"
                                     "}\n");
    WriteGameScript("int loads = 0;\n");
    WriteUpdate("harbour.sc",
                "void Never(CActor a) {}\n"
                "void Reload() { game.LoadMission(\"harbour.sc\", \"harbour.msn\"); }\n"
                "void InitMission() {\n"
                "  loads = loads + 1;\n"
                "  app.Log(\"LOAD \" + string(loads) + \" boats \" + string(game.GetNumActors()) + \"\\n\");\n"
                "  CActor plain = game.CreateActor(\"enemyBoat\");\n"
                "  CActor stored = game.CreateActor(\"enemyBoat\");\n"
                "  game.StoreActorInMission(stored);\n"
                "  CActor timed = game.CreateActor(\"enemyBoat\");\n"
                "  game.CreateTimer(1000.0, \"Never\", timed);\n"
                "  if (loads == 1) game.CreateTimer(0.0, \"Reload\");\n"
                "}\n");
    const TRun run = Run();
    ExpectCleanRun(run);
    EXPECT_NE(run.output.find("LOAD 2 "), std::string::npos) << run.output;
    // The second mission starts with what its own level makes, as the first did.
    const std::string first = LoggedName(run.output, "LOAD 1 boats ");
    EXPECT_EQ(LoggedName(run.output, "LOAD 2 boats "), first) << run.output;
    EXPECT_EQ(run.output.find("BRED "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("CreateActor: the mission is being torn down"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("objects alive"), std::string::npos) << run.output;
}

// "DestroyGame" makes and arms an actor the way a mission would, and arms an actor that the mission kept
// with its own reference: the factories and the level setup make nothing, and the game's slots, lists and
// timers take nothing (the kept actor left the game with the last mission),
// so that the script's release is the kept actor's last and nothing is left at exit.
TEST_F(KeptActorsRunTest, TheGamesEndMakesAndKeepsNothing) {
    WriteGameScript(
        "CActor kept;\n"
        "void Nothing(CActor a) {}\n"
        "void Arm(CActor a, CController brain) {\n"
        "  a.SetController(brain);\n"
        "  a.SetWeapon(\"gun\");\n"
        "  a.AddModifier(\"armor\");\n"
        "  a.CreateTimer(1.0, \"Nothing\");\n"
        "  game.SetPlayer(0, a);\n"
        "  game.MoveGameCameraTo(a, 1.0);\n"
        "  game.AddRadarObject(a, 1);\n"
        "  game.StoreActor(a);\n"
        "  game.StoreActorInMission(a);\n"
        "  game.AddNonDestroyableWithHealth(a);\n"
        "  game.AddArrowObject(a, \"\", 1, 10.0, false);\n"
        "  game.CreateTimer(1.0, \"Nothing\", a);\n"
        "  app.Log(\"END armed \" + a.name + \"\\n\");\n"
        "}\n"
        "void DestroyGame() {\n"
        "  game.LoadLevelSetup(\"harbour.lvl\", 0.0);\n"
        "  CActor made = game.CreateActor(\"boat\");\n"
        "  CController brain = game.CreateController(\"controllerAIFixed\");\n"
        "  CWeapon gun = game.CreateWeapon(\"gun\");\n"
        "  if (made == NULL && brain == NULL && gun == NULL) app.Log(\"END made nothing\\n\");\n"
        "  if (made != NULL) Arm(made, brain);\n"
        "  Arm(kept, NULL);\n"
        "  kept.Release();\n"
        "  if (kept == NULL) app.Log(\"END kept gone\\n\");\n"
        "}\n");
    WriteUpdate("harbour.sc",
                "void InitMission() {\n"
                "  kept = game.CreateActor(\"boat\");\n"
                "  kept.AddRef();\n"
                "}\n");
    const TRun run = Run();
    ExpectCleanRun(run);
    EXPECT_NE(run.output.find("END made nothing\n"), std::string::npos) << run.output;
    for (const char* member : {"LoadLevelSetup", "CreateActor", "CreateController", "CreateWeapon"}) {
        SCOPED_TRACE(member);
        EXPECT_NE(run.output.find(std::string(member) + ": the game is being destroyed"), std::string::npos)
            << run.output;
    }
    // The kept actor left the game with the last mission: every keeper refuses it. The game's stored lists,
    // which keep even a left actor until the next teardown, refuse it since the game is ending.
    const std::string kept = LoggedName(run.output, "END armed ");
    ASSERT_FALSE(kept.empty()) << run.output;
    for (const char* member : {"SetController", "SetWeapon", "AddModifier", "CreateTimer", "SetPlayer",
                               "MoveGameCameraTo", "AddRadarObject", "AddNonDestroyableWithHealth", "AddArrowObject"}) {
        SCOPED_TRACE(member);
        EXPECT_NE(run.output.find(std::string(member) + ": " + kept + " (class boat) has left the game"),
                  std::string::npos)
            << run.output;
    }
    for (const char* member : {"StoreActor", "StoreActorInMission"}) {
        SCOPED_TRACE(member);
        EXPECT_NE(run.output.find(std::string(member) + ": the game is being destroyed"), std::string::npos)
            << run.output;
    }
    EXPECT_NE(run.output.find("END kept gone\n"), std::string::npos) << run.output;
}

// Lists that app made for scripts and no script gave back, kept in globals of the application, the game and
// the mission, and in no variable at all: across a mission's teardown they still hold what was put in, the
// game's "DestroyGame" and the HUD's "OnDestroy" (the last script the shutdown runs) still read them, and
// nothing is left at exit.
TEST_F(KeptActorsRunTest, ListsThatScriptsNeverGaveBackLastTheirScriptsAndNoLonger) {
    WriteUpdate("app.sc", ReadFile(DataFolder() / "skerrowData" / "scripts" / "app.sc") + "CIntArray appInts;\n");
    WriteUpdate("menuHUD.sc", ReadFile(DataFolder() / "skerrowData" / "scripts" / "menuHUD.sc") +
                                  "void OnDestroy() {\n"
                                  "  if (appInts != NULL) app.Log(\"LAST \" + string(appInts.GetItem(1)) + \"\\n\");\n"
                                  "}\n");
    WriteGameScript(
        "int arrayLoads = 0;\n"
        "CIntArray ints;\n"
        "CFloatArray floats;\n"
        "CStringArray names;\n"
        "CActorArray boats;\n"
        "CLBItem entry;\n"
        "void DestroyGame() {\n"
        "  app.Log(\"END \" + string(ints.GetItem(0)) + \" \" + string(floats.GetItem(0)) + \" \" +\n"
        "          names.GetString(0) + \" \" + string(boats.Size()) + \" \" + string(entry.rank) + \"\\n\");\n"
        "}\n");
    WriteUpdate("harbour.sc",
                "CIntArray missionInts;\n"
                "void Reload() { game.LoadMission(\"harbour.sc\", \"harbour.msn\"); }\n"
                "void InitMission() {\n"
                "  arrayLoads = arrayLoads + 1;\n"
                "  CIntArray unnamed = app.CreateIntArray();\n"
                "  unnamed.AddItem(arrayLoads);\n"
                "  missionInts = app.CreateIntArray();\n"
                "  missionInts.AddItem(arrayLoads);\n"
                "  if (arrayLoads == 1) {\n"
                "    ints = app.CreateIntArray();\n"
                "    ints.AddItem(41);\n"
                "    floats = app.CreateFloatArray();\n"
                "    floats.AddItem(2.5);\n"
                "    names = app.CreateStringArray();\n"
                "    names.AddString(\"kept\");\n"
                "    boats = app.CreateActorArray();\n"
                "    boats.AddItem(game.CreateActor(\"boat\"));\n"
                "    entry = app.GetLeaderboardItem(3);\n"
                "    appInts = app.CreateIntArray();\n"
                "    appInts.AddItem(6);\n"
                "    appInts.AddItem(7);\n"
                "    game.CreateTimer(0.0, \"Reload\");\n"
                "    return;\n"
                "  }\n"
                "  app.Log(\"RELOADED \" + string(ints.GetItem(0)) + \" \" + names.GetString(0) + \"\\n\");\n"
                "}\n");
    const TRun run = Run();
    ExpectCleanRun(run);
    EXPECT_NE(run.output.find("RELOADED 41 kept\n"), std::string::npos) << run.output;
    // The game's end emptied the actor list, and left the others as they were.
    EXPECT_NE(run.output.find("END 41 2.5 kept 0 3\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("LAST 7\n"), std::string::npos) << run.output;
}

// Boats with bodies kept past the game's end by globals that outlive the game: one of the application
// script, which the mission writes, and one of the HUD menu, which its "Init" writes. The shutdown deletes
// the game, and its physics world with it, before the menus go; the HUD's "OnDestroy" then reads each boat
// and lets it go, as the last holder: a boat that had kept its body would free it a second time.
TEST_F(KeptActorsRunTest, ActorsKeptPastTheGamesEndGoAfterItsWorld) {
    WriteUpdate("app.sc", ReadFile(DataFolder() / "skerrowData" / "scripts" / "app.sc") + "CActor keptByApp;\n");
    const fs::path hud = DataFolder() / "skerrowData" / "scripts" / "menuHUD.sc";
    WriteUpdate("menuHUD.sc", PatchedSample(hud, "void Init() {\n",
                                            "  keptByMenu = game.CreateActor(\"boat\");\n"
                                            "  keptByMenu.AddRef();\n",
                                            "CActor keptByMenu;\n") +
                                  "void LetGo(CActor it) {\n"
                                  "  app.Log(\"KEPT \" + it.name + \" at \" + string(it.position.x) + \"\\n\");\n"
                                  "  it.Release();\n"
                                  "  if (it == NULL) app.Log(\"KEPT gone\\n\");\n"
                                  "}\n"
                                  "void OnDestroy() {\n"
                                  "  if (game == NULL) app.Log(\"KEPT past the game\\n\");\n"
                                  "  LetGo(keptByApp);\n"
                                  "  LetGo(keptByMenu);\n"
                                  "}\n");
    WriteUpdate("harbour.sc",
                "void InitMission() {\n"
                "  keptByApp = game.CreateActor(\"boat\");\n"
                "  keptByApp.AddRef();\n"
                "}\n");
    const TRun run = Run();
    ExpectCleanRun(run);
    const std::size_t shutdown = run.output.find("\nGAME SHUT-DOWN\n");
    ASSERT_NE(shutdown, std::string::npos) << run.output;
    const std::string after = run.output.substr(shutdown);
    std::size_t from = after.find("KEPT past the game\n");
    ASSERT_NE(from, std::string::npos) << run.output;
    // Each boat reads where it stands, and goes with the menu's release.
    for (const char* keeper : {"application", "menu"}) {
        SCOPED_TRACE(keeper);
        const std::size_t read = after.find("KEPT boat", from);
        ASSERT_NE(read, std::string::npos) << run.output;
        from = after.find('\n', read) + 1;
        EXPECT_EQ(after.compare(from, 10, "KEPT gone\n"), 0) << run.output;
    }
}

}  // namespace
}  // namespace skerrow::test
