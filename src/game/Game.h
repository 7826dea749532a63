#pragma once

// The game object, the script global `game`: it compiles the game script "game.sc" against the
// application script and runs its "InitGame". Missions, classes and the tick come with the game world.

#include <cstdint>
#include <memory>
#include <string>

#include "app/AppServices.h"
#include "ossel/ScriptableClass.h"

namespace ossel {
class CScript;
}

class CGameCore;
class CActor;
class CWeapon;
class CProjectile;
class CController;
class CAIModule;

class CGame : public CScriptableClass, public IGameWorld {
    OSSEL_SCRIPT_CLASS(CGame)

public:
    // Becomes the game object, is set as `game` of the application script and compiles "game.sc" on it;
    // throws CRuntimeError when the script cannot be read, and the script engine's errors.
    CGame();
    ~CGame() override;
    CGame(const CGame&) = delete;
    CGame& operator=(const CGame&) = delete;

    // Loads the game scripts and runs the game script's "InitGame".
    void LoadScripts();
    // Deletes the prototype registries and every prototype at shutdown.
    static void DestroyClassRegistries();

    void SetNumPlayersInMissionLoading(std::int32_t count) override { numPlayersInMissionLoading = count; }
    ossel::CScript* GetGameScript() override { return gameScript.get(); }
    ossel::CScript* GetMissionScript() override { return nullptr; }
    void CopySceneSettings() override {}
    // The script arrays of game objects; no player ships yet (GameScriptObjects.cpp).
    ossel::CObjectInterface* CreateActorArray() override;
    ossel::CObjectInterface* CreateLNOArray() override;
    ossel::CObjectInterface* CreatePlayerShip() override;
    void ReleaseActorArray(ossel::CObjectInterface* array) override;
    void ReleaseLNOArray(ossel::CObjectInterface* array) override;

    // The script members of the factories, the actor lookups and the team relations (the world's).
    CActor* CreateActor(const std::string& gameClass);
    CWeapon* CreateWeapon(const std::string& gameClass);
    CProjectile* CreateProjectile(const std::string& gameClass);
    CController* CreateController(const std::string& gameClass);
    CAIModule* CreateAIModule(const std::string& gameClass);
    void AddActor(CActor* actor);
    CActor* GetActor(const std::string& actorName);
    void FreezeActor(const std::string& actorName);
    void UnfreezeActor(const std::string& actorName);
    void FreezeAllActors();
    void UnfreezeAllActors();
    void SetTeamRelation(std::int32_t a, std::int32_t b, std::int32_t value);
    void SetTeamRelationAsymetric(std::int32_t a, std::int32_t b, std::int32_t value);

    std::int32_t numPlayersInMissionLoading = 0;
    std::unique_ptr<ossel::CScript> gameScript;
    // The class-script cache, registries, factories and object lists; made once the game script exists,
    // and gone before it.
    std::unique_ptr<CGameCore> world;
};

// Hands CGame's script interface to the class registration (the game-object classes have their own
// provider, ProvideGameScriptClasses).
void ProvideGameObjectScriptClass();
