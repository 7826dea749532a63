// The contact buffer: finishing a contact set (surface, mean point, normal, the queued events), the
// contact joints on the bodies, and calling the events while scripts may let go of the actors.

#include <ode/ode.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "actors/Actor.h"
#include "game/ContactBuffer.h"
#include "game/GameWorldFixture.h"

namespace {

using gametest::GameWorld;

// An actor whose deletion the test can see; it starts with the test's one reference.
class CWatchedActor : public CActorSimple {
public:
    // The AddRef is the test's one reference, which TearDown gives back unless a test has already
    // ended the actor.
    CWatchedActor(const char* actorName, bool* deletedFlag) : CActorSimple(""), deleted(deletedFlag) {
        name = actorName;
        AddRef();
    }
    // Sets the fixture's flag, so tests and TearDown can tell the actor is gone without touching
    // it.
    ~CWatchedActor() override {
        if (deleted) *deleted = true;
    }
    bool* deleted;
};

class ContactBufferTest : public GameWorld {
protected:
    void SetUp() override {
        GameWorld::SetUp();
        a = new CWatchedActor("a", &aDeleted);
        b = new CWatchedActor("b", &bDeleted);
    }
    void TearDown() override {
        // Clearing the queued events first drops the references they hold, so the Release below
        // leaves each actor at zero.
        buffer.ClearCallbacks();
        // The flags are copied when TearDown runs, so an actor a test already deleted is skipped
        // rather than released twice.
        for (auto [actor, deleted] : {std::pair{a, aDeleted}, std::pair{b, bDeleted}}) {
            if (deleted) continue;
            // The body is destroyed and the pointer nulled before the last Release, so nothing
            // reaches a freed body through the actor.
            if (actor->odeBody) dBodyDestroy(actor->odeBody);
            actor->odeBody = nullptr;
            actor->Release();
        }
        GameWorld::TearDown();
    }

    // Appends a contact as the outline collision does.
    void AddContact(float x, float y, float nx, float ny, float depth) {
        // Writes at the current count and then bumps it; callers keep the count within
        // TPolygonContacts::kCapacity.
        dContact& c = buffer.contacts.contacts[static_cast<std::size_t>(buffer.contacts.count++)];
        // Zeroing the slot keeps geometry links, surface settings and other values from a previous
        // case out of this contact.
        c = dContact{};
        c.geom.pos[0] = x;
        c.geom.pos[1] = y;
        c.geom.normal[0] = nx;
        c.geom.normal[1] = ny;
        c.geom.depth = depth;
    }
    dBodyID MakeBody(CActor* actor) {
        actor->odeBody = dBodyCreate(game->odeWorld);
        return actor->odeBody;
    }

