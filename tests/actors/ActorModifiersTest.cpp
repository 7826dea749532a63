// Modifiers on actors: added by game-class name, ticked, detached by id, by name at the next tick, or all.

#include "actors/Actor.h"
#include "actors/GameObjects.h"
#include "game/GameWorldFixture.h"
#include "game/Prototypes.h"
#include "ossel/Args.h"
#include "ossel/HostCalls.h"
#include "ossel/VirtualMachine.h"

namespace {

// Each test starts with four modifier kinds defined by script and an actor named "A", whose name
// shows up in the "seen" trail as "dA" on every detach.
class ActorModifiers : public gametest::GameWorld {
protected:
    void SetUp() override {
        GameWorld::SetUp();
        const std::string kinds[][2] = {
            {"slow", "void Tick() { seen = seen + \"t\"; }\nvoid Own(CActor a) { this.owner = a; }\n"},
            // Ends itself before it has ticked once.
            {"brief", "void Init() { this.lifeStatus = 2; }\nvoid Tick() { seen = seen + \"b\"; }\n"},
            // Takes every modifier of its owner away while they tick.
            {"greedy", "void Tick() { seen = seen + \"g\"; this.owner.RemoveAllModifiers(); }\n"},
            // Comes back whenever it is taken away.
            {"clingy", "void OnDetach(CActor a) { seen = seen + \"c\"; a.AddModifier(\"clingy\"); }\n"},
        };
        // Every kind counts its destructions in "destroyed". All kinds but "clingy" log a detach
        // as "d" plus the owner's name; "clingy" keeps its own OnDetach, which re-adds itself.
        for (const auto& [kind, body] : kinds)
            AddClassScript("_" + kind + ".sc",
                           "CModifier this;\n"
                           "string GetCPPClassName() { return \"CModifier\"; }\n"
                           "string GetGameClassName() { return \"" +
                               kind +
                               "\"; }\n"
                               "void OnDestroy() { destroyed = destroyed + 1; }\n" +
                               body +
                               (kind == "clingy" ? "" : "void OnDetach(CActor a) { seen = seen + \"d\" + a.name; }\n"));
        actor = new CActor("");
        // The fixture's own reference, so the actor outlives every modifier call; TearDown gives
        // it back.
        actor->AddRef();
        actor->name = "A";
    }
    void TearDown() override {
        actor->Release();
        GameWorld::TearDown();
    }

    CActor* actor = nullptr;
};

TEST_F(ActorModifiers, NamesAddTwiceOrOnceAndRemovalByNameWaitsForTheTick) {
    // Names match without regard to case, and each add takes the next id.
    const std::int32_t first = actor->AddModifier("slow");
    const std::int32_t second = actor->AddModifier("SLOW");
    ASSERT_GT(first, 0);
    EXPECT_EQ(second, first + 1);
    CModifier* held = actor->GetModifier(first);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->owner, actor);
    EXPECT_NE(held->name, actor->GetModifier(second)->name);
    // Returns the id of the existing "slow" instead of adding a third.
    EXPECT_EQ(actor->AddModifierUnique("Slow"), first);
    EXPECT_EQ(actor->modifiers.size(), 2u);
    EXPECT_EQ(actor->GetModifierByName("slow"), held);

    // The extra reference keeps the first modifier alive past its removal, so its owner can still
    // be read; that is why "destroyed" reaches only 1.
    held->AddRef();
    // Marks every modifier of that name as ended (lifeStatus 2) but leaves them in the list;
    // GetModifierByName already skips them.
    actor->RemoveModifierByName("sLOW");
    EXPECT_EQ(actor->modifiers.size(), 2u);
    EXPECT_EQ(actor->GetModifierByName("slow"), nullptr);
    EXPECT_EQ(actor->GetModifier(second)->lifeStatus, 2);
    EXPECT_EQ(GameString("seen"), "");
    // The dead still tick until the removal step takes them.
    actor->TickModifiers(0.1f);
    actor->RemoveFinishedModifiers();
    // Two ticks ("tt"), then two detaches ("dAdA").
    EXPECT_EQ(GameString("seen"), "ttdAdA");
    EXPECT_TRUE(actor->modifiers.empty());
    EXPECT_EQ(GameInt("destroyed"), 1);
    EXPECT_EQ(held->owner, nullptr);
    held->Release();

    // A name for which the game makes nothing adds nothing.
    CLogCapture log;
    // -1 means no modifier was made; the failure is logged and the list stays empty.
    EXPECT_EQ(actor->AddModifier("nothing"), -1);
    EXPECT_NE(log.Joined().find("Error: Can not create MODIFIER called nothing"), std::string::npos);
    EXPECT_TRUE(actor->modifiers.empty());
}

