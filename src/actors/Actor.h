#pragma once

// The scripted game object that moves in the world, and the actor kinds made here: CActorSimple (the
// simple tick), CActorWithInventory (owns an inventory; the base of the player) and CActorSpawner.

#include <cstdint>
#include <string>
#include <vector>

#include "core/HeadVector.h"
#include "game/LocatedNamedObject.h"
#include "game/ScriptTimer.h"
#include "ossel/Types.h"
#include "platform/d3d/D3DX9Math.h"
#include "sound/ISoundActor.h"

class CSceneNode;
class CBoundingBox;
class CWeapon;
class CController;
class CAIController;
class CModifier;
class CInventory;
class CProjectile;
class CAITarget;
class CNavPoint;

// The body state taken in the last physics sub-step of a frame.
struct TBodyState {
    float physicsTime = 0.0f;
    D3DXVECTOR3 position{0, 0, 0};
    D3DXQUATERNION orientation{0, 0, 0, 1};
    D3DXVECTOR3 linearVelocity{0, 0, 0};
    D3DXVECTOR3 angularVelocity{0, 0, 0};
    D3DXVECTOR3 finiteRotationAxis{0, 0, 0};
};

// A force applied at a point in every physics sub-step.
struct TPendingForce {
    float px, py, fx, fy;
};

class CActor : public CLocatedNamedObject, public ISoundActor {
    OSSEL_SCRIPT_CLASS(CActor)

public:
    explicit CActor(const std::string& scriptName);
    ~CActor() override;

    // One count serves the game and the sound engine.
    void AddRef() override { CLocatedNamedObject::AddRef(); }
    void Release() override { CLocatedNamedObject::Release(); }

    CGameClass* CreateFromPrototype(const std::string& scriptName) override;
    ossel::CScript* GetControllerScript() override;
    std::int32_t GetTypeCode() override { return TYPE_ACTOR; }

    // The actor's frame (ActorTick.cpp): attachment, modifiers, the script's "Tick", the end of a death
    // animation, the real speed, the controller, the weapons, steering, and the body's place in the
    // physics list. A frozen actor only clears hasBeenSlowedThisTick.
    virtual void Tick(float dt);

    // ---- Steering (ActorSteering.cpp) ----
    // Turns the wishes speedDesired and rotationDesired into speed and rotation: speed moves toward the
    // wish at `acceleration`, the wheel (`volant`) turns the heading the short way round and comes to rest
    // on the wanted heading. A plain CActor that is driven but does not move backs off for a while.
    virtual void UpdateMovement(float dt);
    // The wheel controller: wheel grows toward maximum at `rate`, and shrinks in time to stop after
    // `distance` more radians.
    static void Approach(float& wheel, float distance, float rate, float dt, float maximum);
    // Full speed toward the point, swerving around the first actor met on the course within 2 seconds.
    void CalculateDirectionToTarget(CVector* point);
    void CalculateDirectionToPoint(const D3DXVECTOR3& point);
    // The wishes toward an AI target: straight for aircraft, along the path graph with a controller, and
    // around a moving target without one. The float is not read.
    void CalculateDirectionToAITarget(CAITarget* target, float unused);
    // Places the actor on the navigation point (position, heading, wanted heading); 0 for none.
    std::int32_t LocateAtNavpoint(const std::string& pointName);
    std::int32_t LocateAtNavpointByObject(CNavPoint* point);
    // A new top speed that keeps the actual velocity: speed is rescaled. 0 changes nothing.
    void ChangeMaxSpeed(float newMaximum);
    // The first actor this one would meet on its course along dir within the horizon, and where that actor
    // will then be; null when none.
    CActor* FindFirstActorOnCourse(const D3DXVECTOR2& dir, D3DXVECTOR3& predicted);

