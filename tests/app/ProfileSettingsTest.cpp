// The profile members of the script interface: byte fields and flags, indices out of range, the
// display choices against the mode lists, and the volumes handed to the sound categories.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/App.h"
#include "ossel/ValueArrays.h"
#include "platform/sound/XACT3StandIn.h"
#include "sound/ZelmSoundEngine.h"
#include "support/ScopedValue.h"
#include "support/TempDir.h"

namespace skerrow::test {
namespace {

// The record as its save text shows it: every field, so a comparison catches a stray write anywhere.
std::string RecordText(CApp& app) {
    // Rewrites player 0's storage text from the current record, so the returned text shows every
    // field as it stands now.
    app.BuildProfileText(0);
    return app.profileStorage[0].text;
}

TEST(ProfileSettings, ByteFieldsKeepTheirLowBitsAndFlagsAnswerTheirOwnBit) {
    CApp app;
    app.SetDifficulty(0, 300);
    // 300 is 0x12C, and only its low byte, 0x2C = 44, survives.
    EXPECT_EQ(app.GetDifficulty(0), 44);
    app.SetChaseWins(0, 200);
    // 200 is 0xC8, which read as a signed byte is 200 − 256 = −56.
    EXPECT_EQ(app.GetChaseWins(0), -56);
    app.SetTotalKills(0, 300000);
    // Total kills are not a byte field, so 300000 comes back whole.
    EXPECT_EQ(app.GetTotalKills(0), 300000);

    app.SetTurorialStarted(0);
    // Each flag getter answers its own bit rather than true: tutorial 4, warshop hint 1, squadshop
    // hint 2.
    EXPECT_EQ(app.WasTutorialStarted(0), 4);
    EXPECT_EQ(app.WasWarshopHintDisplayed(0), 0);
    EXPECT_EQ(app.WasSquadshopHintDisplayed(0), 0);
    app.SetWarshopHintDisplayed(0);
    app.SetSquadshopHintDisplayed(0);
    EXPECT_EQ(app.WasWarshopHintDisplayed(0), 1);
    EXPECT_EQ(app.WasSquadshopHintDisplayed(0), 2);

    // Every accessor uses the current record, whatever player it is given.
    app.SetMusicVolume(1, 0.3f);
    // The value was set through player 1 and is read through player 3, and both reach the current
    // record.
    EXPECT_EQ(app.GetMusicVolume(3), 0.3f);
    // profiles[1] still holds 1.0, so the write did not go to the record indexed by the player
    // argument.
    EXPECT_EQ(app.profiles[1].musicVolume, 1.0f);
    // A new record's equipped names are empty.
    EXPECT_EQ(app.GetEquipedWeapon(0, 1, 1), "");
}

TEST(ProfileSettings, IndicesOutOfRangeTouchNothingAndGettersAnswerZeroOrEmpty) {
    CApp app;
    // Fills the last valid card, 76, and the last valid collectible, 39, so the checks are tried
    // at their exact edges; 77 and 40 are the first bad indices.
    app.CurrentProfile().cards[76] = 1;
    app.CurrentProfile().collectibles[39] = 1;
    // The snapshot includes those two entries, so a write by any bad call below would change the
    // text.
    const std::string before = RecordText(app);
    for (std::int32_t bad : {-1, 77, 1000}) app.UnlockCard(0, bad);
    for (std::int32_t bad : {-1, 40}) app.PickCollectible(0, bad);
    // Groups and slots run from 0 to 2, and each pair puts exactly one of them one step outside
    // that range.
    for (auto [group, slot] : {std::pair{-1, 0}, {3, 0}, {0, -1}, {0, 3}}) {
        app.SetEquipedWeapon(0, group, slot, "Gun");
        app.SetEquipedUpgrade(0, group, slot, "Armor");
        EXPECT_EQ(app.GetEquipedWeapon(0, group, slot), "");
        EXPECT_EQ(app.GetEquipedUpgrade(0, group, slot), "");
    }
    app.SetSelectedResolution(0, 0);  // both lists are empty
    app.SetSelectedAntialiasing(0, 0);
    // The record text is unchanged, so no bad index and no selection into an empty list wrote
    // anything.
    EXPECT_EQ(RecordText(app), before);
    EXPECT_FALSE(app.CardUnlocked(0, 77));
    EXPECT_FALSE(app.CardUnlocked(0, -1));
    // Out-of-range getters answer false or 0.
    EXPECT_EQ(app.IsCollectiblePicked(0, 40), 0);
    EXPECT_EQ(app.IsCollectiblePicked(0, -1), 0);
}

TEST(ProfileSettings, EquippedNamesAreCutTo29CharactersAndTheClearsEmptyTheirLists) {
    CApp app;
    app.SetEquipedWeapon(0, 2, 2, std::string(40, 'w'));
    // A 40-character name is stored as its first 29 characters.
    EXPECT_EQ(app.GetEquipedWeapon(0, 2, 2), std::string(29, 'w'));
    app.SetEquipedUpgrade(0, 0, 1, "Armor");
    // AddName puts "Hook" in the first unlocked-item slot, which ClearEquipedItems leaves alone
    // and ClearUnlockedItems empties.
    app.CurrentProfile().AddName("Hook");
    app.ClearEquipedItems(0);
    EXPECT_EQ(app.GetEquipedWeapon(0, 2, 2), "");
    EXPECT_EQ(app.GetEquipedUpgrade(0, 0, 1), "");
    EXPECT_EQ(ProfileNameOf(app.CurrentProfile().unlockedItems[0]), "Hook");
    app.ClearUnlockedItems(0);
    EXPECT_EQ(ProfileNameOf(app.CurrentProfile().unlockedItems[0]), "");
    app.UnlockCard(0, 5);
    app.PickCollectible(0, 6);
    app.ClearCards(0);
    app.ResetCollectibles(0);
    // ClearCards and ResetCollectibles undo UnlockCard and PickCollectible.
    EXPECT_FALSE(app.CardUnlocked(0, 5));
    EXPECT_EQ(app.IsCollectiblePicked(0, 6), 0);
}

TEST(ProfileSettings, TheDisplayChoicesRoundTripThroughTheModeLists) {
    CApp app;
    // Installs `app` as gApp for this test and restores the previous value when the scope ends.
    ScopedValue<CApp*> installed(gApp, &app);
    app.resolutions = {{1024, 768}, {1280, 720}, {1280, 1024}, {1920, 1080}};
    app.antialiasingModes = {{"AA_NONE", 0}, {"AA_02", 2}, {"AA_04", 4}, {"AA_04_again", 4}};

    app.SetSelectedResolution(0, 1);
    CStringArray names;
    // Answers the index of the mode matching the stored width and height, here 1, and lists each
    // mode as "W x H".
    EXPECT_EQ(app.GetSupportedResolutions(&names), 1);
    EXPECT_EQ(names.strings, (std::vector<std::string>{"1024 x 768", "1280 x 720", "1280 x 1024", "1920 x 1080"}));
    // Selecting index 1 stored 1280 × 720 in the record.
    EXPECT_EQ(app.CurrentProfile().resolutionHeight, 720);

    CStringArray levels;
    app.CurrentProfile().antialiasing = 3;  // no entry has it
    // A stored level that no entry has gives index 0.
    EXPECT_EQ(app.GetSupportedAntialiasingLevel(&levels, 1), 0);
    EXPECT_EQ(levels.strings, (std::vector<std::string>{"AA_NONE", "AA_02", "AA_04", "AA_04_again"}));
    app.SetSelectedAntialiasing(0, 2);
    // Selection stores the entry's level, 4, not its index.
    EXPECT_EQ(app.CurrentProfile().antialiasing, 4);
    // Level 4 matches entries 2 and 3, and the answer is 3; a null list is accepted.
    EXPECT_EQ(app.GetSupportedAntialiasingLevel(nullptr, 0), 3);  // the last entry of that level
}

TEST(ProfileSettings, InitSettingsForPlayerWithoutAGameSetsTheFiveCategoriesAndTheGlobalVolumes) {
    xact_standin::Reset();
    TempDir dir;
    const std::string settings =
        "xgs 1\nchannels 2\nvariable SpeedOfSound 343.5\n"
        "category Sounds\ncategory UISounds\ncategory Voices\ncategory Music\ncategory ComicsMusic\n";
    ZelmSoundEngine& sound = TheSoundEngine();
    std::unique_ptr<std::uint8_t[]> image(new std::uint8_t[settings.size()]);
    std::copy(settings.begin(), settings.end(), image.get());
    // Init takes ownership of the image, and a negative result fails the test before any category
    // is read.
    ASSERT_GE(sound.Init(dir.Str(), "xactp1", std::move(image), static_cast<DWORD>(settings.size())), 0);

    CApp app;
    app.SetSoundVolume(0, 0.2f);
    app.SetVoiceVolume(0, 0.4f);
    app.SetMusicVolume(0, 0.6f);
    // Player 3 is passed, yet the volumes set on the current record above are the ones applied.
    app.InitSettingsForPlayer(3);
    IXACT3Engine* engine = sound.GetXactEngine();
    // Sounds and UISounds share the sound volume, Voices takes the voice volume, and Music and
    // ComicsMusic share the music volume.
    EXPECT_EQ(xact_standin::CategoryVolume(engine, "Sounds"), 0.2f);
    EXPECT_EQ(xact_standin::CategoryVolume(engine, "UISounds"), 0.2f);
    EXPECT_EQ(xact_standin::CategoryVolume(engine, "Voices"), 0.4f);
    EXPECT_EQ(xact_standin::CategoryVolume(engine, "Music"), 0.6f);
    EXPECT_EQ(xact_standin::CategoryVolume(engine, "ComicsMusic"), 0.6f);
    // The same three volumes are also kept as the application's global volumes.
    EXPECT_EQ(app.GetGlobalSoundVolume(), 0.2f);
    EXPECT_EQ(app.GetGlobalVoiceVolume(), 0.4f);
    EXPECT_EQ(app.GetGlobalMusicVolume(), 0.6f);
    // The engine is destroyed and the recorded volumes are reset, so later tests start without
    // this engine.
    sound.Destroy();
    xact_standin::Reset();
}

}  // namespace
}  // namespace skerrow::test
