// Scripts that still name an object after the engine freed it. Each case makes an object through the
// scripts, keeps it in four places (a global of the mission script, an element of its array, a game-script
// global written through a class script's fallback, and, where the free runs inside a script call, a local
// of that running call), lets the engine free it the way the game frees it, then uses every one of them:
// each use is the usual NULL-object script error and each comparison with NULL is true. A variable that
// kept the object's address would read freed memory instead; the sanitizers are the other half of the check.

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <utility>

#include "GoneWorld.h"
#include "actors/PlayerWorld.h"
#include "core/Exceptions.h"
#include "core/LogFile.h"
#include "gui/GuiCreator.h"
#include "gui/GuiFrame.h"
#include "gui/GuiHost.h"
#include "gui/GuiMenu.h"
#include "ossel/Exceptions.h"
#include "ossel/HostCalls.h"
#include "sound/ZelmSoundEngine.h"

namespace {

using gonetest::GoneWorld;

// A step of the engine's own, on the game the scripts run in.
using TNativeStep = std::function<void(CGame&)>;

struct GoneCase {
    const char* name;
    const char* type;   // the script type of every variable that keeps the object
    const char* setup;  // statements that leave the object in `it`
    const char* free;   // statements of the mission's Free(), which begin the object's end
    TNativeStep after;  // what the engine does after Free() to finish it (none: Free() ends it at once)
    const char* use;    // a statement using the object, `$` standing for the variable
};

// Every object is made through the scripts; `boat` and `hero` are made for each case before its setup.
const GoneCase kGoneCases[] = {
    // Actors however they go.
    {"SunkActor", "CActor", "it = game.CreateActor(\"boat\");", "it.SetDead();", [](CGame& game) { game.Tick(0.1f); },
     "$.SetPosition(1.0, 2.0);"},
    {"ActorRemovedAtTeardown", "CActor", "it = game.CreateActor(\"boat\");", "",
     [](CGame& game) { game.TearDownMission(); }, "float r = $.rotation;"},
    {"PickupTaken", "CActor",
     "hero.heightLayer = 6; game.SetPlayer(0, hero); it = game.CreateActor(\"gift\"); it.radius = 10.0;", "",
     [](CGame& game) {
         game.Tick(0.1f);
         game.Tick(0.1f);
     },
     "$.name = \"taken\";"},
    {"SpentShellWhoseMemoryTheNextShellTakes", "CProjectile", "it = game.CreateProjectile(\"pooled\");",
     "it.SetDead();",
     [](CGame& game) {
         game.RemoveDeadActors();
         game.CreateProjectile("pooled");
     },
     "int s = $.lifeStatus;"},
    {"ActorDeletedByApp", "CActor", "it = game.CreateActor(\"boat\");", "app.DeleteObject(it);",
     [](CGame& game) { game.Tick(0.1f); }, "$.teamID = 3;"},
    {"PositionOfAnActorThatWent", "CVector", "it = boat.position;", "boat.SetDead();",
     [](CGame& game) { game.Tick(0.1f); }, "float x = $.x;"},
    // Controllers.
    {"ControllerReplaced", "CController", "it = game.CreateController(\"pilot\"); boat.SetController(it);",
     "boat.SetController(game.CreateController(\"pilot\"));", nullptr, "$.Enable();"},
    {"ControllerOfASunkActor", "CController", "it = game.CreateController(\"pilot\"); boat.SetController(it);",
     "boat.SetDead();", [](CGame& game) { game.Tick(0.1f); }, "$.seeRange = 5.0;"},
    {"ControllerDeletedByApp", "CController", "it = game.CreateController(\"pilot\");", "app.DeleteObject(it);",
     nullptr, "$.Disable();"},
    // Weapons.
    {"WeaponReplacedBySetWeapon", "CWeapon", "boat.SetWeapon(\"gun\"); it = boat.weapon;",
     // Mounting turned the old one, and the list of moved objects holds it until the next refile.
     "boat.SetWeapon(\"cannon\");", [](CGame& game) { game.RefileMovedObjects(); }, "$.SetName(\"old\");"},
    // The AI of a sunk actor.
    {"AIModuleOfASunkActor", "CAIModule",
     "CAIController ai = CAIController(game.CreateController(\"brain\")); boat.SetController(ai);"
     " it = game.CreateAIModule(\"plan\"); ai.SetAIAttack(it);",
     "boat.SetDead();", [](CGame& game) { game.Tick(0.1f); }, "bool b = $.ScriptFuncExists(\"Go\");"},
    {"AITargetOfASunkActor", "CAITarget",
     "CAIController ai = CAIController(game.CreateController(\"brain\")); boat.SetController(ai);"
     " ai.AddMainTarget(hero, 0); it = ai.mainTargets.GetItem(0);",
     "boat.SetDead();", [](CGame& game) { game.Tick(0.1f); }, "CLocatedNamedObject t = $.GetTarget();"},
    // Modifiers.
    {"ModifierAfterRemoveModifier", "CModifier",
     "modifierId = boat.AddModifier(\"armor\"); it = boat.GetModifier(modifierId);", "boat.RemoveModifier(modifierId);",
     [](CGame& game) { game.Tick(0.1f); }, "int s = $.lifeStatus;"},
    // The player's things.
    {"InventoryItemRemoved", "CInventoryItem",
     "CInventory bag = hero.inventory; it = bag.GetWeapon(bag.AddItem(\"ItemWCannon\"));",
     "hero.inventory.RemoveAllItems();", nullptr, "$.cost = 5;"},
    {"InventoryOfAnEarlierMissionsPlayer", "CInventory", "it = hero.inventory;", "",
     [](CGame& game) { game.TearDownMission(); }, "int n = $.GetWeaponsCount();"},
    {"ShipOfAnEarlierMissionsPlayer", "CPlayerShip", "it = app.CreatePlayerShip(); hero.AddShip(it);", "",
     [](CGame& game) { game.TearDownMission(); }, "$.enabled = true;"},
    // Menus and GUI elements.
    {"MenuAfterDelete", "CGuiMenu", "it = gui.CreateMenu(\"gone.sc\"); it.Init();", "it.Delete();",
     [](CGame&) { UpdateGuiMenus(); }, "$.MoveFocus(1);"},
    {"ElementAfterRemove", "CGuiObject", "it = gui.CreateButton(); menu.AddChild(it);", "it.Remove();", nullptr,
     "$.SetPosition(0.5, 0.5);"},
    {"ElementAfterDeleteGuiObject", "CGuiObject", "it = gui.CreateButton(); menu.AddChild(it);",
     "it.DeleteGuiObject();", [](CGame&) { UpdateGuiMenus(); }, "$.hidden = true;"},
    // The application's delete of an element in a tree is refused (its menu holds it): see the app suite.
    // Sound and the application's arrays.
    {"CueCallbackAfterDeleteDestroyCallback", "CSoundCueDestroyCallback", "it = sound.CreateDestroyCallback();",
     "sound.DeleteDestroyCallback(it);", nullptr, "$.destroyed = 1;"},
    {"FloatArrayAfterRelease", "CFloatArray", "it = app.CreateFloatArray(); it.AddItem(1.5);",
     "app.ReleaseFloatArray(it);", nullptr, "$.AddItem(2.5);"},
    {"ActorArrayAfterRelease", "CActorArray", "it = app.CreateActorArray(); it.AddItem(boat);",
     "app.ReleaseActorArray(it);", nullptr, "int n = $.Size();"},
};

// The statement with `$` replaced by the variable.
std::string Replace(std::string text, const std::string& with) {
    for (std::size_t at = text.find('$'); at != std::string::npos; at = text.find('$', at + with.size()))
        text.replace(at, 1, with);
    return text;
}

// The game script of the actor world, plus the global the keeper writes and the game script's own uses of it.
std::string GoneGameScript(const GoneCase& c) {
    return std::string(actortest::kActorGameScript) + playertest::kPlayerGameScript + c.type +
           " kept;\n"
           "bool KeptIsNull() { return kept == NULL; }\n"
           "void UseKept() { " +
           Replace(c.use, "kept") + " }\n";
}

std::string GoneMissionScript(const GoneCase& c) {
    const std::string type = c.type;
    return "CApp app;\n"
           "CGuiCreator gui;\n"
           "ZelmSoundEngine sound;\n"
           "CActor boat;\n"
           "CPlayer hero;\n"
           "CActor keeper;\n"
           "CGuiMenu menu;\n"
           "int modifierId = 0;\n" +
           type + " it;\n" + type +
           "[2] list;\n"
           "void Setup() {\n"
           "  boat = game.CreateActor(\"boat\");\n"
           "  hero = CPlayer(game.CreateActor(\"hero\"));\n"
           "  keeper = game.CreateActor(\"keeper\");\n"
           "  menu = gui.CreateMenu(\"holder.sc\"); menu.Init();\n  " +
           c.setup +
           "\n  list[1] = it;\n"
           "  keeper.ScriptFunc(\"Keep\", it);\n"
           "}\n"
           "void Free() { " +
           c.free +
           " }\n"
           "void UseGlobal() { " +
           Replace(c.use, "it") +
           " }\n"
           "void UseElement() { " +
           Replace(c.use, "list[1]") +
           " }\n"
           "bool GlobalIsNull() { return it == NULL; }\n"
           "bool ElementIsNull() { return list[1] == NULL; }\n"
           "void LocalAcrossFree() { " +
           type + " local = it; Free(); " + Replace(c.use, "local") + " }\n";
}

class GoneObjects : public GoneWorld, public ::testing::WithParamInterface<GoneCase> {
protected:
    void SetUp() override {
        GoneWorld::SetUp();
        AddKeeper(GetParam().type);
        CompileMission(GoneMissionScript(GetParam()));
    }
    std::string GameScriptSource() const override { return GoneGameScript(GetParam()); }
};

TEST_P(GoneObjects, EveryVariableThatNamedItReadsAsNull) {
    const GoneCase& c = GetParam();
    if (HasFatalFailure()) return;
    ASSERT_EQ(Run(mission.get(), "Setup"), "");
    // While it lives every holder names it and every use runs.
    EXPECT_FALSE(Truth(mission.get(), "GlobalIsNull"));
    EXPECT_FALSE(Truth(mission.get(), "ElementIsNull"));
    EXPECT_FALSE(Truth(gameScript, "KeptIsNull"));

    if (c.after) {
        ASSERT_EQ(Run(mission.get(), "Free"), "");
        c.after(*game);
    } else {
        // The free runs inside the call that holds the object in a local, which it uses afterwards.
        const std::string error = Run(mission.get(), "LocalAcrossFree");
        EXPECT_NE(error.find("NULL object"), std::string::npos) << error;
    }

    EXPECT_TRUE(Truth(mission.get(), "GlobalIsNull"));
    EXPECT_TRUE(Truth(mission.get(), "ElementIsNull"));
    EXPECT_TRUE(Truth(gameScript, "KeptIsNull"));
    for (const auto& [script, use] : {std::pair{mission.get(), "UseGlobal"}, std::pair{mission.get(), "UseElement"},
                                      std::pair{gameScript, "UseKept"}}) {
        const std::string error = Run(script, use);
        EXPECT_NE(error.find("NULL object"), std::string::npos) << use << ": " << error;
    }
    // A new object of the kind is a new object, not the old variable's; it ends as the first did.
    ASSERT_EQ(Run(mission.get(), "Setup"), "");
    EXPECT_FALSE(Truth(mission.get(), "GlobalIsNull"));
    ASSERT_EQ(Run(mission.get(), "Free"), "");
    if (c.after) c.after(*game);
}

INSTANTIATE_TEST_SUITE_P(Cases, GoneObjects, ::testing::ValuesIn(kGoneCases),
                         [](const ::testing::TestParamInfo<GoneCase>& info) { return std::string(info.param.name); });

// The two vectors handed to "ContactCallback" live on the caller's stack: a global of another script that
// kept one reads as NULL once the call is over.
class ContactVectors : public GoneWorld {
protected:
    std::string GameScriptSource() const override {
        return std::string(actortest::kActorGameScript) + playertest::kPlayerGameScript +
               "CVector normal;\n"
               "bool KeptIsNull() { return got == NULL && normal == NULL; }\n"
               "void UseKept() { float x = got.x; }\n"
               "void UseNormal() { normal.y = 1.0; }\n";
    }
};

TEST_F(ContactVectors, AVectorKeptFromAContactReadsAsNullAfterTheCall) {
    AddClassScript("_feeler.sc",
                   "string GetCPPClassName() { return \"CActorSimple\"; }\n"
                   "string GetGameClassName() { return \"feeler\"; }\n"
                   "void ContactCallback(CActor o, CVector p, CVector n, float d) { got = p; normal = n; }\n");
    CActor* feeler = game->CreateActor("feeler");
    CActor* other = game->CreateActor("feeler");
    ASSERT_NE(feeler, nullptr);
    feeler->CallContactCallback({1, 2, 3}, other, {0, 1, 0}, 0.5f);
    EXPECT_TRUE(Truth(gameScript, "KeptIsNull"));
    for (const char* use : {"UseKept", "UseNormal"}) {
        const std::string error = Run(gameScript, use);
        EXPECT_NE(error.find("NULL object"), std::string::npos) << use << ": " << error;
    }
}

// A second delete or release of what a script already ended: the argument arrives as NULL, so the member
// never touches the freed object; a member called on it is the NULL-object error.
struct SecondEndCase {
    const char* name;
    const char* type;
    const char* make;  // leaves the object in `it`
    const char* end;   // ends it; run twice
    // What the second end gives today: the NULL-object error of a member called on the gone object, or
    // nothing when the member takes the gone object as a NULL argument and returns without a report (the
    // refusal report of those members belongs to the delete routes).
    const char* refusal;
};

const SecondEndCase kSecondEnds[] = {
    {"SameControllerDeletedTwice", "CController", "it = game.CreateController(\"pilot\");", "app.DeleteObject(it);",
     nullptr},
    {"RemoveOnAnElement", "CGuiObject", "it = gui.CreateButton(); menu.AddChild(it);", "it.Remove();", "NULL object"},
    {"RemovedMenuDeleted", "CGuiMenu", "it = gui.CreateMenu(\"twice.sc\"); it.Init(); app.RemoveMenu(it);",
     "app.DeleteObject(it);", nullptr},
    {"DeletedMenuDeletedAfterTheFrameEnd", "CGuiMenu", "it = gui.CreateMenu(\"twice.sc\"); it.Init();",
     "it.Delete(); gui.CreateMenu(\"twice.sc\").Init();", "NULL object"},
    {"DeleteDestroyCallback", "CSoundCueDestroyCallback", "it = sound.CreateDestroyCallback();",
     "sound.DeleteDestroyCallback(it);", nullptr},
    {"ReleaseFloatArray", "CFloatArray", "it = app.CreateFloatArray();", "app.ReleaseFloatArray(it);", nullptr},
    {"ReleaseActorArray", "CActorArray", "it = app.CreateActorArray(); it.AddItem(boat);", "app.ReleaseActorArray(it);",
     nullptr},
};

class SecondEnds : public GoneWorld, public ::testing::WithParamInterface<SecondEndCase> {};

TEST_P(SecondEnds, NeverReachTheFreedObject) {
    const SecondEndCase& c = GetParam();
    CompileMission("CApp app;\nCGuiCreator gui;\nZelmSoundEngine sound;\nCActor boat;\nCGuiMenu menu;\n" +
                   std::string(c.type) +
                   " it;\n"
                   "void Make() {\n"
                   "  boat = game.CreateActor(\"boat\");\n"
                   "  menu = gui.CreateMenu(\"holder.sc\"); menu.Init();\n  " +
                   c.make +
                   "\n}\n"
                   "void End() { " +
                   c.end + " }\n");
    if (HasFatalFailure()) return;
    ASSERT_EQ(Run(mission.get(), "Make"), "");
    ASSERT_EQ(Run(mission.get(), "End"), "");
    // Menus that were deleted go at the frame end.
    UpdateGuiMenus();
    const std::string error = Run(mission.get(), "End");
    UpdateGuiMenus();
    if (c.refusal)
        EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
    else
        EXPECT_EQ(error, "");
}

INSTANTIATE_TEST_SUITE_P(Cases, SecondEnds, ::testing::ValuesIn(kSecondEnds),
                         [](const ::testing::TestParamInfo<SecondEndCase>& info) {
                             return std::string(info.param.name);
                         });

// The ends that reach the scripts of an object while something else is being taken apart: a failed
// "OnDestroy" or "OnDetach" inside a destructor or a pass, an actor that left the game while a script holds
// it, and scripts that hand a dying object to a list.
class EndingObjects : public GoneWorld {
protected:
    void SetUp() override {
        GoneWorld::SetUp();
        // A boat whose "OnDestroy" fails, and one that lists itself from its "OnDestroy".
        AddClassScript("_failing.sc",
                       "string GetCPPClassName() { return \"CActorSimple\"; }\n"
                       "string GetGameClassName() { return \"failing\"; }\n"
                       "CActor nobody;\n"
                       "void OnDestroy() { seen = seen + \"fail;\"; nobody.name = \"x\"; }\n");
        AddClassScript("_lister.sc",
                       "string GetCPPClassName() { return \"CActorSimple\"; }\n"
                       "string GetGameClassName() { return \"lister\"; }\n"
                       "CActor this;\n"
                       "CActorArray list;\n"
                       "void ListIn(CActorArray a) { list = a; }\n"
                       "void OnDestroy() { list.AddItem(this); }\n");
        AddClassScript("_clinger.sc",
                       "string GetCPPClassName() { return \"CActorSimple\"; }\n"
                       "string GetGameClassName() { return \"clinger\"; }\n"
                       "CActor this;\n"
                       "void OnDestroy() { this.AddRef(); }\n");
        AddClassScript("_sticky.sc",
                       "string GetCPPClassName() { return \"CModifier\"; }\n"
                       "string GetGameClassName() { return \"sticky\"; }\n"
                       "CActor nobody;\n"
                       "void OnDetach(CActor a) { seen = seen + \"detach;\"; nobody.name = \"x\"; }\n");
        // Weapons whose "OnSet" or "OnUnset" fails, and a plain one.
        const std::pair<const char*, const char*> weapons[] = {
            {"badset", "void OnSet() { seen = seen + \"set;\"; nobody.name = \"x\"; }\n"},
            {"badunset", "void OnUnset() { seen = seen + \"unset;\"; nobody.name = \"x\"; }\n"},
            {"gun", ""},
        };
        for (const auto& [weapon, events] : weapons)
            AddClassScript(std::string("_") + weapon + ".sc",
                           std::string("string GetCPPClassName() { return \"CWeapon\"; }\n"
                                       "string GetGameClassName() { return \"") +
                               weapon + "\"; }\nCActor nobody;\n" + events);
    }

