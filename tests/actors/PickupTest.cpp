// Pickups: the lifetime and its blinking, which waits while the first player has no control, and the
// offer to the players within reach.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/GameObjects.h"
#include "actors/Pickup.h"
#include "game/Game.h"
#include "game/GameWorldFixture.h"

namespace {

// Fixture with a 10000 by 10000 level, a "player" class and two pickup classes. Each pickup's
// PickedUpByPlayer appends the offered player's name to the game string "seen", so a test learns
// who was offered a pickup and in what order.
class Pickups : public gametest::GameWorld {
protected:
    void SetUp() override {
        GameWorld::SetUp();
        game->SetLevelSize(10000, 10000);
        AddClassScript("_player.sc",
                       "string GetCPPClassName() { return \"CPlayer\"; }\n"
                       "string GetGameClassName() { return \"player\"; }\n");
        // "bonus" stays where it is when offered; "gift" is taken by the first player offered it.
        for (const char* kind : {"bonus", "gift"})
            AddClassScript(std::string("_") + kind + ".sc",
                           std::string("CActor this;\n"
                                       "string GetCPPClassName() { return \"CPickup\"; }\n"
                                       "string GetGameClassName() { return \"") +
                               kind +
                               "\"; }\n"
                               "void PickedUpByPlayer(CPlayer p) { seen = seen + p.name; " +
                               (kind == std::string("gift") ? "this.Remove(); " : "") + "}\n");
    }

    // Each player gets a fresh controller, which the countdown test relies on for control, and
    // heightLayer 6, the layer the reach test treats as shared with the pickups.
    CActor* Player(int slot, const char* playerName, float x) {
        CActor* player = game->CreateActor("player");
        player->SetName(playerName);
        player->heightLayer = 6;
        player->position.x = x;
        player->SetController(new CController(""));
        game->SetPlayer(slot, player);
        return player;
    }
    // A radius of 10 sets the reach used in the offer test: radius plus 46, so 56 units.
    CPickup* Make(const char* kind) {
        auto* pickup = static_cast<CPickup*>(game->CreateActor(kind));
        pickup->radius = 10;
        return pickup;
    }
    // What "PickedUpByPlayer" saw during one tick.
    std::string Offered(CPickup* pickup) {
        // Only what this one tick appended to "seen" is returned, so earlier offers don't show in
        // the answer.
        const std::string before = GameString("seen");
        pickup->Tick(0.01f);
        return GameString("seen").substr(before.size());
    }
};

TEST_F(Pickups, ALimitedPickupShowsThenBlinksSlowlyThenFastAndGoes) {
    CActor* player = Player(0, "a", 5000);
    CPickup* pickup = Make("bonus");
    pickup->timeToDeath = 10;
    std::vector<float> toggles;
    float removedAt = -1;
    bool shown = true;
    // Ticks of 0.01 s run for up to 11 s and stop at the tick where lifeStatus reaches 2.
    for (int i = 1; i <= 1100 && removedAt < 0; ++i) {
        pickup->Tick(0.01f);
        const float t = 0.01f * static_cast<float>(i);
        if (pickup->modelShown != shown) toggles.push_back(t);
        shown = pickup->modelShown;
        if (pickup->lifeStatus == 2) removedAt = t;
    }
    ASSERT_FALSE(toggles.empty());
    // With 10 s to live, the pickup stays shown until 2.5 s.
    EXPECT_NEAR(toggles.front(), 2.5f, 0.011f);
    for (std::size_t k = 1; k < toggles.size(); ++k) {
        const float gap = toggles[k] - toggles[k - 1];
        const float remaining = 10 - toggles[k - 1];
        // Toggles come 0.34 s apart while more than 3 s remain and 0.16 s apart in the last 3 s.
        // Gaps starting within 0.01 s of the switch are left unchecked, since the tick there may
        // fall on either side.
        if (remaining > 3.01f) {
            EXPECT_NEAR(gap, 0.34f, 0.011f) << "slow blink at " << toggles[k];
        } else if (remaining < 2.99f) {
            EXPECT_NEAR(gap, 0.16f, 0.011f) << "fast blink at " << toggles[k];
        }
    }
    EXPECT_NEAR(removedAt, 10.0f, 0.011f);

    // Unlimited: no countdown at all.
    CPickup* lasting = Make("bonus");
    for (int i = 0; i < 100; ++i) lasting->Tick(0.1f);
    // A pickup whose timeToDeath was never set reads -1 and stays alive through 10 s of ticks.
    EXPECT_EQ(lasting->timeToDeath, -1.0f);
    EXPECT_EQ(lasting->lifeStatus, 0);
    (void)player;
}

TEST_F(Pickups, TheCountdownWaitsWhileTheFirstPlayerHasNoControl) {
    CActor* first = Player(0, "a", 5000);
    Player(1, "b", 5000);
    CPickup* pickup = Make("bonus");
    pickup->timeToDeath = 5;
    pickup->Tick(1);
    EXPECT_FLOAT_EQ(pickup->timeToDeath, 4);

    // A disabled controller, then no controller on the first player, each hold the countdown at 4,
    // even though player "b" keeps control throughout.
    first->controller->enabled = false;
    pickup->Tick(1);
    EXPECT_FLOAT_EQ(pickup->timeToDeath, 4);
    first->SetController(nullptr);
    pickup->Tick(1);
    EXPECT_FLOAT_EQ(pickup->timeToDeath, 4);
    first->SetController(new CController(""));
    pickup->Tick(1);
    EXPECT_FLOAT_EQ(pickup->timeToDeath, 3);

    // With both slots emptied there is no first player, and the countdown stays paused at 3.
    game->SetPlayer(1, nullptr);
    game->SetPlayer(0, nullptr);
    pickup->Tick(1);
    EXPECT_FLOAT_EQ(pickup->timeToDeath, 3);
}

TEST_F(Pickups, LivingPlayersWithinReachAreOfferedItUntilOneTakesIt) {
    // Reach is strict: "a" at exactly 56 is not offered while "b" at 55.9 is, and players in reach
    // are offered in slot order.
    CActor* a = Player(0, "a", 56);  // exactly radius + 46 away
    CActor* b = Player(1, "b", 55.9f);
    CPickup* bonus = Make("bonus");
    EXPECT_EQ(Offered(bonus), "b");
    a->position.x = 55.9f;
    EXPECT_EQ(Offered(bonus), "ab");
    EXPECT_EQ(Offered(bonus), "ab");  // kept: offered again at every tick

    // A player with zero health, a player on another layer, and any player while pickable is false
    // are all left out.
    b->health = 0;
    EXPECT_EQ(Offered(bonus), "a");
    b->health = 100;
    b->heightLayer = 8;  // no layer in common with the pickup
    EXPECT_EQ(Offered(bonus), "a");
    b->heightLayer = 6;
    bonus->pickable = false;
    EXPECT_EQ(Offered(bonus), "");

    CPickup* gift = Make("gift");
    // The gift removes itself when "a" takes it, so "b" is not offered it and the next tick offers
    // it to no one.
    EXPECT_EQ(Offered(gift), "a");
    EXPECT_EQ(Offered(gift), "");
}

}  // namespace
