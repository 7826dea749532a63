// The inventory: items added once by class name, found by id, name or position, equipped into the
// player's weapons and modifiers and recorded on the active ship, and freed once.

#include <string>

#include "PlayerWorld.h"
#include "core/LogFile.h"
#include "game/Game.h"
#include "ossel/RegisterClasses.h"

namespace {

// Each test gets a player from the PlayerWorld fixture with one player ship added and made active,
// so equip calls have a ship to record onto. The base SetUp runs before any player is made.
class Inventories : public playertest::PlayerWorld {
protected:
    void SetUp() override {
        PlayerWorld::SetUp();
        player = MakePlayer();
        // This is the player's own inventory pointer, so every change made through it shows on the
        // player.
        inventory = player->inventory;
        auto* ship = new CPlayerShip();
        player->AddShip(ship);
        // Active without a script change: the equip operations only need it listed.
        player->activeShip = ship;
    }

    // Both are borrowed: player comes from MakePlayer and inventory from that player.
    CPlayer* player = nullptr;
    CInventory* inventory = nullptr;
};

// Reads the script documentation of both classes and compares the exposed names in declaration
// order. Renaming, adding or reordering a prop or method that scripts see fails here.
TEST_F(Inventories, ListTheirMembersInOrder) {
    const std::string& itemDoc = ossel::CClassStatics<CInventoryItem>::documentation;
    EXPECT_EQ(playertest::MemberNames(itemDoc, "prop"),
              (std::vector<std::string>{"owner", "type", "itemNameID", "itemDescID", "image", "equiped", "equipName",
                                        "cost", "ID", "inventoryPosition", "textureOffsetXshop", "textureOffsetYshop",
                                        "textureOffsetXplayer", "textureOffsetYplayer", "textureOffsetXequiped",
                                        "textureOffsetYequiped"}));
    const std::string& doc = ossel::CClassStatics<CInventory>::documentation;
    // The inventory exposes one property, owner; everything else scripts reach through methods.
    EXPECT_EQ(playertest::MemberNames(doc, "prop"), std::vector<std::string>{"owner"});
    EXPECT_EQ(
        playertest::MemberNames(doc, "method"),
        (std::vector<std::string>{
            "AddItem",           "AddSecretItem",       "RemoveItem",         "RemoveAllItems",      "RemoveWeaponByID",
            "RemoveUpgradeByID", "GetWeaponsCount",     "GetUpgradesCount",   "GetSecretItemsCount", "GetWeapon",
            "GetUpgrade",        "GetSecretItem",       "GetWeaponID",        "GetUpgradeID",        "GetSecretItemID",
            "GetWeaponOnPos",    "GetUpgradeOnPos",     "GetSecretItemOnPos", "GetItemByName",       "EquipWeapon",
            "EquipWeaponByName", "UnequipWeapon",       "EquipUpgrade",       "EquipUpgradeByName",  "UnequipUpgrade",
            "UnequipAll",        "IsWeaponSlotTypeFree"}));
}

// AddItem ignores letter case, so all three adds return one id and leave one weapon. The ID
// lookups compare the stored lowercase class exactly: "ItemWGatlingLight" gives -1 and
// "itemwgatlinglight" gives the id.
TEST_F(Inventories, AnItemIsAddedOnceWhateverTheLetterCaseButLookedUpExactly) {
    const std::int32_t id = inventory->AddItem("ItemWGatlingLight");
    ASSERT_GE(id, 0);
    EXPECT_EQ(inventory->AddItem("ItemWGatlingLight"), id);
    EXPECT_EQ(inventory->AddItem("itemwgatlinglight"), id);
    EXPECT_EQ(inventory->GetWeaponsCount(), 1);
    EXPECT_EQ(inventory->GetWeaponID("ItemWGatlingLight"), -1) << "the game class is stored in lower case";
    EXPECT_EQ(inventory->GetWeaponID("itemwgatlinglight"), id);
    // Lookup by id and by position return the same object. Positions outside 0 to count-1 return
    // nullptr; with one weapon that covers both -1 and 1.
    EXPECT_EQ(inventory->GetWeapon(id), inventory->GetWeaponOnPos(0));
    EXPECT_EQ(inventory->GetWeaponOnPos(-1), nullptr);
    EXPECT_EQ(inventory->GetWeaponOnPos(1), nullptr);
    // GetItemByName matches the item's name string rather than its class, and finds the same
    // weapon.
    EXPECT_EQ(inventory->GetItemByName("name_ItemWGatlingLight"), inventory->GetWeapon(id));
    // Every added item points back to the inventory that made it.
    EXPECT_EQ(inventory->GetWeapon(id)->owner, inventory);

    // Each item constructed takes the next id.
    const std::int32_t upgrade = inventory->AddItem("ItemUArmor");
    // The upgrade is counted among the upgrades and not among the weapons.
    EXPECT_GT(upgrade, id);
    EXPECT_EQ(inventory->GetUpgradesCount(), 1);
    EXPECT_EQ(inventory->GetUpgradeID("itemuarmor"), upgrade);

    {
        // The capture collects log text only while in scope, so the block holds just this
        // AddItem's message.
        CLogCapture log;
        // A class that exists but has no weapon or upgrade type is refused with -1 and a log line.
        // An unknown class name also gets -1.
        EXPECT_EQ(inventory->AddItem("ItemOdd"), -1);
        EXPECT_NE(log.Joined().find("Uknown item type for item ItemOdd"), std::string::npos) << log.Joined();
    }
    EXPECT_EQ(inventory->AddItem("NoSuchItem"), -1);
    // Neither failed add changes the count of two.
    EXPECT_EQ(inventory->GetWeaponsCount() + inventory->GetUpgradesCount(), 2);

    // A secret item is an existing one listed once more, once.
    EXPECT_EQ(inventory->AddSecretItem("ItemWGatlingLight"), id);
    // Letter case is ignored here too: the second add returns the same id and the secret list
    // stays at one.
    EXPECT_EQ(inventory->AddSecretItem("ITEMWGATLINGLIGHT"), id);
    EXPECT_EQ(inventory->GetSecretItemsCount(), 1);
    EXPECT_EQ(inventory->GetWeaponsCount(), 1);
    // A class that AddItem refuses cannot become secret either.
    EXPECT_EQ(inventory->AddSecretItem("ItemOdd"), -1);
    EXPECT_EQ(inventory->GetSecretItemID("itemwgatlinglight"), id);
}

// Equipping appends the equip name to the player's mainWeapons only once, but appends to the
// ship's equipedWeapons on every call. Equipping gun twice gives one "gun" for the player and two
// on the ship.
TEST_F(Inventories, EquippingFillsThePlayersListsAndTheActiveShip) {
    CPlayerShip* ship = player->activeShip;
    const std::int32_t gun = inventory->AddItem("ItemWGatlingLight");
    const std::int32_t cannon = inventory->AddItem("ItemWCannon");
    inventory->EquipWeapon(gun);
    inventory->EquipWeapon(gun);
    EXPECT_EQ(player->mainWeapons->strings, std::vector<std::string>{"gun"});
    EXPECT_EQ(ship->equipedWeapons, (std::vector<std::string>{"gun", "gun"}));
    EXPECT_TRUE(inventory->GetWeapon(gun)->equiped);

    // With two light slots and only gun equipped, type 1 still has a free slot.
    player->lightWeaponSlotsCount = 2;
    EXPECT_TRUE(inventory->IsWeaponSlotTypeFree(1));
    inventory->EquipWeaponByName("cannon");
    EXPECT_TRUE(inventory->GetWeapon(cannon)->equiped);
    EXPECT_FALSE(inventory->IsWeaponSlotTypeFree(1)) << "two equipped light weapons fill two slots";
    // Type 5 reports no free slot; its slot count is left as the player had it.
    EXPECT_FALSE(inventory->IsWeaponSlotTypeFree(5));
    // Unequipping frees a type-1 slot and drops gun from the player. On the ship it removes only
    // the first matching entry, so gun, gun, cannon becomes gun, cannon.
    inventory->UnequipWeapon(gun);
    EXPECT_TRUE(inventory->IsWeaponSlotTypeFree(1));
    EXPECT_EQ(ship->equipedWeapons, (std::vector<std::string>{"gun", "cannon"}));
    EXPECT_EQ(player->mainWeapons->strings, std::vector<std::string>{"cannon"});

    // Upgrades stop at the player's slots.
    player->upgradeSlotsCount = 1;
    // With one upgrade slot, armor takes the slot and the engine is refused. The engine stays
    // unequipped and gets neither a player modifier nor a ship record.
    const std::int32_t armor = inventory->AddItem("ItemUArmor");
    const std::int32_t engine = inventory->AddItem("ItemUEngine");
    inventory->EquipUpgrade(armor);
    inventory->EquipUpgradeByName("engine");
    EXPECT_FALSE(inventory->GetUpgrade(engine)->equiped);
    EXPECT_NE(player->GetModifierByName("armor"), nullptr);
    EXPECT_EQ(player->GetModifierByName("engine"), nullptr);
    EXPECT_EQ(ship->equipedUpgrades, std::vector<std::string>{"armor"});
    // Unequipping removes both the player's modifier and the ship's record.
    inventory->UnequipUpgrade(armor);
    EXPECT_EQ(player->GetModifierByName("armor"), nullptr);
    EXPECT_TRUE(ship->equipedUpgrades.empty());

    // UnequipAll clears the flags on upgrades and weapons alike and empties both ship lists.
    inventory->EquipUpgrade(armor);
    inventory->UnequipAll();
    EXPECT_FALSE(inventory->GetUpgrade(armor)->equiped);
    EXPECT_FALSE(inventory->GetWeapon(cannon)->equiped);
    EXPECT_TRUE(ship->equipedWeapons.empty() && ship->equipedUpgrades.empty());

    // Without an active ship only the player's side changes.
    player->activeShip = nullptr;
    // UnequipAll took gun off, so this equip adds it back to mainWeapons.
    inventory->EquipWeapon(gun);
    EXPECT_EQ(player->mainWeapons->strings, std::vector<std::string>{"gun"});
}

// RemoveItem matches the class ignoring case and only takes the item out of the lists. The item
// stays equipped, stays in mainWeapons and can still be read through taken.
TEST_F(Inventories, RemovedItemsStayValidAndEveryItemIsFreedOnce) {
    const std::int32_t gun = inventory->AddItem("ItemWGatlingLight");
    const std::int32_t armor = inventory->AddItem("ItemUArmor");
    inventory->AddSecretItem("ItemUArmor");
    inventory->EquipWeapon(gun);
    CInventoryItem* taken = inventory->GetWeapon(gun);
    inventory->RemoveItem("ITEMWGATLINGLIGHT");
    EXPECT_EQ(inventory->GetWeaponsCount(), 0);
    EXPECT_TRUE(taken->equiped) << "neither unequipped nor freed";
    EXPECT_EQ(player->mainWeapons->strings, std::vector<std::string>{"gun"});
    // RemoveUpgradeByID drops armor from the upgrades but not from the secret list, so the secret
    // count stays at one.
    inventory->RemoveUpgradeByID(armor);
    EXPECT_EQ(inventory->GetUpgradesCount(), 0);
    EXPECT_EQ(inventory->GetSecretItemsCount(), 1) << "a removed item stays secret";

    const std::int32_t cannon = inventory->AddItem("ItemWCannon");
    inventory->EquipWeaponByName("cannon");
    // A script holding an item keeps it past the inventory's release, no longer owned.
    CInventoryItem* held = inventory->GetWeapon(cannon);
    // The script reference keeps the item alive across RemoveAllItems. That call unequips it and
    // clears its owner.
    held->ScriptAddRef();
    inventory->RemoveAllItems();
    EXPECT_EQ(held->owner, nullptr);
    EXPECT_FALSE(held->equiped);
    // Once the script reference is released, every list is empty, secret items included.
    held->ScriptRelease();
    EXPECT_EQ(inventory->GetWeaponsCount() + inventory->GetUpgradesCount() + inventory->GetSecretItemsCount(), 0);
    // Unequipping cannon took it off mainWeapons, but gun stays there: its item had been taken out
    // earlier, and RemoveAllItems no longer reaches it.
    EXPECT_EQ(player->mainWeapons->strings, std::vector<std::string>{"gun"});
    // The items taken out earlier go with the inventory; the sanitizer sees a second free.
}

// The player's script runs through CallScriptFunction. AddByScript stores its new id in the game
// int "inits". Replace and Reown try to overwrite the inventory and the owners; each attempt logs
// a refusal and leaves the value as it was.
TEST_F(Inventories, ScriptsReachTheInventoryThroughItsActorButCannotReplaceIt) {
    CPlayer* scripted = MakePlayer(
        "void AddByScript() { inits = this.inventory.AddItem(\"ItemWCannon\"); }\n"
        "void Replace() { this.inventory = NULL; }\n"
        "void Reown() {\n"
        "  this.inventory.owner = NULL;\n"
        "  this.inventory.GetWeaponOnPos(0).owner = NULL;\n"
        "}\n");
    ossel::CallScriptFunction(scripted->GetScript(), "AddByScript", ossel::NoArgs, true);
    // The script passes the class as written, while the id it is compared with is looked up by the
    // lowercase class.
    EXPECT_EQ(GameInt("inits"), scripted->inventory->GetWeaponID("itemwcannon"));
    CInventory* own = scripted->inventory;
    // One capture spans both later calls, so the Reown checks search a log that also holds
    // Replace's message.
    CLogCapture log;
    ossel::CallScriptFunction(scripted->GetScript(), "Replace", ossel::NoArgs, true);
    EXPECT_NE(log.Joined().find("the assignment to inventory"), std::string::npos) << log.Joined();
    EXPECT_EQ(scripted->inventory, own);
    // The equip operations act on the owner: it stays the actor that made the inventory.
    ossel::CallScriptFunction(scripted->GetScript(), "Reown", ossel::NoArgs, true);
    EXPECT_NE(log.Joined().find("owner is the actor that made the inventory"), std::string::npos) << log.Joined();
    EXPECT_EQ(own->owner, scripted);
    EXPECT_NE(log.Joined().find("owner is the inventory the item was made for"), std::string::npos) << log.Joined();
    EXPECT_EQ(own->GetWeaponOnPos(0)->owner, own);
}

// The owner here is an actor with an inventory that is no player. Equipping only sets the item
// flags: the actor gets no weapon and no modifiers, and it reports no free light slot.
TEST_F(Inventories, AnOwnerThatIsNoPlayerOnlyChangesTheItemFlags) {
    CActorWithInventory* carrier = Hold(new CActorWithInventory(""));
    CInventory* own = carrier->inventory;
    const std::int32_t gun = own->AddItem("ItemWGatlingLight");
    const std::int32_t armor = own->AddItem("ItemUArmor");
    own->EquipWeapon(gun);
    own->EquipUpgrade(armor);
    EXPECT_TRUE(own->GetWeapon(gun)->equiped);
    EXPECT_TRUE(own->GetUpgrade(armor)->equiped);
    EXPECT_EQ(carrier->weapon, nullptr);
    EXPECT_TRUE(carrier->modifiers.empty());
    EXPECT_FALSE(own->IsWeaponSlotTypeFree(1));
    own->UnequipAll();
    own->RemoveAllItems();
    EXPECT_EQ(own->GetWeaponsCount(), 0);
}

}  // namespace
