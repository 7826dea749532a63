/*
 * Tests actors inside the GameWorld fixture, which supplies `game`, class scripts registered with
 * AddClassScript, and the script globals read back through GameInt and GameString. The tests cover
 * defaults and collision ids, death and revival, the list setters and their log lines, timers
 * built from script slots, what destruction releases, refusal of listing calls made while an actor
 * is being destroyed, small maths helpers, event argument packs, prototype copies, and script
 * access to actor members. CLogCapture collects log text, which the tests check by substring, and
 * Clear resets it between checks.
 */
#include <cmath>
#include <typeinfo>

#include "actors/Actor.h"
#include "actors/EventArgs.h"
#include "actors/GameObjects.h"
#include "game/GameWorldFixture.h"

namespace {

// The list's timer at a place in id order.
const CScriptTimer& TimerAt(const CScriptTimerList& list, std::size_t index) {
    // Steps index places from the first entry of ById(), so callers ask only for an index below
    // the list's size; the tests assert the size before calling.
    return std::next(list.ById().begin(), static_cast<std::ptrdiff_t>(index))->second;
}

using gametest::GameWorld;

TEST_F(GameWorld, AnActorStartsWithItsOwnDefaults) {
    CActor actor("");
    EXPECT_FLOAT_EQ(actor.radius, 50.0f);
    EXPECT_FLOAT_EQ(actor.maximumSpeed, 60.0f);
    EXPECT_EQ(actor.heightLayer, 6u);
    EXPECT_TRUE(actor.destroyable);
    EXPECT_TRUE(actor.tickable);
    EXPECT_EQ(actor.tickFunctionState, -1);
    EXPECT_EQ(actor.gridRect[3], -1);
    EXPECT_FLOAT_EQ(actor.knisanieDump, 1.5f);
    EXPECT_EQ(actor.GetAttackedPoint(), &actor.position);  // no model
    EXPECT_EQ(actor.GetTypeCode(), TYPE_ACTOR);
    // Ids come from one running counter, so the next actor built gets the previous id plus one.
    CActor next("");
    EXPECT_EQ(next.collisionID, actor.collisionID + 1);
    // A fresh id is taken from the counter and becomes LastCollisionID, so it no longer equals the
    // id given at construction.
    next.CreateUniqueCollisionID();
    EXPECT_EQ(next.collisionID, CActor::LastCollisionID());
    EXPECT_NE(next.collisionID, actor.collisionID + 1);
    CActorWithInventory holder("");
    // The inventory is created with the holder and points back to it as its owner.
    ASSERT_NE(holder.inventory, nullptr);
    EXPECT_EQ(holder.inventory->owner, &holder);
}

TEST_F(GameWorld, SetDeadListsOnceAndReviveTakesItBack) {
    CActor actor("");
    // SetDead returns nullptr for this plain actor.
    EXPECT_EQ(actor.SetDead(), nullptr);
    // Dying twice and then Remove still leave a single entry in deadActors, and Remove leaves
    // lifeStatus at 2 (dead).
    actor.SetDead();
    actor.Remove();
    EXPECT_EQ(actor.lifeStatus, 2);
    ASSERT_EQ(game->deadActors.size(), 1u);
    // Revive sets lifeStatus back to 0 and takes the actor out of deadActors.
    actor.Revive();
    EXPECT_EQ(actor.lifeStatus, 0);
    EXPECT_TRUE(game->deadActors.empty());
    // A dead actor is not made destroyable again.
    actor.SetDead();
    actor.SetDestroyable(false);
    actor.SetDestroyable(true);
    EXPECT_FALSE(actor.destroyable);
    // The actor lives on the stack, so the list is emptied before it goes out of scope and cannot
    // keep its address.
    game->deadActors.clear();
}

TEST_F(GameWorld, ListSettersReportMissingEntriesAndStillChangeTheFlag) {
    CActor actor("");
    actor.name = "a1";
    actor.gameClassName = "boat";
    CLogCapture log;
    actor.SetTickable(true);  // already tickable: nothing
    EXPECT_TRUE(game->tickableActors.empty());
    // A fresh actor is flagged tickable but was never listed, so clearing the flag logs the
    // missing entry and still turns it off.
    actor.SetTickable(false);
    EXPECT_FALSE(actor.tickable);
    EXPECT_NE(log.Joined().find("Actor (name:a1,gc:boat) was tickable, but not in the tickableActors array"),
              std::string::npos);
    // The second true call finds the actor already listed, so it appears only once.
    actor.SetTickable(true);
    actor.SetTickable(true);
    EXPECT_EQ(game->tickableActors.size(), 1u);
    log.Clear();
    actor.SetTickable(false);
    EXPECT_TRUE(game->tickableActors.empty());
    // Removing an actor that really was listed logs nothing.
    EXPECT_EQ(log.Joined(), "");
    // destroyable starts true without a destroyableActors entry, so the same kind of message is
    // logged for that list.
    actor.SetDestroyable(false);
    EXPECT_NE(log.Joined().find("Actor (name:a1,gc:boat) was destroyable, but not in the destroyableActors array"),
              std::string::npos);
}

TEST_F(GameWorld, InitOnlySettersReportOutsideInit) {
    AddClassScript("_init.sc",
                   "string GetCPPClassName() { return \"CActor\"; }\n"
                   "string GetGameClassName() { return \"ship\"; }\n");
    CActor actor("");
    actor.gameClassName = "ship";
    CLogCapture log;
    // Native code outside any script function is allowed.
    actor.SetTickableInInit(false);
    EXPECT_FALSE(actor.tickable);
    EXPECT_EQ(log.Joined(), "");
    actor.SetDestroyableInInit(false);
    EXPECT_FALSE(actor.destroyable);
}

TEST_F(GameWorld, CreateTimerChecksItsArgumentsAndKeepsStringsAsCopies) {
    using ossel::CTypes;
    auto* vm = skerrow::test::SharedScriptMachine();
    CActor actor("");
    actor.name = "timed";
    game->time = 10.0f;
    CLogCapture log;
    // The delay goes in as a float slot, 1.5.
    const intptr_t delay = ossel::FloatToSlot(1.5f);
    ossel::CStringObject* function = ossel::NewString(vm, "Fire");
    ossel::CStringObject* text = ossel::NewString(vm, "payload");
    {
        const intptr_t values[] = {delay};
        ossel::CType* types[] = {CTypes::Float};
        // A single value is too few and is rejected with a log line.
        actor.CreateTimer(1, values, types);
        EXPECT_NE(log.Joined().find("prilis malo parametrov"), std::string::npos);
    }
    {
        const intptr_t values[] = {ossel::PtrToSlot(function), ossel::PtrToSlot(function)};
        ossel::CType* types[] = {CTypes::String, CTypes::String};
        // A string in the first place is rejected, since the delay must be a number.
        actor.CreateTimer(2, values, types);
        EXPECT_NE(log.Joined().find("prvy parameter musi byt cislo"), std::string::npos);
    }
    {
        const intptr_t values[] = {delay, ossel::IntToSlot(3)};
        ossel::CType* types[] = {CTypes::Float, CTypes::Integer};
        // An integer in the second place is rejected, since it must be a function name.
        actor.CreateTimer(2, values, types);
        EXPECT_NE(log.Joined().find("druhy parameter musi byt nazov funkcie"), std::string::npos);
    }
    // None of the rejected calls left a timer behind.
    EXPECT_TRUE(actor.timers.empty());
    log.Clear();
    actor.tickable = false;
    const intptr_t values[] = {ossel::IntToSlot(2), ossel::PtrToSlot(function), ossel::PtrToSlot(text)};
    ossel::CType* types[] = {CTypes::Integer, CTypes::String, CTypes::String};
    // On a non-tickable actor the call is logged but still adds a timer; two calls give the size
    // of 2 checked below.
    actor.CreateTimer(3, values, types);
    EXPECT_NE(log.Joined().find("CreateTimer called on actor which is not tickable. Actor name: timed"),
              std::string::npos);
    // An integer delay is accepted too: dueTime = game time 10 + 2 = 12.
    actor.CreateTimer(3, values, types);
    ASSERT_EQ(actor.timers.size(), 2u);
    EXPECT_EQ(TimerAt(actor.timers, 1).id, TimerAt(actor.timers, 0).id + 1);
    EXPECT_FLOAT_EQ(TimerAt(actor.timers, 0).dueTime, 12.0f);
    // Collections free the script strings; the timer keeps its own texts.
    ossel::CollectGarbage(vm);
    // Of the three values, the delay is not kept as an argument, so the function name and the
    // payload are the two left.
    ASSERT_EQ(TimerAt(actor.timers, 0).arguments.size(), 2u);
    EXPECT_EQ(TimerAt(actor.timers, 0).arguments[0].text, "Fire");
    EXPECT_EQ(TimerAt(actor.timers, 0).arguments[1].text, "payload");
    EXPECT_EQ(TimerAt(actor.timers, 0).arguments[1].type, CTypes::String);
}

TEST_F(GameWorld, DestructionDetachesModifiersAndReleasesControllerAndWeapons) {
    // Each script adds a different digit to `destroyed` (modifier detach 10 and destroy 1, weapon
    // 100, controller 1000), so the total 1111 shows each hook ran exactly once.
    AddClassScript("_slow.sc",
                   "string GetCPPClassName() { return \"CModifier\"; }\n"
                   "string GetGameClassName() { return \"slow\"; }\n"
                   "void OnDetach(CActor a) { if (a != NULL) destroyed = destroyed + 10; }\n"
                   "void OnDestroy() { destroyed = destroyed + 1; }\n");
    AddClassScript("_gun.sc",
                   "string GetCPPClassName() { return \"CWeapon\"; }\n"
                   "string GetGameClassName() { return \"gun\"; }\n"
                   "void OnDestroy() { destroyed = destroyed + 100; }\n");
    AddClassScript("_brain.sc",
                   "string GetCPPClassName() { return \"CController\"; }\n"
                   "string GetGameClassName() { return \"brain\"; }\n"
                   "void OnDestroy() { destroyed = destroyed + 1000; }\n");
    auto* actor = new CActor("");
    CModifier* modifier = game->CreateModifier("slow", actor);
    ASSERT_NE(modifier, nullptr);
    EXPECT_EQ(modifier->owner, actor);
    // The reference for the modifiers list is taken by hand because the modifier is pushed onto it
    // directly.
    modifier->AddRef();
    actor->modifiers.push_back(modifier);
    actor->SetWeapon("gun");
    ASSERT_NE(actor->weapon, nullptr);
    EXPECT_EQ(actor->weapon->owner, actor);
    CController* brain = game->CreateController("brain");
    actor->SetController(brain);
    actor->SetController(brain);  // the same again keeps it alive
    // After two identical SetController calls, the actor's single reference is the only one left.
    EXPECT_EQ(brain->GetRefCount(), 1);
    EXPECT_EQ(actor->GetControllerScript(), brain->GetScript());
    // Mounting turned the weapon, which put it on the moved list until the next refile.
    game->RefileMovedObjects();
    // delete runs the destructor directly, which detaches the modifier and lets go of the weapon
    // and the controller.
    delete actor;
    EXPECT_EQ(GameInt("destroyed"), 1111);
}

// The scripts that run while an actor goes, its own "OnDestroy" and then, from its destructor, the "OnDetach"
// of the modifiers it still carries, are handed the dying actor: none may put it back into a list of the
// game, an attachment, the tick or a holder of the game (a player slot, the camera, the radar, a mission
// arrow, the stored lists), which would name it once it is freed. Its revival changes nothing.
class DyingActors : public GameWorld {
protected:
    // Cling tries every listing member on the actor it is given, including making it the dock's
    // parent; Never exists only as a function name for CreateTimer.
    std::string GameScriptSource() const override {
        return std::string(gametest::kGameScript) +
               "CGame game;\n"
               "CActor dock;\n"
               "void Never() {}\n"
               "void Cling(CActor a) {\n"
               "  a.Revive(); a.SetDead(); a.AttachTo(dock, \"\"); a.SetTickable(false); a.SetDestroyable(false);\n"
               "  game.AddActor(a); a.CreateTimer(1, \"Never\"); a.AddModifier(\"grip\"); a.SetPosition(5.0, 5.0);\n"
               "  dock.AttachTo(a, \"\");\n"
               "  game.StoreActor(a); game.StoreActorInMission(a); game.AddNonDestroyableWithHealth(a);\n"
               "  game.SetPlayer(3, a); game.MoveGameCameraTo(a, 1.0); game.AddRadarObject(a, 1);\n"
               "  game.AddArrowObject(a, \"\", 1, 10.0, false);\n"
               "}\n";
    }
};

TEST_F(DyingActors, ScriptsRunDuringItsEndCannotListItAgain) {
    // Cling reaches the game and the dock only through these script globals.
    gameScript->SetGlobalObject("game", game.get());
    auto* dock = new CActor("");
    // The test holds the dock itself, so it outlives the scripts and is released at the end.
    dock->AddRef();
    gameScript->SetGlobalObject("dock", dock);
    AddClassScript("_grip.sc",
                   "string GetCPPClassName() { return \"CModifier\"; }\n"
                   "string GetGameClassName() { return \"grip\"; }\n"
                   "void OnDetach(CActor a) { seen = seen + \"detach;\"; Cling(a); }\n");
    AddClassScript("_doomed.sc",
                   "string GetCPPClassName() { return \"CActor\"; }\n"
                   "string GetGameClassName() { return \"doomed\"; }\n"
                   "CActor this;\n"
                   "void OnDestroy() { seen = seen + \"destroy;\"; Cling(this); }\n");
    // Alive and held only by the test, so that the calls are not refused for a death already recorded.
    auto* doomed = new CActor("_doomed.sc");
    // "this" lets OnDestroy pass the actor itself to Cling.
    doomed->GetScript()->SetGlobalObject("this", doomed);
    doomed->AddRef();
    // A non-negative id means the grip modifier was added, so the destructor has one to detach.
    ASSERT_GE(doomed->AddModifier("grip"), 0);

    CLogCapture log;
    // Releasing the only reference starts destruction: OnDestroy runs first and the modifier's
    // OnDetach follows from the destructor, which gives the order "destroy;detach;".
    doomed->Release();
    EXPECT_EQ(GameString("seen"), "destroy;detach;");
    // Every call of both scripts was refused; the sanitizers would see any list that kept the actor.
    for (const char* member : {"SetDead", "AttachTo", "AttachTo (parent)", "SetTickable", "SetDestroyable", "AddActor",
                               "CreateTimer", "StoreActor", "StoreActorInMission", "AddNonDestroyableWithHealth",
                               "SetPlayer", "MoveGameCameraTo", "AddRadarObject", "AddArrowObject"})
        EXPECT_NE(log.Joined().find(std::string(member) + ": gameclass (class ) is being destroyed"), std::string::npos)
            << member << "\n"
            << log.Joined();
    EXPECT_NE(log.Joined().find("AddModifier: gameclass (class ) is being destroyed"), std::string::npos);
    EXPECT_TRUE(game->deadActors.empty());
    EXPECT_TRUE(game->allActors.empty());
    EXPECT_TRUE(game->tickableActors.empty());
    EXPECT_TRUE(game->destroyableActors.empty());
    EXPECT_TRUE(game->movedObjects.empty());
    EXPECT_TRUE(dock->attachments.empty());
    EXPECT_EQ(dock->GetAttachmentParent(), nullptr);
    // A tick after the actor is freed walks every game list, so any list that still named it would
    // be touched here.
    game->Tick(0.1f);
    // The global is cleared before the last reference goes, so the script does not hold a freed
    // dock.
    gameScript->SetGlobalObject("dock", nullptr);
    dock->Release();
}

// The step's sign is ignored: the value moves by the step's size toward the target and stops
// there, so 0 with step -2 toward 1 ends at 1, and 0 with step 2 toward -5 ends at -2.
TEST(ActorMaths, MoveTowardsNeverPassesTheTarget) {
    struct Case {
        float current, step, target, expected;
    } cases[] = {{0, -2, 1, 1}, {0, 2, -5, -2}, {3, 0, 3, 3}, {0, 0.5f, 1, 0.5f}, {1, 5, 1, 1}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(MoveTowards(c.current, c.step, c.target), c.expected) << c.current << " " << c.step;
}

TEST(ActorMaths, ColoursPackClampedChannels) {
    // Arguments run red, green, blue, alpha and are clamped to 0..1: 1.2 packs as 0xFF, -0.1 as
    // 0x00, 0.5 as 0x80, and alpha 1.0 fills the top byte.
    EXPECT_EQ(ColorToARGB(1.2f, -0.1f, 0.5f, 1.0f), 0xFFFF0080u);
    EXPECT_EQ(ColorToARGB(0, 0, 0, 0), 0u);
    D3DXVECTOR3 low(1, 1, 1), high(1, 1, 1);
    // Min and Max grow the box per component: from (1,1,1) with point (0,2,1), low becomes (0,1,1)
    // and high becomes (1,2,1).
    GrowBoxMin(D3DXVECTOR3(0, 2, 1), low);
    GrowBoxMax(D3DXVECTOR3(0, 2, 1), high);
    EXPECT_FLOAT_EQ(low.x, 0);
    EXPECT_FLOAT_EQ(low.y, 1);
    EXPECT_FLOAT_EQ(high.x, 1);
    EXPECT_FLOAT_EQ(high.y, 2);
}

TEST_F(GameWorld, EventPacksCarryTheirScriptTypes) {
    CActor actor("");
    // The actor fills slot 0 as an object pointer and the float fills slot 1.
    const auto pack = MakeActorFloatArgs(&actor, 2.5f);
    EXPECT_EQ(pack.GetCount(), 2);
    EXPECT_EQ(pack.GetTypes()[1], ossel::CTypes::Float);
    EXPECT_EQ(ossel::SlotToPtr<ossel::CObjectInterface>(pack.GetValues()[0]), &actor);
    const auto text = MakeStringFloatArgs("smoke", 1.0f);
    EXPECT_EQ(text.GetTypes()[0], ossel::CTypes::String);
    EXPECT_EQ(ossel::ToStdString(ossel::SlotToPtr<ossel::CStringObject>(text.GetValues()[0])), "smoke");
    // An int argument is stored straight in its slot, so the slot reads 7.
    EXPECT_EQ(MakeIntArgs(7).GetValues()[0], 7);
}

// Each kind copies its prototype through its own NewOfKind; a kind that left it out would be copied as a
// plain CActor and lose its own behaviour without a word.
TEST_F(GameWorld, EveryActorPrototypeCopiesIntoItsOwnKind) {
    const struct {
        EPrototypeKind kind;
        const char* name;
    } cases[] = {
        {EPrototypeKind::Actor, "CActor"},
        {EPrototypeKind::Actor, "CActorSimple"},
        {EPrototypeKind::Actor, "CActorWithInventory"},
        {EPrototypeKind::Actor, "CActorSpawner"},
        {EPrototypeKind::Projectile, "CProjectile"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Prototypes are looked up by kind and C++ class name; the cast fails for any entry that
        // is not a CGameClass.
        auto* prototype = dynamic_cast<CGameClass*>(FindPrototype(c.kind, c.name));
        ASSERT_NE(prototype, nullptr);
        CGameClass* copy = prototype->CreateFromPrototype("");
        ASSERT_NE(copy, nullptr);
        const CGameClass& made = *copy;
        // typeid on a reference to a polymorphic class gives the dynamic type, so a copy made as a
        // plain CActor would fail here.
        EXPECT_EQ(typeid(made), typeid(*prototype));
        copy->AddRef();  // made without references: the first taken and given back deletes it
        copy->Release();
    }
}

}  // namespace

namespace {

TEST_F(GameWorld, ScriptsReachTheLifeAttachmentModifierAndSoundMembers) {
    AddClassScript("_slow.sc",
                   "string GetCPPClassName() { return \"CModifier\"; }\n"
                   "string GetGameClassName() { return \"slow\"; }\n");
    AddClassScript(
        "_driver.sc",
        "CActor this;\n"
        "string GetCPPClassName() { return \"CActor\"; }\n"
        "string GetGameClassName() { return \"driver\"; }\n"
        "void Drive(CActor other) {\n"
        "  this.InitHealth(50.0); this.SetHealth(80.0);\n"
        "  other.AttachTo(this, \"\");\n"
        "  seen = seen + string(this.GetNumAttachments());\n"
        "  if (this.GetAttachment(0) == other && other.GetAttachmentParent() == this) seen = seen + \"p\";\n"
        "  other.Detach();\n"
        "  int id = this.AddModifier(\"slow\");\n"
        "  CModifier m = this.GetModifierByName(\"SLOW\");\n"
        "  if (this.AddModifierUnique(\"slow\") == id && this.GetModifier(id) == m) seen = seen + \"m\";\n"
        "  if (m.owner == this && m.lifeStatus == 0) seen = seen + \"o\";\n"
        "  this.RemoveModifierByName(\"slow\");\n"
        "  this.RemoveModifier(id);\n"
        "  if (this.AttachSound(\"Units:Boom\") < 0) seen = seen + \"s\";\n"
        "  this.DetachSound(3); this.PlayMovementSound(); this.StopMovementSound(); this.StopEngineSound();\n"
        "  this.PlayDestruction(); this.CreateDestructionParticle();\n"
        "  this.ProjectileHit(NULL); this.TakeDamage(1.0);\n"
        "}\n"
        "void TakeDamage(float amount) { seen = seen + \"t\"; }\n");
    CActor* driver = game->CreateActor("driver");
    CActor* other = game->CreateActor("driver");
    ossel::CallScriptFunction(driver->GetScript(), "Drive", MakeActorArgs(other), true);
    EXPECT_EQ(GameString("seen"), "1pmost");
    // After InitHealth(50), SetHealth(80) is expected to leave health at 50.
    EXPECT_FLOAT_EQ(driver->health, 50.0f);
    EXPECT_TRUE(driver->modifiers.empty());
    EXPECT_EQ(other->GetAttachmentParent(), nullptr);
    // The destruction calls leave the model name set to "_destruction".
    EXPECT_EQ(driver->modelName, "_destruction");
}

}  // namespace
