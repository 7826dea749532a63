#include "game/Game.h"

#include "actors/GameObjects.h"
#include "app/App.h"
#include "core/Check.h"
#include "game/GameCore.h"
#include "game/Prototypes.h"
#include "ossel/Args.h"
#include "ossel/HostCalls.h"
#include "ossel/InterfaceDefinition.h"
#include "ossel/RegisterClasses.h"
#include "ossel/Script.h"
#include "scene/EngInterface.h"

CGame::CGame() {
    ossel::CScript* appScript = gApp != nullptr ? gApp->appScript.get() : nullptr;
    if (appScript != nullptr) appScript->SetGlobalObject("game", this);
    // The "m" option would name a mission to start with; nothing fills the option map.
    if (gApp != nullptr) (void)gApp->commandLineOptions.count("m");
    try {
        gameScript.reset(loadScript2("game.sc", appScript));
    } catch (...) {
        // No object comes of a failed construction: nothing may keep naming it.
        if (appScript != nullptr) appScript->SetGlobalObject("game", nullptr);
        throw;
    }
    world = std::make_unique<CGameCore>(ei.dirLoader, gameScript.get());
    SetGameWorld(this);
}

CGame::~CGame() {
    if (GameWorld() == this) SetGameWorld(nullptr);
    // The objects and class scripts go before the game script they were compiled against.
    world.reset();
    if (gApp != nullptr && gApp->appScript) {
        // The application script must not keep naming a deleted object.
        if (gApp->appScript->FindGlobal("game")) gApp->appScript->SetGlobalObject("game", nullptr);
    }
}

void CGame::LoadScripts() {
    if (world && gApp != nullptr) world->LoadClassScripts(gApp->scriptFolder);
    if (gameScript) ossel::CallScriptFunction(gameScript.get(), "InitGame", ossel::NoArgs, false);
}

void CGame::DestroyClassRegistries() { ::DestroyClassRegistries(); }

CActor* CGame::CreateActor(const std::string& gameClass) { return world->CreateActor(gameClass); }
CWeapon* CGame::CreateWeapon(const std::string& gameClass) { return world->CreateWeapon(gameClass); }
CProjectile* CGame::CreateProjectile(const std::string& gameClass) { return world->CreateProjectile(gameClass); }
CController* CGame::CreateController(const std::string& gameClass) { return world->CreateController(gameClass); }
CAIModule* CGame::CreateAIModule(const std::string& gameClass) { return world->CreateAIModule(gameClass); }
void CGame::AddActor(CActor* actor) { world->AddActor(actor); }
CActor* CGame::GetActor(const std::string& actorName) { return world->GetActor(actorName); }
void CGame::FreezeActor(const std::string& actorName) { world->FreezeActor(actorName); }
void CGame::UnfreezeActor(const std::string& actorName) { world->UnfreezeActor(actorName); }
void CGame::FreezeAllActors() { world->FreezeAllActors(); }
void CGame::UnfreezeAllActors() { world->UnfreezeAllActors(); }
void CGame::SetTeamRelation(std::int32_t a, std::int32_t b, std::int32_t value) { world->SetTeamRelation(a, b, value); }
void CGame::SetTeamRelationAsymetric(std::int32_t a, std::int32_t b, std::int32_t value) {
    world->SetTeamRelationAsymetric(a, b, value);
}

void CGame::DefineScriptInterface() {
    ossel::CInterfaceDefinition<CGame> def;
    def.Method("CreateActor", &CGame::CreateActor, "Vytvori aktora hernej triedy.");
    def.Method("CreateWeapon", &CGame::CreateWeapon, "Vytvori zbran hernej triedy.");
    def.Method("CreateProjectile", &CGame::CreateProjectile, "Vytvori projektil hernej triedy.");
    def.Method("CreateController", &CGame::CreateController, "Vytvori controller hernej triedy.");
    def.Method("CreateAIModule", &CGame::CreateAIModule, "Vytvori AI modul hernej triedy.");
    def.Method("AddActor", &CGame::AddActor, "Prida aktora do hry.");
    def.Method("GetActor", &CGame::GetActor, "Aktor podla mena.");
    def.Method("FreezeActor", &CGame::FreezeActor, "");
    def.Method("UnfreezeActor", &CGame::UnfreezeActor, "");
    def.Method("FreezeAllActors", &CGame::FreezeAllActors, "");
    def.Method("UnfreezeAllActors", &CGame::UnfreezeAllActors, "");
    def.Method("SetTeamRelation", &CGame::SetTeamRelation, "Vztah dvoch timov oboma smermi.");
    def.Method("SetTeamRelationAsymetric", &CGame::SetTeamRelationAsymetric, "Vztah timu a k timu b.");
    def.WriteDocXml(ossel::CClassStatics<CGame>::documentation);
    ossel::SetBaseClassIndex(ossel::ClassIndexOf<CGame>(), ossel::ClassIndexOf<CScriptableClass>());
}

void ProvideGameObjectScriptClass() { ossel::ProvideScriptClass<CGame>("CGame"); }
