// What native members keep of the objects scripts give them. The walk goes through every script class's own
// member table as the program registers it, finds each property of an object type and each method that takes
// an object or a vector, and holds it against a list that says how the member keeps what it is given; a
// member the list does not know fails, so a new one cannot slip in unclassified. Every member that keeps
// something is then driven as a script drives it: given fresh objects, which the script then ends, after
// which the holder is read, ticked and ended itself. Nothing may reach freed memory (the sanitizers watch).

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ActorWorld.h"
#include "actors/GameObjects.h"
#include "actors/AIController.h"
#include "actors/Player.h"
#include "actors/WeaponArray.h"
#include "core/LogFile.h"
#include "gui/GuiControls.h"
#include "gui/GuiCreator.h"
#include "gui/GuiMenu.h"
#include "gui/GuiValueControls.h"
#include "ossel/CPPExports.h"
#include "ossel/RegisterClasses.h"
#include "ossel/StringObject.h"
#include "ossel/Types.h"
#include "sound/ZelmSoundEngine.h"
#include "text/Dialogue.h"
#include "text/StringWrap.h"
#include "text/TextDB.h"

namespace {

using actortest::ActorWorld;

// How a member keeps what a script gives it.
enum class EKeeps {
    Nothing,    // uses it during the call only
    Ends,       // ends it during the call (a release, a member that consumes a text)
    Handle,     // by its handle, resolved at each use
    Link,       // by a link that its destruction nulls
    Counted,    // with a reference
    Copy,       // a copy of its value
    TakesOver,  // as its owner (a text taken over, a child, a listed menu), refusing what another holds
    Refuses,    // a property scripts may read but not write
};

// Every member of a script class that takes an object: "Class.member" and how it keeps it.
const std::map<std::string, EKeeps> kMembers = {
    {"CScriptableClassWithScript.ScriptFunc", EKeeps::Nothing},
    {"CScriptableClassWithScript.ScriptFuncFloat", EKeeps::Nothing},
    {"CScriptableClassWithScript.ScriptFuncString", EKeeps::Nothing},
    {"CScriptableClassWithScript.ScriptFuncLNO", EKeeps::Nothing},
    {"CApp.ShowGamercard", EKeeps::Nothing},
    {"CApp.GetStringWrapWidth", EKeeps::Ends},
    {"CApp.GetStringWrapHeight", EKeeps::Ends},
    {"CApp.GetStringWrapHeightNewLined", EKeeps::Ends},
    {"CApp.ShowDebugPoint2", EKeeps::Nothing},
    {"CApp.ShowDebugLine2", EKeeps::Nothing},
    {"CApp.ShowDebugLine2Colored", EKeeps::Nothing},
    {"CApp.ShowDebugVector", EKeeps::Nothing},
    {"CApp.AddMenu", EKeeps::TakesOver},
    {"CApp.RemoveMenu", EKeeps::TakesOver},
    {"CApp.PushMenuToFront", EKeeps::Nothing},
    {"CApp.DeleteObject", EKeeps::Ends},
    {"CApp.ReleaseActorArray", EKeeps::Ends},
    {"CApp.ReleaseLNOArray", EKeeps::Ends},
    {"CApp.ReleaseFloatArray", EKeeps::Ends},
    {"CApp.ReleaseIntArray", EKeeps::Ends},
    {"CApp.ReleaseStringArray", EKeeps::Ends},
    {"CApp.GetLocalizedString", EKeeps::Ends},
    {"CApp.GetSupportedResolutions", EKeeps::Nothing},
    {"CApp.GetSupportedAntialiasingLevel", EKeeps::Nothing},
    {"CGame.screenCornerBottomRight", EKeeps::Copy},
    {"CGame.screenCornerTopRight", EKeeps::Copy},
    {"CGame.screenCenter", EKeeps::Copy},
    {"CGame.CallMissionFunction", EKeeps::Nothing},
    {"CGame.MissionFuncInt", EKeeps::Nothing},
    {"CGame.MissionFunc", EKeeps::Nothing},
    {"CGame.MissionFuncFloat", EKeeps::Nothing},
    {"CGame.MissionFuncString", EKeeps::Nothing},
    {"CGame.MissionFuncLNO", EKeeps::Nothing},
    {"CGame.CreateTimer", EKeeps::Counted},
    {"CGame.AddActor", EKeeps::Counted},
    {"CGame.StoreActor", EKeeps::Counted},
    {"CGame.StoreActorInMission", EKeeps::Counted},
    {"CGame.ReleaseActor", EKeeps::Ends},
    {"CGame.AddNonDestroyableWithHealth", EKeeps::Counted},
    {"CGame.SetPlayer", EKeeps::Counted},
    {"CGame.GetClosestLivingMobileEnemyActor", EKeeps::Nothing},
    {"CGame.GetClosestLivingActorInCone", EKeeps::Nothing},
    {"CGame.GetFireDirection", EKeeps::Nothing},
    {"CGame.GetScreenPosition", EKeeps::Nothing},
    {"CGame.ReleaseRandGenerator", EKeeps::Ends},
    {"CGame.SetShakingCamera", EKeeps::Copy},
    {"CGame.MoveGameCameraTo", EKeeps::Counted},
    {"CGame.SetCameraPositionToTarget", EKeeps::Counted},
    {"CGame.AddRadarObject", EKeeps::Counted},
    {"CGame.AddRadarObjectToGroup", EKeeps::Counted},
    {"CGame.RemoveRadarObject", EKeeps::Nothing},
    {"CGame.AddArrowObject", EKeeps::Counted},
    {"CGame.SetCurrentArrowText", EKeeps::Ends},
    {"CGame.CreateParticlesNew", EKeeps::Nothing},
    {"CLocatedNamedObject.position", EKeeps::Copy},
    {"CLocatedNamedObject.center", EKeeps::Copy},
    {"CLocatedNamedObject.GetScreenPosition", EKeeps::Nothing},
    {"CLocatedNamedObject.GetSocket", EKeeps::Nothing},
    {"CGameClass.ScriptFuncInt", EKeeps::Nothing},
    {"CActor.weapon", EKeeps::Refuses},
    {"CActor.weaponSecondary", EKeeps::Refuses},
    {"CActor.ProjectileHit", EKeeps::Nothing},
    {"CActor.LocateAtNavpointByObject", EKeeps::Nothing},
    {"CActor.CalculateDirectionToTarget", EKeeps::Nothing},
    {"CActor.CalculateDirectionToAITarget", EKeeps::Nothing},
    {"CActor.GetHitNormalRotation", EKeeps::Nothing},
    {"CActor.GetVelocityInPoint", EKeeps::Nothing},
    {"CActor.CheckCollisionWithActor", EKeeps::Nothing},
    {"CActor.AttachTo", EKeeps::Counted},
    {"CActor.SetController", EKeeps::TakesOver},
    {"CActor.AddMainTarget", EKeeps::Counted},
    {"CActor.AddIdleTarget", EKeeps::Counted},
    {"CActor.CreateTimer", EKeeps::Counted},
    {"CBeamActor.Init", EKeeps::Counted},
    {"CBeamActor.InitActorPos", EKeeps::Counted},
    {"CBeamActor.InitPosPos", EKeeps::Counted},
    {"CActorWithInventory.inventory", EKeeps::Refuses},
    {"CWeapon.owner", EKeeps::Link},
    {"CWeapon.PlayFireSound", EKeeps::Nothing},
    {"CController.owner", EKeeps::Link},
    {"CController.target", EKeeps::Counted},
    {"CController.lastReachedTarget", EKeeps::Link},
    {"CController.targets", EKeeps::Refuses},
    {"CController.ReorganizeEscorts", EKeeps::Nothing},
    {"CController.SetTarget", EKeeps::Counted},
    {"CModifier.owner", EKeeps::Link},
    {"CAIController.sideTarget", EKeeps::Counted},
    {"CAIController.mainTargets", EKeeps::Refuses},
    {"CAIController.idleTargets", EKeeps::Refuses},
    {"CAIController.commander", EKeeps::Link},
    {"CAIController.aiTarget", EKeeps::Counted},
    {"CAIController.aiSideTarget", EKeeps::Refuses},
    {"CAIController.AddIdleTarget", EKeeps::Counted},
    {"CAIController.AddMainTarget", EKeeps::Counted},
    {"CAIController.AddMainTargetWithSocket", EKeeps::Counted},
    {"CAIController.SetSideTarget", EKeeps::Counted},
    {"CAIController.SetAISideTarget", EKeeps::Counted},
    {"CAIController.SetAITarget", EKeeps::Counted},
    {"CAIController.SetAIAttack", EKeeps::TakesOver},
    {"CAIController.SetAIDefend", EKeeps::TakesOver},
    {"CAIController.SetAIGoto", EKeeps::TakesOver},
    {"CAIController.SetAIFollow", EKeeps::TakesOver},
    {"CAIController.SetAILeader", EKeeps::TakesOver},
    {"CAIControllerFixed.SetAISideTargetFixed", EKeeps::Counted},
    {"CAIControllerFixed.ProjectileHitFixed", EKeeps::Nothing},
    {"CProjectile.owner", EKeeps::Counted},
    {"CProjectile.SetUsedWeapon", EKeeps::Counted},
    {"CProjectile.PlayImpactSound", EKeeps::Nothing},
    {"CProjectileBasic.target", EKeeps::Link},
    {"CPlayer.weaponMine", EKeeps::Refuses},
    {"CPlayer.weaponTorpedo", EKeeps::Refuses},
    {"CPlayer.mainWeapons", EKeeps::Refuses},
    {"CPlayer.sideWeapons", EKeeps::Refuses},
    {"CPlayer.mineWeapons", EKeeps::Refuses},
    {"CPlayer.torpedoWeapons", EKeeps::Refuses},
    {"CPlayer.SetWeaponTorpedo", EKeeps::Counted},
    {"CPlayer.IsSquadMember", EKeeps::Nothing},
    {"CPlayer.AddSquadMember", EKeeps::Counted},
    {"CPlayer.AddShip", EKeeps::TakesOver},
    {"CPlayer.SetActiveShip", EKeeps::Counted},
    {"CGuiCreator.CreateText", EKeeps::TakesOver},
    {"CGuiObject.menuColor", EKeeps::Handle},
    {"CGuiObject.AddChild", EKeeps::TakesOver},
    {"CGuiObject.SetBackgroundTextureW", EKeeps::Nothing},
    {"CGuiMenu.uberMenu", EKeeps::Handle},
    {"CGuiMenu.focusedObject", EKeeps::Handle},
    {"CGuiMenu.ScriptFuncInt", EKeeps::Nothing},
    {"CGuiMenu.ScriptFunc", EKeeps::Nothing},
    {"CGuiMenu.ScriptFuncFloat", EKeeps::Nothing},
    {"CGuiMenu.ScriptFuncString", EKeeps::Nothing},
    {"CGuiMenu.ScriptFuncLNO", EKeeps::Nothing},
    {"CGuiButton.SetText", EKeeps::TakesOver},
    {"CGuiSelector.AddItem", EKeeps::Ends},
    {"CGuiSelector.AddItemWithData", EKeeps::Ends},
    {"CGuiSelector.AddItemDisabled", EKeeps::Ends},
    {"CGuiSelector.SetLabel", EKeeps::TakesOver},
    {"CAIModule.owner", EKeeps::Refuses},
    {"CAIModule.GetAction", EKeeps::Nothing},
    {"CAIModule.Go", EKeeps::Nothing},
    {"CAIModule.ReorganizeEscorts", EKeeps::Nothing},
    {"CAIModuleGotoFixed.arenaCenter", EKeeps::Link},
    {"CTriggerRect.AddIgnoredActor", EKeeps::Copy},
    {"CBuildingTarget.targetIsland", EKeeps::Counted},
    {"CBlockVolume.AddIgnoredActor", EKeeps::Copy},
    {"CBlockVolume.RemoveIgnoredActor", EKeeps::Nothing},
    {"CDialogueSentence.message", EKeeps::TakesOver},
    {"CInventory.owner", EKeeps::Refuses},
    {"CInventoryItem.owner", EKeeps::Refuses},
    {"CLNOArray.AddItem", EKeeps::Counted},
    {"CLNOArray.GetItemIndex", EKeeps::Nothing},
    {"CLNOArray.Remove", EKeeps::Nothing},
    {"CTargetArray.AddItem", EKeeps::Counted},
    {"CTargetArray.GetItemIndex", EKeeps::Nothing},
    {"CWeaponArray.AddItem", EKeeps::Counted},
    {"CWeaponArray.GetItemIndex", EKeeps::Nothing},
    {"CActorArray.AddItem", EKeeps::Counted},
    {"CActorArray.GetItemIndex", EKeeps::Nothing},
    {"CActorArray.Remove", EKeeps::Nothing},
    {"ZelmSoundEngine.PlayMusicWithCallback", EKeeps::Link},
    {"ZelmSoundEngine.PlaySimple3DSound", EKeeps::Nothing},
    {"ZelmSoundEngine.PlayAmbient3DSound", EKeeps::Nothing},
    {"ZelmSoundEngine.DeleteDestroyCallback", EKeeps::Ends},
    {"CGameInput.GetFireAngle", EKeeps::Nothing},
    {"CGameInput.GetFireStrength", EKeeps::Nothing},
};

bool IsObjectType(ossel::CType* type) {
    using ossel::CTypes;
    return type && type != CTypes::Integer && type != CTypes::Float && type != CTypes::Boolean &&
           type != CTypes::String && type != CTypes::Void;
}

struct TMember {
    std::string name;  // "Class.member"
    const ossel::TScriptClassRow* row;
    ossel::interface_property* property = nullptr;
    ossel::interface_method* method = nullptr;
};

// Each registered member that takes an object: properties of an object type, methods with an object
// parameter, and methods that take any arguments.
std::vector<TMember> ObjectTakingMembers() {
    std::vector<TMember> members;
    const ossel::TScriptClassRow* rows = ossel::GetScriptClassRows();
    for (int i = 0; i < ossel::kScriptClassCount; ++i) {
        const ossel::TScriptClassRow& row = rows[i];
        const std::string prefix = std::string(row.name) + ".";
        for (ossel::interface_property* p : row.properties->Items())
            if (IsObjectType(p->GetType())) members.push_back({prefix + p->GetName(), &row, p, nullptr});
        for (ossel::interface_method* m : row.methods->Items()) {
            const std::vector<ossel::CType*>* params = m->GetParamTypes();
            if (!params || std::any_of(params->begin(), params->end(), IsObjectType))
                members.push_back({prefix + m->GetName(), &row, nullptr, m});
        }
    }
    return members;
}

// Every member of the walk is listed in the table, and every listed name is a member of the walk; a missing
// member is printed as the table row to add, `kind` its placeholder value ("EKeeps::?").
template <class Value>
void ExpectWalkMatchesTable(const std::vector<TMember>& walk, const std::map<std::string, Value>& table,
                            const char* kind, const char* unlisted, const char* unknown) {
    std::ostringstream missing;
    std::set<std::string> seen;
    for (const TMember& m : walk) {
        seen.insert(m.name);
        if (!table.count(m.name)) missing << "    {\"" << m.name << "\", " << kind << "},\n";
    }
    EXPECT_EQ(missing.str(), "") << unlisted << ":\n" << missing.str();
    std::ostringstream stale;
    for (const auto& entry : table)
        if (!seen.count(entry.first)) stale << "  " << entry.first << "\n";
    EXPECT_EQ(stale.str(), "") << unknown << ":\n" << stale.str();
}

TEST(ScriptStoredObjectsWalk, EveryMemberThatTakesAnObjectIsClassified) {
    gametest::EnsureGameClasses();
    ExpectWalkMatchesTable(ObjectTakingMembers(), kMembers, "EKeeps::?",
                           "members that take an object, with no word on how they keep it",
                           "listed members that no class registers (or that take no object)");
}

// ---- the holders and what scripts give them ----------------------------------------------------------------

// The script class name of a type, as Make takes it.
std::string TypeName(ossel::CType* type) {
    if (type == ossel::CTypes::Object) return "object";
    const ossel::TScriptClassRow* rows = ossel::GetScriptClassRows();
    for (int i = 0; i < ossel::kScriptClassCount; ++i)
        if (*rows[i].type == type) return rows[i].name;
    return "?";
}

class ScriptStoredObjects : public ActorWorld {
protected:
    void SetUp() override {
        ActorWorld::SetUp();
        for (const auto& [gameClass, native] :
             std::vector<std::pair<std::string, std::string>>{{"boat", "CActorSimple"},
                                                              {"player", "CPlayer"},
                                                              {"beam", "CBeamActor"},
                                                              {"block", "CBlockVolume"},
                                                              {"trigger", "CTrigger"},
                                                              {"spawner", "CActorSpawner"},
                                                              {"building", "CBuildingTarget"},
                                                              {"isle", "CIsland"},
                                                              {"gun", "CWeapon"},
                                                              {"pilot", "CController"},
                                                              {"brain", "CAIController"},
                                                              {"fixedbrain", "CAIControllerFixed"},
                                                              {"module", "CAIModule"},
                                                              {"arena", "CAIModuleGotoFixed"},
                                                              {"shell", "CProjectileBasic"},
                                                              {"armour", "CModifier"}})
            AddClassScript("_" + gameClass + ".sc", "string GetCPPClassName() { return \"" + native +
                                                        "\"; }\nstring GetGameClassName() { return \"" + gameClass +
                                                        "\"; }\n");
        // An item is a weapon's only once its script says so.
        AddClassScript("_crate.sc",
                       "string GetCPPClassName() { return \"CInventoryItem\"; }\n"
                       "string GetGameClassName() { return \"crate\"; }\n"
                       "CInventoryItem this;\n"
                       "void Init() { this.type = 1; }\n");
        if (!app.textDb) app.textDb = std::make_unique<TextDB>();
        const char dialogues[] = "dialog TALK\n ann\n bob\nend\n";
        app.textDb->LoadDialogFile(static_cast<int>(sizeof dialogues - 1), dialogues);
        app.textDb->AddText("TALK_01", u"one");
        app.textDb->ResolveDialogueTexts();
    }
    void TearDown() override {
        for (CDialogue* d : dialogues) CDialogue::Destroy(d);
        ActorWorld::TearDown();
    }

