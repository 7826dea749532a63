#include "game/ScriptTimer.h"

namespace {
std::int32_t gTimerCounter = 0;
}

std::int32_t NextScriptTimerID() { return ++gTimerCounter; }
