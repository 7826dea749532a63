#pragma once

// Controls of the headless sound engine behind XACT3.h and X3DAudio.h, for tests and tools: the clock
// that cues play on, failures injected per call, and a look at an engine's categories.
//
// Cues play their authored length on the stand-in clock (looped ones until stopped); a stop is at once or
// after the cue's release; a paused cue or category holds its place. The clock is the main thread's
// (the steady clock, or the fixed step's virtual one) unless a test takes it over with Reset and moves it
// with AdvanceClock.

#include "platform/sound/XACT3.h"

#include <string>

namespace xact_standin {

// Every stand-in call that can be made to fail.
// clang-format off
#define XACT_STANDIN_CALLS(X)                                                       \
    X(CreateEngine) X(Initialize) X(RegisterNotification) X(GetFinalMixFormat)      \
    X(X3DInitialize) X(X3DCalculate) X(X3DApply) X(DoWork) X(GetCategory)           \
    X(CategoryStop) X(CategorySetVolume) X(CategoryPause) X(CreateSoundBank)        \
    X(GetNumCues) X(GetCueProperties) X(Prepare) X(CreateInMemoryWaveBank)          \
    X(CreateStreamingWaveBank) X(WaveBankGetState) X(CuePlay) X(CueStop)            \
    X(CuePause) X(CueGetState) X(CueSetVariable) X(CueGetVariable)
// clang-format on

enum class Call {
#define XACT_STANDIN_CALL_ENUM(name) name,
    XACT_STANDIN_CALLS(XACT_STANDIN_CALL_ENUM)
#undef XACT_STANDIN_CALL_ENUM
        Count
};

// No injected failures, and a manual clock at 0 that only AdvanceClock moves.
void Reset();
// Back to the main thread's clock (the program's default).
void UseSteadyClock();
void AdvanceClock(double seconds);
double Now();

// While set, every call of that kind fails (E_FAIL, or the call's own failure value).
void SetFails(Call call, bool fails);
bool Fails(Call call);

// Engines created and not yet released.
int LiveEngines();

// What an engine holds, for checks; the category is named as in the settings. -1 / false when the
// engine is not a stand-in engine or has no such category.
float CategoryVolume(IXACT3Engine* engine, const char* category);
bool CategoryPaused(IXACT3Engine* engine, const char* category);
// Cues prepared on the engine and not destroyed, whatever their state.
int LiveCues(IXACT3Engine* engine);
// The category a cue was authored in; empty for a cue of another kind.
std::string CueCategory(IXACT3Cue* cue);

}  // namespace xact_standin
