#pragma once

// Volumes: invisible, motionless actors that mark regions of the level. The plain volume, the rectangle,
// the rectangular trigger that the contact pass tells of the actors touching it, and the blocking
// rectangle that stops the ships its rules do not let through. Each kind sits in its place of the script
// class chain, so that scripts see CTriggerRect as a CRectangleVolume and CBlockVolume as a
// CRectVolumeWithCollision.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "actors/Actor.h"

class CVolume : public CActor {
    OSSEL_SCRIPT_CLASS(CVolume)

public:
    explicit CVolume(const std::string& scriptName);
    std::int32_t GetTypeCode() override { return TYPE_VOLUME; }

    // Sized by width and length (true) or by radius (false); the mission loader reads it to know which
    // of the file's sizes to store.
    virtual bool IsRectangular() { return false; }
    // Only set or clear `enabled`: a trigger reports the consequences at its next evaluation.
    virtual void Enable() { enabled = true; }
    virtual void Disable() { enabled = false; }

    // Whether the volume acts; triggers and blocking volumes read it.
    bool enabled = false;

protected:
    CActor* NewOfKind(const std::string& scriptName) override { return new CVolume(scriptName); }
};

// A volume sized by width (across its heading) and length (along it), centred on its position.
class CRectangleVolume : public CVolume {
    OSSEL_SCRIPT_CLASS(CRectangleVolume)

public:
    explicit CRectangleVolume(const std::string& scriptName);
    bool IsRectangular() override { return true; }
    // A rectangle has no tick of its own, not even its script's.
    void Tick(float /*dt*/) override {}

protected:
    CActor* NewOfKind(const std::string& scriptName) override { return new CRectangleVolume(scriptName); }
};

// Orders actors by creation, so that a trigger reports several actors in the same order in every run.
struct TActorBySerial {
    bool operator()(const CActor* a, const CActor* b) const { return a->serial < b->serial; }
};
using TActorSet = std::set<CActor*, TActorBySerial>;

// A rectangle that reports the actors entering and leaving it: "ActorTouched" and "ActorUnTouched" on its
// own script with the actor, then on the mission script with the trigger and the actor.
class CTriggerRect : public CRectangleVolume {
    OSSEL_SCRIPT_CLASS(CTriggerRect)

public:
    explicit CTriggerRect(const std::string& scriptName);
    // Gives back the references of both sets without events (the events came with the last Release).
    ~CTriggerRect() override;
    std::int32_t GetTypeCode() override { return TYPE_TRIGGER; }

    // The evaluation, only after a physics step has run since the last game tick: the script's "Tick",
    // then the events of the actors that came and went since the last evaluation.
    void Tick(float dt) override;
    // The last reference first reports every actor still inside as untouched, while the trigger is
    // whole; references that the scripts take and drop meanwhile never delete it early.
    void Release() override;

    // The contact pass's (and a projectile's) note that an actor touches the trigger, made before any
    // distance test: an enabled trigger records, once until the next evaluation, an admitted actor that
    // is inside.
    void RegisterTouch(CActor* actor);
    // The shape test: the rectangle, all four sides inclusive.
    virtual bool IsActorInside(CActor* actor);
    // The actor is never registered again; one already registered is let go, so that the next evaluation
    // reports it untouched.
    void AddIgnoredActor(CActor* actor);

    // Registered since the last evaluation, and inside at the last evaluation; one reference each.
    TActorSet touchers;
    TActorSet touched;
    // The ignored actors by serial: never a reference, and never a later actor at a freed one's address.
    std::vector<std::int64_t> ignoredActors;
    bool playerOnly = true;
    bool checkProjectiles = false;

protected:
    CActor* NewOfKind(const std::string& scriptName) override { return new CTriggerRect(scriptName); }

private:
    // Both events of one actor: on the trigger's script, then on the mission's.
    void RaiseTouchEvent(const char* event, CActor* actor);
    bool reportingRelease_ = false;
};

// The round trigger: its radius is the actor's radius.
class CTrigger : public CTriggerRect {
    OSSEL_SCRIPT_CLASS(CTrigger)

public:
    explicit CTrigger(const std::string& scriptName) : CTriggerRect(scriptName) {}
    bool IsRectangular() override { return false; }
    // Strictly closer than radius.
    bool IsActorInside(CActor* actor) override;

protected:
    CActor* NewOfKind(const std::string& scriptName) override { return new CTrigger(scriptName); }
};

// A rectangle that builds a 2D collision outline of itself.
class CRectVolumeWithCollision : public CRectangleVolume {
    OSSEL_SCRIPT_CLASS(CRectVolumeWithCollision)

public:
    explicit CRectVolumeWithCollision(const std::string& scriptName) : CRectangleVolume(scriptName) {}

    // Builds the volume's rectangle as a 2D collision outline on the layers of heightLayer and makes it
    // the model, under the engine's root; width, length and radius then follow the outline. Run it once
    // rotation, width and length are set. Building again frees the earlier outline.
    void CreateCollision();

protected:
    CActor* NewOfKind(const std::string& scriptName) override { return new CRectVolumeWithCollision(scriptName); }
};

// A wall for ships: the contact pass pushes a unit out of its outline unless the rules let it through.
class CBlockVolume : public CRectVolumeWithCollision {
    OSSEL_SCRIPT_CLASS(CBlockVolume)

public:
    explicit CBlockVolume(const std::string& scriptName);
    std::int32_t GetTypeCode() override { return TYPE_BLOCKVOLUME; }

    // Whether the volume stops the actor in the contact pass: only an enabled volume stops anything, and
    // only units, and not those that a rule or the ignored list lets through. The game class is compared
    // without case for "player"; the "squadron" rules compare with case.
    bool Blocks(const CActor& actor) const;
    // Whether a projectile flies through: the volume lets projectiles through or is disabled.
    bool ProjectilePasses(const CActor& /*projectile*/) const { return allowProjectiles || !enabled; }

    // Once per actor; removing one that is not listed does nothing.
    void AddIgnoredActor(CActor* actor);
    void RemoveIgnoredActor(CActor* actor);

    // Actors that always pass, by serial: no references held, and a later actor at the address of a
    // freed one is not let through.
    std::vector<std::int64_t> ignoredActors;
    bool allowPlayer = false;
    bool allowProjectiles = true;
    bool allowSquadShips = false;
    bool allowAIShips = false;

protected:
    CActor* NewOfKind(const std::string& scriptName) override { return new CBlockVolume(scriptName); }
};

// The same outline on no layer: neither ships nor projectiles meet it. Scripts find it by its type.
class CAIBlockVolume : public CRectVolumeWithCollision {
    OSSEL_SCRIPT_CLASS(CAIBlockVolume)

public:
    explicit CAIBlockVolume(const std::string& scriptName) : CRectVolumeWithCollision(scriptName) { heightLayer = 0; }
    std::int32_t GetTypeCode() override { return TYPE_AIBLOCKVOLUME; }

protected:
    CActor* NewOfKind(const std::string& scriptName) override { return new CAIBlockVolume(scriptName); }
};

// Hands the volumes' script classes to the class registration.
void ProvideVolumeScriptClasses();
// Registers the prototypes of the volume kinds that class scripts may name.
void RegisterVolumePrototypes();
