#pragma once

// The base of every game object that owns a copy of a class script: actors, weapons, projectiles,
// controllers, modifiers, inventory items and the mission markers. It gives them the script copy, the
// class names, a random value, the object name, reference counting that ends in the script's
// "OnDestroy", and the type code by which the rest of the game tells the kinds apart.

#include <cstdint>
#include <string>

#include "ossel/ScriptOwner.h"
#include "ossel/ScriptableClass.h"

// The type codes that GetTypeCode answers (the only values that exist).
enum : std::int32_t {
    TYPE_WEAPON = 1,
    TYPE_ACTOR = 3,
    TYPE_PROJECTILE = 5,
    TYPE_CONTROLLER = 6,
    TYPE_MODIFIER = 7,
    TYPE_ISLAND = 8,
    TYPE_VOLUME = 9,
    TYPE_PICKUP = 10,
    TYPE_AIMODULE = 12,
    TYPE_NAVPOINT = 13,
    TYPE_STREAMPOINT = 14,
    TYPE_STREAMDISABLER = 15,
    TYPE_WAVER = 16,
    TYPE_BLOCKVOLUME = 17,
    TYPE_TRIGGER = 18,
    TYPE_INVENTORYITEM = 20,
    TYPE_AIBLOCKVOLUME = 21,
    TYPE_BEAM = 22,
};

class CGameClass : public CScriptableClassWithScript, public ossel::CScriptOwner {
    OSSEL_SCRIPT_CLASS(CGameClass)

public:
    // Takes a copy of the compiled class script of that name from the game's script cache when the name
    // is not empty and the game exists; prototypes, made before the game, have no script.
    explicit CGameClass(const std::string& scriptName);
    ~CGameClass() override;
    CGameClass(const CGameClass&) = delete;
    CGameClass& operator=(const CGameClass&) = delete;

    // The factory operation of a prototype: a new object of the kind with that class script (the
    // prototype's own when the name is empty), its script's "this" set and its "Init" run. The base
    // makes nothing.
    virtual CGameClass* CreateFromPrototype(const std::string& scriptName);
    // Runs the script's "Init" without arguments; false when the script has none.
    virtual bool CallInit();
    // The script to which hit events are also forwarded; the base has none.
    virtual ossel::CScript* GetControllerScript();
    virtual std::int32_t GetTypeCode() = 0;
    virtual void AddRef();
    // The last reference runs the script's "OnDestroy" and then deletes the object. From that call on the
    // object is being destroyed (Destroying), also while a run on it goes on: references that "OnDestroy"
    // takes and drops meanwhile never delete it a second time; one it takes and keeps delays the deletion
    // until that holder lets go. While a function of the object's script runs (or a native call holds it as
    // one), only the deletion waits for the outermost such run to return. Throws nothing: a script error of
    // "OnDestroy" is deferred (core/Exceptions.h), since releases run in destructors and in passes.
    virtual void Release();
    // The machine's runs of the object's own script (ossel::CScriptOwner): the object's hold on itself.
    void StartOfRun() override { ++runHolds_; }
    void EndOfRun() noexcept override;

    // gameClassName equals name, ignoring letter case.
    bool IsGameClass(const std::string& name) const;

    // The script members AddRef and Release. A script gives back only references that it took itself: one
    // Release more would let it delete an object that a list, a grid cell or a timer of the game still
    // holds, so it is refused with a report.
    void ScriptAddRef();
    void ScriptRelease();
    // A script's DeleteObject: an object that nothing holds ends as its last release would end it; a held
    // one is refused with a report (its holders let it go). Kinds that know their holders override it.
    void DeleteByScript() override;

    // True once the object's end has begun (its "OnDestroy", then its destructors).
    bool Destroying() const { return destroying_; }
    // True once the object's end has begun or it has left the game (an actor the removal of the dead or the
    // mission's teardown took out, which scripts and the list of moved objects may still hold for a while).
    bool Gone() const { return destroying_ || leftGame_; }
    bool LeftGame() const { return leftGame_; }
    // For the members that would put the object into a list, an attachment, a timer or the tick: an object
    // whose end has begun is about to be freed, and one that has left the game would be held by whatever
    // it joined (its controller, a target record, its rider) while holding it back, so that neither ever
    // goes. A script that runs meanwhile ("OnDestroy", a modifier's "OnDetach", or any script that kept the
    // object) is refused: reports `member` and answers true.
    bool RefusedWhenGone(const char* member) const;
    // For every member that would hold the object (a reference, an owner's slot, a list): one whose end has
    // begun has run its "OnDestroy" and is freed as soon as the run on it returns, so a holder taking it
    // now would keep it past its end, or name it freed. Reports `member` and answers true. Holders that also
    // refuse what has left the game ask RefusedWhenGone, which asks this first.
    bool RefusedWhenDestroying(const char* member) const;
    // The same for a member that may be given null (which passes).
    static bool RefusedWhenDestroying(const CGameClass* object, const char* member) {
        return object && object->RefusedWhenDestroying(member);
    }

    std::int32_t GetRefCount() const { return refCount; }
    std::int32_t GetScriptRefCount() const { return scriptRefs_; }

    bool ownsScript = false;
    std::string scriptFileName;
    std::string gameClassName;
    std::string nativeClassName;
    std::string soundClassName;
    float randomValue = 0.0f;
    std::string name = "gameclass";

protected:
    // For good. Actors are the only objects that leave the game, through CActor::LeaveGame.
    void MarkLeftGame() { leftGame_ = true; }

    // Sets the script's "this" to the object (when the script declares it) and runs "Init"; the creation
    // steps every kind's CreateFromPrototype ends with.
    void FinishCreation();

    // The maker's hold on a new object while creation runs its scripts: a script there that deletes the
    // object, or attaches and detaches it, would otherwise end it while the factory goes on naming and
    // listing it. The hold is given back without ending the object: a new object reaches its first holder
    // at a count of 0.
    class CCreationHold {
    public:
        explicit CCreationHold(CGameClass& object) : object_(object) { ++object_.refCount; }
        ~CCreationHold() { --object_.refCount; }
        CCreationHold(const CCreationHold&) = delete;
        CCreationHold& operator=(const CCreationHold&) = delete;

    private:
        CGameClass& object_;
    };

    std::int32_t refCount = 0;
    // The part of refCount that scripts took with AddRef.
    std::int32_t scriptRefs_ = 0;
    bool destroying_ = false;
    bool leftGame_ = false;
    // Runs of the object's script under way, and whether the deletion of the ended object waits for them.
    std::int32_t runHolds_ = 0;
    bool freeAfterRuns_ = false;
    bool freeing_ = false;

private:
    // Deletes an object whose "OnDestroy" has run, once no holder and no run has it any more.
    void Free();
};
