// The mission load that a script's LoadMission asked for: the previous mission torn down, then the
// terrain, the mission configuration, the level size and collision grids, the mission script and its
// actors, the path graph, InitMission and the island emitters, each step timed for the loading log. Also
// the secondary missions of the running mission and the terrain height query.

#include <cmath>
#include <cstdlib>

#include "actors/Actor.h"
#include "actors/Island.h"
#include "app/App.h"
#include "app/LoadingTimes.h"
#include "app/Multithreading.h"
#include "core/Check.h"
#include "core/DirLoader.h"
#include "core/LogFile.h"
#include "core/StringUtils.h"
#include "game/Game.h"
#include "game/ScriptCalls.h"
#include "ossel/HostCalls.h"
#include "ossel/Script.h"
#include "ossel/Types.h"
#include "particles/ZelmParticleManager.h"
#include "particles/ZelmParticleNode.h"
#include "render/ShadowMaster.h"
#include "render/Terrain.h"
#include "render/Tide.h"
#include "render/Water.h"
#include "scene/EngInterface.h"
#include "scene/Engine3D.h"
#include "scene/SceneNode.h"

namespace {

// Whether a mission was loaded before in this program: the first load's times include start-up.
bool gMissionLoadedBefore = false;

// Width and height of a level until SizeLevelFromBorders finds at least two border points;
// BuildMission resets both to this before each load.
constexpr float kDefaultLevelSize = 10000.0f;
// The grid builder's category outside the second grid's build.
constexpr std::uint32_t kDefaultShapeCategory = 131;

// Axis-aligned box around outlines, each outline taken as its circle (world centre ± radius). It
// starts inverted at ±FLT_MAX so the first Add sets all four sides; with no Add the box stays
// inverted.
struct TBounds {
    float minX = 3.4028235e38f, minY = 3.4028235e38f, maxX = -3.4028235e38f, maxY = -3.4028235e38f;
    void Add(const CPolygon2D& shape) {
        minX = std::min(minX, shape.worldCentre.x - shape.radius);
        minY = std::min(minY, shape.worldCentre.y - shape.radius);
        maxX = std::max(maxX, shape.worldCentre.x + shape.radius);
        maxY = std::max(maxY, shape.worldCentre.y + shape.radius);
    }
    // Gives the box to a grid as its preset bounds, read when BuildGrid runs; one shape at (100,
    // 50) with radius 20 presets x 80..120 and y 30..70.
    void Preset(CTerrainCollision& grid) const {
        grid.presetMinX = minX;
        grid.presetMinY = minY;
        grid.presetMaxX = maxX;
        grid.presetMaxY = maxY;
    }
};

// Actors move within the whole level size on either side of the origin; the grid's outline guard
// measures against that extent.
void SetLevelExtent(CTerrainCollision& grid, float levelWidth, float levelHeight) {
    // Borders at x = ±500 give a width of 1000, so the grid's extent runs from -1000 to 1000.
    grid.levelMinX = -levelWidth;
    grid.levelMaxX = levelWidth;
    grid.levelMinY = -levelHeight;
    grid.levelMaxY = levelHeight;
}

}  // namespace

