// Native members that raise script events. The events may end anything: the object whose event runs, the
// object whose member raised it, or whatever held that object last. Each raiser in the list below is driven
// as a script drives it, three times, its event ending each of those in turn; the member must go on to its end
// without reaching freed memory (the sanitizers watch) and the script that called it goes on after the call.
// A walk through every script class's member table calls each member on a fresh object and finds the ones
// that ask a script for a function: a member that does and is not listed fails, so a new raiser cannot slip
// in untested.

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "GoneWorld.h"
#include "actors/AIController.h"
#include "actors/GameObjects.h"
#include "core/Exceptions.h"
#include "core/LogFile.h"
#include "ossel/CPPExports.h"
#include "ossel/RegisterClasses.h"
#include "ossel/StringObject.h"
#include "ossel/Types.h"

namespace {

using gonetest::GoneWorld;

// A raiser and how a script makes it raise its event. The mission's globals: `r` (an actor that raises),
// `p` (a player), `held` (a list), `ai`, `w`, `ship`, `top`, `maker`, `sub` (menus), `modifierId`, and `variant`.
// Every event of the "ender" classes asks the mission's Ending(), which runs the row's step for the
// variant under way once: (a) ends the event's own object, (b) the object whose member raised it, (c) the
// holder of that object.
struct RaiserCase {
    const char* member;  // "Class.Member" as the class registers it
    const char* setup;   // readies the raiser, its holder and the object whose event runs
    bool leaveGame;      // `r` leaves the game after the setup: `held` is then its last holder (only for members
                         // that still answer an actor that has left the game; the others refuse it)
    const char* call;    // raises the event
    const char* endOwn;
    const char* endRaiser;
    const char* endHolder;
};

// An actor held by `held` as well as by the game; once it has left the game, by `held` alone.
constexpr const char* kHeldBoat =
    "r = game.CreateActor(\"enderboat\"); held = app.CreateActorArray(); held.AddItem(r);";
constexpr const char* kHeldHero =
    "p = CPlayer(game.CreateActor(\"enderhero\")); r = p; held = app.CreateActorArray(); held.AddItem(r);";
// A held player with a ship whose script is a file.
constexpr const char* kShipOwner =
    "p = CPlayer(game.CreateActor(\"enderhero\")); r = p; held = app.CreateActorArray(); held.AddItem(r);"
    " ship = app.CreatePlayerShip(); ship.scriptFileName = \"endership.sc\"; p.AddShip(ship);";
// A player in the game with a controller whose events end.
constexpr const char* kPiloted =
    "p = CPlayer(game.CreateActor(\"enderhero\")); r = p; p.SetController(game.CreateController(\"enderpilot\"));";
constexpr const char* kHeldSpawner =
    "r = game.CreateActor(\"enderspawner\"); held = app.CreateActorArray(); held.AddItem(r);";
// A boat steered by an AI whose attack slot holds an ender module: the boat holds the controller.
constexpr const char* kSteered =
    "r = game.CreateActor(\"boat\"); ai = CAIController(game.CreateController(\"brain\")); r.SetController(ai);"
    " ai.SetAIAttack(game.CreateAIModule(\"enderplan\"));";
// A menu with a submenu whose script is the ender menu's, made by a menu of its own.
constexpr const char* kMenus =
    "top = gui.CreateMenu(\"holder.sc\"); top.Init(); maker = top.CreateSubmenu(\"holder.sc\"); maker.Init();"
    " sub = maker.CreateSubmenu(\"ender.sc\"); sub.Init();";

const RaiserCase kRaisers[] = {
    // The new weapon's "OnSet", then the old one's "OnUnset".
    {"CActor.SetWeapon", kHeldBoat, false, "r.SetWeapon(\"endergun\");", "r.SetWeapon(\"\");", "held.Clear();",
     "app.ReleaseActorArray(held);"},
    // The old weapon is the ender one.
    {"CActor.SetWeapon", kHeldBoat, false, "how = 0; r.SetWeapon(\"endergun\"); how = variant; r.SetWeapon(\"gun\");",
     "r.SetWeapon(\"\");", "held.Clear();", "app.ReleaseActorArray(held);"},
    {"CActor.SetWeaponSecondary", kHeldBoat, false,
     "how = 0; r.SetWeaponSecondary(\"endergun\"); how = variant; r.SetWeaponSecondary(\"\");",
     "r.SetWeaponSecondary(\"gun\");", "held.Clear();", "app.ReleaseActorArray(held);"},
    {"CPlayer.SetWeaponMine", kHeldHero, false, "p.SetWeaponMine(\"endergun\");", "p.SetWeaponMine(\"\");",
     "held.Clear();", "app.ReleaseActorArray(held);"},
    // The replaced module's "OnDestroy" (its own end is the call's); the boat holds the controller.
    {"CAIController.SetAIAttack", kSteered, false, "ai.SetAIAttack(game.CreateAIModule(\"plan\"));",
     "ai.SetAIAttack(NULL);", "r.SetController(NULL);", "r.SetDead();"},
    {"CAIController.SetAIDefend", kSteered, false,
     "ai.SetAIDefend(game.CreateAIModule(\"enderplan\")); ai.SetAIDefend(NULL);", "ai.SetAIDefend(NULL);",
     "r.SetController(NULL);", "r.SetDead();"},
    // The submenu's "OnDelete"; the maker's holder is the menu that made it. A listed menu is ended by taking it
    // out of the application's list and deleting it.
    {"CGuiMenu.DeleteSubmenus", kMenus, false, "maker.DeleteSubmenus();", "app.RemoveMenu(sub); app.DeleteObject(sub);",
     "app.RemoveMenu(maker); app.DeleteObject(maker);", "app.RemoveMenu(top); app.DeleteObject(top);"},
    {"CGuiMenu.Delete", kMenus, false, "sub.Delete();", "app.RemoveMenu(sub); app.DeleteObject(sub);",
     "app.RemoveMenu(maker); app.DeleteObject(maker);", "app.RemoveMenu(top); app.DeleteObject(top);"},
    // The modifier's "OnDetach": the actor stays in the game, whose lists hold it.
    {"CActor.RemoveModifier", "r = game.CreateActor(\"boat\"); modifierId = r.AddModifier(\"endermod\");", false,
     "r.RemoveModifier(modifierId);", "r.RemoveAllModifiers();", "r.SetDead();", "r.SetDead();"},
    {"CActor.RemoveAllModifiers",
     "r = game.CreateActor(\"boat\"); r.AddModifier(\"endermod\"); r.AddModifier(\"armor\");", false,
     "r.RemoveAllModifiers();", "r.RemoveAllModifiers();", "r.SetDead();", "r.SetDead();"},
    // The replaced controller's "OnDestroy", and the player's controller events: an actor with a controller is
    // in the game (one that left it takes none), whose lists hold it.
    {"CActor.SetController", kPiloted, false, "r.SetController(NULL);", "r.SetController(NULL);", "r.SetDead();",
     "r.Remove();"},
    {"CPlayer.EnableController", kPiloted, false, "p.EnableController();", "p.SetController(NULL);", "p.SetDead();",
     "p.Remove();"},
    {"CPlayer.DisableController", kPiloted, false, "p.DisableController();", "p.SetController(NULL);", "p.SetDead();",
     "p.Remove();"},
    // A function of the object's own script, run by name.
    {"CScriptableClassWithScript.ScriptFunc", kHeldBoat, true, "r.ScriptFunc(\"Poke\");", "held.Clear();",
     "held.Clear();", "app.ReleaseActorArray(held);"},
    {"CPlayer.AddSquadCommand", kHeldHero, true, "p.AddSquadCommand(1, \"go\");", "held.Clear();", "held.Clear();",
     "app.ReleaseActorArray(held);"},
    {"CPlayer.RemoveSquadCommand", kHeldHero, true, "p.RemoveSquadCommand(1);", "held.Clear();", "held.Clear();",
     "app.ReleaseActorArray(held);"},
    {"CPlayer.RemoveAllSquadCommands", kHeldHero, true, "p.RemoveAllSquadCommands();", "held.Clear();", "held.Clear();",
     "app.ReleaseActorArray(held);"},
    {"CScriptableClassWithScript.ScriptFuncFloat", kHeldBoat, true, "float f = r.ScriptFuncFloat(\"PokeFloat\");",
     "held.Clear();", "held.Clear();", "app.ReleaseActorArray(held);"},
    {"CScriptableClassWithScript.ScriptFuncString", kHeldBoat, true, "string t = r.ScriptFuncString(\"PokeString\");",
     "held.Clear();", "held.Clear();", "app.ReleaseActorArray(held);"},
    // The object the function returns is the one it ended.
    {"CScriptableClassWithScript.ScriptFuncLNO", kHeldBoat, true,
     "CLocatedNamedObject o = r.ScriptFuncLNO(\"PokeLNO\"); if (o != NULL) o.name = \"back\";", "held.Clear();",
     "held.Clear();", "app.ReleaseActorArray(held);"},
    {"CGameClass.ScriptFuncInt", kHeldBoat, true, "int i = r.ScriptFuncInt(\"PokeInt\");", "held.Clear();",
     "held.Clear();", "app.ReleaseActorArray(held);"},
    {"CLocatedNamedObject.LoadModel", kHeldBoat, false, "r.LoadModel(\"none\");", "held.Clear();", "held.Clear();",
     "app.ReleaseActorArray(held);"},
    {"CActor.WakeUp", kHeldBoat, false, "r.WakeUp();", "held.Clear();", "held.Clear();",
     "app.ReleaseActorArray(held);"},
    {"CActor.AddImpulse", kHeldBoat, false, "r.AddImpulse(0.0, 0.0, 1.0, 0.0, 5.0, false);", "held.Clear();",
     "held.Clear();", "app.ReleaseActorArray(held);"},
    // The destruction's model asks its script to "PostLoadModel", then the animation and the sound follow.
    {"CActor.PlayDestruction", kHeldBoat, false, "r.PlayDestruction();", "held.Clear();", "held.Clear();",
     "app.ReleaseActorArray(held);"},
    {"CPlayer.RemoveAllSquadMembers", kHeldHero, true, "p.RemoveAllSquadMembers();", "held.Clear();", "held.Clear();",
     "app.ReleaseActorArray(held);"},
    // The player's script is replaced by the ship's: the old one's "OnScriptUnload".
    {"CPlayer.SetActiveShip", kShipOwner, false, "p.SetActiveShip(ship);", "held.Clear();", "held.Clear();",
     "app.ReleaseActorArray(held);"},
    {"CPlayer.ResetActiveShip", kShipOwner, false,
     "how = 0; p.SetActiveShip(ship); how = variant; p.ResetActiveShip();", "held.Clear();", "held.Clear();",
     "app.ReleaseActorArray(held);"},
    // A living actor hit or damaged: the game's lists hold it.
    {"CActor.ProjectileHit", "r = game.CreateActor(\"enderboat\");", false, "r.ProjectileHit(NULL);", "r.SetDead();",
     "r.Remove();", "r.SetDead();"},
    {"CActor.TakeDamage", "r = game.CreateActor(\"enderboat\");", false, "r.TakeDamage(1.0);", "r.SetDead();",
     "r.Remove();", "r.SetDead();"},
    // The weapon's "Fire": the weapon's holder is the actor, whose holder is the list.
    {"CWeapon.Fire", kHeldBoat, false,
     "how = 0; r.SetWeapon(\"endergun\"); w = r.weapon; how = variant; int shot = w.Fire(0.5);", "r.SetWeapon(\"\");",
     "r.SetWeapon(\"gun\");", "held.Clear();"},
    // A spawner's members run its own script's functions.
    {"CActorSpawner.Enable", kHeldSpawner, false, "CActorSpawner(r).Enable();", "held.Clear();", "held.Clear();",
     "app.ReleaseActorArray(held);"},
    {"CActorSpawner.AddSpawningPoint", kHeldSpawner, true, "CActorSpawner(r).AddSpawningPoint(\"a\");", "held.Clear();",
     "held.Clear();", "app.ReleaseActorArray(held);"},
    {"CActorSpawner.AddUnit", kHeldSpawner, true, "CActorSpawner(r).AddUnit(\"boat\", 1.0);", "held.Clear();",
     "held.Clear();", "app.ReleaseActorArray(held);"},
    {"CActorSpawner.ClearUnits", kHeldSpawner, true, "CActorSpawner(r).ClearUnits();", "held.Clear();", "held.Clear();",
     "app.ReleaseActorArray(held);"},
    {"CActorSpawner.ResetUnitsSpawnedCount", kHeldSpawner, true, "CActorSpawner(r).ResetUnitsSpawnedCount();",
     "held.Clear();", "held.Clear();", "app.ReleaseActorArray(held);"},
    {"CActorSpawner.RemoveAllSpawningPoints", kHeldSpawner, true, "CActorSpawner(r).RemoveAllSpawningPoints();",
     "held.Clear();", "held.Clear();", "app.ReleaseActorArray(held);"},
    {"CActorSpawner.KillAllUnits", kHeldSpawner, true, "CActorSpawner(r).KillAllUnits();", "held.Clear();",
     "held.Clear();", "app.ReleaseActorArray(held);"},
    {"CActorSpawner.SetSeed", kHeldSpawner, true, "CActorSpawner(r).SetSeed(3);", "held.Clear();", "held.Clear();",
     "app.ReleaseActorArray(held);"},
    // A menu's own script: its Init, and its functions run by name.
    {"CGuiMenu.Init", "top = gui.CreateMenu(\"holder.sc\"); top.Init(); maker = top.CreateSubmenu(\"ender.sc\");",
     false, "maker.Init();", "app.RemoveMenu(maker); app.DeleteObject(maker);",
     "app.RemoveMenu(maker); app.DeleteObject(maker);", "app.RemoveMenu(top); app.DeleteObject(top);"},
    {"CGuiMenu.ScriptFuncInt", kMenus, false, "int i = sub.ScriptFuncInt(\"PokeInt\");",
     "app.RemoveMenu(sub); app.DeleteObject(sub);", "app.RemoveMenu(sub); app.DeleteObject(sub);",
     "app.RemoveMenu(maker); app.DeleteObject(maker);"},
    {"CGuiMenu.ScriptFunc", kMenus, false, "int i = sub.ScriptFunc(\"PokeInt\");",
     "app.RemoveMenu(sub); app.DeleteObject(sub);", "app.RemoveMenu(sub); app.DeleteObject(sub);",
     "app.RemoveMenu(maker); app.DeleteObject(maker);"},
    {"CGuiMenu.ScriptFuncFloat", kMenus, false, "float f = sub.ScriptFuncFloat(\"PokeFloat\");",
     "app.RemoveMenu(sub); app.DeleteObject(sub);", "app.RemoveMenu(sub); app.DeleteObject(sub);",
     "app.RemoveMenu(maker); app.DeleteObject(maker);"},
    {"CGuiMenu.ScriptFuncString", kMenus, false, "string t = sub.ScriptFuncString(\"PokeString\");",
     "app.RemoveMenu(sub); app.DeleteObject(sub);", "app.RemoveMenu(sub); app.DeleteObject(sub);",
     "app.RemoveMenu(maker); app.DeleteObject(maker);"},
    {"CGuiMenu.ScriptFuncLNO", kMenus, false, "CLocatedNamedObject o = sub.ScriptFuncLNO(\"PokeLNO\");",
     "app.RemoveMenu(sub); app.DeleteObject(sub);", "app.RemoveMenu(sub); app.DeleteObject(sub);",
     "app.RemoveMenu(maker); app.DeleteObject(maker);"},
};

class ScriptEventRaisers : public GoneWorld, public ::testing::WithParamInterface<std::tuple<RaiserCase, int>> {
protected:
    void SetUp() override {
        GoneWorld::SetUp();
        const std::string ending = "void Ending() { game.MissionFunc(\"Ending\"); }\n";
        AddClassScript("_endergun.sc",
                       "string GetCPPClassName() { return \"CWeapon\"; }\n"
                       "string GetGameClassName() { return \"endergun\"; }\n" +
                           ending +
                           "void OnSet() { Ending(); }\nvoid OnUnset() { Ending(); }\n"
                           "int Fire(float a) { Ending(); return 0; }\n");
        AddClassScript("_endermod.sc",
                       "string GetCPPClassName() { return \"CModifier\"; }\n"
                       "string GetGameClassName() { return \"endermod\"; }\n" +
                           ending + "void OnDetach(CActor a) { Ending(); }\n");
        AddClassScript("_enderpilot.sc",
                       "string GetCPPClassName() { return \"CController\"; }\n"
                       "string GetGameClassName() { return \"enderpilot\"; }\n" +
                           ending +
                           "void OnDestroy() { Ending(); }\nvoid EnableController() { Ending(); }\n"
                           "void DisableController() { Ending(); }\n");
        AddClassScript("_enderplan.sc",
                       "string GetCPPClassName() { return \"CAIModule\"; }\n"
                       "string GetGameClassName() { return \"enderplan\"; }\n" +
                           ending + "void OnDestroy() { Ending(); }\n");
        // Functions of the object's own script, as ScriptFunc and its kin run them by name.
        const std::string pokes =
            "void Poke() { Ending(); }\nint PokeInt() { Ending(); return 1; }\n"
            "float PokeFloat() { Ending(); return 1.0; }\n"
            "string PokeString() { Ending(); return \"x\"; }\n";
        AddClassScript("_enderboat.sc",
                       "string GetCPPClassName() { return \"CActorSimple\"; }\n"
                       "string GetGameClassName() { return \"enderboat\"; }\nCActor this;\n" +
                           ending + pokes +
                           "CLocatedNamedObject PokeLNO() { Ending(); return this; }\n"
                           "void PostLoadModel() { Ending(); }\nvoid TakeDamage(float f) { Ending(); }\n"
                           "void WakeUpPhysics() { Ending(); }\nvoid ProjectileHit(CProjectile s) { Ending(); }\n");
        AddClassScript("_enderspawner.sc",
                       "string GetCPPClassName() { return \"CActorSpawner\"; }\n"
                       "string GetGameClassName() { return \"enderspawner\"; }\n" +
                           ending +
                           "void Enable() { Ending(); }\nvoid AddSpawningPoint(string s) { Ending(); }\n"
                           "void AddUnit(string u, float v) { Ending(); }\nvoid ClearUnits() { Ending(); }\n"
                           "void ResetUnitsSpawnedCount() { Ending(); }\nvoid RemoveAllSpawningPoints() { Ending(); }\n"
                           "void KillAllUnits() { Ending(); }\nvoid SetSeed(int s) { Ending(); }\n");
        AddClassScript("_enderhero.sc", playertest::HeroScript(ending + "void SquadCommandAdded() { Ending(); }\n"
                                                                        "void SquadCommandRemoved() { Ending(); }\n"
                                                                        "void OnScriptUnload() { Ending(); }\n",
                                                               "enderhero"));
        WriteScript("endership.sc", "CPlayer this;\n" + ending + "void OnScriptUnload() { Ending(); }\n");
        WriteScript("ender.sc", "CGuiMenu this;\n" + ending + pokes +
                                    "void OnDelete() { Ending(); }\nvoid Init() { Ending(); }\n"
                                    "CLocatedNamedObject PokeLNO() { Ending(); return NULL; }\n");
    }
    void TearDown() override {
        game->missionScript = nullptr;
        GoneWorld::TearDown();
    }

