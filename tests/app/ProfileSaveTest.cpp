// The profile save file: the text a record saves, the scramble, the replacing write, both loads with
// their key rules and limits, the hand-over to a mission's player, and start-up's treatment of a file
// that does not parse.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "FakeGameWorld.h"
#include "app/App.h"
#include "app/AppServices.h"
#include "app/Multithreading.h"
#include "core/Exceptions.h"
#include "core/LogFile.h"
#include "input/GameInput.h"
#include "input/InputHost.h"
#include "ossel/RegisterClasses.h"
#include "ossel/Script.h"
#include "ossel/Types.h"
#include "ossel/VirtualMachine.h"
#include "platform/input/XInput.h"
#include "support/ScopedNoFileOverride.h"
#include "support/ScopedUserFolder.h"
#include "support/ScriptMachine.h"
#include "support/ScopedValue.h"
#include "support/TempDir.h"
#include "text/StringWrap.h"

namespace skerrow::test {
namespace {

namespace fs = std::filesystem;

// Takes the text by value and runs the one scramble call on the copy. The same call both undoes
// and applies the scramble, so this helper turns plain text into file bytes and file bytes back
// into plain text.
std::string Scrambled(std::string text) {
    ScrambleSaveBuffer(text.data(), text.size());
    return text;
}

// The first `count` bytes of a file, for files too large to compare whole.
std::string ReadHead(const fs::path& path, std::size_t count) {
    // Opened in binary mode so the bytes arrive exactly as stored, with no newline translation.
    std::ifstream in(path, std::ios::binary);
    std::string head(count, '\0');
    in.read(head.data(), static_cast<std::streamsize>(count));
    // Shrinks the buffer to what was really read. For example, a 30-byte file asked for 64 bytes
    // gives back 30 bytes, not 30 bytes followed by 34 zeros.
    head.resize(static_cast<std::size_t>(in.gcount()));
    return head;
}

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads every byte of the file in binary mode. A missing file leaves the stream failed, which
    // gives an empty string.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every test gets its own user folder through `user`, and the save always sits at one fixed name
// inside it.
class ProfileSaveTest : public ::testing::Test {
protected:
    fs::path SavePath() const { return user.Folder() / "profileSave.sav"; }

