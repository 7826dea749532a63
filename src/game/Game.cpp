#include "game/Game.h"

#include <atomic>
#include <unordered_set>

#include <ode/ode.h>

#include "actors/Actor.h"
#include "actors/GameObjects.h"
#include "actors/PathGraph.h"
#include "actors/Player.h"
#include "app/App.h"
#include "app/LoadingTimes.h"
#include "app/Multithreading.h"
#include "core/Check.h"
#include "core/LogFile.h"
#include "core/Reused.h"
#include "game/GameGuiView.h"
#include "game/Prototypes.h"
#include "game/ScriptCalls.h"
#include "game/SkyMaterialCallBack.h"
#include "game/WorldSettled.h"
#include "ossel/Args.h"
#include "ossel/HostCalls.h"
#include "ossel/HostHelpers.h"
#include "ossel/InterfaceDefinition.h"
#include "ossel/RegisterClasses.h"
#include "ossel/Script.h"
#include "ossel/ValueArrays.h"
#include "ossel/VirtualMachine.h"
#include "render/TextureManager.h"
#include "render/Terrain.h"
#include "render/Tide.h"
#include "scene/EngInterface.h"
#include "scene/GroupedMeshNode.h"
#include "scene/Engine3D.h"
#include "scene/NodeLoader.h"
#include "scene/RenderServices.h"
#include "scene/SceneNode.h"
#include "sound/ZelmSoundEngine.h"

CGame* gGame = nullptr;

namespace {

bool gPhysicsLibraryReady = false;

}  // namespace

void InitPhysicsLibrary() {
    if (gPhysicsLibraryReady) return;
    dInitODE2(0);
    gPhysicsLibraryReady = true;
}

void ClosePhysicsLibrary() {
    if (!gPhysicsLibraryReady) return;
    dCloseODE();
    gPhysicsLibraryReady = false;
}

CGame::CGame()
    : screenCornerBottomRight(&screenCornerBottomRight_),
      screenCornerTopRight(&screenCornerTopRight_),
      screenCenter(&screenCenter_) {
    for (auto& row : teamRelation)
        for (std::int32_t& relation : row) relation = 0;
    for (std::int32_t i = 0; i < kTeamCount; ++i) teamRelation[i][i] = 1;
    camera.SetClipPlanes(50.0f, 20000.0f);
    gGame = this;

    skyCallBack_ = new CZelmMaterialSkyCallBack();
    SetNodeLoaderMaterialCallBack(skyCallBack_);

    localRenderTarget = new TRenderTarget;
    localRenderTarget->width = 512.0f;
    localRenderTarget->height = 512.0f;
    localRenderTarget->format = D3DFMT_A8R8G8B8;
    localRenderTarget->depthFormat = 0;
    localRenderTarget->Create();
    localRenderTarget->owned = true;
    RegisterLocalTexture(localRenderTarget);

    InitPhysicsLibrary();
    odeWorld = dWorldCreate();
    contactGroup = dJointGroupCreate(0);
    dWorldSetGravity(odeWorld, 0, 0, 0);
    dWorldSetCFM(odeWorld, odeCFM);
    dWorldSetERP(odeWorld, odeERP);
    dWorldSetContactMaxCorrectingVel(odeWorld, odeMaxVel);

    if (ei.mats) {
        tideMaterial = ei.mats->AddScriptMaterial("priliv.mtl", "priliv", "prilivCloud.tga");
        tideShader = ei.mats->GetMaterialShader(tideMaterial, 0);
    }

    arrowTexture = LoadTexture("arrow", true);
    (SOFT_CHECK_SITE(REPORT_TRIVIAL, arrowTexture != nullptr, "arrowTexture!=0", "game")
     << "ERROR: can not find texture for arrow")
        .Verify();

    ossel::CScript* appScript = gApp != nullptr ? gApp->appScript.get() : nullptr;
    if (appScript != nullptr) appScript->SetGlobalObject("game", this);
    try {
        LogText("Loading game script..");
        const double start = GetLoadingTime();
        gameScript.reset(loadScript2("game.sc", appScript));
        LogLoadingTime(start, "  - loading of game.sc");
    } catch (...) {
        // No object comes of a failed construction: nothing may keep naming it.
        if (appScript != nullptr) appScript->SetGlobalObject("game", nullptr);
        ReleaseEngineResources();
        gGame = nullptr;
        throw;
    }

    if (const std::int32_t music = TakeStartupLoadingMusic(); music != 0) {
        if (gameScript->FindGlobal("currentMusicTrack")) gameScript->SetGlobalInt("currentMusicTrack", music);
        ossel::CallScriptFunction(gameScript.get(), "SetPlayedMusic",
                                  ossel::CArgsImpl1<std::string>(ossel::GetVirtualMachine(), "Theme_Choir"), false);
    }
    if (gApp != nullptr) {
        if (auto option = gApp->commandLineOptions.find("m"); option != gApp->commandLineOptions.end())
            ossel::CallScriptFunction(gameScript.get(), "SetCommandLineMission",
                                      ossel::CArgsImpl1<std::string>(ossel::GetVirtualMachine(), option->second),
                                      false);
    }
    SetGameWorld(this);
    SetParticleGameHost(this);
    SetGameWaterValues(this);
    SetGameRenderValues(this);
    SetGameCollisionValues(this);
    SetGameTerrainValues(this);
    SetWorldSettledQuery(&GameWorldSettled);
    // The sound engine stays silent while a cutscene is being skipped.
    TheSoundEngine().SetCutsceneSkipQuery([this] { return std::atomic_ref<bool>(skippingCutscene).load(); });
    guiView = std::make_unique<CGameGuiView>(*this);
    SetGuiGameView(guiView.get());
}

