// Projectiles: the tick of both kinds, the hit search, the terrain test, the plunge of a basic shell
// behind the player, and what the hit scripts call.

#include <cmath>
#include <string>
#include <vector>

#include <ode/ode.h>

#include "actors/Actor.h"
#include "actors/EventArgs.h"
#include "actors/GameObjects.h"
#include "actors/Island.h"
#include "actors/KeepAlive.h"
#include "actors/TerrainActor.h"
#include "actors/Volumes.h"
#include "core/Reused.h"
#include "game/Game.h"
#include "game/HeightPointReach.h"
#include "game/SpatialGrid.h"
#include "ossel/HostCalls.h"
#include "ossel/ScriptMath.h"
#include "ossel/VirtualMachine.h"
#include "render/Terrain.h"
#include "render/TerrainCollision.h"
#include "scene/EngInterface.h"
#include "scene/Engine3D.h"
#include "scene/SceneNode.h"
#include "sound/ZelmSoundEngine.h"

namespace {

// Subtracted from the heading in SetModelRotation, so a heading of this value turns the model by
// zero about the z axis.
constexpr float kHalfPi = 1.5707964f;
// A shell aimed at the player has passed him once he lies more than this far off its heading.
constexpr double kPassedAngle = 1.0471975511965976;
// The plunge starts only within this planar distance of the target; a shell far off its heading
// but farther away keeps flying.
constexpr float kPassedDistance = 300.0f;
constexpr const char* kWaterImpact = "exp_WaterImpact";

using CProjectileActorArgs = ossel::CArgsImpl2<CProjectile*, CActor*>;

// Without a game the clock reads 0, so spawn times and life-span checks then all compare against
// 0.
float GameTime() { return gGame ? gGame->time : 0.0f; }

// Gives 0 when there is no game; every caller in this file ignores the returned id.
std::int32_t StartEffect(CVector* at, float rotation, float scale, const std::string& particleName) {
    return gGame ? gGame->CreateParticlesNew(at, rotation, scale, particleName) : 0;
}

void CollectNamed(CSceneNode* root, const char* nodeName, std::vector<CSceneNode*>& out) {
    if (root) root->CollectNodesIf(NameEqualsNoCase, out, nodeName);
}

}  // namespace

CProjectile::CProjectile(const std::string& scriptName) : CActor(scriptName) {
    radius = 5.0f;
    destroyable = false;
    // Layer 12 has bit 4 set and bit 2 clear, so HitsTerrain tests such a shell against
    // gGame->terrainCollision rather than gGame->terrain.
    heightLayer = 12;
    deathParticle = kWaterImpact;
    deathParticleSize = 50.0f;
    stunnable = false;
}

CProjectile::~CProjectile() {
    // Cleared before their release: a last release runs "OnDestroy", which may read this projectile.
    CActor* oldOwner = owner;
    CWeapon* oldWeapon = usedWeapon;
    owner = nullptr;
    usedWeapon = nullptr;
    if (oldOwner) oldOwner->Release();
    if (oldWeapon) oldWeapon->Release();
}

// Both fields are cleared and refilled before the old references are released, so a release that
// runs scripts already sees the new weapon and owner. Passing null leaves both empty. The owner is
// always taken from the weapon.
void CProjectile::SetUsedWeapon(CWeapon* weapon) {
    if (RefusedWhenDestroying(weapon, "SetUsedWeapon")) return;
    CActor* oldOwner = owner;
    CWeapon* oldWeapon = usedWeapon;
    owner = nullptr;
    usedWeapon = nullptr;
    if (weapon) {
        usedWeapon = weapon;
        weapon->AddRef();
        owner = weapon->owner;
        if (owner) owner->AddRef();
    }
    if (oldOwner) oldOwner->Release();
    if (oldWeapon) oldWeapon->Release();
}

// The new owner gains its reference before the old one loses its own, so setting the same owner
// again never drops its count to zero in between.
void CProjectile::SetOwner(CActor* newOwner) {
    if (RefusedWhenDestroying(newOwner, "owner")) return;
    if (newOwner) newOwner->AddRef();
    CActor* old = owner;
    owner = newOwner;
    if (old) old->Release();
}

// Restarts the clock that BeginTick measures lifeSpan against.
void CProjectile::ResetLifeSpan() { spawnTime = GameTime(); }

void CProjectile::EndLife() {
    SetDead();
    if (!deathParticle.empty()) StartEffect(&position, 0.0f, deathParticleSize, deathParticle);
}

// Gives false when the projectile died here; callers then skip the rest of the tick. A player's
// shell is dropped off screen only after its first tick. With lifeSpan -1 there is no limit; with
// spawnTime 10 and lifeSpan 3 it ends, with its death effect, at game time 13. The old position is
// taken after FollowAttachNode, so the delta in FinishTick covers only this tick's own movement.
bool CProjectile::BeginTick(float dt) {
    if (hasTicked && owner && owner->IsGameClass("player") && dieOffScreen && !IsModelVisible()) {
        SetDead();
        return false;
    }
    hasTicked = true;
    if (lifeSpan != -1.0f && GameTime() - spawnTime >= lifeSpan) {
        EndLife();
        return false;
    }
    FollowAttachNode();
    oldPosition[0] = position.x;
    oldPosition[1] = position.y;
    oldPosition[2] = position.z;
    lastTickDelta = dt;
    return true;
}

