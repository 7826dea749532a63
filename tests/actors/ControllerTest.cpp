// The controller base: its counted target, its main-target list, the uncounted last reached target, and
// the members scripts use.

#include <string>

#include "ActorWorld.h"
#include "actors/EventArgs.h"
#include "actors/GameObjects.h"
#include "core/LogFile.h"
#include "scene/SceneNode.h"
#include "ossel/Args.h"
#include "ossel/RegisterClasses.h"
#include "ossel/Script.h"
#include "ossel/VirtualMachine.h"

namespace {

// The fixture adds nothing to ActorWorld: each test builds its controllers and actors from its
// helpers.
class ControllerTest : public actortest::ActorWorld {};

TEST_F(ControllerTest, SetTargetCountsTheNewTargetAndGivesBackTheOld) {
    CActor* first = NewActor();
    CActor* second = NewActor();
    const std::int32_t before = first->GetRefCount();
    // The controller gets a single reference here, so the Release at the end of the test is its
    // end. By then the target's count is expected back at `before`.
    auto* controller = new CController("");
    controller->AddRef();
    // The second SetTarget names the current target again; the count afterwards must still be
    // before+1, not before+2.
    controller->SetTarget(first);
    controller->SetTarget(first);
    EXPECT_EQ(first->GetRefCount(), before + 1) << "the current target again keeps one reference";
    controller->SetTarget(second);
    EXPECT_EQ(first->GetRefCount(), before);
    EXPECT_EQ(second->GetRefCount(), before + 1);
    controller->Release();
    EXPECT_EQ(second->GetRefCount(), before) << "the controller's end gives its target back";
}

// Through the script, x gains and then loses a reference while y keeps exactly one. "y" is
// appended to `seen` only when reading the target back yields y.
TEST_F(ControllerTest, AScriptWritingTheTargetKeepsTheCountsBalanced) {
    CActor* ship = ScriptedActor("pilot",
                                 "void Aim(CActor x, CActor y) {\n"
                                 "  CController c = this.GetController();\n"
                                 "  c.target = x;\n"
                                 "  c.target = y;\n"
                                 "  if (c.target == y) seen = seen + \"y\";\n"
                                 "}\n");
    ASSERT_NE(ship, nullptr);
    // SetController(nullptr) further down ends this controller, which must give y's reference back
    // (y returns to `before`).
    ship->SetController(new CController(""));
    CActor* x = NewActor();
    CActor* y = NewActor();
    const std::int32_t before = x->GetRefCount();
    ASSERT_TRUE(ossel::CallScriptFunction(ship->GetScript(), "Aim",
                                          ossel::CArgsImpl2<CActor*, CActor*>(ossel::GetVirtualMachine(), x, y), true));
    EXPECT_EQ(GameString("seen"), "y");
    EXPECT_EQ(x->GetRefCount(), before);
    EXPECT_EQ(y->GetRefCount(), before + 1);
    EXPECT_EQ(ship->controller->target, y);
    ship->SetController(nullptr);
    EXPECT_EQ(y->GetRefCount(), before);
}

TEST_F(ControllerTest, TheListIsTheControllersOwnAndItsEndGivesTheEntriesBack) {
    // A stored foreign list would dangle once its owner let it go; the write is refused and the script
    // goes on with the controller's own list.
    CActor* ship = ScriptedActor("pilot",
                                 "void Swap(CController c, CLNOArray list) {\n"
                                 "  c.targets = list;\n"
                                 "  c.targets.AddItem(list.GetItem(0));\n"
                                 "}\n");
    ASSERT_NE(ship, nullptr);
    CActor* listed = NewActor();
    CActor* foreign = NewActor();
    const std::int32_t before = listed->GetRefCount();
    // The script's list is a local of the test holding `foreign`; it is emptied at the end.
    CLNOArray scriptList;
    scriptList.Add(foreign);
    auto* controller = new CController("");
    ship->SetController(controller);
    CLNOArray* embedded = controller->targets;
    // The same actor added twice is kept twice and counted twice: before+2.
    embedded->Add(listed);
    embedded->Add(listed);
    EXPECT_EQ(listed->GetRefCount(), before + 2);

    CLogCapture log;
    // Afterwards the log reports the refused write and the pointer is unchanged. The embedded list
    // holds 3 entries, two `listed` plus `foreign` appended by AddItem. `foreign` counts before+2:
    // one reference from the script list and one from the embedded entry.
    ASSERT_TRUE(ossel::CallScriptFunction(
        ship->GetScript(), "Swap",
        ossel::CArgsImpl2<CController*, CLNOArray*>(ossel::GetVirtualMachine(), controller, &scriptList), true));
    EXPECT_NE(log.Joined().find("targets is the controller's own list"), std::string::npos);
    EXPECT_EQ(controller->targets, embedded);
    EXPECT_EQ(embedded->Size(), 3);
    EXPECT_EQ(foreign->GetRefCount(), before + 2);

    // Dropping the controller releases every entry of its embedded list: both of `listed`'s
    // references go, and `foreign` keeps only the script list's.
    ship->SetController(nullptr);
    EXPECT_EQ(listed->GetRefCount(), before);
    EXPECT_EQ(foreign->GetRefCount(), before + 1) << "only the script's list holds it now";
    EXPECT_EQ(scriptList.Size(), 1);
    // The test's own list is emptied before it leaves scope.
    scriptList.Clear();
}

// lastReachedTarget holds no reference: assigning it leaves the count as it was. Once the actor's
// only reference is released, Get returns null instead of the old address.
TEST_F(ControllerTest, TheLastReachedTargetReadsNullOnceItsObjectIsGone) {
    auto* controller = new CController("");
    controller->AddRef();
    auto* point = new CActor("");
    point->AddRef();
    const std::int32_t before = point->GetRefCount();
    controller->lastReachedTarget = point;
    EXPECT_EQ(point->GetRefCount(), before) << "no reference is held";
    EXPECT_EQ(controller->lastReachedTarget.Get(), point);
    point->Release();
    EXPECT_EQ(controller->lastReachedTarget.Get(), nullptr);
    controller->Release();
}

// An owner written by a script behaves the same way: Get returns `other` until that actor's last
// reference goes, then null.
TEST_F(ControllerTest, AnOwnerAScriptNamedReadsNullOnceThatActorIsGone) {
    CActor* ship = ScriptedActor("pilot", "void Own(CController c, CActor a) { c.owner = a; }\n");
    ASSERT_NE(ship, nullptr);
    auto* controller = new CController("");
    ship->SetController(controller);
    auto* other = new CActor("");
    other->AddRef();
    ASSERT_TRUE(ossel::CallScriptFunction(
        ship->GetScript(), "Own",
        ossel::CArgsImpl2<CController*, CActor*>(ossel::GetVirtualMachine(), controller, other), true));
    EXPECT_EQ(controller->owner.Get(), other);
    other->Release();
    EXPECT_EQ(controller->owner.Get(), nullptr);
    // Stopping the owner would have written into the actor that went.
    controller->Disable();
    // Dropping the controller from the ship ends the test with no controller left on it.
    ship->SetController(nullptr);
}

// Disable clears `enabled` and stops the owner, taking speedDesired from 0.8 to 0. Enable only
// turns the flag back on; the speed is not checked afterwards.
TEST_F(ControllerTest, DisableStopsTheOwnerAndEnableSwitchesBackOn) {
    CActor* ship = NewActor();
    ship->SetController(new CController(""));
    ship->speedDesired = 0.8f;
    ship->controller->Disable();
    EXPECT_FALSE(ship->controller->enabled);
    EXPECT_FLOAT_EQ(ship->speedDesired, 0.0f);
    ship->controller->Enable();
    EXPECT_TRUE(ship->controller->enabled);
    ship->SetController(nullptr);

    // Without an owner only the flag changes.
    auto* loose = new CController("");
    // A controller without an owner is held and released by the test itself.
    loose->AddRef();
    loose->Disable();
    EXPECT_FALSE(loose->enabled);
    loose->Release();
}

// The "brain" class script names CController as its native class, so CreateController builds one
// whose Tick appends "t". Three ticks run (enabled, disabled, enabled again), and only the enabled
// ones leave a mark: "t", then "tt".
TEST_F(ControllerTest, TheTickRunsTheScriptOnlyWhileEnabled) {
    AddClassScript("_brain.sc",
                   "string GetCPPClassName() { return \"CController\"; }\n"
                   "string GetGameClassName() { return \"brain\"; }\n"
                   "void Tick() { seen = seen + \"t\"; }\n");
    CActor* ship = NewActor();
    ship->SetController(game->CreateController("brain"));
    ASSERT_NE(ship->controller, nullptr);
    ship->controller->Tick(0.1f);
    ship->controller->Disable();
    ship->controller->Tick(0.1f);
    EXPECT_EQ(GameString("seen"), "t");
    ship->controller->Enable();
    ship->controller->Tick(0.1f);
    EXPECT_EQ(GameString("seen"), "tt");
    ship->SetController(nullptr);
}

// Both a null controller and a freshly made one return true and hand back the target itself as the
// waypoint.
TEST_F(ControllerTest, WithoutAControllerOrAGraphTheWaypointIsTheTarget) {
    const D3DXVECTOR3 from(0.0f, 0.0f, 0.0f);
    const D3DXVECTOR3 target(30.0f, 40.0f, 5.0f);
    D3DXVECTOR3 out;
    EXPECT_TRUE(CController::GetPathWaypoint(nullptr, out, from, target));
    EXPECT_EQ(out, target);
    auto* controller = new CController("");
    controller->AddRef();
    // `out` is reset so the second check cannot pass on the first call's value.
    out = D3DXVECTOR3();
    EXPECT_TRUE(CController::GetPathWaypoint(controller, out, from, target));
    EXPECT_EQ(out, target);
    controller->Release();
}

// The script class row of CController must list each of these methods and properties; a missing
// one is named in the failure message.
TEST_F(ControllerTest, ScriptsSeeTheMembers) {
    const ossel::TScriptClassRow* row = ossel::FindScriptClassRow("CController");
    ASSERT_NE(row, nullptr);
    for (const char* method : {"ReorganizeEscorts", "Enable", "Disable", "SetTarget"})
        EXPECT_NE(row->methods->Find(method), nullptr) << method;
    for (const char* property : {"enabled", "owner", "seeRange", "lostRange", "attackRange", "targetRange", "sleepTime",
                                 "target", "lastReachedTarget", "targets", "targetsChoosing", "targetOffsetAngle"})
        EXPECT_NE(row->properties->Find(property), nullptr) << property;
}

// A leader whose model has escort sockets at given places, and escorts steered by AI controllers.
class EscortSlots : public actortest::ActorWorld {
protected:
    // The escort list is emptied before the base teardown releases the held actors and deletes the
    // models.
    void TearDown() override {
        escorts.Clear();
        ActorWorld::TearDown();
    }
    // The "leader" model gets one child node per slot name. After loading, each named node is
    // found in the leader's loaded model and its world translation (_41, _42, _43) is set to the
    // slot's place.
    void MakeLeader(const std::vector<std::pair<const char*, D3DXVECTOR3>>& slots) {
        std::vector<CSceneNode*> nodes;
        for (const auto& slot : slots) nodes.push_back(Named(slot.first));
        AddModel("leader", nodes);
        leader = NewActor();
        leader->LoadModel("leader");
        for (const auto& [socketName, at] : slots) {
            CSceneNode* node = leader->FindModelNode(socketName);
            ASSERT_NE(node, nullptr);
            node->world._41 = at.x;
            node->world._42 = at.y;
            node->world._43 = at.z;
        }
    }
    // An escort at (x, y); with an AI target on the leader unless told otherwise.
    CActor* Escort(float x, float y, bool withTarget = true) {
        CActor* escort = NewActor();
        escort->SetPosition3(x, y, 0.0f);
        auto* ai = new CAIController("");
        escort->SetController(ai);
        if (withTarget) {
            ai->aiTarget = new CAITarget(leader, CAITarget::FOLLOW);
            ai->aiTarget->AddRef();
        }
        escorts.Add(escort);
        return escort;
    }
    // The cast is only valid for escorts made by Escort, whose controller is a CAIController.
    static CAITarget* TargetOf(CActor* escort) { return static_cast<CAIController*>(escort->controller)->aiTarget; }
    static void ExpectSlot(CActor* escort, const char* slot) {
        CAITarget* target = TargetOf(escort);
        ASSERT_NE(target, nullptr);
        EXPECT_TRUE(target->useSocket) << slot;
        EXPECT_EQ(target->socketName, slot);
    }

