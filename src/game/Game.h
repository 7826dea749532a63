#pragma once

// The game object, `gGame` and the script global `game`: the game script "game.sc" and the mission's,
// the class registries that turn a game-class name into a new scripted object, the cache of compiled
// class scripts, every list of live objects, the team relations, the mission timers, the physics world,
// the level and the camera.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/AppServices.h"
#include "core/Reused.h"
#include "game/MissionLists.h"
#include "game/MissionArrows.h"
#include "game/MissionMarkers.h"
#include "game/RadarGroups.h"
#include "game/SceneSettings.h"
#include "game/ScriptTimer.h"
#include "game/SpatialGrid.h"
#include "game/StoredIsland.h"
#include "ossel/Script.h"
#include "ossel/ScriptVector.h"
#include "ossel/ValueArrays.h"
#include "ossel/ScriptableClass.h"
#include "game/ContactBuffer.h"
#include "game/GameCameraState.h"
#include "particles/ZelmParticleManager.h"
#include "render/Terrain.h"
#include "render/TerrainCollision.h"
#include "render/WorldValues.h"
#include "scene/Camera.h"

namespace ossel {
class CType;
template <class X>
class CInterfaceDefinition;
}  // namespace ossel

class CSceneNode;
class CTerrain;
class CTerrainCollision;
class CPathGraph;
class CNodeLoaderMaterialCallBack;
struct TPreloadedTexture;
struct TRenderTarget;
struct dxWorld;
struct dxJointGroup;
struct dxBody;
class CScriptableClassWithScript;
class CGameClass;
class CLocatedNamedObject;
class CActor;
class CWeapon;
class CProjectile;
class CController;
class CModifier;
class CInventory;
class CPlayer;
class CPlayerShip;
class CInventoryItem;
class CAIModule;
class CIsland;
class CScriptRand;
class CGameGuiView;
class CConfigSection;
class CTide;

inline constexpr std::int32_t kTeamCount = 16;
inline constexpr std::int32_t kMaxPlayers = 4;

// One entry of a game-class registry. The prototype is not owned; the strings are copies.
struct TGameClassEntry {
    CScriptableClassWithScript* prototype = nullptr;
    std::string scriptFileName;
    std::string soundClassName;   // weapons, actors, projectiles
    std::string nativeClassName;  // actors only, lower-cased
};
using TGameClassRegistry = std::map<std::string, TGameClassEntry>;

// An island particle emitter of the mission configuration, started once the mission script has run.
struct TIslandEmitterRecord {
    std::string particleName;
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float rotation = 0.0f, angle1 = 0.0f, angle2 = 0.0f;
    float scaleX = 1.0f, scaleY = 1.0f, scaleZ = 1.0f;
};

struct TSecondaryMission {
    std::string name;
    std::int32_t state = 0;
};

