#pragma once

// Volumes: invisible, motionless actors that mark regions of the level. The plain volume, the rectangle,
// the rectangular trigger that the contact pass tells of the actors touching it, and the blocking
// rectangle that stops the ships its rules do not let through. Each kind sits in its place of the script
// class chain, so that scripts see CTriggerRect as a CRectangleVolume and CBlockVolume as a
// CRectVolumeWithCollision.

#include <cstdint>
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

class CTriggerRect : public CRectangleVolume {
    OSSEL_SCRIPT_CLASS(CTriggerRect)

public:
    explicit CTriggerRect(const std::string& scriptName);
    std::int32_t GetTypeCode() override { return TYPE_TRIGGER; }

    // The contact pass's note that an actor touches the trigger, made before any distance test. Nothing
    // is recorded yet: the trigger's evaluation, which would read the records, comes with the triggers'
    // events.
    void RegisterTouch(CActor* /*actor*/) {}

protected:
    CActor* NewOfKind(const std::string& scriptName) override { return new CTriggerRect(scriptName); }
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

    // Actors that always pass; no references held.
    std::vector<CActor*> ignoredActors;
    bool allowPlayer = false;
    bool allowProjectiles = true;
    bool allowSquadShips = false;
    bool allowAIShips = false;

protected:
    CActor* NewOfKind(const std::string& scriptName) override { return new CBlockVolume(scriptName); }
};

// Hands the volumes' script classes to the class registration.
void ProvideVolumeScriptClasses();