    // A new object of the class (or of one derived from it) such as a script can get; null for a class no
    // script can make here.
    ossel::CObjectInterface* Make(const std::string& cls) {
        auto actor = [&](const char* gameClass) -> ossel::CObjectInterface* { return game->CreateActor(gameClass); };
        if (cls == "CActor" || cls == "CLocatedNamedObject" || cls == "CActorSimple" || cls == "CGameClass" ||
            cls == "CScriptableClass" || cls == "CScriptableClassWithScript" || cls == "object")
            return actor("boat");
        if (cls == "CPlayer" || cls == "CActorWithInventory") return actor("player");
        if (cls == "CBeamActor") return actor("beam");
        if (cls == "CBlockVolume" || cls == "CRectVolumeWithCollision" || cls == "CVolume") return actor("block");
        if (cls == "CTrigger" || cls == "CTriggerRect" || cls == "CRectangleVolume") return actor("trigger");
        if (cls == "CActorSpawner") return actor("spawner");
        if (cls == "CBuildingTarget") return actor("building");
        if (cls == "CIsland") return actor("isle");
        if (cls == "CModifier") {
            auto* boat = game->CreateActor("boat");
            CModifier* modifier = boat->GetModifier(boat->AddModifier("armour"));
            partOwners[modifier] = ossel::ObjectToSlot(boat);
            return modifier;
        }
        if (cls == "CInventory" || cls == "CInventoryItem" || cls == "CWeaponArray") {
            auto* player = dynamic_cast<CPlayer*>(game->CreateActor("player"));
            ossel::CObjectInterface* part = player;
            if (cls == "CInventory") part = player->inventory;
            if (cls == "CInventoryItem") part = player->inventory->GetWeapon(player->inventory->AddItem("crate"));
            if (cls == "CWeaponArray") part = player->torpedoWeapons;
            partOwners[part] = ossel::ObjectToSlot(player);
            return part;
        }
        if (cls == "CTargetArray") {
            auto* brain = dynamic_cast<CAIController*>(game->CreateController("brain"));
            partOwners[brain->mainTargets] = ossel::ObjectToSlot(brain);
            return brain->mainTargets;
        }
        if (cls == "CAITarget") return new CAITarget();
        if (cls == "CAIModuleGotoFixed") return game->CreateAIModule("arena");
        if (cls == "ZelmSoundEngine") return &TheSoundEngine();
        if (cls == "CSoundCueDestroyCallback") return TheSoundEngine().CreateDestroyCallback();
        if (cls == "CWeapon") return game->CreateWeapon("gun");
        if (cls == "CController") return game->CreateController("pilot");
        if (cls == "CAIController") return game->CreateController("brain");
        if (cls == "CAIControllerFixed") return game->CreateController("fixedbrain");
        if (cls == "CAIModule") return game->CreateAIModule("module");
        if (cls == "CProjectile" || cls == "CProjectileBasic") return game->CreateProjectile("shell");
        if (cls == "CVector") {
            // An actor's own vector: it goes with the actor.
            auto* boat = game->CreateActor("boat");
            partOwners[&boat->position] = ossel::ObjectToSlot(boat);
            return &boat->position;
        }
        if (cls == "CGuiObject") return gui.CreateFrame();
        if (cls == "CGuiButton") return gui.CreateButton();
        if (cls == "CGuiSelector") return gui.CreateSelector();
        if (cls == "CGuiMenu") return gui.CreateMenu("stored.sc");
        if (cls == "CStringWrap") return CStringWrap::Create(u"given");
        if (cls == "CDialogueSentence" || cls == "CDialogue") {
            CDialogue* d = app.GetDialogue("TALK");
            dialogues.push_back(d);
            return cls == "CDialogue" ? static_cast<ossel::CObjectInterface*>(d) : d->GetSentence(0);
        }
        if (cls == "CLNOArray") return app.CreateLNOArray();
        if (cls == "CActorArray") return app.CreateActorArray();
        if (cls == "CPlayerShip") return app.CreatePlayerShip();
        if (cls == "CGame") return game.get();
        if (cls == "CApp") return &app;
        if (cls == "CGuiCreator") return &gui;
        return nullptr;
    }