void CGame::ReleaseEngineResources() {
    ReleaseTexture(arrowTexture);
    arrowTexture = nullptr;
    if (ei.mats && tideMaterial != 0) ei.mats->Release(tideMaterial);
    tideMaterial = 0;
    tideShader = 0;
    dJointGroupEmpty(contactGroup);
    dJointGroupDestroy(contactGroup);
    contactGroup = nullptr;
    dWorldDestroy(odeWorld);
    odeWorld = nullptr;
    if (ei.eng) ei.eng->ProcessDeferredDeletes(0);
    ReleaseTexture(localRenderTarget);
    localRenderTarget = nullptr;
    // Another callback installed meanwhile belongs to whoever installed it.
    if (GetNodeLoaderMaterialCallBack() == skyCallBack_) SetNodeLoaderMaterialCallBack(nullptr);
    skyCallBack_ = nullptr;
}

CGame::~CGame() {
    // Every script the game's end runs is a shutdown script: an error there is noted (the run then ends
    // with a failing status) and the rest of the teardown still runs.
    const CScriptTeardown teardown;
    if (GuiGameView() == guiView.get()) SetGuiGameView(nullptr);
    TheSoundEngine().SetCutsceneSkipQuery(nullptr);
    if (GameWorld() == this) SetGameWorld(nullptr);
    if (GetParticleGameHost() == this) SetParticleGameHost(nullptr);
    if (GameWaterValues() == this) SetGameWaterValues(nullptr);
    if (GameRenderValues() == this) SetGameRenderValues(nullptr);
    if (GameCollisionValues() == this) SetGameCollisionValues(nullptr);
    if (GameTerrainValues() == this) SetGameTerrainValues(nullptr);
    if (WorldSettledQuery() == &GameWorldSettled) SetWorldSettledQuery(nullptr);
    for (CActor*& player : players) {
        if (!player) continue;
        CActor* ship = player;
        player = nullptr;
        RunTeardownStep([ship] {
            ship->SetController(nullptr);
            ship->UnmountWeaponDeferringErrors(ship->weapon);
            ship->DetachAllParticles();
            ship->StopAllAttachedSounds();
            ship->LoadModel("");
        });
        // A step of its own: the weapons' "OnSet" on the emptied model may fail, and the squad goes all the same.
        RunTeardownStep([ship] {
            if (CPlayer* own = AsPlayer(ship)) own->KillSquadMembers();
        });
        ship->Release();
    }
    numPlayers = 0;
    CallTeardownScript(missionScript, "OnDestroy", false);
    CallTeardownScript(gameScript.get(), "OnMissionDestroy", false);
    RunTeardownStep([this] { EmptyScriptArrays(); });
    // The objects and class scripts go before the game script they were compiled against. Each object's
    // "OnDestroy" notes its own error; this catches what other scripts of the teardown throw.
    RunTeardownStep([this] { TearDownMission(); });
    ending_ = true;
    DeleteScriptCache();
    CProjectile::ReleaseKeptStorage();
    if (gGame == this) gGame = nullptr;
    CallTeardownScript(gameScript.get(), "DestroyGame", false);
    KillTimersSetDuringTeardown();
    gameScript.reset();
    // The string arrays handed to scripts go with the game; scripts that outlive it must not name them.
    std::unordered_set<ossel::Slot> arrays;
    for (const auto& list : missionLists) arrays.insert(list->ExistingSlot());
    if (mpMissionNames) arrays.insert(mpMissionNames->ExistingSlot());
    ossel::ForgetObjectsInScripts(ossel::GetVirtualMachine(), arrays);
    ReleaseEngineResources();
    if (gApp != nullptr && gApp->appScript) {
        // The application script must not keep naming a deleted object.
        if (gApp->appScript->FindGlobal("game")) gApp->appScript->SetGlobalObject("game", nullptr);
    }
}

