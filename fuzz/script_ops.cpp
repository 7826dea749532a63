// Turns its input into a sequence of script operations against a small game world: a mission script whose
// functions make actors, shells, weapons, controllers, AI modules, modifiers, players' items and ships,
// menus, GUI elements, sound callbacks and the application's arrays; keep them in the mission's globals and
// arrays, in other objects' scripts and in the game script; delete, release, set dead, remove and detach
// them; and use whatever they hold. Native steps between them tick the game, end the GUI frame, collect
// the scripts' garbage and reload the mission. Every call runs through the real script engine, factories
// and bindings; script errors are the scripts' own and are ignored. Whatever the sequence, the process must
// not crash, and once the mission is torn down no object that a script could name may be left behind.
//
// Each input byte picks an operation; the next byte picks its two slots (k, j in 0..3). A few hundred
// operations at most run per input, and the world never holds more than a few dozen actors, so an input
// runs in milliseconds. The recursion operations, which end in the machine's "stack overflow", are bounded
// per input: a few of them run, each on a shallow stack (kRecursionsPerInput below). So is the end of the game,
// which compiles every script of a new one: once an input, on one slot byte in sixteen.
//
// Reading a finding: SKERROW_SCRIPT_OPS_TRACE=1 prints the steps of an input, and a leak lists the native
// classes of what outlived the mission. SKERROW_SCRIPT_OPS_REPORT_LEAKS=1 prints a leak and goes on
// instead of ending the run, to see how many inputs leak.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include <unistd.h>

#include "actors/GameObjects.h"
#include "app/App.h"
#include "core/DirLoader.h"
#include "core/Exceptions.h"
#include "game/Game.h"
#include "game/GameScriptClasses.h"
#include "game/Prototypes.h"
#include "gui/GuiCreator.h"
#include "gui/GuiFrame.h"
#include "gui/GuiHost.h"
#include "gui/GuiMenu.h"
#include "gui/GuiScriptClasses.h"
#include "input/InputScriptClasses.h"
#include "ossel/Args.h"
#include "ossel/CPPExports.h"
#include "ossel/Collector.h"
#include "ossel/Compiler.h"
#include "ossel/Exceptions.h"
#include "ossel/HostCalls.h"
#include "ossel/NativeStack.h"
#include "ossel/ObjectInterface.h"
#include "ossel/RegisterClasses.h"
#include "ossel/Script.h"
#include "ossel/StringObject.h"
#include "ossel/VirtualMachine.h"
#include "scene/EngInterface.h"
#include "sound/ZelmSoundEngine.h"
#include "text/TextDB.h"
#include "text/TextScriptClasses.h"

