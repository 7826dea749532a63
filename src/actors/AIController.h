#pragma once

// The controller of AI ships and its behaviour modules. A CAIController keeps counted lists of main and
// idle targets, one current AI target (attack, go to, defend, follow), a side target of opportunity, its
// squad's commander, and five module slots; its script decides. CAIControllerFixed runs the same loop
// natively through its modules: it picks main targets, asks the module of the target's type what to do,
// takes side targets by sight and by hits, and fires at them.
//
// Included at the end of GameObjects.h: CController lives there.

#include <cstdint>
#include <string>

#include "actors/AITarget.h"
#include "actors/ActorLink.h"
#include "actors/GameObjects.h"
#include "game/ObjectLink.h"
#include "ossel/ScriptableClass.h"

class CAIModule;
class CActorArray;
class CProjectile;

namespace ossel {
class CScriptFunction;
}

class CAIController : public CController {
    OSSEL_SCRIPT_CLASS(CAIController)

public:
    // Which module a slot holds.
    enum EModuleSlot : std::int32_t { SLOT_ATTACK, SLOT_DEFEND, SLOT_FOLLOW, SLOT_LEADER, SLOT_GOTO, kModuleSlots };

    explicit CAIController(const std::string& scriptName);
    // Clears its target lists, gives back the side target, deletes the modules, leaves a followed leader
    // ("RemoveEscort") and gives back the AI target and the side-target record.
    ~CAIController() override;
    CGameClass* CreateFromPrototype(const std::string& scriptName) override;

    // A null object is reported (ErrorTrivial, with the owner's name) and nothing is added. An island that
    // names a building target becomes that building target.
    void AddIdleTarget(CLocatedNamedObject* object, std::int32_t type);
    void AddMainTarget(CLocatedNamedObject* object, std::int32_t type);
    void AddMainTargetWithSocket(CLocatedNamedObject* object, std::int32_t type, const std::string& socket);
    // An index outside the main list does nothing.
    void RemoveMainTarget(std::int32_t index);
    // Only sideTarget, counted.
    void SetSideTarget(CLocatedNamedObject* object);
    // The side-target record and sideTarget; a new object notes the game time; an actor is announced to
    // the owner's script as "EnemySpotted".
    void SetAISideTarget(CLocatedNamedObject* object);
    // The counted AI target; its object becomes `target`. Leaving or joining a follow target tells the
    // leader ("RemoveEscort"/"AddEscort" with the owner).
    void SetAITarget(CAITarget* record);
    // The aiTarget property as scripts write it: only the counts change (one on the new record, the old
    // one given back), so the destructor's release stays balanced.
    void WriteAITarget(CAITarget* record);

    // A slot setter given the module it holds does nothing; a module another slot or controller holds is
    // refused with a trivial report. Otherwise the slot is emptied, its old module deleted, and the new one
    // owned (its owner is this controller). Null empties the slot.
    void SetAIAttack(CAIModule* module) { SetModule(SLOT_ATTACK, module); }
    void SetAIDefend(CAIModule* module) { SetModule(SLOT_DEFEND, module); }
    void SetAIGoto(CAIModule* module) { SetModule(SLOT_GOTO, module); }
    void SetAIFollow(CAIModule* module) { SetModule(SLOT_FOLLOW, module); }
    void SetAILeader(CAIModule* module) { SetModule(SLOT_LEADER, module); }
    CAIModule* GetAIAttack() const { return modules_[SLOT_ATTACK]; }
    CAIModule* GetAIDefend() const { return modules_[SLOT_DEFEND]; }
    CAIModule* GetAIGoto() const { return modules_[SLOT_GOTO]; }
    CAIModule* GetAIFollow() const { return modules_[SLOT_FOLLOW]; }
    CAIModule* GetAILeader() const { return modules_[SLOT_LEADER]; }
    void SetModule(EModuleSlot slot, CAIModule* module);
    CAIModule* GetModule(EModuleSlot slot) const { return modules_[slot]; }
    // Whether a slot of this controller holds the module.
    bool HoldsModule(const CAIModule* module) const;

    // The object of aiTarget when that is a follow target, else null.
    CLocatedNamedObject* GetLeader();

