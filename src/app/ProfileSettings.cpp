// The profile members of the script interface: progress, statistics, items, collectibles, cards,
// volumes and the display choices. Each works on the current profile record whatever player it is
// given; only the load and save members use their player.

#include <cstring>
#include <string>

#include "app/App.h"
#include "app/DeviceWindow.h"
#include "ossel/HostCalls.h"
#include "ossel/ValueArrays.h"
#include "sound/ZelmSoundEngine.h"

namespace profile_settings {

// Keeps the low 8 bits and reads them as a signed byte, as the load's LowByte does, so a setter
// and a load store the same byte. For example, 200 becomes -56, 256 becomes 0 and -1 stays -1.
std::int8_t ToByte(std::int32_t value) { return static_cast<std::int8_t>(static_cast<std::uint8_t>(value & 0xFF)); }

// The range is half-open: a negative index and the count itself both fail, and a count of 0
// rejects every index.
bool InRange(std::int32_t index, std::int32_t count) { return index >= 0 && index < count; }

// The equipped-name entry (group, slot), or null outside the 3 x 3 entries.
char (*EquippedEntry(char (&names)[CProfileData::kShips][CProfileData::kSlots][CProfileData::kNameBytes],
                     std::int32_t group, std::int32_t slot))[CProfileData::kNameBytes] {
    // Returns a pointer to one whole 30-byte entry, so callers can copy into it or read it as a
    // name. (1, 3) or (-1, 0) gives null.
    if (!InRange(group, CProfileData::kShips) || !InRange(slot, CProfileData::kSlots)) return nullptr;
    return &names[group][slot];
}

}  // namespace profile_settings

// ---- cards and collectibles ----

void CApp::UnlockCard(std::int32_t, std::int32_t card) {
    // An index outside 0..76 is ignored without a report, and the player argument is never looked
    // at.
    if (profile_settings::InRange(card, CProfileData::kCards)) CurrentProfile().cards[card] = 1;
}

// An out-of-range card reads as locked rather than failing.
bool CApp::CardUnlocked(std::int32_t, std::int32_t card) {
    return profile_settings::InRange(card, CProfileData::kCards) && CurrentProfile().cards[card] != 0;
}

// Zeroes all 77 entries. The next save then writes every card as false.
void CApp::ClearCards(std::int32_t) { std::memset(CurrentProfile().cards, 0, sizeof CurrentProfile().cards); }

// Returns the stored byte, which is 1 after a pick or a load and 0 otherwise. An index outside
// 0..39 also gives 0.
std::int32_t CApp::IsCollectiblePicked(std::int32_t, std::int32_t index) {
    return profile_settings::InRange(index, CProfileData::kCollectibles) ? CurrentProfile().collectibles[index] : 0;
}

// A pick lives only in the record until the next save. LoadProfileDataFromMemory zeroes every
// collectible before reading, so a load drops any pick that was not saved.
void CApp::PickCollectible(std::int32_t, std::int32_t index) {
    if (profile_settings::InRange(index, CProfileData::kCollectibles)) CurrentProfile().collectibles[index] = 1;
}

// Zeroes all 40 entries. The next save writes each one as 0.
void CApp::ResetCollectibles(std::int32_t) {
    std::memset(CurrentProfile().collectibles, 0, sizeof CurrentProfile().collectibles);
}

// ---- volumes ----

void CApp::SetGlobalMusicVolume(float volume) { globalMusicVolume = volume; }
// These global values are separate from the record. A global setter does not touch the record or
// the sound engine, and InitSettingsForPlayer overwrites all three from the record.
float CApp::GetGlobalMusicVolume() { return globalMusicVolume; }
void CApp::SetGlobalSoundVolume(float volume) { globalSoundVolume = volume; }
float CApp::GetGlobalSoundVolume() { return globalSoundVolume; }
void CApp::SetGlobalVoiceVolume(float volume) { globalVoiceVolume = volume; }
float CApp::GetGlobalVoiceVolume() { return globalVoiceVolume; }

