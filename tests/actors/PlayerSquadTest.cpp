// The player's squad: four member slots that hold their members and point their AI controllers at the
// player, and up to four squad commands with their events.

#include <string>

#include "PlayerWorld.h"
#include "actors/AIController.h"
#include "core/LogFile.h"
#include "game/Game.h"

namespace {

// Fixture for the squad tests. Each test gets a player whose script appends "added;" or "removed;"
// to the game's seen string when a squad command event fires. The string is cleared after
// creation, so the tests compare only the events they cause.
class PlayerSquad : public playertest::PlayerWorld {
protected:
    void SetUp() override {
        PlayerWorld::SetUp();
        // Registers the controllerAI class script, so that CreateController("controllerAI") in
        // Boat returns a CAIController, the type the squad tests cast to.
        AddClassScript("_controllerAI.sc",
                       "string GetCPPClassName() { return \"CAIController\"; }\n"
                       "string GetGameClassName() { return \"controllerAI\"; }\n");
        player = MakePlayer(
            "void SquadCommandAdded() { seen = seen + \"added;\"; }\n"
            "void SquadCommandRemoved() { seen = seen + \"removed;\"; }\n");
        ClearSeen();
    }
    // A boat of the class with an AI controller, held by the test.
    CActor* Boat(const std::string& boatClass = "boat") {
        CActor* boat = ScriptedActor(boatClass, "");
        // The controller is set before the boat is held, so each boat joins the squad already
        // carrying an AI controller whose target list the squad changes.
        boat->SetController(game->CreateController("controllerAI"));
        return Hold(boat);
    }

    CPlayer* player = nullptr;
};

TEST_F(PlayerSquad, MembersFillTheFourSlotsAndADeadOnesSlotIsTakenOver) {
    // The fourth boat is of class "cutter". After the four adds, lastSquadType therefore shows the
    // class of the last member added, not the first.
    CActor* boats[5] = {Boat(), Boat(), Boat(), Boat("cutter"), Boat()};
    // The count is taken before any add, so the +1 checked below is exactly the reference the slot
    // takes.
    const std::int32_t before = boats[0]->GetRefCount();
    for (int i = 0; i < 4; ++i) player->AddSquadMember(boats[i]);
    EXPECT_EQ(boats[0]->GetRefCount(), before + 1) << "the slot holds its member";
    EXPECT_EQ(player->lastSquadType, "cutter");
    auto* ai = dynamic_cast<CAIController*>(boats[0]->controller);
    ASSERT_NE(ai, nullptr);
    // Adding a member gives its AI controller one main target, the player itself.
    ASSERT_EQ(ai->mainTargets->Size(), 1);
    EXPECT_EQ(ai->mainTargets->GetItem(0)->GetTarget(), player);
    EXPECT_EQ(ai->mainTargets->GetItem(0)->targetType, 3);

    player->AddSquadMember(boats[4]);
    EXPECT_FALSE(player->IsSquadMember(boats[4])) << "all four slots taken";
    EXPECT_FALSE(player->IsSquadMember(nullptr));
    EXPECT_EQ(player->GetSquadMember(-1), nullptr);
    EXPECT_EQ(player->GetSquadMember(4), nullptr);
    EXPECT_EQ(player->GetSquadMemberCount(), 4);

    // With lifeStatus set to 1, boats[2] stays in slot 2 but is no longer counted, so the count
    // drops from 4 to 3.
    boats[2]->lifeStatus = 1;
    EXPECT_EQ(player->GetSquadMemberCount(), 3) << "a dying member does not count";
    boats[1]->SetDead();
    // Slot 1 holds a dead member, so this add takes it over instead of failing for lack of room.
    // The count stays 3 because boats[2] is still dying.
    player->AddSquadMember(boats[4]);
    EXPECT_EQ(player->GetSquadMember(1), boats[4]);
    EXPECT_FALSE(player->IsSquadMember(boats[1]));
    EXPECT_EQ(player->GetSquadMemberCount(), 3);

    // Null only cleans up; out-of-range removals are ignored.
    boats[2]->SetDead();
    player->AddSquadMember(nullptr);
    // boats[2] has just died, so cleaning up on the null add empties slot 2.
    EXPECT_EQ(player->GetSquadMember(2), nullptr);
    player->RemoveSquadMember(7);
    // Index 7 lies outside the four slots and changes nothing. Index 0 empties the slot without
    // killing its member.
    player->RemoveSquadMember(0);
    EXPECT_EQ(player->GetSquadMember(0), nullptr);
    EXPECT_EQ(boats[0]->lifeStatus, 0) << "a removed member lives on";

    // A command added before the kill lets the last check show that KillSquadMembers leaves the
    // command list alone.
    player->AddSquadCommand(1, "attack");
    player->KillSquadMembers();
    // Only boats[3] and boats[4] still sit in slots at this point. Both are killed and every slot
    // is emptied.
    for (CActor* boat : {boats[3], boats[4]}) EXPECT_EQ(boat->lifeStatus, 2);
    for (int slot = 0; slot < 4; ++slot) EXPECT_EQ(player->GetSquadMember(slot), nullptr);
    EXPECT_EQ(player->GetSquadCommandCount(), 1) << "killing the squad keeps its commands";
}

TEST_F(PlayerSquad, AtMostFourCommandsEachIdOnceWithTheirEvents) {
    const char* names[] = {"one", "two", "three", "four"};
    for (int id = 1; id <= 4; ++id) player->AddSquadCommand(id, names[id - 1]);
    EXPECT_EQ(Seen(), "added;added;added;added;");
    {
        CLogCapture log;
        // A fifth command is refused with a script error in the log, and no "added" event is
        // raised for it.
        player->AddSquadCommand(5, "five");
        EXPECT_NE(
            log.Joined().find("Error from script: Adding 5th squad command, only 4 commands are allowed. \"five\""),
            std::string::npos)
            << log.Joined();
    }
    EXPECT_EQ(player->GetSquadCommandCount(), 4);
    // Empty although four adds were seen above, so each read of Seen covers only the events since
    // the previous read.
    EXPECT_EQ(Seen(), "");
    EXPECT_EQ(player->GetSquadCommandID(3), 4);
    EXPECT_EQ(player->GetSquadCommandName(2), "three");
    // Indices -1 and 4 fall outside the four commands. They give ID -1 and an empty name rather
    // than failing.
    for (std::int32_t outside : {-1, 4}) {
        EXPECT_EQ(player->GetSquadCommandID(outside), -1);
        EXPECT_EQ(player->GetSquadCommandName(outside), "");
    }

    player->RemoveSquadCommand(99);
    // Removal goes by ID, not index. ID 99 matches nothing yet still raises the event, and ID 2
    // removes "two".
    player->RemoveSquadCommand(2);
    EXPECT_EQ(Seen(), "removed;removed;") << "raised also when nothing was removed";
    // The later entries shift down, so index 1 now holds ID 3.
    EXPECT_EQ(player->GetSquadCommandID(1), 3);

    // Removing all members also clears every command, and raises a single removal event.
    player->RemoveAllSquadMembers();
    EXPECT_EQ(player->GetSquadCommandCount(), 0);
    EXPECT_EQ(Seen(), "removed;");
    player->AddSquadCommand(7, "attack");
    // A second add with the same ID is ignored. The first name is kept and no event is raised.
    player->AddSquadCommand(7, "defend");
    EXPECT_EQ(player->GetSquadCommandCount(), 1);
    EXPECT_EQ(player->GetSquadCommandName(0), "attack");
    EXPECT_EQ(Seen(), "added;");
}

}  // namespace
