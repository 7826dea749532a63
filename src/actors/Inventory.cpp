/*
 * Keeps an actor's inventory items in weapon and upgrade lists, each holding one reference per
 * item, plus a secret list that only points into those two lists. It also equips and unequips
 * items on the owning player and its active ship. A removed item moves to removed_ with its
 * reference and stays there until the inventory is destroyed. Equipping calls into the player and
 * ship, which may run scripts, so the code copies names and takes items out of lists before those
 * calls, and walks held copies wherever scripts could change a list. The file also defines the
 * script interfaces of items and inventories.
 */
#include "actors/Inventory.h"

#include <algorithm>

#include "actors/HeldObjectProperty.h"
#include "actors/Player.h"
#include "app/App.h"
#include "core/Check.h"
#include "core/StringUtils.h"
#include "game/Game.h"
#include "ossel/InterfaceDefinition.h"
#include "ossel/RegisterClasses.h"

namespace {

// Every item constructed takes the next value; prototypes count too.
std::int32_t gItemIDCounter = 0;

using TItemList = std::vector<CInventoryItem*>;

// A linear search in list order. It returns null when no item has the id.
CInventoryItem* FindByID(const TItemList& list, std::int32_t id) {
    for (CInventoryItem* item : list)
        if (item->ID == id) return item;
    return nullptr;
}

// Matches the game class name ignoring case. AddItem and RemoveItem use it, while the Get*ID
// lookups compare case-sensitively.
CInventoryItem* FindByClassNoCase(const TItemList& list, const std::string& name) {
    for (CInventoryItem* item : list)
        if (EqualsNoCase(item->gameClassName, name)) return item;
    return nullptr;
}

// An exact, case-sensitive match on equipName, the name under which the player and the ship know
// the weapon or upgrade.
CInventoryItem* FindByEquipName(const TItemList& list, const std::string& name) {
    for (CInventoryItem* item : list)
        if (item->equipName == name) return item;
    return nullptr;
}

// Gives -1 when no item has exactly that class name, so a name differing only in case also gives
// -1.
std::int32_t IDOfClass(const TItemList& list, const std::string& name) {
    for (CInventoryItem* item : list)
        if (item->gameClassName == name) return item->ID;
    return -1;
}

// Gives null for a negative or too large position: for example, pos 3 in a list of 3 items gives
// null.
CInventoryItem* AtPos(const TItemList& list, std::int32_t pos) {
    return pos >= 0 && static_cast<std::size_t>(pos) < list.size() ? list[static_cast<std::size_t>(pos)] : nullptr;
}

// Takes the item out of the list; true when it was there.
bool TakeOut(TItemList& list, CInventoryItem* item) {
    auto it = std::find(list.begin(), list.end(), item);
    if (it == list.end()) return false;
    list.erase(it);
    return true;
}

// Holds a reference on each item of a copy of a list while calls that run scripts walk it: a script
// that empties the inventory meanwhile cannot free an item still to be visited.
class CHeldItems {
public:
    // Copies the pointers and takes a reference on each one, so every item stays alive until the
    // destructor releases it at the end of the scope.
    explicit CHeldItems(const TItemList& list) : items(list) {
        for (CInventoryItem* item : items) item->AddRef();
    }
    ~CHeldItems() {
        for (CInventoryItem* item : items) item->Release();
    }
    CHeldItems(const CHeldItems&) = delete;
    CHeldItems& operator=(const CHeldItems&) = delete;

    const TItemList items;
};

}  // namespace

// The counter is post-incremented, so the first item constructed, a prototype included, gets ID 0.
CInventoryItem::CInventoryItem(const std::string& scriptName) : CGameClass(scriptName), ID(gItemIDCounter++) {}

CGameClass* CInventoryItem::CreateFromPrototype(const std::string& scriptName) {
    auto* object = new CInventoryItem(scriptName.empty() ? scriptFileName : scriptName);
    object->FinishCreation();
    return object;
}

