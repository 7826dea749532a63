#pragma once

// The least forms of the game objects that actors hold: weapons, projectiles, controllers and modifiers
// (the AI controllers and modules are in AIController.h). Each has its type code, its prototype and the
// fields that the actors and the factories use.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "actors/AIPath.h"
#include "actors/AITarget.h"
#include "actors/Actor.h"
#include "actors/ActorLink.h"
#include "actors/Inventory.h"
#include "game/GameClass.h"
#include "game/LocatedNamedObject.h"
#include "game/ObjectLink.h"
#include "ossel/PointerArrays.h"

inline constexpr int kWeaponSpawnPoints = 32;

// A gun, turret, tube or mine layer mounted on an actor. Its class script decides what a shot is; the
// native side turns a turret, finds the spawn points in the weapon model and plays the fire cue.
class CWeapon : public CLocatedNamedObject {
    OSSEL_SCRIPT_CLASS(CWeapon)

public:
    explicit CWeapon(const std::string& scriptName);
    CGameClass* CreateFromPrototype(const std::string& scriptName) override;
    std::int32_t GetTypeCode() override { return TYPE_WEAPON; }
    // The weapon's range: projectileMaxSpeed × projectileLifeSpan.
    float GetRange() const { return projectileMaxSpeed * projectileLifeSpan; }

    // A turret first turns toward the angle at its rotation speed and fires only once aligned; then the
    // script's "Fire"(angle), else the game's "WeaponFire"(weapon, angle). The script's int, or 0.
    std::int32_t Fire(float angle);
    // A turret stores the angle relative to its base heading; the game writes it into the model.
    void SetRotation(float angle) override;
    // Loads the model onto the owner's socket and finds its spawn points; "OnModelAttach" after.
    void AttachWeaponModel(const std::string& modelName, const std::string& socketName);
    // The world position of spawn point index, or the owner's position (the weapon's own without owner).
    CVector* GetSpawnPoint(std::int32_t index);
    // The aim from spawn point 0 toward the point under the mouse cursor, in radians.
    float GetDirectionToMouseCursor();
    // The owner's fire cue; the position is not read.
    void PlayFireSound(CVector* position);
    void SetProjectilePower(float power) { projectilePower = power; }
    void InitClipSize(std::int32_t size) { clipSize = numProjectiles = size; }
    // The heading a turret turns against: the owner's attachment parent's, else the owner's; 0 without owner.
    float BaseHeading() const;
    // The spawn point node, null for an index outside 0..31, an unset entry, or one of an older model.
    CSceneNode* SpawnPointNode(std::int32_t index) const;

    // Holds no reference: the owner holds the weapon. Null once the owner is gone.
    CActorLink owner;
    CSceneNode* spawnPoints[kWeaponSpawnPoints] = {};
    float lastTimeFired = -3.4028235e38f;
    float fireDelay = 1.0f;
    float projectileSpread = 0.0f;
    float projectilePower = 10.0f;
    float projectileLifeSpan = 1.0f;
    bool projectileDestroyable = false;
    float projectileMaxSpeed = 1000.0f;
    float projectileMinSpeed = 1000.0f;
    float projectileCombustible = 0.0f;
    bool projectileDieOffScreen = true;
    std::string particle;
    bool particleAttached = false;
    float particleSize = 100.0f;
    std::int32_t numProjectiles = 20;
    std::int32_t clipSize = 20;
    float ammoConsumption = 0.0f;
    float reloadTime = 0.0f;
    float rotationSpeed = 37.699112f;
    float rotationTolerance = 0.2f;
    bool rotateToFireDirection = false;
    std::string projectileClassName;
    std::string projectileModelName;
    std::string modelDefaultName;
    float weaponAngle = 6.2831855f;
    std::string nameID;
    std::int32_t weaponType = 0;
    float fireAnimDuration = 0.2f;
    std::string soundFire;
    std::string soundImpactActor;
    std::string soundImpactIsland;
    // Set while the weapon's "OnUnset" runs: an unmount nested in it releases the weapon without a second one.
    bool unmounting = false;

private:
    // The model-change count when the spawn points were found: a reloaded model deleted their nodes.
    std::uint32_t spawnPointsModel_ = 0;
    // What GetSpawnPoint hands out for a node.
    CVector spawnPointPosition_;
};

