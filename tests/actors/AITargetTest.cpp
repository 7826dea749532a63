// AI target records: their count and their object's, and the socket they may aim at.

#include "actors/AITarget.h"

#include "actors/ActorWorld.h"
#include "core/LogFile.h"
#include "ossel/Args.h"
#include "ossel/HostCalls.h"
#include "ossel/RegisterClasses.h"
#include "ossel/Script.h"
#include "ossel/VirtualMachine.h"
#include "scene/SceneNode.h"

namespace {

// Every test starts from a leader actor at (10, 20, 0) carrying the model "leader", whose socket
// "escort1" is placed at (5, 6, 7). The model "leader2" holds "escort1" after "mast", so reloading
// with it puts the socket at another index as well as another place.
class AITargetTest : public actortest::ActorWorld {
protected:
    void SetUp() override {
        ActorWorld::SetUp();
        AddModel("leader", {Named("escort1"), Named("gun")});
        AddModel("leader2", {Named("mast"), Named("escort1")});
        leader = NewActor();
        leader->SetPosition3(10.0f, 20.0f, 0.0f);
        leader->LoadModel("leader");
        PlaceSocket("escort1", 5.0f, 6.0f, 7.0f);
    }
    // Where the model update would have put the socket.
    void PlaceSocket(const char* socketName, float x, float y, float z) {
        // Writes only the translation row (_41, _42, _43) of the node's world matrix, which is the
        // part the record reads as the socket's position. A failed ASSERT returns from this
        // helper, not from the test.
        CSceneNode* node = leader->FindModelNode(socketName);
        ASSERT_NE(node, nullptr);
        node->world._41 = x;
        node->world._42 = y;
        node->world._43 = z;
    }
    // A record held as a list would hold it.
    CAITarget* Held(CLocatedNamedObject* object, std::int32_t type = CAITarget::FOLLOW) {
        // A new record starts with no count of its own, as the test of two holders shows: this
        // AddRef stands for the holding list, so one Release by the test deletes it. The record
        // also takes a reference on its object.
        auto* target = new CAITarget(object, type);
        target->AddRef();
        return target;
    }
    static void ExpectAt(const CVector* v, float x, float y, float z) {
        ASSERT_NE(v, nullptr);
        EXPECT_FLOAT_EQ(v->x, x);
        EXPECT_FLOAT_EQ(v->y, y);
        EXPECT_FLOAT_EQ(v->z, z);
    }