// An item that still has an owner is not deleted: a soft check reports the call and the item
// stays. Only an ownerless item goes the base-class way.
void CInventoryItem::DeleteByScript() {
    if (!owner) {
        CGameClass::DeleteByScript();
        return;
    }
    (SOFT_CHECK_SITE(REPORT_TRIVIAL, false, "0", "app") << "DeleteObject: an inventory item belongs to its inventory")
        .Verify();
}

// Gathers every referenced item into one local list first, so the inventory's own lists are
// already empty before any Release runs.
CInventory::~CInventory() {
    // The secret list holds no references; the others and the taken-out items each hold one.
    secretItems.clear();
    TItemList held;
    held.swap(weapons);
    held.insert(held.end(), upgrades.begin(), upgrades.end());
    held.insert(held.end(), removed_.begin(), removed_.end());
    upgrades.clear();
    removed_.clear();
    // A script may still hold an item: it must not read the inventory that goes here.
    for (CInventoryItem* item : held) {
        // An item whose owner is some other inventory keeps that owner.
        if (item->owner == this) item->owner = nullptr;
        item->Release();
    }
}

// Never deletes anything. The call only reports, because the inventory lives as long as its actor.
void CInventory::DeleteByScript() {
    (SOFT_CHECK_SITE(REPORT_TRIVIAL, false, "0", "app") << "DeleteObject: an inventory belongs to its actor").Verify();
}

CPlayer* CInventory::OwnerPlayer() const { return AsPlayer(owner); }

CPlayerShip* CInventory::ActiveShip() const {
    CPlayer* player = OwnerPlayer();
    return player ? player->activeShip : nullptr;
}

// Adding is idempotent per class name, ignoring case: a weapon or upgrade of that class already
// present gives its ID back and nothing is made. Otherwise the game makes an item for this
// inventory. Types kLightWeapon to kHeavyWeapon go to weapons and kUpgrade goes to upgrades. The
// result is -1 without a game, when creation fails, or for any other type.
std::int32_t CInventory::AddItem(const std::string& name) {
    if (CInventoryItem* present = FindByClassNoCase(weapons, name)) return present->ID;
    if (CInventoryItem* present = FindByClassNoCase(upgrades, name)) return present->ID;
    CInventoryItem* item = gGame ? gGame->CreateInventoryItem(name, this) : nullptr;
    if (!item) return -1;
    // This is the reference the list holds; the unknown-type branch below gives it back.
    item->AddRef();
    if (item->type >= CInventoryItem::kLightWeapon && item->type <= CInventoryItem::kHeavyWeapon) {
        weapons.push_back(item);
    } else if (item->type == CInventoryItem::kUpgrade) {
        upgrades.push_back(item);
    } else {
        if (gApp) gApp->ErrorTrivial("Uknown item type for item " + name);
        // The owner is cleared before the release, so the dropped item no longer leads to this
        // inventory.
        item->owner = nullptr;
        item->Release();
        return -1;
    }
    return item->ID;
}

// The secret entry takes no reference of its own and points at an item that weapons or upgrades
// hold. A class already in the secret list gives its id. Otherwise AddItem finds or makes the
// item, and its id is looked up in both lists. An id of -1 matches nothing there, so the result is
// -1.
std::int32_t CInventory::AddSecretItem(const std::string& name) {
    if (CInventoryItem* present = FindByClassNoCase(secretItems, name)) return present->ID;
    const std::int32_t id = AddItem(name);
    CInventoryItem* item = FindByID(weapons, id);
    if (!item) item = FindByID(upgrades, id);
    if (!item) return -1;
    secretItems.push_back(item);
    return id;
}

// Takes out only the first case-insensitive match, searching weapons before upgrades. The item
// goes to removed_ with its reference, so a script still holding it keeps a live object. Its
// equiped flag is left as it was.
void CInventory::RemoveItem(const std::string& name) {
    CInventoryItem* item = FindByClassNoCase(weapons, name);
    if (item) {
        TakeOut(weapons, item);
    } else if ((item = FindByClassNoCase(upgrades, name)) != nullptr) {
        TakeOut(upgrades, item);
    } else {
        return;
    }
    removed_.push_back(item);
}

