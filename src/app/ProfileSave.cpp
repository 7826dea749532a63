// The profile save file: the current profile record as configuration text, scrambled, in
// "profileSave.sav" of the per-user folder; and the loader that reads it back into the record and hands
// the stored progress to a mission's player.

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

#include "app/App.h"
#include "core/Check.h"
#include "core/ConfigParser.h"
#include "core/ConfigTree.h"
#include "core/Exceptions.h"
#include "core/RegularFile.h"
#include "core/ReplacementFile.h"
#include "core/StringUtils.h"
#include "core/UserFolder.h"
#include "input/GameInput.h"
#include "ossel/HostCalls.h"
#include "ossel/Script.h"

// Named rather than anonymous: the folder's sources are compiled in batches, where file-scope helpers of
// one name would clash.
namespace profile_save {

// The save file's fixed multiplier. Files scrambled with another one cannot be read.
constexpr std::uint32_t kSaveScrambleMultiplier = 0x9E3779B1u;

// The five sections of the profile text, in the order they are written.
constexpr const char* kProfileSection = "profileData";
constexpr const char* kUnlockedSection = "unlockedItems";
constexpr const char* kEquippedSection = "equipedItems";
constexpr const char* kCollectiblesSection = "collectibles";
constexpr const char* kCardsSection = "cards";

// How a key of the profileData section is written and read beyond its plain field.
enum class EProfileKey {
    Plain,
    ExtremeUnlocked,  // a non-zero value sets the flag; 0 leaves it
    ShopHelp,         // the low three bits only; a set bit sets its flag, a clear one leaves it
    ActiveShip,       // also picks the player's ship of that index
    PrimaryHardware,  // the input keys: device id texts, not record fields
    PrimaryProduct,
    SecondaryHardware,
    SecondaryProduct,
};

// One key of the profileData section: exactly one of the field pointers is set, except for the input
// keys, which have none. The table's order is the order of the saved text. An int read for a field, and the
// int saved from it, is clamped to the field's range; a volume is kept as given, unless it is not finite.
struct TProfileKey {
    const char* key;
    float CProfileData::*floatField;
    std::int32_t CProfileData::*intField;
    std::int8_t CProfileData::*byteField;
    EProfileKey kind = EProfileKey::Plain;
    std::int32_t minimum = INT32_MIN;
    std::int32_t maximum = INT32_MAX;
};

// The volumes are gains of the sound categories, stored as the scripts set them.
constexpr TProfileKey Volume(const char* key, float CProfileData::*field) { return {key, field, nullptr, nullptr}; }
constexpr TProfileKey Int(const char* key, std::int32_t CProfileData::*field, std::int32_t minimum = INT32_MIN,
                          std::int32_t maximum = INT32_MAX) {
    return {key, nullptr, field, nullptr, EProfileKey::Plain, minimum, maximum};
}
constexpr TProfileKey Byte(const char* key, std::int8_t CProfileData::*field, EProfileKey kind = EProfileKey::Plain) {
    return {key, nullptr, nullptr, field, kind};
}
constexpr TProfileKey Input(const char* key, EProfileKey kind) { return {key, nullptr, nullptr, nullptr, kind}; }

// The stored window size picks a display mode; past these no device has one, and the mode search's
// distances must not overflow. 0 asks the window code to choose.
constexpr std::int32_t kMaxResolution = 16384;
// The highest multisample type of the device.
constexpr std::int32_t kMaxAntialiasing = 16;

constexpr TProfileKey kProfileKeys[] = {
    Volume("musicVolume", &CProfileData::musicVolume),
    Volume("soundVolume", &CProfileData::soundVolume),
    Volume("voicesVolume", &CProfileData::voicesVolume),
    Byte("vibrations", &CProfileData::vibrations),
    Byte("subtitles", &CProfileData::subtitles),
    Byte("difficulty", &CProfileData::difficulty),
    Int("totalKills", &CProfileData::totalKills),
    Byte("chaseWins", &CProfileData::chaseWins),
    Byte("campaignProgress", &CProfileData::campaignProgress),
    Byte("singleMissionProgress", &CProfileData::singleMissionProgress),
    Int("campaignScore", &CProfileData::campaignScore),
    Byte("activeShip", &CProfileData::activeShip, EProfileKey::ActiveShip),
    Byte("activeWeapon", &CProfileData::activeWeapon),
    Int("episodeScore", &CProfileData::episodeScore),
    Int("episodeEndScore", &CProfileData::episodeEndScore),
    Int("episodeTime", &CProfileData::episodeTime),
    Byte("episodeDeaths", &CProfileData::episodeDeaths),
    Int("episodeKills", &CProfileData::episodeKills),
    Byte("episodeCoins", &CProfileData::episodeCoins),
    Byte("episodeCollectibles", &CProfileData::episodeCollectibles),
    Byte("shophelpdisplayed", &CProfileData::shopHelpDisplayed, EProfileKey::ShopHelp),
    Byte("controllersetup", &CProfileData::controllerSetup),
    Byte("extremeunlocked", &CProfileData::extremeUnlocked, EProfileKey::ExtremeUnlocked),
    Int("resolutionWidth", &CProfileData::resolutionWidth, 0, kMaxResolution),
    Int("resolutionHeight", &CProfileData::resolutionHeight, 0, kMaxResolution),
    Int("antialiasing", &CProfileData::antialiasing, 0, kMaxAntialiasing),
    Input("primaryPlayerInputHW", EProfileKey::PrimaryHardware),
    Input("primaryPlayerInputProduct", EProfileKey::PrimaryProduct),
    Input("secondaryPlayerInputHW", EProfileKey::SecondaryHardware),
    Input("secondaryPlayerInputProduct", EProfileKey::SecondaryProduct),
};

std::filesystem::path ProfileSavePath() { return UserDataFolder() / kProfileSaveFileName; }

// A volume as it may be saved: `fallback` for one that is not a number at all (no load would take it back).
float FiniteOr(float value, float fallback) { return std::isfinite(value) ? value : fallback; }

std::int32_t InRange(const TProfileKey& entry, std::int32_t value) {
    return std::clamp(value, entry.minimum, entry.maximum);
}

// ---- writing ----

void AddValue(CConfigSection& section, const std::string& key, CConfigValue value) {
    auto* property = new CConfigProperty(key);
    property->AddValue(std::move(value));
    section.AddProperty(property);
}

void AddInt(CConfigSection& section, const std::string& key, std::int32_t number) {
    CConfigValue value;
    value.SetInt(number);
    AddValue(section, key, std::move(value));
}

void AddFloat(CConfigSection& section, const std::string& key, float number) {
    CConfigValue value;
    value.SetFloat(number);
    AddValue(section, key, std::move(value));
}

void AddBool(CConfigSection& section, const std::string& key, bool flag) {
    CConfigValue value;
    value.SetBool(flag);
    AddValue(section, key, std::move(value));
}

void AddText(CConfigSection& section, const std::string& key, std::string_view text) {
    CConfigValue value;
    value.SetString(text.data(), text.size());
    AddValue(section, key, std::move(value));
}

// ---- reading ----

using TConfigTree = std::unique_ptr<CConfigSection, decltype(&DeleteConfigSection)>;

void ReportUnknownKey(const std::string& lowerKey) {
    (SOFT_CHECK_SITE(REPORT_TRIVIAL, false, "0", "app", 0) << "unknown key name: " << lowerKey).Verify();
}

// The number that follows the first `prefix` characters of a key, when it lies within 0..count-1.
// A key too short to have a number is out of range too.
bool KeyIndex(const std::string& lowerKey, std::size_t prefix, std::int32_t count, std::int32_t& index) {
    if (lowerKey.size() < prefix) return false;
    index = ConfigTextToInt(lowerKey.c_str() + prefix);
    return index >= 0 && index < count;
}

// The text of a value that must be non-empty text; null otherwise.
const char* NonEmptyText(const CConfigValue& value) {
    const char* text = value.GetString();
    return text != nullptr && *text != '\0' ? text : nullptr;
}

bool IsNumberOrText(const CConfigValue& value) {
    switch (value.GetType()) {
        case CConfigValue::TYPE_BOOL:
        case CConfigValue::TYPE_INT:
        case CConfigValue::TYPE_FLOAT:
        case CConfigValue::TYPE_DOUBLE:
        case CConfigValue::TYPE_STRING:
            return true;
        default:
            return false;
    }
}

std::int8_t LowByte(std::int32_t value) { return static_cast<std::int8_t>(static_cast<std::uint8_t>(value & 0xFF)); }

// What one parse of the profile text collects besides the record's fields.
struct TProfileLoad {
    CProfileData& record;
    IProfilePlayer* player;
    bool campaign;
    IProfileShip* activeShip = nullptr;
    std::string inputs[4] = {"none", "none", "none", "none"};