    CActor* leader = nullptr;
    CActorArray escorts;
};

// With 3 slots and 2 escorts, each escort takes its nearest slot. North at (0, 90) lies 10 from
// escort2 at (0, 100); east at (95, 0) lies 5 from escort1 at (100, 0). escort3 stays empty.
TEST_F(EscortSlots, MoreSlotsThanEscortsFillOneEachNearestFirst) {
    MakeLeader({{"escort1", {100, 0, 0}}, {"escort2", {0, 100, 0}}, {"escort3", {-100, 0, 0}}});
    CActor* north = Escort(0, 90);
    CActor* east = Escort(95, 0);
    // The leader's controller, as its script would ask.
    leader->SetController(new CController(""));
    leader->controller->ReorganizeEscorts(&escorts, 3);
    ExpectSlot(north, "escort2");
    ExpectSlot(east, "escort1");
    // The socket is looked up again at the next position query.
    EXPECT_EQ(TargetOf(east)->socketModelChange, -1);
    // The looked-up socket is escort1's node, so the target position reads its x of 100.
    EXPECT_FLOAT_EQ(TargetOf(east)->GetTargetPosition()->x, 100.0f);
}

TEST_F(EscortSlots, AnEscortWithoutAnAITargetShrinksTheCount) {
    MakeLeader({{"escort1", {100, 0, 0}}, {"escort2", {0, 100, 0}}});
    // At (99, 0) this escort is 1 from escort1 and takes it.
    CActor* placedFirst = Escort(99, 0);
    CActor* idle = Escort(0, 80, false);
    CActor* late = Escort(0, 60);
    TargetOf(late)->SetSocket("escort2");
    CController::AssignEscortSlots(2, leader, &escorts);
    ExpectSlot(placedFirst, "escort1");
    EXPECT_EQ(TargetOf(idle), nullptr);
    // The idle escort was picked for escort2 and gave the slot up: nobody takes it, the last one steers at
    // the leader itself.
    EXPECT_FALSE(TargetOf(late)->useSocket);
    EXPECT_EQ(TargetOf(late)->GetTargetPosition(), &leader->position);
}

// The leader has only escort1 and escort3 but 3 slots are asked for, and the assertion text
// "socketIndex!=-1" is expected in the log. East takes escort1 and west takes escort3. Spare,
// preset to escort1, ends without a socket.
TEST_F(EscortSlots, AMissingSocketIsReportedAndTheOtherSlotsFilled) {
    MakeLeader({{"escort1", {100, 0, 0}}, {"escort3", {-100, 0, 0}}});
    CActor* east = Escort(90, 0);
    CActor* west = Escort(-90, 0);
    CActor* spare = Escort(0, 90);
    TargetOf(spare)->SetSocket("escort1");
    CLogCapture log;
    CController::AssignEscortSlots(3, leader, &escorts);
    EXPECT_NE(log.Joined().find("socketIndex!=-1"), std::string::npos);
    ExpectSlot(east, "escort1");
    ExpectSlot(west, "escort3");
    EXPECT_FALSE(TargetOf(spare)->useSocket);
}

// 25 slots exceeds the limit of 20 named in the logged assertion. The one real slot is still
// filled: east gets escort1.
TEST_F(EscortSlots, OutsideTheLimitsNothingBreaks) {
    MakeLeader({{"escort1", {100, 0, 0}}});
    CActor* east = Escort(90, 0);
    {
        CLogCapture log;
        CController::AssignEscortSlots(25, leader, &escorts);
        EXPECT_NE(log.Joined().find("numSlots<=20"), std::string::npos);
    }
    ExpectSlot(east, "escort1");

    // A controller without owner, and an escort steered by a plain controller, change nothing.
    TargetOf(east)->useSocket = false;
    auto* loose = new CController("");
    loose->AddRef();
    loose->ReorganizeEscorts(&escorts, 1);
    EXPECT_FALSE(TargetOf(east)->useSocket);
    loose->Release();
    CActor* plain = NewActor();
    plain->SetController(new CController(""));
    CActorArray others;
    others.Add(plain);
    // An escort with a plain controller, and then a slot count of 0, must leave east's cleared
    // flag untouched.
    CController::AssignEscortSlots(1, leader, &others);
    CController::AssignEscortSlots(0, leader, &escorts);
    EXPECT_FALSE(TargetOf(east)->useSocket);
    // The local list is emptied before it leaves scope.
    others.Clear();
}

}  // namespace