    // A hand-written save as the game would have written it.
    void WriteSave(const std::string& text) const {
        // The folder may not exist yet. Without this step the ofstream would fail to open, and
        // nothing would be written.
        fs::create_directories(user.Folder());
        std::ofstream out(SavePath(), std::ios::binary);
        // The bytes are scrambled, as a real save's are, so the load has something to unscramble.
        const std::string bytes = Scrambled(text);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    // Reads the file and applies the scramble once more, which yields the plain text the save
    // wrote.
    std::string SavedText() const { return Scrambled(ReadBytes(SavePath())); }

    ScopedUserFolder user;
};

// Checks two properties: a second call restores the buffer, and the result depends on where a byte
// sits and not only on its value.
TEST(ProfileScramble, TheSameCallRestoresTheBytesAndTheMaskDependsOnThePosition) {
    std::string text(600, 'a');
    const std::string original = text;
    ScrambleSaveBuffer(text.data(), text.size());
    EXPECT_NE(text, original);
    // Equal bytes at different positions scramble differently.
    EXPECT_NE(text[1], text[2]);
    ScrambleSaveBuffer(text.data(), text.size());
    EXPECT_EQ(text, original);
}

// A save for player 1 must neither write the file nor mark player 0 as loaded. A save for player 0
// writes the file and keeps the same plain text in profileStorage[0]. It also sets that slot's
// loaded flag, which is the 1 from LoadFinished(0).
TEST_F(ProfileSaveTest, AFreshRecordSavesItsFiveSectionsScrambledAndOnlyForPlayerZero) {
    CApp app;
    app.SaveProfileData(1);
    EXPECT_FALSE(fs::exists(SavePath()));
    EXPECT_EQ(app.LoadFinished(0), 0);

    app.SaveProfileData(0);
    const std::string bytes = ReadBytes(SavePath());
    const std::string text = Scrambled(bytes);
    EXPECT_NE(bytes, text);
    EXPECT_EQ(text, app.profileStorage[0].text);
    EXPECT_EQ(app.LoadFinished(0), 1);
    // rfind at position 0 succeeds only when the text begins with this prefix: the header line and
    // three default volumes of 1.
    EXPECT_EQ(text.rfind("profileData {\n\tmusicVolume = 1\n\tsoundVolume = 1\n\tvoicesVolume = 1\n", 0), 0u) << text;
    for (const char* line :
         {"\tactiveShip = 1\n", "\tresolutionWidth = 1024\n", "\tresolutionHeight = 768\n", "\tshophelpdisplayed = 0\n",
          "\tprimaryPlayerInputHW = \"0\"\n", "\tsecondaryPlayerInputProduct = \"0\"\n", "\titem0 = \"\"\n",
          "\titem7 = \"\"\n", "\tweapon0_0 = \"\"\n\tupgrade0_0 = \"\"\n\tweapon0_1 = \"\"\n", "\tupgrade2_2 = \"\"\n",
          "\tcollectible39 = 0\n", "\tcard76 = 0\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    // Each search starts where the previous section was found, so the sections must appear in this
    // order. For example, a cards section written before collectibles would not be found and the
    // test fails.
    std::size_t at = 0;
    for (const char* section :
         {"profileData {\n", "}\nunlockedItems {\n", "}\nequipedItems {\n", "}\ncollectibles {\n", "}\ncards {\n"}) {
        const std::size_t found = text.find(section, at);
        ASSERT_NE(found, std::string::npos) << section;
        at = found;
    }
    // These are the last 14 characters: a tab, "card76 = 0", a newline, a brace and a newline. So
    // the file must end with card76 and the closing brace of the cards section.
    EXPECT_EQ(text.substr(text.size() - 14), "\tcard76 = 0\n}\n");
}

// Sets one value of nearly every kind, saves, and lets the destructor end the first application. A
// second application then loads the file and must read each value back.
TEST_F(ProfileSaveTest, WhatASaveHoldsAFreshApplicationLoadsBack) {
    {
        CApp app;
        app.SetMusicVolume(0, 0.25f);
        app.SetSoundVolume(0, 0.5f);
        app.SetVoiceVolume(0, 0.75f);
        app.UnlockCard(0, 3);
        app.UnlockCard(0, 76);
        app.PickCollectible(0, 0);
        app.PickCollectible(0, 39);
        app.SetEquipedWeapon(0, 1, 2, "Harpoon");
        app.SetEquipedUpgrade(0, 2, 0, "Armor \"plated\"");
        app.CurrentProfile().AddName("Cannon");
        app.SetDifficulty(0, 2);
        // The value 200 is set here but expected back as −56, which is 200 − 256. The same result
        // appears when a file holds chaseWins = 200.
        app.SetChaseWins(0, 200);
        app.SetTotalKills(0, -123456);
        app.SetEpisodeTime(0, 3600);
        app.SetSquadshopHintDisplayed(0);
        app.UnlockExtreme(0);
        app.SetActiveShip(0, 2);
        app.SaveProfileData(0);
    }
    CApp fresh;
    ASSERT_EQ(fresh.LoadProfileData(0), 0);
    EXPECT_EQ(fresh.GetMusicVolume(0), 0.25f);
    EXPECT_EQ(fresh.GetSoundVolume(0), 0.5f);
    EXPECT_EQ(fresh.GetVoiceVolume(0), 0.75f);
    EXPECT_EQ(fresh.globalVoiceVolume, 0.75f);  // the load applies the volumes
    EXPECT_TRUE(fresh.CardUnlocked(0, 3));
    EXPECT_TRUE(fresh.CardUnlocked(0, 76));
    EXPECT_FALSE(fresh.CardUnlocked(0, 4));
    EXPECT_EQ(fresh.IsCollectiblePicked(0, 0), 1);
    EXPECT_EQ(fresh.IsCollectiblePicked(0, 39), 1);
    EXPECT_EQ(fresh.IsCollectiblePicked(0, 1), 0);
    EXPECT_EQ(fresh.GetEquipedWeapon(0, 1, 2), "Harpoon");
    EXPECT_EQ(fresh.GetEquipedUpgrade(0, 2, 0), "Armor \"plated\"");
    EXPECT_EQ(ProfileNameOf(fresh.CurrentProfile().unlockedItems[0]), "Cannon");
    EXPECT_EQ(fresh.GetDifficulty(0), 2);
    EXPECT_EQ(fresh.GetChaseWins(0), -56);
    EXPECT_EQ(fresh.GetTotalKills(0), -123456);
    EXPECT_EQ(fresh.GetEpisodeTime(0), 3600);
    // A set hint reads back as 2, not 1, and the other shop hint stays clear. So each hint is a
    // separate flag in one value.
    EXPECT_EQ(fresh.WasSquadshopHintDisplayed(0), 2);
    EXPECT_EQ(fresh.WasWarshopHintDisplayed(0), 0);
    EXPECT_EQ(fresh.IsExtremeUnlocked(0), 1);
    EXPECT_EQ(fresh.GetActiveShip(0), 2);
}

TEST_F(ProfileSaveTest, ASaveWhoseTemporaryFileCannotBeMadeLeavesTheOldFileByteForByte) {
    // The old file is written from bytes that are already scrambled, and those exact bytes are
    // compared at the end.
    const std::string old = Scrambled("profileData {\n\tdifficulty = 2\n}\n");
    fs::create_directories(user.Folder());
    {
        std::ofstream out(SavePath(), std::ios::binary);
        out << old;
    }
    // Every temporary name is taken.
    fs::create_directory(user.Folder() / "profileSave.sav.tmp");
    // Together with the bare .tmp name, this makes 16 taken names (.tmp, .tmp1 … .tmp15). Each one
    // is a folder, so no temporary file can be created under any of them.
    for (int i = 1; i < 16; ++i) fs::create_directory(user.Folder() / ("profileSave.sav.tmp" + std::to_string(i)));
    CApp app;
    app.SetDifficulty(0, 0);
    CLogCapture log;
    app.SaveProfileData(0);
    // The save must not touch the real file when it cannot write its temporary file first.
    EXPECT_EQ(ReadBytes(SavePath()), old);
    EXPECT_NE(log.Joined().find("Critical error: profileSave.sav could not be saved"), std::string::npos)
        << log.Joined();
}

TEST_F(ProfileSaveTest, ASaveIntoAReadOnlyFolderIsReportedAndTheOldFileStaysWhole) {
    WriteSave("profileData {\n\tdifficulty = 2\n}\n");
    const std::string old = ReadBytes(SavePath());
    // Without write permission on the folder, no new entry can be created in it. The save cannot
    // make its temporary file there.
    fs::permissions(user.Folder(), fs::perms::owner_read | fs::perms::owner_exec);
    CLogCapture log;
    {
        ScopedNoFileOverride obeyPermissions;
        CApp app;
        app.SetDifficulty(0, 0);
        app.SaveProfileData(0);
    }
    // Full permissions come back before the file is read, and before the fixture's folder has to
    // be removed.
    fs::permissions(user.Folder(), fs::perms::owner_all);
    EXPECT_EQ(ReadBytes(SavePath()), old);
    EXPECT_NE(log.Joined().find("profileSave.sav could not be saved: cannot create"), std::string::npos)
        << log.Joined();
}

// One file covers many rules. Keys match whatever their case. A quoted number counts as a number.
// Out-of-range indexes and unknown keys are reported. A section with an unknown name is skipped
// without a report. The presets set just below show which fields a load keeps and which it resets.
TEST_F(ProfileSaveTest, AHandWrittenSaveIsReadByTheKeyRulesAndItsLimits) {
    const std::string longName(40, 'x');
    WriteSave(
        "profileData {\n"
        "\tMUSICVOLUME = 0.5\n"
        "\tSoundVolume = \"0.25\"\n"
        "\tvibrations = 0\n"
        "\tchaseWins = 200\n"
        "\tshophelpdisplayed = 4\n"
        "\textremeunlocked = 0\n"
        "\tcampaignScore = 1.9\n"
        "\tsomething = 1\n"
        "}\n"
        "unlockedItems {\n"
        "\titem9 = \"Ghost\"\n"
        "\titem5 = \"Cannon\"\n"
        "\titem1 = \"Sail\"\n"
        "\titem2 = \"\"\n"
        "\titem3 = 7\n"
        "\tit = \"Short\"\n"
        "\titem4 = \"" +
        longName +
        "\"\n"
        "}\n"
        "equipedItems {\n"
        "\tweapon1_3 = \"Gun\"\n"
        "\tUPGRADE2_0 = \"Armor\"\n"
        "\tweapon7_0 = \"Far\"\n"
        "\tweapon0 = \"NoSlot\"\n"
        "\tweapon0_1 = \"" +
        longName +
        "\"\n"
        "}\n"
        "collectibles {\n"
        "\tcollectible7 = 2\n"
        "\tcollectible8 = 1\n"
        "\tcollectible9 = \"1\"\n"
        "\tcollectible40 = 1\n"
        "}\n"
        "cards {\n"
        "\tcard3 = 1\n"
        "\tcard4 = 0\n"
        "\tcard77 = 1\n"
        "}\n"
        "elsewhere {\n"
        "\tcard5 = 1\n"
        "}\n");
    CApp app;
    CProfileData& record = app.CurrentProfile();
    record.difficulty = 2;                         // no key: kept
    record.cards[4] = 1;                           // false never clears a card
    record.collectibles[5] = 1;                    // the load clears every collectible first
    record.shopHelpDisplayed = kWarshopHintShown;  // a clear bit leaves its flag
    record.extremeUnlocked = 1;                    // 0 leaves the flag
    CopyProfileName(record.unlockedItems[0], "Hook");
    CLogCapture log;
    ASSERT_EQ(app.LoadProfileData(0), 0);

    EXPECT_EQ(record.musicVolume, 0.5f);
    EXPECT_EQ(record.soundVolume, 0.25f);
    EXPECT_EQ(record.vibrations, 0);
    EXPECT_EQ(record.difficulty, 2);
    // A file value of 200 comes back as −56, which is 200 − 256. This matches the setter in the
    // round-trip test.
    EXPECT_EQ(record.chaseWins, -56);
    // A file value of 4 adds kTutorialStarted, and the warshop bit set beforehand survives.
    EXPECT_EQ(record.shopHelpDisplayed, kWarshopHintShown | kTutorialStarted);
    EXPECT_EQ(record.extremeUnlocked, 1);
    // A value of 1.9 gives 1, so the fraction is dropped and not rounded.
    EXPECT_EQ(record.campaignScore, 1);

    // Names join the first free entry whatever the key's number; empty and non-text values are skipped;
    // a long name is cut to 29 characters.
    std::vector<std::string> unlocked;
    for (const auto& entry : record.unlockedItems) unlocked.emplace_back(ProfileNameOf(entry));
    // "Ghost" is missing because item9 is one of the keys reported as unknown below. Only item0 to
    // item7 are read. "Short" is missing because its key, "it", is unknown too.
    EXPECT_EQ(unlocked, (std::vector<std::string>{"Hook", "Cannon", "Sail", std::string(29, 'x'), "", "", "", ""}));

    // Matched although the key was written as UPGRADE2_0.
    EXPECT_EQ(ProfileNameOf(record.equippedUpgrades[2][0]), "Armor");
    EXPECT_EQ(ProfileNameOf(record.equippedWeapons[0][1]), std::string(29, 'x'));
    // Every other weapon entry stays empty. "Far" (ship 7), "NoSlot" (no slot number) and "Gun"
    // (slot 3) all went nowhere.
    for (int ship = 0; ship < 3; ++ship)
        for (int slot = 0; slot < 3; ++slot)
            if (ship != 0 || slot != 1) {
                EXPECT_EQ(ProfileNameOf(record.equippedWeapons[ship][slot]), "");
            }

    std::vector<int> picked;
    for (int i = 0; i < CProfileData::kCollectibles; ++i)
        if (record.collectibles[i] != 0) picked.push_back(i);
    // Collectible 5, set beforehand, is gone. Collectible 7 with the value 2 is not taken.
    // Collectible 9 with the quoted "1" is. Collectible 40 is reported as unknown.
    EXPECT_EQ(picked, (std::vector<int>{8, 9}));
    std::vector<int> cards;
    for (int i = 0; i < CProfileData::kCards; ++i)
        if (record.cards[i] != 0) cards.push_back(i);
    // Card 3 comes from the file. Card 4 is the preset that "card4 = 0" did not clear. card77 is
    // out of range and reported.
    EXPECT_EQ(cards, (std::vector<int>{3, 4}));

    const std::string reports = log.Joined();
    // The newline after each key makes the match exact. Without it, "it" would also match the
    // report for "item9", and "weapon0" would match "weapon0_1".
    for (const char* key : {"something", "item9", "it", "weapon1_3", "weapon7_0", "weapon0", "collectible40", "card77"})
        EXPECT_NE(reports.find(std::string("unknown key name: ") + key + "\n"), std::string::npos) << key;
    EXPECT_EQ(reports.find("unknown key name: card5"), std::string::npos);  // unknown sections pass silently
}

// Each case fills the first entries, adds one name, and lists the entries that are not empty. A
// prefix is a different name in either direction. A repeated name is not added. A ninth name is
// dropped when all eight entries are full.
TEST_F(ProfileSaveTest, AddNameComparesWholeNamesAndWritesNothingWhenEveryEntryIsTaken) {
    struct Case {
        std::vector<std::string> held;
        std::string name;
        std::vector<std::string> expected;
    };
    const std::string long40(40, 'y');
    const std::vector<Case> cases{
        {{"Cannon"}, "Can", {"Cannon", "Can"}},
        {{"Can"}, "Cannon", {"Can", "Cannon"}},
        {{"Cannon"}, "Cannon", {"Cannon"}},
        {{"a", "b", "c", "d", "e", "f", "g", "h"}, "i", {"a", "b", "c", "d", "e", "f", "g", "h"}},
        {{std::string(29, 'y')}, long40, {std::string(29, 'y')}},  // compared as it would be stored
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CProfileData record;
        // The held names go into the first entries in order, leaving the rest empty.
        for (std::size_t i = 0; i < c.held.size(); ++i) CopyProfileName(record.unlockedItems[i], c.held[i]);
        record.AddName(c.name);
        std::vector<std::string> names;
        for (const auto& entry : record.unlockedItems)
            if (!ProfileNameOf(entry).empty()) names.emplace_back(ProfileNameOf(entry));
        EXPECT_EQ(names, c.expected);
    }
}

// The first load keeps the file's text in the slot's storage. The second load parses that kept
// text, so the difficulty is still 3 although the file now says 4.
TEST_F(ProfileSaveTest, ASecondLoadParsesTheKeptTextAndOpensNoFile) {
    WriteSave("profileData {\n\tdifficulty = 3\n}\n");
    CApp app;
    ASSERT_EQ(app.LoadProfileData(0), 0);
    WriteSave("profileData {\n\tdifficulty = 4\n}\n");
    app.SetDifficulty(0, 0);
    ASSERT_EQ(app.LoadProfileData(0), 0);
    EXPECT_EQ(app.GetDifficulty(0), 3);
    // Another player slot's controller has a storage record of its own, not loaded yet.
    EXPECT_EQ(app.LoadFinished(1), 0);
    // Slot 1 has no kept text, so this load reads the file. The test expects the value 4 to show
    // through GetDifficulty(0) afterwards.
    ASSERT_EQ(app.LoadProfileData(1), 0);
    EXPECT_EQ(app.GetDifficulty(0), 4);
}

// A storage record whose loaded flag is cleared reads the file again; the other accessors reach the
// current record.
TEST_F(ProfileSaveTest, ClearingTheLoadedFlagReadsTheFileAgainAndTheAccessorsReachTheCurrentRecord) {
    WriteSave("profileData {\n\tdifficulty = 3\n}\n");
    CApp app;
    ASSERT_EQ(app.LoadProfileData(0), 0);
    WriteSave("profileData {\n\tdifficulty = 4\n}\n");
    for (std::int32_t outside : {-1, 4}) app.ClearProfileLoaded(outside);  // no such record: nothing
    // The kept text is still used, with difficulty 3. This shows the out-of-range clears above
    // changed nothing.
    ASSERT_EQ(app.LoadProfileData(0), 0);
    EXPECT_EQ(app.GetDifficulty(0), 3);
    // Clearing the flag of slot 0 drops the kept text, so the next load reads the file and finds
    // 4.
    app.ClearProfileLoaded(0);
    EXPECT_EQ(app.LoadFinished(0), 0);
    ASSERT_EQ(app.LoadProfileData(0), 0);
    EXPECT_EQ(app.GetDifficulty(0), 4);

    CProfileData& record = app.CurrentProfile();
    record.resolutionWidth = 1600;
    record.resolutionHeight = 900;
    // These accessors take no player and read the same record that CurrentProfile returns.
    EXPECT_EQ(app.GetProfileResolutionWidth(), 1600);
    EXPECT_EQ(app.GetProfileResolutionHeight(), 900);
    CopyProfileName(record.unlockedItems[7], "Chart");
    // The pointer compared here points into the record's own array, so a name written through the
    // record is what the accessor shows.
    ASSERT_EQ(app.GetUnlockedNameEntry(7), record.unlockedItems[7]);
    EXPECT_STREQ(app.GetUnlockedNameEntry(7), "Chart");
    // Only indexes 0 to 7 give an entry. Index 8 and index −1 both give nullptr.
    EXPECT_EQ(app.GetUnlockedNameEntry(8), nullptr);
    EXPECT_EQ(app.GetUnlockedNameEntry(-1), nullptr);
}

// A missing file returns −1 and writes a report. The record keeps difficulty 2, and the slot stays
// unloaded.
TEST_F(ProfileSaveTest, WithoutAFileTheLoadReportsAndChangesNothing) {
    CApp app;
    app.SetDifficulty(0, 2);
    CLogCapture log;
    EXPECT_EQ(app.LoadProfileData(0), -1);
    EXPECT_NE(log.Joined().find("Save file not found: profileSave.sav"), std::string::npos) << log.Joined();
    EXPECT_EQ(app.GetDifficulty(0), 2);
    EXPECT_EQ(app.LoadFinished(0), 0);
    // Player slots without a storage record.
    for (std::int32_t player : {-1, 4}) {
        EXPECT_EQ(app.LoadProfileData(player), -1);
        EXPECT_EQ(app.LoadProfileDataFromMemory(player), -1);
        EXPECT_EQ(app.LoadFinished(player), 0);
    }
}

// The text lacks its closing brace, so it does not parse. The load throws, moves the file aside,
// and leaves the record and the slot's storage untouched.
TEST_F(ProfileSaveTest, AFileThatDoesNotParseIsMovedAsideWholeReportedAndNotUsed) {
    const fs::path aside = user.Folder() / "profileSave.sav.bad";
    WriteSave("an older file that did not parse");
    // An older unreadable file already sits at the aside name. The move must replace it, which the
    // byte comparison against the new file shows.
    fs::rename(SavePath(), aside);
    WriteSave("profileData {\n\tdifficulty = 3\n");
    const std::string bytes = ReadBytes(SavePath());
    CApp app;
    app.SetDifficulty(0, 2);
    CLogCapture log;
    // The load reports failure with an exception, not a return value. The exception's fileName is
    // expected to be empty.
    try {
        app.LoadProfileData(0);
        ADD_FAILURE() << "no exception";
    } catch (const CConfigParseError& error) {
        EXPECT_EQ(error.fileName, "");
    }
    const std::string text = log.Joined();
    EXPECT_NE(text.find("Critical error: profileSave.sav cannot be read"), std::string::npos) << text;
    EXPECT_NE(text.find("the file is kept as profileSave.sav.bad"), std::string::npos) << text;
    // Moved whole, over the older one; the record and the storage are as they were.
    EXPECT_FALSE(fs::exists(SavePath()));
    EXPECT_EQ(ReadBytes(aside), bytes);
    EXPECT_EQ(app.GetDifficulty(0), 2);
    EXPECT_EQ(app.LoadFinished(0), 0);

    // Start-up finds no profile now, and the next save writes a new file beside the kept one.
    EXPECT_EQ(app.LoadProfileAtStartUp(), -1);
    app.SaveProfileData(0);
    // The new file holds a fresh save, and the file set aside keeps its bytes.
    EXPECT_EQ(SavedText().rfind("profileData {\n", 0), 0u);
    EXPECT_EQ(ReadBytes(aside), bytes);
}

TEST_F(ProfileSaveTest, AnUnreadableFileThatCannotBeMovedAsideIsNeverSavedOver) {
    WriteSave("profileData {\n\tdifficulty = 3\n");
    const std::string bytes = ReadBytes(SavePath());
    // A folder at the set-aside name: the rename fails.
    fs::create_directories(user.Folder() / "profileSave.sav.bad" / "inside");
    CApp app;
    CLogCapture log;
    // Start-up meets the unreadable file, and the move fails. After that, both saves below must
    // refuse to write.
    EXPECT_EQ(app.LoadProfileAtStartUp(), -1);
    app.SaveProfileData(0);
    // A second save shows that the refusal holds for every save call, not just the first.
    app.SaveProfileData(0);
    const std::string text = log.Joined();
    EXPECT_NE(text.find("could not be moved aside"), std::string::npos) << text;
    EXPECT_NE(text.find("Critical error: profileSave.sav is not saved"), std::string::npos) << text;
    // The unreadable file is kept byte for byte, since it may still hold the player's progress.
    EXPECT_EQ(ReadBytes(SavePath()), bytes);
}

// Three kinds of entry take the save's name in turn: a FIFO, a folder, and a link to a device that
// never ends. Each one must be reported as "Save file not found", not read.
TEST_F(ProfileSaveTest, AnythingButARegularFileAtTheNameCountsAsNoFile) {
    fs::create_directories(user.Folder());
    const std::vector<std::function<void()>> makers = {
        [&] { ASSERT_EQ(::mkfifo(SavePath().c_str(), 0600), 0); },
        [&] { fs::create_directory(SavePath()); },
        [&] { fs::create_symlink("/dev/zero", SavePath()); },
    };
    for (std::size_t i = 0; i < makers.size(); ++i) {
        makers[i]();
        CApp app;
        CLogCapture log;
        EXPECT_EQ(app.LoadProfileData(0), -1) << i;
        EXPECT_NE(log.Joined().find("Save file not found: profileSave.sav"), std::string::npos) << i;
        EXPECT_EQ(app.LoadFinished(0), 0) << i;
        // Clears the entry for the next kind. For the link, remove_all deletes the link itself and
        // not the device it points to.
        fs::remove_all(SavePath());
    }
}

TEST_F(ProfileSaveTest, AFileTooLargeOrHoldingAZeroByteIsMovedAsideWholeAndNeverSavedOver) {
    const fs::path aside = user.Folder() / "profileSave.sav.bad";
    const std::string progress = "profileData {\n\tdifficulty = 3\n}\ncards {\n\tcard5 = 1\n}\n";
    struct Case {
        const char* name;
        std::function<void()> write;
        const char* reason;
    };
    const std::vector<Case> cases = {
        // The player's unlocked cards follow the zero: reading up to it would lose them at the next save.
        {"zero byte",
         [&] {
             // The zero byte sits inside the text, and the cards section follows it.
             WriteSave("profileData {\n\tdifficulty = 3\n}\n" + std::string(1, '\0') + "cards {\n\tcard5 = 1\n}\n");
         },
         "its text holds a zero byte"},
        // One byte past the bound; sparse, so the test writes nothing, and the load must not read it.
        {"too large",
         [&] {
             WriteSave(progress);
             // The new size is one byte over kProfileSaveMaxBytes. The reason text below names the
             // limit in bytes.
             fs::resize_file(SavePath(), kProfileSaveMaxBytes + 1);
         },
         "it is larger than 16777216 bytes"},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty folder, so a .bad file left by the previous case cannot
        // count here.
        fs::remove_all(user.Folder());
        c.write();
        // The size and the first 64 bytes are recorded because the large file is not compared
        // whole. The file set aside must match both.
        const std::uintmax_t size = fs::file_size(SavePath());
        const std::string head = ReadHead(SavePath(), 64);
        CApp app;
        // The application sets difficulty 2 before start-up. The checks below show that the file's
        // difficulty of 3 never reaches the record.
        app.SetDifficulty(0, 2);
        CLogCapture log;
        EXPECT_EQ(app.LoadProfileAtStartUp(), -1) << c.name;
        const std::string text = log.Joined();
        EXPECT_NE(text.find(std::string("Critical error: profileSave.sav cannot be read, the profile is not used (") +
                            c.reason + "); the file is kept as profileSave.sav.bad"),
                  std::string::npos)
            << c.name << "\n"
            << text;
        EXPECT_FALSE(fs::exists(SavePath())) << c.name;
        ASSERT_TRUE(fs::exists(aside)) << c.name;
        EXPECT_EQ(fs::file_size(aside), size) << c.name;
        EXPECT_EQ(ReadHead(aside, 64), head) << c.name;
        EXPECT_EQ(app.GetDifficulty(0), 2) << c.name;
        EXPECT_EQ(app.LoadFinished(0), 0) << c.name;

        // The next save writes a new file beside the kept one.
        app.SaveProfileData(0);
        // The new save holds the application's difficulty of 2, and the file set aside keeps its
        // size.
        EXPECT_NE(SavedText().find("\tdifficulty = 2\n"), std::string::npos) << c.name;
        EXPECT_EQ(fs::file_size(aside), size) << c.name;
    }
}

// Ints are clamped to their ranges; a volume is what the scripts set, loud, negative or small, and only one
// that is no number at all is refused.
TEST_F(ProfileSaveTest, NumbersOutsideTheirRangesAreClampedAndVolumesAreKeptUnlessNoNumber) {
    WriteSave(
        "profileData {\n"
        "\tmusicVolume = nan\n"
        "\tsoundVolume = 1e39\n"
        "\tvoicesVolume = 7\n"
        "\tresolutionWidth = -5\n"
        "\tresolutionHeight = 2147483647\n"
        "\tantialiasing = 1000\n"
        "\tcampaignScore = -2147483648\n"
        "}\n");
    CApp app;
    app.SetMusicVolume(0, 0.25f);
    app.SetSoundVolume(0, 0.5f);
    CLogCapture log;
    ASSERT_EQ(app.LoadProfileData(0), 0);
    const CProfileData& record = app.CurrentProfile();
    // A "nan" in the file is refused, and the value set before the load stays.
    EXPECT_EQ(record.musicVolume, 0.25f);
    // 1e39 is larger than any finite float, so it counts as "not a number" too, and 0.5 stays.
    EXPECT_EQ(record.soundVolume, 0.5f);
    EXPECT_EQ(record.voicesVolume, 7.0f);
    // −5 is raised to 0. 2147483647 is lowered to 16384. An antialiasing of 1000 is lowered to 16.
    EXPECT_EQ(record.resolutionWidth, 0);
    EXPECT_EQ(record.resolutionHeight, 16384);
    EXPECT_EQ(record.antialiasing, 16);
    EXPECT_EQ(record.campaignScore, INT32_MIN);  // a score has no range beyond its type
    // What the sound categories were given is what the record holds.
    EXPECT_EQ(app.GetGlobalMusicVolume(), 0.25f);
    const std::string reports = log.Joined();
    EXPECT_NE(reports.find("profile value of musicvolume is not a number: nan"), std::string::npos) << reports;
    EXPECT_NE(reports.find("profile value of soundvolume is not a number"), std::string::npos) << reports;

    // A volume a script set to no number saves as the default; any other as it was set.
    app.SetMusicVolume(0, std::numeric_limits<float>::quiet_NaN());
    app.SetSoundVolume(0, -std::numeric_limits<float>::infinity());
    app.SetVoiceVolume(0, 3.0f);
    app.CurrentProfile().resolutionWidth = -1;
    app.SaveProfileData(0);
    const std::string text = SavedText();
    for (const char* line : {"\tmusicVolume = 1\n", "\tsoundVolume = 1\n", "\tvoicesVolume = 3\n",
                             "\tresolutionWidth = 0\n", "\tantialiasing = 16\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << text;

    // Finite volumes go through a save and a load unchanged.
    app.SetMusicVolume(0, 1.5f);
    app.SetSoundVolume(0, -0.25f);
    app.SetVoiceVolume(0, 0.0078125f);
    app.SaveProfileData(0);
    CApp fresh;
    ASSERT_EQ(fresh.LoadProfileData(0), 0);
    EXPECT_EQ(fresh.GetMusicVolume(0), 1.5f);
    EXPECT_EQ(fresh.GetSoundVolume(0), -0.25f);
    EXPECT_EQ(fresh.GetVoiceVolume(0), 0.0078125f);
    EXPECT_EQ(fresh.globalMusicVolume, 1.5f);
}

// ---- the saved game inputs ----

class ProfileInputHost final : public IInputHost {
public:
    HWND GetWindowHandle() override { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x5150)); }
    std::filesystem::path GetUserFolder() override { return folder.Path(); }
    // The mask maps any userIndex onto the four records. For example, an index of 5 reaches record
    // 1.
    CXboxGamepadInput& GetGamepadRecord(int userIndex) override { return records[userIndex & 3]; }
    TXInputPollEntry& GetXInputPollEntry(int userIndex) override { return poll[userIndex & 3]; }
    // Every request gets the same string, whatever text it asks for.
    CStringWrap* CreateLocalizedString(const char*) override { return CStringWrap::Create(u"key"); }

    TempDir folder;
    CXboxGamepadInput records[4];
    TXInputPollEntry poll[4];
};

// Two pads are plugged in, and the test expects three devices in all. Primary is saved by its
// instance id and secondary by its product id. A fresh application with the same devices must find
// the same positions again.
TEST_F(ProfileSaveTest, TheSavedInputsAreFoundByTheirDeviceIdsAndMissingKeysLookUpNone) {
    ResetFakeXInputPads();
    for (DWORD pad : {0u, 1u}) FakeXInputPad(pad).PlugIn();
    ProfileInputHost host;
    {
        CApp app;
        app.inputHost = &host;
        app.CreateGameInputDevices();
        ASSERT_EQ(app.GameInputCount(), 3u);
        app.primaryPlayerInput = 2;
        app.secondaryPlayerInput = 1;
        // With primary at position 2 and secondary at 1, the saved keys are that device's instance
        // id string and the other's product id string.
        app.SaveProfileData(0);
        const std::string text = SavedText();
        EXPECT_NE(text.find("\tprimaryPlayerInputHW = \"" + app.GameInputAt(2)->GetInstanceGuidString() + "\"\n"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("\tsecondaryPlayerInputProduct = \"" + app.GameInputAt(1)->GetProductGuidString() + "\"\n"),
                  std::string::npos);
    }
    CApp fresh;
    fresh.inputHost = &host;
    fresh.CreateGameInputDevices();
    ASSERT_EQ(fresh.LoadProfileData(0), 0);
    EXPECT_EQ(fresh.primaryPlayerInput, 2);
    EXPECT_EQ(fresh.secondaryPlayerInput, 1);

    CApp none;
    none.inputHost = &host;
    none.CreateGameInputDevices();
    none.primaryPlayerInput = 2;
    none.secondaryPlayerInput = 2;
    // The text is placed straight into the slot's storage with its loaded flag set, so the load
    // parses it without a file. It has no input keys, so both inputs fall back to 0.
    none.profileStorage[0] = {"profileData {\n\tdifficulty = 1\n}\n", true};
    ASSERT_EQ(none.LoadProfileData(0), 0);
    EXPECT_EQ(none.primaryPlayerInput, 0);
    EXPECT_EQ(none.secondaryPlayerInput, 0);
    // Unplugs the fake pads, so later tests start with none.
    ResetFakeXInputPads();
}

// ---- the hand-over to a mission's player ----

class FakeShip : public IProfileShip {
public:
    void EquipWeapon(const std::string& name) override { weapons.push_back(name); }
    void EquipUpgrade(const std::string& name) override { upgrades.push_back(name); }
    std::vector<std::string> weapons, upgrades;
};

class FakePlayer : public IProfilePlayer {
public:
    // The index is recorded, and a ship is given only for index 0 or 1. Any other index, such as
    // 2, finds no ship.
    IProfileShip* GetShip(std::int32_t index) override {
        shipsAsked.push_back(index);
        return index >= 0 && index < 2 ? &ships[index] : nullptr;
    }
    void SetActiveShip(IProfileShip* ship) override { activeShip = ship; }
    void SetWeaponOnIndex(std::int32_t index) override { weapon = index; }
    void AddInventoryItem(const std::string& name) override { items.push_back(name); }
    void AddSecretInventoryItem(const std::string& name) override { secretItems.push_back(name); }
    void SetStatistics(const TPlayerStatistics& s) override { statistics = s; }
    ossel::CScript* GetPlayerScript() override { return script; }
    // Sums every count the load passes on.
    void AddCollectedCollectibles(std::int32_t count) override { collected += count; }

    FakeShip ships[2];
    std::vector<std::int32_t> shipsAsked;
    IProfileShip* activeShip = nullptr;
    std::int32_t weapon = -1;
    std::vector<std::string> items, secretItems;
    TPlayerStatistics statistics;
    ossel::CScript* script = nullptr;
    std::int32_t collected = 0;
};

class FakeMissionWorld : public skerrow::test::FakeGameWorld {
public:
    void SetNumPlayersInMissionLoading(std::int32_t) override {}
    ossel::CScript* GetGameScript() override { return game; }
    ossel::CScript* GetMissionScript() override { return nullptr; }
    void CopySceneSettings() override {}
    // Records every slot the load asks for and answers with the same player each time.
    IProfilePlayer* GetProfilePlayer(std::int32_t slot) override {
        slotsAsked.push_back(slot);
        return player;
    }
    ossel::CScript* game = nullptr;
    IProfilePlayer* player = nullptr;
    std::vector<std::int32_t> slotsAsked;
};

class ProfileHandOverTest : public ProfileSaveTest {
protected:
    // Creates the script machine and publishes it through the global holder. The basic types are
    // created only once, since a later test finds CTypes::Void already set.
    void SetUp() override {
        CreateVirtualMachine(&holder);
        gVirtualMachineHolder = &holder;
        if (!ossel::CTypes::Void) ossel::CreateBasicTypes();
        ossel::RegisterScriptClasses();
    }
    // The world is detached and both scripts are released before the machine they were loaded into
    // is destroyed.
    void TearDown() override {
        SetGameWorld(nullptr);
        game.reset();
        playerScript.reset();
        DestroyVirtualMachine();
        gVirtualMachineHolder = nullptr;
    }

    // The game script gets the given mission type. Its functions count calls or switch a global,
    // and the player script's InitScore counts runs. That lets the tests see which steps of the
    // load ran.
    void MakeScripts(int missionType) {
        game.reset(loadScript1(nullptr, "game.sc",
                               ("int MISSION_TYPE_CAMPAIGN = 1;\nint missionType = " + std::to_string(missionType) +
                                ";\nint subtitles = -1;\nint newCardsCleared;\n"
                                "void TurnOnSubtitles() { subtitles = 1; }\n"
                                "void TurnOffSubtitles() { subtitles = 0; }\n"
                                "void ClearNewCards() { newCardsCleared = newCardsCleared + 1; }\n")
                                   .c_str()));
        playerScript.reset(
            loadScript1(nullptr, "player.sc", "int scored;\nvoid InitScore() { scored = scored + 1; }\n"));
        // The world hands these scripts and the fake player to the load, once SetGameWorld
        // installs it.
        world.game = game.get();
        player.script = playerScript.get();
        world.player = &player;
        SetGameWorld(&world);
    }

    // weapon2_0 names ship 2, which the fake player lacks. Collectibles 1 and 30 make two picked
    // items.
    static constexpr const char* kProgress =
        "profileData {\n"
        "\tsubtitles = 0\n"
        "\tactiveShip = 1\n"
        "\tactiveWeapon = 2\n"
        "\ttotalKills = 40\n"
        "\tcampaignScore = 500\n"
        "\tepisodeTime = 90\n"
        "\tepisodeScore = 7\n"
        "\tepisodeEndScore = 8\n"
        "\tepisodeDeaths = 3\n"
        "\tepisodeKills = 9\n"
        "\tepisodeCoins = 4\n"
        "\tepisodeCollectibles = 5\n"
        "}\n"
        "unlockedItems {\n\titem0 = \"Hook\"\n}\n"
        "equipedItems {\n\tweapon0_1 = \"Gun\"\n\tupgrade1_0 = \"Armor\"\n\tweapon2_0 = \"Lost\"\n}\n"
        "collectibles {\n\tcollectible1 = 1\n\tcollectible30 = 1\n}\n";

    TVirtualMachineHolder holder;
    ScriptPtr game;
    ScriptPtr playerScript;
    FakeMissionWorld world;
    FakePlayer player;
};

// A mission type of 1 equals MISSION_TYPE_CAMPAIGN, so the load equips ships and fills the
// player's inventory.
TEST_F(ProfileHandOverTest, ACampaignLoadEquipsTheShipsAndHandsTheProgressToThePlayer) {
    MakeScripts(1);
    WriteSave(kProgress);
    CApp app;
    CLogCapture log;
    ASSERT_EQ(app.LoadProfileData(0), 0);
    // The load asks for the player of slot 0 alone, again after each player script it runs.
    EXPECT_FALSE(world.slotsAsked.empty());
    // The count of 0s equals the number of requests, so every request was for slot 0.
    EXPECT_EQ(std::count(world.slotsAsked.begin(), world.slotsAsked.end(), 0),
              static_cast<std::ptrdiff_t>(world.slotsAsked.size()));
    // Unlocked names arrive as secret items, and equipped names as inventory items, each with
    // "Item" in front.
    EXPECT_EQ(player.secretItems, (std::vector<std::string>{"ItemHook"}));
    EXPECT_EQ(player.items, (std::vector<std::string>{"ItemGun", "ItemArmor", "ItemLost"}));
    EXPECT_EQ(player.ships[0].weapons, (std::vector<std::string>{"Gun"}));
    EXPECT_EQ(player.ships[1].upgrades, (std::vector<std::string>{"Armor"}));
    // Ship 2 does not exist: the item is stored but nothing is equipped.
    EXPECT_EQ(ProfileNameOf(app.CurrentProfile().equippedWeapons[2][0]), "Lost");
    // activeShip 1 chooses the second fake ship, and activeWeapon 2 is passed on as the weapon
    // index.
    EXPECT_EQ(player.activeShip, &player.ships[1]);
    EXPECT_EQ(player.weapon, 2);
    EXPECT_EQ(player.statistics.totalKills, 40);
    EXPECT_EQ(player.statistics.campaignScore, 500);
    EXPECT_EQ(player.statistics.episodeTime, 90.0f);
    EXPECT_EQ(player.statistics.episodeScore, 7);
    EXPECT_EQ(player.statistics.episodeEndScore, 8);
    EXPECT_EQ(player.statistics.episodeDeaths, 3);
    EXPECT_EQ(player.statistics.episodeKills, 9);
    EXPECT_EQ(player.statistics.episodeCoins, 4);
    EXPECT_EQ(player.statistics.episodeCollectibles, 5);
    // The two picked collectibles are passed on. The count is 2, not the episodeCollectibles value
    // of 5.
    EXPECT_EQ(player.collected, 2);
    EXPECT_EQ(playerScript->GetGlobal("scored"), ossel::Slot{1});
    // The settings step runs the game script's subtitle switch and clears the new cards.
    EXPECT_EQ(game->GetGlobal("subtitles"), ossel::Slot{0});
    EXPECT_EQ(game->GetGlobal("newCardsCleared"), ossel::Slot{1});
}

// A mission type of 0 is not the campaign. Nothing is equipped or put into the inventory, but the
// record keeps the names, and the statistics and collectibles still reach the player.
TEST_F(ProfileHandOverTest, OutsideTheCampaignItemsStayInTheRecordAndTheStatisticsStillGoOver) {
    MakeScripts(0);
    WriteSave(kProgress);
    CApp app;
    ASSERT_EQ(app.LoadProfileData(0), 0);
    EXPECT_TRUE(player.items.empty());
    EXPECT_TRUE(player.secretItems.empty());
    EXPECT_TRUE(player.ships[0].weapons.empty());
    EXPECT_EQ(ProfileNameOf(app.CurrentProfile().equippedWeapons[0][1]), "Gun");
    EXPECT_EQ(ProfileNameOf(app.CurrentProfile().unlockedItems[0]), "Hook");
    EXPECT_EQ(player.statistics.totalKills, 40);
    EXPECT_EQ(player.collected, 2);
}

}  // namespace
}  // namespace skerrow::test