// Matches the exact ID, in weapons only. An unknown ID does nothing.
void CInventory::RemoveWeaponByID(std::int32_t id) {
    if (CInventoryItem* item = FindByID(weapons, id)) {
        TakeOut(weapons, item);
        removed_.push_back(item);
    }
}

void CInventory::RemoveUpgradeByID(std::int32_t id) {
    if (CInventoryItem* item = FindByID(upgrades, id)) {
        TakeOut(upgrades, item);
        removed_.push_back(item);
    }
}

// Unlike RemoveItem, this releases the items instead of keeping them in removed_.
void CInventory::RemoveAllItems() {
    CPlayer* player = OwnerPlayer();
    // Each item leaves its list before its calls and its release: an "OnDestroy" or a weapon's "OnUnset"
    // that calls back into the inventory meets lists without it.
    while (!weapons.empty()) {
        // The front is taken each round and the list is reread, so the loop also empties out any
        // item that a script adds during the calls.
        CInventoryItem* item = weapons.front();
        weapons.erase(weapons.begin());
        TakeOut(secretItems, item);
        item->equiped = false;
        if (player) {
            // Unequips by name on the player and the active ship, whether or not the item was
            // marked equipped.
            player->RemoveMainWeapon(item->equipName);
            if (CPlayerShip* ship = player->activeShip) ship->UnequipWeapon(item->equipName);
        }
        // Clears the owner only if it still points here, then gives back the list's reference. A
        // script still holding the item keeps it alive, with no inventory.
        if (item->owner == this) item->owner = nullptr;
        item->Release();
    }
    while (!upgrades.empty()) {
        CInventoryItem* item = upgrades.front();
        upgrades.erase(upgrades.begin());
        TakeOut(secretItems, item);
        item->equiped = false;
        if (player) {
            player->RemoveModifierByName(item->equipName);
            if (CPlayerShip* ship = player->activeShip) ship->UnequipUpgrade(item->equipName);
        }
        if (item->owner == this) item->owner = nullptr;
        item->Release();
    }
    // Clears whatever secret entries are left after the TakeOut calls above.
    secretItems.clear();
}

CInventoryItem* CInventory::GetWeapon(std::int32_t id) { return FindByID(weapons, id); }
CInventoryItem* CInventory::GetUpgrade(std::int32_t id) { return FindByID(upgrades, id); }
CInventoryItem* CInventory::GetSecretItem(std::int32_t id) { return FindByID(secretItems, id); }
// Case-sensitive, unlike AddItem: a class name given in different case gives -1.
std::int32_t CInventory::GetWeaponID(const std::string& name) { return IDOfClass(weapons, name); }
std::int32_t CInventory::GetUpgradeID(const std::string& name) { return IDOfClass(upgrades, name); }
std::int32_t CInventory::GetSecretItemID(const std::string& name) { return IDOfClass(secretItems, name); }
CInventoryItem* CInventory::GetWeaponOnPos(std::int32_t pos) { return AtPos(weapons, pos); }
CInventoryItem* CInventory::GetUpgradeOnPos(std::int32_t pos) { return AtPos(upgrades, pos); }
CInventoryItem* CInventory::GetSecretItemOnPos(std::int32_t pos) { return AtPos(secretItems, pos); }

// Matches the text id of the item's name, searching weapons first and then upgrades. Secret items
// are found through those two lists.
CInventoryItem* CInventory::GetItemByName(const std::string& textId) {
    for (CInventoryItem* item : weapons)
        if (item->itemNameID == textId) return item;
    for (CInventoryItem* item : upgrades)
        if (item->itemNameID == textId) return item;
    return nullptr;
}