// Runs the request left in pendingMission. Scripts hear that the old mission ends, the clocks and
// render thread stop, the old mission is torn down, and then BuildMission runs with the mission's
// package mounted only for the load. The name is lower-cased first, so every later lookup and log
// sees one spelling.
void CGame::LoadMissionInternal() {
    // A leaderboard upload in progress is asked to stop.
    if (gApp && gApp->sendingScoreToLeaderboard) gApp->stopSendingScoreToLeaderboard = true;
    StrToLower(pendingMission);
    // Only the first load keeps the timer running from start-up; each later load restarts it, so
    // its logged times count from this load.
    if (gMissionLoadedBefore) {
        LogPrintf("reset load time for mission %s\n", pendingMission.c_str());
        ResetLoadingTimer();
    } else {
        gMissionLoadedBefore = true;
    }
    const double t0 = GetLoadingTime();
    LogPrintf("LoadMission: %s\n", pendingMission.c_str());

    if (missionScript) {
        LogText("mission OnDestroy..");
        // The mission script's OnDestroy runs before the game script's OnMissionDestroy, and both
        // run before any teardown, while the old objects still exist.
        ossel::CallScriptFunction(missionScript, "OnDestroy", ossel::NoArgs, true);
        LogText("ok\n");
    }
    ossel::CallScriptFunction(gameScript.get(), "OnMissionDestroy", ossel::NoArgs, true);
    ResetGameTime();
    time = 0.0f;
    physicsTime = 0.0f;
    // The render thread stops before the scene is changed below, and the old mission's pending
    // moved objects are dropped.
    StopRenderThread();
    if (ei.eng) ei.eng->movedObjects.clear();
    StartLoadingScreen("menuLoading.sc");
    loadingScreen = true;

    TearDownMission();

    std::string directory, base, extension;
    SplitPath(pendingMission, directory, base, extension);
    // The mission's "<base>.all" package ("mission01.all" for "missions\\mission01.sc") is mounted
    // for the build and removed on both the success and the failure path. With no loader or an
    // empty base name, nothing is mounted.
    CPackage* package = ei.dirLoader && !base.empty() ? ei.dirLoader->AddPackage(base + ".all") : nullptr;
    try {
        BuildMission(t0);
    } catch (...) {
        // What the load built goes once, so that nothing of a half-built mission outlives the error; the
        // request is dropped, or every tick would fail again.
        pendingMission.clear();
        TearDownMission();
        if (package && ei.dirLoader) ei.dirLoader->RemovePackage(package);
        loadingScreen = false;
        throw;
    }
    if (package && ei.dirLoader) ei.dirLoader->RemovePackage(package);
}

// The order is fixed. The configuration fills the nav points that SizeLevelFromBorders reads, the
// level size feeds the grid extents, the mission script must exist before BindMissionActors writes
// its globals, and islands lose their scripts only after InitMission has run.
void CGame::BuildMission(double t0) {
    secondaryMissions.clear();
    // The pointer is nulled before Release, so the game no longer names the target while it is
    // being released.
    if (cameraTarget) {
        CLocatedNamedObject* target = cameraTarget;
        cameraTarget = nullptr;
        target->Release();
    }
    levelWidth = kDefaultLevelSize;
    levelHeight = kDefaultLevelSize;
    ClearWaterWaves();
    LogLoadingTime(t0, "  - remove old mission");

    // From here on missionLoaded names the new mission; LoadTerrain reads it to find the cooked
    // terrain.
    missionLoaded = pendingMission;
    ossel::CallScriptFunction(gameScript.get(), "MissionPreInit", ossel::NoArgs, true);
    terrainActor = CreateActor("terrain");
    LoadTerrain(t0);

    if (!navPointFileName.empty()) LoadMissionConfig(navPointFileName);
    SizeLevelFromBorders();
    LogLoadingTime(t0, "  - load new mission config");
    BuildCollisionGrids();

    LogText("loading mission script..");
    missionScript = loadScript2(pendingMission, gameScript.get());
    missionScript->baseFallback = 1;
    menuOnlyMission = false;
    // menuOnlyMission is reset first, so it stays false unless the call writes it.
    CallScriptFunctionBool(missionScript, "MenuOnlyMission", menuOnlyMission);
    // BindMissionActors writes into the new script's globals and releases all actor records at its
    // end.
    BindMissionActors();
    LogLoadingTime(t0, "  - load mission script");

    CalculatePaths();
    LogLoadingTime(t0, "  - load ai");

    LogText("InitMission started");
    ossel::CallScriptFunction(missionScript, "InitMission", ossel::NoArgs, true);
    StartIslandEmitters();
    DropIslandScripts();
    if (ei.eng && level) ei.eng->UpdateNode(level, false, false);
    LogText("InitMission finished\n");
    ossel::CallScriptFunction(gameScript.get(), "MissionPostInit", ossel::NoArgs, true);
    LogLoadingTime(t0, "  - InitMission");

    // Tides are moved under the level node last, each one detached from its current parent first.
    if (level)
        for (CTide* tide : tides) {
            tide->Detach();
            level->AddChild(tide);
        }
    // Only a completed build clears the request here; after an exception, LoadMissionInternal
    // clears it.
    pendingMission.clear();
    if (auto* shadows = dynamic_cast<CShadowMaster*>(ei.shadowMaster)) shadows->shadowDistance = 2000.0f;
    stainLayers.clear();
}