    // ---- The model and what is tested against it (ActorModel.cpp) ----
    // Loads the model ("_root" cut from the name) and takes from it the health anchor, the effect and
    // shape nodes, the body and its mass, the height layer and the extents; the weapons re-mount after.
    void LoadModel(const std::string& modelName) override;
    // Weapons aim at it: with check3DPosition the point at height 20 under the actor's screen position,
    // once per frame, else (or when that point lies over 500 away) the position.
    CVector* GetAttackedPoint() override;
    // Whether the point hits the actor on a layer of layerMask: its shapes' triangles, else its model
    // box, else its circle, each widened by margin.
    bool HitTestPoint(float x, float y, std::uint32_t layerMask, float margin);
    // HitTestPoint with margin 0, as 0 or 1 for scripts.
    std::int32_t IsPointInside(float x, float y, std::int32_t layerMask);
    // The index-th child named "shape2D" of the first node named nodeName blocks `layer`; heightLayer
    // follows. Misuse is reported.
    void SetHeightLayerByIndex(const std::string& nodeName, std::int32_t index, std::int32_t layer);
    // Whether a shape polygon of this actor overlaps one of other's on a layer of layerMask.
    bool CheckCollisionWithActor(CActor* other, std::int32_t layerMask);
    // Half the model box's height; 0 without a model or box.
    float GetModelHeight();
    // Keeps every shape level whatever the model's tilt; the flag argument is not read.
    void FlatCollision(bool flag);
    // Writes the actor's place into its model and body.
    void UpdateModel();

    // ---- Movement, physics and rocking (ActorPhysics.cpp) ----
    // One physics sub-step of the body: drive and damping while living, stopped otherwise; the rocking.
    virtual void PhysicsStep(float stepSize, float stepsPerSecond);
    // The model's orientation from the heading, the lean, the ambient waves, the rocking and
    // extraRotation; the transform sync writes it into the model node.
    virtual void SetModelRotation(float angle);
    // What turning the actor does beyond the base: the heading's cosine and sine, and the model's
    // orientation (or only the moved mark when the model keeps its own heading).
    void ApplyRotation(float angle);
    // Puts the actor and its body at the point, heading unchanged; a non-finite point is refused.
    void MoveTo(float x, float y, float z);
    // Wakes the body: physicsSleeping cleared, the script's "WakeUpPhysics".
    void WakeUp();
    // A push at (px, py) along (dx, dy) × strength, now or in every sub-step (deferred); ignored while
    // physicsPriority is set, refused when not finite.
    void AddImpulse(float px, float py, float dx, float dy, float strength, bool deferred);
    void AddKnisanie(float a, float b);
    void Set3DRotation(float a, float b);
    // The body goes for good; the actor stays where it is.
    void ConvertToStaticActor();
    // The body's velocity at the world point, zero without a body: the actor's own vector, as the
    // attacked point is, overwritten by the next call, so a script that drops it leaks nothing.
    CVector* GetVelocityInPoint(CVector* point);
    // The heading from the point to the actor; the last two arguments are not read.
    float GetHitNormalRotation(CVector* point, float unusedF, std::int32_t unusedI);
    float GetRotation();
    float GetParentRotation();
    float GetModelRotation() { return modelRotation; }
    // A contact of the physics step: the script's "ContactCallback"(other, position, normal, depth) while
    // hasContactCallback allows, which learns at the first contact whether the script has it.
    void CallContactCallback(const D3DXVECTOR3& position, CActor* other, const D3DXVECTOR3& normal, float depth);
    // The move of kinds without a body: ahead along the heading at speed, kept inside the level; true
    // when the level's edge stopped it.
    bool MoveKinematic(float dt);
    // A script's DeleteObject on an actor in the game makes it dead: it leaves the game at the end of the
    // tick, and goes when its last holder lets it go. Other actors as every game object.
    void DeleteByScript() override;
    // The actor's debug drawing of a frame; the kinds that draw something override it.
    virtual void DebugRender() {}
    // Queues the actor's health bar (background, then bar) above its anchor raised by heightOffset, as
    // two coloured rectangles; nothing when hidden, without health, or when the anchor or a box corner
    // falls outside the main camera's depth range. Counts healTimer down by the frame's step while drawn.
    void QueueHealthBar(float heightOffset);

