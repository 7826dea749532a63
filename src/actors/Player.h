#pragma once

// The player's own warship. On top of the actor it keeps a switchable script (each ship the player sails
// has its own, and the first one stays as the base of every later one), its weapon lists, the adrenaline
// bar and boost, the engine sound, a squad of up to four ships, the ships it owns, and the score and
// campaign counters that go into the profile record.

#include <cstdint>
#include <string>
#include <vector>

#include "actors/Actor.h"
#include "app/AppServices.h"

class CUniqueStringArray;
class CWeaponArray;
class CPlayer;

// One ship the player owns: the script that makes the player behave as it, and the items equipped on it.
class CPlayerShip : public CScriptableClass, public IProfileShip {
    OSSEL_SCRIPT_CLASS(CPlayerShip)

public:
    CPlayerShip() = default;
    ~CPlayerShip() override = default;
    // Its player's list owns it (once added): a script's DeleteObject is refused with a report then.
    void DeleteByScript() override;

    void EquipWeapon(const std::string& name) override { equipedWeapons.push_back(name); }
    void EquipUpgrade(const std::string& name) override { equipedUpgrades.push_back(name); }
    // The first equal name (letter case counts); nothing when absent.
    void UnequipWeapon(const std::string& name);
    void UnequipUpgrade(const std::string& name);
    // A copy; empty for an index outside the list (negative included).
    std::string GetEquipedWeaponAtIndex(std::int32_t index);
    std::string GetEquipedUpgradeAtIndex(std::int32_t index);
    void RemoveAllItems();

    std::string scriptFileName;
    bool enabled = true;
    bool unlocked = true;
    std::vector<std::string> equipedWeapons;
    std::vector<std::string> equipedUpgrades;
    // The player whose list holds the ship; null while nobody's.
    CPlayer* ownerPlayer = nullptr;
};

struct TSquadCommand {
    std::int32_t id;
    std::string name;
};

class CPlayer : public CActorWithInventory, public IProfilePlayer {
    OSSEL_SCRIPT_CLASS(CPlayer)

public:
    explicit CPlayer(const std::string& scriptName);
    ~CPlayer() override;

    std::int32_t GetTypeCode() override { return TYPE_ACTOR; }
    // Over the current script and the first one.
    bool ScriptFuncExists(const char* name) override;
    CGameClass* CreateFromPrototype(const std::string& scriptName) override;
    // To the player's script and its controller's script only while living and once its "Init" has run,
    // whether or not a script made it destroyable; no fallback to the game script.
    void ProjectileHit(CProjectile* projectile) override;
    void TakeDamage(float amount) override;
    // Times, engine cue, adrenaline bar, pending script changes (each pass with an actor tick), boost.
    void Tick(float dt) override;
    void EnableController() override;
    void DisableController() override;
    void DebugRender() override {}

    // ---- Scripts ----
    void ChangeScript(const std::string& fileName) { pendingScriptFileName = fileName; }
    // Up to three passes while a change is pending: all modifiers removed, then ApplyScriptChange.
    void ForceScriptChange();
    // Unloads the current script (timers, weapons, sounds, attachments, controller) and loads the pending
    // file with the first script as its base. Throws when the file cannot be loaded.
    void ApplyScriptChange();

    // ---- Adrenaline and boost ----
    void AddAdrenaline(float amount);
    void EnableBoost();
    void DisableBoost();

    // ---- Weapons ----
    void SetWeaponMine(const std::string& name);
    void SetWeaponTorpedo(CWeapon* torpedo);
    CWeapon* AddTorpedoWeapon(const std::string& name);
    void RemoveTorpedoWeapon(const std::string& name);
    std::int32_t AddMainWeapon(const std::string& name);
    void RemoveMainWeapon(const std::string& name);
    void RemoveAllMainWeapons();
    std::int32_t GetActiveWeaponIndex();
    void SetWeaponOnIndex(std::int32_t index) override;

    // ---- Squad ----
    static constexpr std::int32_t kSquadSize = 4;
    static constexpr std::int32_t kMaxSquadCommands = 4;
    CActor* GetSquadMember(std::int32_t index);
    bool IsSquadMember(CActor* actor);
    void AddSquadMember(CActor* actor);
    std::int32_t GetSquadMemberCount();
    void RemoveAllSquadMembers();
    void RemoveSquadMember(std::int32_t index);
    void KillSquadMembers();
    void AddSquadCommand(std::int32_t id, const std::string& commandName);
    void RemoveSquadCommand(std::int32_t id);
    void RemoveAllSquadCommands();
    std::int32_t GetSquadCommandCount() { return static_cast<std::int32_t>(squadCommands.size()); }
    // -1 and "" outside the list.
    std::int32_t GetSquadCommandID(std::int32_t index);
    std::string GetSquadCommandName(std::int32_t index);

