/*
 * Exercises ParamList, which stores distributions keyed by NameId in nodes of 24 entries. It
 * covers the add, set, lookup, evaluate and clone calls. The Order helper exposes storage order
 * through Map().ForEach: the newest head node is visited first, then the older nodes in insertion
 * order. EvaluateParam links the list to ParticleRandom, because random kinds draw from the row
 * and seed it is given, and a missing name evaluates to 0.
 */
#include "particles/ParamList.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/LogFile.h"
#include "particles/ParticleRandom.h"

namespace {

using namespace Particle;

// Collects entry names in ForEach order, which is node by node starting from the head node, so
// tests can check where each add landed.
std::vector<NameId> Order(const ParamList& list) {
    std::vector<NameId> order;
    list.Map().ForEach([&order](const Param& p) { order.push_back(p.name); });
    return order;
}

TEST(ParticleParamList, TwentyFifthEntryStartsANewHeadNode) {
    ParamList list;
    // Names 100..123 fill the first node of 24, and name 124 overflows it into a new head node of
    // its own.
    for (int i = 0; i < 25; ++i) list.AddConstant(static_cast<NameId>(100 + i), static_cast<float>(i));
    EXPECT_EQ(list.Map().NodeCount(), 2u);
    EXPECT_EQ(list.Count(), 25u);
    EXPECT_EQ(EvaluateParam(list, 124, 0, 0, 0), 24.0f);
    const std::vector<NameId> order = Order(list);
    ASSERT_EQ(order.size(), 25u);
    EXPECT_EQ(order[0], 124) << "the head node is written first";
    // Inside the older node, entries keep insertion order, so 100 follows the head node's 124 and
    // 123 comes last.
    EXPECT_EQ(order[1], 100);
    EXPECT_EQ(order[24], 123);
    // A 26th entry fills the head node, which has room.
    list.AddConstant(200, 1.0f);
    EXPECT_EQ(list.Map().NodeCount(), 2u);
    // The head node still has room, so 200 is stored after 124 and takes position 1 in the walk.
    EXPECT_EQ(Order(list)[1], 200);
}

TEST(ParticleParamList, AddingAPresentNameKeepsTheFirst) {
    ParamList list;
    list.AddConstant(Names::Width, 1.0f);
    // The capture starts after the first add, so only the duplicate AddConstant is seen to log a
    // critical error.
    CLogCapture log;
    list.AddConstant(Names::Width, 2.0f);
    EXPECT_NE(log.Joined().find("Critical error"), std::string::npos);
    log.Clear();
    list.AddConstantIfMissing(Names::Width, 3.0f);
    list.AddEnum(Names::Width, Names::EnumBool, 1);
    list.AddString(Names::Width, "x");
    EXPECT_EQ(log.Joined(), "") << "the other adds skip a present name silently";
    // The first value, 1, survives all four later adds, and the list still holds a single entry.
    EXPECT_EQ(EvaluateParam(list, Names::Width, 0, 0, 0), 1.0f);
    EXPECT_EQ(list.Count(), 1u);
}

TEST(ParticleParamList, ValuesStringsAndSetters) {
    ParamList list;
    list.AddString(Names::Mesh, "quad-xy");
    list.AddEnum(Names::Effect2, Names::EnumEffect, 2);
    list.AddConstant(Names::Scale, 2.0f);
    EXPECT_EQ(list.GetValueString(Names::Mesh), "quad-xy");
    EXPECT_EQ(list.GetValueString(Names::Effect2), "ParticleOneInvSrcAlpha");
    EXPECT_EQ(list.GetValueString(Names::Height), "");
    EXPECT_EQ(list.GetValue(Names::Height), nullptr);
    EXPECT_EQ(EvaluateParam(list, Names::Height, 0, 0, 0), 0.0f) << "a missing name evaluates to 0";
    EXPECT_EQ(EvaluateParam(list, Names::Effect2, 0, 0, 0), 2.0f);
    // SetConstant succeeds only on an entry that already holds a Constant. Mesh holds a string and
    // Height is absent, so both answer false.
    EXPECT_TRUE(list.SetConstant(Names::Scale, 4.0f));
    EXPECT_FALSE(list.SetConstant(Names::Mesh, 4.0f));
    EXPECT_FALSE(list.SetConstant(Names::Height, 4.0f));
    EXPECT_EQ(EvaluateParam(list, Names::Scale, 0, 0, 0), 4.0f);
    // Set, unlike the Add calls, takes a present name, replacing Scale's Constant with a Uniform,
    // and also a missing one, adding Height.
    list.Set(Names::Scale, std::make_unique<ParameterDistributionUniform>(0.0f, 1.0f));
    list.Set(Names::Height, std::make_unique<ParameterDistributionConstant>(7.0f));
    EXPECT_EQ(EvaluateParam(list, Names::Height, 0, 0, 0), 7.0f);
}

TEST(ParticleParamList, RandomKindsDrawFromTheRowStreamOfTheSeed) {
    ParamList list;
    list.Set(Names::Width, std::make_unique<ParameterDistributionUniform>(10.0f, 20.0f));
    const std::uint32_t seed = 0x12345678u;
    // r is the draw for row 3 of this seed. A Uniform maps it linearly onto [10, 20], so r = 0.5
    // would give 15.
    const float r = RandomValue(3, seed);
    EXPECT_FLOAT_EQ(EvaluateParam(list, Names::Width, 0, 3, seed), 10.0f + 10.0f * r);
    // The time argument (0 against 5) does not change a Uniform's draw, which depends only on the
    // row and the seed.
    EXPECT_EQ(EvaluateParam(list, Names::Width, 0, 3, seed), EvaluateParam(list, Names::Width, 5, 3, seed));
    EXPECT_EQ(EvaluateParam(list, Names::Width, 0, 0, 0), 10.0f) << "seed 0 gives the lower bound";
}

TEST(ParticleParamList, CloneCopiesInWriteOrderAndOwnsItsValues) {
    ParamList list;
    // Thirty entries make a full first node (300..323) and a head node of six (324..329).
    for (int i = 0; i < 30; ++i) list.AddConstant(static_cast<NameId>(300 + i), static_cast<float>(i));
    auto copy = list.Clone();
    // The copy is filled in the source's write order, so its own nodes split that order afresh: the source
    // writes 324..329 then 300..323; the copy's first node takes 324..329 and 300..317, its new head 318..323.
    const std::vector<NameId> order = Order(*copy);
    ASSERT_EQ(order.size(), 30u);
    EXPECT_EQ(order[0], 318);
    EXPECT_EQ(order[6], 324);
    EXPECT_EQ(order[29], 317);
    // Changing the source after cloning leaves the copy's entry 300 at 0, so the copy holds
    // distributions of its own.
    list.SetConstant(300, 99.0f);
    EXPECT_EQ(EvaluateParam(*copy, 300, 0, 0, 0), 0.0f);
}

}  // namespace