    // A buffer of the fixture's own, apart from the game's contactBuffer, so only this test's
    // Begin and contacts are in it.
    CContactBuffer buffer;
    bool aDeleted = false, bDeleted = false;
    CWatchedActor* a = nullptr;
    CWatchedActor* b = nullptr;
};

TEST_F(ContactBufferTest, FinishedContactsGiveEachPushedSideAnEventWithTheSameMeanContact) {
    struct Case {
        const char* what;
        bool firstIsA, secondIsB;  // the pushed sides
        std::int8_t aCallback, bCallback;
        const char* events;  // actor>other, "-" for none
    };
    // When both sides are pushed, each event names the other; an unpushed side gets an event only
    // when its hasContactCallback is 2, and then the pushed side's event names no other.
    const Case cases[] = {
        {"equal priorities push both", true, true, -1, -1, "a>b b>a"},
        {"only b pushed", false, true, -1, -1, "b>-"},
        {"only b pushed, a asks for callbacks", false, true, 2, -1, "a>b b>-"},
        {"only b pushed, a's flag other than 2", false, true, 1, -1, "b>-"},
        {"only a pushed, b asks for callbacks", true, false, -1, 2, "a>- b>a"},
    };
    for (const Case& c : cases) {
        a->hasContactCallback = c.aCallback;
        b->hasContactCallback = c.bCallback;
        // Begin takes the pushed sides, with null for a side that is not pushed; FinishContacts
        // below still gets both actors.
        buffer.Begin(c.firstIsA ? a : nullptr, c.secondIsB ? b : nullptr);
        // Worked mean: positions (0,0) and (10,4) give (5,2); normals (1,0) and (0,1) sum to
        // (1,1), normalised to sqrt(0.5) each; depths 2 and 4 give 3.
        AddContact(0, 0, 1, 0, 2);
        AddContact(10, 4, 0, 1, 4);
        FinishContacts(buffer, a, b);
        std::string events;
        for (const TContactCallback& e : buffer.callbacks) {
            if (!events.empty()) events += ' ';
            events += e.actor->name + ">" + (e.other ? e.other->name : "-");
            EXPECT_FLOAT_EQ(e.position.x, 5) << c.what;
            EXPECT_FLOAT_EQ(e.position.y, 2) << c.what;
            EXPECT_FLOAT_EQ(e.normal.x, std::sqrt(0.5f)) << c.what;
            EXPECT_FLOAT_EQ(e.normal.y, std::sqrt(0.5f)) << c.what;
            EXPECT_FLOAT_EQ(e.depth, 3) << c.what;
        }
        EXPECT_EQ(events, c.events) << c.what;
        // Clears between cases so events do not pile up and their actor references are dropped.
        buffer.ClearCallbacks();
    }

    // An island set: only the actor is pushed and its event names no other.
    buffer.Begin(a, nullptr);
    AddContact(1, 1, 0, -1, 1);
    // With both actors null, the only event comes from the side given to Begin.
    FinishContacts(buffer, nullptr, nullptr);
    ASSERT_EQ(buffer.callbacks.size(), 1u);
    EXPECT_EQ(buffer.callbacks[0].actor, a);
    EXPECT_EQ(buffer.callbacks[0].other, nullptr);
}

TEST_F(ContactBufferTest, SurfacesBounceUnlessASideIsSoftAndGeometryLinksAreCleared) {
    // A non-null pointer that is only compared, so the test can see that finishing overwrites both
    // geometry links.
    dxGeom* const stale = reinterpret_cast<dxGeom*>(std::uintptr_t{0x10});
    for (bool soft : {false, true}) {
        b->softPhysics = soft;
        buffer.Begin(a, b);
        AddContact(0, 0, 1, 0, 1);
        buffer.contacts.contacts[0].geom.g1 = stale;
        buffer.contacts.contacts[0].geom.g2 = stale;
        // Set ahead of time, so the check below shows that finishing resets bounce to zero.
        buffer.contacts.contacts[0].surface.bounce = 0.7;
        FinishContacts(buffer, a, b);
        const dContact& c = buffer.contacts.contacts[0];
        // A soft b switches the mode from bounce to soft ERP at 0.05; mu stays zero in both.
        EXPECT_EQ(c.surface.mode, soft ? dContactSoftERP : dContactBounce);
        EXPECT_EQ(c.surface.bounce, 0.0);
        EXPECT_EQ(c.surface.mu, 0.0);
        EXPECT_EQ(c.surface.soft_erp, soft ? 0.05 : 0.0);
        EXPECT_EQ(c.geom.g1, nullptr);
        EXPECT_EQ(c.geom.g2, nullptr);
        buffer.ClearCallbacks();
    }
}

TEST_F(ContactBufferTest, OddContactSetsNeverReadPastTheListNorGiveANaNNormal) {
    // Normals that cancel out: the first contact's normal stands.
    buffer.Begin(a, b);
    AddContact(0, 0, 1, 0, 1);
    AddContact(2, 0, -1, 0, 1);
    // The normals (1,0) and (-1,0) sum to zero and cannot be normalised, so the first contact's
    // normal is kept for both events.
    FinishContacts(buffer, a, b);
    ASSERT_EQ(buffer.callbacks.size(), 2u);
    EXPECT_EQ(buffer.callbacks[0].normal, D3DXVECTOR3(1, 0, 0));
    EXPECT_EQ(buffer.callbacks[1].normal, D3DXVECTOR3(1, 0, 0));
    buffer.ClearCallbacks();

    // A count past the capacity reads the 64 contacts only.
    buffer.Begin(a, b);
    for (std::int32_t i = 0; i < TPolygonContacts::kCapacity; ++i) AddContact(6, 0, 0, 1, 2);
    // Every stored contact is at (6,0) with depth 2, so the mean stays the same whatever clamped
    // count is read.
    buffer.contacts.count = 1000;
    EXPECT_EQ(buffer.ContactCount(), TPolygonContacts::kCapacity);
    FinishContacts(buffer, a, b);
    ASSERT_EQ(buffer.callbacks.size(), 2u);
    EXPECT_FLOAT_EQ(buffer.callbacks[0].position.x, 6);
    EXPECT_FLOAT_EQ(buffer.callbacks[0].depth, 2);
    buffer.ClearCallbacks();

    // A pair whose outlines left no contact reports nothing, and a negative count counts as none.
    for (std::int32_t count : {0, -5}) {
        buffer.Begin(a, b);
        buffer.contacts.count = count;
        FinishContacts(buffer, a, b);
        EXPECT_TRUE(buffer.callbacks.empty()) << count;
    }
}

// Each contact ties a joint to the body of each pushed side: three contacts give three joints per
// pushed body.
TEST_F(ContactBufferTest, JointsTieTheBodiesOfThePushedSides) {
    const dBodyID bodyA = MakeBody(a);
    const dBodyID bodyB = MakeBody(b);
    struct Case {
        const char* what;
        CActor* first;
        CActor* second;
        int jointsA, jointsB;
    };
    const Case cases[] = {
        {"both pushed", a, b, 3, 3},
        {"a alone, against the world", a, nullptr, 3, 0},
        {"b alone in the second place", nullptr, b, 0, 3},
        {"neither side", nullptr, nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        // Empties the group before each case so joint counts do not carry over between cases.
        dJointGroupEmpty(game->contactGroup);
        buffer.Begin(c.first, c.second);
        for (int i = 0; i < 3; ++i) AddContact(static_cast<float>(i), 0, 1, 0, 1);
        FinishContacts(buffer, a, b);
        // Joints are made after FinishContacts has set up the contact surfaces.
        CreateContactJoints(buffer, game->odeWorld, game->contactGroup);
        EXPECT_EQ(dBodyGetNumJoints(bodyA), c.jointsA) << c.what;
        EXPECT_EQ(dBodyGetNumJoints(bodyB), c.jointsB) << c.what;
        buffer.ClearCallbacks();
    }

    // A side without a body is the static world: the other body still gets its joints.
    dJointGroupEmpty(game->contactGroup);
    // With b's body gone, the joint's second body is null, which ODE reads as the static world.
    dBodyDestroy(bodyB);
    b->odeBody = nullptr;
    buffer.Begin(a, b);
    AddContact(0, 0, 1, 0, 1);
    CreateContactJoints(buffer, game->odeWorld, game->contactGroup);
    ASSERT_EQ(dBodyGetNumJoints(bodyA), 1);
    EXPECT_EQ(dJointGetBody(dBodyGetJoint(bodyA, 0), 1), nullptr);
    // Removes the joints before TearDown destroys a's body.
    dJointGroupEmpty(game->contactGroup);
}

TEST_F(ContactBufferTest, QueuedEventsKeepTheirActorsAliveUntilTheyHaveBeenCalled) {
    buffer.Begin(a, b);
    AddContact(0, 0, 1, 0, 1);
    FinishContacts(buffer, a, b);
    // Each actor is named by both events.
    EXPECT_EQ(a->GetRefCount(), 3);
    EXPECT_EQ(b->GetRefCount(), 3);

    // The first event's script lets go of both actors (the test's references) and queues an event of its
    // own, which must neither be called in this round nor disturb it.
    std::vector<std::string> calls;
    CallContactCallbacks(buffer, [&](const TContactCallback& e) {
        calls.push_back(e.actor->name + ">" + e.other->name);
        if (calls.size() == 1) {
            a->Release();
            b->Release();
            EXPECT_FALSE(aDeleted);
            EXPECT_FALSE(bDeleted);
            // Queued during the round; CallContactCallbacks calls only the events that were there
            // when it began.
            buffer.callbacks.emplace_back(e.actor, nullptr, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 0, 0), 0.0f);
        }
    });
    EXPECT_EQ(calls, (std::vector<std::string>{"a>b", "b>a"}));
    // a is still held by the event the script queued.
    EXPECT_FALSE(aDeleted);
    // b had only the test's reference and the called events' references, which the round gave
    // back.
    EXPECT_TRUE(bDeleted);
    ASSERT_EQ(buffer.callbacks.size(), 1u);
    buffer.ClearCallbacks();
    // Clearing releases the queued event's reference, the last one a had.
    EXPECT_TRUE(aDeleted);
}

TEST_F(ContactBufferTest, TheTeardownLetsGoOfEventsLeftInTheGamesBuffer) {
    game->contactBuffer.Begin(a, nullptr);
    game->contactBuffer.contacts.count = 0;
    game->contactBuffer.callbacks.emplace_back(a, b, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 0, 0), 1.0f);
    // The test's reference plus the queued event's; the actors are not in the game's lists, so the
    // teardown can only drop the event's.
    EXPECT_EQ(a->GetRefCount(), 2);
    game->TearDownMission();
    EXPECT_TRUE(game->contactBuffer.callbacks.empty());
    EXPECT_EQ(a->GetRefCount(), 1);
    EXPECT_EQ(b->GetRefCount(), 1);
}

TEST_F(ContactBufferTest, TheTraceLineNamesBothActorsPlacesAndKindsOrMinusOneForNoOther) {
    a->allActorsIndex = 3;
    b->allActorsIndex = 12;
    const TContactCallback pair(a, b, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 0, 0), 1.0f);
    const TContactCallback island(b, nullptr, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 0, 0), 1.0f);
    char trace[kBoundedTextSize];
    FormatContactTrace(pair, trace);
    // aa lists the allActorsIndex of the actor and then the other, at lists their kinds, and -1
    // stands for a missing other.
    EXPECT_STREQ(trace, "callCallbacks , aa:3 12,  at:3 3");
    FormatContactTrace(island, trace);
    EXPECT_STREQ(trace, "callCallbacks , aa:12 -1,  at:3 -1");
}

}  // namespace