    void ProfileKey(const std::string& key, const CConfigValue& value);
    void UnlockedItem(const std::string& key, const CConfigValue& value);
    void EquippedItem(const std::string& key, const CConfigValue& value);
    void Collectible(const std::string& key, const CConfigValue& value);
    void Card(const std::string& key, const CConfigValue& value);
};

void TProfileLoad::ProfileKey(const std::string& key, const CConfigValue& value) {
    for (const TProfileKey& entry : kProfileKeys) {
        if (ToLowerCopy(entry.key) != key) continue;
        switch (entry.kind) {
            case EProfileKey::PrimaryHardware:
            case EProfileKey::PrimaryProduct:
            case EProfileKey::SecondaryHardware:
            case EProfileKey::SecondaryProduct:
                inputs[static_cast<int>(entry.kind) - static_cast<int>(EProfileKey::PrimaryHardware)] =
                    value.ToString();
                return;
            case EProfileKey::ExtremeUnlocked:
                if (value.ToInt() != 0) record.*entry.byteField = 1;
                return;
            case EProfileKey::ShopHelp:
                record.*entry.byteField = static_cast<std::int8_t>(record.*entry.byteField | (value.ToInt() & 7));
                return;
            case EProfileKey::ActiveShip:
                record.*entry.byteField = LowByte(value.ToInt());
                if (player != nullptr) activeShip = player->GetShip(value.ToInt());
                return;
            case EProfileKey::Plain:
                break;
        }
        if (entry.floatField != nullptr) {
            const float number = value.ToFloat();
            if (!std::isfinite(number)) {
                (SOFT_CHECK_SITE(REPORT_TRIVIAL, false, "0", "app", 0)
                 << "profile value of " << key << " is not a number: " << value.ToString() << "; the value is kept")
                    .Verify();
                return;
            }
            record.*entry.floatField = number;
        } else if (entry.intField != nullptr) {
            record.*entry.intField = InRange(entry, value.ToInt());
        } else {
            record.*entry.byteField = LowByte(value.ToInt());
        }
        return;
    }
    ReportUnknownKey(key);
}

void TProfileLoad::UnlockedItem(const std::string& key, const CConfigValue& value) {
    // The number only checks the key: names join the first free entry.
    std::int32_t index = 0;
    if (!KeyIndex(key, 4, CProfileData::kUnlockedItems, index)) return ReportUnknownKey(key);
    const char* name = NonEmptyText(value);
    if (name == nullptr) return;
    if (campaign && player != nullptr) player->AddSecretInventoryItem(std::string("Item") + name);
    record.AddName(name);
}

void TProfileLoad::EquippedItem(const std::string& key, const CConfigValue& value) {
    const bool weapon = !key.empty() && key[0] == 'w';
    const std::size_t prefix = weapon ? 6 : 7;  // "weapon", "upgrade"
    const std::size_t separator = key.find('_', prefix);
    if (key.size() < prefix || separator == std::string::npos) return ReportUnknownKey(key);
    const std::int32_t ship = ConfigTextToInt(key.substr(prefix, separator - prefix).c_str());
    const std::int32_t slot = ConfigTextToInt(key.c_str() + separator + 1);
    if (ship < 0 || ship >= CProfileData::kShips || slot < 0 || slot >= CProfileData::kSlots)
        return ReportUnknownKey(key);
    const char* name = NonEmptyText(value);
    if (name == nullptr) return;
    if (campaign && player != nullptr) {
        player->AddInventoryItem(std::string("Item") + name);
        if (IProfileShip* equipped = player->GetShip(ship)) {
            if (weapon)
                equipped->EquipWeapon(name);
            else
                equipped->EquipUpgrade(name);
        }
    }
    CopyProfileName(weapon ? record.equippedWeapons[ship][slot] : record.equippedUpgrades[ship][slot], name);
}

void TProfileLoad::Collectible(const std::string& key, const CConfigValue& value) {
    std::int32_t index = 0;
    if (!KeyIndex(key, 11, CProfileData::kCollectibles, index)) return ReportUnknownKey(key);
    if (!IsNumberOrText(value)) return;
    // Only exactly 1 counts as picked.
    if (value.ToInt() == 1) record.collectibles[index] = 1;
}

void TProfileLoad::Card(const std::string& key, const CConfigValue& value) {
    std::int32_t index = 0;
    if (!KeyIndex(key, 4, CProfileData::kCards, index)) return ReportUnknownKey(key);
    if (value.ToBool()) record.cards[index] = 1;
}

// The sections a load reads, each with its reader; other sections are skipped without a report.
struct TProfileSection {
    const char* name;
    void (TProfileLoad::*read)(const std::string& lowerKey, const CConfigValue& value);
};
constexpr TProfileSection kProfileSections[] = {
    {kProfileSection, &TProfileLoad::ProfileKey},
    {kUnlockedSection, &TProfileLoad::UnlockedItem},
    {kEquippedSection, &TProfileLoad::EquippedItem},
    {kCollectiblesSection, &TProfileLoad::Collectible},
    {kCardsSection, &TProfileLoad::Card},
};

}  // namespace profile_save

