#include "actors/GameObjects.h"

#include "actors/BuildingTarget.h"
#include "actors/Island.h"
#include "actors/Pickup.h"
#include "actors/Volumes.h"
#include "actors/TerrainActor.h"
#include "core/Check.h"
#include "game/Game.h"
#include "game/Prototypes.h"
#include "ossel/HostCalls.h"
#include "ossel/Script.h"

namespace {
std::int32_t gModifierCounter = 0;
}

CGameClass* CWeapon::CreateFromPrototype(const std::string& scriptName) {
    auto* object = new CWeapon(scriptName.empty() ? scriptFileName : scriptName);
    object->FinishCreation();
    return object;
}

CProjectile::CProjectile(const std::string& scriptName) : CActor(scriptName) { deathParticleSize = 1.0f; }

CGameClass* CController::CreateFromPrototype(const std::string& scriptName) {
    auto* object = new CController(scriptName.empty() ? scriptFileName : scriptName);
    object->FinishCreation();
    return object;
}

std::int32_t CModifier::NextModifierID() { return ++gModifierCounter; }

CGameClass* CModifier::CreateFromPrototype(const std::string& scriptName) {
    auto* modifier = new CModifier(scriptName.empty() ? scriptFileName : scriptName);
    modifier->id = NextModifierID();
    modifier->FinishCreation();
    return modifier;
}

void CModifier::Tick(float) { ossel::CallScriptFunction(script, "Tick", ossel::NoArgs, true); }

CInventory::~CInventory() {
    std::vector<CInventoryItem*> held;
    held.swap(items);
    for (CInventoryItem* item : held) item->Release();
}

void CInventory::DeleteByScript() {
    (SOFT_CHECK_SITE(REPORT_TRIVIAL, false, "0", "app") << "DeleteObject: an inventory belongs to its actor").Verify();
}

bool CInventory::AddItem(const std::string& itemName) {
    CInventoryItem* item = gGame ? gGame->CreateInventoryItem(itemName, this) : nullptr;
    if (!item) return false;
    item->AddRef();
    items.push_back(item);
    return true;
}

CGameClass* CInventoryItem::CreateFromPrototype(const std::string& scriptName) {
    auto* object = new CInventoryItem(scriptName.empty() ? scriptFileName : scriptName);
    object->FinishCreation();
    return object;
}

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
    RegisterPrototype(EPrototypeKind::Weapon, "CWeapon", new CWeapon(""));
    RegisterPrototype(EPrototypeKind::Projectile, "CProjectile", new CProjectile(""));
    RegisterPrototype(EPrototypeKind::Controller, "CController", new CController(""));
    RegisterPrototype(EPrototypeKind::AIModule, "CAIModule", new CAIModule(""));
    RegisterPrototype(EPrototypeKind::Modifier, "CModifier", new CModifier(""));
    RegisterPrototype(EPrototypeKind::InventoryItem, "CInventoryItem", new CInventoryItem(""));
}