class CGame : public CScriptableClass,
              public IGameWorld,
              public IParticleGameHost,
              public IGameWaterValues,
              public IGameCollisionValues,
              public IGameTerrainValues,
              public IGameRenderValues {
    OSSEL_SCRIPT_CLASS(CGame)

public:
    // Becomes gGame, installs the sky material callback, makes its render target, physics world, tide
    // material and arrow texture, becomes `game` of the application script and compiles "game.sc" on it,
    // then takes over the start-up loading music and hands the "m" start option to the game script.
    // Throws CRuntimeError when the script cannot be read, and the script engine's errors; nothing of the
    // half-made game is left behind then.
    CGame();
    ~CGame() override;
    CGame(const CGame&) = delete;
    CGame& operator=(const CGame&) = delete;

    // Loads the class scripts from the application's scripts folder and runs the game script's "InitGame".
    void LoadScripts();
    // Deletes the prototype registries and every prototype at shutdown.
    static void DestroyClassRegistries();

    void SetNumPlayersInMissionLoading(std::int32_t count) override { numPlayersInMission_Loading = count; }
    ossel::CScript* GetGameScript() override { return gameScript.get(); }
    ossel::CScript* GetMissionScript() override { return missionScript; }
    // The settings in effect become the target too (leaving the editor).
    void CopySceneSettings() override { CopySceneSettingsValues(sceneSettings, sceneSettingsTarget); }
    // The script arrays of game objects; no player ships yet (GameScriptObjects.cpp).
    ossel::CObjectInterface* CreateActorArray() override;
    ossel::CObjectInterface* CreateLNOArray() override;
    ossel::CObjectInterface* CreatePlayerShip() override;
    void ReleaseActorArray(ossel::CObjectInterface* array) override;
    void ReleaseLNOArray(ossel::CObjectInterface* array) override;
    // Gives back the references of every array that the application handed out and still holds, while
    // the objects exist (the game's end); the arrays stay for their release, which then deletes them.
    void EmptyScriptArrays();
    // No players until the mission's player objects exist.
    // The slot's player when it is a CPlayer; null outside 0..3 and for an empty slot or another kind.
    IProfilePlayer* GetProfilePlayer(std::int32_t slot) override;

    // Spawned effects hang under the level; the debug bounds (of particle nodes and of the collision
    // grids) follow showActorBounds.
    CSceneNode* GetParticleRoot() override { return level; }
    bool ShowActorBounds() const override { return showActorBounds != 0; }

    // ---- what the water, the tides, the rain and the collision grids read (GameWorldValues.cpp) ----
    // The water group, the sea colours and the rain of the settings in effect.
    const TWaterEnvironment& WaterEnvironment() const override;
    std::int32_t RainCount() const override { return rainCount; }
    D3DXVECTOR3 CameraTarget() const override { return cameraFocus; }
    TMaterialAndShader TideMaterial() const override { return {tideMaterial, tideShader}; }
    // Hands each actor of the grid walk once, as a wave source. Runs no script and touches no reference
    // count or grid entry: the water calls it in the middle of its update.
    void VisitGridObjects(const D3DXVECTOR3& centre, float radius,
                          const std::function<void(IWaveSourceObject&)>& visit) override;
    // The mission being loaded or run names the terrain's material file.
    std::string CurrentMissionName() const override { return missionLoaded; }
    // The extra slot is never filled; the second grid is the mission's.
    const CTerrainCollision* ExtraCollision() const override { return nullptr; }
    const CTerrainCollision* SecondCollision() const override { return terrainCollision; }

    // ---- what the post-processing reads (GameWorldValues.cpp) ----
    // The rain group of the settings in effect.
    const TPostProcessEnvironment& Environment() const override;
    float Desaturation() const override { return desaturation; }
    float DesaturationDuringMenu() const override { return desaturationDuringMenu; }
    std::array<float, 3> PostProcessColor() const override {
        return {postProcessColorR, postProcessColorG, postProcessColorB};
    }

    // ---- the frame: what the main loop asks of the game (GameFrame.cpp; Tick is the game's own) ----
    // The frame's physics (GamePhysics.cpp): the world's parameters; unless the step is below 0.00001 s,
    // the riders of moved actors, the sub-steps of 1/50 s until the physics time passes the game time, the
    // bodies set back to the game time and read into their actors, physicsActors released, and the moved
    // objects synced into their models and refiled in the grid.
    void StepPhysics(float step) override;
    void UpdateCamera() override;
    void UpdateSunLight() override;
    void PreRender() override;
    TGameCameraView GetCameraView() override;
    float GetLevelWidth() override { return levelWidth; }
    float GetLevelHeight() override { return levelHeight; }
    float GetTime() override { return time; }
    void SetTime(float seconds) override { time = seconds; }
    bool IsPauseLocked() override { return menuOnlyMission; }
    std::int32_t GetPlayerCount() override { return numPlayers; }
    void ClearLoadingScreenFlag() override { loadingScreen = false; }

    // The contact pass of a physics sub-step, up to its events: empties the contact joints and the
    // previous sub-step's events, pairs every awake moving actor (with a body or collidesWithoutBody)
    // with the objects the grid holds around it and with the island outlines under it, and for each
    // touching pair makes the contact joints and queues the events in contactBuffer, which
    // CallContactCallbacks then tells. A sleeping actor that is touched wakes ("WakeUpPhysics", once its
    // pair is done). GamePhysics.cpp.
    void FindContacts();
    // The whole contact pass of a sub-step: FindContacts, then each queued event reaches its actor's
    // "ContactCallback" (GamePhysics.cpp).
    void RunContactPass();

    // The follow camera's eye without rotation or shake, and the point the game camera looks at; both
    // refreshed by UpdateCamera.
    D3DXVECTOR3 cameraEyePoint{0, 0, 0};
    D3DXVECTOR3 cameraFocus{0, 0, 0};

    // ---- the camera, the sun and the level setups (GameCamera.cpp, LevelSetup.cpp) ----
    // Stores the angle to the sea and the distance and places the game camera at once: the focus follows
    // the players, a camera-target blend or a lone player's rotation, the eye stands behind it.
    void SetCameraParameters(float angle, float distance);
    // Ends any camera-target blend and puts the camera's target point at the object at once.
    void SetCameraPositionToTarget(CLocatedNamedObject* object);
    // A duration of 0 stops a running shake (and its roll); any other starts one with these values.
    void SetShakingCamera(CVector* positionAmplitude, CVector* positionFrequency, CVector* targetAmplitude,
                          CVector* targetFrequency, float rollAmplitude, float rollFrequency, float duration);
    // Blends the focus from the camera's target point to the object over the time; the object is held
    // with a reference until the blend is released (the first player's ends the blend by itself).
    void MoveGameCameraTo(CLocatedNamedObject* object, float time);
    void ResetCameraPosition();
    // The cutscene camera: a jump or a blend the short way round to the placement, its easing, a camera
    // of the level played over its length, and off again.
    void SetCutsceneCamera(float x, float y, float z, float angle1, float angle2, float blendTime);
    void SetCutsceneCameraAccel(float accel, float factor);
    void SetCutsceneCameraExported(const std::string& name, float start, float length);
    void DisableCutsceneCamera();
    // Reads the level setup into the target settings and, with a blend of 0 or less, into the settings
    // in effect too; a positive blend lets the tick move towards it until now + blend. A missing file
    // changes nothing; a file that does not parse throws CConfigParseError naming it.
    void LoadLevelSetup(const std::string& name, float blend);
    // The file reader: 1 when found and read into `settings`, 0 (reported) when not found. The sky
    // textures always go to the settings in effect.
    std::int32_t ReadLevelSetup(const std::string& name, TSceneSettings& settings);
    // Writes the settings in effect as "scripts\levelSetup\<name>" under the loader's first folder;
    // 0 (reported) for a name that is not a plain file name or a file that cannot be written.
    std::int32_t SaveLevelSetup(const std::string& name);
    // Replaces both sky textures of the settings in effect; a name whose texture does not load is kept
    // empty.
    void SetSkyTextures(const std::string& top, const std::string& side);

    TCameraShake shake;
    TCutsceneCamera cutscene;
    // Set while a mission load's loading screen runs.
    bool loadingScreen = false;
    // ---- end of the frame ----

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
    // class is unknown or the game is ending (RefusedWhenEnding). CreateWeapon("") is null without a report.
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
    CActor* GetActor(const std::string& actorName);
    // An unknown name does nothing.
    void FreezeActor(const std::string& actorName);
    void UnfreezeActor(const std::string& actorName);
    void FreezeAllActors();
    void UnfreezeAllActors();

    // Both ways / row a, column b only. Teams outside 0..15 are refused with a report.
    void SetTeamRelation(std::int32_t a, std::int32_t b, std::int32_t value);
    void SetTeamRelationAsymetric(std::int32_t a, std::int32_t b, std::int32_t value);
    // The relation of team a to team b; 0 (neutral) when either lies outside 0..15.
    std::int32_t TeamRelation(std::int32_t a, std::int32_t b) const;

    // Tears the running mission down: everything that belongs to it is released and its lists emptied,
    // so that the next mission starts from a clean world. Also the first part of destruction.
    void TearDownMission();
    // For the factories and the members that would hold an object (or load what the game keeps): once
    // destruction has torn the mission down, the game script's "DestroyGame" still runs, and nothing would
    // release what the game took then. Reports `member` and answers true from that moment on, and while a
    // mission's teardown runs: the scripts it runs ("OnDestroy" of what it releases, a modifier's
    // "OnDetach") come after the lists it empties, so what they made would live on into the next mission,
    // and past the game's end when the teardown is the game's last.
    bool RefusedWhenEnding(const char* member) const;
    // For the members that would hold `object` (null passes): RefusedWhenEnding, and an object whose end has
    // begun (CGameClass::RefusedWhenDestroying).
    bool RefusedToHold(const CGameClass* object, const char* member) const;

    // The game clock in seconds; the main loop writes `time` every frame.
    double GetGameTime() const { return time; }

    // --- The frame of play, timers and player slots ---
    // Runs the mission load a script asked for (returns 1), or one frame of play (returns 0).
    std::int32_t Tick(float dt) override;
    // Puts the actor into the player slot (0..3), or with null empties the slot and moves the later
    // players down by one. Another index is reported and changes nothing.
    void SetPlayer(std::int32_t index, CActor* actor);
    // The variadic script member: delay (int or float), function name, its arguments. The new timer's id,
    // or -1 with a report.
    std::int32_t CreateTimer(int count, const intptr_t* values, ossel::CType* const* types);
    void KillTimer(std::int32_t id);
    void KillAllTimers();
    // The teardown's second timer step: timers that scripts set after the first one, while the mission's
    // objects were released.
    void KillTimersSetDuringTeardown();
    void CheckMem(const std::string&) {}
    // Records the mission to load at the next tick; the empty name requests nothing.
    void LoadMission(const std::string& mission, const std::string& configuration);
    // The steps of a frame of play that other operations run on their own.
    void RebuildTeamLists();
    void RemoveDeadActors();

    // --- Mission script calls, mission lists, tips, random generators ---
    // The mission function with the actor as its one argument: its int result, -1 when no call is made.
    std::int32_t CallMissionFunction(const std::string& functionName, CActor* actor);
    // A developer's line of script: the function of that name (any case) of the mission, the game or the
    // application script, run without arguments, gives its int result (a bool as 0 or 1, other results
    // 0, a call that fails 0). Other text runs as the body of a function of a temporary script on the
    // mission script, whatever it does ending in 1: its compile and run errors are caught and not shown.
    // 0 for the empty text.
    std::int32_t RunScriptSnippet(const std::string& text);
    std::int32_t MissionFunc(int count, const intptr_t* values, ossel::CType* const* types);
    float MissionFuncFloat(int count, const intptr_t* values, ossel::CType* const* types);
    std::string MissionFuncString(int count, const intptr_t* values, ossel::CType* const* types);
    CLocatedNamedObject* MissionFuncLNO(int count, const intptr_t* values, ossel::CType* const* types);
    // A new array at every call. The game keeps each until no live script's global, global array element
    // or running function refers to it any more, which every call looks at; a script may end it itself.
    CStringArray* GetMissionList();
    // Frees a list that GetMissionList handed out; false when the game does not hold it.
    bool ForgetMissionList(CStringArray* list);
    CStringArray* GetMPMissionList() { return mpMissionNames.get(); }
    void BuildMPMissionList();
    void AddMissionLoadingTip(const std::string& mission, const std::string& tip);
    // A tip of the mission that LoadMission recorded, or empty.
    std::string GetMissionLoadingTip() const;
    // The height of the main camera's top frustum plane above (x, y); 0 without a camera or for a
    // vertical plane.
    float GetHeightOverFrustum(float x, float y);
    // The heading to fire from `from` at `to` (GameAiming.cpp): the direct heading blended by `prediction`
    // with the heading to where the target, sailing at `heading` and `targetSpeed`, is when a projectile
    // of `projectileSpeed` arrives. Not wrapped into -pi..pi. Straight at the target without prediction,
    // without target speed, or without a positive projectile speed.
    static float GetFireDirection(const CVector* from, const CVector* to, float heading, float targetSpeed,
                                  float projectileSpeed, float prediction);
    // A generator that the script gives back with ReleaseRandGenerator.
    CScriptRand* CreateRandGenerator(std::int32_t seed);
    void ReleaseRandGenerator(CScriptRand* generator);

    // --- Free particle effects in the level (GameParticleEffects.cpp) ---
    // Starts the effect at the point, turned about z and scaled; its key, 0 when the name is empty, the
    // point is null, particles are off or no particle file has the name.
    std::int32_t CreateParticlesNew(CVector* position, float rotation, float scale, const std::string& particleName);
    // The first particle node with the key among the level's children stops emitting / fades off over the
    // time; false when none does, for key 0, without a level, or while particles are off.
    bool StopParticlesNew(std::int32_t key);
    bool FadeOffParticles(std::int32_t key, float time);

    // --- Level models and the path graph ---
    // Replaces the level with the scene file (".zlm" appended unless the name ends with it, any case) and
    // hangs it under the engine's world root; a missing file leaves no level.
    void LoadLevel(const std::string& fileName);
    // LoadLevel with every mesh of the file made as a comics mesh node; later loads make plain meshes
    // again, whichever way this one ends.
    void LoadComix(const std::string& fileName);
    // Loads a scene file under the level; without a level it is reported and nothing is loaded.
    void AddLevelModel(const std::string& fileName);
    // Plays the application's animation of that name on the level, once, over the duration (-1: its own
    // length), from start 0 or the given start; nothing without a level or such an animation.
    void LoadLevelAnimation(const std::string& name, float duration);
    void LoadLevelAnimationWithOffset(const std::string& name, float duration, float start);
    // Deletes the path graph and builds it again from the loaded mission's path file. A path file that
    // does not parse throws; the game then has no graph.
    void CalculatePaths();

    // --- Spatial grid ---
    // Stores the level size and builds an empty grid for it; the old cells' entries are released.
    void SetLevelSize(float width, float height);
    CGridIterator* CreateGridIterator(float x, float y, float radius);
    CActor* GetClosestLivingActor(std::int32_t team, std::int32_t relation, std::int32_t layerMask, float x, float y,
                                  float radius);
    CActor* GetClosestLivingMobileEnemyActor(std::int32_t team, std::int32_t layerMask, CVector* point, float radius);
    CActor* GetClosestLivingActorInCone(std::int32_t team, std::int32_t relation, CLocatedNamedObject* from,
                                        float heading, float halfAngle, float minimumDistance, float radius,
                                        std::int32_t layerMask);
    bool CheckPlaceForSpawn(float x, float y, float radius);
    // Whether the segment keeps clear of the islands' outlines on the layers of layerMask, corners within
    // the margin counting as blocking (::IsSegmentClearOfIslands over the grid).
    bool IsSegmentClearOfIslands(float x0, float y0, float x1, float y1, float margin, std::int32_t layerMask);
    // The path graph's clear-segment test for a ship of that radius; false while the game has no graph.
    bool IsSegmentClearOnPathGraph(float radius, float x0, float y0, float x1, float y1);
    // Puts the object on movedObjects with a reference and sets its moved flag.
    void AddMovedObject(CLocatedNamedObject* object);
    // Refiles the moved actors in the grid and empties movedObjects (the physics step's last part).
    void RefileMovedObjects();

    // --- Secondary missions and the terrain (MissionLoad.cpp) ---
    // The new id is the number of secondary missions before it: 0, 1, 2 within one mission.
    std::int32_t AddSecondaryMission(const std::string& name);
    // An open entry becomes failed (-1) or successful (1); a decided one keeps its state; an unknown id is
    // reported.
    void SecondaryMissionFailed(std::int32_t id);
    void SecondaryMissionSuccessfull(std::int32_t id);
    // The terrain's height under (x, y) by a ray cast down from 10000; 0 without terrain or a hit.
    float GetTerrainHeight(float x, float y);

    // --- The mission configuration file (MissionConfig.cpp) ---
    // Reads the file (found through the directory loader) into the game's islands, stored islands, island
    // emitters, markers, placed actors and tides. 0 when it is not found, else 1 whatever its sections
    // reported; a syntax error throws CConfigParseError naming the file.
    std::int32_t LoadMissionConfig(const std::string& name);
    // Writes the current mission's objects in the same form, every x and y moved by the level's offset
    // (stored in `offset`) so that its border points centre on the origin. The name must be a plain file
    // name: a file the loader knows of that name is rewritten, otherwise it is made beside the mission
    // script "<base>.sc". 1 when written, 0 (reported) when it could not be.
    std::int32_t SaveMissionConfig(D3DXVECTOR2& offset, const std::string& name);

    // --- Mission markers, islands and stored objects ---
    CNavPoint* CreateNavPoint(float x, float y, float z, float rotation, const std::string& name) {
        return markers.CreateNavPoint(x, y, z, rotation, name);
    }
    CStreamPoint* CreateStreamPoint(float x, float y, float z, float rotation, float strength) {
        return markers.CreateStreamPoint(x, y, z, rotation, strength);
    }
    CStreamDisabler* CreateStreamDisabler(float x, float y, float z) { return markers.CreateStreamDisabler(x, y, z); }
    void AddMissionActorRecord(CActor* actor, float x, float y, float z, float rotation) {
        markers.AddMissionActorRecord(actor, x, y, z, rotation);
    }
    CNavPoint* GetNavigationPoint(const std::string& name) { return markers.GetNavigationPoint(name); }
    // An island object of the game class "island"; null (and a report when its model is missing) when it
    // cannot be made.
    CIsland* CreateIsland(float x, float y, float z, const std::string& modelName, const std::string& islandName,
                          float rotation, float angle1, float angle2);
    // A placed island model without a game object, kept by the game; null when the model does not exist.
    TStoredIsland* CreateStoredIsland(const std::string& modelName, const TStoredIslandPlacement& placement);
    // The first island of that name in any case (reported when the name is not unique), or null.
    CIsland* GetIsland(const std::string& name);
    CActor* StoreActor(CActor* actor);
    CActor* StoreActorInMission(CActor* actor);
    void ReleaseActor(CActor* actor);

    std::int32_t numPlayers = 0;
    CActor* players[kMaxPlayers] = {};  // each with a reference
    bool physicsStepped = false;
    std::int32_t numPlayersInMission_Loading = 0;
    // 0 neutral, 1 allied, any other value hostile.
    std::int32_t teamRelation[kTeamCount][kTeamCount];

    // Working storage of the projectiles' terrain test, kept from frame to frame (see core/Reused.h).
    CReused<std::vector<CPolygon2D*>> projectileOutlines;
    dxWorld* odeWorld = nullptr;
    dxJointGroup* contactGroup = nullptr;
    // The contacts of the pair the contact pass is on and the callbacks of the running sub-step.
    CContactBuffer contactBuffer;
    float odeCFM = 1e-7f;
    float odeERP = 0.4f;
    float odeMaxVel = 1000.0f;
    std::int32_t rainCount = 0;
    float stormPower = 0.0f;
    // What WaterEnvironment and Environment last handed out, taken from sceneSettings at each call.
    mutable TWaterEnvironment waterEnvironment;
    mutable TPostProcessEnvironment postProcessEnvironment;

    // Menus compiled against it may outlive the game: the script then goes with the last of them.
    ossel::ScriptPtr gameScript;
    ossel::CScript* missionScript = nullptr;
    std::string missionMessage;
    std::string levelSetupName;
    std::map<std::int32_t, TSecondaryMission> secondaryMissions;
    CScriptTimerList missionTimers;

    CLocatedNamedObject* cameraTarget = nullptr;
    D3DXVECTOR3 cameraBlendStart{0.0f, 0.0f, 0.0f};
    float cameraBlend = 0.0f;
    float cameraBlendTime = 0.0f;
    float rotatedCameraOffset = 0.0f;
    float rotatedCameraOffsetType = 1.0f;
    float cameraRotationSpeed = 1.0f;

    std::string pendingMission;  // empty: none
    std::string missionLoaded;
    std::string navPointFileName;
    float projectilePrediction = 1.0f;  // 0: no aiming prediction, 1: full
    TRenderTarget* localRenderTarget = nullptr;
    TPreloadedTexture* arrowTexture = nullptr;
    // Refreshed by the camera; the vectors are the game's own.
    CVector* screenCornerBottomRight;
    CVector* screenCornerTopRight;
    CVector* screenCenter;
    float levelWidth = 0.0f;
    float levelHeight = 0.0f;
    CSceneNode* level = nullptr;  // the level's scene node, where detached effects die out
    bool menuOnlyMission = false;

    float time = 0.0f;
    bool skippingCutscene = false;
    bool particlesEnabled = true;
    float noise = 0.0f;
    float desaturation = 0.0f;
    float desaturationDuringMenu = 0.0f;
    float postProcessColorR = 1.0f;
    float postProcessColorG = 1.0f;
    float postProcessColorB = 1.0f;
    TSceneSettings sceneSettings;
    TSceneSettings sceneSettingsTarget;
    float sceneBlendEnd = 0.0f;
    std::int32_t showActorBounds = 0;

    float physicsTime = 0.0f;
    std::vector<CActor*> physicsActors;  // with references
    // With references; a deque, so that the teardown takes them from the front without moving the rest.
    std::deque<CGameClass*> storedObjects;
    std::vector<CGameClass*> releasedStoredObjects;  // without
    std::vector<CGameClass*> missionStoredObjects;   // with references
    std::vector<CActor*> allActors;                  // with references; each actor knows its index
    std::vector<CActor*> tickableActors;
    std::vector<CActor*> destroyableActors;
    std::vector<CActor*> deadActors;
    CActor* terrainActor = nullptr;
    std::vector<CLocatedNamedObject*> movedObjects;  // with references
    CTerrain* terrain = nullptr;
    CTerrainCollision* terrainCollision = nullptr;
    bool showAI = false;
    CPathGraph* pathGraph = nullptr;
    bool showGrid = false;
    std::vector<CActor*> allyActors, allyProjectiles, enemyActors, enemyProjectiles, neutralActors;

    // The tide material ("priliv.mtl" with "prilivCloud.tga") and its shader; 0 without a material manager.
    std::int32_t tideMaterial = 0;
    std::int32_t tideShader = 0;
    float cameraAngle = 1.0f;
    float cameraDistance = 1000.0f;
    CCameraTarget camera;

    std::map<std::string, ossel::CScript*> scriptCache;
    TGameClassRegistry weaponRegistry, actorRegistry, projectileRegistry, controllerRegistry, modifierRegistry,
        inventoryItemRegistry, aiModuleRegistry;
    std::vector<std::int32_t> stainLayers;

    // The spatial grid of 220-unit cells over the level (its size in levelWidth, levelHeight).
    CSpatialGrid grid;
    // Navigation points, stream points and disablers, and the mission's actor records.
    CMissionMarkers markers;
    std::vector<CIsland*> islands;                               // with references
    std::map<std::string, std::vector<CIsland*>> islandsByName;  // lower-cased names
    std::vector<std::unique_ptr<TStoredIsland>> storedIslands;
    // The island particle emitters of the configuration until the load starts them.
    std::vector<TIslandEmitterRecord> islandEmitters;
    // The tide strips of the configuration, owned; under the level once the load has ended.
    std::vector<CTide*> tides;
    CMissionLoadingTips loadingTips;
    std::unique_ptr<CStringArray> mpMissionNames;
    std::unique_ptr<CIntArray> mpMissionFlags;
    std::vector<std::unique_ptr<CStringArray>> missionLists;  // handed to scripts, see GetMissionList
    // What the GUI reads of the game; installed while the game exists.
    std::unique_ptr<CGameGuiView> guiView;

    // ---- the overlays of a frame (GameOverlays.cpp): health bars, radar groups, mission arrows ----
    // The actor's bar is drawn in the next PreRender although it cannot be destroyed; a script adds it
    // every frame it wants the bar.
    void AddNonDestroyableWithHealth(CActor* actor);
    // A null object is reported as a script error. The caption is the localised text of the id.
    void AddArrowObject(CLocatedNamedObject* object, const std::string& textId, std::int32_t colour, float duration,
                        bool hideWhenNear);
    // Releases every arrow, then runs the game script's "RemoveMissionArrowObject".
    void RemoveAllArrowObjects();
    CRadarGroups radarGroups;
    CMissionArrows arrows;
    std::vector<CActor*> healthBarActors;  // with references; emptied by every PreRender

    // ---- the remaining queries (GameQueries.cpp) ----
    // The lowest free stain height, 2 + 0.25 per slot, taken; a new slot when all are in use.
    float LockStainHeight();
    // Frees the slot of the height; a height below 2, not finite or of no slot does nothing.
    void UnlockStainHeight(float height);
    // Drops the compiled class script of that name (any case) from the cache, so that its next use
    // compiles it again; false when it was not cached. Objects keep their copies. A cached script that is
    // running (its naming functions during registration) is kept, with a report, and the answer is false.
    bool ForgetScript(const std::string& name);
    // The player in the slot; null outside 0..3, for an empty slot or an actor that is no player.
    CPlayer* GetPlayer(std::int32_t index);
    // A new ship for the player in the slot, its script by kind (0 flipper, 1 default, 2 juggernaut,
    // otherwise none), appended to the player's ships; null when GetPlayer gives none.
    CPlayerShip* AddShip(std::int32_t playerIndex, std::int32_t kind);
    // The first player's test outfit: three gatling items and three ships, the second made active.
    // Nothing without a first player.
    void CreateBasicTestPlayerSetup();

private:
    // Hooks of the frame that the scene settings and the mission loading fill.
    void BlendSceneSettings(float dt);
    // The camera's parts (GameCamera.cpp).
    void FollowPlayers(float dt);
    void BlendToCameraTarget(float dt);
    float RotateWithLonePlayer(float dt);
    void ShakeCamera(float dt);
    CCamera* PlaceExportedCamera();
    void BlendCutsceneCamera(float dt);
    void UpdateScreenPoints(const CCamera& view);
    // The load's steps after the old mission's teardown (MissionLoad.cpp); `t0` is the load's start on the
    // loading timer.
    void LoadMissionInternal();
    void BuildMission(double t0);
    void LoadTerrain(double t0);
    void SizeLevelFromBorders();
    void BuildCollisionGrids();
    void BindMissionActors();
    void StartIslandEmitters();
    void DropIslandScripts();
    void DecideSecondaryMission(std::int32_t id, std::int32_t state);
    // Sections of the mission configuration; fileName is the file they come from, which the reports of
    // refused values name.
    void ReadIslandSection(const CConfigSection& section, const std::string& fileName);
    void ReadActorSection(const CConfigSection& section, const std::string& fileName);
    void ReadTideSection(const CConfigSection& section, const std::string& fileName);
    void ApplyActorSize(CActor& actor, float radius, float width, float length);
    // Parts of a frame of play.
    void TransformStickAngles();
    template <class Taken>
    void TickActorPass(float dt, Taken taken);
    void DropDeadMissionStoredObjects();
    void MarkActorsWithDeadParents();
    // The mission teardown's steps that release players, stored objects and the mission's islands.
    void ReleasePlayers();
    void ReportAndReleaseStoredObjects();
    void ReleaseIslandsAndMarkers();
    void ResetPostProcessing();
    void ClearMissionOverlays();
    void StopMissionSounds();
    // The render target, tide material, arrow texture, physics world and sky callback (construction's and
    // destruction's common end).
    void ReleaseEngineResources();
    // The physics step's parts (GamePhysics.cpp): the riders of moved actors follow their sockets; the
    // fixed sub-steps over the simulated actors, which end with the bodies set back to the game time.
    void MoveSocketRidersOfMovedActors();
    void StepWorld(const std::vector<CActor*>& simulated, float stepsPerSecond);

    // Working storage of the per-frame passes, kept from frame to frame so that a steady frame does not
    // allocate (see core/Reused.h for a pass that runs inside itself).
    CReused<CPointerSet<CActor>> tickPassTaken_;              // TickActorPass: the actors taken
    CReused<std::vector<CActor*>> contactActors_;             // FindContacts: the actors of its start
    CReused<std::vector<CGameClass*>> contactHeld_;           // FindContacts: those it holds
    CReused<std::vector<CPolygon2D*>> contactIslands_;        // FindContacts: outlines near an actor
    CReused<std::vector<CLocatedNamedObject*>> refileSpare_;  // RefileMovedObjects: the other list
    CReused<std::vector<CActor*>> physicsSimulated_;          // Tick, StepPhysics: the actors taken
    CReused<std::vector<dxBody*>> physicsSavedBodies_;        // StepWorld: the bodies saved per actor

    // The cached class script whose naming functions RegisterClassScript is running; ForgetScript keeps it.
    const ossel::CScript* registeringScript_ = nullptr;
    // Set by destruction once its mission teardown is over (RefusedWhenEnding).
    bool ending_ = false;
    // Set while TearDownMission runs (RefusedWhenEnding).
    bool tearingDown_ = false;
    CNodeLoaderMaterialCallBack* skyCallBack_ = nullptr;  // owned by the node loader while installed
    CVector screenCornerBottomRight_;
    CVector screenCornerTopRight_;
    CVector screenCenter_;
};

// The one game, null before it exists and once its destruction has begun.
extern CGame* gGame;

// The physics library is set up once, before the first world, and closed at shutdown.
void InitPhysicsLibrary();
void ClosePhysicsLibrary();

// Hands CGame's script interface to the class registration (the game-object classes have their own
// provider, ProvideGameScriptClasses).
void ProvideGameObjectScriptClass();
