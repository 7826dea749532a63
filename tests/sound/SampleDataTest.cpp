// The bundled sample banks load as the program loads them, so it runs with sound on.

#include <gtest/gtest.h>

#include "SoundTestSupport.h"

namespace {

using namespace soundtest;

class SampleDataTest : public SoundFixture {};

TEST_F(SampleDataTest, BundledBanksLoadAndTheMenuCuesPlay) {
    // Adjacent string literals join at compile time, so SKERROW_TEST_DIR has to expand to a string
    // literal; the path climbs from the test folder into the shipped data tree.
    const std::string sample = SKERROW_TEST_DIR "/../../data/skerrowData/sound/xact/win";
    ASSERT_EQ(engine.Init(sample, "xactp1", nullptr, 0), 0);
    // Both the sound bank and the wave bank of each name are loaded, and SCOPED_TRACE puts the
    // bank name on any failure.
    for (const char* bank : {"ui", "logo", "player", "misc"}) {
        SCOPED_TRACE(bank);
        EXPECT_GE(engine.LoadSoundBank(sample, bank, nullptr, 0), 0);
        EXPECT_GE(engine.LoadWaveBank(sample, bank, false), 0);
    }
    // The bank parts differ in case (UI, logo, Logo), so this pass relies on bank lookup ignoring
    // case, which SoundEngineTest checks on its own.
    for (const char* cue : {"UI:MenuMove", "UI:MenuConfirm", "UI:MenuBack", "UI:ArrowShown", "UI:NewRadarItem",
                            "logo:logo", "Logo:LoadingMusic", "Player:Engine", "Player:Player_Death", "Misc:Splash"}) {
        SCOPED_TRACE(cue);
        EXPECT_GE(engine.PlayMusic(cue), 0);
    }
}

}  // namespace
