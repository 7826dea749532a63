// The member tables of the world's classes as start-up registers them: the player and its ships and
// inventory, volumes, triggers, streams, pickups, modifiers, islands, controllers, AI modules, target
// records and their arrays. Each list is the one scripts and stored class scripts are written against:
// names, order, kinds and script types, and the base each class looks members up in next.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ScriptTables.h"
#include "ossel/RegisterClasses.h"

namespace {

using scripttables::ExpectClassTable;
using scripttables::TMember;

// Returns a reference to the documentation string of a registered class, reached through the row's
// documentation pointer.
const std::string& Documentation(const char* className) {
    // Static, so the reference returned for an unknown class outlives the call. That class then
    // reads as undocumented: DocText gives "(missing)" and ExpectWellFormedTexts finds no sections
    // or texts.
    static const std::string none;
    // The row is null when no class of that name is registered.
    const ossel::TScriptClassRow* row = ossel::FindScriptClassRow(className);
    return row ? *row->documentation : none;
}

// The documentation text the class's manual fragment gives the member, "(missing)" when it has none.
std::string DocText(const char* className, const char* member) {
    // Taken by reference, so each lookup reads the class's documentation without copying it.
    const std::string& doc = Documentation(className);
    // The closing quote is part of the pattern, so a member is found only under its exact name.
    // For example, "Remove" does not match the tag of "RemoveItem". A property tag is tried first.
    std::size_t at = doc.find(std::string("<prop name=\"") + member + "\"");
    // Methods are searched only when no property has that name, so a property would win over a
    // method of the same name.
    if (at == std::string::npos) at = doc.find(std::string("<method name=\"") + member + "\"");
    // A member that has no tag of its own reads as "(missing)", which can never equal an expected
    // text, even an empty one.
    if (at == std::string::npos) return "(missing)";
    // The search starts at the member's tag, so the description taken is the first one after it,
    // not an earlier member's.
    const std::size_t open = doc.find("<description>", at);
    // When `open` is npos, searching from npos also gives npos, and the next line handles that.
    const std::size_t close = doc.find("</description>", open);
    // An opening tag without a closing one, or no description at all after the tag, also reads as
    // "(missing)".
    if (open == std::string::npos || close == std::string::npos) return "(missing)";
    // 13 is the length of "<description>". The text runs from open+13 for close-open-13
    // characters. Adjacent tags give close == open+13 and so the empty text that many members are
    // expected to have.
    return doc.substr(open + 13, close - open - 13);
}

using TTexts = std::vector<std::pair<const char*, const char*>>;

// The texts that stored manuals and their readers know, exactly; an empty one stays empty.
void ExpectTexts(const char* className, const TTexts& texts) {
    // Each pair is compared on its own and tagged Class.member, so every wrong text is reported.
    // An expected "" demands an empty description element, not an absent one.
    for (const auto& [member, text] : texts) EXPECT_EQ(DocText(className, member), text) << className << "." << member;
}

// Every member sits in the section "Members", and no text holds a bare '<' or '&' that would break the
// manual; with `ownTexts`, every member also has a text.
void ExpectWellFormedTexts(const char* className, bool ownTexts) {
    // An unregistered class gives the empty string, which has no sections and no descriptions, so
    // it passes both checks.
    const std::string& doc = Documentation(className);
    // Counts every section tag, whatever its description, for the limit checked after the loop.
    std::size_t sections = 0;
    // Each search restarts one character past the last hit, so every section tag is visited once.
    for (std::size_t at = doc.find("<section "); at != std::string::npos; at = doc.find("<section ", at + 1)) {
        ++sections;
        // 31 is the length of `<section description="Members">`. Any other section title fails,
        // and the message shows 40 characters from the tag.
        EXPECT_EQ(doc.compare(at, 31, "<section description=\"Members\">"), 0)
            << className << ": " << doc.substr(at, 40);
    }
    // Zero sections is allowed, so only a second section fails.
    EXPECT_LE(sections, 1U) << className;
    // Every description in the whole documentation is checked, each search restarting one
    // character past the last.
    for (std::size_t at = doc.find("<description>"); at != std::string::npos; at = doc.find("<description>", at + 1)) {
        const std::size_t close = doc.find("</description>", at);
        // An unclosed description stops this helper at once through ASSERT, since no text could be
        // cut out. Only the helper returns, not the calling test.
        ASSERT_NE(close, std::string::npos) << className;
        // The same 13-character offset as in DocText, cutting out the text between the tags.
        const std::string text = doc.substr(at + 13, close - at - 13);
        // Any '<' or '&' fails, so even an entity such as "&amp;" is rejected, not only a bare
        // character.
        EXPECT_EQ(text.find_first_of("<&"), std::string::npos) << className << ": " << text;
        // Empty texts fail only for the classes whose members must each have a text of their own.
        if (ownTexts)
            EXPECT_FALSE(text.empty()) << className << ": a member without a text near "
                                       << doc.substr(at > 60 ? at - 60 : 0, 60);
    }
}

// Checks the player and its ships, items and inventory, with every member of the four classes
// required to carry a non-empty, well-formed text.
TEST(ScriptTablesWorld, PlayerShipsAndInventory) {
    // CPlayer's script base is CActorWithInventory, and properties and methods are interleaved.
    // The entries are compared in this exact order, so new members go where start-up registers
    // them.
    ExpectClassTable("CPlayer", "CActorWithInventory",
                     {
                         {'p', "cameraRotatesWithPlayer", "bool"},
                         {'p', "killsTotal", "int"},
                         {'p', "burningShips", "int"},
                         {'p', "napalmAcquired", "bool"},
                         {'p', "weaponMine", "CWeapon"},
                         {'p', "weaponTorpedo", "CWeapon"},
                         {'p', "mainWeapons", "CUniqueStringArray"},
                         {'p', "sideWeapons", "CUniqueStringArray"},
                         {'p', "mineWeapons", "CUniqueStringArray"},
                         {'p', "torpedoWeapons", "CWeaponArray"},
                         {'p', "playerIndex", "int"},
                         {'p', "totalCollectibles", "int"},
                         {'p', "adrenaline", "float"},
                         {'p', "adrenalinePointer", "float"},
                         {'p', "adrenalineMax", "float"},
                         {'p', "adrenalineEnabled", "bool"},
                         {'p', "adrenalineInf", "bool"},
                         {'p', "soundEngine", "string"},
                         {'p', "score", "int"},
                         {'p', "chapterTime", "float"},
                         {'p', "episodeTime", "float"},
                         {'p', "episodeEndScore", "int"},
                         {'p', "episodeScore", "int"},
                         {'p', "chapterScore", "int"},
                         {'p', "episodeCoins", "int"},
                         {'p', "chapterCoins", "int"},
                         {'p', "episodeCollectibles", "int"},
                         {'p', "chapterCollectibles", "int"},
                         {'p', "episodeDeaths", "int"},
                         {'p', "chapterDeaths", "int"},
                         {'p', "chapterKills", "int"},
                         {'p', "episodeKills", "int"},
                         {'m', "AddAdrenaline", "void(float)"},
                         {'p', "torpedoAmmo", "float"},
                         {'p', "torpedoAmmoMax", "float"},
                         {'p', "torpedoesEnabled", "bool"},
                         {'p', "mineAmmo", "float"},
                         {'p', "mineAmmoMax", "float"},
                         {'p', "minesEnabled", "bool"},
                         {'p', "ammoInf", "bool"},
                         {'p', "boostEnabled", "bool"},
                         {'m', "EnableBoost", "void()"},
                         {'m', "DisableBoost", "void()"},
                         {'p', "isSheltered", "bool"},
                         {'m', "SetWeaponMine", "void(string)"},
                         {'m', "SetWeaponTorpedo", "void(CWeapon)"},
                         {'m', "AddTorpedoWeapon", "CWeapon(string)"},
                         {'m', "RemoveTorpedoWeapon", "void(string)"},
                         {'m', "ChangeScript", "void(string)"},
                         {'m', "ForceScriptChange", "void()"},
                         {'m', "GetSquadMember", "CActor(int)"},
                         {'m', "IsSquadMember", "bool(CActor)"},
                         {'m', "AddSquadMember", "void(CActor)"},
                         {'m', "GetSquadMemberCount", "int()"},
                         {'m', "RemoveAllSquadMembers", "void()"},
                         {'m', "RemoveSquadMember", "void(int)"},
                         {'m', "KillSquadMembers", "void()"},
                         {'m', "AddSquadCommand", "void(int,string)"},
                         {'m', "RemoveSquadCommand", "void(int)"},
                         {'m', "RemoveAllSquadCommands", "void()"},
                         {'m', "GetSquadCommandCount", "int()"},
                         {'m', "GetSquadCommandID", "int(int)"},
                         {'m', "GetSquadCommandName", "string(int)"},
                         {'p', "lastSquadType", "string"},
                         {'m', "EnableController", "void()"},
                         {'m', "DisableController", "void()"},
                         {'m', "AddMainWeapon", "int(string)"},
                         {'m', "RemoveMainWeapon", "void(string)"},
                         {'m', "RemoveAllMainWeapons", "void()"},
                         {'m', "GetActiveWeaponIndex", "int()"},
                         {'m', "SetWeaponOnIndex", "void(int)"},
                         {'p', "lightWeaponSlotsCount", "int"},
                         {'p', "mediumWeaponSlotsCount", "int"},
                         {'p', "heavyWeaponSlotsCount", "int"},
                         {'p', "upgradeSlotsCount", "int"},
                         {'p', "shipName", "string"},
                         {'p', "modelName", "string"},
                         {'m', "AddShip", "void(CPlayerShip)"},
                         {'m', "GetShipsCount", "int()"},
                         {'m', "GetShip", "CPlayerShip(int)"},
                         {'m', "GetActiveShip", "CPlayerShip()"},
                         {'m', "GetPrevShip", "CPlayerShip()"},
                         {'m', "GetNextShip", "CPlayerShip()"},
                         {'m', "SetActiveShip", "void(CPlayerShip)"},
                         {'m', "ResetActiveShip", "void()"},
                         {'m', "ActivateNextShip", "void()"},
                         {'m', "ActivatePrevShip", "void()"},
                         {'m', "GetActiveShipIndex", "int()"},
                         {'m', "SaveCampaignData", "void()"},
                         {'p', "chaseCheckpointsCount", "int"},
                         {'p', "hordePickupCount", "int"},
                         {'m', "IncreaseScore", "void(int)"},
                         {'m', "ResetChapterStats", "void()"},
                         {'m', "ResetEpisodeStats", "void()"},
                     });
    // CPlayerShip hangs on the root, not on CGameClass, so its scriptFileName is its own member
    // here rather than the one CGameClass also declares.
    ExpectClassTable("CPlayerShip", "CScriptableClass",
                     {
                         {'p', "enabled", "bool"},
                         {'p', "unlocked", "bool"},
                         {'p', "scriptFileName", "string"},
                         {'m', "EquipWeapon", "void(string)"},
                         {'m', "EquipUpgrade", "void(string)"},
                         {'m', "UnequipWeapon", "void(string)"},
                         {'m', "UnequipUpgrade", "void(string)"},
                         {'m', "GetEquipedWeaponAtIndex", "string(int)"},
                         {'m', "GetEquipedUpgradeAtIndex", "string(int)"},
                         {'m', "RemoveAllItems", "void()"},
                     });
    // Items belong to an inventory, so `owner` has the script type CInventory, while the
    // inventory's own `owner` below is an actor.
    ExpectClassTable("CInventoryItem", "CGameClass",
                     {
                         {'p', "owner", "CInventory"},
                         {'p', "type", "int"},
                         {'p', "itemNameID", "string"},
                         {'p', "itemDescID", "string"},
                         {'p', "image", "string"},
                         {'p', "equiped", "bool"},
                         {'p', "equipName", "string"},
                         {'p', "cost", "int"},
                         {'p', "ID", "int"},
                         {'p', "inventoryPosition", "int"},
                         {'p', "textureOffsetXshop", "int"},
                         {'p', "textureOffsetYshop", "int"},
                         {'p', "textureOffsetXplayer", "int"},
                         {'p', "textureOffsetYplayer", "int"},
                         {'p', "textureOffsetXequiped", "int"},
                         {'p', "textureOffsetYequiped", "int"},
                     });
    // The weapon, upgrade and secret-item getters come in triples by index, by ID and by inventory
    // position.
    ExpectClassTable("CInventory", "CScriptableClass",
                     {
                         {'p', "owner", "CActor"},
                         {'m', "AddItem", "int(string)"},
                         {'m', "AddSecretItem", "int(string)"},
                         {'m', "RemoveItem", "void(string)"},
                         {'m', "RemoveAllItems", "void()"},
                         {'m', "RemoveWeaponByID", "void(int)"},
                         {'m', "RemoveUpgradeByID", "void(int)"},
                         {'m', "GetWeaponsCount", "int()"},
                         {'m', "GetUpgradesCount", "int()"},
                         {'m', "GetSecretItemsCount", "int()"},
                         {'m', "GetWeapon", "CInventoryItem(int)"},
                         {'m', "GetUpgrade", "CInventoryItem(int)"},
                         {'m', "GetSecretItem", "CInventoryItem(int)"},
                         {'m', "GetWeaponID", "int(string)"},
                         {'m', "GetUpgradeID", "int(string)"},
                         {'m', "GetSecretItemID", "int(string)"},
                         {'m', "GetWeaponOnPos", "CInventoryItem(int)"},
                         {'m', "GetUpgradeOnPos", "CInventoryItem(int)"},
                         {'m', "GetSecretItemOnPos", "CInventoryItem(int)"},
                         {'m', "GetItemByName", "CInventoryItem(string)"},
                         {'m', "EquipWeapon", "void(int)"},
                         {'m', "EquipWeaponByName", "void(string)"},
                         {'m', "UnequipWeapon", "void(int)"},
                         {'m', "EquipUpgrade", "void(int)"},
                         {'m', "EquipUpgradeByName", "void(string)"},
                         {'m', "UnequipUpgrade", "void(int)"},
                         {'m', "UnequipAll", "void()"},
                         {'m', "IsWeaponSlotTypeFree", "bool(int)"},
                     });

    // The Parts give these classes no texts: each member has a short one of its own.
    for (const char* className : {"CPlayer", "CPlayerShip", "CInventoryItem", "CInventory"})
        ExpectWellFormedTexts(className, true);
}

// Checks the volume hierarchy and pickups. Exact texts are compared where the manuals give them,
// and only form where some texts are empty.
TEST(ScriptTablesWorld, VolumesTriggersStreamsAndPickups) {
    // The root of the volumes, hung on CActor, with an enabled flag and methods to switch it.
    ExpectClassTable("CVolume", "CActor",
                     {
                         {'p', "enabled", "bool"},
                         {'m', "Enable", "void()"},
                         {'m', "Disable", "void()"},
                     });
    // CRectangleVolume has no members of its own, matching its entry in the memberless list, and
    // serves as the base of the triggers and collision volumes.
    ExpectClassTable("CRectangleVolume", "CVolume", {});
    // CTriggerRect declares Enable and Disable again as its own members, with texts of their own
    // checked below, so the lookup finds them before CVolume's.
    ExpectClassTable("CTriggerRect", "CRectangleVolume",
                     {
                         {'p', "checkProjectiles", "bool"},
                         {'p', "playerOnly", "bool"},
                         {'m', "Enable", "void()"},
                         {'m', "Disable", "void()"},
                         {'m', "AddIgnoredActor", "void(CActor)"},
                     });
    // The round trigger derives from the rectangular one and adds only a radius.
    ExpectClassTable("CTrigger", "CTriggerRect", {{'p', "radius", "float"}});
    // The vortex and the stream each register their own `power`; neither inherits it from the
    // other.
    ExpectClassTable("CVortex", "CVolume", {{'p', "power", "float"}});
    // The stream's two members are checked here in this order, active before power.
    ExpectClassTable("CStream", "CVolume", {{'p', "active", "bool"}, {'p', "power", "float"}});
    // Another memberless intermediate class; the block volumes below derive from it.
    ExpectClassTable("CRectVolumeWithCollision", "CRectangleVolume", {});
    // Methods come before the four allow flags, and the checker compares that order.
    ExpectClassTable("CBlockVolume", "CRectVolumeWithCollision",
                     {
                         {'m', "AddIgnoredActor", "void(CActor)"},
                         {'m', "RemoveIgnoredActor", "void(CActor)"},
                         {'m', "CreateCollision", "void()"},
                         {'p', "allowPlayer", "bool"},
                         {'p', "allowProjectiles", "bool"},
                         {'p', "allowSquadShips", "bool"},
                         {'p', "allowAIShips", "bool"},
                     });
    // The AI block volume adds nothing to its base, matching the memberless list.
    ExpectClassTable("CAIBlockVolume", "CRectVolumeWithCollision", {});
    // A pickup's two members come straight on CActor, not on a volume.
    ExpectClassTable("CPickup", "CActor", {{'p', "timeToDeath", "float"}, {'p', "pickable", "bool"}});

    // Disable is expected to carry an empty description element, which is why these classes are
    // checked below with `ownTexts` false.
    ExpectTexts("CVolume", {{"enabled", "ci je volume enablovany"}, {"Enable", "no hadaj"}, {"Disable", ""}});
    // AddIgnoredActor's text is expected empty, while Enable and Disable each have their own text
    // here, unlike CVolume's Disable.
    ExpectTexts("CTriggerRect",
                {{"checkProjectiles", "ci ma trigger kontrolovat aj projektily"},
                 {"playerOnly", "ci reaguje len na hraca. defaultne TRUE"},
                 {"Enable", "enabluje trigger s tym ze checkne ci je v nom niekto, ak hej tak zavola touch"},
                 {"Disable", "disabluje trigger s tym ze checkne ci je v nom niekto, ak hej tak zavola untouch"},
                 {"AddIgnoredActor", ""}});
    // The single member of the round trigger has an exact text.
    ExpectTexts("CTrigger", {{"radius", "radius of trigger"}});
    // CVortex's `power` has its own text, distinct from CStream's below.
    ExpectTexts("CVortex", {{"power", "sila viru"}});
    // Both stream members have exact texts.
    ExpectTexts("CStream", {{"active", "is water flowing?"}, {"power", "power multiplier for entire stream"}});
    // The two ignored-actor methods must stay empty, and every allow flag has a text.
    ExpectTexts("CBlockVolume", {{"AddIgnoredActor", ""},
                                 {"RemoveIgnoredActor", ""},
                                 {"CreateCollision", "run this function when rotation, width and lenght are set"},
                                 {"allowPlayer", "can player pass?"},
                                 {"allowProjectiles", "can projectiles pass?"},
                                 {"allowSquadShips", "can squadships pass?"},
                                 {"allowAIShips", "if checked, all ships except player and squads"}});
    // Each text is compared character for character, including its punctuation.
    ExpectTexts("CPickup", {{"timeToDeath", "kolko casu zivota mu ostava - skratka za kolko to ma"},
                            {"pickable", "Ci je dana vec zobratelna. Pre specialne pripady."}});
    // Form only: sections and bare characters. Empty texts are allowed because several members
    // above expect them.
    for (const char* className :
         {"CVolume", "CTriggerRect", "CTrigger", "CVortex", "CStream", "CBlockVolume", "CPickup"})
        ExpectWellFormedTexts(className, false);
}

// Checks the small actor and game-class kinds; only some of them have texts checked.
TEST(ScriptTablesWorld, ModifiersIslandsTerrainAndBuildings) {
    // A modifier is a game class with an actor owner and a lifeStatus of its own.
    ExpectClassTable("CModifier", "CGameClass", {{'p', "owner", "CActor"}, {'p', "lifeStatus", "int"}});
    // The island's one member is a flag the mission sets.
    ExpectClassTable("CIsland", "CActor", {{'p', "needsScript", "bool"}});
    // The terrain actor and the waver register nothing beyond CActor, matching the memberless
    // list.
    ExpectClassTable("CTerrainActor", "CActor", {});
    ExpectClassTable("CWaver", "CActor", {});
    // A building target refers to an island by its script type.
    ExpectClassTable("CBuildingTarget", "CActor", {{'p', "targetIsland", "CIsland"}});

    // Both CModifier texts must match exactly.
    ExpectTexts("CModifier", {{"owner", "owner"}, {"lifeStatus", "life status"}});
    // The single CIsland text must match exactly.
    ExpectTexts("CIsland",
                {{"needsScript", "pre ostrovy ktore misia potrebuje toto treba nastavit v inite misie na true"}});
    // Only CBuildingTarget is required to have a text for every member; the other classes of this
    // test get no such check.
    ExpectWellFormedTexts("CBuildingTarget", true);
}

// Checks the controller chain CController, CAIController and CAIControllerFixed, with exact texts
// where the manuals give them.
TEST(ScriptTablesWorld, Controllers) {
    // The controller is a game class, with properties and methods interleaved in the order
    // compared.
    ExpectClassTable("CController", "CGameClass",
                     {
                         {'m', "ReorganizeEscorts", "void(CActorArray,int)"},
                         {'m', "Enable", "void()"},
                         {'m', "Disable", "void()"},
                         {'p', "enabled", "bool"},
                         {'p', "owner", "CActor"},
                         {'p', "seeRange", "float"},
                         {'p', "lostRange", "float"},
                         {'p', "attackRange", "float"},
                         {'p', "targetRange", "float"},
                         {'p', "sleepTime", "float"},
                         {'m', "SetTarget", "void(CLocatedNamedObject)"},
                         {'p', "target", "CLocatedNamedObject"},
                         {'p', "lastReachedTarget", "CLocatedNamedObject"},
                         {'p', "targets", "CLNOArray"},
                         {'p', "targetsChoosing", "int"},
                         {'p', "targetOffsetAngle", "float"},
                     });
    // Main and idle targets are CTargetArray, while the base's `targets` is a CLNOArray.
    ExpectClassTable("CAIController", "CController",
                     {
                         {'p', "sideTarget", "CLocatedNamedObject"},
                         {'p', "mainTargets", "CTargetArray"},
                         {'p', "targetType", "int"},
                         {'p', "idleTargets", "CTargetArray"},
                         {'m', "AddIdleTarget", "void(CLocatedNamedObject,int)"},
                         {'m', "AddMainTarget", "void(CLocatedNamedObject,int)"},
                         {'m', "AddMainTargetWithSocket", "void(CLocatedNamedObject,int,string)"},
                         {'m', "RemoveMainTarget", "void(int)"},
                         {'m', "SetSideTarget", "void(CLocatedNamedObject)"},
                         {'p', "commander", "CActor"},
                         {'m', "SetAISideTarget", "void(CLocatedNamedObject)"},
                         {'m', "SetAITarget", "void(CAITarget)"},
                         {'m', "SetAIAttack", "void(CAIModule)"},
                         {'m', "SetAIDefend", "void(CAIModule)"},
                         {'m', "SetAIGoto", "void(CAIModule)"},
                         {'m', "SetAIFollow", "void(CAIModule)"},
                         {'m', "SetAILeader", "void(CAIModule)"},
                         {'m', "GetAIAttack", "CAIModule()"},
                         {'m', "GetAIDefend", "CAIModule()"},
                         {'m', "GetAIGoto", "CAIModule()"},
                         {'m', "GetAIFollow", "CAIModule()"},
                         {'m', "GetAILeader", "CAIModule()"},
                         {'m', "GetLeader", "CLocatedNamedObject()"},
                         {'p', "sideTargetBehaviour", "int"},
                         {'p', "limitSTB", "int"},
                         {'p', "aiTarget", "CAITarget"},
                         {'p', "aiSideTarget", "CAITarget"},
                         {'p', "sideTargetAssignTime", "float"},
                     });
    // The fixed AI controller adds ranges and flags of its own on top of CAIController.
    ExpectClassTable("CAIControllerFixed", "CAIController",
                     {
                         {'m', "SetAISideTargetFixed", "void(CLocatedNamedObject)"},
                         {'m', "ProjectileHitFixed", "void(CProjectile)"},
                         {'p', "sideSeeRange", "float"},
                         {'p', "sideLostRange", "float"},
                         {'p', "rangeInited", "bool"},
                         {'p', "limitNasratosti", "float"},
                     });

    // Enable, Disable and targetOffsetAngle must keep empty texts, while the others must match
    // exactly.
    ExpectTexts("CController",
                {{"ReorganizeEscorts", "pourcuje aktorom na ktory slot sa maju nasmerovat"},
                 {"Enable", ""},
                 {"Disable", ""},
                 {"enabled", "ak je false, tak sa tick nevola"},
                 {"owner", "owner"},
                 {"seeRange", "ako daleko dovidi"},
                 {"lostRange", "v tejto vzdialenosti uz ciel strati"},
                 {"attackRange", "z akej vzdialenosti uz striela"},
                 {"targetRange", "do akej vzdialenosti sa snazi dostat"},
                 {"sleepTime", "kolko ostava do prehodnotenia targetu"},
                 {"SetTarget", "nastavi target"},
                 {"target", "aktualny main target"},
                 {"lastReachedTarget",
                  "ktory target sa posledne dosiahol. neadrefujem, tj. moze sa to len porovnavat kedze moze byt uz "
                  "zmazany!!"},
                 {"targets", "zoznam main targetov"},
                 {"targetsChoosing", "0-random roaming, 1-circle, 2-line"},
                 {"targetOffsetAngle", ""}});
    // Every member of CAIController is listed, so an empty expected text here pins that member's
    // description as empty.
    ExpectTexts("CAIController", {{"sideTarget", "nahodna obet.., vyssia priorita ako target?"},
                                  {"mainTargets", ""},
                                  {"targetType", "AI_ATTACK, AI_GOTO..."},
                                  {"idleTargets", ""},
                                  {"AddIdleTarget", ""},
                                  {"AddMainTarget", ""},
                                  {"AddMainTargetWithSocket", ""},
                                  {"RemoveMainTarget", ""},
                                  {"SetSideTarget", "nastavi side target"},
                                  {"commander", "Vrati commandera squadiek"},
                                  {"SetAISideTarget", ""},
                                  {"SetAITarget", ""},
                                  {"SetAIAttack", ""},
                                  {"SetAIDefend", ""},
                                  {"SetAIGoto", ""},
                                  {"SetAIFollow", ""},
                                  {"SetAILeader", ""},
                                  {"GetAIAttack", ""},
                                  {"GetAIDefend", ""},
                                  {"GetAIGoto", ""},
                                  {"GetAIFollow", ""},
                                  {"GetAILeader", ""},
                                  {"GetLeader", "vrati leadera ak je aktualny target follow"},
                                  {"sideTargetBehaviour", "0-ignore, 1-fire only, 2-chase"},
                                  {"limitSTB", "limit pre stb, nemoze sa nastvait vyssie ako je limit"},
                                  {"aiTarget", ""},
                                  {"aiSideTarget", ""},
                                  {"sideTargetAssignTime", ""}});
    // All six of CAIControllerFixed's texts are expected empty.
    ExpectTexts("CAIControllerFixed", {{"SetAISideTargetFixed", ""},
                                       {"ProjectileHitFixed", ""},
                                       {"sideSeeRange", ""},
                                       {"sideLostRange", ""},
                                       {"rangeInited", ""},
                                       {"limitNasratosti", ""}});
    // Form only, since all three classes have members with empty texts.
    for (const char* className : {"CController", "CAIController", "CAIControllerFixed"})
        ExpectWellFormedTexts(className, false);
}

// Checks the AI modules and their fixed variants.
TEST(ScriptTablesWorld, AIModules) {
    // AI modules hang on CScriptableClassWithScript, not on CGameClass. Their ReorganizeEscorts
    // has the same signature and the same text as CController's.
    ExpectClassTable("CAIModule", "CScriptableClassWithScript",
                     {
                         {'m', "GetAction", "int(CAITarget)"},
                         {'m', "Go", "int(CAITarget)"},
                         {'p', "owner", "CAIController"},
                         {'m', "ReorganizeEscorts", "void(CActorArray,int)"},
                     });
    // The follow module adds one distance.
    ExpectClassTable("CAIModuleFollowFixed", "CAIModule", {{'p', "closeActorDistance", "float"}});
    // The attack module repeats targetRange and attackRange as its own float properties, apart
    // from CController's.
    ExpectClassTable("CAIModuleAttackFixed", "CAIModule",
                     {
                         {'p', "targetRange", "float"},
                         {'p', "attackRange", "float"},
                         {'p', "closeEnoughDistance", "float"},
                         {'p', "torpedoAttackRangeMin", "float"},
                         {'p', "torpedoAttackRangeMax", "float"},
                     });
    // The goto module has its own closeEnoughDistance, apart from the attack module's.
    ExpectClassTable("CAIModuleGotoFixed", "CAIModule",
                     {{'p', "closeEnoughDistance", "float"}, {'p', "arenaCenter", "CLocatedNamedObject"}});

    // The exact texts for CAIModule; three of its four members must stay empty.
    ExpectTexts("CAIModule", {{"GetAction", ""},
                              {"Go", ""},
                              {"owner", ""},
                              {"ReorganizeEscorts", "pourcuje aktorom na ktory slot sa maju nasmerovat"}});
    // Only the goto module's texts are compared exactly; the follow and attack modules get the
    // form check alone.
    ExpectTexts("CAIModuleGotoFixed", {{"closeEnoughDistance", ""}, {"arenaCenter", ""}});
    // Form only, since several texts above are empty.
    for (const char* className : {"CAIModule", "CAIModuleFollowFixed", "CAIModuleAttackFixed", "CAIModuleGotoFixed"})
        ExpectWellFormedTexts(className, false);
}

// Checks the target record and the two arrays that hold targets and located objects.
TEST(ScriptTablesWorld, TargetRecordsAndArrays) {
    // A target record gives its object and two positions, and carries a type and a socket flag.
    ExpectClassTable("CAITarget", "CScriptableClass",
                     {
                         {'m', "GetTarget", "CLocatedNamedObject()"},
                         {'m', "GetTargetPosition", "CVector()"},
                         {'m', "GetTargetAttackPosition", "CVector()"},
                         {'p', "targetType", "int"},
                         {'p', "useSocket", "bool"},
                     });
    // The target array's methods are compared in exactly this order.
    ExpectClassTable("CTargetArray", "CScriptableClass",
                     {
                         {'m', "Size", "int()"},
                         {'m', "AddItem", "void(CAITarget)"},
                         {'m', "GetItem", "CAITarget(int)"},
                         {'m', "GetItemIndex", "int(CAITarget)"},
                         {'m', "RemoveItem", "void(int)"},
                         {'m', "Clear", "void()"},
                     });
    // Unlike CTargetArray, CLNOArray also removes by object through Remove, besides RemoveItem by
    // index.
    ExpectClassTable("CLNOArray", "CScriptableClass",
                     {
                         {'m', "Size", "int()"},
                         {'m', "AddItem", "void(CLocatedNamedObject)"},
                         {'m', "GetItem", "CLocatedNamedObject(int)"},
                         {'m', "GetItemIndex", "int(CLocatedNamedObject)"},
                         {'m', "RemoveItem", "void(int)"},
                         {'m', "Remove", "void(CLocatedNamedObject)"},
                         {'m', "Clear", "void()"},
                     });

    // Remove and RemoveItem are told apart by DocText's quoted-name search, so each gets its own
    // text.
    ExpectTexts("CLNOArray", {{"Size", ""},
                              {"AddItem", ""},
                              {"GetItem", ""},
                              {"GetItemIndex", ""},
                              {"RemoveItem", ""},
                              {"Remove", "odstrani objekt z pola"},
                              {"Clear", "odstrani vsetky objekty z pola"}});
    // All six CTargetArray texts are expected empty.
    ExpectTexts(
        "CTargetArray",
        {{"Size", ""}, {"AddItem", ""}, {"GetItem", ""}, {"GetItemIndex", ""}, {"RemoveItem", ""}, {"Clear", ""}});
    // Form only for the three classes, whose texts may be empty.
    for (const char* className : {"CAITarget", "CTargetArray", "CLNOArray"}) ExpectWellFormedTexts(className, false);
}

}  // namespace