TEST_F(ActorModifiers, RemovalByIdTakesEveryModifierOfThatId) {
    const std::int32_t id = actor->AddModifier("slow");
    actor->AddModifier("slow");
    const std::int32_t other = actor->AddModifier("slow");
    // Gives the second modifier the first one's id.
    actor->modifiers[1]->id = id;
    // Unlike removal by name, this detaches both at once, without waiting for a tick.
    actor->RemoveModifier(id);
    EXPECT_EQ(GameString("seen"), "dAdA");
    ASSERT_EQ(actor->modifiers.size(), 1u);
    EXPECT_EQ(actor->modifiers[0]->id, other);
    actor->RemoveAllModifiers();
    EXPECT_EQ(GameInt("destroyed"), 3);
}

// "brief" ends itself in Init, is not found by name, ticks once, and is then detached. The second
// tick adds no "b".
TEST_F(ActorModifiers, AModifierDeadFromInitTicksOnceAndLeavesItsOwner) {
    actor->AddModifier("brief");
    CModifier* brief = actor->modifiers.front();
    brief->AddRef();
    EXPECT_EQ(brief->lifeStatus, 2);
    EXPECT_EQ(actor->GetModifierByName("brief"), nullptr);
    actor->TickModifiers(0.1f);
    actor->RemoveFinishedModifiers();
    actor->TickModifiers(0.1f);
    EXPECT_EQ(GameString("seen"), "bdA");
    EXPECT_EQ(brief->owner, nullptr);
    brief->Release();
}

TEST_F(ActorModifiers, AModifierThatEmptiesTheListWhileTickingStopsThePass) {
    actor->AddModifier("greedy");
    actor->AddModifier("greedy");
    actor->AddModifier("slow");
    // The first "greedy" detaches all three during its own tick, so neither the second "greedy"
    // nor "slow" ticks.
    actor->TickModifiers(0.1f);
    // The first one's tick took all three away; the others were not ticked.
    EXPECT_EQ(GameString("seen"), "gdAdAdA");
    EXPECT_TRUE(actor->modifiers.empty());
    EXPECT_EQ(GameInt("destroyed"), 3);
}

TEST_F(ActorModifiers, RemovingAllEndsEvenWhenAModifierComesBack) {
    actor->AddModifier("clingy");
    // Its OnDetach adds a new "clingy", so one modifier remains.
    actor->RemoveModifier(actor->modifiers.front()->id);  // by id it may come back once
    ASSERT_EQ(actor->modifiers.size(), 1u);
    CLogCapture log;
    // The re-add during this call is refused and logged, so the removal ends with an empty list
    // after two "c" marks.
    actor->RemoveAllModifiers();
    EXPECT_TRUE(actor->modifiers.empty());
    EXPECT_EQ(GameString("seen"), "cc");
    EXPECT_NE(log.Joined().find("AddModifier(clingy) on A while its modifiers are being removed"), std::string::npos);
}

TEST_F(ActorModifiers, AnOwnerAScriptNamedReadsNullOnceThatActorIsGone) {
    CModifier* held = actor->GetModifier(actor->AddModifier("slow"));
    ASSERT_NE(held, nullptr);
    auto* other = new CActor("");
    other->AddRef();
    // The script's Own stores the given actor as the modifier's owner.
    ASSERT_TRUE(ossel::CallScriptFunction(held->GetScript(), "Own",
                                          ossel::CArgsImpl1<CActor*>(ossel::GetVirtualMachine(), other), true));
    EXPECT_EQ(held->owner.Get(), other);
    // Once the test's reference to the other actor is released, owner.Get() returns null.
    other->Release();
    EXPECT_EQ(held->owner.Get(), nullptr) << "no script reaches an actor that is gone through it";
}

TEST_F(ActorModifiers, ThePrototypeMakesOnesWithoutOwnerOrName) {
    // Modifiers made from the prototype share the id counter with AddModifier; the next add gets
    // made->id + 1.
    auto* prototype = static_cast<CModifier*>(FindPrototype(EPrototypeKind::Modifier, "CModifier"));
    ASSERT_NE(prototype, nullptr);
    auto* made = static_cast<CModifier*>(prototype->CreateFromPrototype("_slow.sc"));
    const std::int32_t after = actor->AddModifier("slow");
    EXPECT_EQ(made->id + 1, after);
    EXPECT_EQ(made->owner, nullptr);
    EXPECT_EQ(made->name, "gameclass");
    EXPECT_EQ(made->GetTypeCode(), TYPE_MODIFIER);
    // A balanced AddRef/Release pair on the modifier made from the prototype.
    made->AddRef();
    made->Release();
}

}  // namespace