    CActor* leader = nullptr;
};

TEST_F(AITargetTest, ASocketTheModelHasGivesItsWorldPosition) {
    CAITarget* target = Held(leader);
    // Given in capitals yet found: the socket name is matched without regard to case.
    target->SetSocket("ESCORT1");
    ExpectAt(target->GetTargetPosition(), 5, 6, 7);
    ExpectAt(target->GetTargetAttackPosition(), 5, 6, 7);
    // The answer is the record's own position member, filled from the socket, not a pointer into
    // the scene node.
    EXPECT_EQ(target->GetTargetPosition(), &target->position);
    EXPECT_TRUE(target->useSocket);
    target->Release();
}

TEST_F(AITargetTest, AMissingSocketSwitchesSocketUseOffForGood) {
    CAITarget* target = Held(leader);
    target->SetSocket("escort9");
    // The lookup fails, so the record falls back to the object's position and turns socket use
    // off.
    EXPECT_EQ(target->GetTargetPosition(), &leader->position);
    EXPECT_FALSE(target->useSocket);
    // A later socket of that name changes nothing until a socket name is given again.
    leader->AddEscortSocketOld(9, 0, 1.0f, 1.0f);
    EXPECT_EQ(target->GetTargetPosition(), &leader->position);
    target->Release();
}

TEST_F(AITargetTest, AModelReloadLooksTheSocketUpAgain) {
    CAITarget* target = Held(leader);
    target->SetSocket("escort1");
    ExpectAt(target->GetTargetPosition(), 5, 6, 7);
    // The new model holds the socket at another index and place.
    leader->LoadModel("leader2");
    PlaceSocket("escort1", 8, 9, 10);
    ExpectAt(target->GetTargetPosition(), 8, 9, 10);
    EXPECT_TRUE(target->useSocket);
    target->Release();
}

TEST_F(AITargetTest, WithoutASocketTheObjectsPositionOrAttackedPoint) {
    CAITarget* target = Held(leader);
    EXPECT_EQ(target->GetTargetPosition(), &leader->position);
    EXPECT_EQ(target->GetTargetAttackPosition(), leader->GetAttackedPoint());
    // Switched on by a script without a socket name: no socket is found, nothing unset is read.
    target->useSocket = true;
    EXPECT_EQ(target->GetTargetPosition(), &leader->position);
    EXPECT_FALSE(target->useSocket);
    target->Release();
}

TEST_F(AITargetTest, ARecordWithoutAnObjectAnswersZero) {
    CAITarget* target = Held(nullptr);
    // A non-zero stored position shows the zero comes from the missing object, not from what the
    // record last held.
    target->position = CVector(D3DXVECTOR3(1, 2, 3));
    ExpectAt(target->GetTargetPosition(), 0, 0, 0);
    // Set again so the second getter also starts from a non-zero stored value.
    target->position = CVector(D3DXVECTOR3(1, 2, 3));
    ExpectAt(target->GetTargetAttackPosition(), 0, 0, 0);
    target->useSocket = true;
    ExpectAt(target->GetTargetPosition(), 0, 0, 0);
    EXPECT_EQ(target->GetTarget(), nullptr);
    target->Release();
}

TEST_F(AITargetTest, TheLastHolderDeletesTheRecordAndItsReferenceOnTheObject) {
    const std::int32_t before = leader->GetRefCount();
    CAITarget* target = Held(leader);
    // While any holder keeps the record, the object carries exactly one extra reference from it,
    // however many holders there are.
    EXPECT_EQ(leader->GetRefCount(), before + 1);
    // In a second list.
    target->AddRef();
    target->Release();
    EXPECT_EQ(target->GetRefCount(), 1);
    EXPECT_EQ(leader->GetRefCount(), before + 1);
    target->Release();
    EXPECT_EQ(leader->GetRefCount(), before);
}

TEST_F(AITargetTest, ANewObjectIsReferencedBeforeTheOldOneGoes) {
    CActor* other = NewActor();
    CAITarget* target = Held(leader);
    const std::int32_t leaderCount = leader->GetRefCount();
    // Setting the object it already has leaves the count as it was, since the new reference is
    // taken before the old one is given back.
    target->SetTarget(leader);
    EXPECT_EQ(leader->GetRefCount(), leaderCount);
    target->SetTarget(other);
    // After the switch the record's reference on the leader is gone and only the test's and the
    // world's remain.
    EXPECT_EQ(leader->GetRefCount(), leaderCount - 1);
    EXPECT_EQ(target->GetTarget(), other);
    target->Release();
}

TEST_F(AITargetTest, AScriptDeletesOnlyARecordNobodyHolds) {
    CLogCapture log;
    CAITarget* target = Held(leader);
    // The test's count is still on the record, so the script's delete is refused and logged, and
    // the count stays at 1.
    target->DeleteByScript();
    EXPECT_NE(log.Joined().find("cannot be deleted"), std::string::npos);
    EXPECT_EQ(target->GetRefCount(), 1);
    target->Release();
}

TEST_F(AITargetTest, ScriptsReachTheMembers) {
    CAITarget* target = Held(leader);
    for (const char* method : {"GetTarget", "GetTargetPosition", "GetTargetAttackPosition"})
        EXPECT_NE(target->FindMethod(method), nullptr) << method;
    for (const char* property : {"targetType", "useSocket"})
        EXPECT_NE(target->FindProperty(property), nullptr) << property;
    // Scripts can read the record's object and positions and set its two properties, but get no
    // way to remove it.
    EXPECT_EQ(target->FindMethod("Remove"), nullptr);
    target->Release();
}

TEST_F(AITargetTest, ARecordInTwoListsGoesWithTheSecondRemovalAndReleasesItsObject) {
    const std::int32_t before = leader->GetRefCount();
    // Made directly rather than through Held, so the only counts are those the lists take: one per
    // list holding the record.
    auto* target = new CAITarget(leader, CAITarget::ATTACK);
    auto* other = new CAITarget(nullptr, CAITarget::GOTO);
    CTargetArray mainList;
    CTargetArray idleList;
    mainList.Add(other);
    mainList.Add(target);
    idleList.Add(target);
    EXPECT_EQ(target->GetRefCount(), 2);
    EXPECT_EQ(mainList.GetItemIndex(target), 1);
    // An index past the end gives null rather than reading outside the list.
    EXPECT_EQ(mainList.GetItem(2), nullptr);

    // Removing gives back only this list's count; the record lives on in the idle list and keeps
    // its object.
    mainList.RemoveAt(1);
    EXPECT_EQ(target->GetRefCount(), 1) << "the idle list still holds it";
    EXPECT_EQ(leader->GetRefCount(), before + 1);
    EXPECT_EQ(idleList.GetItem(0)->GetTarget(), leader);

    // The last removal deletes the record, which then releases the leader.
    idleList.RemoveAt(0);
    EXPECT_EQ(leader->GetRefCount(), before) << "the record went and gave its object back";
    EXPECT_EQ(idleList.Size(), 0);

    CLogCapture log;
    // A null item is refused with a log line and not stored, so only "other" remains and the size
    // stays 1.
    mainList.Add(nullptr);
    EXPECT_NE(log.Joined().find("Array: adding item which is NULL"), std::string::npos);
    EXPECT_EQ(mainList.Size(), 1);
    mainList.Clear();
    EXPECT_EQ(mainList.Size(), 0);
}

TEST_F(AITargetTest, ScriptsReadOutOfRangeAsNullAndClearGivesBackEachCount) {
    // "Probe" reads at -1 and at Size(), both past the ends, and removes at 5 and -1, which are
    // out of range; the list must come through unchanged with size 2.
    CActor* pilot = ScriptedActor("pilot",
                                  "CAITarget below;\n"
                                  "CAITarget beyond;\n"
                                  "int size = 0;\n"
                                  "void Probe(CTargetArray list) {\n"
                                  "  below = list.GetItem(-1);\n"
                                  "  beyond = list.GetItem(list.Size());\n"
                                  "  list.RemoveItem(5);\n"
                                  "  list.RemoveItem(-1);\n"
                                  "  size = list.Size();\n"
                                  "}\n"
                                  "void Empty(CTargetArray list) { list.Clear(); }\n");
    ASSERT_NE(pilot, nullptr);
    CTargetArray list;
    CAITarget* first = Held(leader, CAITarget::ATTACK);
    CAITarget* second = Held(leader, CAITarget::GOTO);
    list.Add(first);
    list.Add(second);
    const auto call = [&](const char* function) {
        ASSERT_TRUE(ossel::CallScriptFunction(
            pilot->GetScript(), function, ossel::CArgsImpl1<CTargetArray*>(ossel::GetVirtualMachine(), &list), true));
    };

    call("Probe");
    ossel::CScript* script = pilot->GetScript();
    EXPECT_EQ(ossel::SlotToPtr<ossel::CObjectInterface>(script->GetGlobal("below")), nullptr);
    EXPECT_EQ(ossel::SlotToPtr<ossel::CObjectInterface>(script->GetGlobal("beyond")), nullptr);
    EXPECT_EQ(ossel::SlotToInt(script->GetGlobal("size")), 2);
    EXPECT_EQ(list.GetItem(0), first);
    EXPECT_EQ(list.GetItem(1), second);
    // Each record holds two counts here, the test's and the list's.
    EXPECT_EQ(first->GetRefCount(), 2);
    EXPECT_EQ(second->GetRefCount(), 2);

    call("Empty");
    EXPECT_EQ(list.Size(), 0);
    // The script's Clear releases the list's count on each record but deletes neither, since the
    // test still holds one.
    EXPECT_EQ(first->GetRefCount(), 1) << "the list's count went, the test's stays";
    EXPECT_EQ(second->GetRefCount(), 1);
    first->Release();
    second->Release();
}

TEST_F(AITargetTest, TargetListsOfferScriptsNoRemovalByRecord) {
    // The script class table for target lists names six methods; removal is offered only by index,
    // and an instance's own lookup agrees with the table.
    const ossel::TScriptClassRow* row = ossel::FindScriptClassRow("CTargetArray");
    ASSERT_NE(row, nullptr);
    for (const char* member : {"Size", "AddItem", "GetItem", "GetItemIndex", "RemoveItem", "Clear"})
        EXPECT_NE(row->methods->Find(member), nullptr) << member;
    EXPECT_EQ(row->methods->Find("Remove"), nullptr);
    CTargetArray list;
    EXPECT_NE(list.FindMethod("Clear"), nullptr);
    EXPECT_EQ(list.FindMethod("Remove"), nullptr);
}

}  // namespace