    // Ends the object the way a script does (app.DeleteObject; a part of an object, such as an actor's own
    // vector, goes with that object) and lets the game take out what left it.
    void End(ossel::CObjectInterface* object) {
        if (!object || object == game.get() || object == &app || object == &gui || object == &TheSoundEngine()) return;
        auto owner = partOwners.find(object);
        ossel::CObjectInterface* target = owner != partOwners.end() ? ossel::SlotToObject(owner->second) : object;
        if (owner != partOwners.end()) partOwners.erase(owner);
        if (auto* ended = dynamic_cast<CScriptableClass*>(target)) app.DeleteObject(ended);
        for (int i = 0; i < 3; ++i) game->Tick(0.1f);
    }

    // Reads every object property of the holder's class and its bases, touching what they name.
    void ReadBack(ossel::CObjectInterface* holder) {
        for (int index = 0; index < ossel::kScriptClassCount; ++index) {
            const ossel::TScriptClassRow& row = ossel::GetScriptClassRows()[index];
            for (ossel::interface_property* p : row.properties->Items()) {
                if (!IsObjectType(p->GetType()) || holder->FindProperty(p->GetName()) != p) continue;
                if (ossel::CObjectInterface* named = ossel::SlotToObject(p->Get(machine(), holder)))
                    EXPECT_NE(named->GetType(), nullptr) << p->GetName();
            }
        }
    }

    static ossel::CVirtualMachine* machine() { return skerrow::test::SharedScriptMachine(); }

    // The arguments a script gives a member with these parameters: 1 for a number or a flag, 1.0, the text
    // `text`, and a fresh object of the game in each object place (recorded in `given`, the script's to end),
    // but `placed` in the place `place` (none for -1).
    std::vector<intptr_t> ScriptArguments(const std::string& member, const std::vector<ossel::CType*>& params,
                                          const char* text, int place, ossel::ObjectSlot placed,
                                          std::vector<ossel::ObjectSlot>& given) {
        std::vector<intptr_t> args;
        for (std::size_t i = 0; i < params.size(); ++i) {
            ossel::CType* type = params[i];
            if (static_cast<int>(i) == place) {
                args.push_back(placed);
            } else if (type == ossel::CTypes::Integer || type == ossel::CTypes::Boolean) {
                args.push_back(1);
            } else if (type == ossel::CTypes::Float) {
                args.push_back(ossel::detail::FloatToSlot(1.0f));
            } else if (type == ossel::CTypes::String) {
                args.push_back(ossel::ObjectToSlot(ossel::NewString(machine(), text)));
            } else {
                ossel::CObjectInterface* object = Make(TypeName(type));
                if (!object) {
                    ADD_FAILURE() << "nothing of class " << TypeName(type) << " to give " << member;
                    object = Make("CActor");
                }
                given.push_back(ossel::ObjectToSlot(object));
                args.push_back(given.back());
            }
        }
        return args;
    }