// A shell, bullet, torpedo or rocket: it ages, flies straight, and searches the grid around it for what
// it hits. The hit goes to its script's "Hit", else to the game's "HitGame".
class CProjectile : public CActor {
    OSSEL_SCRIPT_CLASS(CProjectile)

public:
    explicit CProjectile(const std::string& scriptName);
    ~CProjectile() override;
    // A gun makes and deletes a shell every few frames: their memory comes from blocks kept for reuse
    // (ProjectileStorage.cpp), not from the heap each time. The virtual destructor hands delete the size.
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size) noexcept;
    // Frees the kept blocks (the game's end); shells still alive keep theirs.
    static void ReleaseKeptStorage() noexcept;
    static std::size_t KeptStorageCount();
    std::int32_t GetTypeCode() override { return TYPE_PROJECTILE; }
    void Tick(float dt) override;
    // "_root" cut from the name; the wave-source and trail nodes become the effect nodes.
    void LoadModel(const std::string& modelName) override;
    void SetModelRotation(float angle) override;

    // The target's hit event: the projectile script's "Hit"(target), else the game's "HitGame".
    void DeliverHit(CActor* target);
    // Whether the ground position lies in an island outline of the grid the height layer picks.
    bool HitsTerrain();
    // Gives back the old owner and weapon, then holds the weapon and its owner; null holds nothing.
    void SetUsedWeapon(CWeapon* weapon);
    CActor* GetOwner() { return owner; }
    CWeapon* GetUsedWeapon() { return usedWeapon; }
    // Writing the owner by script keeps the reference count: the new one is held, the old given back.
    void SetOwner(CActor* newOwner);
    void PlayImpactSound(CActor* target);
    void PlaySplashSound();
    void ResetLifeSpan();

    bool rayCollision = false;
    float lifeSpan = -1.0f;
    float power = 10.0f;
    CActor* owner = nullptr;        // with a reference
    CWeapon* usedWeapon = nullptr;  // with a reference
    std::int32_t armorType = 0;
    bool combustible = false;
    bool balisticRotation = false;
    bool balisticRotationFromScript = false;
    float balisticAngle = 0.0f;
    bool dieOffScreen = true;
    bool dieBehindPlayer = true;
    std::string explosionParticle = "Exp_Ground";
    bool hasTicked = false;
    // The waves' last wake point of the projectile: far away until the first wave update.
    D3DXVECTOR3 lastWakePoint{3.0e30f, 3.0e30f, 0.0f};

protected:
    CActor* NewOfKind(const std::string& scriptName) override { return new CProjectile(scriptName); }
    // Steps 1 to 5 of the tick; false when the tick ends there.
    bool BeginTick(float dt);
    // Steps 8 to 15; airPlane takes attacked points at the projectile's height.
    void FinishTick(float dt, bool airPlane);
    // The grid search; true when something was hit.
    bool SearchHits(bool airPlane);
    // Dead, with the death particle.
    void EndLife();
};

// The ordinary shell: no script "Tick" and no controller; aimed at the player, it plunges behind him.
class CProjectileBasic : public CProjectile {
    OSSEL_SCRIPT_CLASS(CProjectileBasic)

public:
    explicit CProjectileBasic(const std::string& scriptName) : CProjectile(scriptName) {}
    void Tick(float dt) override;

    bool airPlaneProjectile = false;
    // Holds no reference; null once the actor is gone.
    CActorLink target;
    float diveTimer = -1.0f;

protected:
    CActor* NewOfKind(const std::string& scriptName) override { return new CProjectileBasic(scriptName); }
    void Plunge(float dt);
};

// The steering brain of one actor. Its class script does most of the work through these fields and the
// owner's steering fields; the native side keeps the route cache and the counted main target.
class CController : public CGameClass {
    OSSEL_SCRIPT_CLASS(CController)

public:
    explicit CController(const std::string& scriptName);
    // Gives back the route cache, the main-target list's entries and the target.
    ~CController() override;
    CGameClass* CreateFromPrototype(const std::string& scriptName) override;
    std::int32_t GetTypeCode() override { return TYPE_CONTROLLER; }
    // A hit or damage sent to the controller itself, which nothing does (an actor hands its hits to its
    // controller's script): the controller script's own handler, else the game script's with the owner
    // as the actor hit (none without an owner).
    virtual void ProjectileHit(CProjectile* projectile);
    virtual void TakeDamage(float amount);
    // The controller's part of its actor's tick: the script's "Tick" (no arguments), while enabled.
    virtual void Tick(float dt);

