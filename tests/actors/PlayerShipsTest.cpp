// The player's ships: the owned list, stepping to the next or previous unlocked ship, and making a ship
// active, which reloads the player's script from the ship's and re-equips the ship's items.

#include <string>

#include "PlayerWorld.h"
#include "core/LogFile.h"
#include "game/Game.h"

namespace {

// Every ship script sets up a pilot, which reports the squad type it is told.
std::string ShipScript(const std::string& tag) {
    return "void Init() { seen = seen + \"" + tag +
           ";\"; this.SetController(game.CreateController(\"pilot\")); }\n"
           "void OnScriptUnload() { seen = seen + \"unload;\"; }\n";
}

class PlayerShips : public playertest::PlayerWorld {
protected:
    void SetUp() override {
        PlayerWorld::SetUp();
        for (const char* tag : {"ship0", "ship1", "ship2", "ship3"})
            WriteScript(std::string(tag) + ".sc", ShipScript(tag));
    }

    // A player with `count` ships of the scripts ship0.sc, ship1.sc, ...
    CPlayer* WithShips(int count) {
        CPlayer* player = MakePlayer();
        for (int i = 0; i < count; ++i) {
            auto* ship = new CPlayerShip();
            ship->scriptFileName = "ship" + std::to_string(i) + ".sc";
            player->AddShip(ship);
        }
        ClearSeen();
        return player;
    }
};

TEST_F(PlayerShips, ShipsAreOwnedOnceAndOutOfRangeIndexesAreReported) {
    CPlayer* none = WithShips(0);
    {
        CLogCapture log;
        EXPECT_EQ(none->GetShip(0), nullptr);
        EXPECT_NE(log.Joined().find("No player ship is defined"), std::string::npos) << log.Joined();
    }
    EXPECT_EQ(none->GetNextShip(), nullptr);
    EXPECT_EQ(none->GetPrevShip(), nullptr);
    none->ActivateNextShip();
    EXPECT_EQ(none->activeShip, nullptr);

    CPlayer* player = WithShips(3);
    for (std::int32_t index : {5, -1}) {
        CLogCapture log;
        EXPECT_EQ(player->GetShip(index), nullptr);
        EXPECT_NE(log.Joined().find("Ship with index " + std::to_string(index) + " is not defined"), std::string::npos)
            << log.Joined();
    }
    // A null ship and a ship another player owns are refused; each ship is freed once, by its owner.
    CLogCapture log;
    none->AddShip(nullptr);
    none->AddShip(player->GetShip(0));
    EXPECT_EQ(none->GetShipsCount(), 0);
    EXPECT_NE(log.Joined().find("AddShip: the ship is NULL"), std::string::npos) << log.Joined();
    EXPECT_NE(log.Joined().find("AddShip: the ship belongs to a player already"), std::string::npos);
    EXPECT_EQ(player->GetShipsCount(), 3);
}

TEST_F(PlayerShips, SteppingSkipsLockedShipsAndTheWalkEndsAfterOneLap) {
    CPlayer* player = WithShips(3);
    CPlayerShip* ships[] = {player->GetShip(0), player->GetShip(1), player->GetShip(2)};
    ships[2]->unlocked = false;
    EXPECT_EQ(player->GetActiveShipIndex(), 1) << "no active ship";
    EXPECT_EQ(player->GetNextShip(), ships[0]) << "an unlisted active ship: the first";
    EXPECT_EQ(player->GetPrevShip(), ships[2]) << "an unlisted active ship: the last";
    player->SetActiveShip(ships[1]);
    EXPECT_EQ(player->GetNextShip(), ships[2]) << "locked ships are not skipped here";
    player->ActivateNextShip();
    EXPECT_EQ(player->activeShip, ships[0]);
    EXPECT_EQ(player->GetActiveShipIndex(), 0);
    player->ActivatePrevShip();
    EXPECT_EQ(player->activeShip, ships[1]) << "the locked last ship is skipped backward too";

    // No unlocked ship: one lap, nothing activated.
    for (CPlayerShip* ship : ships) ship->unlocked = false;
    ClearSeen();
    player->ActivateNextShip();
    player->ActivatePrevShip();
    EXPECT_EQ(player->activeShip, ships[1]);
    EXPECT_EQ(Seen(), "");

    // With the active ship past the first three, the index answers 1.
    auto* fourth = new CPlayerShip();
    fourth->scriptFileName = "ship3.sc";
    player->AddShip(fourth);
    player->SetActiveShip(fourth);
    EXPECT_EQ(player->GetActiveShipIndex(), 1);
}

// Only the list keeps ships: a ship from elsewhere made active would stay named by the player after the
// script deleted it, and the next reset would load its script from freed memory.
TEST_F(PlayerShips, OnlyAShipOfThePlayersListBecomesActive) {
    CPlayer* player = MakePlayer(
        "void Stray() {\n"
        "  CPlayerShip stray = app.CreatePlayerShip();\n"
        "  this.SetActiveShip(stray); app.DeleteObject(stray); this.ResetActiveShip();\n"
        "}\n");
    auto* ship = new CPlayerShip();
    ship->scriptFileName = "ship2.sc";
    player->AddShip(ship);
    player->SetActiveShip(ship);
    ClearSeen();
    CLogCapture log;
    ASSERT_TRUE(ossel::CallScriptFunction(player->GetScript(), "Stray", ossel::NoArgs, true));
    EXPECT_NE(log.Joined().find("SetActiveShip: the ship is not one of"), std::string::npos) << log.Joined();
    EXPECT_EQ(player->activeShip, ship);
    // The reset reloads the listed ship's script.
    EXPECT_NE(Seen().find("unload;ship2;"), std::string::npos);
    EXPECT_EQ(player->GetShipsCount(), 1);
}

TEST_F(PlayerShips, MakingAShipActiveReloadsItsScriptAndReEquipsItsItems) {
    CPlayer* player = WithShips(3);
    player->lastSquadType = "cutter";
    player->lightWeaponSlotsCount = 2;
    player->heavyWeaponSlotsCount = 0;
    CInventory* inventory = player->inventory;
    for (const char* item : {"ItemWGatlingLight", "ItemWCannon", "ItemWMortar", "ItemUArmor"})
        ASSERT_GE(inventory->AddItem(item), 0) << item;
    CPlayerShip* ship = player->GetShip(1);
    for (const char* name : {"gun", "nothing", "mortar", "cannon"}) ship->EquipWeapon(name);
    ship->EquipUpgrade("armor");

    player->SetActiveShip(ship);
    EXPECT_EQ(Seen(), "ship1;squad:cutter;");
    EXPECT_EQ(player->scriptFileName, "ship1.sc");
    // The mortar finds no heavy slot; the last weapon that found a slot is mounted.
    EXPECT_EQ(player->mainWeapons->strings, (std::vector<std::string>{"gun", "cannon"}));
    ASSERT_NE(player->weapon, nullptr);
    EXPECT_EQ(player->weapon->gameClassName, "cannon");
    EXPECT_NE(player->GetModifierByName("armor"), nullptr);
    EXPECT_TRUE(inventory->GetWeaponOnPos(0)->equiped);
    EXPECT_FALSE(inventory->GetWeaponOnPos(2)->equiped);
    EXPECT_EQ(ship->equipedWeapons.size(), 4u) << "the ship's list is left as it was";

    // Set again: the controller's boost goes off first, and the armor is replaced, not doubled.
    player->ResetActiveShip();
    EXPECT_EQ(Seen(), "boostOff;unload;ship1;squad:cutter;");
    int armors = 0;
    for (CModifier* modifier : player->modifiers)
        if (modifier->gameClassName == "armor" && modifier->lifeStatus == 0) ++armors;
    EXPECT_EQ(armors, 1);
}

TEST_F(PlayerShips, ResettingWithoutAnActiveShipReloadsTheCurrentScriptOnly) {
    WriteScript("current.sc", "void Init() { seen = seen + \"current;\"; }\n");
    CPlayer* player = WithShips(3);
    player->ChangeScript("current.sc");
    player->ForceScriptChange();
    player->lastSquadType = "cutter";
    ClearSeen();
    player->ResetActiveShip();
    EXPECT_EQ(Seen(), "current;");
    EXPECT_EQ(player->activeShip, nullptr);
    EXPECT_EQ(player->scriptFileName, "current.sc");
}

TEST_F(PlayerShips, AShipsListsAddAlwaysAndRemoveTheFirstExactName) {
    CPlayerShip ship;
    ship.EquipWeapon("gun");
    ship.EquipWeapon("gun");
    ship.EquipUpgrade("armor");
    ship.UnequipWeapon("GUN");
    EXPECT_EQ(ship.equipedWeapons.size(), 2u);
    ship.UnequipWeapon("gun");
    EXPECT_EQ(ship.equipedWeapons.size(), 1u);
    EXPECT_EQ(ship.GetEquipedWeaponAtIndex(0), "gun");
    EXPECT_EQ(ship.GetEquipedWeaponAtIndex(-1), "");
    EXPECT_EQ(ship.GetEquipedUpgradeAtIndex(1), "");
    ship.RemoveAllItems();
    EXPECT_TRUE(ship.equipedWeapons.empty() && ship.equipedUpgrades.empty());
}

}  // namespace