namespace {

// Sets the flag even when there is no player. With a player, it adds the main weapon and equips it
// on the active ship. No slot check happens here, unlike in EquipShipItems.
void EquipWeaponItem(CInventoryItem* item, CPlayer* player) {
    if (!item) return;
    // A script run by the mounting may empty the inventory; the name is copied before that.
    item->equiped = true;
    if (!player) return;
    const std::string equipName = item->equipName;
    player->AddMainWeapon(equipName);
    if (CPlayerShip* ship = player->activeShip) ship->EquipWeapon(equipName);
}

// Refuses when the player's equipped upgrades already number upgradeSlotsCount: with 2 slots and 2
// equipped upgrades, nothing changes. The count is taken before the item is looked at. Without a
// player there is no limit, and only the flag is set.
void EquipUpgradeItem(CInventory* inventory, CInventoryItem* item, CPlayer* player) {
    std::int32_t equipped = 0;
    for (CInventoryItem* upgrade : inventory->upgrades)
        if (upgrade->equiped) ++equipped;
    if (player && equipped == player->upgradeSlotsCount) return;
    if (!item) return;
    item->equiped = true;
    if (!player) return;
    const std::string equipName = item->equipName;
    player->AddModifierUnique(equipName);
    if (CPlayerShip* ship = player->activeShip) ship->EquipUpgrade(equipName);
}

}  // namespace

void CInventory::EquipWeapon(std::int32_t id) { EquipWeaponItem(FindByID(weapons, id), OwnerPlayer()); }

void CInventory::EquipWeaponByName(const std::string& name) {
    EquipWeaponItem(FindByEquipName(weapons, name), OwnerPlayer());
}

void CInventory::UnequipWeapon(std::int32_t id) {
    CInventoryItem* item = FindByID(weapons, id);
    if (!item) return;
    item->equiped = false;
    CPlayer* player = OwnerPlayer();
    if (!player) return;
    // The name is copied before the calls, as in EquipWeaponItem, because they may run scripts
    // that empty the inventory.
    const std::string equipName = item->equipName;
    player->RemoveMainWeapon(equipName);
    if (CPlayerShip* ship = player->activeShip) ship->UnequipWeapon(equipName);
}

void CInventory::EquipUpgrade(std::int32_t id) { EquipUpgradeItem(this, FindByID(upgrades, id), OwnerPlayer()); }

void CInventory::EquipUpgradeByName(const std::string& name) {
    EquipUpgradeItem(this, FindByEquipName(upgrades, name), OwnerPlayer());
}

void CInventory::UnequipUpgrade(std::int32_t id) {
    CInventoryItem* item = FindByID(upgrades, id);
    if (!item) return;
    item->equiped = false;
    CPlayer* player = OwnerPlayer();
    if (!player) return;
    const std::string equipName = item->equipName;
    player->RemoveModifierByName(equipName);
    if (CPlayerShip* ship = player->activeShip) ship->UnequipUpgrade(equipName);
}

// Handles upgrades first, then weapons. Only items marked equipped are touched, and only the
// player is told: no ship's lists change here.
void CInventory::UnequipItems(CPlayer* player) {
    // Copies: the calls run scripts, which may change the lists.
    const CHeldItems upgradeItems(upgrades);
    for (CInventoryItem* item : upgradeItems.items) {
        if (!item->equiped) continue;
        item->equiped = false;
        if (player) player->RemoveModifierByName(item->equipName);
    }
    const CHeldItems weaponItems(weapons);
    for (CInventoryItem* item : weaponItems.items) {
        if (!item->equiped) continue;
        item->equiped = false;
        if (player) player->RemoveMainWeapon(item->equipName);
    }
}

// Once the flags and the player's weapons and modifiers are gone, every ship of the player also
// forgets its equipped names.
void CInventory::UnequipAll() {
    CPlayer* player = OwnerPlayer();
    UnequipItems(player);
    if (!player) return;
    for (CPlayerShip* ship : player->ships) {
        if (!ship) continue;
        ship->equipedWeapons.clear();
        ship->equipedUpgrades.clear();
    }
}