    // Game lists. A missing list entry when a flag is cleared is reported; the flag changes anyway.
    void SetTickable(bool flag);
    void SetDestroyable(bool flag);
    // Runs the script's "Init"; once it has returned the actor counts as initialised.
    bool CallInit() override;
    // Only store the flag, for the game to act on after "Init"; outside "Init" a critical report.
    void SetTickableInInit(bool flag);
    void SetDestroyableInInit(bool flag);

    // Life states: 0 living, 1 dying, 2 dead.
    CActor* SetDead();
    CActor* Remove();
    void Revive();
    // Called by the removal of the dead and by the mission's teardown as they take the actor out of the game,
    // for good (Gone() answers true from here on). Its body goes with it: the game's world frees every body it
    // holds when the game ends, and a script may keep the actor past that (a global of the application's
    // script or of a menu). The actor stays where it stood: its place and heading are its own fields.
    void LeaveGame();

    // The variadic script method: delay, function name, further arguments. Reports misuse; appends a
    // timer when the first two arguments are a number and a string.
    void CreateTimer(int count, const intptr_t* values, ossel::CType* const* types);
    void CreateUniqueCollisionID();
    bool IsProjectile() { return GetTypeCode() == TYPE_PROJECTILE; }

    // Plays the model's "<model name>_Ambient.ani" from a random point, one second a pass, looping.
    void PlayAmbientAnimation();

    // Hits and damage reach the scripts only while the actor lives and is destroyable; the scripts lower
    // health and end the life. A damage that ends it raises "OnKilled", the mission's "ActorKilled" and
    // the game's "ActorDestroyed", once per life.
    virtual void ProjectileHit(CProjectile* projectile);
    virtual void TakeDamage(float amount);
    // Clamped to 0..maxHealth.
    void SetHealth(float value);
    void InitHealth(float value);
    // Loads "<model>_Destruction", then plays its animation and the death sound.
    void PlayDestruction();
    // The next numbered variant "<model><n>.ani" of the model, taken in turn program-wide per model.
    void PlayDestructionAnimation();
    void PlayDestructionSound();
    // The death particle at the actor, a random member of its family when randomDeathParticle is set.
    void CreateDestructionParticle();

    // Modifiers. Each listed one holds a reference; "OnDetach" runs once when it leaves the list, and its
    // owner reads null from then on.
    std::int32_t AddModifier(const std::string& gameClass);
    std::int32_t AddModifierUnique(const std::string& gameClass);
    CModifier* GetModifier(std::int32_t id);
    // The first living one of that game class.
    CModifier* GetModifierByName(const std::string& gameClass);
    void RemoveModifier(std::int32_t id);
    // Marks them dead; the next tick removes them.
    void RemoveModifierByName(const std::string& gameClass);
    // A failed "OnDetach" ends the pass and reaches the caller; the modifier whose event failed has left.
    void RemoveAllModifiers();
    // The tick's steps: every listed modifier's Tick, then the removal of the dead ones.
    void TickModifiers(float dt);
    void RemoveFinishedModifiers();
    // RemoveAllModifiers and SetWeapon("") (on either slot) for the passes that take an actor apart and must
    // finish: its destructor, the removal of the dead, the game's teardown. No caller there can take a
    // script error, so a failed "OnDetach" or "OnUnset" is deferred (DeferError) and the pass goes on.
    // Everywhere else those events, like "OnSet" and the weapon's "Tick", hand their error to the caller.
    void RemoveAllModifiersDeferringErrors();
    void UnmountWeaponDeferringErrors(CWeapon*& slot);
    // Where a script error of an event run while weapons or modifiers come and go travels.
    enum class EEventErrors { ToCaller, Deferred };

