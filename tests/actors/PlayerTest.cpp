// The player: its defaults and member table, script changes with the first script kept as base, the
// tick's times, adrenaline bar, engine cue and boost, its weapon lists, and hits without the game
// script's fallback.

#include <string>
#include <vector>

#include "PlayerWorld.h"
#include "actors/AIController.h"
#include "actors/WeaponArray.h"
#include "core/Exceptions.h"
#include "core/LogFile.h"
#include "game/Game.h"
#include "ossel/HostCalls.h"
#include "ossel/RegisterClasses.h"
#include "ossel/ValueArrays.h"
#include "platform/sound/XACT3StandIn.h"
#include "sound/ZelmSoundEngine.h"

namespace {

using playertest::PlayerWorld;

// Fixture for the player tests; it adds nothing to PlayerWorld.
class Players : public PlayerWorld {};

TEST_F(Players, StartWithTheirDefaultsAndListTheirMembersInOrder) {
    // Built directly with an empty script name, so the constructor's defaults are checked without
    // any script running.
    CPlayer player("");
    EXPECT_EQ(player.name, "player");
    EXPECT_FLOAT_EQ(player.boostSpeedMultiplier, 2.3f);
    EXPECT_EQ(player.GetTypeCode(), TYPE_ACTOR);
    EXPECT_FLOAT_EQ(player.adrenalineMax, 250.0f);
    EXPECT_FLOAT_EQ(player.torpedoAmmo, 30.0f);
    EXPECT_FLOAT_EQ(player.mineAmmo, 10.0f);
    EXPECT_FLOAT_EQ(player.mineAmmoMax, 20.0f);
    EXPECT_EQ(player.upgradeSlotsCount, 3);
    EXPECT_TRUE(player.boostEnabled && player.torpedoesEnabled && player.minesEnabled && player.adrenalineEnabled);
    EXPECT_FALSE(player.cameraRotatesWithPlayer);
    EXPECT_EQ(player.cameraHeading, 0.0f);
    ASSERT_NE(player.inventory, nullptr);
    // The inventory is created with the player and points back at it as its owner.
    EXPECT_EQ(player.inventory->owner, &player);

    // Every scripted member of the player, properties and methods mixed, in the order the
    // documentation lists them.
    const std::vector<std::string> members = {"cameraRotatesWithPlayer",
                                              "killsTotal",
                                              "burningShips",
                                              "napalmAcquired",
                                              "weaponMine",
                                              "weaponTorpedo",
                                              "mainWeapons",
                                              "sideWeapons",
                                              "mineWeapons",
                                              "torpedoWeapons",
                                              "playerIndex",
                                              "totalCollectibles",
                                              "adrenaline",
                                              "adrenalinePointer",
                                              "adrenalineMax",
                                              "adrenalineEnabled",
                                              "adrenalineInf",
                                              "soundEngine",
                                              "score",
                                              "chapterTime",
                                              "episodeTime",
                                              "episodeEndScore",
                                              "episodeScore",
                                              "chapterScore",
                                              "episodeCoins",
                                              "chapterCoins",
                                              "episodeCollectibles",
                                              "chapterCollectibles",
                                              "episodeDeaths",
                                              "chapterDeaths",
                                              "chapterKills",
                                              "episodeKills",
                                              "AddAdrenaline",
                                              "torpedoAmmo",
                                              "torpedoAmmoMax",
                                              "torpedoesEnabled",
                                              "mineAmmo",
                                              "mineAmmoMax",
                                              "minesEnabled",
                                              "ammoInf",
                                              "boostEnabled",
                                              "EnableBoost",
                                              "DisableBoost",
                                              "isSheltered",
                                              "SetWeaponMine",
                                              "SetWeaponTorpedo",
                                              "AddTorpedoWeapon",
                                              "RemoveTorpedoWeapon",
                                              "ChangeScript",
                                              "ForceScriptChange",
                                              "GetSquadMember",
                                              "IsSquadMember",
                                              "AddSquadMember",
                                              "GetSquadMemberCount",
                                              "RemoveAllSquadMembers",
                                              "RemoveSquadMember",
                                              "KillSquadMembers",
                                              "AddSquadCommand",
                                              "RemoveSquadCommand",
                                              "RemoveAllSquadCommands",
                                              "GetSquadCommandCount",
                                              "GetSquadCommandID",
                                              "GetSquadCommandName",
                                              "lastSquadType",
                                              "EnableController",
                                              "DisableController",
                                              "AddMainWeapon",
                                              "RemoveMainWeapon",
                                              "RemoveAllMainWeapons",
                                              "GetActiveWeaponIndex",
                                              "SetWeaponOnIndex",
                                              "lightWeaponSlotsCount",
                                              "mediumWeaponSlotsCount",
                                              "heavyWeaponSlotsCount",
                                              "upgradeSlotsCount",
                                              "shipName",
                                              "modelName",
                                              "AddShip",
                                              "GetShipsCount",
                                              "GetShip",
                                              "GetActiveShip",
                                              "GetPrevShip",
                                              "GetNextShip",
                                              "SetActiveShip",
                                              "ResetActiveShip",
                                              "ActivateNextShip",
                                              "ActivatePrevShip",
                                              "GetActiveShipIndex",
                                              "SaveCampaignData",
                                              "chaseCheckpointsCount",
                                              "hordePickupCount",
                                              "IncreaseScore",
                                              "ResetChapterStats",
                                              "ResetEpisodeStats"};
    const std::string& doc = ossel::CClassStatics<CPlayer>::documentation;
    // Member names are parsed from the class's generated documentation, split into properties and
    // methods. The total must match the list above, and each kind must equal OnlyThose's selection
    // from the list, so an added, dropped or reordered member fails.
    const std::vector<std::string> properties = playertest::MemberNames(doc, "prop");
    const std::vector<std::string> methods = playertest::MemberNames(doc, "method");
    EXPECT_EQ(properties.size() + methods.size(), members.size());
    EXPECT_EQ(properties, playertest::OnlyThose(members, properties));
    EXPECT_EQ(methods, playertest::OnlyThose(members, methods));

    const std::string& shipDoc = ossel::CClassStatics<CPlayerShip>::documentation;
    // For the ship, the properties come first and its methods are appended, giving one ordered
    // list to compare.
    std::vector<std::string> shipMembers = playertest::MemberNames(shipDoc, "prop");
    for (const std::string& name : playertest::MemberNames(shipDoc, "method")) shipMembers.push_back(name);
    EXPECT_EQ(shipMembers,
              (std::vector<std::string>{"enabled", "unlocked", "scriptFileName", "EquipWeapon", "EquipUpgrade",
                                        "UnequipWeapon", "UnequipUpgrade", "GetEquipedWeaponAtIndex",
                                        "GetEquipedUpgradeAtIndex", "RemoveAllItems"}));
}

TEST_F(Players, AScriptChangeLoadsTheLastFileAskedAndKeepsTheFirstScriptAsBase) {
    WriteScript("a.sc", "void Init() { seen = seen + \"a;\"; }\n");
    WriteScript("b.sc",
                "void Init() { seen = seen + \"b;\"; }\n"
                "void OnScriptChanged() { seen = seen + \"changed;\"; }\n"
                "void Tick() { ticks = ticks + 1; }\n");
    // The creation script is kept as base. It holds the only FirstOnly and the unload handler that
    // the later change must run.
    CPlayer* player = MakePlayer(
        "int FirstOnly() { seen = seen + \"first;\"; return 41; }\n"
        "void OnScriptUnload() { seen = seen + \"unload;\"; }\n");
    // Saved now, to show after the change that baseScript still points at this first script.
    ossel::CScript* first = player->GetScript();
    ClearSeen();

    player->ChangeScript("a.sc");
    // Two requests in a row: only the last one is served, and a.sc's Init never runs.
    player->ChangeScript("b.sc");
    // ChangeScript only records the pending file name. The swap waits for the next Tick.
    EXPECT_EQ(Seen(), "") << "nothing happens before the tick";
    player->Tick(0.1f);
    // The swap runs the old script's OnScriptUnload, then the new script's Init, then its
    // OnScriptChanged, in that order.
    EXPECT_EQ(Seen(), "unload;b;changed;");
    // One tick both served the change and ran the new script's Tick once.
    EXPECT_EQ(GameInt("ticks"), 1) << "the pass ran one actor tick";
    EXPECT_EQ(player->scriptFileName, "b.sc");
    EXPECT_TRUE(player->pendingScriptFileName.empty());
    EXPECT_EQ(player->baseScript, first);
    EXPECT_NE(player->GetScript(), first);

    // A function only the first script has is still found and called.
    EXPECT_TRUE(player->ScriptFuncExists("firstonly"));
    EXPECT_FALSE(player->ScriptFuncExists("Nowhere"));
    // A call made through the current script still reaches FirstOnly in the base script.
    EXPECT_TRUE(ossel::CallScriptFunction(player->GetScript(), "FirstOnly", ossel::NoArgs, true));
    EXPECT_EQ(Seen(), "first;");
}

TEST_F(Players, AChangeThatAsksAgainIsServedThreeTimesATickEachWithAnActorTick) {
    WriteScript("again.sc",
                "void OnScriptChanged() { seen = seen + \"again;\"; this.ChangeScript(\"again.sc\"); }\n"
                "void Tick() { ticks = ticks + 1; }\n");
    CPlayer* player = MakePlayer();
    ClearSeen();
    // OnScriptChanged asks for the same file each time it runs, so the requests never stop on
    // their own.
    player->ChangeScript("again.sc");
    player->Tick(0.1f);
    // One Tick serves at most three passes, and each pass runs an actor tick, giving three ticks.
    EXPECT_EQ(Seen(), "again;again;again;");
    EXPECT_EQ(GameInt("ticks"), 3);
    EXPECT_EQ(player->pendingScriptFileName, "again.sc") << "the fourth request waits for the next tick";

    // A forced change serves three passes as well, without actor ticks.
    player->ForceScriptChange();
    // Seen shows only what came since the last read, so three new passes ran here with no new
    // ticks.
    EXPECT_EQ(Seen(), "again;again;again;");
    EXPECT_EQ(GameInt("ticks"), 3);
}

TEST_F(Players, AnInitThatAsksForAnotherScriptGetsItAtCreation) {
    WriteScript("ship.sc", "void Init() { seen = seen + \"ship;\"; }\n");
    // The Init run at creation asks for "Ship.sc", and the change is served before MakePlayer
    // returns. scriptFileName keeps the name as it was asked, capital letter included.
    CPlayer* player = MakePlayer("void Init() { seen = seen + \"hero;\"; this.ChangeScript(\"Ship.sc\"); }\n");
    EXPECT_EQ(Seen(), "hero;ship;");
    EXPECT_EQ(player->scriptFileName, "Ship.sc");
}

// A change asked and forced from inside the current script (its Tick, or a function a native call runs):
// the old script runs on to its end with its own globals, and goes after that run.
TEST_F(Players, AScriptThatReplacesItselfRunsToItsEndFirst) {
    WriteScript("plain.sc", "void Init() { seen = seen + \"plain;\"; }\n");
    WriteScript("swap.sc",
                "CPlayer this;\n"
                "string mine = \"own\";\n"
                "void Tick() {\n"
                "  this.ChangeScript(\"plain.sc\"); this.ForceScriptChange();\n"
                "  seen = seen + \"tick went on \" + mine + \";\";\n"
                "}\n"
                "int Swap() {\n"
                "  this.ChangeScript(\"plain.sc\"); this.ForceScriptChange();\n"
                "  seen = seen + \"swap went on \" + mine + \";\"; return 3;\n"
                "}\n");
    CPlayer* player = MakePlayer();
    // The same swap is tried from the script's Tick and from a script function invoked through the
    // virtual machine.
    for (const bool inTick : {true, false}) {
        SCOPED_TRACE(inTick ? "Tick" : "Swap");
        player->ChangeScript("swap.sc");
        // swap.sc is forced in again on each pass, replacing plain.sc from the previous pass.
        player->ForceScriptChange();
        ClearSeen();
        if (inTick) {
            player->Tick(0.1f);
            // plain.sc's Init runs at the forced change, yet the rest of the old Tick still runs
            // afterwards and reads its own global.
            EXPECT_EQ(Seen(), "plain;tick went on own;");
        } else {
            std::int32_t result = 0;
            // Swap is invoked directly through the virtual machine. A result of 3 shows it
            // returned normally after replacing its own script.
            ossel::RInvoke(player->GetScript()->FindFunction("Swap"), player->GetScript(), ossel::GetVirtualMachine(),
                           &result);
            EXPECT_EQ(result, 3);
            EXPECT_EQ(Seen(), "plain;swap went on own;");
        }
        EXPECT_EQ(player->scriptFileName, "plain.sc");
    }
}

TEST_F(Players, AMissingScriptThrowsAndThePlayerIsStillFreedOnce) {
    CPlayer* player = MakePlayer();
    player->ChangeScript("missing.sc");
    try {
        // Forcing a change to a file that does not exist throws CRuntimeError, whose message names
        // the file.
        player->ForceScriptChange();
        ADD_FAILURE() << "no error";
    } catch (const CRuntimeError& error) {
        EXPECT_NE(std::string(error.what()).find("Nepodarilo sa naloadovat script missing.sc"), std::string::npos)
            << error.what();
    }
    // After the failure there is no current script, but the base script is kept.
    EXPECT_EQ(player->GetScript(), nullptr);
    EXPECT_NE(player->baseScript, nullptr);
    // The game lets it go at the teardown; the sanitizer sees any double free.
}

TEST_F(Players, TheTickCountsTimeFillsTheAdrenalineBarAndEndsBoostFading) {
    CPlayer* player = MakePlayer();
    // A pilot controller is attached. Its script's "pilot:..." entries in Seen show the calls the
    // player passes on to it.
    player->SetController(game->CreateController("pilot"));
    ClearSeen();
    // The pointer climbs toward the adrenaline value. From 0 it rises 10 per 0.1 s tick (10, 20)
    // and then stops at 25, the value itself.
    player->AddAdrenaline(25.0f);
    const float expected[] = {10.0f, 20.0f, 25.0f};
    for (float pointer : expected) {
        player->Tick(0.1f);
        EXPECT_FLOAT_EQ(player->adrenalinePointer, pointer);
    }
    // Both times added up the three 0.1 s ticks.
    EXPECT_NEAR(player->episodeTime, 0.3f, 1e-5f);
    EXPECT_NEAR(player->chapterTime, 0.3f, 1e-5f);
    // Lowered below zero, the pointer follows in one tick; raised, it stops at the maximum.
    player->AddAdrenaline(-100.0f);
    // 25 - 100 gives -75. AddAdrenaline does not clamp at zero.
    EXPECT_FLOAT_EQ(player->adrenaline, -75.0f);
    player->Tick(0.1f);
    EXPECT_FLOAT_EQ(player->adrenalinePointer, -75.0f);
    player->AddAdrenaline(1000.0f);
    // -75 + 1000 is clamped to adrenalineMax, 250.
    EXPECT_FLOAT_EQ(player->adrenaline, 250.0f);

    // A frozen player keeps its real speed through the tick.
    player->frozen = true;
    player->realSpeed = 1.5f;
    // Disabling boost clears boostEnabled, starts boostFading and tells the pilot script.
    player->DisableBoost();
    EXPECT_FALSE(player->boostEnabled);
    EXPECT_TRUE(player->boostFading);
    player->Tick(0.1f);
    EXPECT_TRUE(player->boostFading) << "still faster than top speed";
    player->realSpeed = 1.0f;
    // Once realSpeed is lowered to 1.0, the next tick ends the fading.
    player->Tick(0.1f);
    EXPECT_FALSE(player->boostFading);
    player->realSpeed = 1.5f;
    player->DisableBoost();
    // EnableBoost turns fading off at once, without waiting for a tick.
    player->EnableBoost();
    EXPECT_TRUE(player->boostEnabled);
    EXPECT_FALSE(player->boostFading);
    // Every Disable and Enable reached the pilot script, including the second Disable.
    EXPECT_EQ(Seen(), "pilot:disable;pilot:disable;pilot:enable;");
}

TEST_F(Players, MainWeaponsMountWhenAddedAndTheNextOneWhenTheMountedOneGoes) {
    CPlayer* player = MakePlayer();
    // The game script counts each weapon mount in "inits", and this is the count before any weapon
    // is added.
    const std::int32_t mounts = GameInt("inits");
    // The first weapon gets index 0 and is mounted at once, adding one mount.
    EXPECT_EQ(player->AddMainWeapon("gun"), 0);
    ASSERT_NE(player->weapon, nullptr);
    EXPECT_EQ(GameInt("inits"), mounts + 1);
    // Listed in another letter case: the old index, and nothing mounted.
    EXPECT_EQ(player->AddMainWeapon("GUN"), 0);
    EXPECT_EQ(GameInt("inits"), mounts + 1);
    EXPECT_EQ(player->GetActiveWeaponIndex(), 0);

    // The only weapon removed: mounted afresh, then the list is empty and the weapon stays.
    player->RemoveMainWeapon("Gun");
    EXPECT_EQ(GameInt("inits"), mounts + 2);
    ASSERT_NE(player->weapon, nullptr);
    EXPECT_EQ(player->weapon->gameClassName, "gun");
    // The list is empty, yet the weapon mounted during removal stays on the player.
    EXPECT_EQ(player->mainWeapons->Size(), 0);

    EXPECT_EQ(player->AddMainWeapon("cannon"), 0);
    // Each new weapon is mounted as it is added, so the mortar at index 1 replaces the cannon.
    EXPECT_EQ(player->AddMainWeapon("mortar"), 1);
    EXPECT_EQ(player->weapon->gameClassName, "mortar");
    // The mounted one goes: the next listed (wrapping) is mounted first.
    player->RemoveMainWeapon("mortar");
    EXPECT_EQ(player->weapon->gameClassName, "cannon");
    EXPECT_EQ(player->mainWeapons->strings, std::vector<std::string>{"cannon"});
    EXPECT_EQ(player->AddMainWeapon("gun"), 1);
    // Indices -1 and 2 lie outside the two-entry list and leave the gun mounted.
    for (std::int32_t index : {-1, 2}) {
        player->SetWeaponOnIndex(index);
        EXPECT_EQ(player->weapon->gameClassName, "gun") << index;
    }
    player->SetWeaponOnIndex(0);
    EXPECT_EQ(player->weapon->gameClassName, "cannon");
    EXPECT_EQ(player->GetActiveWeaponIndex(), 0);
    // Removing all weapons also unmounts the current one, and the active index becomes -1.
    player->RemoveAllMainWeapons();
    EXPECT_EQ(player->weapon, nullptr);
    EXPECT_EQ(player->mainWeapons->Size(), 0);
    EXPECT_EQ(player->GetActiveWeaponIndex(), -1);
}

TEST_F(Players, MineAndTorpedoWeaponsAreSetOnlyThroughThePlayersMethods) {
    // Steal tries to assign four members that only the player's own methods may set.
    CPlayer* player = MakePlayer(
        "void Steal() { this.weaponMine = this.weapon; this.weaponTorpedo = this.weapon; "
        "this.mainWeapons = this.sideWeapons; this.torpedoWeapons = NULL; }\n");
    player->SetWeapon("gun");
    player->SetWeaponMine("mine");
    ASSERT_NE(player->weaponMine, nullptr);
    CWeapon* mine = player->weaponMine;
    CUniqueStringArray* mainList = player->mainWeapons;
    CWeaponArray* torpedoes = player->torpedoWeapons;
    // The gun's count is noted to show that the refused assignments took no reference to it.
    const std::int32_t gunCount = player->weapon->GetRefCount();
    {
        CLogCapture log;
        // Each refused assignment logs the member's name.
        ossel::CallScriptFunction(player->GetScript(), "Steal", ossel::NoArgs, true);
        for (const char* name : {"weaponMine", "weaponTorpedo", "mainWeapons", "torpedoWeapons"})
            EXPECT_NE(log.Joined().find(name), std::string::npos) << name << log.Joined();
    }
    EXPECT_EQ(player->weaponMine, mine);
    // weaponTorpedo was null before Steal and stays null.
    EXPECT_EQ(player->weaponTorpedo, nullptr);
    EXPECT_EQ(player->mainWeapons, mainList);
    EXPECT_EQ(player->torpedoWeapons, torpedoes);
    EXPECT_EQ(player->weapon->GetRefCount(), gunCount);
    // An empty name clears the mine weapon.
    player->SetWeaponMine("");
    EXPECT_EQ(player->weaponMine, nullptr);

    // The first torpedo weapon added becomes the active one.
    CWeapon* small = player->AddTorpedoWeapon("torpedo");
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(player->weaponTorpedo, small);
    // Turned, it sits on the game's moved list until the next refile.
    game->RefileMovedObjects();
    // After the refile, the small torpedo has two references: the list's and the active one's.
    EXPECT_EQ(small->GetRefCount(), 2) << "the list's and the one in use";
    // Names are compared ignoring case. A duplicate name and an unknown class both return null and
    // leave the active weapon as it was.
    EXPECT_EQ(player->AddTorpedoWeapon("TORPEDO"), nullptr);
    EXPECT_EQ(player->AddTorpedoWeapon("nothing"), nullptr);
    EXPECT_EQ(player->weaponTorpedo, small);
    CWeapon* big = player->AddTorpedoWeapon("torpedoBig");
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(player->weaponTorpedo, big);
    game->RefileMovedObjects();
    // The big torpedo became active, so after the next refile the small one keeps only the list's
    // reference.
    EXPECT_EQ(small->GetRefCount(), 1);
    // Removing the active weapon by its lowercase name falls back to the remaining small torpedo.
    player->RemoveTorpedoWeapon("torpedobig");
    EXPECT_EQ(player->weaponTorpedo, small);
    // With the last torpedo weapon removed, none is active and the list is empty.
    player->RemoveTorpedoWeapon("torpedo");
    EXPECT_EQ(player->weaponTorpedo, nullptr);
    EXPECT_EQ(player->torpedoWeapons->Size(), 0);
}

// A script may name the lists that a player or an AI controller keeps inside itself, but deleting one is
// refused: its owner deletes it (a second time, or from the middle of the controller, before).
TEST_F(Players, ADeleteOfTheListsOtherObjectsOwnIsRefused) {
    // Registers a class script, so that CreateController("brain") returns a CAIController with
    // target lists to aim at.
    AddClassScript("_brain.sc",
                   "string GetCPPClassName() { return \"CAIController\"; }\n"
                   "string GetGameClassName() { return \"brain\"; }\n");
    // DeleteParts asks for deletion of the player's four lists, both of the controller's target
    // lists, the position vector and app itself.
    CPlayer* player = MakePlayer(
        "void DeleteParts(CAIController brain) {\n"
        "  app.DeleteObject(this.mainWeapons); app.DeleteObject(this.sideWeapons);\n"
        "  app.DeleteObject(this.mineWeapons); app.DeleteObject(this.torpedoWeapons);\n"
        "  app.DeleteObject(brain.mainTargets); app.DeleteObject(brain.idleTargets);\n"
        "  app.DeleteObject(this.position); app.DeleteObject(app);\n"
        "}\n");
    auto* brain = dynamic_cast<CAIController*>(game->CreateController("brain"));
    ASSERT_NE(brain, nullptr);
    player->SetController(brain);
    CLogCapture log;
    // The controller is passed to the script function as a CAIController argument.
    ASSERT_TRUE(ossel::CallScriptFunction(player->GetScript(), "DeleteParts",
                                          ossel::CArgsImpl1<CAIController*>(ossel::GetVirtualMachine(), brain), true));
    // Each of the five object types logs its own refusal.
    for (const char* type : {"CUniqueStringArray", "CWeaponArray", "CTargetArray", "CVector", "CApp"})
        EXPECT_NE(log.Joined().find(std::string("DeleteObject: the ") + type + " object is not the script's to delete"),
                  std::string::npos)
            << type << "\n"
            << log.Joined();
    // Still whole: they take entries, and their owners delete them once when they go.
    player->AddMainWeapon("gun");
    EXPECT_EQ(player->mainWeapons->strings, std::vector<std::string>{"gun"});
    EXPECT_NE(player->AddTorpedoWeapon("torpedo"), nullptr);
    player->SetController(nullptr);
}

TEST_F(Players, HitsAndDamageReachOnlyThePlayersOwnScriptsOnceInitialisedWhileItLives) {
    const std::string handlers =
        "void ProjectileHit(CProjectile p) { seen = seen + \"hit;\"; }\n"
        "void TakeDamage(float f) { seen = seen + \"damage;\"; if (f > 50.0) this.SetDead(); }\n";
    ClearSeen();
    // The damage a player's "Init" deals itself comes before the player is initialised.
    CPlayer* early = MakePlayer(handlers + "void Init() { this.TakeDamage(1.0); }\n");
    EXPECT_EQ(Seen(), "");
    early->TakeDamage(1.0f);
    EXPECT_EQ(Seen(), "damage;");
    // Made without running "Init", a player takes nothing until it has run it.
    CPlayer* model = MakePlayer(handlers);
    // A second player with the same script file, created directly and so without running Init,
    // held by the test.
    auto* fresh = Hold(new CPlayer(model->scriptFileName));
    fresh->ProjectileHit(nullptr);
    fresh->TakeDamage(10.0f);
    EXPECT_EQ(Seen(), "");
    // Only after CallInit does the player pass damage to its script.
    fresh->CallInit();
    fresh->TakeDamage(10.0f);
    EXPECT_EQ(Seen(), "damage;");

    // Once initialised, whether a script made it destroyable does not matter.
    CPlayer* player = MakePlayer(handlers);
    player->SetController(game->CreateController("pilot"));
    ClearSeen();
    // Turned off after initialisation, destroyable does not stop the handlers.
    player->destroyable = false;
    player->ProjectileHit(nullptr);
    player->TakeDamage(10.0f);
    // 60 is over 50, so the script's own handler calls SetDead, and the third TakeDamage reaches
    // nothing.
    player->TakeDamage(60.0f);
    player->TakeDamage(10.0f);
    EXPECT_EQ(Seen(), "hit;pilot:hit;damage;damage;") << "no game fallback, no destruction event, dead takes none";

    // A player script without the handlers is not served by the game script.
    CPlayer* plain = MakePlayer();
    ClearSeen();
    plain->ProjectileHit(nullptr);
    plain->TakeDamage(10.0f);
    EXPECT_EQ(Seen(), "");
}

TEST_F(Players, SwitchingTheControllerTellsItsScriptAndStopsTheShip) {
    CPlayer* player = MakePlayer();
    player->volant = 0.4f;
    // The wheel is centred even though no controller is attached yet.
    player->DisableController();
    EXPECT_EQ(player->volant, 0.0f) << "centred also without a controller";
    player->SetController(game->CreateController("pilot"));
    player->speedDesired = 1.0f;
    ClearSeen();
    // Through the actor's operation, as the game calls it.
    CActor* actor = player;
    // Called through a CActor pointer, this reaches the player's own handling, which also zeroes
    // speedDesired.
    actor->DisableController();
    EXPECT_FALSE(player->controller->enabled);
    EXPECT_EQ(player->speedDesired, 0.0f);
    actor->EnableController();
    EXPECT_TRUE(player->controller->enabled);
    // The pilot script was told of both switches, in order.
    EXPECT_EQ(Seen(), "pilot:off;pilot:on;");
}

// Fixture for the engine-sound tests. It starts the sound engine with a wait clock that the test
// drives, plus a settings file and a sound bank written to a temporary directory.
class PlayerEngine : public Players {
protected:
    void SetUp() override {
        Players::SetUp();
        xact_standin::Reset();
        // Reading the clock returns waitClock, and a wait of ms milliseconds advances waitClock
        // and the xact_standin clock by ms/1000 seconds. Waits therefore pass without real
        // sleeping.
        engine.SetWaitServices({[this] { return waitClock; },
                                [this](DWORD ms) {
                                    waitClock += ms / 1000.0;
                                    xact_standin::AdvanceClock(ms / 1000.0);
                                }});
        banks.Write("xactp1.xgs", "xgs 1\nchannels 2\nvariable SpeedOfSound 343.5\ncategory Sounds\n");
        // The bank holds one looping cue, Engine, with an RPM variable that the player's tick
        // sets.
        banks.Write("units.xsb", "xsb 1\ncue Engine Sounds loop release 0.5 var RPM 0\n");
        std::string dir = banks.Str();
        // Init and LoadSoundBank receive the directory with backslashes.
        std::replace(dir.begin(), dir.end(), '/', '\\');
        ASSERT_EQ(engine.Init(dir, "xactp1", nullptr, 0), 0);
        ASSERT_GE(engine.LoadSoundBank(dir, "units", nullptr, 0), 0);
    }
    void TearDown() override {
        // The cues hold the players: stopped before the game goes.
        for (CActor* actor : game->allActors) actor->StopAllAttachedSounds();
        // The engine is destroyed before xact_standin is reset and the base teardown runs.
        engine.Destroy();
        xact_standin::Reset();
        Players::TearDown();
    }
    float Rpm(CPlayer* player) {
        float value = -1.0f;
        // Reads the RPM variable of the player's engine cue by looking up its index first.
        engine.GetCueVariable(player->engineSound, engine.GetCueVariableIndex(player->engineSound, "RPM"), value);
        return value;
    }