    CGuiCreator gui;
    std::vector<CDialogue*> dialogues;
    std::map<ossel::CObjectInterface*, ossel::ObjectSlot> partOwners;  // a part and the object it goes with
};

// The arguments of a method that takes any: what each storing one is given by scripts.
using TVarArgs = std::function<std::vector<intptr_t>(ossel::CObjectInterface* given, ossel::CVirtualMachine* vm,
                                                     std::vector<ossel::CType*>& types)>;

TEST_F(ScriptStoredObjects, WhatAHolderKeepsOutlivesNothingItWasGiven) {
    CLogCapture log;  // the refusals and reports of the run are not the point here
    const std::map<std::string, TVarArgs> varArgs = {
        {"CGame.CreateTimer",
         [](ossel::CObjectInterface* given, ossel::CVirtualMachine* vm, std::vector<ossel::CType*>& types) {
             types = {ossel::CTypes::Float, ossel::CTypes::String, given->GetType()};
             return std::vector<intptr_t>{ossel::detail::FloatToSlot(1.0f),
                                          ossel::ObjectToSlot(ossel::NewString(vm, "Nothing")),
                                          ossel::ObjectToSlot(given)};
         }},
        {"CActor.CreateTimer",
         [](ossel::CObjectInterface* given, ossel::CVirtualMachine* vm, std::vector<ossel::CType*>& types) {
             types = {ossel::CTypes::Float, ossel::CTypes::String, given->GetType()};
             return std::vector<intptr_t>{ossel::detail::FloatToSlot(1.0f),
                                          ossel::ObjectToSlot(ossel::NewString(vm, "Nothing")),
                                          ossel::ObjectToSlot(given)};
         }},
    };
    std::vector<std::string> driven;
    for (const TMember& m : ObjectTakingMembers()) {
        auto listed = kMembers.find(m.name);
        if (listed == kMembers.end() || listed->second == EKeeps::Nothing || listed->second == EKeeps::Ends) continue;
        SCOPED_TRACE(m.name);
        ossel::CObjectInterface* holder = Make(m.row->name);
        if (!holder) {
            ADD_FAILURE() << "no holder of class " << m.row->name << " for " << m.name;
            continue;
        }
        std::vector<ossel::ObjectSlot> given;  // by handle: a call or an end may take one with another
        if (m.property) {
            const std::string cls = TypeName(m.property->GetType());
            // A write the property refuses reads nothing of what it is given.
            ossel::CObjectInterface* object = Make(listed->second == EKeeps::Refuses ? "CActor" : cls);
            if (!object) {
                ADD_FAILURE() << "nothing of class " << cls << " to give " << m.name;
                continue;
            }
            given.push_back(ossel::ObjectToSlot(object));
            try {
                m.property->Set(holder, ossel::ObjectToSlot(object));
            } catch (const std::exception&) {
                // A write the binding refuses keeps nothing.
            }
        } else {
            std::vector<intptr_t> args;
            std::vector<ossel::CType*> types;
            if (const std::vector<ossel::CType*>* params = m.method->GetParamTypes()) {
                types = *params;
                args = ScriptArguments(m.name, types, "x", -1, 0, given);
            } else {
                auto build = varArgs.find(m.name);
                ASSERT_NE(build, varArgs.end()) << m.name << " takes any arguments: say what a script gives it";
                ossel::CObjectInterface* object = Make("CActor");
                given.push_back(ossel::ObjectToSlot(object));
                args = build->second(object, machine(), types);
            }
            intptr_t result = 0;
            try {
                m.method->Call(machine(), holder, &result, static_cast<int>(args.size()), args.data(), types.data());
            } catch (const std::exception&) {
                // A call the member refuses keeps nothing.
            }
            // A GUI element the call made for the script (CreateText) is the script's to end.
            if (IsObjectType(m.method->GetReturnType()))
                if (auto* made = dynamic_cast<CGuiObject*>(ossel::SlotToObject(result)); made && !made->GetParent())
                    app.DeleteObject(made);
        }
        // The script ends what it gave; the holder is read, lives on for a few ticks, then ends too. A holder
        // may go with what it was given (a rider with the actor it rides): the script's handle tells.
        const ossel::ObjectSlot holderSlot = ossel::ObjectToSlot(holder);
        for (ossel::ObjectSlot object : given) End(ossel::SlotToObject(object));
        if ((holder = ossel::SlotToObject(holderSlot)) != nullptr) ReadBack(holder);
        for (int i = 0; i < 3; ++i) game->Tick(0.1f);
        if (auto* element = dynamic_cast<CGuiObject*>(ossel::SlotToObject(holderSlot))) element->Tick();
        End(ossel::SlotToObject(holderSlot));
        driven.push_back(m.name);
    }
    // Every listed member that keeps something was driven.
    for (const auto& [name, keeps] : kMembers)
        if (keeps != EKeeps::Nothing && keeps != EKeeps::Ends)
            EXPECT_NE(std::find(driven.begin(), driven.end(), name), driven.end()) << name << " was not driven";
}

// A game object whose end has begun (its "OnDestroy" ran) while a run still holds it, as after a script's
// delete of the object from inside a run on it, is refused by every member that would keep it: the member
// reports it as being destroyed, and the object is freed as the hold goes. A holder that took it would keep it
// past its end (it would outlive the hold) or name it freed (the sanitizers watch).
TEST_F(ScriptStoredObjects, EveryHolderRefusesAGameObjectWhoseEndHasBegun) {
    // The AI controller class whose lists an actor's target members fill.
    AddClassScript("_controllerAI.sc",
                   "string GetCPPClassName() { return \"CAIController\"; }\n"
                   "string GetGameClassName() { return \"controllerAI\"; }\n");
    std::vector<std::string> refused;
    for (const TMember& m : ObjectTakingMembers()) {
        auto listed = kMembers.find(m.name);
        if (listed == kMembers.end() || (listed->second != EKeeps::Counted && listed->second != EKeeps::TakesOver))
            continue;
        std::vector<ossel::CType*> params;
        if (m.property)
            params = {m.property->GetType()};
        else if (const std::vector<ossel::CType*>* declared = m.method->GetParamTypes())
            params = *declared;
        for (std::size_t doomedAt = 0; doomedAt < params.size(); ++doomedAt) {
            ossel::CObjectInterface* probe = Make(TypeName(params[doomedAt]));
            auto* doomed = dynamic_cast<CGameClass*>(probe);
            if (!doomed) {
                End(probe);
                continue;
            }
            SCOPED_TRACE(m.name + " argument " + std::to_string(doomedAt + 1));
            const ossel::ObjectSlot doomedSlot = ossel::ObjectToSlot(doomed);
            // The hold of a run on the object; the script ends it meanwhile.
            doomed->StartOfRun();
            End(doomed);
            if (!doomed->Destroying()) {
                // A part that its owner holds (a modifier, an inventory item) ends with its owner.
                doomed->EndOfRun();
                continue;
            }
            ossel::CObjectInterface* holder = Make(m.row->name);
            ASSERT_NE(holder, nullptr);
            // An actor keeps its targets in its AI controller's lists.
            if (auto* actor = dynamic_cast<CActor*>(holder); actor && !actor->controller)
                actor->SetController(game->CreateController("controllerAI"));
            std::vector<ossel::ObjectSlot> given;
            std::vector<intptr_t> args =
                ScriptArguments(m.name, params, "x", static_cast<int>(doomedAt), doomedSlot, given);
            CLogCapture log;
            intptr_t result = 0;
            try {
                if (m.property)
                    m.property->Set(holder, doomedSlot);
                else
                    m.method->Call(machine(), holder, &result, static_cast<int>(args.size()), args.data(),
                                   params.data());
            } catch (const std::exception&) {
                // A call the binding refuses keeps nothing.
            }
            // The camera only looks at where the object stands; it keeps its earlier target's release.
            if (m.name != "CGame.SetCameraPositionToTarget")
                EXPECT_NE(log.Joined().find(") is being destroyed"), std::string::npos) << log.Joined();
            doomed->EndOfRun();
            EXPECT_EQ(ossel::SlotToObject(doomedSlot), nullptr) << "kept past its end";
            refused.push_back(m.name);
            const ossel::ObjectSlot holderSlot = ossel::ObjectToSlot(holder);
            for (ossel::ObjectSlot object : given) End(ossel::SlotToObject(object));
            End(ossel::SlotToObject(holderSlot));
        }
    }
    // The holders of the cases that showed the fault are among those driven.
    for (const char* member : {"CActor.SetController", "CProjectile.SetUsedWeapon", "CController.SetTarget",
                               "CGame.AddActor", "CActorArray.AddItem"})
        EXPECT_NE(std::find(refused.begin(), refused.end(), member), refused.end()) << member;
}

// ---- an actor that has left the game ----------------------------------------------------------------------

// How a member meets an actor that has left the game (one a script kept past the removal of the dead or past
// its mission's teardown): it refuses it, whether the actor is its object or an argument, or it answers (a
// read, a member that lets the actor go, one that plays or places something once where it is, the actor's
// own script, its own fields).
enum class ELeft { Refuses, Answers };

// Every member that an actor can meet: each member of the actor classes and of the classes an actor also is,
// and each member of another class that takes an actor (or any object, or any arguments).
const std::map<std::string, ELeft> kLeftActorMembers = {
    {"CScriptableClassWithScript.ScriptFunc", ELeft::Answers},
    {"CScriptableClassWithScript.ScriptFuncFloat", ELeft::Answers},
    {"CScriptableClassWithScript.ScriptFuncString", ELeft::Answers},
    {"CScriptableClassWithScript.ScriptFuncLNO", ELeft::Answers},
    {"CScriptableClassWithScript.ScriptFuncExists", ELeft::Answers},
    {"CApp.ShowDebugPoint2", ELeft::Answers},
    {"CApp.ShowDebugLine2", ELeft::Answers},
    {"CApp.ShowDebugLine2Colored", ELeft::Answers},
    {"CApp.DeleteObject", ELeft::Refuses},
    {"CApp.GetLocalizedString", ELeft::Answers},
    {"CGame.CallMissionFunction", ELeft::Answers},
    {"CGame.MissionFuncInt", ELeft::Answers},
    {"CGame.MissionFunc", ELeft::Answers},
    {"CGame.MissionFuncFloat", ELeft::Answers},
    {"CGame.MissionFuncString", ELeft::Answers},
    {"CGame.MissionFuncLNO", ELeft::Answers},
    {"CGame.CreateTimer", ELeft::Refuses},
    {"CGame.AddActor", ELeft::Refuses},
    {"CGame.StoreActor", ELeft::Answers},
    {"CGame.StoreActorInMission", ELeft::Answers},
    {"CGame.ReleaseActor", ELeft::Answers},
    {"CGame.AddNonDestroyableWithHealth", ELeft::Refuses},
    {"CGame.SetPlayer", ELeft::Refuses},
    {"CGame.GetClosestLivingActorInCone", ELeft::Answers},
    {"CGame.MoveGameCameraTo", ELeft::Refuses},
    {"CGame.SetCameraPositionToTarget", ELeft::Answers},
    {"CGame.AddRadarObject", ELeft::Refuses},
    {"CGame.AddRadarObjectToGroup", ELeft::Refuses},
    {"CGame.RemoveRadarObject", ELeft::Answers},
    {"CGame.AddArrowObject", ELeft::Refuses},
    {"CLocatedNamedObject.modelName", ELeft::Answers},
    {"CLocatedNamedObject.modelRotation", ELeft::Answers},
    {"CLocatedNamedObject.dontUseFixedRotationForModel", ELeft::Answers},
    {"CLocatedNamedObject.position", ELeft::Answers},
    {"CLocatedNamedObject.center", ELeft::Answers},
    {"CLocatedNamedObject.centerOffsetX", ELeft::Answers},
    {"CLocatedNamedObject.centerOffsetY", ELeft::Answers},
    {"CLocatedNamedObject.rotation", ELeft::Answers},
    {"CLocatedNamedObject.radius", ELeft::Answers},
    {"CLocatedNamedObject.speed", ELeft::Answers},
    {"CLocatedNamedObject.realSpeed", ELeft::Answers},
    {"CLocatedNamedObject.maximumSpeed", ELeft::Answers},
    {"CLocatedNamedObject.heightLayer", ELeft::Answers},
    {"CLocatedNamedObject.collisionHeightLayer", ELeft::Answers},
    {"CLocatedNamedObject.name", ELeft::Answers},
    {"CLocatedNamedObject.lifeStatus", ELeft::Answers},
    {"CLocatedNamedObject.teamID", ELeft::Answers},
    {"CLocatedNamedObject.radarColor", ELeft::Answers},
    {"CLocatedNamedObject.attackable", ELeft::Answers},
    {"CLocatedNamedObject.LoadModel", ELeft::Refuses},
    {"CLocatedNamedObject.SetModelVisibility", ELeft::Answers},
    {"CLocatedNamedObject.IsModelVisible", ELeft::Answers},
    {"CLocatedNamedObject.ShowNodeByName", ELeft::Answers},
    {"CLocatedNamedObject.HideNodeByName", ELeft::Answers},
    {"CLocatedNamedObject.SetShadows", ELeft::Answers},
    {"CLocatedNamedObject.SetModelColor", ELeft::Answers},
    {"CLocatedNamedObject.IsDestroyable", ELeft::Answers},
    {"CLocatedNamedObject.SetModelAnimation", ELeft::Answers},
    {"CLocatedNamedObject.SetModelAnimationCustom", ELeft::Answers},
    {"CLocatedNamedObject.SetSocketAnimationCustom", ELeft::Answers},
    {"CLocatedNamedObject.GetAnimationPosition", ELeft::Answers},
    {"CLocatedNamedObject.RemoveModelAnimation", ELeft::Answers},
    {"CLocatedNamedObject.SetPosition", ELeft::Answers},
    {"CLocatedNamedObject.SetPosition3", ELeft::Answers},
    {"CLocatedNamedObject.SetRotation", ELeft::Answers},
    {"CLocatedNamedObject.SetScale", ELeft::Answers},
    {"CLocatedNamedObject.GetScreenPosition", ELeft::Answers},
    {"CLocatedNamedObject.GetAttackedPoint", ELeft::Answers},
    {"CLocatedNamedObject.GetAttackedPointAtHeight", ELeft::Answers},
    {"CLocatedNamedObject.AddEscortSocket", ELeft::Answers},
    {"CLocatedNamedObject.AddEscortSocketOld", ELeft::Answers},
    {"CLocatedNamedObject.AddFireSocket", ELeft::Answers},
    {"CLocatedNamedObject.CheckSocket", ELeft::Answers},
    {"CLocatedNamedObject.GetSocket", ELeft::Answers},
    {"CLocatedNamedObject.GetSocketCount", ELeft::Answers},
    {"CLocatedNamedObject.RemoveAllEscortSockets", ELeft::Answers},
    {"CLocatedNamedObject.RemoveAllFireSockets", ELeft::Answers},
    {"CLocatedNamedObject.StartFireOnBoard", ELeft::Refuses},
    {"CLocatedNamedObject.StopFireOnBoard", ELeft::Answers},
    {"CLocatedNamedObject.AttachParticlesNew", ELeft::Refuses},
    {"CLocatedNamedObject.CreateParticlesOnSocket", ELeft::Answers},
    {"CLocatedNamedObject.StopParticlesNew", ELeft::Answers},
    {"CLocatedNamedObject.FadeOffParticles", ELeft::Answers},
    {"CLocatedNamedObject.DetachAllParticles", ELeft::Answers},
    {"CLocatedNamedObject.GetHeightLayer", ELeft::Answers},
    {"CLocatedNamedObject.SetHeightLayer", ELeft::Answers},
    {"CLocatedNamedObject.AddHeightLayer", ELeft::Answers},
    {"CLocatedNamedObject.CheckHeightLayer", ELeft::Answers},
    {"CLocatedNamedObject.GetName", ELeft::Answers},
    {"CLocatedNamedObject.SetName", ELeft::Answers},
    {"CLocatedNamedObject.AddRef", ELeft::Answers},
    {"CLocatedNamedObject.Release", ELeft::Answers},
    {"CGameClass.randomValue", ELeft::Answers},
    {"CGameClass.gameClassName", ELeft::Answers},
    {"CGameClass.scriptFileName", ELeft::Answers},
    {"CGameClass.IsGameClass", ELeft::Answers},
    {"CGameClass.ScriptFuncInt", ELeft::Answers},
    {"CActor.frozen", ELeft::Answers},
    {"CActor.spawnTime", ELeft::Answers},
    {"CActor.specialMissionID", ELeft::Answers},
    {"CActor.health", ELeft::Answers},
    {"CActor.maxHealth", ELeft::Answers},
    {"CActor.healTimer", ELeft::Answers},
    {"CActor.armorProjectile", ELeft::Answers},
    {"CActor.armorTorpedo", ELeft::Answers},
    {"CActor.armorFire", ELeft::Answers},
    {"CActor.armorSiege", ELeft::Answers},
    {"CActor.isBoss", ELeft::Answers},
    {"CActor.isUnit", ELeft::Answers},
    {"CActor.stunnable", ELeft::Answers},
    {"CActor.temporaryUnstunnable", ELeft::Answers},
    {"CActor.flammable", ELeft::Answers},
    {"CActor.value", ELeft::Answers},
    {"CActor.worth", ELeft::Answers},
    {"CActor.groupID", ELeft::Answers},
    {"CActor.dropPickup", ELeft::Answers},
    {"CActor.dropChance", ELeft::Answers},
    {"CActor.dynamicDropChance", ELeft::Answers},
    {"CActor.dropAdrenaline", ELeft::Answers},
    {"CActor.pickupID", ELeft::Answers},
    {"CActor.healthBarPosX", ELeft::Answers},
    {"CActor.healthBarPosY", ELeft::Answers},
    {"CActor.healthBarSizeX", ELeft::Answers},
    {"CActor.healthBarSizeY", ELeft::Answers},
    {"CActor.hideHealthBar", ELeft::Answers},
    {"CActor.visibleOnRadar", ELeft::Answers},
    {"CActor.escortSocketsToShow", ELeft::Answers},
    {"CActor.rotationDesired", ELeft::Answers},
    {"CActor.speedDesired", ELeft::Answers},
    {"CActor.rotationSpeed", ELeft::Answers},
    {"CActor.rotationSpeedDependency", ELeft::Answers},
    {"CActor.volant", ELeft::Answers},
    {"CActor.volantSpeed", ELeft::Answers},
    {"CActor.acceleration", ELeft::Answers},
    {"CActor.naklananie", ELeft::Answers},
    {"CActor.boostRotationSpeed", ELeft::Answers},
    {"CActor.boostVolantSpeed", ELeft::Answers},
    {"CActor.boostSpeedMultiplier", ELeft::Answers},
    {"CActor.boostActive", ELeft::Answers},
    {"CActor.vlnenieAmountX", ELeft::Answers},
    {"CActor.vlnenieAmountY", ELeft::Answers},
    {"CActor.knisanieAmountX", ELeft::Answers},
    {"CActor.knisanieAmountY", ELeft::Answers},
    {"CActor.knisanieSpeed", ELeft::Answers},
    {"CActor.knisanieDump", ELeft::Answers},
    {"CActor.knisanieLimit", ELeft::Answers},
    {"CActor.knisanieOnHit", ELeft::Answers},
    {"CActor.softPhysics", ELeft::Answers},
    {"CActor.physicsPriority", ELeft::Answers},
    {"CActor.physicsAlwaysSleeping", ELeft::Answers},
    {"CActor.weight", ELeft::Answers},
    {"CActor.friction", ELeft::Answers},
    {"CActor.angularDampening", ELeft::Answers},
    {"CActor.staticActor", ELeft::Answers},
    {"CActor.width", ELeft::Answers},
    {"CActor.length", ELeft::Answers},
    {"CActor.collisionID", ELeft::Answers},
    {"CActor.hasContactCallback", ELeft::Answers},
    {"CActor.check3DPosition", ELeft::Answers},
    {"CActor.stopsAllyProjectiles", ELeft::Answers},
    {"CActor.seaLevelAfterDead", ELeft::Answers},
    {"CActor.weapon", ELeft::Answers},
    {"CActor.weaponSecondary", ELeft::Answers},
    {"CActor.projectilePrediction", ELeft::Answers},
    {"CActor.projectilePredictionIndependent", ELeft::Answers},
    {"CActor.leadership", ELeft::Answers},
    {"CActor.leadershipMin", ELeft::Answers},
    {"CActor.leadershipMax", ELeft::Answers},
    {"CActor.hasBeenSlowedThisTick", ELeft::Answers},
    {"CActor.soundPrimaryFire", ELeft::Answers},
    {"CActor.soundSecondaryFire", ELeft::Answers},
    {"CActor.soundMovement", ELeft::Answers},
    {"CActor.soundDeath", ELeft::Answers},
    {"CActor.soundSplash", ELeft::Answers},
    {"CActor.useIslandImpactSound", ELeft::Answers},
    {"CActor.deadAnimation", ELeft::Answers},
    {"CActor.deathParticle", ELeft::Answers},
    {"CActor.deathParticleSize", ELeft::Answers},
    {"CActor.randomDeathParticle", ELeft::Answers},
    {"CActor.SetDead", ELeft::Refuses},
    {"CActor.Remove", ELeft::Refuses},
    {"CActor.Revive", ELeft::Answers},
    {"CActor.SetDestroyable", ELeft::Refuses},
    {"CActor.SetDestroyableInInit", ELeft::Answers},
    {"CActor.SetTickable", ELeft::Refuses},
    {"CActor.SetTickableInInit", ELeft::Answers},
    {"CActor.IsProjectile", ELeft::Answers},
    {"CActor.SetHealth", ELeft::Answers},
    {"CActor.InitHealth", ELeft::Answers},
    {"CActor.TakeDamage", ELeft::Refuses},
    {"CActor.ProjectileHit", ELeft::Refuses},
    {"CActor.ChangeMaxSpeed", ELeft::Answers},
    {"CActor.GetRotation", ELeft::Answers},
    {"CActor.GetParentRotation", ELeft::Answers},
    {"CActor.GetModelRotation", ELeft::Answers},
    {"CActor.SetModelRotation", ELeft::Answers},
    {"CActor.Set3DRotation", ELeft::Answers},
    {"CActor.MoveTo", ELeft::Answers},
    {"CActor.LocateAtNavpoint", ELeft::Answers},
    {"CActor.LocateAtNavpointByObject", ELeft::Answers},
    {"CActor.CalculateDirectionToTarget", ELeft::Answers},
    {"CActor.CalculateDirectionToAITarget", ELeft::Answers},
    {"CActor.GetHitNormalRotation", ELeft::Answers},
    {"CActor.AddKnisanie", ELeft::Answers},
    {"CActor.WakeUp", ELeft::Refuses},
    {"CActor.AddImpulse", ELeft::Refuses},
    {"CActor.GetVelocityInPoint", ELeft::Answers},
    {"CActor.ConvertToStaticActor", ELeft::Answers},
    {"CActor.CreateUniqueCollisionID", ELeft::Answers},
    {"CActor.FlatCollision", ELeft::Answers},
    {"CActor.IsPointInside", ELeft::Answers},
    {"CActor.CheckCollisionWithActor", ELeft::Answers},
    {"CActor.GetAttackedPoint", ELeft::Answers},
    {"CActor.UpdateModel", ELeft::Answers},
    {"CActor.SetHeightLayerByIndex", ELeft::Answers},
    {"CActor.GetModelHeight", ELeft::Answers},
    {"CActor.AttachTo", ELeft::Refuses},
    {"CActor.Detach", ELeft::Answers},
    {"CActor.GetAttachment", ELeft::Answers},
    {"CActor.GetAttachmentParent", ELeft::Answers},
    {"CActor.GetNumAttachments", ELeft::Answers},
    {"CActor.SetWeapon", ELeft::Refuses},
    {"CActor.SetWeaponSecondary", ELeft::Refuses},
    {"CActor.SetController", ELeft::Refuses},
    {"CActor.GetController", ELeft::Answers},
    {"CActor.GetAIController", ELeft::Answers},
    {"CActor.EnableController", ELeft::Answers},
    {"CActor.DisableController", ELeft::Answers},
    {"CActor.AddMainTarget", ELeft::Refuses},
    {"CActor.AddIdleTarget", ELeft::Refuses},
    {"CActor.AddModifier", ELeft::Refuses},
    {"CActor.AddModifierUnique", ELeft::Refuses},
    {"CActor.GetModifier", ELeft::Answers},
    {"CActor.GetModifierByName", ELeft::Answers},
    {"CActor.RemoveModifier", ELeft::Answers},
    {"CActor.RemoveModifierByName", ELeft::Answers},
    {"CActor.RemoveAllModifiers", ELeft::Answers},
    {"CActor.CreateTimer", ELeft::Refuses},
    {"CActor.AttachSound", ELeft::Refuses},
    {"CActor.DetachSound", ELeft::Answers},
    {"CActor.PlayMovementSound", ELeft::Refuses},
    {"CActor.StopMovementSound", ELeft::Answers},
    {"CActor.StopEngineSound", ELeft::Answers},
    {"CActor.PlayAmbientAnimation", ELeft::Answers},
    {"CActor.PlayDestructionSound", ELeft::Answers},
    {"CActor.PlayDestructionAnimation", ELeft::Answers},
    {"CActor.PlayDestruction", ELeft::Answers},
    {"CActor.CreateDestructionParticle", ELeft::Answers},
    {"CBeamActor.Init", ELeft::Refuses},
    {"CBeamActor.InitActorPos", ELeft::Refuses},
    {"CBeamActor.InitPosPos", ELeft::Refuses},
    {"CActorWithInventory.inventory", ELeft::Answers},
    {"CActorSpawner.unitsMaxCount", ELeft::Answers},
    {"CActorSpawner.unitsToSpawn", ELeft::Answers},
    {"CActorSpawner.startAtFullSpeed", ELeft::Answers},
    {"CActorSpawner.spawningInterval", ELeft::Answers},
    {"CActorSpawner.enabled", ELeft::Answers},
    {"CActorSpawner.spawningMethod", ELeft::Answers},
    {"CActorSpawner.spawnOffset", ELeft::Answers},
    {"CActorSpawner.Enable", ELeft::Refuses},
    {"CActorSpawner.Disable", ELeft::Answers},
    {"CActorSpawner.AddSpawningPoint", ELeft::Answers},
    {"CActorSpawner.AddUnit", ELeft::Answers},
    {"CActorSpawner.ClearUnits", ELeft::Answers},
    {"CActorSpawner.ResetUnitsSpawnedCount", ELeft::Answers},
    {"CActorSpawner.RemoveAllSpawningPoints", ELeft::Answers},
    {"CActorSpawner.KillAllUnits", ELeft::Answers},
    {"CActorSpawner.SetSeed", ELeft::Answers},
    {"CWeapon.owner", ELeft::Refuses},
    {"CController.owner", ELeft::Refuses},
    {"CController.target", ELeft::Refuses},
    {"CController.lastReachedTarget", ELeft::Answers},
    {"CController.SetTarget", ELeft::Refuses},
    {"CModifier.owner", ELeft::Answers},
    {"CAIController.sideTarget", ELeft::Refuses},
    {"CAIController.commander", ELeft::Refuses},
    {"CAIController.AddIdleTarget", ELeft::Refuses},
    {"CAIController.AddMainTarget", ELeft::Refuses},
    {"CAIController.AddMainTargetWithSocket", ELeft::Refuses},
    {"CAIController.SetSideTarget", ELeft::Refuses},
    {"CAIController.SetAISideTarget", ELeft::Refuses},
    {"CAIControllerFixed.SetAISideTargetFixed", ELeft::Refuses},
    {"CAIControllerFixed.ProjectileHitFixed", ELeft::Answers},
    {"CProjectile.lifeSpan", ELeft::Answers},
    {"CProjectile.power", ELeft::Answers},
    {"CProjectile.rayCollision", ELeft::Answers},
    {"CProjectile.armorType", ELeft::Answers},
    {"CProjectile.combustible", ELeft::Answers},
    {"CProjectile.balisticRotation", ELeft::Answers},
    {"CProjectile.balisticRotationFromScript", ELeft::Answers},
    {"CProjectile.balisticAngle", ELeft::Answers},
    {"CProjectile.owner", ELeft::Refuses},
    {"CProjectile.dieOffScreen", ELeft::Answers},
    {"CProjectile.dieBehindPlayer", ELeft::Answers},
    {"CProjectile.explosionParticle", ELeft::Answers},
    {"CProjectile.GetOwner", ELeft::Answers},
    {"CProjectile.GetUsedWeapon", ELeft::Answers},
    {"CProjectile.SetUsedWeapon", ELeft::Refuses},
    {"CProjectile.PlayImpactSound", ELeft::Answers},
    {"CProjectile.PlaySplashSound", ELeft::Answers},
    {"CProjectile.ResetLifeSpan", ELeft::Answers},
    {"CProjectileBasic.target", ELeft::Refuses},
    {"CProjectileBasic.airPlaneProjectile", ELeft::Answers},
    {"CIsland.needsScript", ELeft::Answers},
    {"CPickup.timeToDeath", ELeft::Answers},
    {"CPickup.pickable", ELeft::Answers},
    {"CPlayer.cameraRotatesWithPlayer", ELeft::Answers},
    {"CPlayer.killsTotal", ELeft::Answers},
    {"CPlayer.burningShips", ELeft::Answers},
    {"CPlayer.napalmAcquired", ELeft::Answers},
    {"CPlayer.weaponMine", ELeft::Answers},
    {"CPlayer.weaponTorpedo", ELeft::Answers},
    {"CPlayer.mainWeapons", ELeft::Answers},
    {"CPlayer.sideWeapons", ELeft::Answers},
    {"CPlayer.mineWeapons", ELeft::Answers},
    {"CPlayer.torpedoWeapons", ELeft::Answers},
    {"CPlayer.playerIndex", ELeft::Answers},
    {"CPlayer.totalCollectibles", ELeft::Answers},
    {"CPlayer.adrenaline", ELeft::Answers},
    {"CPlayer.adrenalinePointer", ELeft::Answers},
    {"CPlayer.adrenalineMax", ELeft::Answers},
    {"CPlayer.adrenalineEnabled", ELeft::Answers},
    {"CPlayer.adrenalineInf", ELeft::Answers},
    {"CPlayer.soundEngine", ELeft::Answers},
    {"CPlayer.score", ELeft::Answers},
    {"CPlayer.chapterTime", ELeft::Answers},
    {"CPlayer.episodeTime", ELeft::Answers},
    {"CPlayer.episodeEndScore", ELeft::Answers},
    {"CPlayer.episodeScore", ELeft::Answers},
    {"CPlayer.chapterScore", ELeft::Answers},
    {"CPlayer.episodeCoins", ELeft::Answers},
    {"CPlayer.chapterCoins", ELeft::Answers},
    {"CPlayer.episodeCollectibles", ELeft::Answers},
    {"CPlayer.chapterCollectibles", ELeft::Answers},
    {"CPlayer.episodeDeaths", ELeft::Answers},
    {"CPlayer.chapterDeaths", ELeft::Answers},
    {"CPlayer.chapterKills", ELeft::Answers},
    {"CPlayer.episodeKills", ELeft::Answers},
    {"CPlayer.torpedoAmmo", ELeft::Answers},
    {"CPlayer.torpedoAmmoMax", ELeft::Answers},
    {"CPlayer.torpedoesEnabled", ELeft::Answers},
    {"CPlayer.mineAmmo", ELeft::Answers},
    {"CPlayer.mineAmmoMax", ELeft::Answers},
    {"CPlayer.minesEnabled", ELeft::Answers},
    {"CPlayer.ammoInf", ELeft::Answers},
    {"CPlayer.boostEnabled", ELeft::Answers},
    {"CPlayer.isSheltered", ELeft::Answers},
    {"CPlayer.lastSquadType", ELeft::Answers},
    {"CPlayer.lightWeaponSlotsCount", ELeft::Answers},
    {"CPlayer.mediumWeaponSlotsCount", ELeft::Answers},
    {"CPlayer.heavyWeaponSlotsCount", ELeft::Answers},
    {"CPlayer.upgradeSlotsCount", ELeft::Answers},
    {"CPlayer.shipName", ELeft::Answers},
    {"CPlayer.modelName", ELeft::Answers},
    {"CPlayer.chaseCheckpointsCount", ELeft::Answers},
    {"CPlayer.hordePickupCount", ELeft::Answers},
    {"CPlayer.AddAdrenaline", ELeft::Answers},
    {"CPlayer.EnableBoost", ELeft::Answers},
    {"CPlayer.DisableBoost", ELeft::Answers},
    {"CPlayer.SetWeaponMine", ELeft::Refuses},
    {"CPlayer.SetWeaponTorpedo", ELeft::Refuses},
    {"CPlayer.AddTorpedoWeapon", ELeft::Refuses},
    {"CPlayer.RemoveTorpedoWeapon", ELeft::Answers},
    {"CPlayer.ChangeScript", ELeft::Answers},
    {"CPlayer.ForceScriptChange", ELeft::Answers},
    {"CPlayer.GetSquadMember", ELeft::Answers},
    {"CPlayer.IsSquadMember", ELeft::Answers},
    {"CPlayer.AddSquadMember", ELeft::Refuses},
    {"CPlayer.GetSquadMemberCount", ELeft::Answers},
    {"CPlayer.RemoveAllSquadMembers", ELeft::Answers},
    {"CPlayer.RemoveSquadMember", ELeft::Answers},
    {"CPlayer.KillSquadMembers", ELeft::Answers},
    {"CPlayer.AddSquadCommand", ELeft::Answers},
    {"CPlayer.RemoveSquadCommand", ELeft::Answers},
    {"CPlayer.RemoveAllSquadCommands", ELeft::Answers},
    {"CPlayer.GetSquadCommandCount", ELeft::Answers},
    {"CPlayer.GetSquadCommandID", ELeft::Answers},
    {"CPlayer.GetSquadCommandName", ELeft::Answers},
    {"CPlayer.EnableController", ELeft::Answers},
    {"CPlayer.DisableController", ELeft::Answers},
    {"CPlayer.AddMainWeapon", ELeft::Refuses},
    {"CPlayer.RemoveMainWeapon", ELeft::Answers},
    {"CPlayer.RemoveAllMainWeapons", ELeft::Answers},
    {"CPlayer.GetActiveWeaponIndex", ELeft::Answers},
    {"CPlayer.SetWeaponOnIndex", ELeft::Refuses},
    {"CPlayer.AddShip", ELeft::Answers},
    {"CPlayer.GetShipsCount", ELeft::Answers},
    {"CPlayer.GetShip", ELeft::Answers},
    {"CPlayer.GetActiveShip", ELeft::Answers},
    {"CPlayer.GetPrevShip", ELeft::Answers},
    {"CPlayer.GetNextShip", ELeft::Answers},
    {"CPlayer.SetActiveShip", ELeft::Refuses},
    {"CPlayer.ResetActiveShip", ELeft::Refuses},
    {"CPlayer.ActivateNextShip", ELeft::Refuses},
    {"CPlayer.ActivatePrevShip", ELeft::Refuses},
    {"CPlayer.GetActiveShipIndex", ELeft::Answers},
    {"CPlayer.SaveCampaignData", ELeft::Answers},
    {"CPlayer.IncreaseScore", ELeft::Answers},
    {"CPlayer.ResetChapterStats", ELeft::Answers},
    {"CPlayer.ResetEpisodeStats", ELeft::Answers},
    {"CGuiMenu.ScriptFuncInt", ELeft::Answers},
    {"CGuiMenu.ScriptFunc", ELeft::Answers},
    {"CGuiMenu.ScriptFuncFloat", ELeft::Answers},
    {"CGuiMenu.ScriptFuncString", ELeft::Answers},
    {"CGuiMenu.ScriptFuncLNO", ELeft::Answers},
    {"CAIModuleGotoFixed.arenaCenter", ELeft::Answers},
    {"CVolume.enabled", ELeft::Answers},
    {"CVolume.Enable", ELeft::Refuses},
    {"CVolume.Disable", ELeft::Answers},
    {"CTriggerRect.checkProjectiles", ELeft::Answers},
    {"CTriggerRect.playerOnly", ELeft::Answers},
    {"CTriggerRect.Enable", ELeft::Refuses},
    {"CTriggerRect.Disable", ELeft::Answers},
    {"CTriggerRect.AddIgnoredActor", ELeft::Answers},
    {"CTrigger.radius", ELeft::Answers},
    {"CVortex.power", ELeft::Answers},
    {"CStream.active", ELeft::Answers},
    {"CStream.power", ELeft::Answers},
    {"CBuildingTarget.targetIsland", ELeft::Refuses},
    {"CBlockVolume.allowPlayer", ELeft::Answers},
    {"CBlockVolume.allowProjectiles", ELeft::Answers},
    {"CBlockVolume.allowSquadShips", ELeft::Answers},
    {"CBlockVolume.allowAIShips", ELeft::Answers},
    {"CBlockVolume.AddIgnoredActor", ELeft::Answers},
    {"CBlockVolume.RemoveIgnoredActor", ELeft::Answers},
    {"CBlockVolume.CreateCollision", ELeft::Answers},
    {"CInventory.owner", ELeft::Answers},
    {"CLNOArray.AddItem", ELeft::Answers},
    {"CLNOArray.GetItemIndex", ELeft::Answers},
    {"CLNOArray.Remove", ELeft::Answers},
    {"CActorArray.AddItem", ELeft::Answers},
    {"CActorArray.GetItemIndex", ELeft::Answers},
    {"CActorArray.Remove", ELeft::Answers},
};

// The class, its script bases and so on up to the root.
std::vector<std::string> ClassChain(const std::string& name) {
    std::vector<std::string> chain;
    for (const ossel::TScriptClassRow* row = ossel::FindScriptClassRow(name.c_str()); row;
         row = row->baseName ? ossel::FindScriptClassRow(row->baseName) : nullptr)
        chain.push_back(row->name);
    return chain;
}

bool IsActorClass(const std::string& name) {
    const std::vector<std::string> chain = ClassChain(name);
    return std::find(chain.begin(), chain.end(), "CActor") != chain.end();
}

// A class whose objects may be actors: an actor class, or one that CActor derives from.
bool MayBeActor(const std::string& name) {
    const std::vector<std::string> chain = ClassChain("CActor");
    return IsActorClass(name) || std::find(chain.begin(), chain.end(), name) != chain.end();
}

bool TakesActor(ossel::CType* type) {
    if (type == ossel::CTypes::Object) return true;
    return IsObjectType(type) && MayBeActor(TypeName(type));
}

std::vector<TMember> ActorMeetingMembers() {
    std::vector<TMember> members;
    const ossel::TScriptClassRow* rows = ossel::GetScriptClassRows();
    for (int i = 0; i < ossel::kScriptClassCount; ++i) {
        const ossel::TScriptClassRow& row = rows[i];
        const bool own = MayBeActor(row.name);
        const std::string prefix = std::string(row.name) + ".";
        for (ossel::interface_property* p : row.properties->Items())
            if (own || TakesActor(p->GetType())) members.push_back({prefix + p->GetName(), &row, p, nullptr});
        for (ossel::interface_method* m : row.methods->Items()) {
            const std::vector<ossel::CType*>* params = m->GetParamTypes();
            if (own || !params || std::any_of(params->begin(), params->end(), TakesActor))
                members.push_back({prefix + m->GetName(), &row, nullptr, m});
        }
    }
    return members;
}

TEST(LeftActorWalk, EveryMemberAnActorMeetsIsClassified) {
    gametest::EnsureGameClasses();
    ExpectWalkMatchesTable(ActorMeetingMembers(), kLeftActorMembers, "ELeft::?",
                           "members an actor meets, with no word on how they meet a left one",
                           "listed members that no class registers (or that meet no actor)");
}

class LeftActors : public ScriptStoredObjects {
protected:
    // A new actor of the class that a script kept (its AddRef) past its mission's teardown; the next
    // mission's level is laid out.
    CActor* LeftActor(const std::string& cls) {
        auto* actor = dynamic_cast<CActor*>(Make(IsActorClass(cls) ? cls : "CActor"));
        EXPECT_NE(actor, nullptr) << cls;
        if (!actor) return nullptr;
        actor->ScriptAddRef();
        game->TearDownMission();
        game->SetLevelSize(10000, 10000);
        EXPECT_TRUE(actor->LeftGame()) << cls;
        return actor;
    }

