// Actors riding other actors: sockets, collision ids, references, and sockets that go away.

#include <ode/ode.h>

#include "actors/Actor.h"
#include "app/App.h"
#include "game/GameWorldFixture.h"
#include "scene/SceneNode.h"

namespace {

// An application with the model "ship" (a root with the sockets "Turret" and "Mast") and "raft" (a bare
// root), and held actors outside the game.
class ActorAttachments : public gametest::GameWorld {
protected:
    void SetUp() override {
        GameWorld::SetUp();
        previous = gApp;
        gApp = &app;
        auto* ship = new CSceneNode();
        ship->name = "ship_root";
        for (const char* socket : {"Turret", "Mast"}) {
            auto* node = new CSceneNode();
            node->name = socket;
            ship->AddChild(node);
        }
        app.objectMeshes["ship_root"] = ship;
        auto* raft = new CSceneNode();
        raft->name = "raft_root";
        app.objectMeshes["raft_root"] = raft;
    }
    void TearDown() override {
        for (CActor* actor : made) actor->Release();
        for (auto& [key, mesh] : app.objectMeshes) mesh->DeleteTree();
        app.objectMeshes.clear();
        gApp = previous;
        GameWorld::TearDown();
    }

    // The moved list holds a reference too; the tests count the attachment's own on top of this one.
    CActor* Make(float x, float y) {
        auto* actor = new CActor("");
        actor->AddRef();
        actor->SetPosition3(x, y, 0.0f);
        made.push_back(actor);
        return actor;
    }
    static std::int32_t Own(const CActor* actor) { return actor->GetRefCount() - (actor->moved ? 1 : 0); }
    // Where the model update would have put a node of the parent's model.
    static void PlaceNode(CSceneNode* node, float x, float y, float z) {
        node->world._41 = x;
        node->world._42 = y;
        node->world._43 = z;
    }
    static void ExpectAt(const CActor* actor, float x, float y, float z) {
        EXPECT_FLOAT_EQ(actor->position.x, x);
        EXPECT_FLOAT_EQ(actor->position.y, y);
        EXPECT_FLOAT_EQ(actor->position.z, z);
    }