// Moves first and updates the scene node, then tests for hits. Actors are searched before terrain,
// and a terrain hit is delivered only when no actor was hit.
void CProjectile::FinishTick(float dt, bool airPlane) {
    UpdateMovement(dt);
    if (MoveKinematic(dt)) {
        SetDead();
        return;
    }
    if (model && ei.eng) ei.eng->UpdateNode(model, false, false);
    const float dx = position.x - oldPosition[0];
    const float dy = position.y - oldPosition[1];
    const float dz = position.z - oldPosition[2];
    // A ray projectile tests only while it stands (nearly) still.
    const bool skip = rayCollision && std::sqrt(dx * dx + dy * dy + dz * dz) > 0.001f;
    // Pitch from this tick's movement: a step of 1 up and 1 across gives atan2(1, 1), a quarter of
    // pi.
    if (balisticRotation && !balisticRotationFromScript) balisticAngle = std::atan2(dz, std::hypot(dx, dy));
    if (lifeStatus != 0 || skip) return;
    if (SearchHits(airPlane)) return;
    if (HitsTerrain()) DeliverHit(gGame->terrainActor);
}

// The controller is held too, since its tick may release it; the script's "Tick" runs after the
// controller and before the movement.
void CProjectile::Tick(float dt) {
    // The scripts below may let it go; it finishes its tick all the same.
    CKeepAlive hold(this);
    if (!BeginTick(dt)) return;
    if (controller && controller->enabled) {
        CController* ticked = controller;
        CKeepAlive holdController(ticked);
        ticked->Tick(dt);
    }
    ossel::CallScriptFunction(script, "Tick", ossel::NoArgs, true);
    FinishTick(dt, false);
}

// A basic shell has no controller or script tick: only the plunge check runs before the movement.
void CProjectileBasic::Tick(float dt) {
    CKeepAlive hold(this);
    if (!BeginTick(dt)) return;
    Plunge(dt);
    FinishTick(dt, airPlaneProjectile);
}

// diveTimer -1 means the target has not been passed. Shell at (0,0), target at (100,0): the
// bearing is atan2(0, 100) = 0 and the distance 100 is under 300, so once rotationDistance of that
// bearing from the heading exceeds kPassedAngle a delay of 0 to 0.5 is drawn. After the countdown
// the shell splashes, and the cleared target ends any further plunge checks.
void CProjectileBasic::Plunge(float dt) {
    CActor* aimed = target;
    if (!aimed || !dieBehindPlayer) return;
    if (diveTimer == -1.0f) {
        const float dx = aimed->position.x - position.x;
        const float dy = aimed->position.y - position.y;
        const float direction = std::atan2(dy, dx);
        if (CScriptMath::rotationDistance(direction, rotation) > kPassedAngle && std::hypot(dx, dy) < kPassedDistance) {
            // The life span must not end it before the plunge.
            lifeSpan = GameTime() + 2.0f;
            diveTimer = CScriptMath::rand_f(0.0f, 0.5f);
        }
    } else if (diveTimer > 0.0f) {
        diveTimer -= dt;
    } else {
        SetDead();
        PlaySplashSound();
        StartEffect(&position, 0.0f, 50.0f, kWaterImpact);
        if (CActor* waver = gGame ? gGame->CreateActor("waver") : nullptr) {
            waver->SetPosition(position.x, position.y);
            waver->radius = 1.0f;
        }
        target = nullptr;
    }
}

// Skips dead actors, pickups, undestroyable shells, volumes, block volumes it passes, allies that
// do not stop ally shells, its weapon's owner, actors with negative radius and actors sharing its
// collision id. The first remaining actor hit ends the search, so the grid's walking order decides
// between overlapping actors.
bool CProjectile::SearchHits(bool airPlane) {
    if (!gGame) return false;
    CGridIterator walk(gGame->grid, position.x, position.y, PreviousHeightPointReach());
    for (CActor* other = walk.GetCurrent(); other; walk.Advance(), other = walk.GetCurrent()) {
        if (other->lifeStatus == 2) continue;
        const std::int32_t kind = other->GetTypeCode();
        if (kind == TYPE_PICKUP) continue;
        if (kind == TYPE_PROJECTILE && !other->destroyable) continue;
        if (kind == TYPE_VOLUME) continue;
        if (kind == TYPE_BLOCKVOLUME) {
            const auto* block = dynamic_cast<const CBlockVolume*>(other);
            if (!block || block->ProjectilePasses(*this)) continue;
        }
        if (gGame->TeamRelation(teamID, other->teamID) == 1 && !other->stopsAllyProjectiles) continue;
        if (usedWeapon && other == usedWeapon->owner.Get()) continue;
        if (other->radius < 0.0f) continue;
        if (other->collisionID == collisionID) continue;
        if (kind == TYPE_TRIGGER) {
            // A trigger is never hit; one that checks projectiles notes this one touching it.
            auto* trigger = dynamic_cast<CTriggerRect*>(other);
            if (trigger && trigger->checkProjectiles) trigger->RegisterTouch(this);
            continue;
        }
        const CVector* aimed = airPlane ? other->GetAttackedPointAtHeight(position.z) : other->GetAttackedPoint();
        // The shell is shifted by the offset from the attacked point to the actor's position:
        // actor at (10,0), attacked point (12,0), shell at (12,0) tests the point (10,0).
        const float px = position.x + (other->position.x - aimed->x);
        const float py = position.y + (other->position.y - aimed->y);
        // An island gets no margin: the shell's own point must lie inside it.
        const float margin = kind == TYPE_ISLAND ? 0.0f : radius;
        if (other->HitTestPoint(px, py, heightLayer, margin)) {
            DeliverHit(other);
            return true;
        }
    }
    return false;
}