// Counts the slots of the type minus the equipped weapons of that type: 2 medium slots with one
// equipped medium weapon leave 1, so the answer is true. Without a player, or for a type other
// than the three weapon kinds, the count starts at 0 and the answer is false.
bool CInventory::IsWeaponSlotTypeFree(std::int32_t type) {
    CPlayer* player = OwnerPlayer();
    std::int32_t slots = 0;
    if (player) {
        if (type == CInventoryItem::kLightWeapon) slots = player->lightWeaponSlotsCount;
        if (type == CInventoryItem::kMediumWeapon) slots = player->mediumWeaponSlotsCount;
        if (type == CInventoryItem::kHeavyWeapon) slots = player->heavyWeaponSlotsCount;
    }
    for (CInventoryItem* item : weapons)
        if (item->equiped && item->type == type) --slots;
    return slots > 0;
}

// Makes the inventory's equipped state follow the ship. Everything is unequipped first. Then each
// weapon the ship names is equipped, in the ship's order, if its slot type still has room, and
// each named upgrade is equipped without a slot check. Only the player is told; the ship's lists
// are read, never written.
void CInventory::EquipShipItems(CPlayerShip* ship) {
    CPlayer* player = OwnerPlayer();
    UnequipItems(player);
    if (!ship || !player) return;
    // Copies of the ship's lists: equipping runs scripts.
    const std::vector<std::string> weaponNames = ship->equipedWeapons;
    for (const std::string& name : weaponNames) {
        CInventoryItem* item = FindByEquipName(weapons, name);
        // Skips names with no matching weapon, and weapons whose type has no free slot left.
        // Because each equip uses up a slot, later weapons of a full type are skipped too.
        if (!item || !IsWeaponSlotTypeFree(item->type)) continue;
        item->equiped = true;
        player->AddMainWeapon(name);
    }
    const std::vector<std::string> upgradeNames = ship->equipedUpgrades;
    for (const std::string& name : upgradeNames) {
        CInventoryItem* item = FindByEquipName(upgrades, name);
        if (!item) continue;
        item->equiped = true;
        // The modifiers marked dead above do not count as present.
        player->AddModifierUnique(name);
    }
}

// Scripts read and write the item's fields directly, except owner, which they can only read.
void CInventoryItem::DefineScriptInterface() {
    using I = CInventoryItem;
    ossel::CInterfaceDefinition<I> def;
    // Another inventory stored here could go before the item, which would then hand scripts a freed one.
    def.AddProperty(new CHeldObjectProperty<I, CInventory>("owner", &I::owner, "the inventory the item was made for"),
                    "inventar, pre ktory bol predmet vytvoreny");
    def.Property("type", &I::type, "1 lahka zbran, 2 stredna zbran, 3 tazka zbran, 4 vylepsenie");
    def.Property("itemNameID", &I::itemNameID, "id textu s menom predmetu");
    def.Property("itemDescID", &I::itemDescID, "id textu s popisom predmetu");
    def.Property("image", &I::image, "obrazok v menu");
    def.Property("equiped", &I::equiped, "predmet je vybaveny");
    def.Property("equipName", &I::equipName, "herna trieda zbrane alebo vylepsenia");
    def.Property("cost", &I::cost, "cena");
    def.Property("ID", &I::ID, "jedinecne id predmetu");
    def.Property("inventoryPosition", &I::inventoryPosition, "miesto v inventari");
    def.Property("textureOffsetXshop", &I::textureOffsetXshop, "stlpec v texture, nekupene");
    def.Property("textureOffsetYshop", &I::textureOffsetYshop, "riadok v texture, nekupene");
    def.Property("textureOffsetXplayer", &I::textureOffsetXplayer, "stlpec v texture, kupene");
    def.Property("textureOffsetYplayer", &I::textureOffsetYplayer, "riadok v texture, kupene");
    def.Property("textureOffsetXequiped", &I::textureOffsetXequiped, "stlpec v texture, vybavene");
    def.Property("textureOffsetYequiped", &I::textureOffsetYequiped, "riadok v texture, vybavene");
    def.WriteDocXml(ossel::CClassStatics<I>::documentation);
    // Scripts see CInventoryItem as a CGameClass.
    ossel::SetBaseClassIndex(ossel::ClassIndexOf<I>(), ossel::ClassIndexOf<CGameClass>());
}