// The volume is stored as given, without a range check, and reaches the sound engine only at the
// next InitSettingsForPlayer. A save writes a value that is not finite as the record's default of
// 1.0.
void CApp::SetMusicVolume(std::int32_t, float volume) { CurrentProfile().musicVolume = volume; }
float CApp::GetMusicVolume(std::int32_t) { return CurrentProfile().musicVolume; }
void CApp::SetSoundVolume(std::int32_t, float volume) { CurrentProfile().soundVolume = volume; }
float CApp::GetSoundVolume(std::int32_t) { return CurrentProfile().soundVolume; }
void CApp::SetVoiceVolume(std::int32_t, float volume) { CurrentProfile().voicesVolume = volume; }
float CApp::GetVoiceVolume(std::int32_t) { return CurrentProfile().voicesVolume; }

// The sound volume drives both the Sounds and UISounds categories, and the music volume drives
// both Music and ComicsMusic. The subtitle and new-card scripts run only when a game world exists.
// A profile load calls this as its last step.
void CApp::InitSettingsForPlayer(std::int32_t) {
    const CProfileData& record = CurrentProfile();
    ZelmSoundEngine& sound = TheSoundEngine();
    sound.SetVolumeByCategory("Sounds", record.soundVolume);
    sound.SetVolumeByCategory("UISounds", record.soundVolume);
    sound.SetVolumeByCategory("Voices", record.voicesVolume);
    sound.SetVolumeByCategory("Music", record.musicVolume);
    sound.SetVolumeByCategory("ComicsMusic", record.musicVolume);
    globalMusicVolume = record.musicVolume;
    globalSoundVolume = record.soundVolume;
    globalVoiceVolume = record.voicesVolume;
    if (IGameWorld* game = GameWorld()) {
        ossel::CScript* script = game->GetGameScript();
        ossel::CallScriptFunction(script, record.subtitles != 0 ? "TurnOnSubtitles" : "TurnOffSubtitles", ossel::NoArgs,
                                  true);
        ossel::CallScriptFunction(script, "ClearNewCards", ossel::NoArgs, true);
    }
}

// ---- settings and progress ----

void CApp::SetVibrations(std::int32_t, std::int32_t value) {
    // Goes through ToByte, so SetVibrations(300) stores 44.
    CurrentProfile().vibrations = profile_settings::ToByte(value);
}
std::int32_t CApp::GetVibrations(std::int32_t) { return CurrentProfile().vibrations; }
std::int32_t CApp::GetSubtitles(std::int32_t) { return CurrentProfile().subtitles; }
void CApp::SetSubtitles(std::int32_t, std::int32_t value) {
    CurrentProfile().subtitles = profile_settings::ToByte(value);
}
void CApp::SetDifficulty(std::int32_t, std::int32_t value) {
    CurrentProfile().difficulty = profile_settings::ToByte(value);
}
std::int32_t CApp::GetDifficulty(std::int32_t) { return CurrentProfile().difficulty; }
// totalKills is a full int, and its key has no range, so a save writes and a load reads any value
// unchanged.
std::int32_t CApp::GetTotalKills(std::int32_t) { return CurrentProfile().totalKills; }
void CApp::SetTotalKills(std::int32_t, std::int32_t value) { CurrentProfile().totalKills = value; }
std::int32_t CApp::GetChaseWins(std::int32_t) { return CurrentProfile().chaseWins; }
void CApp::SetChaseWins(std::int32_t, std::int32_t value) {
    CurrentProfile().chaseWins = profile_settings::ToByte(value);
}
std::int32_t CApp::GetCampaignProgress(std::int32_t) { return CurrentProfile().campaignProgress; }
void CApp::SetCampaignProgress(std::int32_t, std::int32_t value) {
    CurrentProfile().campaignProgress = profile_settings::ToByte(value);
}
std::int32_t CApp::GetSingleMissionProgress(std::int32_t) { return CurrentProfile().singleMissionProgress; }
void CApp::SetSingleMissionProgress(std::int32_t, std::int32_t value) {
    CurrentProfile().singleMissionProgress = profile_settings::ToByte(value);
}
std::int32_t CApp::GetCurrentCampaignScore(std::int32_t) { return CurrentProfile().campaignScore; }
void CApp::SetCurrentCampaignScore(std::int32_t, std::int32_t value) { CurrentProfile().campaignScore = value; }
// Only the record's byte changes. Picking the player's ship of that index is done by a profile
// load, through GetShip.
std::int32_t CApp::GetActiveShip(std::int32_t) { return CurrentProfile().activeShip; }
void CApp::SetActiveShip(std::int32_t, std::int32_t value) {
    CurrentProfile().activeShip = profile_settings::ToByte(value);
}
std::int32_t CApp::GetActiveWeapon(std::int32_t) { return CurrentProfile().activeWeapon; }
void CApp::SetActiveWeapon(std::int32_t, std::int32_t value) {
    CurrentProfile().activeWeapon = profile_settings::ToByte(value);
}
std::int32_t CApp::GetCurrentControllerSetup(std::int32_t) { return CurrentProfile().controllerSetup; }
void CApp::SetCurrentControllerSetup(std::int32_t, std::int32_t value) {
    CurrentProfile().controllerSetup = profile_settings::ToByte(value);
}
// A load can set this flag but never clears it: a stored 0 leaves it as it is.
void CApp::UnlockExtreme(std::int32_t) { CurrentProfile().extremeUnlocked = 1; }
std::int32_t CApp::IsExtremeUnlocked(std::int32_t) { return CurrentProfile().extremeUnlocked; }