// The radius only widens the gather; a hit needs the shell's centre inside an outline.
bool CProjectile::HitsTerrain() {
    if (!gGame || !gGame->terrainActor) return false;
    CTerrainCollision* grid = nullptr;
    if (heightLayer & 2u)
        grid = gGame->terrain;
    else if (heightLayer & 4u)
        grid = gGame->terrainCollision;
    if (!grid) return false;
    // Asked by every projectile every frame: the outline list is kept from call to call.
    CReused<std::vector<CPolygon2D*>>::CUse nearUse(gGame->projectileOutlines);
    std::vector<CPolygon2D*>& near = *nearUse;
    grid->GatherInCircle(near, position.x, position.y, radius, heightLayer);
    const D3DXVECTOR2 point(position.x, position.y);
    for (const CPolygon2D* outline : near)
        if (outline->ContainsPoint(point, 0.0f)) return true;
    return false;
}

// Both are held alive, since the scripts may release either. When the projectile's "Hit" call
// returns true, the game script's "HitGame" is not called.
void CProjectile::DeliverHit(CActor* target) {
    if (!target) return;
    CKeepAlive hold(this);
    CKeepAlive holdTarget(target);
    if (ossel::CallScriptFunction(script, "Hit", MakeActorArgs(target), true)) return;
    if (gGame)
        ossel::CallScriptFunction(gGame->GetGameScript(), "HitGame",
                                  CProjectileActorArgs(ossel::GetVirtualMachine(), this, target), true);
}

// "ship_root" loads as "ship"; a bare "_root" is kept, since the name must be longer than the
// suffix. Without a model the physics body is destroyed; with one, the footprint becomes a square
// of the radius with no centre offset.
void CProjectile::LoadModel(const std::string& modelName) {
    std::string bare = modelName;
    constexpr std::string_view kRoot = "_root";
    if (bare.size() > kRoot.size() && bare.compare(bare.size() - kRoot.size(), kRoot.size(), kRoot) == 0)
        bare.resize(bare.size() - kRoot.size());
    effectNodes.clear();
    if (odeBody && staticActor != 0) {
        dBodyDestroy(odeBody);
        odeBody = nullptr;
    }
    CLocatedNamedObject::LoadModel(bare);
    if (model) {
        CollectNamed(model, "wavesource", effectNodes);
        CollectNamed(model, "particle_exp_trail", effectNodes);
        width = length = radius;
        centerOffsetX = centerOffsetY = 0.0f;
    } else if (odeBody) {
        dBodyDestroy(odeBody);
        odeBody = nullptr;
    }
}

// Pitch about x by balisticAngle, then heading about z; without balistic rotation the model's own
// orientation is dropped.
void CProjectile::SetModelRotation(float angle) {
    if (!model) return;
    modelRotation = angle;
    if (balisticRotation) {
        const D3DXVECTOR3 xAxis(1, 0, 0), zAxis(0, 0, 1);
        D3DXQUATERNION pitch, heading;
        D3DXQuaternionRotationAxis(&pitch, &xAxis, balisticAngle);
        D3DXQuaternionRotationAxis(&heading, &zAxis, angle - kHalfPi);
        D3DXQuaternionMultiply(&modelOrientation, &pitch, &heading);
        modelOrientationSet = true;
    } else {
        modelOrientationSet = false;
    }
    MarkMoved();
}

// Plays only for a living target and a known weapon: islands, the terrain actor and flagged actors
// take the island cue, everything else the actor cue.
void CProjectile::PlayImpactSound(CActor* target) {
    if (!usedWeapon || !target || target->lifeStatus != 0) return;
    const bool ground =
        dynamic_cast<CIsland*>(target) || dynamic_cast<CTerrainActor*>(target) || target->useIslandImpactSound;
    const std::string& cue = ground ? usedWeapon->soundImpactIsland : usedWeapon->soundImpactActor;
    TheSoundEngine().PlaySimple3DSound("Player:" + cue, &position);
    StartEffect(&position, rotation, 100.0f, explosionParticle);
}

// Shells without an owner, or owned by the player, splash silently.
void CProjectile::PlaySplashSound() {
    if (!owner || owner->IsGameClass("player")) return;
    TheSoundEngine().PlaySimple3DSound("Misc:" + owner->soundSplash, &position);
}
