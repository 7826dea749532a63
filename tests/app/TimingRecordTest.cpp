/*
 * Tests TTimingRecord: a ring of 30 samples with a count, a write position and the last and
 * previous sample, what Clear keeps, CScopedTiming adding a sample when its scope is left, and the
 * twelve process-wide frame records.
 */
#include "app/TimingRecord.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

TEST(TimingRecord, LastAndPreviousStartAsNoSampleAndShiftOnePerSample) {
    TTimingRecord record("probe");
    EXPECT_EQ(record.sampleCount, 0);
    // -10000 marks that no sample has been taken yet.
    EXPECT_EQ(record.lastSample, -10000.0);
    EXPECT_EQ(record.previousSample, -10000.0);

    record.AddSample(0.5);
    EXPECT_EQ(record.sampleCount, 1);
    EXPECT_EQ(record.lastSample, 0.5);
    EXPECT_EQ(record.previousSample, -10000.0);

    record.AddSample(0.25);
    EXPECT_EQ(record.lastSample, 0.25);
    // Each sample moves the last one into previous.
    EXPECT_EQ(record.previousSample, 0.5);
}

TEST(TimingRecord, TheRingHoldsThirtyAndTheThirtyFirstOverwritesTheFirstSlot) {
    TTimingRecord record("ring");
    for (int i = 1; i <= 30; ++i) record.AddSample(i);
    EXPECT_EQ(record.sampleCount, 30);
    // Thirty samples fill slots 0 to 29 and the write position wraps to 0.
    EXPECT_EQ(record.writePosition, 0);
    EXPECT_EQ(record.samples[29], 30.0);

    record.AddSample(31.0);
    EXPECT_EQ(record.sampleCount, 30);
    EXPECT_EQ(record.writePosition, 1);
    EXPECT_EQ(record.samples[0], 31.0);
    // The 31st overwrites slot 0 and the count stays at 30; slot 1 still holds the second sample.
    EXPECT_EQ(record.samples[1], 2.0);

    // Clear forgets the position and count only.
    record.Clear();
    EXPECT_EQ(record.sampleCount, 0);
    EXPECT_EQ(record.writePosition, 0);
    EXPECT_EQ(record.samples[0], 31.0);
    // lastSample is kept through Clear as well.
    EXPECT_EQ(record.lastSample, 31.0);
}

TEST(TimingRecord, AScopeLeftByAnExceptionStillAddsItsSample) {
    TTimingRecord record("throws");
    EXPECT_THROW(
        {
            CScopedTiming timing(record);
            throw std::runtime_error("phase failed");
        },
        std::runtime_error);
    // The scope was left by the throw, yet its sample was added.
    EXPECT_EQ(record.sampleCount, 1);
    EXPECT_GE(record.lastSample, 0.0);
}

// The frame records are the process's: frames an earlier test ran have filled them, so only their names and
// order are checked here (a record starts empty, as the first test shows).
TEST(TimingRecord, TheTwelveFrameRecordsAreNamedInOrder) {
    const char* const names[] = {"wholeFrame",      "Controller",  "Frame init", "GarbageCollection",
                                 "SoundUpdate",     "Tick",        "Physics",    "Render",
                                 "PreprocessScene", "UpdateScene", "ActorTick",  "ControllerTick"};
    ASSERT_EQ(kTimingRecordCount, 12);
    for (int i = 0; i < kTimingRecordCount; ++i) EXPECT_EQ(gTimingRecords[i].name, names[i]);
    // Physics is the seventh name, so its record is index 6.
    EXPECT_EQ(&Timing(ETiming::Physics), &gTimingRecords[6]);
}

}  // namespace