    // The parameter types of the member as a script meets them; a method that takes any arguments gets the
    // timer's form: delay, function, then its argument.
    static std::vector<ossel::CType*> Params(const TMember& m) {
        if (m.property) return {m.property->GetType()};
        if (const std::vector<ossel::CType*>* declared = m.method->GetParamTypes()) return *declared;
        return {ossel::CTypes::Float, ossel::CTypes::String, *ossel::FindScriptClassRow("CActor")->type};
    }

    // The places an actor takes in a call of the member: -1 for the member's object, else the argument's index.
    static std::vector<int> ActorPlaces(const TMember& m, const std::vector<ossel::CType*>& params) {
        std::vector<int> places;
        if (MayBeActor(m.row->name)) places.push_back(-1);
        for (std::size_t i = 0; i < params.size(); ++i)
            if (TakesActor(params[i])) places.push_back(static_cast<int>(i));
        return places;
    }

    // Calls the member on `holder` as a script calls it, with `placed` in the argument place `place` (none for
    // -1) and fresh objects of the game in the other object places (recorded in `given`, the script's to end).
    void CallAsScript(const TMember& m, ossel::CObjectInterface* holder, const std::vector<ossel::CType*>& params,
                      int place, ossel::ObjectSlot placed, std::vector<ossel::ObjectSlot>& given) {
        const std::vector<intptr_t> args = ScriptArguments(
            m.name, params, m.method && !m.method->GetParamTypes() ? "Nothing" : "gun", place, placed, given);
        intptr_t result = 0;
        try {
            if (m.property)
                m.property->Set(holder, args[0]);
            else
                m.method->Call(machine(), holder, &result, static_cast<int>(args.size()), args.data(), params.data());
        } catch (const std::exception& e) {
            ADD_FAILURE() << "a refusal is a report, not a script error: " << e.what();
        }
    }