// The new terrain loads fully before the old one is deleted. After a failed LoadCooked both
// pointers end null, and the mission runs without a terrain or a second grid.
void CGame::LoadTerrain(double t0) {
    auto loaded = std::make_unique<CTerrain>();
    std::unique_ptr<CTerrainCollision> second;
    // LoadCooked may fill the second collision grid; on failure both results are discarded
    // together, so a half result is never kept.
    if (!loaded->LoadCooked(missionLoaded, second)) {
        loaded.reset();
        second.reset();
    }
    // The old terrain takes its patches out of the scene as it goes.
    delete terrain;
    delete terrainCollision;
    terrain = loaded.release();
    terrainCollision = second.release();
    // The terrain root joins the engine root, and the load time is logged only when a terrain with
    // a root exists.
    if (terrain && terrain->root) {
        if (ei.eng && ei.eng->root) ei.eng->root->AddChild(terrain->root);
        LogLoadingTime(t0, "  - load terrain");
    }
}

// Sizes the level from the nav points whose names begin with "border" in any case. Borders at x =
// -350.7 and 420.2 give a larger absolute value of 420.2, truncated to 420, so the width is 840.
void CGame::SizeLevelFromBorders() {
    float minX = 0.0f, maxX = 0.0f, minY = 0.0f, maxY = 0.0f;
    std::int32_t borders = 0;
    for (const auto& [key, point] : markers.navPoints) {
        if (point->name.size() < 6 || ToLowerCopy(std::string_view(point->name).substr(0, 6)) != "border") continue;
        const D3DXVECTOR3& p = point->position;
        // The first border point seeds all four bounds; later points only widen them.
        minX = borders == 0 ? p.x : std::min(minX, p.x);
        maxX = borders == 0 ? p.x : std::max(maxX, p.x);
        minY = borders == 0 ? p.y : std::min(minY, p.y);
        maxY = borders == 0 ? p.y : std::max(maxY, p.y);
        ++borders;
    }
    // With fewer than two border points the level keeps its default size and the grid has no cells.
    if (borders < 2) return;
    // The larger absolute extent counts on each axis, so the size is symmetric about the origin
    // even when the border points are not.
    const float width = 2.0f * std::trunc(std::max(std::fabs(minX), std::fabs(maxX)));
    const float height = 2.0f * std::trunc(std::max(std::fabs(minY), std::fabs(maxY)));
    SetLevelSize(width, height);
}

// Gathers one outline list per stored island and two boxes: all outlines for the terrain grid, and
// only outlines with layer bit 4 for the second grid. Bounds and level extent are set before each
// BuildGrid, and shapes are added only after both grids are built.
void CGame::BuildCollisionGrids() {
    TBounds all, blocking;
    std::vector<std::vector<CPolygon2D*>> lists;
    for (const auto& stored : storedIslands) {
        std::vector<CPolygon2D*>& list = lists.emplace_back();
        for (const auto& shape : stored->outlines) {
            list.push_back(shape.get());
            all.Add(*shape);
            if (shape->layerMask & 4u) blocking.Add(*shape);
        }
    }
    // A mission without a cooked terrain, or whose file had no second outline set, skips that grid.
    if (terrain) {
        all.Preset(*terrain);
        SetLevelExtent(*terrain, levelWidth, levelHeight);
        terrain->BuildGrid();
    }
    if (terrainCollision) {
        blocking.Preset(*terrainCollision);
        SetLevelExtent(*terrainCollision, levelWidth, levelHeight);
        // The builder's category is 4 only while the second grid builds, and goes back to the
        // default right after.
        gShapeCategory = 4;
        terrainCollision->BuildGrid();
        gShapeCategory = kDefaultShapeCategory;
    }
    for (const auto& list : lists) {
        // The terrain grid takes every shape under mask 0xFFFFFFFF, the second grid under mask 4.
        if (terrain) terrain->AddShapes(list, 0xFFFFFFFFu);
        if (terrainCollision) terrainCollision->AddShapes(list, 4u);
    }
}

// For each actor record, the mission script's object globals are searched for one with the actor's
// name, in any case. A match with the same native class and a successful cast sets the global and
// ends the search. A name match that fails either test is reported, and the search goes on, so a
// later global of that name can still bind.
void CGame::BindMissionActors() {
    for (const TMissionActorRecord& record : markers.missionActors) {
        CActor* actor = record.actor;
        for (ossel::GlobalVariable& global : missionScript->globals) {
            if (!global.type || global.type->kind != ossel::tkObject) continue;
            if (!EqualsNoCase(missionScript->GetStringConstant(global.nameIndex), actor->name)) continue;
            if (EqualsNoCase(global.type->name, actor->nativeClassName)) {
                if (ossel::CObjectInterface* object = global.type->CastObject(actor)) {
                    global.value = ossel::PtrToSlot(object);
                    break;
                }
            }
            (SOFT_CHECK_SITE(REPORT_TRIVIAL, false, "0", "game")
             << "MissionActor error: " << actor->name << " is " << actor->nativeClassName << " and mission variable is "
             << global.type->name)
                .Verify();
        }
    }
    // Every record gives back its actor reference here, whether or not a global was bound.
    markers.ReleaseActorRecords();
}