namespace {

// Takes the actors out of the game's plain lists (which hold no reference) in one walk of each list. Each
// actor's destruction takes itself out of those lists too, one search of each list per actor: for a whole
// mission's actors, the square of their number. The actors keep their flags: they have left the game, so
// no script can put them back on a list, and one a script keeps still reads what it was.
void LeavePlainActorLists(CGame& game, const std::vector<CActor*>& actors) {
    CPointerSet<CActor> leaving;
    for (CActor* actor : actors) leaving.Insert(actor);
    for (auto* list : {&game.tickableActors, &game.destroyableActors, &game.deadActors, &game.neutralActors,
                       &game.allyActors, &game.allyProjectiles, &game.enemyActors, &game.enemyProjectiles})
        std::erase_if(*list, [&leaving](CActor* actor) { return leaving.Contains(actor); });
}

}  // namespace

void CGame::TearDownMission() {
    // Restored on the way out, an exception's too: a teardown within one (a failed load's) keeps it set.
    struct TTearingDown {
        explicit TTearingDown(bool& flag) : flag_(flag), was_(flag) { flag_ = true; }
        ~TTearingDown() { flag_ = was_; }
        TTearingDown(const TTearingDown&) = delete;
        TTearingDown& operator=(const TTearingDown&) = delete;
        bool& flag_;
        bool was_;
    } tearingDown(tearingDown_);
    // The application's pool of frame cameras stays: the frame that runs this load still draws through
    // the copies it took from the pool, and the pool ages unused ones out itself.
    StopRenderThread();
    KillAllTimers();
    for (TSkyTexture* sky : {&sceneSettings.skyTop, &sceneSettings.skySide}) {
        ReleaseTexture(sky->texture);
        sky->texture = nullptr;
        sky->fileName.clear();
    }
    delete pathGraph;
    pathGraph = nullptr;
    std::vector<CTide*> strips;
    strips.swap(tides);
    for (CTide* tide : strips) {
        tide->Detach();
        tide->DeleteTree();
    }
    islandEmitters.clear();
    ResetPostProcessing();
    if (gApp) gApp->slowMotionEndTime = 0.0f;
    grid.Clear();
    storedIslands.clear();
    // Each list is taken out whole before its references go: a script that an OnDestroy runs may add or
    // look up objects, and must find the lists consistent.
    std::vector<CLocatedNamedObject*> moved;
    moved.swap(movedObjects);
    for (CLocatedNamedObject* object : moved) {
        object->moved = false;
        object->Release();
    }
    std::vector<CActor*> simulated;
    simulated.swap(physicsActors);
    for (CActor* actor : simulated) actor->Release();
    contactBuffer.ClearCallbacks();
    DisableCutsceneCamera();
    ClearMissionOverlays();
    if (cameraTarget) {
        CLocatedNamedObject* target = cameraTarget;
        cameraTarget = nullptr;
        target->Release();
    }

    ReleasePlayers();
    // The level goes before the actors: their particle effects, detached below, then die at once
    // instead of moving into a level that is about to go.
    if (level) {
        level->Detach();
        level->DeleteTree();
        level = nullptr;
    }
    markers.ReleaseActorRecords();

    // Scripts that run meanwhile may add actors; release until the list stays empty.
    while (!allActors.empty()) {
        std::vector<CActor*> held;
        held.swap(allActors);
        // Marked before any script of their end runs: an actor a script keeps (a list of the game script,
        // its own AddRef) outlives the mission, and must join nothing of this one's end or of the next
        // mission, where it would hold its controller, timers and riders and be held by them for good.
        for (CActor* actor : held) actor->LeaveGame();
        LeavePlainActorLists(*this, held);
        // Actors' timers may hold other actors: they go first, so that no two actors keep each other.
        for (CActor* actor : held) KillAllScriptTimers(actor->timers);
        for (CActor* actor : held) {
            actor->DetachAllParticles();
            actor->StopAllAttachedSounds();
            actor->RemoveAllModifiersDeferringErrors();
            actor->DetachAllAttachments();
            actor->SetController(nullptr);
            actor->UnmountWeaponDeferringErrors(actor->weapon);
            actor->allActorsIndex = -1;
            actor->Release();
        }
    }

    moved.clear();
    moved.swap(movedObjects);
    for (CLocatedNamedObject* object : moved) object->moved = false;
    for (CLocatedNamedObject* object : moved) object->Release();
    std::vector<CGameClass*> storedInMission;
    storedInMission.swap(missionStoredObjects);
    for (CGameClass* object : storedInMission) object->Release();
    ReportAndReleaseStoredObjects();

    terrainActor = nullptr;
    tickableActors.clear();
    destroyableActors.clear();
    deadActors.clear();
    allyActors.clear();
    allyProjectiles.clear();
    enemyActors.clear();
    enemyProjectiles.clear();
    neutralActors.clear();
    StopMissionSounds();
    ReleaseIslandsAndMarkers();
    KillTimersSetDuringTeardown();
    if (missionScript) {
        ossel::CScript* script = missionScript;
        missionScript = nullptr;
        // Scripts compiled during the mission (menu scripts, kept for the whole run) are linked to it. Its
        // names belong to this mission alone: the next mission's script may lack them or give them other
        // types, so they are not moved there. They become unresolved, and a later use is a script error.
        ossel::UnlinkDependents(script);
        ossel::DeleteScript(script);
    }
    delete terrain;
    terrain = nullptr;
    delete terrainCollision;
    terrainCollision = nullptr;
    if (gApp) gApp->EraseIslandObjects();
    if (ei.eng) ei.eng->ProcessDeferredDeletes(0);
}