void CInventory::DefineScriptInterface() {
    using I = CInventory;
    ossel::CInterfaceDefinition<I> def;
    // The equip operations act on the owner and its active ship: another actor stored here could go first.
    def.AddProperty(new CHeldObjectProperty<I, CActor>("owner", &I::owner, "the actor that made the inventory"),
                    "actor, ktory drzi inventar");
    def.Method("AddItem", &I::AddItem, "Prida predmet hernej triedy, ak ho este nema; vrati jeho ID alebo -1.");
    def.Method("AddSecretItem", &I::AddSecretItem, "Ako AddItem a zaradi ho aj medzi tajne predmety.");
    def.Method("RemoveItem", &I::RemoveItem, "Vyberie predmet zo zoznamu (nevyzbroji ho).");
    def.Method("RemoveAllItems", &I::RemoveAllItems, "Odzbroji a zrusi vsetky predmety.");
    def.Method("RemoveWeaponByID", &I::RemoveWeaponByID, "vyberie zbran podla ID zo zoznamu");
    def.Method("RemoveUpgradeByID", &I::RemoveUpgradeByID, "vyberie vylepsenie podla ID zo zoznamu");
    def.Method("GetWeaponsCount", &I::GetWeaponsCount, "pocet zbrani");
    def.Method("GetUpgradesCount", &I::GetUpgradesCount, "pocet vylepseni");
    def.Method("GetSecretItemsCount", &I::GetSecretItemsCount, "pocet tajnych predmetov");
    def.Method("GetWeapon", &I::GetWeapon, "predmet podla ID");
    def.Method("GetUpgrade", &I::GetUpgrade, "predmet podla ID");
    def.Method("GetSecretItem", &I::GetSecretItem, "predmet podla ID");
    def.Method("GetWeaponID", &I::GetWeaponID, "ID podla hernej triedy (zalezi na velkosti pismen)");
    def.Method("GetUpgradeID", &I::GetUpgradeID, "ID podla hernej triedy (zalezi na velkosti pismen)");
    def.Method("GetSecretItemID", &I::GetSecretItemID, "ID podla hernej triedy (zalezi na velkosti pismen)");
    def.Method("GetWeaponOnPos", &I::GetWeaponOnPos, "zbran na pozicii");
    def.Method("GetUpgradeOnPos", &I::GetUpgradeOnPos, "vylepsenie na pozicii");
    def.Method("GetSecretItemOnPos", &I::GetSecretItemOnPos, "tajny predmet na pozicii");
    def.Method("GetItemByName", &I::GetItemByName, "predmet podla id textu mena");
    def.Method("EquipWeapon", &I::EquipWeapon, "vybavi zbran podla ID");
    def.Method("EquipWeaponByName", &I::EquipWeaponByName, "vybavi zbran podla hernej triedy zbrane");
    def.Method("UnequipWeapon", &I::UnequipWeapon, "odzbroji zbran podla ID");
    def.Method("EquipUpgrade", &I::EquipUpgrade, "vybavi vylepsenie podla ID");
    def.Method("EquipUpgradeByName", &I::EquipUpgradeByName, "vybavi vylepsenie podla hernej triedy vylepsenia");
    def.Method("UnequipUpgrade", &I::UnequipUpgrade, "odzbroji vylepsenie podla ID");
    def.Method("UnequipAll", &I::UnequipAll, "odzbroji vsetky predmety");
    def.Method("IsWeaponSlotTypeFree", &I::IsWeaponSlotTypeFree, "ci je volny slot pre typ predmetu");
    def.WriteDocXml(ossel::CClassStatics<I>::documentation);
    // An inventory's script base is CScriptableClass, not CGameClass as it is for items.
    ossel::SetBaseClassIndex(ossel::ClassIndexOf<I>(), ossel::ClassIndexOf<CScriptableClass>());
}

// Makes both classes available to scripts under these names.
void ProvideInventoryScriptClasses() {
    ossel::ProvideScriptClass<CInventoryItem>("CInventoryItem");
    ossel::ProvideScriptClass<CInventory>("CInventory");
}