void ScrambleSaveBuffer(char* buffer, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        const auto mask =
            static_cast<std::uint8_t>((static_cast<std::uint32_t>(i) * profile_save::kSaveScrambleMultiplier) & 0xFFu);
        buffer[i] = static_cast<char>(static_cast<std::uint8_t>(buffer[i]) ^ mask);
    }
}

void CopyProfileName(char (&entry)[CProfileData::kNameBytes], std::string_view name) {
    const std::size_t length = std::min(name.size(), static_cast<std::size_t>(CProfileData::kNameBytes - 1));
    std::memset(entry, 0, sizeof entry);
    std::memcpy(entry, name.data(), length);
}

std::string_view ProfileNameOf(const char (&entry)[CProfileData::kNameBytes]) {
    return std::string_view(entry, strnlen(entry, CProfileData::kNameBytes));
}

void CProfileData::AddName(std::string_view name) {
    // Compare the name as it would be stored.
    name = name.substr(0, std::min(name.size(), static_cast<std::size_t>(kNameBytes - 1)));
    for (auto& entry : unlockedItems) {
        const std::string_view held = ProfileNameOf(entry);
        if (held.empty()) {
            CopyProfileName(entry, name);
            return;
        }
        if (held == name) return;
    }
}

void CApp::ClearProfileLoaded(std::int32_t storage) {
    if (storage < 0 || storage >= kPlayerSlots) return;
    profileStorage[static_cast<std::size_t>(storage)].loaded = false;
}