// The records are taken out of islandEmitters first, so the list ends empty even when particles
// are off or there is no manager; those emitters are then dropped.
void CGame::StartIslandEmitters() {
    std::vector<TIslandEmitterRecord> records;
    records.swap(islandEmitters);
    CZelmParticleManager* particles = GetZelmParticleManager();
    if (!particlesEnabled || !particles) return;
    for (const TIslandEmitterRecord& record : records) {
        CZelmParticleNode* node = nullptr;
        particles->SpawnParticleSystem(&node, record.particleName, D3DXVECTOR3(record.x, record.y, record.z),
                                       record.rotation, record.scaleX);
        // A failed spawn leaves node null, and that record is skipped.
        if (!node) continue;
        D3DXQUATERNION tilt, heading, orientation;
        D3DXQuaternionRotationYawPitchRoll(&tilt, record.angle1, record.angle2, 0.0f);
        // rotation − π/2 goes in as the roll argument, the same quarter-turn offset
        // SyncObjectTransform uses for non-weapon models; a rotation of π/2 adds no heading turn.
        D3DXQuaternionRotationYawPitchRoll(&heading, 0.0f, 0.0f, record.rotation - D3DX_PI / 2.0f);
        D3DXQuaternionMultiply(&orientation, &tilt, &heading);
        // The node's motion state is read and written back whole, so any field not set here keeps
        // its value.
        TMotionState state = node->Motion().GetState();
        state.rotation = orientation;
        state.position = D3DXVECTOR3(record.x, record.y, record.z);
        state.scaleBlock[0] = record.scaleX;
        state.scaleBlock[1] = record.scaleY;
        state.scaleBlock[2] = record.scaleZ;
        node->Motion().SetState(state);
        if (ei.eng) ei.eng->UpdateNode(node, false, false);
    }
}

// Each island not flagged needsScript loses its script after InitMission. The script is deleted
// only when the island owns it, and ownsScript is cleared either way.
void CGame::DropIslandScripts() {
    for (CIsland* island : islands) {
        if (island->needsScript) continue;
        ossel::CScript* script = island->GetScript();
        if (!script) continue;
        // The script is detached before it is deleted, so the island never names a deleted script.
        island->SetScript(nullptr);
        if (island->ownsScript) ossel::DeleteScript(script);
        island->ownsScript = false;
    }
}

// Each id is the map's size at the time, so ids run 0, 1, 2… while none is erased. A new entry
// starts in state 0, which DecideSecondaryMission treats as not yet decided.
std::int32_t CGame::AddSecondaryMission(const std::string& name) {
    const auto id = static_cast<std::int32_t>(secondaryMissions.size());
    secondaryMissions[id] = {name, 0};
    return id;
}

void CGame::DecideSecondaryMission(std::int32_t id, std::int32_t state) {
    auto it = secondaryMissions.find(id);
    // An unknown id is reported and ignored.
    if (!(SOFT_CHECK_SITE(REPORT_TRIVIAL, it != secondaryMissions.end(), "0", "game") << id).Ok()) return;
    // The first decision wins: once the state is -1 (failed) or 1 (successful), later calls leave
    // it as it is.
    if (it->second.state == 0) it->second.state = state;
}

void CGame::SecondaryMissionFailed(std::int32_t id) { DecideSecondaryMission(id, -1); }

void CGame::SecondaryMissionSuccessfull(std::int32_t id) { DecideSecondaryMission(id, 1); }

// Casts a ray straight down from z = 10000 onto the terrain tree and returns the z of the hit. The
// result is 0 both when there is no terrain and when the ray hits nothing.
float CGame::GetTerrainHeight(float x, float y) {
    if (!terrain || !terrain->root) return 0.0f;
    TRayHit hit;
    if (!terrain->root->RayIntersectTree(hit, D3DXVECTOR3(x, y, 10000.0f), D3DXVECTOR3(0.0f, 0.0f, -1.0f), true, -1))
        return 0.0f;
    return hit.point.z;
}
