#pragma once

// Frame timing: a named ring of the last 30 durations of one phase of the frame, and the scope that
// measures one phase into it. Main thread only.

#include <cstdint>
#include <string>

struct TTimingRecord {
    static constexpr std::int32_t kSamples = 30;
    // What last and previous hold before there is anything to hold.
    static constexpr double kNoSample = -10000.0;

    explicit TTimingRecord(const char* recordName) : name(recordName) {}

    // Forgets the samples by count and position; the stored values stay.
    void Clear();
    // Puts the duration (seconds) into the slot at the write position, which then wraps from 29 to 0.
    void AddSample(double seconds);

    std::int32_t writePosition = 0;
    std::int32_t sampleCount = 0;
    double samples[kSamples] = {};
    // Only the script reset of the performance bars writes it.
    double barMaximum = 0.0;
    double lastSample = kNoSample;
    double previousSample = kNoSample;
    std::string name;
};

// Measures the real time from construction to destruction into the record; an exception leaving the
// scope still adds its sample.
class CScopedTiming {
public:
    explicit CScopedTiming(TTimingRecord& timingRecord);
    ~CScopedTiming();
    CScopedTiming(const CScopedTiming&) = delete;
    CScopedTiming& operator=(const CScopedTiming&) = delete;

private:
    TTimingRecord* record_;
    double start_;
};

// The records of the frame, in the order they are constructed; the first ten are the performance bars,
// the last two are never filled.
// clang-format off
#define SKERROW_TIMING_RECORDS(X)                  \
    X(WholeFrame,        "wholeFrame")             \
    X(Controller,        "Controller")             \
    X(FrameInit,         "Frame init")             \
    X(GarbageCollection, "GarbageCollection")      \
    X(SoundUpdate,       "SoundUpdate")            \
    X(Tick,              "Tick")                   \
    X(Physics,           "Physics")                \
    X(Render,            "Render")                 \
    X(PreprocessScene,   "PreprocessScene")        \
    X(UpdateScene,       "UpdateScene")            \
    X(ActorTick,         "ActorTick")              \
    X(ControllerTick,    "ControllerTick")
// clang-format on

enum class ETiming : std::int32_t {
#define SKERROW_TIMING_ENUM(id, text) id,
    SKERROW_TIMING_RECORDS(SKERROW_TIMING_ENUM)
#undef SKERROW_TIMING_ENUM
        Count
};

inline constexpr std::int32_t kTimingRecordCount = static_cast<std::int32_t>(ETiming::Count);
inline constexpr std::int32_t kPerformanceBars = 10;

extern TTimingRecord gTimingRecords[kTimingRecordCount];

inline TTimingRecord& Timing(ETiming which) { return gTimingRecords[static_cast<std::int32_t>(which)]; }
