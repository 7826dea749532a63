#pragma once

// The items an actor carries and the inventory that holds them. An item stands for a weapon class (types
// 1 to 3) or an upgrade, that is a modifier class (type 4); equipping one puts its weapon into the
// player's main weapons or attaches its modifier, and records it on the active ship.

#include <cstdint>
#include <string>
#include <vector>

#include "game/GameClass.h"

class CActor;
class CPlayer;
class CPlayerShip;
class CInventory;

class CInventoryItem : public CGameClass {
    OSSEL_SCRIPT_CLASS(CInventoryItem)

public:
    // Takes the next ID of the program's item counter (prototypes count too).
    explicit CInventoryItem(const std::string& scriptName);
    CGameClass* CreateFromPrototype(const std::string& scriptName) override;
    std::int32_t GetTypeCode() override { return TYPE_INVENTORYITEM; }
    // The inventory frees its items: a script's DeleteObject is refused with a report.
    void DeleteByScript() override;

    // Item types.
    static constexpr std::int32_t kLightWeapon = 1;
    static constexpr std::int32_t kMediumWeapon = 2;
    static constexpr std::int32_t kHeavyWeapon = 3;
    static constexpr std::int32_t kUpgrade = 4;

    CInventory* owner = nullptr;
    std::string itemNameID;
    std::string itemDescID;
    std::int32_t ID;
    std::string image;
    std::int32_t type = 0;
    std::int32_t cost = 1;
    bool equiped = false;
    std::string equipName;
    std::int32_t inventoryPosition = 0;
    std::int32_t textureOffsetXshop = 1;
    std::int32_t textureOffsetYshop = 1;
    std::int32_t textureOffsetXplayer = 1;
    std::int32_t textureOffsetYplayer = 1;
    std::int32_t textureOffsetXequiped = 1;
    std::int32_t textureOffsetYequiped = 1;
};

class CInventory : public CScriptableClass {
    OSSEL_SCRIPT_CLASS(CInventory)

public:
    explicit CInventory(CActor* ownerActor) : owner(ownerActor) {}
    // Frees every item still listed (also those RemoveItem took out, which stay the inventory's).
    ~CInventory() override;
    CInventory(const CInventory&) = delete;
    CInventory& operator=(const CInventory&) = delete;

    // Its actor owns it: a script's DeleteObject is refused with a report.
    void DeleteByScript() override;

    // The ID of the weapon or upgrade item of that class (letter case ignored), else a new item made by the
    // game; -1 when the game cannot make it or its type is none of 1 to 4.
    std::int32_t AddItem(const std::string& name);
    // As AddItem, and the item also joins the secret items once.
    std::int32_t AddSecretItem(const std::string& name);
    // Take the item out of its list; it is neither unequipped nor freed (the inventory frees it at its end).
    void RemoveItem(const std::string& name);
    void RemoveWeaponByID(std::int32_t id);
    void RemoveUpgradeByID(std::int32_t id);
    // Unequips and frees every item.
    void RemoveAllItems();

    std::int32_t GetWeaponsCount() { return static_cast<std::int32_t>(weapons.size()); }
    std::int32_t GetUpgradesCount() { return static_cast<std::int32_t>(upgrades.size()); }
    std::int32_t GetSecretItemsCount() { return static_cast<std::int32_t>(secretItems.size()); }
    CInventoryItem* GetWeapon(std::int32_t id);
    CInventoryItem* GetUpgrade(std::int32_t id);
    CInventoryItem* GetSecretItem(std::int32_t id);
    // The ID of the first item whose game class is name, letter case counting; -1 when none.
    std::int32_t GetWeaponID(const std::string& name);
    std::int32_t GetUpgradeID(const std::string& name);
    std::int32_t GetSecretItemID(const std::string& name);
    CInventoryItem* GetWeaponOnPos(std::int32_t pos);
    CInventoryItem* GetUpgradeOnPos(std::int32_t pos);
    CInventoryItem* GetSecretItemOnPos(std::int32_t pos);
    CInventoryItem* GetItemByName(const std::string& textId);

    // The equip operations act on the owner as a player and on its active ship; on any other owner they
    // change only the item flags, and without an active ship the ship lists are skipped.
    void EquipWeapon(std::int32_t id);
    void EquipWeaponByName(const std::string& name);
    void UnequipWeapon(std::int32_t id);
    void EquipUpgrade(std::int32_t id);
    void EquipUpgradeByName(const std::string& name);
    void UnequipUpgrade(std::int32_t id);
    void UnequipAll();
    bool IsWeaponSlotTypeFree(std::int32_t type);
    // Unequips everything, then equips what the ship lists (weapons as far as slots allow).
    void EquipShipItems(CPlayerShip* ship);

    CActor* owner;
    std::vector<CInventoryItem*> weapons;      // owned
    std::vector<CInventoryItem*> upgrades;     // owned
    std::vector<CInventoryItem*> secretItems;  // also in one of the lists above

private:
    CPlayer* OwnerPlayer() const;
    // Every equipped item's flag cleared, its modifier or main weapon taken off the player (if any).
    void UnequipItems(CPlayer* player);
    CPlayerShip* ActiveShip() const;
    // Items taken out of their list by RemoveItem or by id: freed with the inventory, so that a script
    // still holding one reads a live object till then.
    std::vector<CInventoryItem*> removed_;
};

void ProvideInventoryScriptClasses();