char* CApp::GetUnlockedNameEntry(std::int32_t index) {
    if (index < 0 || index >= CProfileData::kUnlockedItems) return nullptr;
    return CurrentProfile().unlockedItems[index];
}

TProfileStorage* CApp::ProfileStorageOf(std::int32_t player) {
    if (player < 0 || player >= kPlayerSlots) return nullptr;
    const std::int32_t controller = controllerMap[static_cast<std::size_t>(player)];
    if (controller < 0 || controller >= kPlayerSlots) return nullptr;
    return &profileStorage[static_cast<std::size_t>(controller)];
}

void CApp::BuildProfileText(std::int32_t player) {
    TProfileStorage* storage = ProfileStorageOf(player);
    if (storage == nullptr) return;
    const CProfileData& record = CurrentProfile();

    CConfigSection root;
    CConfigSection& profile = *root.AddSection(profile_save::kProfileSection);
    const CGameInput* inputs[2] = {GetGameInput(primaryPlayerInput), GetGameInput(secondaryPlayerInput)};
    for (const profile_save::TProfileKey& entry : profile_save::kProfileKeys) {
        switch (entry.kind) {
            case profile_save::EProfileKey::PrimaryHardware:
            case profile_save::EProfileKey::SecondaryHardware: {
                const CGameInput* input = inputs[entry.kind == profile_save::EProfileKey::PrimaryHardware ? 0 : 1];
                profile_save::AddText(profile, entry.key, input != nullptr ? input->GetInstanceGuidString() : "0");
                continue;
            }
            case profile_save::EProfileKey::PrimaryProduct:
            case profile_save::EProfileKey::SecondaryProduct: {
                const CGameInput* input = inputs[entry.kind == profile_save::EProfileKey::PrimaryProduct ? 0 : 1];
                profile_save::AddText(profile, entry.key, input != nullptr ? input->GetProductGuidString() : "0");
                continue;
            }
            case profile_save::EProfileKey::ShopHelp:
                profile_save::AddInt(profile, entry.key, record.*entry.byteField & 7);
                continue;
            default:
                break;
        }
        // What a script set is saved as a load accepts it: ints within their ranges, and a volume that is not
        // a number at all as the default.
        if (entry.floatField != nullptr)
            profile_save::AddFloat(profile, entry.key,
                                   profile_save::FiniteOr(record.*entry.floatField, CProfileData{}.*entry.floatField));
        else if (entry.intField != nullptr)
            profile_save::AddInt(profile, entry.key, profile_save::InRange(entry, record.*entry.intField));
        else
            profile_save::AddInt(profile, entry.key, record.*entry.byteField);
    }

    CConfigSection& unlocked = *root.AddSection(profile_save::kUnlockedSection);
    for (int i = 0; i < CProfileData::kUnlockedItems; ++i)
        profile_save::AddText(unlocked, "item" + std::to_string(i), ProfileNameOf(record.unlockedItems[i]));

    CConfigSection& equipped = *root.AddSection(profile_save::kEquippedSection);
    for (int ship = 0; ship < CProfileData::kShips; ++ship) {
        for (int slot = 0; slot < CProfileData::kSlots; ++slot) {
            const std::string suffix = std::to_string(ship) + "_" + std::to_string(slot);
            profile_save::AddText(equipped, "weapon" + suffix, ProfileNameOf(record.equippedWeapons[ship][slot]));
            profile_save::AddText(equipped, "upgrade" + suffix, ProfileNameOf(record.equippedUpgrades[ship][slot]));
        }
    }

    CConfigSection& collectibles = *root.AddSection(profile_save::kCollectiblesSection);
    for (int i = 0; i < CProfileData::kCollectibles; ++i)
        profile_save::AddInt(collectibles, "collectible" + std::to_string(i), record.collectibles[i]);

    CConfigSection& cards = *root.AddSection(profile_save::kCardsSection);
    for (int i = 0; i < CProfileData::kCards; ++i)
        profile_save::AddBool(cards, "card" + std::to_string(i), record.cards[i] != 0);

    std::ostringstream text;
    root.Write(text, 0);
    storage->text = text.str();
    storage->loaded = true;
}

