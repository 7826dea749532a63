// The game's spatial grid: the level size, walks and closest-actor queries for scripts, the segment tests
// against islands and the path graph, and the filing of moved objects.

#include "actors/Actor.h"
#include "actors/PathGraph.h"
#include "game/Game.h"

// The stored size and the grid are set in the same call, so the grid is always rebuilt for the
// size the game reports.
void CGame::SetLevelSize(float width, float height) {
    levelWidth = width;
    levelHeight = height;
    grid.Build(width, height);
}

CGridIterator* CGame::CreateGridIterator(float x, float y, float radius) {
    return CGridIterator::Create(grid, x, y, radius);
}

// Scripts pass the layer mask as a signed integer and it is reinterpreted bit for bit, so -1
// becomes 0xFFFFFFFF and selects every layer.
CActor* CGame::GetClosestLivingActor(std::int32_t team, std::int32_t relation, std::int32_t layerMask, float x, float y,
                                     float radius) {
    return ::GetClosestLivingActor(grid, teamRelation, team, relation, static_cast<std::uint32_t>(layerMask), x, y,
                                   radius);
}

CActor* CGame::GetClosestLivingMobileEnemyActor(std::int32_t team, std::int32_t layerMask, CVector* point,
                                                float radius) {
    // A null point returns null without searching the grid.
    if (!point) return nullptr;
    return ::GetClosestLivingMobileEnemyActor(grid, teamRelation, team, static_cast<std::uint32_t>(layerMask), point->x,
                                              point->y, radius);
}

CActor* CGame::GetClosestLivingActorInCone(std::int32_t team, std::int32_t relation, CLocatedNamedObject* from,
                                           float heading, float halfAngle, float minimumDistance, float radius,
                                           std::int32_t layerMask) {
    return ::GetClosestLivingActorInCone(grid, teamRelation, team, relation, from, heading, halfAngle, minimumDistance,
                                         radius, static_cast<std::uint32_t>(layerMask));
}

// Unlike the closest-actor queries, the spawn test is run against the allActors list rather than
// the grid.
bool CGame::CheckPlaceForSpawn(float x, float y, float radius) { return ::CheckPlaceForSpawn(allActors, x, y, radius); }

bool CGame::IsSegmentClearOfIslands(float x0, float y0, float x1, float y1, float margin, std::int32_t layerMask) {
    return ::IsSegmentClearOfIslands(grid, x0, y0, x1, y1, margin, static_cast<std::uint32_t>(layerMask));
}

bool CGame::IsSegmentClearOnPathGraph(float radius, float x0, float y0, float x1, float y1) {
    // Before a path graph exists this returns false, so every segment counts as blocked rather
    // than clear.
    return pathGraph && pathGraph->IsSegmentClear(radius, x0, y0, x1, y1);
}

void CGame::AddMovedObject(CLocatedNamedObject* object) {
    // Null objects and objects that are already gone are not queued. Nothing checks for
    // duplicates, so an object added twice is queued twice and holds two references.
    if (!object || object->Gone()) return;
    object->moved = true;
    object->AddRef();
    movedObjects.push_back(object);
}

void CGame::RefileMovedObjects() {
    // A scratch vector is borrowed from refileSpare_ for the length of this call and passed to the
    // refiling along with the queue.
    CReused<std::vector<CLocatedNamedObject*>>::CUse spare(refileSpare_);
    ::RefileMovedObjects(grid, movedObjects, *spare);
}