    // The main and idle target lists, always the embedded ones: scripts read them but cannot store others.
    CTargetArray* mainTargets;
    CTargetArray* idleTargets;
    // The current AI target, holding one count of the record.
    CAITarget* aiTarget = nullptr;
    // The type of aiTarget: 0 attack, 1 go to, 2 defend, 3 follow.
    std::int32_t targetType = 0;
    // Game time at which the side target last changed.
    float sideTargetAssignTime = 0.0f;
    // The side-target record: its object is the side target. The controller holds one count, so a list
    // a script added it to never deletes it under the controller.
    CAITarget* aiSideTarget;
    CLocatedNamedObject* sideTarget = nullptr;  // with a reference
    // 0 ignore, 1 fire only, 2 chase; limitSTB is the highest allowed.
    std::int32_t sideTargetBehaviour = 0;
    std::int32_t limitSTB = 2;
    // The squad's commander; holds no reference, reads null once the actor is gone.
    CActorLink commander;

protected:
    // The leader module's script, else the leader's controller script, gets the event with the owner.
    void TellLeader(CLocatedNamedObject* leader, const char* event);

private:
    CTargetArray ownMainTargets_;
    CTargetArray ownIdleTargets_;
    CAIModule* modules_[kModuleSlots] = {};
};

// The AI controller that needs no script: its tick picks targets and runs the modules.
class CAIControllerFixed : public CAIController {
    OSSEL_SCRIPT_CLASS(CAIControllerFixed)

public:
    explicit CAIControllerFixed(const std::string& scriptName) : CAIController(scriptName) {}
    CGameClass* CreateFromPrototype(const std::string& scriptName) override;
    // The native loop; the script's "Tick" is not called.
    void Tick(float dt) override;

    // When the object differs from sideTarget: SetAISideTarget and the side check waits 5 s.
    void SetAISideTargetFixed(CLocatedNamedObject* object);
    // Hits make the controller angry at their shooter.
    void ProjectileHitFixed(CProjectile* projectile);
    // Picks the next main (else idle) target into SetAITarget; both lists empty stops the owner.
    void ChooseMainTarget();
    // The AI target is reached: the main list rotates or shrinks as targetsChoosing says.
    void MainTargetReached();

    // Not counted: only compared.
    CAITarget* lastChosen = nullptr;
    float sideSeeRange = 400.0f;
    float sideLostRange = 900.0f;
    float chooseTimer = 0.0f;
    float sideCheckTimer = 0.0f;
    float annoyance = 0.0f;
    float limitNasratosti = 10.0f;
    bool rangeInited = false;
    bool firstShotDone = false;

private:
    // The side-target record's object and sideTarget both become null.
    void DropSideTarget();
    // Drops a side target out of range or out of the weapon's layers, then looks for the nearest enemy.
    void CheckSideTarget();
    // The fire-only step: the side target in the weapon's range is shot at.
    void FireAtSideTarget();
};

// One behaviour of an AI controller. It owns a copy of a class script but is no CGameClass. The script
// module answers through its script's "getaction" and "go"; the fixed kinds answer natively.
class CAIModule : public CScriptableClassWithScript {
    OSSEL_SCRIPT_CLASS(CAIModule)

public:
    enum : std::int32_t { ACTION_DONE = -2, ACTION_NONE = -1, ACTION_ATTACK = 0, ACTION_GOTO = 1, ACTION_FOLLOW = 3 };

    explicit CAIModule(const std::string& scriptName);
    // The script's "OnDestroy", then the script goes.
    ~CAIModule() override;
    CAIModule(const CAIModule&) = delete;
    CAIModule& operator=(const CAIModule&) = delete;

    virtual CAIModule* CreateFromPrototype(const std::string& scriptName);
    std::int32_t GetTypeCode() const { return TYPE_AIMODULE; }
    // The script's "getaction"/"go" with the target; -1 without such a function.
    virtual std::int32_t GetAction(CAITarget* target);
    virtual std::int32_t Go(CAITarget* target);
    // The escorts over the owner controller's actor's escort sockets.
    void ReorganizeEscorts(CActorArray* escorts, std::int32_t numSlots);
    // A slot owns the module: it may not be deleted by a script. Nor may its own "Init" delete it (the
    // factory goes on with it); a delete asked for while its "getaction" or "go" runs waits for the end of
    // that call.
    void DeleteByScript() override;

