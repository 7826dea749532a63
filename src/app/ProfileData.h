#pragma once

// The profile record: the player's settings and progress, as the profile save file keeps them. The
// application object holds two; the current one is the record that the first controller-map entry
// names.

#include <cstddef>
#include <cstdint>
#include <string_view>

struct CProfileData {
    static constexpr int kCards = 77;
    static constexpr int kUnlockedItems = 8;
    static constexpr int kShips = 3;
    static constexpr int kSlots = 3;
    static constexpr int kNameBytes = 30;  // zero-terminated, at most 29 characters
    static constexpr int kCollectibles = 40;

    std::int8_t subtitles = 1;
    std::int8_t vibrations = 1;
    std::int8_t difficulty = 1;
    float musicVolume = 1.0f;
    float soundVolume = 1.0f;
    float voicesVolume = 1.0f;
    std::int8_t cards[kCards] = {};
    std::int8_t chaseWins = 0;
    std::int8_t campaignProgress = 0;
    std::int32_t campaignScore = 0;
    std::int32_t episodeEndScore = 0;
    std::int32_t totalKills = 0;
    std::int32_t episodeTime = 0;
    std::int32_t episodeKills = 0;
    std::int32_t episodeScore = 0;
    std::int8_t singleMissionProgress = 0;
    std::int8_t episodeCoins = 0;
    std::int8_t episodeCollectibles = 0;
    std::int8_t episodeDeaths = 0;
    std::int8_t activeShip = 1;
    // Bit 0 war-shop hint shown, bit 1 squad-shop hint shown, bit 2 tutorial started.
    std::int8_t shopHelpDisplayed = 0;
    std::int8_t controllerSetup = 0;
    std::int8_t extremeUnlocked = 0;
    std::int8_t activeWeapon = 0;
    char unlockedItems[kUnlockedItems][kNameBytes] = {};
    char equippedWeapons[kShips][kSlots][kNameBytes] = {};
    char equippedUpgrades[kShips][kSlots][kNameBytes] = {};
    std::int8_t collectibles[kCollectibles] = {};
    std::int32_t resolutionWidth = 1024;
    std::int32_t resolutionHeight = 768;
    std::int32_t antialiasing = 0;

    // Adds the name to the first empty unlocked-item entry unless an entry holds that very name. The
    // player code looks names up by equality, so "Can" joins beside "Cannon". With all eight entries
    // taken by other names nothing is written.
    void AddName(std::string_view name);
};

// The bits of CProfileData::shopHelpDisplayed.
enum : std::int8_t {
    kWarshopHintShown = 1,
    kSquadshopHintShown = 2,
    kTutorialStarted = 4,
};

// Copies a name into a name entry of the record: cut to 29 characters, the rest of the entry zeroed.
void CopyProfileName(char (&entry)[CProfileData::kNameBytes], std::string_view name);
// The text of a name entry, up to its terminating zero (the entry's last byte always is one).
std::string_view ProfileNameOf(const char (&entry)[CProfileData::kNameBytes]);

// The save file of the profile, in the per-user folder.
inline constexpr const char* kProfileSaveFileName = "profileSave.sav";
// A profile's text is a few kilobytes; a save file larger than this is not read, but set aside.
inline constexpr std::size_t kProfileSaveMaxBytes = 16u << 20;

// The save file's scramble, done in place: byte i is XOR-ed with the low 8 bits of i times a fixed
// multiplier. The same call restores the text.
void ScrambleSaveBuffer(char* buffer, std::size_t length);