    void CompileRaiser(const RaiserCase& c) {
        CompileMission(
            std::string(
                "CApp app;\nCGuiCreator gui;\nZelmSoundEngine sound;\n"
                "CActor r;\nCPlayer p;\nCActorArray held;\nCAIController ai;\n"
                "CGuiMenu top;\nCGuiMenu maker;\nCGuiMenu sub;\nCWeapon w;\nCPlayerShip ship;\nint modifierId = 0;\n"
                "int how = 0;\nint ended = 0;\nint after = 0;\nint variant = 0;\n"
                "int Ending() { int h = how; how = 0;\n"
                "  if (h == 1) { ") +
            c.endOwn + " }\n  if (h == 2) { " + c.endRaiser + " }\n  if (h == 3) { " + c.endHolder +
            " }\n  if (h != 0) ended = ended + 1;\n  return 0;\n}\n"
            "void Setup() { " +
            c.setup + (c.leaveGame ? " r.SetDead();" : "") +
            " }\n"
            "void Call() { how = variant; " +
            c.call +
            " after = 1; }\n"
            "int Ended() { return ended; }\n"
            "void Cleanup() { app.ReleaseActorArray(held); }\n"
            "int After() { return after; }\n");
        if (mission) game->missionScript = mission.get();
    }

    int IntOf(const char* function) {
        ossel::Slot result = 0;
        EXPECT_EQ(Run(mission.get(), function, &result), "") << function;
        return static_cast<int>(result);
    }
};

TEST_P(ScriptEventRaisers, TheMemberGoesOnWithWhatTheEventLeft) {
    const auto& [c, variant] = GetParam();
    CLogCapture log;  // the refusals of what the ends leave are not the point here
    CompileRaiser(c);
    if (HasFatalFailure()) return;
    ASSERT_EQ(Run(mission.get(), "Setup"), "");
    if (c.leaveGame) {
        game->RemoveDeadActors();
        game->RefileMovedObjects();
    }
    mission->SetGlobalInt("variant", variant);
    EXPECT_EQ(Run(mission.get(), "Call"), "");
    // The event ran and ended what the variant names; the script went on after the call.
    EXPECT_EQ(IntOf("Ended"), 1);
    EXPECT_EQ(IntOf("After"), 1);
    for (int i = 0; i < 3; ++i) game->Tick(0.1f);
    EXPECT_EQ(Run(mission.get(), "Cleanup"), "");
}

std::string RaiserName(const ::testing::TestParamInfo<std::tuple<RaiserCase, int>>& info) {
    const auto& [c, variant] = info.param;
    std::string name = c.member;
    std::replace(name.begin(), name.end(), '.', '_');
    static const char* const kVariants[] = {"", "EndsItsOwnObject", "EndsTheRaiser", "EndsTheRaisersHolder"};
    return name + "_" + std::to_string(info.index / 3) + "_" + kVariants[variant];
}

INSTANTIATE_TEST_SUITE_P(Cases, ScriptEventRaisers,
                         ::testing::Combine(::testing::ValuesIn(kRaisers), ::testing::Values(1, 2, 3)), RaiserName);

// ---- the walk: every member that asks a script for a function is listed --------------------------------

// Members that ask a script for a function but whose event cannot end anything the member goes on with, and
// so have no row above: the reason stands beside each.
const std::map<std::string, const char*> kQuietRaisers = {};

class ScriptEventRaiserWalk : public GoneWorld {
protected:
    void SetUp() override {
        GoneWorld::SetUp();
        AddClassScript("_walkspawner.sc",
                       "string GetCPPClassName() { return \"CActorSpawner\"; }\n"
                       "string GetGameClassName() { return \"walkspawner\"; }\n");
        AddClassScript("_walkgun.sc",
                       "string GetCPPClassName() { return \"CWeapon\"; }\n"
                       "string GetGameClassName() { return \"walkgun\"; }\n");
        AddClassScript("_walkpilot.sc",
                       "string GetCPPClassName() { return \"CController\"; }\n"
                       "string GetGameClassName() { return \"walkpilot\"; }\n");
        AddClassScript("_walkbrain.sc",
                       "string GetCPPClassName() { return \"CAIController\"; }\n"
                       "string GetGameClassName() { return \"walkbrain\"; }\n");
        AddClassScript("_walkmod.sc",
                       "string GetCPPClassName() { return \"CModifier\"; }\n"
                       "string GetGameClassName() { return \"walkmod\"; }\n");
        WriteScript("walk.sc", "CGuiMenu this;\n");
    }