    ZelmSoundEngine& engine = TheSoundEngine();
    skerrow::test::TempDir banks;
    double waitClock = 100.0;
};

TEST_F(PlayerEngine, TheEngineCueFollowsTheSpeedUnlessPausedOrFrozen) {
    CPlayer* player = MakePlayer();
    // soundEngine names the Engine cue of the units bank.
    player->soundEngine = "Units:Engine";
    app.paused = 1;
    player->Tick(0.01f);
    // No cue is attached while the app is paused, so engineSound stays -1.
    EXPECT_EQ(player->engineSound, -1) << "not attached while paused";
    app.paused = 0;
    player->speed = 2.3f;
    player->Tick(0.01f);
    ASSERT_GE(player->engineSound, 0);
    // Once attached, the cue's RPM tracks the player's speed, and it is updated again on every
    // tick.
    EXPECT_FLOAT_EQ(Rpm(player), 200.0f);
    player->speed = 0.5f;
    player->Tick(0.01f);
    EXPECT_FLOAT_EQ(Rpm(player), 50.0f);
    player->frozen = true;
    player->Tick(0.01f);
    // A frozen player sets RPM to 0 whatever its speed.
    EXPECT_FLOAT_EQ(Rpm(player), 0.0f);

    // A cue that cannot start is not tried again until the sounds are stopped.
    CPlayer* silent = MakePlayer();
    // A cue name starts once a frame.
    engine.ClearStartedCueNames();
    silent->soundEngine = "Units:Nothing";
    silent->Tick(0.01f);
    // -2 marks a cue that failed to start.
    EXPECT_EQ(silent->engineSound, -2);
    silent->soundEngine = "Units:Engine";
    silent->Tick(0.01f);
    // Even with a valid name, a failed cue is not tried again.
    EXPECT_EQ(silent->engineSound, -2);
    // Stopping the attached sounds clears the failure, so the next tick starts the cue.
    silent->StopAllAttachedSounds();
    silent->Tick(0.01f);
    EXPECT_GE(silent->engineSound, 0);
}

}  // namespace
