// The game's remaining services to scripts: stain heights and forgetting compiled class scripts.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

#include "GameWorldFixture.h"
#include "actors/Actor.h"
#include "core/LogFile.h"
#include "game/ScriptCalls.h"

namespace {

using gametest::GameWorld;

TEST_F(GameWorld, StainHeightsAreHandedOutLowestFreeFirst) {
    EXPECT_FLOAT_EQ(game->LockStainHeight(), 2.0f);
    EXPECT_FLOAT_EQ(game->LockStainHeight(), 2.25f);
    EXPECT_FLOAT_EQ(game->LockStainHeight(), 2.5f);
    game->UnlockStainHeight(2.25f);
    EXPECT_FLOAT_EQ(game->LockStainHeight(), 2.25f);
    EXPECT_FLOAT_EQ(game->LockStainHeight(), 2.75f);

    // Heights of no slot change nothing; a height inside a slot frees it.
    const std::array<float, 6> ignored{1.99f,
                                       -3.0f,
                                       30.0f,
                                       std::numeric_limits<float>::quiet_NaN(),
                                       std::numeric_limits<float>::infinity(),
                                       -std::numeric_limits<float>::infinity()};
    for (float height : ignored) game->UnlockStainHeight(height);
    EXPECT_EQ(game->stainLayers, (std::vector<std::int32_t>{1, 1, 1, 1}));
    game->UnlockStainHeight(2.6f);
    EXPECT_EQ(game->stainLayers, (std::vector<std::int32_t>{1, 1, 0, 1}));
}

TEST_F(GameWorld, AForgottenClassScriptIsCompiledAgainOrLeavesNewObjectsWithoutScript) {
    // Compiled from source only, as the entries of a package that closed after start-up.
    AddClassScript("_boat.sc",
                   "string GetCPPClassName() { return \"CActorSimple\"; }\n"
                   "string GetGameClassName() { return \"boat\"; }\n"
                   "int Answer() { return 42; }\n");
    CActor* before = game->CreateActor("boat");
    ASSERT_NE(before, nullptr);
    ASSERT_NE(before->GetScript(), nullptr);

    EXPECT_TRUE(game->ForgetScript("_BOAT.sc"));
    EXPECT_FALSE(game->ForgetScript("_boat.sc"));
    EXPECT_EQ(game->scriptCache.count("_boat.sc"), 0u);

    // The copy made before keeps working.
    std::int32_t answer = 0;
    EXPECT_TRUE(CallScriptFunctionInt(before->GetScript(), "Answer", answer, ossel::NoArgs));
    EXPECT_EQ(answer, 42);

    // The source is gone: the next boat comes without a script, reported, and nothing is thrown.
    CLogCapture log;
    CActor* after = game->CreateActor("boat");
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->GetScript(), nullptr);
    EXPECT_TRUE(after->scriptFileName.empty());
    EXPECT_NE(log.Joined().find("Can not compile script _boat.sc"), std::string::npos);

    // A file on disk is read and compiled again.
    const auto raftFile = gameDir.Write("game/_raft.sc",
                                        "string GetCPPClassName() { return \"CActorSimple\"; }\n"
                                        "string GetGameClassName() { return \"raft\"; }\n");
    loader.AddFile(raftFile.string(), -1);
    game->RegisterClassScript(game->GetScript("_raft.sc"), "_raft.sc");
    EXPECT_TRUE(game->ForgetScript("_raft.sc"));
    CActor* raft = game->CreateActor("raft");
    ASSERT_NE(raft, nullptr);
    EXPECT_NE(raft->GetScript(), nullptr);
    EXPECT_EQ(game->scriptCache.count("_raft.sc"), 1u);
}

}  // namespace