    CApp app;
    CApp* previous = nullptr;
    std::vector<CActor*> made;
};

TEST_F(ActorAttachments, AMissingSocketKeepsTheRiderInPlaceAndDetachingGivesItItsOwnCollisions) {
    CActor* ship = Make(0, 0);
    ship->LoadModel("ship");
    CActor* rider = Make(5, 6);
    rider->odeBody = dBodyCreate(game->odeWorld);
    rider->AttachTo(ship, "nosuch");
    EXPECT_EQ(rider->GetAttachmentParent(), ship);
    EXPECT_EQ(rider->CurrentAttachNode(), nullptr);
    EXPECT_EQ(rider->collisionID, ship->collisionID);
    EXPECT_EQ(rider->odeBody, nullptr);
    EXPECT_TRUE(rider->collidesWithoutBody);
    EXPECT_EQ(Own(rider), 2);
    ExpectAt(rider, 5, 6, 0);
    EXPECT_EQ(ship->GetNumAttachments(), 1);
    EXPECT_EQ(ship->GetAttachment(0), rider);
    EXPECT_EQ(ship->GetAttachment(1), nullptr);
    EXPECT_EQ(ship->GetAttachment(-1), nullptr);

    ship->SetPosition(50, 50);
    ExpectAt(rider, 5, 6, 0);
    rider->Detach();
    EXPECT_NE(rider->collisionID, ship->collisionID);
    EXPECT_EQ(rider->GetAttachmentParent(), nullptr);
    EXPECT_EQ(ship->GetNumAttachments(), 0);
    EXPECT_EQ(Own(rider), 1);
    ExpectAt(rider, 5, 6, 0);
    rider->Detach();  // not attached: nothing
    EXPECT_EQ(Own(rider), 1);
}

TEST_F(ActorAttachments, ARiderOnASocketFollowsItsParent) {
    CActor* ship = Make(0, 0);
    ship->LoadModel("ship");
    PlaceNode(ship->FindModelNode("turret"), 10, 20, 3);
    CActor* turret = Make(0, 0);
    turret->AttachTo(ship, "TURRET");
    ExpectAt(turret, 10, 20, 3);
    // An empty socket name is the model's root.
    CActor* flag = Make(0, 0);
    PlaceNode(ship->model, 1, 2, 0);
    flag->AttachTo(ship, "");
    ExpectAt(flag, 1, 2, 0);

    PlaceNode(ship->FindModelNode("turret"), 30, 40, 3);
    ship->SetPosition(7, 7);
    ExpectAt(turret, 30, 40, 3);
    PlaceNode(ship->FindModelNode("turret"), 31, 41, 3);
    ship->SetRotation(1.0f);
    ExpectAt(turret, 31, 41, 3);

    // Moving to another parent leaves the first.
    CActor* other = Make(0, 0);
    turret->AttachTo(other, "turret");
    EXPECT_EQ(ship->GetNumAttachments(), 1);
    EXPECT_EQ(other->GetAttachment(0), turret);
    EXPECT_EQ(turret->collisionID, other->collisionID);
    EXPECT_EQ(Own(turret), 2);
    turret->AttachTo(nullptr, "turret");  // nothing
    EXPECT_EQ(turret->GetAttachmentParent(), other);
    other->DetachAllAttachments();
    ship->DetachAllAttachments();
    EXPECT_EQ(Own(turret), 1);
    EXPECT_EQ(Own(flag), 1);
}

TEST_F(ActorAttachments, RidingItselfOrWhatRidesItIsRefused) {
    CActor* a = Make(0, 0);
    CActor* b = Make(0, 0);
    CActor* c = Make(0, 0);
    b->AttachTo(a, "");
    c->AttachTo(b, "");
    CLogCapture log;
    for (CActor* rider : {a, b}) {
        a->AttachTo(rider == a ? a : c, "");
        EXPECT_EQ(a->GetAttachmentParent(), nullptr);
    }
    EXPECT_NE(log.Joined().find("cannot ride"), std::string::npos);
    EXPECT_EQ(c->GetAttachmentParent(), b);
    EXPECT_EQ(b->GetAttachmentParent(), a);
    a->SetPosition(3, 3);  // ends
    a->DetachAllAttachments();
    b->DetachAllAttachments();
}

TEST_F(ActorAttachments, ARiderLooksItsSocketUpAgainWhenTheParentsModelChanges) {
    CActor* ship = Make(0, 0);
    ship->LoadModel("ship");
    CActor* mast = Make(0, 0);
    mast->AttachTo(ship, "mast");
    ASSERT_NE(mast->CurrentAttachNode(), nullptr);
    // A new copy of the model: the rider finds the socket in it.
    ship->LoadModel("ship");
    CSceneNode* fresh = ship->FindModelNode("mast");
    EXPECT_EQ(mast->CurrentAttachNode(), fresh);
    PlaceNode(fresh, 4, 4, 4);
    ship->SetPosition(1, 1);
    ExpectAt(mast, 4, 4, 4);
    // A model without it: the rider stays where it is, still attached.
    ship->LoadModel("raft");
    ship->SetPosition(2, 2);
    ExpectAt(mast, 4, 4, 4);
    EXPECT_EQ(mast->CurrentAttachNode(), nullptr);
    mast->Detach();
    ExpectAt(mast, 4, 4, 4);

    // A socket that is removed from the model.
    ship->LoadModel("ship");
    ship->AddEscortSocket(0, 0);
    CActor* escort = Make(0, 0);
    escort->AttachTo(ship, "escort1");
    ASSERT_NE(escort->CurrentAttachNode(), nullptr);
    ship->RemoveAllEscortSockets();
    EXPECT_EQ(escort->CurrentAttachNode(), nullptr);
    ship->SetPosition(9, 9);
    escort->Detach();
}

TEST_F(ActorAttachments, TheTeardownReleasesEveryRiderOnce) {
    AddClassScript("_boat.sc",
                   "string GetCPPClassName() { return \"CActor\"; }\n"
                   "string GetGameClassName() { return \"boat\"; }\n"
                   "void OnDestroy() { destroyed = destroyed + 1; }\n");
    CActor* a = game->CreateActor("boat");
    CActor* b = game->CreateActor("boat");
    CActor* c = game->CreateActor("boat");
    c->AttachTo(b, "");
    b->AttachTo(a, "");
    game->TearDownMission();
    EXPECT_EQ(GameInt("destroyed"), 3);
}

}  // namespace