namespace {

constexpr const char* kGameScript =
    "CGame game;\n"
    "CActor gameKept;\n"
    "CActorArray gameList;\n"
    "int pokes = 0;\n"
    "void UseGameKept() { gameKept.SetPosition(1.0, 2.0); }\n"
    // What the menus that outlive a mission use: the game script's, which stays.
    "CApp gameApp;\n"
    "CGuiCreator gameGui;\n"
    "int menuEvents = 0;\n"
    "void CountMenuEvent() { menuEvents = menuEvents + 1; }\n"
    // What the events of the "end" classes end, once per arming: the list that holds the raiser last (1),
    // the raiser's place in it (2), the raiser's controller (3), the menu that made the raiser (4).
    "CActorArray endList;\n"
    "CActor endActor;\n"
    "CGuiMenu endMenu;\n"
    "int endMode = 0;\n"
    "void EndWhatIsArmed() {\n"
    "  int m = endMode; endMode = 0;\n"
    "  if (m == 1) gameApp.ReleaseActorArray(endList);\n"
    "  if (m == 2 && endList != NULL) endList.Clear();\n"
    "  if (m == 3 && endActor != NULL) endActor.SetController(NULL);\n"
    "  if (m == 4) gameApp.DeleteObject(endMenu);\n"
    "}\n";

// (file name, source) of the class scripts. A boat keeps what it is given in its own globals and in the
// game script's; its "OnDestroy" uses what it keeps, so scripts run while objects go.
constexpr const char* kClassScripts[][2] = {
    {"_boat.sc",
     "CActor this;\n"
     "string GetCPPClassName() { return \"CActorSimple\"; }\n"
     "string GetGameClassName() { return \"boat\"; }\n"
     "CActor kept;\n"
     "CController keptController;\n"
     "void Keep(CActor a) { kept = a; }\n"
     "void KeepController(CController c) { keptController = c; }\n"
     "void KeepInGame(CActor a) { gameKept = a; }\n"
     "int UseKept() { kept.rotation = 1.0; keptController.Enable(); return 0; }\n"
     "void Poke(CActor a) { pokes = pokes + 1; a.speed = 1.0; }\n"
     "bool failOnDestroy = false;\n"
     "void FailOnDestroy() { failOnDestroy = true; }\n"
     "CActorArray list;\n"
     "void ListOnDestroy(CActorArray a) { list = a; }\n"
     "void OnDestroy() {\n"
     "  if (list != NULL) list.AddItem(this);\n"
     "  if (kept != NULL || failOnDestroy) kept.name = \"left\";\n"
     "}\n"},
    {"_shell.sc",
     "string GetCPPClassName() { return \"CProjectileBasic\"; }\n"
     "string GetGameClassName() { return \"shell\"; }\n"},
    {"_gun.sc",
     "string GetCPPClassName() { return \"CWeapon\"; }\n"
     "string GetGameClassName() { return \"gun\"; }\n"},
    {"_pilot.sc",
     "string GetCPPClassName() { return \"CController\"; }\n"
     "string GetGameClassName() { return \"pilot\"; }\n"},
    {"_brain.sc",
     "string GetCPPClassName() { return \"CAIControllerFixed\"; }\n"
     "string GetGameClassName() { return \"controllerAIFixed\"; }\n"},
    {"_plan.sc",
     "string GetCPPClassName() { return \"CAIModule\"; }\n"
     "string GetGameClassName() { return \"plan\"; }\n"
     "int getaction(CAITarget t) { CLocatedNamedObject o = t.GetTarget(); return 0; }\n"
     "int go(CAITarget t) { return 0; }\n"},
    {"_armor.sc",
     "string GetCPPClassName() { return \"CModifier\"; }\n"
     "string GetGameClassName() { return \"armor\"; }\n"},
    {"_hero.sc",
     "string GetCPPClassName() { return \"CPlayer\"; }\n"
     "string GetGameClassName() { return \"hero\"; }\n"},
    {"_item.sc",
     "string GetCPPClassName() { return \"CInventoryItem\"; }\n"
     "string GetGameClassName() { return \"item\"; }\n"
     "CInventoryItem this;\n"
     "void Init() { this.type = 1; this.equipName = \"gun\"; }\n"},
    // A controller and a modifier whose function, run through ScriptFunc, ends them and goes on with them.
    {"_doomed.sc",
     "string GetCPPClassName() { return \"CController\"; }\n"
     "string GetGameClassName() { return \"doomed\"; }\n"
     "CController this;\n"
     "int Die(CApp a) { a.DeleteObject(this); this.enabled = false; this.seeRange = 2.0; return 1; }\n"
     "void OnDestroy() { pokes = pokes + 1; }\n"},
    // Classes whose events end what the game script is armed to end (EndWhatIsArmed).
    {"_endgun.sc",
     "string GetCPPClassName() { return \"CWeapon\"; }\n"
     "string GetGameClassName() { return \"endgun\"; }\n"
     "void OnSet() { EndWhatIsArmed(); }\n"
     "void OnUnset() { EndWhatIsArmed(); }\n"},
    {"_endplan.sc",
     "string GetCPPClassName() { return \"CAIModule\"; }\n"
     "string GetGameClassName() { return \"endplan\"; }\n"
     "int getaction(CAITarget t) { return 0; }\n"
     "int go(CAITarget t) { return 0; }\n"
     "void OnDestroy() { EndWhatIsArmed(); }\n"},
    {"_endmod.sc",
     "string GetCPPClassName() { return \"CModifier\"; }\n"
     "string GetGameClassName() { return \"endmod\"; }\n"
     "void OnDetach(CActor a) { EndWhatIsArmed(); }\n"},
    {"_endpilot.sc",
     "string GetCPPClassName() { return \"CController\"; }\n"
     "string GetGameClassName() { return \"endpilot\"; }\n"
     "void OnDestroy() { EndWhatIsArmed(); }\n"},
    {"_spike.sc",
     "string GetCPPClassName() { return \"CModifier\"; }\n"
     "string GetGameClassName() { return \"spike\"; }\n"
     "CModifier this;\n"
     "int Drop(int id) { CActor o = this.owner; o.RemoveModifier(id); this.lifeStatus = 2; return 1; }\n"
     "void OnDestroy() { pokes = pokes + 1; }\n"},
};

// The menus' script: a menu that goes uses what the mission keeps.
constexpr const char* kMenuScript =
    "CGuiMenu this;\n"
    "void OnDelete() { gameKept.rotation = 1.0; }\n"
    "void OnDestroy() { gameKept.speed = 1.0; }\n";

// A submenu whose "OnDelete" ends what the game script is armed to end (the menu that made it, say).
constexpr const char* kEndSubmenuScript =
    "CGuiMenu this;\n"
    "void OnDelete() { EndWhatIsArmed(); }\n";

// A menu that names the mission script's globals and functions, kept for the whole run: its events after
// the mission it was compiled against has gone meet unresolved names. Its end uses the game script, which
// may be gone by then too.
constexpr const char* kMissionMenuScript =
    "CGuiMenu this;\n"
    "void Init() { ids[0] = ids[0] + 1; CountMenuEvent(); }\n"
    "void Tick() { if (Full()) ids[1] = 1; }\n"
    "void OnDelete() { hero = NULL; }\n"
    "void OnDestroy() { CountMenuEvent(); gameKept.rotation = 0.5; ids[2] = menuEvents; }\n";

// A menu whose Init opens and inits the same menu. Menus that may fail in their Init are listed first, so
// that the list ends them (one that fails before it joins the list belongs to nothing).
constexpr const char* kRecursiveMenuScript =
    "CGuiMenu this;\n"
    "void Init() { CGuiMenu again = gameGui.CreateMenu(\"again.sc\"); gameApp.AddMenu(again); again.Init(); }\n";
// Scripts read from the folder that end what they run for, from inside the run: ship scripts that replace the
// player's ship (so themselves) in their Init, Tick or a function, and a menu that deletes itself in its Init,
// Tick or a function, as `mode` says.
constexpr const char* kRunEndFiles[][2] = {
    {"shipplain.sc", "CPlayer this;\nvoid Init() { this.speed = 1.0; }\n"},
    {"shipswap.sc",
     "CPlayer this;\n"
     "void Init() {\n"
     "  CPlayerShip next = this.GetNextShip();\n"
     "  if (next != NULL && next.scriptFileName != \"shipswap.sc\") this.SetActiveShip(next);\n"
     "  this.speed = 0.5;\n"
     "}\n"},
    {"shiptick.sc",
     "CPlayer this;\n"
     "void Tick() { this.ChangeScript(\"shipplain.sc\"); this.ForceScriptChange(); this.rotation = 0.5; }\n"
     "int Swap() { this.ChangeScript(\"shipswap.sc\"); this.ForceScriptChange(); this.rotation = 0.25; return 1; }\n"},
    {"gone.sc",
     "CGuiMenu this;\n"
     "CApp app;\n"
     "int mode = 0;\n"
     "int Arm(CApp a, int m) { app = a; mode = m; return 0; }\n"
     "void Init() { if (mode == 1) { app.DeleteObject(this); this.hidden = true; } }\n"
     "void Tick() { if (mode == 2) { app.RemoveMenu(this); app.DeleteObject(this); this.hidden = true; } }\n"
     "int Die() { app.DeleteObject(this); this.hidden = true; return 1; }\n"
     "void OnDestroy() { pokes = pokes + 1; }\n"},
};

// Every operation is `void Name(int k, int j)`. The objects that scripts own (menus outside the list, the
// application's arrays, sound callbacks, an unplaced controller, module or element) are placed or ended in
// the operation that makes them, or kept in the slot they were made for and released before that slot is
// written again, so that a torn-down mission leaves nothing a script made.
constexpr const char* kMissionScript =
    "CApp app;\n"
    "CGuiCreator gui;\n"
    "ZelmSoundEngine sound;\n"
    "CActor[4] A;\n"
    "CController[4] C;\n"
    "CWeapon[4] W;\n"
    "CModifier[4] M;\n"
    "int[4] ids;\n"
    "CAIModule[4] P;\n"
    "CAITarget[4] T;\n"
    "CVector[4] V;\n"
    "CGuiMenu[4] G;\n"
    "CGuiObject[4] E;\n"
    "CFloatArray[4] F;\n"
    "CActorArray[4] AA;\n"
    "CSoundCueDestroyCallback[4] CB;\n"
    "CPlayer hero;\n"
    "CInventoryItem[4] I;\n"
    "CPlayerShip[4] S;\n"
    "CStringWrap[4] X;\n"
    "CDialogue[4] D;\n"
    "CDialogueSentence[4] Q;\n"
    "bool Full() { return game.GetNumActors() > 24; }\n"

