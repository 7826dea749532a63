// The player's score and campaign figures: the score methods, the resets, the campaign data written into
// the profile record, and a whole round through the profile file into the next mission's player.

#include <cstring>
#include <string>

#include "PlayerWorld.h"
#include "app/ProfileData.h"
#include "core/LogFile.h"
#include "game/Game.h"
#include "support/ScopedUserFolder.h"

namespace {

// Fixture for a campaign mission: the game script declares the campaign mission type, and item
// classes plus three ship scripts are added, each ship's Init appending its name to "seen".
class PlayerCampaign : public playertest::PlayerWorld {
protected:
    void SetUp() override {
        PlayerWorld::SetUp();
        AddCampaignClasses();
    }
    std::string GameScriptSource() const override {
        // Both globals are 1, so missionType equals MISSION_TYPE_CAMPAIGN.
        return PlayerWorld::GameScriptSource() + "int MISSION_TYPE_CAMPAIGN = 1;\nint missionType = 1;\n";
    }
    // The profile names an item "Item<name>" and equips "<name>": items whose equipName is their name.
    void AddCampaignClasses() {
        AddItemClass("ItemGun", 1, "gun");
        AddItemClass("ItemCannon", 1, "cannon");
        AddItemClass("ItemArmor", 4, "armor");
        // ItemGunTwin shares the equip name "gun" with ItemGun, so the unlocked-items check can
        // show that a name is written only once.
        AddItemClass("ItemGunTwin", 1, "gun");
        for (int i = 0; i < 3; ++i)
            WriteScript("ship" + std::to_string(i) + ".sc",
                        "void Init() { seen = seen + \"ship" + std::to_string(i) + ";\"; }\n");
    }
    CPlayer* WithShips(int count) {
        // The player's InitScore also appends to "seen", so the carry-over test can tell that it
        // ran after the ship's Init.
        CPlayer* player = MakePlayer("void InitScore() { seen = seen + \"InitScore;\"; }\n");
        for (int i = 0; i < count; ++i) {
            auto* ship = new CPlayerShip();
            ship->scriptFileName = "ship" + std::to_string(i) + ".sc";
            player->AddShip(ship);
        }
        return player;
    }
    // The fixture application's current profile, written by SaveCampaignData and read by the
    // assertions.
    CProfileData& Record() { return app.CurrentProfile(); }