bool CGame::RefusedWhenEnding(const char* member) const {
    if (!ending_ && !tearingDown_) return false;
    (SOFT_CHECK_SITE(REPORT_TRIVIAL, false, "!ending", "game")
     << member << (ending_ ? ": the game is being destroyed" : ": the mission is being torn down")
     << "; it makes and keeps no more objects")
        .Verify();
    return true;
}

bool CGame::RefusedToHold(const CGameClass* object, const char* member) const {
    return object && (RefusedWhenEnding(member) || object->RefusedWhenDestroying(member));
}

void CGame::KillTimersSetDuringTeardown() {
    // The "OnDestroy" of an object released by the teardown may set a mission timer; it belongs to the
    // mission that goes, and would otherwise outlive the scripts it calls. Letting a timer go releases the
    // objects it holds, whose "OnDestroy" may set timers again: a few passes, then the rest are reported.
    constexpr int kPasses = 4;
    for (int pass = 0; pass < kPasses && !missionTimers.empty(); ++pass) KillAllTimers();
    (SOFT_CHECK_SITE(REPORT_TRIVIAL, missionTimers.empty(), "missionTimers.empty()", "game")
     << "mission timers still being set after " << kPasses << " passes of the teardown")
        .Verify();
}

void CGame::ResetPostProcessing() {
    noise = 0.0f;
    desaturation = 0.0f;
    postProcessColorR = postProcessColorG = postProcessColorB = 1.0f;
    const TSceneSettings defaults;
    sceneSettings.rain = defaults.rain;
    sceneSettings.desaturation = defaults.desaturation;
    std::copy(std::begin(defaults.startColor), std::end(defaults.startColor), sceneSettings.startColor);
    std::copy(std::begin(defaults.endColor), std::end(defaults.endColor), sceneSettings.endColor);
    sceneSettings.glowMin = defaults.glowMin;
    sceneSettings.glowIntensity = defaults.glowIntensity;
    std::copy(std::begin(defaults.glowColor), std::end(defaults.glowColor), sceneSettings.glowColor);
    CopySceneSettingsValues(sceneSettings, sceneSettingsTarget);
}

void CGame::StopMissionSounds() {
    ZelmSoundEngine& sound = TheSoundEngine();
    sound.Update();
    IXACT3Engine* engine = sound.GetXactEngine();
    if (!engine) return;
    for (const char* category : {"ComicsMusic", "Sounds", "UISounds", "Voices"})
        engine->Stop(engine->GetCategory(category), XACT_FLAG_ENGINE_STOP_IMMEDIATE);
}

void CGame::LoadScripts() {
    const double start = GetLoadingTime();
    if (gApp != nullptr) LoadClassScripts(gApp->scriptFolder);
    LogLoadingTime(start, "  - loading scripts");
    BuildMPMissionList();
    LogText("Game script init..");
    const double init = GetLoadingTime();
    if (gameScript) ossel::CallScriptFunction(gameScript.get(), "InitGame", ossel::NoArgs, false);
    LogLoadingTime(init, "  - InitGame");
}

void CGame::DestroyClassRegistries() { ::DestroyClassRegistries(); }

void ProvideGameObjectScriptClass() { ossel::ProvideScriptClass<CGame>("CGame"); }
