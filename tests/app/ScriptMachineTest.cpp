/*
 * Checks the script machine's lifetime and the helpers around it. Several machines share one class
 * header table, which is cleared only when the last of them is destroyed, while destroying any
 * machine drops the interned string literals. A garbage collection kick either collects at once or
 * is finished by the collector thread before the wait returns. The wave bank preload sorts banks
 * into passes by name and turns sound back on when it is done.
 */
#include <gtest/gtest.h>

#include <array>

#include "app/App.h"
#include "app/Multithreading.h"
#include "ossel/CPPExports.h"
#include "ossel/StringObject.h"
#include "ossel/VirtualMachine.h"
#include "sound/ZelmSoundEngine.h"
#include "support/ScopedValue.h"

namespace skerrow::test {
namespace {

TEST(ScriptMachine, TheLastLiveMachineTakesTheClassHeaderTableWithIt) {
    // DestroyVirtualMachine acts on the holder in gVirtualMachineHolder, so the test sets it
    // before each destroy, and the scoped value restores it afterwards.
    ScopedValue<TVirtualMachineHolder*> global(gVirtualMachineHolder, nullptr);
    ossel::gClassHeaderTable = new ossel::CPPExports;
    TVirtualMachineHolder first, second;
    // CreateVirtualMachine returns the holder it filled.
    EXPECT_EQ(CreateVirtualMachine(&first), &first);
    CreateVirtualMachine(&second);
    ASSERT_NE(first.machine, nullptr);
    ASSERT_NE(second.machine, nullptr);
    EXPECT_EQ(LiveMachineCount(), 2);

    // An interned literal shows that destroying one machine empties the literal table even while
    // another machine lives.
    ossel::InternStringLiteral("kept until a machine goes");
    gVirtualMachineHolder = &first;
    DestroyVirtualMachine();
    EXPECT_EQ(first.machine, nullptr);
    // One machine still lives, so the table stays.
    EXPECT_NE(ossel::gClassHeaderTable, nullptr);
    EXPECT_EQ(ossel::GetStringLiteralCount(), 0);

    gVirtualMachineHolder = &second;
    DestroyVirtualMachine();
    EXPECT_EQ(second.machine, nullptr);
    // The second machine was the last one, and the table pointer is null after it goes.
    EXPECT_EQ(ossel::gClassHeaderTable, nullptr);
    EXPECT_EQ(LiveMachineCount(), 0);
}

class CollectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        gApp = &app;
        CreateVirtualMachine(&holder);
        gVirtualMachineHolder = &holder;
    }
    void TearDown() override {
        // The collector thread is stopped before the machine whose pool it collects is destroyed.
        StopGarbageCollectorThread();
        DestroyVirtualMachine();
        gVirtualMachineHolder = nullptr;
        gApp = nullptr;
    }
    // Strings nothing refers to: the next collection frees them.
    void MakeGarbage() {
        // Each string is allocated in the machine's pool and referenced by nothing, so each one
        // raises UsedCount by one.
        for (int i = 0; i < 10; ++i) ossel::NewString(holder.machine, "unreachable");
    }
    std::int32_t Used() const { return holder.machine->Pool().UsedCount(); }

    CApp app;
    TVirtualMachineHolder holder;
};

TEST_F(CollectorTest, WithoutTheCollectorThreadAKickHasCollectedWhenItReturns) {
    const std::int32_t before = Used();
    MakeGarbage();
    ASSERT_EQ(Used(), before + 10);
    // With no collector thread, the kick collects on this thread, so the count is back down before
    // it returns.
    KickGarbageCollection();
    EXPECT_EQ(Used(), before);
    WaitGarbageCollection();  // returns at once: there is nothing to wait for
    EXPECT_FALSE(GarbageCollectorThreadExists());
}

TEST_F(CollectorTest, TheCollectorThreadCollectsEachKickBeforeTheWaitReturns) {
    app.multithreadedRendering = false;
    StartGarbageCollectorThread();
    // With threaded rendering off, start does not create a collector thread.
    EXPECT_FALSE(GarbageCollectorThreadExists());

    app.multithreadedRendering = true;
    // Stopped before it ever ran: the stop must not be lost.
    StartGarbageCollectorThread();
    StopGarbageCollectorThread();
    EXPECT_FALSE(GarbageCollectorThreadExists());

    StartGarbageCollectorThread();
    ASSERT_TRUE(GarbageCollectorThreadExists());
    const std::int32_t before = Used();
    // Repeated rounds check that each kick, not just the first, is collected before its wait
    // returns.
    for (int round = 0; round < 20; ++round) {
        MakeGarbage();
        KickGarbageCollection();
        WaitGarbageCollection();
        ASSERT_EQ(Used(), before) << "round " << round;
    }
    StopGarbageCollectorThread();
    EXPECT_FALSE(GarbageCollectorThreadExists());
}

TEST(WaveBankPreload, LogoBanksAreSkippedAndLongBanksStreamedByPrefixWithinTheName) {
    struct Case {
        const char* name;
        EWaveBankPass pass;
    };
    // Names starting with logo, in any case, are skipped; music, dialogues and comics are
    // streamed; a name too short to hold the whole prefix, such as "mus" or "dialogue", stays in
    // memory, as does an empty name.
    constexpr std::array<Case, 12> cases{{
        {"logoSounds", EWaveBankPass::Skip},
        {"LOGO", EWaveBankPass::Skip},
        {"log", EWaveBankPass::InMemory},
        {"music_menu", EWaveBankPass::Streamed},
        {"Music", EWaveBankPass::Streamed},
        {"mus", EWaveBankPass::InMemory},
        {"dialogues_en", EWaveBankPass::Streamed},
        {"dialogue", EWaveBankPass::InMemory},
        {"comics", EWaveBankPass::Streamed},
        {"com", EWaveBankPass::InMemory},
        {"effects", EWaveBankPass::InMemory},
        {"", EWaveBankPass::InMemory},
    }};
    for (const Case& c : cases) EXPECT_EQ(WaveBankPreloadPass(c.name), c.pass) << c.name;
}

TEST(WaveBankPreload, TheThreadTurnsSoundBackOnWhenItIsDone) {
    ZelmSoundEngine& sound = TheSoundEngine();
    sound.soundDisabled = true;
    // Called directly on this thread with a null argument, it answers 0 and clears soundDisabled.
    EXPECT_EQ(PreloadWaveBanksThreadMain(nullptr), 0u);
    EXPECT_FALSE(sound.soundDisabled);
}

}  // namespace
}  // namespace skerrow::test