    // Attachments. An attached actor holds one reference on itself; its parent's list holds none.
    void AttachTo(CActor* parent, const std::string& socketName);
    void Detach();
    void DetachAllAttachments();
    CActor* GetAttachment(std::int32_t index);
    std::int32_t GetNumAttachments() { return static_cast<std::int32_t>(attachments.size()); }
    CActor* GetAttachmentParent() { return attachParent; }
    // The socket node of the parent's current model, looked up again when that model or its sockets
    // changed since; null without a parent or when the socket is gone. Read attachNode only through it.
    CSceneNode* CurrentAttachNode();
    // Moving the actor carries the actors riding its sockets along.
    void SetPosition3(float x, float y, float z) override;
    void SetRotation(float angle) override;

    // Sounds that follow the actor. A listed handle names a cue that holds a reference on the actor; the
    // cue's end takes it off the list.
    std::int32_t AttachSound(const std::string& cueName);
    // Stops a listed cue as it is authored to stop; it leaves the list when it ends.
    void DetachSound(std::int32_t handle);
    void RemoveAttachedSound(int cueHandle) override;
    // Stops every listed cue, lets their owners go, and empties the list, whatever the engine answers.
    void StopAllAttachedSounds();
    // The looping movement cue "Units:<soundMovement>" of a unit; the factory calls it for every new actor.
    void StartMovementSound();
    void StopMovementSound();
    void StopEngineSound();
    D3DXVECTOR3 GetSoundPosition() const override;
    // Mounts a new weapon of that game class as the primary weapon; the empty name unmounts it.
    void SetWeapon(const std::string& weaponName);
    void SetWeaponSecondary(const std::string& weaponName);
    void SetController(CController* newController);
    // The controller when it is an AI controller of one of the AI game classes, else null.
    CAIController* GetAIController();
    virtual void EnableController();
    // Also centres the wheel (volant 0), with or without a controller.
    virtual void DisableController();
    // Forwarded to an AI controller; dropped for any other.
    void AddMainTarget(CLocatedNamedObject* target, std::int32_t type);
    void AddIdleTarget(CLocatedNamedObject* target, std::int32_t type);

    // The program's collision counter.
    static std::uint32_t LastCollisionID();

