/*
 * Builds one timing record per list entry, named by its text; a scoped timing adds the real-timer
 * seconds between its construction and destruction to its record.
 */
#include "app/TimingRecord.h"

#include "scene/EngInterface.h"

TTimingRecord gTimingRecords[kTimingRecordCount] = {
#define SKERROW_TIMING_RECORD(id, text) TTimingRecord(text),
    SKERROW_TIMING_RECORDS(SKERROW_TIMING_RECORD)
#undef SKERROW_TIMING_RECORD
};

void TTimingRecord::Clear() {
    writePosition = 0;
    sampleCount = 0;
}

void TTimingRecord::AddSample(double seconds) {
    // The count stops at 30 while the position keeps wrapping: after 35 samples the count is 30
    // and the position 5.
    if (sampleCount < kSamples) ++sampleCount;
    samples[writePosition] = seconds;
    if (++writePosition == kSamples) writePosition = 0;
    previousSample = lastSample;
    lastSample = seconds;
}

CScopedTiming::CScopedTiming(TTimingRecord& timingRecord) : record_(&timingRecord), start_(ei.realTimer.GetTime()) {}

CScopedTiming::~CScopedTiming() { record_->AddSample(ei.realTimer.GetTime() - start_); }
