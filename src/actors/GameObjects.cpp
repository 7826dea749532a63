#include "actors/GameObjects.h"

#include "actors/BuildingTarget.h"
#include "actors/Beam.h"
#include "actors/Island.h"
#include "actors/Pickup.h"
#include "actors/Player.h"
#include "actors/Volumes.h"
#include "actors/TerrainActor.h"
#include "app/App.h"
#include "core/Check.h"
#include "game/Game.h"
#include "game/Prototypes.h"
#include "ossel/HostCalls.h"
#include "ossel/Script.h"

namespace {
std::int32_t gModifierCounter = 0;
}

CGameClass* CController::CreateFromPrototype(const std::string& scriptName) {
    auto* object = new CController(scriptName.empty() ? scriptFileName : scriptName);
    object->FinishCreation();
    return object;
}

CGameClass* CAIController::CreateFromPrototype(const std::string& scriptName) {
    auto* object = new CAIController(scriptName.empty() ? scriptFileName : scriptName);
    object->FinishCreation();
    return object;
}

CAIController::~CAIController() {
    if (CAITarget* held = aiTarget) {
        aiTarget = nullptr;
        held->Release();
    }
    std::vector<TTarget> released;
    released.swap(mainTargets);
    released.insert(released.end(), idleTargets.begin(), idleTargets.end());
    idleTargets.clear();
    for (const TTarget& target : released) target.object->Release();
}

namespace {
void ReportNullTarget(const char* text, const CActor* owner) {
    if (gApp) gApp->ErrorTrivial(std::string(text) + (owner ? owner->name : std::string("NULL")));
}
}  // namespace

void CAIController::AddMainTarget(CLocatedNamedObject* target, std::int32_t type) {
    if (!target) {
        ReportNullTarget("NULL target in AddMainTargetWithSocket function, actor name = ", owner);
        return;
    }
    target->AddRef();
    mainTargets.push_back({target, type});
}

void CAIController::AddIdleTarget(CLocatedNamedObject* target, std::int32_t type) {
    if (!target) {
        ReportNullTarget("Trying to add NULL Idle target to actor ", owner);
        return;
    }
    target->AddRef();
    idleTargets.push_back({target, type});
}

std::int32_t CModifier::NextModifierID() { return ++gModifierCounter; }

CGameClass* CModifier::CreateFromPrototype(const std::string& scriptName) {
    auto* modifier = new CModifier(scriptName.empty() ? scriptFileName : scriptName);
    modifier->id = NextModifierID();
    modifier->FinishCreation();
    return modifier;
}

void CModifier::Tick(float) { ossel::CallScriptFunction(script, "Tick", ossel::NoArgs, true); }

CAIModule::CAIModule(const std::string& scriptName) {
    if (!scriptName.empty() && gGame) {
        if (ossel::CScript* compiled = gGame->GetScript(scriptName)) {
            script = compiled->Clone();
            // A copy falls back to the game script as the compiled script does.
            script->baseFallback = compiled->baseFallback;
            ownsScript = true;
            scriptFileName = scriptName;
        }
    }
}

CAIModule::~CAIModule() {
    if (ownsScript && script) ossel::DeleteScript(script);
    script = nullptr;
}

CAIModule* CAIModule::CreateFromPrototype(const std::string& scriptName) {
    auto* module = new CAIModule(scriptName.empty() ? scriptFileName : scriptName);
    if (module->script && module->script->FindGlobal("this")) module->script->SetGlobalObject("this", module);
    ossel::CallScriptFunction(module->script, "Init", ossel::NoArgs, true);
    return module;
}

void RegisterNativePrototypes() {
    if (PrototypesRegistered()) return;
    RegisterActorPrototypes();
    RegisterIslandPrototype();
    RegisterBuildingTargetPrototype();
    RegisterTerrainActorPrototypes();
    RegisterVolumePrototypes();
    RegisterPickupPrototype();
    RegisterPlayerPrototype();
    RegisterPrototype(EPrototypeKind::Actor, "CBeamActor", new CBeamActor(""));
    RegisterPrototype(EPrototypeKind::Weapon, "CWeapon", new CWeapon(""));
    RegisterPrototype(EPrototypeKind::Projectile, "CProjectile", new CProjectile(""));
    RegisterPrototype(EPrototypeKind::Projectile, "CProjectileBasic", new CProjectileBasic(""));
    RegisterPrototype(EPrototypeKind::Controller, "CController", new CController(""));
    RegisterPrototype(EPrototypeKind::Controller, "CAIController", new CAIController(""));
    RegisterPrototype(EPrototypeKind::AIModule, "CAIModule", new CAIModule(""));
    RegisterPrototype(EPrototypeKind::Modifier, "CModifier", new CModifier(""));
    RegisterPrototype(EPrototypeKind::InventoryItem, "CInventoryItem", new CInventoryItem(""));
}