    std::int8_t tickFunctionState = -1;
    CSceneNode* healthSocket = nullptr;
    std::int32_t healthBarSizeX = 22;
    std::int32_t healthBarSizeY = 5;
    float healthBarPosX = 0.5f;
    float healthBarPosY = 0.9f;
    bool hideHealthBar = false;
    std::uint32_t escortSocketsToShow = 0;
    std::int32_t allActorsIndex = -1;
    std::uint32_t collisionID;
    std::vector<CSceneNode*> effectNodes;
    CScriptTimerList timers;
    std::vector<CSceneNode*> shapeNodes;
    float width = 50.0f;
    float length = 50.0f;
    std::int32_t gridRect[4] = {-1, -1, -1, -1};
    std::int32_t gridStamp = 0;
    float leadership = 0.0f;
    float leadershipMin = 0.0f;
    float leadershipMax = 0.0f;
    TBodyState lastBodyState;
    bool collidesWithoutBody = false;
    bool softPhysics = false;
    std::int32_t physicsPriority = 0;
    std::vector<TPendingForce> pendingForces;
    std::int8_t hasContactCallback = -1;
    float stuckTime = 0.0f;
    float lastBodyVelocity[2] = {0, 0};
    float rockAngle[2] = {0, 0};
    float rockVelocity[2] = {0, 0};
    float knisanieAmountX = 1.0f;
    float knisanieAmountY = 1.0f;
    float vlnenieAmountX = 0.0f;
    float vlnenieAmountY = 0.0f;
    float knisanieSpeed = 1.0f;
    float knisanieDump = 1.5f;
    float knisanieLimit = 0.0f;
    float knisanieOnHit = 0.0f;
    float angularDampening = 0.01f;
    float friction = 0.05f;
    float extraRotation[2] = {0, 0};
    // Emptied from the front when the actor lets its riders go: the first leaves without moving the rest.
    CHeadVector<CActor*> attachments;
    CActor* attachParent = nullptr;
    std::string attachSocketName;
    CSceneNode* attachNode = nullptr;
    std::vector<CModifier*> modifiers;
    bool hasBeenSlowedThisTick = false;
    std::vector<std::int32_t> attachedSounds;
    std::int32_t engineSound = -1;
    std::int32_t engineSound2 = -1;
    std::string soundPrimaryFire;
    std::string soundSecondaryFire;
    std::string soundMovement;
    std::int32_t movementSound = 0;
    std::string soundDeath;
    std::string soundSplash;
    bool useIslandImpactSound = false;
    bool frozen = false;
    // Set once the script's "Init" has run; the player takes hits and damage only from then on.
    bool initialised = false;
    float value = 100.0f;
    float weight = 100.0f;
    float worth = 0.0f;
    float rotationDesired = 0.0f;
    float speedDesired = 0.0f;
    std::int32_t staticActor = 0;
    std::int32_t physicsSleeping = 1;
    std::int32_t physicsAlwaysSleeping = 0;
    float acceleration = 1.0f;
    float naklananie = 0.0f;
    float volant = 0.0f;
    float volantSpeed = 1000.0f;
    float rotationSpeed = 5.0f;
    float boostRotationSpeed = 1.0f;
    float boostVolantSpeed = 1000.0f;
    float boostSpeedMultiplier = 1.0f;
    float boostActive = 0.0f;
    bool isBoss = false;
    bool isUnit = false;
    bool stunnable = true;
    bool temporaryUnstunnable = false;
    float oldPosition[3] = {0, 0, 0};
    float lastTickDelta = 0.0f;
    float rotationSpeedDependency = 1.0f;
    float spawnTime = 0.0f;
    std::string deadAnimation;
    std::uint32_t seaLevelAfterDead = 5;
    bool check3DPosition = false;
    CVector* attackedPoint;
    CVector pointVelocity;  // what GetVelocityInPoint answers
    // The frame time of attackedPoint; -1 until it is first computed (a frame at time 0 is a real frame).
    double attackedPointTime = -1.0;
    std::int32_t groupID = -1;
    float armorProjectile = 0.0f;
    float armorTorpedo = 0.0f;
    float armorFire = 0.0f;
    float armorSiege = 0.0f;
    float maxHealth = 100.0f;
    float health = 100.0f;
    float healTimer = 0.0f;
    std::int32_t visibleOnRadar = 1;
    std::string dropPickup;
    float dropChance = 0.0f;
    float dynamicDropChance = 0.0f;
    float dropAdrenaline = 0.0f;
    std::int32_t flammable = 1;
    std::int32_t pickupID = 0;
    std::string lastWeaponName;
    CWeapon* weapon = nullptr;
    CWeapon* weaponSecondary = nullptr;
    float projectilePrediction = 1.0f;
    bool projectilePredictionIndependent = false;
    CController* controller = nullptr;
    std::int32_t specialMissionID = 0;
    std::string deathParticle;
    // Read only for projectiles, which set it; other actors keep 0.
    float deathParticleSize = 0.0f;
    bool randomDeathParticle = true;
    bool stopsAllyProjectiles = false;

protected:
    // Runs the weapon script's event without arguments, the weapon held across it; nothing for null.
    static void CallWeaponEvent(CWeapon* weaponToCall, const char* event, EEventErrors errors = EEventErrors::ToCaller);
    // The rocking spring of one physics sub-step.
    void UpdateRocking(float stepSize);
    // The part of the tick both kinds share: the attached actor follows its socket.
    void FollowAttachNode();
    // Step 7 of the tick: a dying actor whose death animation ended becomes dead.
    void FinishDeathAnimation();
    // Step 8: realSpeed from the displacement since the last tick.
    void UpdateRealSpeed();
    // Joins the game's physics list (with a reference) when the body needs simulating.
    void EnterPhysicsList();
    // Step 11: an actor with a running animation is put on the moved list.
    void MarkMovedWhileAnimating();
    // The script "Tick", looked up once.
    void RunScriptTick();