void CApp::SaveProfileData(std::int32_t player) {
    ++profileSavesAsked;
    if (player != 0) return;
    BuildProfileText(0);
    const TProfileStorage* storage = ProfileStorageOf(0);
    if (storage == nullptr) return;

    // The player's unreadable file stands where the save would go.
    if (!(SOFT_CHECK_SITE(REPORT_CRITICAL, !profileSaveBlocked, "0", "app", 0)
          << kProfileSaveFileName << " is not saved: it holds a profile that could not be read or moved aside")
             .Ok())
        return;

    std::string bytes = storage->text;
    ScrambleSaveBuffer(bytes.data(), bytes.size());
    // The old file stays whole when any step fails (read-only folder, full disk).
    std::error_code folderError;
    std::filesystem::create_directories(UserDataFolder(), folderError);
    CReplacementFile file(profile_save::ProfileSavePath());
    const bool saved = file.Write(bytes) && file.Commit();
    (SOFT_CHECK_SITE(REPORT_CRITICAL, saved, "0", "app", 0)
     << kProfileSaveFileName << " could not be saved: " << file.Error())
        .Verify();
}

bool CApp::StoreProfileFileBytes(std::int32_t player, std::string bytes) {
    TProfileStorage* storage = ProfileStorageOf(player);
    if (storage == nullptr) return false;
    ScrambleSaveBuffer(bytes.data(), bytes.size());
    // No saved text holds a zero byte: the file is damaged there, and reading only what comes before would
    // let the next save drop everything after it.
    if (bytes.find('\0') != std::string::npos) return false;
    storage->text = std::move(bytes);
    storage->loaded = true;
    return true;
}

