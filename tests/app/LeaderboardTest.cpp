// The leaderboard entries and the locally answered platform services of `app`.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/App.h"
#include "app/Leaderboard.h"
#include "app/Multithreading.h"
#include "core/LogFile.h"
#include "FakeGameWorld.h"
#include "ossel/CPPExports.h"
#include "ossel/RegisterClasses.h"
#include "ossel/StringObject.h"
#include "ossel/Types.h"

namespace skerrow::test {
namespace {

// The gamertag is (index mod 15) + 1 letters W and the rank is the index as unsigned: index 31
// gives "WW", index -1 gives rank 0xFFFFFFFF, and negative indexes give an empty gamertag.
TEST(Leaderboard, EntriesRepeatTheirLetterEveryFifteenAndScoreAtRandom) {
    CApp app;
    struct Case {
        std::int32_t index;
        std::uint32_t rank;
        std::string gamertag;
    };
    for (const Case& c : {Case{0, 0, "W"}, Case{14, 14, std::string(15, 'W')}, Case{15, 15, "W"}, Case{31, 31, "WW"},
                          Case{-1, 0xFFFFFFFFu, ""}, Case{-15, 0xFFFFFFF1u, ""}}) {
        // The application keeps what it hands out until a script ends it or the application ends.
        const CLBItem* item = app.GetLeaderboardItem(c.index);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->rank, c.rank) << c.index;
        EXPECT_EQ(item->gamertag, c.gamertag) << c.index;
        EXPECT_EQ(item->wave, -1);
        const int score = std::stoi(item->score);
        // The round trip proves the score is plain decimal digits with nothing around them.
        EXPECT_EQ(std::to_string(score), item->score);
        EXPECT_GE(score, 100);
        EXPECT_LE(score, 800000);
    }
    std::set<std::string> scores;
    for (int i = 0; i < 5; ++i) {
        const CLBItem* item = app.GetLeaderboardItem(3);
        scores.insert(item->score);
    }
    // Five calls for the same index give more than one score, so each call draws a new score.
    EXPECT_GT(scores.size(), 1u);
}

TEST(Leaderboard, AFreshEntryReadsAsScriptsSeeIt) {
    TVirtualMachineHolder holder;
    CreateVirtualMachine(&holder);
    gVirtualMachineHolder = &holder;
    // Class registration and the basic types are shared across the process, so each is done only
    // if nothing has done it yet.
    if (!ossel::ScriptClassesRegistered()) ProvideLeaderboardScriptClass();
    if (!ossel::CTypes::Void) ossel::CreateBasicTypes();
    ossel::RegisterScriptClasses();

    CLBItem item;
    const int classIndex = ossel::ClassIndexOf<CLBItem>();
    ossel::interface_property* rank = ossel::FindPropertyInClass(classIndex, "rank");
    ossel::interface_property* wave = ossel::FindPropertyInClass(classIndex, "wave");
    ossel::interface_property* score = ossel::FindPropertyInClass(classIndex, "score");
    ASSERT_NE(rank, nullptr);
    ASSERT_NE(wave, nullptr);
    ASSERT_NE(score, nullptr);
    // A default-constructed entry reads rank and wave as -1 through the script properties.
    EXPECT_EQ(ossel::SlotToInt(rank->Get(holder.machine, &item)), -1);
    EXPECT_EQ(ossel::SlotToInt(wave->Get(holder.machine, &item)), -1);
    EXPECT_EQ(ossel::ToStdString(ossel::SlotToPtr<ossel::CStringObject>(score->Get(holder.machine, &item))), "\xFF");
    EXPECT_NE(ossel::FindPropertyInClass(classIndex, "gamertag"), nullptr);

    // The machine is destroyed before the global holder pointer is cleared.
    DestroyVirtualMachine();
    gVirtualMachineHolder = nullptr;
}

TEST(Leaderboard, ScoresAreOnlyLoggedWhileAGameExistsAndPlayersOutsideTheSlotsReadNoController) {
    CApp app;
    // Player slot i uses controller controllerMap[i], so player 1 maps to controller 3.
    app.controllerMap = {2, 3, 0, 1};
    CLogCapture log;
    app.SaveScore(0, 100);
    app.SaveScoreAndWave(0, 100, 2);
    app.SaveScoreAndWaveForMP(0, 1, 1, 2, 3);
    // Without a game world, none of the three save calls writes anything to the log.
    EXPECT_EQ(log.Joined(), "");

    FakeGameWorld game;
    SetGameWorld(&game);
    app.SaveScore(1, 100);
    EXPECT_EQ(log.Joined(), "GetProfileType for player 1 with controller 3 returned 3\n");
    log.Clear();
    app.SaveScoreAndWaveForMP(0, 1, 7, 2, 3);
    // Player 7 lies outside the four slots and reads controller -1; both reports give profile type
    // 3.
    EXPECT_EQ(log.Joined(),
              "GetProfileType for player 0 with controller 2 returned 3\n"
              "GetProfileType for player 7 with controller -1 returned 3\n");
    SetGameWorld(nullptr);

    log.Clear();
    // GetProfileType answers 3 and logs even with no game world set.
    EXPECT_EQ(app.GetProfileType(-2), 3);
    EXPECT_EQ(log.Joined(), "GetProfileType for player -2 with controller -1 returned 3\n");
}

}  // namespace
}  // namespace skerrow::test
