#pragma once

// The part of the game object that makes, names and lists the scripted game objects: the compiled-script
// cache, the seven game-class registries and their factories, the actor lists, the team relations and the
// game clock that the objects read. The game object derives from it and installs itself as gGameCore for
// its whole life; the game objects reach the game through that pointer.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "game/ScriptTimer.h"

namespace ossel {
class CScript;
}

class CDirLoader;
class CSceneNode;
struct dxWorld;
struct dxJointGroup;
class CScriptableClassWithScript;
class CGameClass;
class CLocatedNamedObject;
class CActor;
class CWeapon;
class CProjectile;
class CController;
class CModifier;
class CInventory;
class CInventoryItem;
class CAIModule;

inline constexpr std::int32_t kTeamCount = 16;

// One entry of a game-class registry. The prototype is not owned; the strings are copies.
struct TGameClassEntry {
    CScriptableClassWithScript* prototype = nullptr;
    std::string scriptFileName;
    std::string soundClassName;   // weapons, actors, projectiles
    std::string nativeClassName;  // actors only, lower-cased
};
using TGameClassRegistry = std::map<std::string, TGameClassEntry>;

class CGameCore {
public:
    // `loader` finds the class scripts by name; `gameScript` is the base of every class script.
    CGameCore(CDirLoader* loader, ossel::CScript* gameScriptBase);
    virtual ~CGameCore();
    CGameCore(const CGameCore&) = delete;
    CGameCore& operator=(const CGameCore&) = delete;

    // The compiled class script of that name (any letter case), compiled against the game script on first
    // use. A file that cannot be read throws CRuntimeError, a script that does not compile throws the
    // compiler's error; neither leaves a cache entry.
    ossel::CScript* GetScript(const std::string& fileName);
    // The same for a script whose source is given (a package entry).
    ossel::CScript* GetScript(const std::string& fileName, std::string_view source);
    // Deletes every cached script.
    void DeleteScriptCache();

    // Compiles and registers every class script: each entry of the package "scripts.all" when it can be
    // loaded whole; otherwise each file "_*.sc" (extension in any case) of the scripts folder and of its
    // subfolders whose names do not begin with ".", taken by its bare name through the directory loader.
    // A folder reached a second time (through a link) is not walked again.
    void LoadClassScripts(const std::string& scriptsFolder);

    // Offers a compiled class script to the registries by the names its GetCPPClassName, GetGameClassName
    // and GetSoundClassName return; a script without a native or game class name, or with a native class
    // that no prototype registry knows, is registered nowhere.
    void RegisterClassScript(ossel::CScript* script, const std::string& fileName);

    // The factories: a new object of the game class (any letter case), or null with a report when the
    // class is unknown. CreateWeapon("") is null without a report.
    CWeapon* CreateWeapon(const std::string& gameClass);
    CActor* CreateActor(const std::string& gameClass);
    CProjectile* CreateProjectile(const std::string& gameClass);
    CController* CreateController(const std::string& gameClass);
    CAIModule* CreateAIModule(const std::string& gameClass);
    CModifier* CreateModifier(const std::string& gameClass, CActor* owner);
    CInventoryItem* CreateInventoryItem(const std::string& gameClass, CInventory* owner);

    // Enters an object into allActors (with a reference), the tickable and destroyable lists by its flags
    // and one team list by its team's relation to the players' team 1.
    void AddActor(CActor* actor);
    // The first actor in allActors whose name equals name ignoring letter case, or null.
    CActor* GetActor(const std::string& name);
    // An unknown name does nothing.
    void FreezeActor(const std::string& name);
    void UnfreezeActor(const std::string& name);
    void FreezeAllActors();
    void UnfreezeAllActors();

    // Both ways / row a, column b only. Teams outside 0..15 are refused with a report.
    void SetTeamRelation(std::int32_t a, std::int32_t b, std::int32_t value);
    void SetTeamRelationAsymetric(std::int32_t a, std::int32_t b, std::int32_t value);
    // The relation of team a to team b; 0 (neutral) when either lies outside 0..15.
    std::int32_t TeamRelation(std::int32_t a, std::int32_t b) const;

    // Releases the objects held by allActors, emptying the actor lists (mission teardown).
    void ReleaseAllActors();

    // The game clock in seconds; the main loop writes `time` every frame.
    double GetGameTime() const { return time; }

    std::int32_t teamRelation[kTeamCount][kTeamCount];
    ossel::CScript* gameScript = nullptr;     // not owned here
    ossel::CScript* missionScript = nullptr;  // not owned here
    std::map<std::string, ossel::CScript*> scriptCache;
    TGameClassRegistry weaponRegistry, actorRegistry, projectileRegistry, controllerRegistry, modifierRegistry,
        inventoryItemRegistry, aiModuleRegistry;

    std::vector<CActor*> allActors;  // with references
    std::vector<CActor*> tickableActors;
    std::vector<CActor*> destroyableActors;
    std::vector<CActor*> deadActors;
    std::vector<CActor*> allyActors, allyProjectiles, enemyActors, enemyProjectiles, neutralActors;
    std::vector<CLocatedNamedObject*> movedObjects;  // with references
    std::vector<CScriptTimer> missionTimers;

    float time = 0.0f;
    bool particlesEnabled = true;
    CSceneNode* level = nullptr;  // the level's scene node, where detached effects die out

    // The physics world, with no gravity and the solver settings below.
    dxWorld* odeWorld = nullptr;
    dxJointGroup* contactGroup = nullptr;
    float odeCFM = 1e-7f;
    float odeERP = 0.4f;
    float odeMaxVel = 1000.0f;

private:
    CDirLoader* loader_;
};

// The physics library is set up once, before the first world, and closed at shutdown.
void InitPhysicsLibrary();
void ClosePhysicsLibrary();

// The one game, null before it exists and once its destruction has begun.
extern CGameCore* gGameCore;