std::int32_t CApp::LoadProfileData(std::int32_t player) {
    const TProfileStorage* storage = ProfileStorageOf(player);
    if (storage == nullptr) return -1;
    if (storage->loaded) return LoadProfileDataFromMemory(player);

    // Only a regular file is read: a pipe or a device at the name would block or never end. A file far
    // larger than any profile is not read at all.
    const std::filesystem::path path = profile_save::ProfileSavePath();
    std::string bytes;
    const ERegularFileRead read = ReadWholeRegularFile(path, bytes, kProfileSaveMaxBytes);
    if (read == ERegularFileRead::TooLarge) {
        SetAsideUnreadableProfile(player, path, "it is larger than " + std::to_string(kProfileSaveMaxBytes) + " bytes");
        return -1;
    }
    if (!(SOFT_CHECK_SITE(REPORT_INFO, read == ERegularFileRead::Read, "f", "app", 0)
          << "Save file not found: " << kProfileSaveFileName)
             .Ok())
        return -1;
    if (!StoreProfileFileBytes(player, std::move(bytes))) {
        SetAsideUnreadableProfile(player, path, "its text holds a zero byte");
        return -1;
    }
    try {
        return LoadProfileDataFromMemory(player);
    } catch (const CConfigParseError& error) {
        SetAsideUnreadableProfile(player, path, error.FormatMessage());
        throw;
    }
}

void CApp::SetAsideUnreadableProfile(std::int32_t player, const std::filesystem::path& path,
                                     const std::string& reason) {
    // The text is the player's file, not a profile: a later load reads the file again, and the next save
    // builds a new text.
    if (TProfileStorage* storage = ProfileStorageOf(player)) {
        storage->text.clear();
        storage->loaded = false;
    }
    std::filesystem::path aside = path;
    aside += ".bad";
    // The rename replaces an older set-aside file at once; the player's bytes are never copied or cut.
    const bool moved = std::rename(path.c_str(), aside.c_str()) == 0;
    const int error = errno;
    if (moved) {
        (SOFT_CHECK_SITE(REPORT_CRITICAL, false, "0", "app", 0)
         << kProfileSaveFileName << " cannot be read, the profile is not used (" << reason << "); the file is kept as "
         << aside.filename().string())
            .Verify();
        return;
    }
    profileSaveBlocked = true;
    (SOFT_CHECK_SITE(REPORT_CRITICAL, false, "0", "app", 0)
     << kProfileSaveFileName << " cannot be read, the profile is not used (" << reason
     << "); it could not be moved aside (" << std::strerror(error) << "), so the profile is not saved in this run")
        .Verify();
}

std::int32_t CApp::LoadProfileAtStartUp() {
    try {
        return LoadProfileData(0);
    } catch (const CConfigParseError&) {
        // Reported, and the file set aside, by the load.
        return -1;
    }
}