    // The script lets its actor go after the call: the holder and what it was given end, and the script's
    // release must be the left actor's last.
    void ExpectTheScriptsReleaseIsItsLast(int place, ossel::ObjectSlot holder,
                                          const std::vector<ossel::ObjectSlot>& given, ossel::ObjectSlot left) {
        for (int i = 0; i < 3; ++i) game->Tick(0.1f);
        if (place >= 0) End(ossel::SlotToObject(holder));
        for (ossel::ObjectSlot object : given) End(ossel::SlotToObject(object));
        CLogCapture quiet;
        if (auto* still = dynamic_cast<CActor*>(ossel::SlotToObject(left))) still->ScriptRelease();
        game->Tick(0.1f);
        game->RefileMovedObjects();
        EXPECT_EQ(ossel::SlotToObject(left), nullptr) << "the left actor outlived the script's release";
    }
};

// Each refusing member is called as a script calls it, once with the left actor in each place an actor
// takes (its object, each actor argument), the other places given fresh objects of the game. Each call is
// refused with the report that names the member, and the script's release is the left actor's last: nothing
// the member was given keeps it.
TEST_F(LeftActors, EveryRefusingMemberRefusesItInEveryPlace) {
    std::vector<std::string> driven;
    for (const TMember& m : ActorMeetingMembers()) {
        auto listed = kLeftActorMembers.find(m.name);
        if (listed == kLeftActorMembers.end() || listed->second != ELeft::Refuses) continue;
        SCOPED_TRACE(m.name);
        const std::vector<ossel::CType*> params = Params(m);
        const std::vector<int> places = ActorPlaces(m, params);
        ASSERT_FALSE(places.empty());
        for (int place : places) {
            SCOPED_TRACE(place);
            CActor* left =
                LeftActor(place < 0 ? std::string(m.row->name) : TypeName(params[static_cast<std::size_t>(place)]));
            if (!left) continue;
            const ossel::ObjectSlot leftSlot = ossel::ObjectToSlot(left);
            ossel::CObjectInterface* holder = place < 0 ? left : Make(m.row->name);
            ASSERT_NE(holder, nullptr) << m.row->name;
            const ossel::ObjectSlot holderSlot = ossel::ObjectToSlot(holder);
            std::vector<ossel::ObjectSlot> given;
            {
                CLogCapture log;
                CallAsScript(m, holder, params, place, leftSlot, given);
                // "<member>: <name> (class <class>) has left the game"; a timer names the argument's place.
                const std::string& report = log.Joined();
                const std::string member = m.name.substr(m.name.find('.') + 1);
                EXPECT_NE(report.find(member), std::string::npos) << report;
                EXPECT_NE(report.find(left->name), std::string::npos) << report;
                EXPECT_NE(report.find("has left the game"), std::string::npos) << report;
            }
            ExpectTheScriptsReleaseIsItsLast(place, holderSlot, given, leftSlot);
        }
        driven.push_back(m.name);
    }
    for (const auto& [name, left] : kLeftActorMembers)
        if (left == ELeft::Refuses)
            EXPECT_NE(std::find(driven.begin(), driven.end(), name), driven.end()) << name << " was not driven";
}

// What plays or places something once where the left actor is (its death's effect and cue, a hit's sound and
// effect, an effect at a socket), what only reads it (the camera put over it), a revival (past the tick of
// its death, it changes nothing) and the game's stored lists (which the next teardown empties) answer it in
// every place an actor takes: no report, and none of them keeps it past what lets it go.
TEST_F(LeftActors, WhatPlaysOnceReadsOrStoresItAnswersInEveryPlace) {
    // The destruction model of an actor without a model of its own, with an outline a body would be made for.
    AddModel("_destruction", {NewShape(actortest::Rectangle(40.0f, 20.0f), 2)});
    struct Case {
        const char* member;
        // What the test checks, and lets go of, after the call and before the script's release.
        std::function<void(CGame&, CActor&)> after;
    };
    const Case cases[] = {
        {"CActor.PlayDestructionSound", nullptr},
        // Its destruction model is loaded, but no body joins the game's world.
        {"CActor.PlayDestruction",
         [](CGame&, CActor& a) {
             EXPECT_NE(a.model, nullptr);
             EXPECT_EQ(a.odeBody, nullptr);
         }},
        {"CActor.CreateDestructionParticle", nullptr},
        {"CActor.Revive", nullptr},
        {"CLocatedNamedObject.CreateParticlesOnSocket", nullptr},
        {"CProjectile.PlayImpactSound", nullptr},
        {"CProjectile.PlaySplashSound", nullptr},
        {"CGame.SetCameraPositionToTarget", nullptr},
        // Stored, until ReleaseActor or the next mission's teardown lets it go.
        {"CGame.StoreActor",
         [](CGame& g, CActor& a) {
             EXPECT_EQ(g.storedObjects.back(), &a);
             g.ReleaseActor(&a);
         }},
        {"CGame.StoreActorInMission",
         [](CGame& g, CActor& a) {
             EXPECT_EQ(g.missionStoredObjects.back(), &a);
             g.TearDownMission();
         }},
    };
    const std::vector<TMember> walk = ActorMeetingMembers();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        auto m = std::find_if(walk.begin(), walk.end(), [&](const TMember& t) { return t.name == c.member; });
        ASSERT_NE(m, walk.end());
        const std::vector<ossel::CType*> params = Params(*m);
        for (int place : ActorPlaces(*m, params)) {
            SCOPED_TRACE(place);
            CActor* left =
                LeftActor(place < 0 ? std::string(m->row->name) : TypeName(params[static_cast<std::size_t>(place)]));
            ASSERT_NE(left, nullptr);
            const ossel::ObjectSlot leftSlot = ossel::ObjectToSlot(left);
            ossel::CObjectInterface* holder = place < 0 ? left : Make(m->row->name);
            ASSERT_NE(holder, nullptr);
            const ossel::ObjectSlot holderSlot = ossel::ObjectToSlot(holder);
            std::vector<ossel::ObjectSlot> given;
            {
                CLogCapture log;
                CallAsScript(*m, holder, params, place, leftSlot, given);
                EXPECT_EQ(log.Joined().find("has left the game"), std::string::npos) << log.Joined();
                EXPECT_EQ(log.Joined().find("is being destroyed"), std::string::npos) << log.Joined();
            }
            if (c.after) c.after(*game, *left);
            ExpectTheScriptsReleaseIsItsLast(place, holderSlot, given, leftSlot);
        }
    }
}