    // `it` and `boat` are the mission's; Before() runs first, then the test's own steps.
    void CompileEndingMission(const std::string& before, const std::string& use = "",
                              const std::string& check = "true") {
        CompileMission(
            "CApp app;\nCGuiCreator gui;\nZelmSoundEngine sound;\nCActor boat;\nCActor it;\n"
            "CActorArray arr;\nint modifierId = 0;\n"
            "void Never(CActor a) {}\n"
            "void Before() { boat = game.CreateActor(\"boat\"); " +
            before +
            " }\n"
            "void Use() { " +
            use +
            " }\n"
            "void Let() { it.Release(); }\n"
            "bool ItIsNull() { return it == NULL; }\n"
            "bool Check() { return " +
            check + "; }\n");
    }

    // A tick that ends in a script error: its text, or "" when it ended well.
    std::string FailedTick() {
        try {
            game->Tick(0.1f);
        } catch (const ossel::CScriptException& error) {
            return error.message.empty() ? std::string("error") : error.message;
        }
        return "";
    }
};

// A failed "OnDestroy" whose release runs where no error may leave: the pass finishes, the object goes, and
// the error ends the tick (as every script error of the tick ends the main loop), once.
struct FailedEndCase {
    const char* name;
    const char* before;  // leaves the failing boat in `it`
    int ticks;           // ticks that run clean before the one in which it goes
    const char* use;     // then, before the failing tick
};

const FailedEndCase kFailedEnds[] = {
    // The boat is an AI's target: the record holding it goes in the controller's destructor, which runs in
    // the destructor of the sunk owner's controller.
    {"ReleasedInADestructor",
     "it = game.CreateActor(\"failing\"); CAIController ai = CAIController(game.CreateController(\"brain\"));"
     " boat.SetController(ai); ai.AddMainTarget(it, 0); it.SetDead();",
     1, "boat.SetDead();"},
    // Two such boats go in one removal of the dead: both go, the error leaves once.
    {"TwoReleasedInOnePass",
     "it = game.CreateActor(\"failing\"); CActor other = game.CreateActor(\"failing\"); it.SetDead(); other.SetDead();",
     0, ""},
    // Its modifiers' "OnDetach" fails too, in the actor's destructor.
    {"FailingModifiersInTheDestructor",
     "it = game.CreateActor(\"failing\"); it.AddModifier(\"sticky\"); it.AddModifier(\"sticky\"); it.SetDead();", 0,
     ""},
    // Its weapons' "OnUnset" fails too, in the removal of the dead.
    {"FailingWeaponsInTheRemovalOfTheDead",
     "it = game.CreateActor(\"failing\"); it.SetWeapon(\"badunset\"); it.SetWeaponSecondary(\"badunset\");"
     " it.SetDead();",
     0, ""},
};

class FailedEnds : public EndingObjects, public ::testing::WithParamInterface<FailedEndCase> {};

TEST_P(FailedEnds, TheErrorLeavesTheTickOnceAndNothingStays) {
    const FailedEndCase& c = GetParam();
    CompileEndingMission(c.before, c.use);
    if (HasFatalFailure()) return;
    ASSERT_EQ(Run(mission.get(), "Before"), "");
    for (int i = 0; i < c.ticks; ++i) ASSERT_EQ(FailedTick(), "");
    EXPECT_FALSE(Truth(mission.get(), "ItIsNull"));
    ASSERT_EQ(Run(mission.get(), "Use"), "");
    const std::string error = FailedTick();
    EXPECT_NE(error.find("NULL object"), std::string::npos) << error;
    EXPECT_NE(GameString("seen").find("fail;"), std::string::npos);
    EXPECT_TRUE(Truth(mission.get(), "ItIsNull"));
    EXPECT_TRUE(game->deadActors.empty());
    // The error was handed on once; the next tick has nothing to report.
    EXPECT_EQ(FailedTick(), "");
    EXPECT_FALSE(HasDeferredError());
}

INSTANTIATE_TEST_SUITE_P(Cases, FailedEnds, ::testing::ValuesIn(kFailedEnds),
                         [](const ::testing::TestParamInfo<FailedEndCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(EndingObjects, AScriptsReleaseLearnsOfTheFailedOnDestroyAtOnce) {
    CompileEndingMission("it = game.CreateActor(\"failing\"); it.AddRef(); it.SetDead();");
    ASSERT_EQ(Run(mission.get(), "Before"), "");
    ASSERT_EQ(FailedTick(), "");
    const std::string error = Run(mission.get(), "Let");
    EXPECT_NE(error.find("NULL object"), std::string::npos) << error;
    EXPECT_TRUE(Truth(mission.get(), "ItIsNull"));
    EXPECT_FALSE(HasDeferredError());
}

// A weapon whose "OnUnset" failed stays mounted, and each later unmount runs its "OnUnset" again: another
// SetWeapon, then the removal of the dead, whose error ends the tick.
TEST_F(EndingObjects, AWeaponWhoseOnUnsetFailedGetsItAgainAtItsNextUnmount) {
    CompileEndingMission("boat.SetWeapon(\"badunset\");", "boat.SetWeapon(\"gun\");");
    if (HasFatalFailure()) return;
    ASSERT_EQ(Run(mission.get(), "Before"), "");
    const auto unsets = [this] {
        const std::string seen = GameString("seen");
        int count = 0;
        for (std::size_t at = seen.find("unset;"); at != std::string::npos; at = seen.find("unset;", at + 1)) ++count;
        return count;
    };
    for (int round = 1; round <= 2; ++round) {
        const std::string error = Run(mission.get(), "Use");
        EXPECT_NE(error.find("NULL object"), std::string::npos) << round << ": " << error;
        EXPECT_EQ(unsets(), round);
    }
    auto* boat = dynamic_cast<CActor*>(ossel::SlotToObject(mission->GetGlobal("boat")));
    ASSERT_NE(boat, nullptr);
    EXPECT_EQ(boat->weapon != nullptr ? boat->weapon->gameClassName : "", "badunset");
    boat->SetDead();
    const std::string error = FailedTick();
    EXPECT_NE(error.find("NULL object"), std::string::npos) << error;
    EXPECT_EQ(unsets(), 3);
    EXPECT_FALSE(HasDeferredError());
}

TEST_F(EndingObjects, ATickScriptErrorGivesTheTicksHoldBack) {
    CActor* faulty = ScriptedActor("faulty", "CActor nobody;\nvoid Tick() { nobody.speed = 1.0; }\n");
    ASSERT_NE(faulty, nullptr);
    game->RefileMovedObjects();
    const std::int32_t held = faulty->GetRefCount();
    EXPECT_NE(FailedTick().find("NULL object"), std::string::npos);
    EXPECT_EQ(faulty->GetRefCount(), held);
}

// A failed weapon event or "OnDetach" under a script's own call ends that script at once, as every script
// error does: nothing after the call runs, and nothing waits for the end of the tick.
struct CallerErrorCase {
    const char* name;
    const char* before;  // readies `boat`
    const char* call;    // fails in an event it runs
    const char* check;   // true after the failed call
};

const CallerErrorCase kCallerErrors[] = {
    {"OnSetUnderSetWeapon", "", "boat.SetWeapon(\"badset\");", "boat.weapon != NULL"},
    // The weapon whose "OnUnset" failed stays mounted; the new one is never mounted and goes.
    {"OnUnsetUnderSetWeapon", "boat.SetWeapon(\"badunset\");", "boat.SetWeapon(\"gun\");",
     "boat.weapon != NULL && boat.weapon.gameClassName == \"badunset\""},
    {"OnUnsetUnderAnEmptySetWeapon", "boat.SetWeaponSecondary(\"badunset\");", "boat.SetWeaponSecondary(\"\");",
     "boat.weaponSecondary != NULL"},
    {"OnDetachUnderRemoveModifier", "modifierId = boat.AddModifier(\"sticky\");", "boat.RemoveModifier(modifierId);",
     "boat.GetModifier(modifierId) == NULL"},
    // The modifier whose "OnDetach" failed has left; the rest stay, and the pass is over: modifiers join again.
    {"OnDetachUnderRemoveAllModifiers", "boat.AddModifier(\"sticky\"); boat.AddModifier(\"armor\");",
     "boat.RemoveAllModifiers();",
     "boat.GetModifierByName(\"sticky\") == NULL && boat.GetModifierByName(\"armor\") != NULL &&"
     " boat.AddModifier(\"armor\") >= 0"},
};

class CallerErrors : public EndingObjects, public ::testing::WithParamInterface<CallerErrorCase> {
protected:
    // The teardown takes the boat apart with whatever failing weapon it kept: that error has no caller.
    void TearDown() override {
        EndingObjects::TearDown();
        TakeDeferredError();
    }
};

TEST_P(CallerErrors, TheCallingScriptEndsAtOnce) {
    const CallerErrorCase& c = GetParam();
    CompileEndingMission(c.before, std::string(c.call) + " seen = seen + \"after;\";", c.check);
    if (HasFatalFailure()) return;
    ASSERT_EQ(Run(mission.get(), "Before"), "");
    const std::string error = Run(mission.get(), "Use");
    EXPECT_NE(error.find("NULL object"), std::string::npos) << error;
    EXPECT_EQ(GameString("seen").find("after;"), std::string::npos) << GameString("seen");
    EXPECT_FALSE(HasDeferredError());
    EXPECT_TRUE(Truth(mission.get(), "Check"));
    EXPECT_EQ(FailedTick(), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, CallerErrors, ::testing::ValuesIn(kCallerErrors),
                         [](const ::testing::TestParamInfo<CallerErrorCase>& info) {
                             return std::string(info.param.name);
                         });

// An actor that left the game while a script still holds it (its AddRef), taken out by the removal of the
// dead or by the mission's teardown (a script that keeps it past a mission load), joins nothing: whatever
// the script does with it, its Release frees it, with whatever it was given. `boat` is a fresh actor of the
// game it is offered to.
struct LeftGameCase {
    const char* name;
    const char* before;   // run before it leaves, `it` the held actor, `boat` an actor beside it
    const char* use;      // run after it
    const char* refused;  // the member named by the refusal, or null
};

const LeftGameCase kLeftGame[] = {
    {"AddedToTheGame", "", "game.AddActor(it);", "AddActor"},
    {"GivenAController", "",
     "CController c = game.CreateController(\"pilot\"); it.SetController(c);"
     " if (it.GetController() != c) app.DeleteObject(c);",
     "SetController"},
    {"ControllerAimedAtItself", "",
     "CAIController ai = CAIController(game.CreateController(\"brain\")); it.SetController(ai);"
     " ai.AddMainTarget(it, 0); if (it.GetController() != CController(ai)) app.DeleteObject(ai);",
     "SetController"},
    {"AimedAtByAnAI", "",
     "CAIController ai = CAIController(game.CreateController(\"brain\")); boat.SetController(ai);"
     " ai.AddMainTarget(it, 0);",
     "AddMainTarget"},
    {"Rider", "", "it.AttachTo(boat, \"\");", "AttachTo"},
    {"Ridden", "", "boat.AttachTo(it, \"\");", "AttachTo"},
    // Past the tick of its death: the revival changes nothing, and refuses nothing.
    {"Revived", "", "it.Revive();", nullptr},
    {"ItsOwnTimer", "", "it.CreateTimer(1.0, \"Never\", boat);", "CreateTimer"},
    {"TimerArgument", "", "game.CreateTimer(1.0, \"Never\", it);", "CreateTimer - 2. parameter"},
    {"Modifier", "", "it.AddModifier(\"armor\");", "AddModifier"},
    // Moved, it is filed in no cell of the game's grid, whose reference would keep it past its release.
    {"Moved", "", "it.SetPosition(boat.position.x + 10.0, boat.position.y);", nullptr},
    // A rider's timer holds its parent: the rider leaves with the parent, and its timers with it.
    {"RiderWithATimerOnItsParent", "boat.AttachTo(it, \"\"); boat.CreateTimer(5.0, \"Never\", it);", "", nullptr},
};

// How the held actor leaves the game: by the removal of the dead, or by the mission's teardown.
enum class ELeaving { RemovalOfTheDead, MissionTeardown };

class LeftGame : public EndingObjects, public ::testing::WithParamInterface<std::tuple<LeftGameCase, ELeaving>> {};

TEST_P(LeftGame, JoinsNothingAndGoesWithTheScriptsRelease) {
    const auto& [c, leaving] = GetParam();
    const bool teardown = leaving == ELeaving::MissionTeardown;
    CompileEndingMission(
        std::string("it = game.CreateActor(\"boat\"); it.AddRef(); ") + c.before + (teardown ? "" : " it.SetDead();"),
        std::string("boat = game.CreateActor(\"boat\"); ") + c.use, "it.IsDestroyable()");
    if (HasFatalFailure()) return;
    ASSERT_EQ(Run(mission.get(), "Before"), "");
    if (teardown) {
        game->TearDownMission();
        // The next mission's level.
        game->SetLevelSize(10000, 10000);
    } else {
        game->Tick(0.1f);
        game->RefileMovedObjects();
    }
    ASSERT_FALSE(Truth(mission.get(), "ItIsNull"));
    // The removal of the dead takes the flag; a mission's end leaves it as it was.
    EXPECT_EQ(Truth(mission.get(), "Check"), teardown);
    {
        CLogCapture log;
        ASSERT_EQ(Run(mission.get(), "Use"), "");
        if (c.refused) {
            EXPECT_NE(log.Joined().find(c.refused), std::string::npos) << log.Joined();
            EXPECT_NE(log.Joined().find("has left the game"), std::string::npos) << log.Joined();
        }
    }
    ASSERT_EQ(Run(mission.get(), "Let"), "");
    game->Tick(0.1f);
    game->RefileMovedObjects();
    EXPECT_TRUE(Truth(mission.get(), "ItIsNull"));
}

INSTANTIATE_TEST_SUITE_P(Cases, LeftGame,
                         ::testing::Combine(::testing::ValuesIn(kLeftGame),
                                            ::testing::Values(ELeaving::RemovalOfTheDead, ELeaving::MissionTeardown)),
                         [](const ::testing::TestParamInfo<LeftGame::ParamType>& info) {
                             const bool teardown = std::get<1>(info.param) == ELeaving::MissionTeardown;
                             return std::string(std::get<0>(info.param).name) +
                                    (teardown ? "AfterTheTeardown" : "AfterItSank");
                         });

// The mission's teardown takes its actors out of the game's lists at once. A script that their end runs (a
// modifier's "OnDetach") or that keeps one past the teardown and asks to take it out of a list, or to put
// it back, is refused since the actor has left the game: it neither finds the actor missing from a list
// nor enters it into the next mission's, and the actor keeps the flags it had.
TEST_F(EndingObjects, AnActorThatLeftWithItsMissionChangesNoListOfTheGame) {
    AddClassScript("_flagger.sc",
                   "string GetCPPClassName() { return \"CModifier\"; }\n"
                   "string GetGameClassName() { return \"flagger\"; }\n"
                   "void OnDetach(CActor a) { a.SetTickable(false); a.SetDestroyable(false); }\n");
    CompileEndingMission("it = game.CreateActor(\"boat\"); it.AddRef(); it.AddModifier(\"flagger\");",
                         "it.SetTickable(false); it.SetDestroyable(false); it.SetTickable(true);",
                         "it.IsDestroyable()");
    ASSERT_EQ(Run(mission.get(), "Before"), "");
    {
        CLogCapture log;
        game->TearDownMission();
        ASSERT_EQ(Run(mission.get(), "Use"), "");
        EXPECT_EQ(log.Joined().find("but not in the"), std::string::npos) << log.Joined();
        EXPECT_NE(log.Joined().find("SetTickable: "), std::string::npos) << log.Joined();
        EXPECT_NE(log.Joined().find("SetDestroyable: "), std::string::npos) << log.Joined();
    }
    EXPECT_TRUE(Truth(mission.get(), "Check"));
    EXPECT_TRUE(game->tickableActors.empty());
    EXPECT_TRUE(game->destroyableActors.empty());
    ASSERT_EQ(Run(mission.get(), "Let"), "");
    EXPECT_TRUE(Truth(mission.get(), "ItIsNull"));
}

TEST_F(EndingObjects, ADyingObjectJoinsNoScriptList) {
    CompileEndingMission(
        "arr = app.CreateActorArray(); it = game.CreateActor(\"lister\"); it.ScriptFunc(\"ListIn\", arr);"
        " it.SetDead();",
        "app.ReleaseActorArray(arr);", "arr.Size() == 0");
    ASSERT_EQ(Run(mission.get(), "Before"), "");
    CLogCapture log;
    game->Tick(0.1f);
    EXPECT_NE(log.Joined().find("AddItem: "), std::string::npos) << log.Joined();
    EXPECT_NE(log.Joined().find("(class lister) is being destroyed"), std::string::npos) << log.Joined();
    EXPECT_TRUE(Truth(mission.get(), "ItIsNull"));
    EXPECT_TRUE(Truth(mission.get(), "Check"));
    ASSERT_EQ(Run(mission.get(), "Use"), "");
}

// A holder that "OnDestroy" hands the object to, of a kind the refusals do not cover (here the script's own
// AddRef), keeps it: the object goes with that holder's release, and is never named freed meanwhile.
TEST_F(EndingObjects, AnObjectTakenDuringOnDestroyGoesWithItsLastHolder) {
    CompileEndingMission("it = game.CreateActor(\"clinger\"); it.SetDead();", "string n = it.name; it.SetDead();");
    ASSERT_EQ(Run(mission.get(), "Before"), "");
    CLogCapture log;
    game->Tick(0.1f);
    EXPECT_NE(log.Joined().find("was taken during its \"OnDestroy\""), std::string::npos) << log.Joined();
    EXPECT_FALSE(Truth(mission.get(), "ItIsNull"));
    ASSERT_EQ(Run(mission.get(), "Use"), "");
    ASSERT_EQ(Run(mission.get(), "Let"), "");
    EXPECT_TRUE(Truth(mission.get(), "ItIsNull"));
}

// An object whose own function, run through ScriptFunc, ends it: a controller that nothing holds deletes itself,
// a modifier that only its actor's list holds has the actor remove it. Each is ended at that call: its
// "OnDestroy" runs there, once. Each function goes on with its object to its end and gives its own result,
// whatever the scripts that its end runs leave behind: its "OnDestroy" calls a function that returns a value,
// and the controller's free, as the run returns, lets its target go (a weapon only it holds), whose
// "OnDestroy" does the same. The object is freed as the call returns, and every variable that named it reads
// NULL then.
TEST_F(EndingObjects, AnObjectEndedInsideItsOwnScriptFuncEndsThereAndIsFreedAsTheCallReturns) {
    AddClassScript("_doomed.sc",
                   "string GetCPPClassName() { return \"CController\"; }\n"
                   "string GetGameClassName() { return \"doomed\"; }\n"
                   "CController this;\n"
                   "int Leftover() { return 99; }\n"
                   "int End(CApp a, int id) {\n"
                   "  this.SetTarget(game.CreateWeapon(\"mark\"));\n"
                   "  a.DeleteObject(this); this.enabled = false; seen = seen + \"went on;\"; return 7;\n"
                   "}\n"
                   "void OnDestroy() { Leftover(); seen = seen + \"destroyed;\"; }\n");
    AddClassScript("_mark.sc",
                   "string GetCPPClassName() { return \"CWeapon\"; }\n"
                   "string GetGameClassName() { return \"mark\"; }\n"
                   "int Leftover() { return 98; }\n"
                   "void OnDestroy() { Leftover(); seen = seen + \"target;\"; }\n");
    AddClassScript("_spike.sc",
                   "string GetCPPClassName() { return \"CModifier\"; }\n"
                   "string GetGameClassName() { return \"spike\"; }\n"
                   "CModifier this;\n"
                   "int Leftover() { return 99; }\n"
                   "int End(CApp a, int id) {\n"
                   "  CActor carrier = this.owner; carrier.RemoveModifier(id); this.lifeStatus = 2;\n"
                   "  seen = seen + \"went on;\"; return 7;\n"
                   "}\n"
                   "void OnDestroy() { Leftover(); seen = seen + \"destroyed;\"; }\n");
    CompileMission(
        "CApp app;\nCGuiCreator gui;\nZelmSoundEngine sound;\nCActor boat;\nCGameClass it;\nint result = 0;\n"
        "int modifierId = 0;\n"
        "void Controller() { it = game.CreateController(\"doomed\"); }\n"
        "void Modifier() { boat = game.CreateActor(\"boat\"); modifierId = boat.AddModifier(\"spike\"); "
        "it = boat.GetModifier(modifierId); }\n"
        "void End() { CGameClass local = it; result = local.ScriptFunc(\"End\", app, modifierId);"
        " if (local == NULL) seen = seen + \"gone;\"; }\n"
        "bool Check() { return result == 7 && it == NULL; }\n");
    const std::pair<const char*, const char*> cases[] = {{"Controller", "destroyed;went on;target;gone;"},
                                                         {"Modifier", "destroyed;went on;gone;"}};
    for (const auto& [make, order] : cases) {
        SCOPED_TRACE(make);
        ClearSeen();
        ASSERT_EQ(Run(mission.get(), make), "");
        ASSERT_EQ(Run(mission.get(), "End"), "");
        EXPECT_EQ(GameString("seen"), order);
        EXPECT_TRUE(Truth(mission.get(), "Check"));
    }
    EXPECT_FALSE(HasDeferredError());
}

// An object that a script has ended from inside a run on it is being destroyed until the run returns: a
// holder offered it meanwhile refuses it with a report, so that it cannot take the object back past its end
// (a controller that deletes itself and then steers a boat, a weapon that deletes itself and is then taken
// by a shell). Its "OnDestroy" ran at the delete, and it is freed as the run returns.
TEST_F(EndingObjects, AnObjectEndedInsideARunOnItIsRefusedByItsHoldersUntilItIsFreed) {
    AddClassScript("_turncoat.sc",
                   "string GetCPPClassName() { return \"CController\"; }\n"
                   "string GetGameClassName() { return \"turncoat\"; }\n"
                   "CController this;\n"
                   "void Take(CApp a, CActor enemy1, CProjectile shell) {\n"
                   "  a.DeleteObject(this); seen = seen + \"went on;\"; enemy1.SetController(this);\n"
                   "}\n"
                   "void OnDestroy() { seen = seen + \"destroyed;\"; }\n");
    AddClassScript("_selfish.sc",
                   "string GetCPPClassName() { return \"CWeapon\"; }\n"
                   "string GetGameClassName() { return \"selfish\"; }\n"
                   "CWeapon this;\n"
                   "void Take(CApp a, CActor enemy1, CProjectile shell) {\n"
                   "  a.DeleteObject(this); seen = seen + \"went on;\"; shell.SetUsedWeapon(this);\n"
                   "}\n"
                   "void OnDestroy() { seen = seen + \"destroyed;\"; }\n");
    CompileMission(
        "CApp app;\nCGuiCreator gui;\nZelmSoundEngine sound;\nCActor enemy1;\nCProjectile shell;\nCGameClass it;\n"
        "void Make() { enemy1 = game.CreateActor(\"boat\"); enemy1.AddRef(); shell = game.CreateProjectile(\"pooled\");"
        " shell.AddRef(); }\n"
        "void Controller() { it = game.CreateController(\"turncoat\"); }\n"
        "void Weapon() { it = game.CreateWeapon(\"selfish\"); }\n"
        "void Take() { it.ScriptFunc(\"Take\", app, enemy1, shell); }\n"
        "bool Check() { return it == NULL && enemy1.GetController() == NULL && shell.GetUsedWeapon() == NULL; }\n"
        "void Let() { enemy1.Release(); shell.Release(); }\n");
    ASSERT_EQ(Run(mission.get(), "Make"), "");
    const std::pair<const char*, const char*> cases[] = {{"Controller", "SetController: "},
                                                         {"Weapon", "SetUsedWeapon: "}};
    for (const auto& [make, member] : cases) {
        SCOPED_TRACE(make);
        ClearSeen();
        ASSERT_EQ(Run(mission.get(), make), "");
        CLogCapture log;
        ASSERT_EQ(Run(mission.get(), "Take"), "");
        EXPECT_EQ(GameString("seen"), "destroyed;went on;");
        EXPECT_NE(log.Joined().find(std::string(member)), std::string::npos) << log.Joined();
        EXPECT_NE(log.Joined().find(") is being destroyed"), std::string::npos) << log.Joined();
        EXPECT_TRUE(Truth(mission.get(), "Check"));
    }
    ASSERT_EQ(Run(mission.get(), "Let"), "");
    EXPECT_FALSE(HasDeferredError());
}

}  // namespace