    // A fresh object of the class such as a script gets, with a class script; null for a class the walk
    // does not make.
    ossel::CObjectInterface* Fresh(const std::string& cls) {
        if (cls == "CActor" || cls == "CActorSimple" || cls == "CLocatedNamedObject" || cls == "CGameClass" ||
            cls == "CScriptableClassWithScript")
            return game->CreateActor("boat");
        if (cls == "CPlayer" || cls == "CActorWithInventory") return game->CreateActor("hero");
        if (cls == "CActorSpawner") return game->CreateActor("walkspawner");
        if (cls == "CWeapon") return game->CreateWeapon("walkgun");
        if (cls == "CController") return game->CreateController("walkpilot");
        if (cls == "CAIController" || cls == "CAIControllerFixed") return game->CreateController("brain");
        if (cls == "CAIModule") return game->CreateAIModule("plan");
        if (cls == "CProjectile" || cls == "CProjectileBasic") return game->CreateProjectile("pooled");
        if (cls == "CModifier") {
            CActor* boat = game->CreateActor("boat");
            return boat->GetModifier(boat->AddModifier("walkmod"));
        }
        if (cls == "CGuiMenu") return app.guiCreator->CreateMenu("walk.sc");
        return nullptr;
    }

    // Ends what the walk made that nothing holds (a controller, module, weapon or menu of its own).
    void EndFresh(ossel::ObjectSlot slot) {
        auto* object = dynamic_cast<CScriptableClass*>(ossel::SlotToObject(slot));
        if (!object) return;
        auto* counted = dynamic_cast<CGameClass*>(object);
        if (dynamic_cast<CActor*>(object) || dynamic_cast<CModifier*>(object)) return;  // the game's
        if (counted && counted->GetRefCount() > 0) return;
        if (auto* menu = dynamic_cast<CGuiMenu*>(object); menu && menu->Destroying()) return;
        try {
            app.DeleteObject(object);
        } catch (const std::exception&) {
            // an "OnDestroy" of its own that fails is the object's
        }
    }
};

TEST_F(ScriptEventRaiserWalk, EveryMemberThatAsksAScriptForAFunctionIsListed) {
    CLogCapture log;  // what the members say to arguments of nothing is not the point here
    std::set<std::string> listed;
    for (const RaiserCase& c : kRaisers) listed.insert(c.member);
    std::ostringstream unlisted;
    std::set<std::string> seen;
    const ossel::TScriptClassRow* rows = ossel::GetScriptClassRows();
    for (int i = 0; i < ossel::kScriptClassCount; ++i) {
        const ossel::TScriptClassRow& row = rows[i];
        for (ossel::interface_method* m : row.methods->Items()) {
            const std::string name = std::string(row.name) + "." + m->GetName();
            seen.insert(name);
            ossel::CObjectInterface* object = Fresh(row.name);
            if (!object) continue;
            const ossel::ObjectSlot slot = ossel::ObjectToSlot(object);
            std::vector<intptr_t> args;
            std::vector<ossel::CType*> types;
            if (const std::vector<ossel::CType*>* params = m->GetParamTypes()) {
                for (ossel::CType* type : *params) {
                    types.push_back(type);
                    if (type == ossel::CTypes::Float)
                        args.push_back(ossel::detail::FloatToSlot(1.0f));
                    else if (type == ossel::CTypes::String)
                        args.push_back(
                            ossel::ObjectToSlot(ossel::NewString(skerrow::test::SharedScriptMachine(), "x")));
                    else if (type == ossel::CTypes::Integer || type == ossel::CTypes::Boolean)
                        args.push_back(1);
                    else
                        args.push_back(0);  // NULL for an object
                }
            } else {
                types.push_back(ossel::CTypes::String);
                args.push_back(ossel::ObjectToSlot(ossel::NewString(skerrow::test::SharedScriptMachine(), "x")));
            }
            const std::uint64_t before = ossel::GetScriptCallStats().asked;
            intptr_t result = 0;
            try {
                m->Call(skerrow::test::SharedScriptMachine(), object, &result, static_cast<int>(args.size()),
                        args.data(), types.data());
            } catch (const std::exception&) {
                // a call the member refuses
            }
            const bool asked = ossel::GetScriptCallStats().asked != before;
            if (asked && !listed.count(name) && !kQuietRaisers.count(name)) unlisted << "  " << name << "\n";
            EndFresh(slot);
            TakeDeferredError();
        }
    }
    EXPECT_EQ(unlisted.str(), "") << "members that raise script events and are not listed:\n" << unlisted.str();
    std::ostringstream stale;
    for (const std::string& name : listed)
        if (!seen.count(name)) stale << "  " << name << "\n";
    for (const auto& [name, why] : kQuietRaisers)
        if (!seen.count(name)) stale << "  " << name << "\n";
    EXPECT_EQ(stale.str(), "") << "listed raisers that no class registers:\n" << stale.str();
}

}  // namespace