// A weapon acts for the actor that carries it: with its carrier kept past the teardown (the weapon too, by
// the script's own reference), the weapon fires for no one and no shell takes it. Each is refused as its
// carrier's leaving, under the member's name.
TEST_F(LeftActors, AWeaponWhoseCarrierLeftFiresForNoOneAndNoShellTakesIt) {
    auto* carrier = dynamic_cast<CActor*>(Make("CActor"));
    ASSERT_NE(carrier, nullptr);
    carrier->SetWeapon("gun");
    CWeapon* gun = carrier->weapon;
    ASSERT_NE(gun, nullptr);
    gun->ScriptAddRef();
    carrier->ScriptAddRef();
    game->TearDownMission();
    game->SetLevelSize(10000, 10000);
    ASSERT_TRUE(carrier->LeftGame());
    // The teardown unmounted the gun; its link to the carrier stays while the carrier lives.
    ASSERT_EQ(gun->owner.Get(), carrier);
    const ossel::ObjectSlot gunSlot = ossel::ObjectToSlot(gun);
    const ossel::ObjectSlot carrierSlot = ossel::ObjectToSlot(carrier);
    auto* shell = dynamic_cast<CProjectile*>(Make("CProjectile"));
    ASSERT_NE(shell, nullptr);
    const ossel::ObjectSlot shellSlot = ossel::ObjectToSlot(shell);
    const std::pair<ossel::CObjectInterface*, const char*> calls[] = {{gun, "Fire"}, {shell, "SetUsedWeapon"}};
    for (const auto& [holder, name] : calls) {
        SCOPED_TRACE(name);
        const TMember m{name, nullptr, nullptr, holder->FindMethod(name)};
        ASSERT_NE(m.method, nullptr);
        const std::vector<ossel::CType*> params = *m.method->GetParamTypes();
        std::vector<ossel::ObjectSlot> given;
        CLogCapture log;
        // The shell is handed the gun; the gun fires at an angle.
        CallAsScript(m, holder, params, holder == shell ? 0 : -1, gunSlot, given);
        EXPECT_NE(log.Joined().find(std::string(name) + ": " + carrier->name + " (class boat) has left the game"),
                  std::string::npos)
            << log.Joined();
        for (ossel::ObjectSlot object : given) End(ossel::SlotToObject(object));
    }
    EXPECT_EQ(shell->GetUsedWeapon(), nullptr);
    End(ossel::SlotToObject(shellSlot));
    gun->ScriptRelease();
    carrier->ScriptRelease();
    game->Tick(0.1f);
    EXPECT_EQ(ossel::SlotToObject(gunSlot), nullptr);
    EXPECT_EQ(ossel::SlotToObject(carrierSlot), nullptr);
}