// ---- episode statistics ----

void CApp::SetEpisodeKillCount(std::int32_t, std::int32_t value) { CurrentProfile().episodeKills = value; }
std::int32_t CApp::GetEpisodeKillCount(std::int32_t) { return CurrentProfile().episodeKills; }
void CApp::SetEpisodeDeathCount(std::int32_t, std::int32_t value) {
    CurrentProfile().episodeDeaths = profile_settings::ToByte(value);
}
std::int32_t CApp::GetEpisodeDeathCount(std::int32_t) { return CurrentProfile().episodeDeaths; }
// Kept in whole units. A load hands it to the player's statistics as a float.
void CApp::SetEpisodeTime(std::int32_t, std::int32_t value) { CurrentProfile().episodeTime = value; }
std::int32_t CApp::GetEpisodeTime(std::int32_t) { return CurrentProfile().episodeTime; }
void CApp::SetEpisodeCoinsFound(std::int32_t, std::int32_t value) {
    CurrentProfile().episodeCoins = profile_settings::ToByte(value);
}
std::int32_t CApp::GetEpisodeCoinsFound(std::int32_t) { return CurrentProfile().episodeCoins; }
void CApp::SetEpisodeCollectiblesFound(std::int32_t, std::int32_t value) {
    CurrentProfile().episodeCollectibles = profile_settings::ToByte(value);
}
std::int32_t CApp::GetEpisodeCollectiblesFound(std::int32_t) { return CurrentProfile().episodeCollectibles; }
void CApp::SetEpisodeScore(std::int32_t, std::int32_t value) { CurrentProfile().episodeScore = value; }
std::int32_t CApp::GetEpisodeScore(std::int32_t) { return CurrentProfile().episodeScore; }
void CApp::SetEpisodeEndScore(std::int32_t, std::int32_t value) { CurrentProfile().episodeEndScore = value; }
std::int32_t CApp::GetEpisodeEndScore(std::int32_t) { return CurrentProfile().episodeEndScore; }

// ---- hints and the tutorial ----

std::int32_t CApp::WasWarshopHintDisplayed(std::int32_t) {
    // Returns the masked bit, not 0 or 1: the squad-shop hint gives 2 and the tutorial gives 4.
    return CurrentProfile().shopHelpDisplayed & kWarshopHintShown;
}
std::int32_t CApp::WasSquadshopHintDisplayed(std::int32_t) {
    return CurrentProfile().shopHelpDisplayed & kSquadshopHintShown;
}
std::int32_t CApp::WasTutorialStarted(std::int32_t) { return CurrentProfile().shopHelpDisplayed & kTutorialStarted; }
// A save keeps only the low three bits, and a load ORs them into the record, so a load never
// clears a bit set here.
void CApp::SetWarshopHintDisplayed(std::int32_t) { CurrentProfile().shopHelpDisplayed |= kWarshopHintShown; }
void CApp::SetSquadshopHintDisplayed(std::int32_t) { CurrentProfile().shopHelpDisplayed |= kSquadshopHintShown; }
void CApp::SetTurorialStarted(std::int32_t) { CurrentProfile().shopHelpDisplayed |= kTutorialStarted; }

// ---- items ----

void CApp::ClearEquipedItems(std::int32_t) {
    // Clears every name in the 3 x 3 weapon entries and the 3 x 3 upgrade entries, all 30 bytes of
    // each.
    CProfileData& record = CurrentProfile();
    std::memset(record.equippedWeapons, 0, sizeof record.equippedWeapons);
    std::memset(record.equippedUpgrades, 0, sizeof record.equippedUpgrades);
}