    // The kind's own object made with that script; CreateFromPrototype finishes it.
    virtual CActor* NewOfKind(const std::string& scriptName) { return new CActor(scriptName); }
    // Mounts into slot (the primary or secondary weapon).
    void MountWeapon(CWeapon*& slot, const std::string& weaponName);
    // Unmounts what slot holds ("OnUnset", model unlinked, released), again while an "OnUnset" mounted
    // another one into it. A failed "OnUnset" that goes to the caller leaves that weapon mounted.
    void UnmountWeapon(CWeapon*& slot, EEventErrors errors);

private:
    // Moves the actors riding a socket to their socket.
    void MoveSocketChildren();

    CVector ownAttackedPoint_;
    // The parent's model-change count when attachNode was looked up.
    std::uint32_t attachModelChange_ = 0;
    void DetachAllModifiers(EEventErrors errors);

    // Set while RemoveAllModifiers empties the list: an "OnDetach" that adds a modifier would keep it
    // from ever ending.
    bool removingAllModifiers_ = false;
};

class CActorSimple : public CActor {
    OSSEL_SCRIPT_CLASS(CActorSimple)

public:
    explicit CActorSimple(const std::string& scriptName) : CActor(scriptName) {}
    // No modifiers, controller, weapons or steering, and no frozen test.
    void Tick(float dt) override;

protected:
    CActor* NewOfKind(const std::string& scriptName) override { return new CActorSimple(scriptName); }
};

// Produces units over time; the spawning itself lives in its class script, to which the commands are
// forwarded under their own names.
class CActorSpawner : public CActorSimple {
    OSSEL_SCRIPT_CLASS(CActorSpawner)

public:
    explicit CActorSpawner(const std::string& scriptName) : CActorSimple(scriptName) {}
    // Runs the script's "Init" directly, with the same effect as CallInit.
    bool CallInit() override;

    // Sets enabled, then forwards.
    void Enable();
    // Only clears enabled.
    void Disable();
    void AddSpawningPoint(const std::string& point);
    void AddUnit(const std::string& unitClass, float value);
    void ClearUnits();
    void ResetUnitsSpawnedCount();
    void RemoveAllSpawningPoints();
    void KillAllUnits();
    void SetSeed(std::int32_t seed);

    std::int32_t unitsMaxCount = 0;
    std::int32_t unitsToSpawn = 0;
    bool startAtFullSpeed = true;
    float spawningInterval = 0.0f;
    bool enabled = false;
    std::int32_t spawningMethod = 0;
    float spawnOffset = 0.0f;

protected:
    CActor* NewOfKind(const std::string& scriptName) override { return new CActorSpawner(scriptName); }
};

class CActorWithInventory : public CActor {
    OSSEL_SCRIPT_CLASS(CActorWithInventory)

public:
    explicit CActorWithInventory(const std::string& scriptName);
    ~CActorWithInventory() override;

    CInventory* inventory;

protected:
    CActor* NewOfKind(const std::string& scriptName) override { return new CActorWithInventory(scriptName); }
};

// Whether the point lies in the oriented box (world part), each half-extent widened by margin.
bool HitTestBox(const CBoundingBox& box, float x, float y, float z, float margin);
// Forgets which destruction variant each model played last (the next destruction of any model plays 1).
void ResetDestructionVariants();
// The particle effect a death plays: deathParticle, or with the random flag a member of its family, drawn
// from the program's generator.
std::string PickDeathParticle(const std::string& deathParticle, bool random);

// Registers the prototypes of the four actor kinds (in the order CActor, CActorSimple,
// CActorWithInventory, CActorSpawner).
void RegisterActorPrototypes();