std::int32_t CApp::LoadProfileDataFromMemory(std::int32_t player) {
    const TProfileStorage* storage = ProfileStorageOf(player);
    if (storage == nullptr) return -1;
    IGameWorld* game = GameWorld();
    IProfilePlayer* missionPlayer = game != nullptr ? game->GetProfilePlayer(player) : nullptr;

    profile_save::TConfigTree tree(nullptr, &DeleteConfigSection);
    try {
        tree.reset(ParseConfig(storage->text));
    } catch (CConfigParseError& error) {
        error.fileName.clear();
        throw;
    }

    bool campaign = false;
    if (ossel::CScript* gameScript = game != nullptr ? game->GetGameScript() : nullptr) {
        ossel::GlobalVariable* type = gameScript->FindGlobal("missionType");
        ossel::GlobalVariable* campaignType = gameScript->FindGlobal("MISSION_TYPE_CAMPAIGN");
        campaign = type != nullptr && campaignType != nullptr &&
                   ossel::SlotToInt(type->value) == ossel::SlotToInt(campaignType->value);
    }

    CProfileData& record = CurrentProfile();
    std::memset(record.collectibles, 0, sizeof record.collectibles);
    profile_save::TProfileLoad load{record, missionPlayer, campaign};

    CConfigSectionRange sections = tree->GetChildRange();
    while (CConfigSection* section = NextConfigSection(sections)) {
        const std::string name = ToLowerCopy(section->name);
        const profile_save::TProfileSection* found = nullptr;
        for (const profile_save::TProfileSection& known : profile_save::kProfileSections)
            if (ToLowerCopy(known.name) == name) found = &known;
        if (found == nullptr) continue;
        CConfigPropertyRange properties = section->GetPropertyRange();
        while (CConfigProperty* property = NextConfigProperty(properties))
            (load.*found->read)(ToLowerCopy(property->name), property->GetValue(0));
    }
    tree.reset();

    primaryPlayerInput = FindGameInputByDevice(load.inputs[0], load.inputs[1]);
    if (CGameInput* input = GetGameInput(primaryPlayerInput)) input->UpdateButtonLabels();
    secondaryPlayerInput = FindGameInputByDevice(load.inputs[2], load.inputs[3]);
    if (CGameInput* input = GetGameInput(secondaryPlayerInput)) input->UpdateButtonLabels();

    // The player's scripts run below (the ship's, the weapon's events, "InitScore"), and a script may take the
    // player out of the game: it is asked for again after each of them.
    const auto currentPlayer = [&] { return game != nullptr ? game->GetProfilePlayer(player) : nullptr; };
    if (missionPlayer != nullptr) {
        if (load.activeShip != nullptr) missionPlayer->SetActiveShip(load.activeShip);
        if ((missionPlayer = currentPlayer()) != nullptr) missionPlayer->SetWeaponOnIndex(record.activeWeapon);
    }
    if ((missionPlayer = currentPlayer()) != nullptr) {
        TPlayerStatistics statistics;
        statistics.totalKills = record.totalKills;
        statistics.campaignScore = record.campaignScore;
        statistics.episodeTime = static_cast<float>(record.episodeTime);
        statistics.episodeScore = record.episodeScore;
        statistics.episodeEndScore = record.episodeEndScore;
        statistics.episodeDeaths = record.episodeDeaths;
        statistics.episodeKills = record.episodeKills;
        statistics.episodeCoins = record.episodeCoins;
        statistics.episodeCollectibles = record.episodeCollectibles;
        missionPlayer->SetStatistics(statistics);
        ossel::CallScriptFunction(missionPlayer->GetPlayerScript(), "InitScore", ossel::NoArgs, true);
        std::int32_t picked = 0;
        for (std::int8_t flag : record.collectibles) picked += flag != 0 ? 1 : 0;
        if ((missionPlayer = currentPlayer()) != nullptr) missionPlayer->AddCollectedCollectibles(picked);
    }

    InitSettingsForPlayer(player);
    return 0;
}