    // ---- Ships ----
    // Refused with a report for null and for a ship some player owns already.
    void AddShip(CPlayerShip* ship);
    std::int32_t GetShipsCount() { return static_cast<std::int32_t>(ships.size()); }
    // Null with a report outside the list.
    CPlayerShip* GetShip(std::int32_t index) override;
    CPlayerShip* GetActiveShip() { return activeShip; }
    CPlayerShip* GetPrevShip();
    CPlayerShip* GetNextShip();
    void SetActiveShip(CPlayerShip* ship);
    void ResetActiveShip() { SetActiveShip(activeShip); }
    void ActivateNextShip();
    void ActivatePrevShip();
    // Among the first three ships; 1 when not there.
    std::int32_t GetActiveShipIndex();

    // ---- Statistics and campaign ----
    void SaveCampaignData();
    void IncreaseScore(std::int32_t points);
    void ResetChapterStats();
    void ResetEpisodeStats();

    // ---- What the profile loader asks ----
    // A ship of another kind counts as null.
    void SetActiveShip(IProfileShip* ship) override;
    void AddInventoryItem(const std::string& itemName) override;
    void AddSecretInventoryItem(const std::string& itemName) override;
    void SetStatistics(const TPlayerStatistics& statistics) override;
    ossel::CScript* GetPlayerScript() override { return script; }
    void AddCollectedCollectibles(std::int32_t count) override { totalCollectibles += count; }

    ossel::CScript* baseScript = nullptr;
    CUniqueStringArray* mainWeapons;
    CUniqueStringArray* sideWeapons;
    CUniqueStringArray* mineWeapons;
    CWeaponArray* torpedoWeapons;
    CWeapon* weaponMine = nullptr;     // with a reference
    CWeapon* weaponTorpedo = nullptr;  // with a reference while set
    std::string pendingScriptFileName;
    float torpedoAmmo = 30.0f;
    float torpedoAmmoMax = 30.0f;
    bool torpedoesEnabled = true;
    float mineAmmo = 10.0f;
    float mineAmmoMax = 20.0f;
    bool minesEnabled = true;
    bool ammoInf = false;
    bool boostEnabled = true;
    bool boostFading = false;
    std::int32_t playerIndex = 0;
    float adrenaline = 0.0f;
    float adrenalineMax = 250.0f;
    bool adrenalineEnabled = true;
    float adrenalinePointer = 0.0f;
    bool adrenalineInf = false;
    float cameraHeading = 0.0f;
    bool cameraRotatesWithPlayer = false;
    std::string soundEngine;
    bool isSheltered = false;
    CActor* squadMembers[kSquadSize] = {};  // each with a reference
    std::vector<TSquadCommand> squadCommands;
    std::string lastSquadType;
    std::int32_t score = 0;
    std::int32_t killsTotal = 0;
    std::int32_t totalCollectibles = 0;
    std::int32_t burningShips = 0;
    bool napalmAcquired = false;
    std::int32_t episodeScore = 0;
    std::int32_t episodeEndScore = 0;
    std::int32_t chapterScore = 0;
    std::int32_t episodeCollectibles = 0;
    std::int32_t chapterCollectibles = 0;
    std::int32_t episodeDeaths = 0;
    std::int32_t chapterDeaths = 0;
    std::int32_t episodeKills = 0;
    std::int32_t chapterKills = 0;
    float episodeTime = 0.0f;
    float chapterTime = 0.0f;
    std::int32_t episodeCoins = 0;
    std::int32_t chapterCoins = 0;
    std::int32_t lightWeaponSlotsCount = 0;
    std::int32_t mediumWeaponSlotsCount = 0;
    std::int32_t heavyWeaponSlotsCount = 0;
    std::int32_t upgradeSlotsCount = 3;
    std::string shipName;
    std::string modelName;
    std::vector<CPlayerShip*> ships;  // owned
    CPlayerShip* activeShip = nullptr;
    std::int32_t chaseCheckpointsCount = 0;
    std::int32_t hordePickupCount = 0;

protected:
    CActor* NewOfKind(const std::string& scriptName) override { return new CPlayer(scriptName); }

private:
    // The set-up a torpedo weapon gets when it becomes the one in use.
    void ReadyTorpedo(CWeapon* torpedo);
    // Sets weaponTorpedo, taking a reference on the new one before giving back the old.
    void HoldTorpedo(CWeapon* torpedo);
    // Runs the pending changes, at most three; with tickDt each pass also runs an actor tick.
    std::int32_t RunPendingScriptChanges(const float* tickDt);
    void UpdateEngineSound();
};

// The player when the object is one, else null.
CPlayer* AsPlayer(CActor* actor);

void ProvidePlayerScriptClasses();
void RegisterPlayerPrototype();