    skerrow::test::ScopedUserFolder user;
};

TEST_F(PlayerCampaign, ScoresGrowTogetherAndTheResetsKeepTheWholeGamesFigures) {
    CPlayer* player = MakePlayer();
    // A negative amount lowers all three scores together: 100 then -50 leaves each at 50.
    player->IncreaseScore(100);
    player->IncreaseScore(-50);
    EXPECT_EQ(player->score, 50);
    EXPECT_EQ(player->episodeScore, 50);
    EXPECT_EQ(player->chapterScore, 50);
    player->killsTotal = 9;
    player->chapterKills = player->episodeKills = 3;
    player->chapterTime = player->episodeTime = 12.0f;
    player->hordePickupCount = 2;
    player->ResetChapterStats();
    EXPECT_EQ(player->chapterScore, 0);
    EXPECT_EQ(player->chapterKills, 0);
    EXPECT_EQ(player->chapterTime, 0.0f);
    EXPECT_EQ(player->episodeScore, 50);
    EXPECT_EQ(player->episodeKills, 3);
    // The episode reset clears the episode figures only; score, killsTotal and hordePickupCount
    // outlive both resets.
    player->ResetEpisodeStats();
    EXPECT_EQ(player->episodeScore, 0);
    EXPECT_EQ(player->episodeKills, 0);
    EXPECT_EQ(player->episodeTime, 0.0f);
    EXPECT_EQ(player->score, 50);
    EXPECT_EQ(player->killsTotal, 9);
    EXPECT_EQ(player->hordePickupCount, 2);
}

TEST_F(PlayerCampaign, CampaignDataFillsTheRecordFromTheShipsPresent) {
    CPlayer* player = WithShips(2);
    player->score = 1234;
    player->episodeScore = 77;
    player->episodeTime = 59.9f;
    player->episodeKills = 5;
    player->episodeDeaths = 300;
    player->episodeCoins = 258;
    player->episodeCollectibles = 3;
    CPlayerShip* first = player->GetShip(0);
    for (const char* name : {"gun", "cannon", "mortar", "fourth"}) first->EquipWeapon(name);
    first->EquipUpgrade(std::string(35, 'x'));
    // Stale names are written first to show that saving clears slots with no ship behind them and
    // unlocked items beyond those it writes.
    CopyProfileName(Record().equippedWeapons[2][0], "stale");
    CopyProfileName(Record().unlockedItems[5], "stale");
    player->inventory->AddSecretItem("ItemGun");
    player->inventory->AddSecretItem("ItemGunTwin");
    player->inventory->AddItem("ItemCannon");
    player->activeShip = player->GetShip(0);

    player->SaveCampaignData();
    const CProfileData& record = Record();
    EXPECT_EQ(record.campaignScore, 1234);
    EXPECT_EQ(record.episodeScore, 77);
    // Traced values: 59.9 s is stored as 59, 300 deaths as 44 (300 - 256) and 258 coins as 2 (258
    // - 256).
    EXPECT_EQ(record.episodeTime, 59);
    EXPECT_EQ(record.episodeKills, 5);
    EXPECT_EQ(record.episodeDeaths, 44);
    EXPECT_EQ(record.episodeCoins, 2);
    EXPECT_EQ(record.episodeCollectibles, 3);
    EXPECT_EQ(record.activeShip, 0);
    EXPECT_EQ(ProfileNameOf(record.equippedWeapons[0][0]), "gun");
    EXPECT_EQ(ProfileNameOf(record.equippedWeapons[0][2]), "mortar");
    // The 35-character upgrade name is cut to 29 characters in the record.
    EXPECT_EQ(ProfileNameOf(record.equippedUpgrades[0][0]), std::string(29, 'x'));
    EXPECT_EQ(ProfileNameOf(record.equippedUpgrades[0][1]), "");
    EXPECT_EQ(ProfileNameOf(record.equippedWeapons[2][0]), "") << "cleared, and no third ship to read";
    // The unlocked items are the secret items' equip names, each once.
    EXPECT_EQ(ProfileNameOf(record.unlockedItems[0]), "gun");
    for (int i = 1; i < CProfileData::kUnlockedItems; ++i) EXPECT_EQ(ProfileNameOf(record.unlockedItems[i]), "") << i;
}

TEST_F(PlayerCampaign, TheProfileCarriesTheCampaignIntoTheNextMissionsPlayer) {
    CPlayer* player = WithShips(3);
    player->lightWeaponSlotsCount = 2;
    player->inventory->AddItem("ItemCannon");
    player->GetShip(2)->EquipWeapon("cannon");
    player->SetActiveShip(player->GetShip(2));
    player->score = 500;
    player->SaveCampaignData();
    // totalKills is set in the record after SaveCampaignData, and it comes back as the next
    // player's killsTotal.
    Record().totalKills = 40;
    app.SaveProfileData(0);

    // A fresh application and game, and the next mission's player with its ships.
    CApp fresh;
    gApp = &fresh;
    ei.dirLoader = &loader;  // the application points it at its own
    game->TearDownMission();
    game.reset();
    game = std::make_unique<CGame>();
    gameScript = game->GetGameScript();
    AddWorldClasses();
    AddCampaignClasses();
    // The player sits in slot 0 before LoadProfileData, so the load from profile slot 0 has a
    // player to fill.
    CPlayer* next = WithShips(3);
    next->lightWeaponSlotsCount = 2;
    game->SetPlayer(0, next);
    // Clearing "seen" leaves only what the load ran: ship 2's Init, then InitScore.
    ClearSeen();
    ASSERT_EQ(fresh.LoadProfileData(0), 0);
    EXPECT_EQ(next->score, 500);
    EXPECT_EQ(next->killsTotal, 40);
    EXPECT_EQ(next->activeShip, next->GetShip(2));
    ASSERT_NE(next->weapon, nullptr);
    EXPECT_EQ(next->weapon->gameClassName, "cannon");
    EXPECT_EQ(Seen(), "ship2;InitScore;");

    // The player slot is emptied and gApp pointed back at the fixture's app before fresh goes out
    // of scope at the end of the test.
    game->SetPlayer(0, nullptr);
    gApp = &app;
}

}  // namespace