// What a left actor answers: its fields read as they were (name, position, health, status) and its own
// script's functions run, with no refusal.
TEST_F(LeftActors, ItsReadsAndItsOwnScriptStillAnswer) {
    CActor* left = LeftActor("CActor");
    ASSERT_NE(left, nullptr);
    CLogCapture log;
    auto read = [&](const char* name) { return left->FindProperty(name)->Get(machine(), left); };
    EXPECT_EQ(ossel::ToStdString(ossel::SlotToPtr<ossel::CStringObject>(read("name"))), left->name);
    EXPECT_EQ(ossel::SlotToObject(read("position")), &left->position);
    EXPECT_EQ(ossel::detail::SlotToFloat(read("health")), left->health);
    EXPECT_EQ(ossel::detail::SlotToInt(read("lifeStatus")), left->lifeStatus);
    const intptr_t function = ossel::ObjectToSlot(ossel::NewString(machine(), "GetGameClassName"));
    ossel::CType* types[] = {ossel::CTypes::String};
    intptr_t result = 0;
    left->FindMethod("ScriptFuncString")->Call(machine(), left, &result, 1, &function, types);
    EXPECT_EQ(ossel::ToStdString(ossel::SlotToPtr<ossel::CStringObject>(result)), "boat");
    EXPECT_EQ(log.Joined().find("has left the game"), std::string::npos) << log.Joined();
    left->ScriptRelease();
}

}  // namespace