    // Takes a reference on the new target, then gives back the old one; null clears it.
    void SetTarget(CLocatedNamedObject* newTarget);
    void Enable() { enabled = true; }
    // Also stops the owner.
    void Disable();
    // The point the owner should steer at now on its way from `from` to `target` over the mission's path
    // graph, written to out; true when it is the target itself. Without a controller the target.
    static bool GetPathWaypoint(CController* controller, D3DXVECTOR3& out, const D3DXVECTOR3& from,
                                const D3DXVECTOR3& target);
    // Assigns the escorts to the leader's sockets "escort1".. "escort<numSlots>", nearest pair first, by
    // aiming each placed escort's AI target at its slot; escorts left over steer at the leader itself. At
    // most 20 slots and 20 escorts; a slot the leader's model lacks is left out.
    static void AssignEscortSlots(std::int32_t numSlots, CLocatedNamedObject* leader, CActorArray* escorts);
    // AssignEscortSlots with the owner as leader; nothing without an owner.
    void ReorganizeEscorts(CActorArray* escorts, std::int32_t numSlots);

    bool enabled = true;
    // The route cache; lives as long as the controller.
    TAIPathRef path;
    // The actor steered; set by the actor when it takes the controller, null when it lets it go. A script
    // may name another actor here; the controller holds no reference, so it reads null once that one is gone.
    CActorLink owner;
    // The controller script's data; nothing native reads them.
    float seeRange = 0.0f;
    float lostRange = 0.0f;
    float attackRange = 0.0f;
    float targetRange = 0.0f;
    float sleepTime = 0.0f;
    // The main targets, always the embedded list: scripts read it but cannot store another.
    CLNOArray* targets;
    // No reference, so scripts may only compare it; null once its object is gone.
    CObjectLink lastReachedTarget;
    // 0 random roaming, 1 circle, 2 line.
    std::int32_t targetsChoosing = 0;
    CLocatedNamedObject* target = nullptr;  // with a reference
    float targetOffsetAngle = 0.0f;

private:
    CLNOArray ownTargets_;
};

// A scripted effect that sits on one actor for a while; its class script does the work through owner.
class CModifier : public CGameClass {
    OSSEL_SCRIPT_CLASS(CModifier)

public:
    explicit CModifier(const std::string& scriptName) : CGameClass(scriptName) {}
    // The next id, no owner during "Init", no name.
    CGameClass* CreateFromPrototype(const std::string& scriptName) override;
    std::int32_t GetTypeCode() override { return TYPE_MODIFIER; }
    // The hit and damage events a controller has. Nothing sends them to a modifier and no kind of modifier
    // answers them, so they are plain members that ignore the event, not a seam to override.
    void ProjectileHit(CProjectile* /*projectile*/) {}
    void TakeDamage(float /*amount*/) {}
    // Runs the script's "Tick"; the time step is not passed on.
    virtual void Tick(float dt);
    // The modifier factory makes modifiers itself (the owner and id are set before "Init").
    void FinishModifierCreation() { FinishCreation(); }
    // The next id of the program's modifier counter.
    static std::int32_t NextModifierID();

    std::int32_t id = 0;
    // No reference: the owner's list holds the modifier, not the other way round. Null once detached, and
    // once the actor is gone (a script may have named any actor here).
    CActorLink owner;
    // 0 living, 2 dead: the owner's next tick detaches a dead one.
    std::int32_t lifeStatus = 0;
};

// What the keyboard-and-mouse input asks of weapons (see input/MouseAim.h): the weapon's mouse direction (0
// for null), and a script object as the weapon it is (null for any other object).
float AimWeaponAtMouse(CWeapon* weapon);
CWeapon* WeaponOfScriptObject(ossel::CObjectInterface* object);

// Registers the prototypes of every native kind, before the game exists: the actor kinds, then weapons,
// projectiles, controllers, AI modules, modifiers and inventory items. A second call does nothing while
// the prototypes exist.
void RegisterNativePrototypes();

// The AI controllers and modules build on CController.
#include "actors/AIController.h"  // IWYU pragma: export
