// How the actor's script members store what scripts write (byte-wide flags, the signed 8-bit contact state,
// unsigned fields seen as int, texts copied both ways), and the actor array as scripts use it.

#include <cstdint>
#include <string>

#include "ActorWorld.h"
#include "actors/Actor.h"
#include "game/ScriptCalls.h"
#include "ossel/Args.h"
#include "ossel/CPPExports.h"
#include "ossel/PointerArrays.h"
#include "ossel/RegisterClasses.h"
#include "ossel/VirtualMachine.h"
#include "support/ScriptMachine.h"

namespace {

class ActorScriptMembers : public actortest::ActorWorld {};

TEST_F(ActorScriptMembers, PropertiesStoreWhatTheirFieldCanHoldAndReadItBackAsScriptsSeeIt) {
    struct TCase {
        const char* property;
        std::int32_t written;
        std::int32_t read;
    };
    // 300 keeps its low byte 44; 256 has a zero low byte, so a flag stored bytewise would read 0.
    const TCase cases[] = {
        {"hasContactCallback", 300, 44},  {"hasContactCallback", -1, -1},
        {"hasContactCallback", 2, 2},     {"isBoss", 5, 1},
        {"stopsAllyProjectiles", 256, 1}, {"frozen", 0, 0},
        {"collisionID", -2, -2},          {"seaLevelAfterDead", -1, -1},
        {"escortSocketsToShow", 7, 7},    {"projectilePredictionIndependent", -7, 1},
    };
    // The CActor class row lists its script properties; each case writes an int through a
    // property's setter and reads it back through its getter, as a script would.
    const ossel::TScriptClassRow* row = ossel::FindScriptClassRow("CActor");
    ASSERT_NE(row, nullptr);
    auto* vm = skerrow::test::SharedScriptMachine();
    CActor* actor = NewActor();
    // A signed 8-bit field keeps 300 as 44 (300 − 256) and −1 as −1; flag fields read any nonzero
    // value as 1, 256 and −7 included; the other fields read back the int written.
    for (const TCase& c : cases) {
        ossel::interface_property* property = row->properties->Find(c.property);
        ASSERT_NE(property, nullptr) << c.property;
        property->Set(actor, ossel::IntToSlot(c.written));
        EXPECT_EQ(ossel::SlotToInt(property->Get(vm, actor)), c.read) << c.property << " = " << c.written;
    }
    // The fields themselves hold the stored forms.
    EXPECT_EQ(actor->escortSocketsToShow, 7u);
    // −2 written to the unsigned collisionID is stored as 0xFFFFFFFE, its 32-bit two's complement,
    // and the getter turns it back into −2.
    EXPECT_EQ(actor->collisionID, 0xFFFFFFFEu);
    EXPECT_TRUE(actor->projectilePredictionIndependent);
}

TEST_F(ActorScriptMembers, ScriptsWriteAndReadThroughTheirOwnCopies) {
    CActor* actor =
        ScriptedActor("copier",
                      "void Write() {\n"
                      "  string s = \"Units:Boom\";\n"
                      "  this.soundDeath = s;\n"
                      "  this.hasContactCallback = 300;\n"
                      "  s = \"other\";\n"
                      "}\n"
                      "void Read() { seen = this.deathParticle + \"/\" + string(this.hasContactCallback); }\n");
    ASSERT_NE(actor, nullptr);
    // Write changes its local string after assigning it, yet soundDeath keeps "Units:Boom", so the
    // setter stores a copy; its 300 arrives as 44 in the signed 8-bit field.
    ossel::CallScriptFunction(actor->GetScript(), "Write", ossel::NoArgs, true);
    EXPECT_EQ(actor->soundDeath, "Units:Boom");
    EXPECT_EQ(actor->hasContactCallback, 44);
    actor->deathParticle = "exp_Big";
    ossel::CallScriptFunction(actor->GetScript(), "Read", ossel::NoArgs, true);
    // Changing the field after the read and collecting garbage leaves seen as it was, so the
    // script got its own copy of the text.
    actor->deathParticle = "changed after the read";
    ossel::CollectGarbage(skerrow::test::SharedScriptMachine());
    EXPECT_EQ(GameString("seen"), "exp_Big/44");
}

TEST_F(ActorScriptMembers, TheActorArrayAnswersNullOutsideIgnoresBadRemovalsAndReleasesOnceOnClear) {
    CActor* user = ScriptedActor("lister",
                                 "int Fill(CActorArray list, CActor a, CActor b) {\n"
                                 "  list.AddItem(a); list.AddItem(b);\n"
                                 "  if (list.GetItem(-1) != NULL || list.GetItem(list.Size()) != NULL) return -1;\n"
                                 "  list.RemoveItem(5); list.RemoveItem(-1);\n"
                                 "  if (list.GetItem(0) != a || list.GetItem(1) != b) return -2;\n"
                                 "  list.Remove(this);\n"
                                 "  if (list.GetItemIndex(this) != -1) return -3;\n"
                                 "  return list.Size() * 10 + list.GetItemIndex(b);\n"
                                 "}\n"
                                 "int Empty(CActorArray list) { list.Clear(); list.Clear(); return list.Size(); }\n");
    ASSERT_NE(user, nullptr);
    CActor* a = NewActor();
    CActor* b = NewActor();
    CActorArray list;
    std::int32_t result = 0;
    // Fill adds a and b, checks that indexes −1 and Size() give NULL, that removals at 5 and −1
    // and of an actor not listed change nothing, then returns Size() × 10 + index of b = 2 × 10 +
    // 1 = 21.
    ASSERT_TRUE(CallScriptFunctionInt(
        user->GetScript(), "Fill", result,
        ossel::CArgsImpl3<CActorArray*, CActor*, CActor*>(skerrow::test::SharedScriptMachine(), &list, a, b)));
    EXPECT_EQ(result, 21);
    // Each actor holds 2 references: the one held before the call plus one taken by the list.
    EXPECT_EQ(a->GetRefCount(), 2);
    EXPECT_EQ(b->GetRefCount(), 2);
    // Clearing twice drops each reference once: the counts return to 1, and the second Clear has
    // nothing left to release.
    ASSERT_TRUE(CallScriptFunctionInt(user->GetScript(), "Empty", result,
                                      ossel::CArgsImpl1<CActorArray*>(skerrow::test::SharedScriptMachine(), &list)));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(a->GetRefCount(), 1);
    EXPECT_EQ(b->GetRefCount(), 1);
}

}  // namespace
