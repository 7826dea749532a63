#pragma once

// The least forms of the game objects that actors hold: weapons, projectiles, controllers, modifiers,
// inventories and their items, and AI modules. Each has its type code, its prototype and the fields that
// the actors and the factories use.

#include <cstdint>
#include <string>
#include <vector>

#include "actors/Actor.h"
#include "game/GameClass.h"
#include "game/LocatedNamedObject.h"

class CWeapon : public CLocatedNamedObject {
    OSSEL_SCRIPT_CLASS(CWeapon)

public:
    explicit CWeapon(const std::string& scriptName) : CLocatedNamedObject(scriptName) {}
    CGameClass* CreateFromPrototype(const std::string& scriptName) override;
    std::int32_t GetTypeCode() override { return TYPE_WEAPON; }
    // The weapon's range: projectileMaxSpeed × projectileLifeSpan.
    float GetRange() const { return projectileMaxSpeed * projectileLifeSpan; }

    CActor* owner = nullptr;
    float lastTimeFired = 0.0f;
    float fireDelay = 0.0f;
    float projectileMaxSpeed = 0.0f;
    float projectileMinSpeed = 0.0f;
    float projectileLifeSpan = 0.0f;
};

class CProjectile : public CActor {
    OSSEL_SCRIPT_CLASS(CProjectile)

public:
    explicit CProjectile(const std::string& scriptName);
    std::int32_t GetTypeCode() override { return TYPE_PROJECTILE; }

    CActor* shooter = nullptr;

protected:
    CActor* NewOfKind(const std::string& scriptName) override { return new CProjectile(scriptName); }
};

class CController : public CGameClass {
    OSSEL_SCRIPT_CLASS(CController)

public:
    explicit CController(const std::string& scriptName) : CGameClass(scriptName) {}
    CGameClass* CreateFromPrototype(const std::string& scriptName) override;
    std::int32_t GetTypeCode() override { return TYPE_CONTROLLER; }
    // The controller's part of its actor's tick; path following and the AI fill it in.
    virtual void Tick(float /*dt*/) {}

    CActor* owner = nullptr;
    bool enabled = true;
};

// A scripted effect that sits on one actor for a while; its class script does the work through owner.
class CModifier : public CGameClass {
    OSSEL_SCRIPT_CLASS(CModifier)

public:
    explicit CModifier(const std::string& scriptName) : CGameClass(scriptName) {}
    // The next id, no owner during "Init", no name.
    CGameClass* CreateFromPrototype(const std::string& scriptName) override;
    std::int32_t GetTypeCode() override { return TYPE_MODIFIER; }
    // Runs the script's "Tick"; the time step is not passed on.
    virtual void Tick(float dt);
    // The modifier factory makes modifiers itself (the owner and id are set before "Init").
    void FinishModifierCreation() { FinishCreation(); }
    // The next id of the program's modifier counter.
    static std::int32_t NextModifierID();

    std::int32_t id = 0;
    // No reference: the owner's list holds the modifier, not the other way round. Null once detached.
    CActor* owner = nullptr;
    // 0 living, 2 dead: the owner's next tick detaches a dead one.
    std::int32_t lifeStatus = 0;
};

class CInventory : public CScriptableClass {
    OSSEL_SCRIPT_CLASS(CInventory)

public:
    explicit CInventory(CActor* ownerActor) : owner(ownerActor) {}
    ~CInventory() override;
    CInventory(const CInventory&) = delete;
    CInventory& operator=(const CInventory&) = delete;

    // Adds an item of that game class, made by the game; false when the game cannot make it.
    bool AddItem(const std::string& itemName);
    // Its actor owns it: a script's DeleteObject is refused with a report.
    void DeleteByScript() override;

    CActor* owner;
    std::vector<class CInventoryItem*> items;  // with references
};

class CInventoryItem : public CGameClass {
    OSSEL_SCRIPT_CLASS(CInventoryItem)

public:
    explicit CInventoryItem(const std::string& scriptName) : CGameClass(scriptName) {}
    CGameClass* CreateFromPrototype(const std::string& scriptName) override;
    std::int32_t GetTypeCode() override { return TYPE_INVENTORYITEM; }

    CInventory* owner = nullptr;
};

// One behaviour of an AI controller. It owns a copy of a class script but is no CGameClass.
class CAIModule : public CScriptableClassWithScript {
    OSSEL_SCRIPT_CLASS(CAIModule)

public:
    explicit CAIModule(const std::string& scriptName);
    ~CAIModule() override;
    CAIModule(const CAIModule&) = delete;
    CAIModule& operator=(const CAIModule&) = delete;

    virtual CAIModule* CreateFromPrototype(const std::string& scriptName);
    std::int32_t GetTypeCode() const { return TYPE_AIMODULE; }

    bool ownsScript = false;
    std::string scriptFileName;
    std::string gameClassName;
};

// Registers the prototypes of every native kind, before the game exists: the actor kinds, then weapons,
// projectiles, controllers, AI modules, modifiers and inventory items. A second call does nothing while
// the prototypes exist.
void RegisterNativePrototypes();
