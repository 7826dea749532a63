#include "game/Game.h"

#include "app/App.h"
#include "core/Check.h"
#include "game/GameCore.h"
#include "game/Prototypes.h"
#include "ossel/Args.h"
#include "ossel/HostCalls.h"
#include "ossel/InterfaceDefinition.h"
#include "ossel/RegisterClasses.h"
#include "ossel/Script.h"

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
    world = std::make_unique<CGameCore>(gApp != nullptr ? &gApp->dirLoader : nullptr, gameScript.get());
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

void CGame::DefineScriptInterface() {
    ossel::CInterfaceDefinition<CGame> def;
    def.WriteDocXml(ossel::CClassStatics<CGame>::documentation);
    ossel::SetBaseClassIndex(ossel::ClassIndexOf<CGame>(), ossel::ClassIndexOf<CScriptableClass>());
}

void ProvideGameObjectScriptClass() { ossel::ProvideScriptClass<CGame>("CGame"); }