    // actors
    "void MakeBoat(int k, int j) { if (Full()) return; A[k] = game.CreateActor(\"boat\"); }\n"
    "void MakeShell(int k, int j) { if (Full()) return; A[k] = game.CreateProjectile(\"shell\"); }\n"
    "void SetDead(int k, int j) { A[k].SetDead(); }\n"
    "void RemoveActor(int k, int j) { A[k].Remove(); }\n"
    "void DeleteActor(int k, int j) { app.DeleteObject(A[k]); }\n"
    "void Revive(int k, int j) { A[k].Revive(); }\n"
    "void AttachTo(int k, int j) { A[k].AttachTo(A[j], \"\"); }\n"
    "void Detach(int k, int j) { A[k].Detach(); }\n"
    "void ActorTimer(int k, int j) { A[k].CreateTimer(0.05, \"Poke\", A[j]); }\n"
    "void Poke(CActor a) { a.rotation = 0.5; }\n"
    "void MissionTimer(int k, int j) { game.CreateTimer(0.05, \"Poke\", A[k]); }\n"
    "void CopyActor(int k, int j) { A[j] = A[k]; }\n"
    "void KeepInBoat(int k, int j) { A[k].ScriptFunc(\"Keep\", A[j]); }\n"
    "void KeepInGame(int k, int j) { A[k].ScriptFunc(\"KeepInGame\", A[j]); }\n"
    "void UseBoatsKept(int k, int j) { A[k].ScriptFunc(\"UseKept\"); }\n"
    "void FailOnDestroy(int k, int j) { A[k].ScriptFunc(\"FailOnDestroy\"); }\n"
    "void ListOnDestroy(int k, int j) { A[k].ScriptFunc(\"ListOnDestroy\", AA[j]); }\n"
    "void UseGameKept(int k, int j) { gameKept.SetPosition(1.0, 2.0); }\n"
    "void UseActor(int k, int j) { A[k].SetPosition(A[k].rotation, 1.0); A[k].speed = 2.0; string n = A[k].name; }\n"
    "void KeepPosition(int k, int j) { V[j] = A[k].position; }\n"
    "void UseVector(int k, int j) { V[j].x = V[j].y + 1.0; }\n"
    "void ActorIsNull(int k, int j) { if (A[k] == NULL) A[k] = A[j]; }\n"
    // controllers and weapons
    "void GiveController(int k, int j) {\n"
    "  CController c = game.CreateController(\"pilot\");\n"
    "  if (A[k] == NULL) { app.DeleteObject(c); return; }\n"
    "  A[k].SetController(c);\n"
    "  if (A[k].GetController() != c) { app.DeleteObject(c); return; }\n"
    "  C[j] = c; A[k].ScriptFunc(\"KeepController\", c);\n"
    "}\n"
    "void MoveController(int k, int j) { A[k].SetController(C[j]); }\n"
    "void DeleteController(int k, int j) { app.DeleteObject(C[j]); }\n"
    "void UseController(int k, int j) { C[j].Disable(); C[j].seeRange = 3.0; CActor o = C[j].owner; o.speed = 1.0; }\n"
    "void SetWeapon(int k, int j) { A[k].SetWeapon(\"gun\"); W[j] = A[k].weapon; }\n"
    "void DeleteWeapon(int k, int j) { app.DeleteObject(W[j]); }\n"
    "void UseWeapon(int k, int j) { W[j].SetName(\"w\"); W[j].rotation = 0.5; }\n"
    // modifiers
    "void AddModifier(int k, int j) { ids[j] = A[k].AddModifier(\"armor\"); M[j] = A[k].GetModifier(ids[j]); }\n"
    "void RemoveModifier(int k, int j) { A[k].RemoveModifier(ids[j]); }\n"
    "void RemoveAllModifiers(int k, int j) { A[k].RemoveAllModifiers(); }\n"
    "void UseModifier(int k, int j) { int s = M[j].lifeStatus; CActor o = M[j].owner; o.teamID = s; }\n"
    // AI
    "void GiveBrain(int k, int j) {\n"
    "  CAIController ai = CAIController(game.CreateController(\"controllerAIFixed\"));\n"
    "  if (A[k] == NULL) { app.DeleteObject(ai); return; }\n"
    "  A[k].SetController(ai);\n"
    "  if (A[k].GetController() != CController(ai)) { app.DeleteObject(ai); return; }\n"
    "  C[j] = ai; ai.AddMainTarget(A[j], 0);\n"
    "}\n"
    "void SetModule(int k, int j) {\n"
    "  CAIController ai = A[k].GetAIController();\n"
    "  CAIModule m = game.CreateAIModule(\"plan\");\n"
    "  if (ai == NULL) { app.DeleteObject(m); return; }\n"
    "  P[j] = m; ai.SetAIAttack(m);\n"
    "}\n"
    "void KeepTarget(int k, int j) { T[j] = A[k].GetAIController().mainTargets.GetItem(0); }\n"
    "void UseModule(int k, int j) { P[j].ReorganizeEscorts(AA[k], 2); CAIController o = P[j].owner; o.targetType = 1; "
    "}\n"
    "void DeleteModule(int k, int j) { app.DeleteObject(P[j]); }\n"
    "void UseTarget(int k, int j) { CLocatedNamedObject o = T[j].GetTarget(); T[j].targetType = 2; o.teamID = 1; }\n"
    // the player's things
    "void MakeHero(int k, int j) { if (Full()) return; hero = CPlayer(game.CreateActor(\"hero\")); }\n"
    "void AddItem(int k, int j) { CInventory bag = hero.inventory; I[j] = bag.GetWeapon(bag.AddItem(\"item\")); }\n"
    "void RemoveAllItems(int k, int j) { hero.inventory.RemoveAllItems(); }\n"
    "void UseItem(int k, int j) { I[j].cost = 3; CInventory o = I[j].owner; int n = o.GetWeaponsCount(); }\n"
    "void AddShip(int k, int j) {\n"
    "  CPlayerShip s = app.CreatePlayerShip();\n"
    "  if (hero == NULL) { app.DeleteObject(s); return; }\n"
    "  S[j] = s; hero.AddShip(s);\n"
    "}\n"
    "void UseShip(int k, int j) { S[j].enabled = true; }\n"
    "void DeleteShip(int k, int j) { app.DeleteObject(S[j]); }\n"
    // menus and GUI elements
    "void MakeMenu(int k, int j) { G[j] = gui.CreateMenu(\"fuzz.sc\"); G[j].Init(); }\n"
    "void MakeSubmenu(int k, int j) { CGuiMenu s = G[j].CreateSubmenu(\"sub.sc\"); s.Init(); G[k] = s; }\n"
    "void DeleteMenu(int k, int j) { G[j].Delete(); }\n"
    "void RemoveMenu(int k, int j) { app.RemoveMenu(G[j]); }\n"
    "void AddMenu(int k, int j) { app.AddMenu(G[j]); }\n"
    "void DeleteMenuByApp(int k, int j) { app.DeleteObject(G[j]); }\n"
    "void DeleteSubmenus(int k, int j) { G[j].DeleteSubmenus(); }\n"
    "void UseMenu(int k, int j) { G[j].MoveFocus(k); G[j].enabled = true; CGuiObject f = G[j].focusedObject; }\n"
    "void MakeButton(int k, int j) {\n"
    "  CGuiObject b = gui.CreateButton();\n"
    "  if (G[j] == NULL) { app.DeleteObject(b); return; }\n"
    "  E[k] = b; G[j].AddChild(b);\n"
    "}\n"
    "void NestButton(int k, int j) {\n"
    "  CGuiObject parent = E[j];\n"
    "  CGuiObject b = gui.CreateButton();\n"
    "  if (parent == NULL) { app.DeleteObject(b); return; }\n"
    "  E[k] = b; parent.AddChild(b);\n"
    "}\n"
    "void RemoveElement(int k, int j) { E[k].Remove(); }\n"
    "void DeleteGuiObject(int k, int j) { E[k].DeleteGuiObject(); }\n"
    "void DeleteElementByApp(int k, int j) { app.DeleteObject(E[k]); }\n"
    "void RemoveAllChildren(int k, int j) { E[k].RemoveAllChildren(); }\n"
    "void UseElement(int k, int j) { E[k].SetPosition(0.1, 0.2); int n = E[k].GetNumChildren(); E[k].hidden = false; "
    "}\n"
    // sound callbacks and the application's arrays
    "void MakeCallback(int k, int j) { sound.DeleteDestroyCallback(CB[j]); CB[j] = sound.CreateDestroyCallback(); }\n"
    "void DeleteCallback(int k, int j) { sound.DeleteDestroyCallback(CB[j]); }\n"
    "void DeleteCallbackByApp(int k, int j) { app.DeleteObject(CB[j]); }\n"
    "void UseCallback(int k, int j) { CB[j].destroyed = 1; }\n"
    "void CopyCallback(int k, int j) { if (CB[k] != CB[j]) sound.DeleteDestroyCallback(CB[k]); CB[k] = CB[j]; }\n"
    "void MakeFloats(int k, int j) { app.ReleaseFloatArray(F[j]); F[j] = app.CreateFloatArray(); F[j].AddItem(1.0); }\n"
    "void ReleaseFloats(int k, int j) { app.ReleaseFloatArray(F[j]); }\n"
    "void DeleteFloatsByApp(int k, int j) { app.DeleteObject(F[j]); }\n"
    "void UseFloats(int k, int j) { F[j].AddItem(F[j].GetItem(0)); }\n"
    "void CopyFloats(int k, int j) { if (F[k] != F[j]) app.ReleaseFloatArray(F[k]); F[k] = F[j]; }\n"
    "void MakeActorArray(int k, int j) { app.ReleaseActorArray(AA[j]); AA[j] = app.CreateActorArray(); }\n"
    "void ReleaseActorArray(int k, int j) { app.ReleaseActorArray(AA[j]); }\n"
    "void AddToActorArray(int k, int j) { AA[j].AddItem(A[k]); }\n"
    "void UseActorArray(int k, int j) { CActor a = AA[j].GetItem(k); a.teamID = 2; AA[j].RemoveItem(0); }\n"
    // actors that the game script's list keeps across mission loads, and the next mission's uses of them
    "void KeepAcrossLoads(int k, int j) { if (gameList == NULL) gameList = app.CreateActorArray(); "
    "gameList.AddItem(A[k]); }\n"
    "void TakeBackKept(int k, int j) { A[k] = gameList.GetItem(j); }\n"
    "void AddKeptToGame(int k, int j) { game.AddActor(A[k]); }\n"
    "void ReleaseKeptList(int k, int j) { app.ReleaseActorArray(gameList); }\n"
    // texts, dialogues and the GUI's stored objects: wrappers and sentences handed to GUI elements and to
    // each other, a menu's focus and uberMenu given objects that go, an element tinted with an actor's vector
    "void MakeText(int k, int j) { app.DeleteObject(X[j]); X[j] = app.GetLocalizedString(\"TALK_01\"); }\n"
    "void ReleaseText(int k, int j) { X[j].Release(); }\n"
    "void DeleteText(int k, int j) { app.DeleteObject(X[j]); }\n"
    "void UseText(int k, int j) { X[j].GetCopy().Release(); }\n"
    "void MeasureText(int k, int j) { int w = app.GetStringWrapWidth(X[j], 0); }\n"
    "void TextAsValue(int k, int j) { app.GetLocalizedString(\"TALK_01\", \"n\", X[j]).Release(); }\n"
    "void TextToArrow(int k, int j) { game.SetCurrentArrowText(X[j]); }\n"
    "void MakeSelector(int k, int j) {\n"
    "  CGuiObject s = gui.CreateSelector();\n"
    "  if (G[j] == NULL) { app.DeleteObject(s); return; }\n"
    "  E[k] = s; G[j].AddChild(s);\n"
    "}\n"
    "void TextToButton(int k, int j) { CGuiButton(E[k]).SetText(X[j]); }\n"
    "void TextToLabel(int k, int j) { CGuiSelector(E[k]).SetLabel(X[j]); }\n"
    "void TextToItem(int k, int j) { CGuiSelector(E[k]).AddItem(X[j]); }\n"
    "void MakeDialogue(int k, int j) { app.DeleteObject(D[j]); D[j] = app.GetDialogue(\"TALK\"); }\n"
    "void ReleaseDialogue(int k, int j) { D[j].Release(); }\n"
    "void KeepSentence(int k, int j) { Q[j] = D[k].GetSentence(j & 1); }\n"
    "void DeleteSentence(int k, int j) { app.DeleteObject(Q[j]); }\n"
    "void TextToSentence(int k, int j) {\n"
    "  CStringWrap old = Q[k].message; Q[k].message = X[j];\n"
    "  if (Q[k].message != old) old.Release();\n"
    "}\n"
    "void MessageToButton(int k, int j) { CGuiButton(E[k]).SetText(Q[j].message); }\n"
    "void UseSentence(int k, int j) { int n = Q[j].GetMessageLength(); Q[j].GetMessageCopy().Release(); }\n"
    "void FocusElement(int k, int j) { G[j].focusedObject = E[k]; }\n"
    "void FocusLooseButton(int k, int j) {\n"
    "  CGuiObject b = gui.CreateButton();\n"
    "  if (G[j] != NULL) G[j].focusedObject = b;\n"
    "  app.DeleteObject(b);\n"
    "  CGuiObject f = G[j].focusedObject; f.hidden = true;\n"
    "}\n"
    "void UseFocus(int k, int j) { CGuiObject f = G[j].focusedObject; f.SetPosition(0.2, 0.1); }\n"
    "void SetUberMenu(int k, int j) { G[k].uberMenu = G[j]; }\n"
    "void UseUberMenu(int k, int j) { CGuiMenu u = G[k].uberMenu; u.enabled = true; }\n"
    "void TintElement(int k, int j) { E[k].menuColor = A[j].position; V[k] = E[k].menuColor; }\n"
    "void CleanupTexts(int k, int j) { app.DeleteObject(X[k]); app.DeleteObject(D[k]); }\n"
    // what ends the ship, controller, modifier or menu it runs for, from inside the run
    "void AddShipOfScript(int k, int j) {\n"
    "  CPlayerShip s = app.CreatePlayerShip();\n"
    "  if (hero == NULL) { app.DeleteObject(s); return; }\n"
    "  if (k == 0) s.scriptFileName = \"shipswap.sc\";\n"
    "  else if (k == 1) s.scriptFileName = \"shiptick.sc\";\n"
    "  else s.scriptFileName = \"shipplain.sc\";\n"
    "  S[j] = s; hero.AddShip(s);\n"
    "}\n"
    "void SailShip(int k, int j) { hero.SetActiveShip(S[j]); }\n"
    "void SailTickShip(int k, int j) { hero.ChangeScript(\"shiptick.sc\"); hero.ForceScriptChange(); }\n"
    "void ShipSwapsItself(int k, int j) { hero.ScriptFunc(\"Swap\"); }\n"
    "void DoomedControllerDies(int k, int j) {\n"
    "  CController c = game.CreateController(\"doomed\");\n"
    "  if (k == 0 && A[j] != NULL) { A[j].SetController(c); C[j] = c; }\n"
    "  c.ScriptFunc(\"Die\", app);\n"
    "  if (c != NULL && c.owner == NULL) app.DeleteObject(c);\n"
    "}\n"
    "void ControllerDies(int k, int j) { C[j].ScriptFunc(\"Die\", app); }\n"
    "void AddSpike(int k, int j) { ids[j] = A[k].AddModifier(\"spike\"); M[j] = A[k].GetModifier(ids[j]); }\n"
    "void SpikeDrops(int k, int j) { M[j].ScriptFunc(\"Drop\", ids[j]); }\n"
    "void MenuGoesInItsRun(int k, int j) {\n"
    "  CGuiMenu m = gui.CreateMenu(\"gone.sc\");\n"
    "  m.ScriptFuncInt(\"Arm\", app, k);\n"
    "  m.Init();\n"
    "  G[j] = m;\n"
    "}\n"
    "void MenuDies(int k, int j) { G[j].ScriptFuncInt(\"Die\"); }\n"
    // events that end their raiser, the list that holds it, its controller or the menu that made it
    "void ArmEnd(int k, int j) { endList = AA[j]; endActor = A[k]; endMenu = G[j]; endMode = 1 + (k + j) % 4; }\n"
    "void EnderWeapon(int k, int j) { A[k].SetWeapon(\"endgun\"); if (j == 0) A[k].SetWeaponSecondary(\"endgun\");"
    " if (j < 2) A[k].SetWeapon(\"gun\"); }\n"
    "void EnderModule(int k, int j) {\n"
    "  CAIController ai = A[k].GetAIController();\n"
    "  CAIModule m = game.CreateAIModule(\"endplan\");\n"
    "  if (ai == NULL) { app.DeleteObject(m); return; }\n"
    "  P[j] = m; ai.SetAIAttack(m);\n"
    "  if (j < 2 && ai != NULL) ai.SetAIAttack(NULL);\n"
    "}\n"
    "void EnderModifier(int k, int j) { ids[j] = A[k].AddModifier(\"endmod\"); if (j < 2) A[k].RemoveModifier(ids[j]); "
    "}\n"
    "void EnderController(int k, int j) {\n"
    "  CController c = game.CreateController(\"endpilot\");\n"
    "  if (A[k] == NULL) { app.DeleteObject(c); return; }\n"
    "  A[k].SetController(c);\n"
    "  if (A[k].GetController() != c) { app.DeleteObject(c); return; }\n"
    "  C[j] = c;\n"
    "  if (j < 2) A[k].SetController(NULL);\n"
    "}\n"
    "void EnderSubmenu(int k, int j) {\n"
    "  if (G[j] == NULL) return;\n"
    "  CGuiMenu s = G[j].CreateSubmenu(\"endsub.sc\"); s.Init(); G[k] = s;\n"
    "  if (k < 2) G[j].DeleteSubmenus();\n"
    "}\n"
    // what the end of each input releases
    // menus that outlive the mission or the game, and recursion through the engine
    "void MakeMissionMenu(int k, int j) {\n"
    "  G[j] = gui.CreateMenu(\"missionMenu.sc\"); app.AddMenu(G[j]); G[j].Init();\n"
    "}\n"
    "void MakeRecursiveMenu(int k, int j) { G[j] = gui.CreateMenu(\"again.sc\"); app.AddMenu(G[j]); G[j].Init(); }\n"
    "int Recurse(int n) { return game.MissionFunc(\"Recurse\", n + 1); }\n"
    "void RecurseThroughGame(int k, int j) { Recurse(k); }\n"
    "void Cleanup(int k, int j) {\n"
    "  sound.DeleteDestroyCallback(CB[k]); app.ReleaseFloatArray(F[k]); app.ReleaseActorArray(AA[k]);\n"
    "  CleanupTexts(k, j);\n"
    "}\n";

// The mission script's operations, in the order the input's bytes pick them.
constexpr const char* kOperations[] = {
    "MakeBoat",
    "MakeShell",
    "SetDead",
    "RemoveActor",
    "DeleteActor",
    "Revive",
    "AttachTo",
    "Detach",
    "ActorTimer",
    "MissionTimer",
    "CopyActor",
    "KeepInBoat",
    "KeepInGame",
    "UseBoatsKept",
    "UseGameKept",
    "UseActor",
    "KeepPosition",
    "UseVector",
    "ActorIsNull",
    "GiveController",
    "MoveController",
    "DeleteController",
    "UseController",
    "SetWeapon",
    "DeleteWeapon",
    "UseWeapon",
    "AddModifier",
    "RemoveModifier",
    "RemoveAllModifiers",
    "UseModifier",
    "GiveBrain",
    "SetModule",
    "KeepTarget",
    "UseModule",
    "DeleteModule",
    "UseTarget",
    "MakeHero",
    "AddItem",
    "RemoveAllItems",
    "UseItem",
    "AddShip",
    "UseShip",
    "DeleteShip",
    "MakeMenu",
    "MakeSubmenu",
    "DeleteMenu",
    "RemoveMenu",
    "AddMenu",
    "DeleteMenuByApp",
    "DeleteSubmenus",
    "UseMenu",
    "MakeButton",
    "NestButton",
    "RemoveElement",
    "DeleteGuiObject",
    "DeleteElementByApp",
    "RemoveAllChildren",
    "UseElement",
    "MakeCallback",
    "DeleteCallback",
    "DeleteCallbackByApp",
    "UseCallback",
    "CopyCallback",
    "MakeFloats",
    "ReleaseFloats",
    "DeleteFloatsByApp",
    "UseFloats",
    "CopyFloats",
    "MakeActorArray",
    "ReleaseActorArray",
    "AddToActorArray",
    "UseActorArray",
};
constexpr int kScriptOperations = static_cast<int>(std::size(kOperations));

// The native steps that follow the script operations in the byte's range.
enum NativeStep { kTick = kScriptOperations, kFrameEnd, kCollect, kReloadMission, kFirstLateOperation };

// Script operations added after the first seeds were made, last in the byte's range so that the seeds'
// other bytes keep their meaning.
constexpr const char* kLateOperations[] = {
    // A boat whose "OnDestroy" then ends in a script error, wherever its last release comes from (a
    // destructor, a pass over a list, the tick's hold).
    "FailOnDestroy",
    // A boat that adds itself to an actor list from its "OnDestroy".
    "ListOnDestroy",
    // Actors that a list of the game script keeps across mission loads: kept, taken back into the next
    // mission's slots (where every other operation offers them around), added to the game again, let go.
    "KeepAcrossLoads",
    "TakeBackKept",
    "AddKeptToGame",
    "ReleaseKeptList",
    // Menus linked to the mission script (and through it to the game script), a menu whose Init opens
    // itself again, and a mission function that calls itself through the game: the last two end in the
    // "stack overflow" script error. The native steps after these end the mission or the game under the
    // open menus.
    "MakeMissionMenu",
    "MakeRecursiveMenu",
    "RecurseThroughGame",
    // Texts, dialogues and the GUI's stored objects.
    "MakeText",
    "ReleaseText",
    "DeleteText",
    "UseText",
    "MeasureText",
    "TextAsValue",
    "TextToArrow",
    "MakeSelector",
    "TextToButton",
    "TextToLabel",
    "TextToItem",
    "MakeDialogue",
    "ReleaseDialogue",
    "KeepSentence",
    "DeleteSentence",
    "TextToSentence",
    "MessageToButton",
    "UseSentence",
    "FocusElement",
    "FocusLooseButton",
    "UseFocus",
    "SetUberMenu",
    "UseUberMenu",
    "TintElement",
    // Ends of what a script runs for, asked from inside its run (the ship's script, the controller or
    // modifier of a ScriptFunc, a menu in its Init, Tick or a function): each goes when the run returns.
    "AddShipOfScript",
    "SailShip",
    "SailTickShip",
    "ShipSwapsItself",
    "DoomedControllerDies",
    "ControllerDies",
    "AddSpike",
    "SpikeDrops",
    "MenuGoesInItsRun",
    "MenuDies",
    // Events that end the object whose member raised them, or that object's last holder: a weapon's "OnSet"
    // and "OnUnset", a replaced AI module's "OnDestroy", a modifier's "OnDetach", a replaced controller's
    // "OnDestroy", a submenu's "OnDelete", as the game script is armed.
    "ArmEnd",
    "EnderWeapon",
    "EnderModule",
    "EnderModifier",
    "EnderController",
    "EnderSubmenu",
};
constexpr int kFirstLateNativeStep = kFirstLateOperation + static_cast<int>(std::size(kLateOperations));
// The ends of a mission and of the game while menus stay open (the program's shutdown deletes the game
// before the menus); a new mission, or game and mission, follow.
enum LateNativeStep { kEndMissionUnderMenus, kEndGameUnderMenus, kLateNativeStepCount };
constexpr int kStepCount = kFirstLateNativeStep + kLateNativeStepCount;

constexpr std::size_t kMaxOperations = 300;

// The step of a late operation, by its name.
constexpr int LateStep(std::string_view name) {
    for (std::size_t i = 0; i < std::size(kLateOperations); ++i)
        if (name == kLateOperations[i]) return kFirstLateOperation + static_cast<int>(i);
    return -1;
}
constexpr int kRecursionSteps[] = {LateStep("MakeRecursiveMenu"), LateStep("RecurseThroughGame")};

// The recursion operations go on until the machine's "stack overflow". At its own bounds (its run depth, the
// thread's stack) that is a few hundred levels, each a run of the machine (and for the menus a menu made,
// listed and initialised): tens of milliseconds an operation, and a long input picks several, so that they
// took most of the fuzzing time. Bounded per input, they reach the same error through the same unwinding
// in some twenty levels: at most kRecursionsPerInput of them run in an input (the later ones do nothing),
// each with the stack's floor kRecursionStack below where it starts.
constexpr int kRecursionsPerInput = 4;
constexpr std::uintptr_t kRecursionStack = 64 << 10;

// Raises this thread's stack floor (the one bound that every run of the machine checks) to `depth` bytes
// below the caller, for the scope's life; a floor already above that stays.
class CShallowStack {
public:
    explicit CShallowStack(std::uintptr_t depth) {
        ossel::NativeStackLow();  // the thread's own floor is found first
        saved_ = ossel::tStackFloor;
        const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
        ossel::tStackFloor = std::max(saved_, here - depth);
    }
    ~CShallowStack() { ossel::tStackFloor = saved_; }
    CShallowStack(const CShallowStack&) = delete;
    CShallowStack& operator=(const CShallowStack&) = delete;

private:
    std::uintptr_t saved_ = 0;
};

class CScriptOpsWorld {
public:
    CScriptOpsWorld() {
        static ossel::CVirtualMachine vm;
        ossel::CreateBasicTypes();
        ProvideAppScriptClasses();
        ProvideGameObjectScriptClass();
        ProvideGameScriptClasses();
        ProvideGuiScriptClasses();
        ProvideInputScriptClasses();
        ProvideSoundScriptClasses();
        ProvideTextScriptClasses();
        ossel::RegisterScriptClasses();
        ossel::gClassHeaderTable = ossel::BuildClassHeaderTable();
        RegisterNativePrototypes();

        folder_ = std::filesystem::temp_directory_path() / ("skerrow-script-ops-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        std::ofstream(folder_ / "game.sc", std::ios::binary) << kGameScript;
        for (const char* menu : {"fuzz.sc", "sub.sc"}) std::ofstream(folder_ / menu, std::ios::binary) << kMenuScript;
        std::ofstream(folder_ / "endsub.sc", std::ios::binary) << kEndSubmenuScript;
        std::ofstream(folder_ / "missionMenu.sc", std::ios::binary) << kMissionMenuScript;
        std::ofstream(folder_ / "again.sc", std::ios::binary) << kRecursiveMenuScript;
        for (const auto& [file, source] : kRunEndFiles) std::ofstream(folder_ / file, std::ios::binary) << source;
        loader_.AddDirectory(folder_.string(), false);

        // The application points the file lookup at its own loader: ours is set after it.
        app_ = std::make_unique<CApp>();
        ei.dirLoader = &loader_;
        app_->guiCreator = std::make_unique<CGuiCreator>();
        // The dialogue and text the text operations hand around.
        const char dialogues[] = "dialog TALK\n ann\n bob\nend\n";
        app_->textDb->LoadDialogFile(static_cast<int>(sizeof dialogues - 1), dialogues);
        app_->textDb->AddText("TALK_01", u"one");
        app_->textDb->AddText("TALK_02", u"two");
        app_->textDb->ResolveDialogueTexts();
        gApp = app_.get();
        SetGuiHost(app_.get());
        MakeGame();
        trace_ = std::getenv("SKERROW_SCRIPT_OPS_TRACE") != nullptr;
        reportLeaks_ = std::getenv("SKERROW_SCRIPT_OPS_REPORT_LEAKS") != nullptr;
        // Whatever the first mission makes and its teardown keeps for good (the game's own records) is
        // the floor that every later input must come back to.
        StartMission();
        EndMission();
        floor_ = ossel::handles::LiveCount();
    }

    void Shutdown() {
        ossel::DeleteScript(mission_);
        mission_ = nullptr;
        game_.reset();
        SetGuiHost(nullptr);
        app_.reset();
        gApp = nullptr;
        ei.dirLoader = nullptr;
        std::filesystem::remove_all(folder_);
        DestroyClassRegistries();
        ClosePhysicsLibrary();
        ossel::CollectGarbage(ossel::GetVirtualMachine());
        ossel::DestroyClassHeaderTable(ossel::gClassHeaderTable);
        delete ossel::gClassHeaderTable;
        ossel::gClassHeaderTable = nullptr;
        ossel::ClearStringLiteralTable();
    }

    void Run(const std::uint8_t* data, std::size_t size) {
        gameEnded_ = false;
        recursionsLeft_ = kRecursionsPerInput;
        StartMission();
        std::size_t at = 0;
        try {
            for (std::size_t done = 0; at < size && done < kMaxOperations; ++done) {
                const int step = data[at++] % kStepCount;
                const std::uint8_t slots = at < size ? data[at++] : 0;
                if (trace_) Trace(step, slots & 3, (slots >> 2) & 3);
                Step(step, slots & 3, (slots >> 2) & 3);
            }
        } catch (const std::exception&) {
            // A script error that reaches an engine step (a timer's, a tick's event, or one deferred to the
            // tick's end) ends the program's main loop; the teardown of the shutdown follows, and must leave
            // nothing behind either.
        }
        // The game script's list outlives every mission load within an input; the input's end lets it go.
        Call(releaseKept_, 0, 0);
        EndMission();
        // The teardown's own deferred errors (a menu's "OnDestroy"), which the shutdown would note.
        TakeDeferredError();
        // Every object a script could name is gone with the mission, or the input leaked one.
        if (ossel::handles::LiveCount() != floor_) {
            ReportSurvivors();
            if (!reportLeaks_) std::abort();
            floor_ = ossel::handles::LiveCount();
        }
    }

private:
    void Step(int step, int k, int j) {
        switch (step) {
            case kTick:
                game_->time += 0.1f;
                game_->Tick(0.1f);
                break;
            case kFrameEnd:
                UpdateGuiMenus();
                break;
            case kCollect:
                ossel::CollectGarbage(ossel::GetVirtualMachine());
                break;
            case kReloadMission:
                EndMission();
                StartMission();
                break;
            default: {
                if (step >= kFirstLateNativeStep) {
                    LateNativeStep(step - kFirstLateNativeStep, k, j);
                    break;
                }
                const ossel::CScriptFunction* function = functions_[static_cast<std::size_t>(
                    step < kTick ? step : kScriptOperations + step - kFirstLateOperation)];
                if (std::find(std::begin(kRecursionSteps), std::end(kRecursionSteps), step) ==
                    std::end(kRecursionSteps)) {
                    Call(function, k, j);
                    break;
                }
                if (recursionsLeft_ == 0) break;
                --recursionsLeft_;
                const CShallowStack shallow(kRecursionStack);
                Call(function, k, j);
                break;
            }
        }
    }

    // SKERROW_SCRIPT_OPS_TRACE prints each step of an input, to read a finding.
    static void Trace(int step, int k, int j) {
        static constexpr const char* kNative[] = {"(tick)", "(frame end)", "(collect)", "(reload mission)"};
        static constexpr const char* kLateNative[] = {"(end mission under menus)", "(end game under menus)"};
        const char* name = step < kTick                  ? kOperations[step]
                           : step < kFirstLateOperation  ? kNative[step - kTick]
                           : step < kFirstLateNativeStep ? kLateOperations[step - kFirstLateOperation]
                                                         : kLateNative[step - kFirstLateNativeStep];
        std::fprintf(stderr, "%s(%d, %d)\n", name, k, j);
    }

    // The objects that still have handles, by their native class, for the report of a leak.
    void ReportSurvivors() const {
        std::fprintf(stderr, "%u objects named by scripts outlive the mission (%u expected):\n",
                     ossel::handles::LiveCount(), floor_);
        for (std::uint32_t index = 0; index < ossel::handles::kMaxEntries; ++index) {
            const ossel::handles::Entry& entry = ossel::handles::gEntries[index];
            if (entry.object) std::fprintf(stderr, "  %u %s\n", index, typeid(*entry.object).name());
        }
    }

    const ossel::CScriptFunction* Function(const char* name) const {
        const ossel::CScriptFunction* function = mission_->FindFunction(name);
        if (!function) std::abort();
        return function;
    }

    void Call(const ossel::CScriptFunction* function, int k, int j) {
        ossel::CScript* script = game_->missionScript;
        try {
            ossel::InvokeFunction(script, ossel::GetVirtualMachine(), function,
                                  ossel::CArgsImpl2<std::int32_t, std::int32_t>(ossel::GetVirtualMachine(), k, j));
        } catch (const std::exception& error) {
            // A script error is the script's own: the next operation goes on.
            if (trace_) std::fprintf(stderr, "  %s\n", error.what());
        }
    }

    // The game with its class scripts, and the mission script compiled against its game script.
    void MakeGame() {
        game_ = std::make_unique<CGame>();
        game_->SetLevelSize(2000.0f, 2000.0f);
        ossel::CScript* gameScript = game_->GetGameScript();
        gameScript->SetGlobalObject("game", game_.get());
        gameScript->SetGlobalObject("gameApp", app_.get());
        gameScript->SetGlobalObject("gameGui", app_->guiCreator.get());
        for (const auto& [file, source] : kClassScripts)
            game_->RegisterClassScript(game_->GetScript(file, source), file);
        mission_ = ossel::CompileScript("fuzz.sc", kMissionScript, gameScript, ossel::GetVirtualMachine(),
                                        ossel::gClassHeaderTable);
        functions_.clear();
        for (const char* name : kOperations) functions_.push_back(Function(name));
        for (const char* name : kLateOperations) functions_.push_back(Function(name));
        cleanup_ = Function("Cleanup");
        releaseKept_ = Function("ReleaseKeptList");
    }

    // The menus stay listed: their next events (a frame end's ticks, their ends at the input's end) run
    // after the mission or the game they were compiled against has gone.
    void LateNativeStep(int step, int k, int j) {
        switch (step) {
            case kEndMissionUnderMenus:
                for (int slot = 0; slot < 4; ++slot) Call(cleanup_, slot, 0);
                game_->TearDownMission();
                StartMission();
                break;
            case kEndGameUnderMenus:
                // A new game compiles every script again, some seventy milliseconds: it runs once an input, and
                // only when its slot byte picks slots 0 and 0 (one byte in sixteen), so that a long input, which
                // would otherwise nearly always pick it, spends its time on the operations.
                if (gameEnded_ || k != 0 || j != 0) break;
                gameEnded_ = true;
                for (int slot = 0; slot < 4; ++slot) Call(cleanup_, slot, 0);
                Call(releaseKept_, 0, 0);
                ossel::DeleteScript(mission_);
                mission_ = nullptr;
                game_.reset();
                // What the game's teardown noted is the teardown's; the input goes on with a new game.
                TakeDeferredError();
                MakeGame();
                StartMission();
                break;
            default:
                break;
        }
    }

    // A new copy of the mission script, as a mission load makes one.
    void StartMission() {
        ossel::CScript* script = mission_->Clone();
        script->SetGlobalObject("app", app_.get());
        script->SetGlobalObject("gui", app_->guiCreator.get());
        script->SetGlobalObject("sound", &TheSoundEngine());
        game_->missionScript = script;
    }

    // What the scripts own goes first (through the scripts, as a mission's own end would), then the mission
    // with its script, the menus, and the scripts' garbage.
    void EndMission() {
        for (int slot = 0; slot < 4; ++slot) Call(cleanup_, slot, 0);
        game_->TearDownMission();
        DestroyGuiMenus(app_->menus);
        app_->removedMenus.clear();
        UpdateGuiMenus();
        ossel::CollectGarbage(ossel::GetVirtualMachine());
    }

    std::filesystem::path folder_;
    CDirLoader loader_;
    std::unique_ptr<CApp> app_;
    std::unique_ptr<CGame> game_;
    ossel::CScript* mission_ = nullptr;
    std::vector<const ossel::CScriptFunction*> functions_;
    const ossel::CScriptFunction* cleanup_ = nullptr;
    const ossel::CScriptFunction* releaseKept_ = nullptr;
    std::uint32_t floor_ = 0;
    bool trace_ = false;
    bool gameEnded_ = false;
    int recursionsLeft_ = 0;
    // SKERROW_SCRIPT_OPS_REPORT_LEAKS: a leak is printed and fuzzing goes on from the new count, so that a
    // long run is not stopped by the leaks already known (the committed inputs leak nothing).
    bool reportLeaks_ = false;
};

CScriptOpsWorld& World() {
    static CScriptOpsWorld* world = [] {
        auto* made = new CScriptOpsWorld();
        std::atexit([] {
            World().Shutdown();
            delete &World();
        });
        return made;
    }();
    return *world;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    World().Run(data, size);
    return 0;
}