void CApp::ClearUnlockedItems(std::int32_t) {
    // All eight entries become empty, so AddName fills them again starting from entry 0.
    std::memset(CurrentProfile().unlockedItems, 0, sizeof CurrentProfile().unlockedItems);
}

// A group or slot outside 0..2 is ignored. The name is cut to 29 characters, so a 40-character
// name keeps only its first 29.
void CApp::SetEquipedWeapon(std::int32_t, std::int32_t group, std::int32_t slot, const std::string& name) {
    if (auto* entry = profile_settings::EquippedEntry(CurrentProfile().equippedWeapons, group, slot))
        CopyProfileName(*entry, name);
}

// An out-of-range entry and an empty entry both give an empty string.
std::string CApp::GetEquipedWeapon(std::int32_t, std::int32_t group, std::int32_t slot) {
    auto* entry = profile_settings::EquippedEntry(CurrentProfile().equippedWeapons, group, slot);
    return entry != nullptr ? std::string(ProfileNameOf(*entry)) : std::string();
}

void CApp::SetEquipedUpgrade(std::int32_t, std::int32_t group, std::int32_t slot, const std::string& name) {
    if (auto* entry = profile_settings::EquippedEntry(CurrentProfile().equippedUpgrades, group, slot))
        CopyProfileName(*entry, name);
}

std::string CApp::GetEquipedUpgrade(std::int32_t, std::int32_t group, std::int32_t slot) {
    auto* entry = profile_settings::EquippedEntry(CurrentProfile().equippedUpgrades, group, slot);
    return entry != nullptr ? std::string(ProfileNameOf(*entry)) : std::string();
}

// ---- display choices ----

void CApp::SetSelectedAntialiasing(std::int32_t, std::int32_t index) {
    // Stores the mode's type, not the index. A save clamps the type to 0..16, and
    // GetSupportedAntialiasingLevel maps it back to an index.
    if (!profile_settings::InRange(index, static_cast<std::int32_t>(antialiasingModes.size()))) return;
    CurrentProfile().antialiasing = antialiasingModes[static_cast<std::size_t>(index)].type;
}

void CApp::SetSelectedResolution(std::int32_t, std::int32_t index) {
    // Copies the mode's size into the record; an index outside the list leaves the record as it
    // is. A save clamps each side to 0..16384.
    if (!profile_settings::InRange(index, static_cast<std::int32_t>(resolutions.size()))) return;
    const TResolution& mode = resolutions[static_cast<std::size_t>(index)];
    CurrentProfile().resolutionWidth = mode.width;
    CurrentProfile().resolutionHeight = mode.height;
}

// With a null out, only the stored size is matched. Otherwise one "width x height" string is added
// per mode, in list order, for example "1024 x 768". The result is whatever FindClosestMode gives
// for the stored size.
std::int32_t CApp::GetSupportedResolutions(CStringArray* out) {
    if (out != nullptr)
        for (const TResolution& mode : resolutions)
            out->AddString(std::to_string(mode.width) + " x " + std::to_string(mode.height));
    return FindClosestMode(CurrentProfile().resolutionWidth, CurrentProfile().resolutionHeight);
}

// Returns the index of the last mode whose type equals the stored value, or 0 when none matches,
// which reads the same as a match on the first mode. For example, a stored 4 with mode types {0,
// 2, 4} gives 2.
std::int32_t CApp::GetSupportedAntialiasingLevel(CStringArray* out, std::int32_t) {
    std::int32_t found = 0;
    for (std::size_t i = 0; i < antialiasingModes.size(); ++i) {
        if (out != nullptr) out->AddString(antialiasingModes[i].name);
        if (antialiasingModes[i].type == CurrentProfile().antialiasing) found = static_cast<std::int32_t>(i);
    }
    return found;
}

// ---- load state ----

std::int32_t CApp::LoadFinished(std::int32_t player) {
    // loaded is set by BuildProfileText and StoreProfileFileBytes and cleared by
    // ClearProfileLoaded and SetAsideUnreadableProfile. A player whose slot or controller-map
    // entry is outside range gives 0.
    const TProfileStorage* storage = ProfileStorageOf(player);
    return storage != nullptr && storage->loaded ? 1 : 0;
}