    // The controller whose slot holds the module; null before. The controller deletes its modules, so
    // this never outlives it.
    CAIController* owner = nullptr;
    bool ownsScript = false;
    std::string scriptFileName;
    std::string gameClassName;

    // Whether a call of the module is under way: its slot may not be refilled meanwhile, since that would
    // delete it (and its script) under the call.
    bool IsRunning() const { return running_ > 0; }

protected:
    // Marks the module as running for the length of a call that may run scripts, and keeps its controller.
    class CRunning {
    public:
        explicit CRunning(CAIModule* module);
        ~CRunning();
        CRunning(const CRunning&) = delete;
        CRunning& operator=(const CRunning&) = delete;

    private:
        CAIModule* module_;
        CAIController* controller_;
    };

    // The ship the module steers: the owner controller's actor, or null.
    CActor* Ship() const;
    // Makes a module of the same kind (the script file name already chosen) and finishes it.
    CAIModule* FinishFromPrototype(CAIModule* module);

private:
    std::int32_t CallByHandle(const ossel::CScriptFunction* function, CAITarget* target);

    const ossel::CScriptFunction* getActionFunction_ = nullptr;
    const ossel::CScriptFunction* goFunction_ = nullptr;
    std::int32_t running_ = 0;
    bool creating_ = false;
    // A script's delete that came while a call ran: done when the last call ends.
    bool deleteWhenDone_ = false;
};

// Keeps station on a leader: follow when close, go to it otherwise, with hysteresis.
class CAIModuleFollowFixed : public CAIModule {
    OSSEL_SCRIPT_CLASS(CAIModuleFollowFixed)

public:
    explicit CAIModuleFollowFixed(const std::string& scriptName) : CAIModule(scriptName) {}
    CAIModule* CreateFromPrototype(const std::string& scriptName) override;
    std::int32_t GetAction(CAITarget* target) override;
    std::int32_t Go(CAITarget* target) override;

    float closeActorDistance = 100.0f;
    float socketDistance = 60.0f;
    float leashDistance = 600.0f;
    bool nearLeader = true;
    bool going = true;
};

// Circles a target at targetRange, switching direction now and then, and fires guns and torpedoes.
class CAIModuleAttackFixed : public CAIModule {
    OSSEL_SCRIPT_CLASS(CAIModuleAttackFixed)

public:
    explicit CAIModuleAttackFixed(const std::string& scriptName);
    CAIModule* CreateFromPrototype(const std::string& scriptName) override;
    std::int32_t GetAction(CAITarget* target) override;
    std::int32_t Go(CAITarget* target) override;
    // Circles the object at targetRange: along the tangent at that gap, straight in from 2.25 times it,
    // turning away when closer.
    void SteerAround(CActor* ship, const CLocatedNamedObject* object);

    float closeEnoughDistance = 500.0f;
    float farDistance = 600.0f;
    float nearDistance = 400.0f;
    bool firstShotDone = false;
    std::int32_t minSwitchSeconds = 1;
    std::int32_t maxSwitchSeconds = 8;
    std::int32_t direction = 1;
    float nextSwitchTime = 0.0f;
    float slowTime = 0.0f;
    float targetRange = 100.0f;
    float attackRange = 300.0f;
    float torpedoAttackRangeMin = 300.0f;
    float torpedoAttackRangeMax = 650.0f;
    bool teamRangesSet = false;
};

// Sails to a target over the path graph.
class CAIModuleGotoFixed : public CAIModule {
    OSSEL_SCRIPT_CLASS(CAIModuleGotoFixed)

public:
    explicit CAIModuleGotoFixed(const std::string& scriptName) : CAIModule(scriptName) {}
    CAIModule* CreateFromPrototype(const std::string& scriptName) override;
    std::int32_t GetAction(CAITarget* target) override;
    std::int32_t Go(CAITarget* target) override;

    float closeEnoughDistance = 100.0f;
    float farDistance = 600.0f;
    float nearDistance = 400.0f;
    // Holds no reference; reads null once the object is gone.
    CObjectLink arenaCenter;
};

// Registers the prototypes of the AI controllers and modules.
void RegisterAIPrototypes();
