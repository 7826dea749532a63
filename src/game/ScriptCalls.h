#pragma once

// Calls of a script function by name that hand back a typed result: the exact name in the script, else in
// its first base script (for a script that falls back to its base). True when the function was found and
// ran; a missing script or function gives false, no report, and leaves the destination alone. A function
// of another result type throws the script engine's return-type error after it has run.

#include <cstddef>
#include <cstdint>
#include <string>

#include "ossel/Args.h"

namespace ossel {
class CScript;
}

bool CallScriptFunctionString(ossel::CScript* script, const char* functionName, std::string& destination);
bool CallScriptFunctionBool(ossel::CScript* script, const char* functionName, bool& destination);
bool CallScriptFunctionInt(ossel::CScript* script, const char* functionName, std::int32_t& destination,
                           const ossel::CArgs& args);

// The buffer of the bounded formatter: a trace line and its terminator fit many times over.
inline constexpr std::size_t kBoundedTextSize = 512;
// printf-style text into the caller's buffer, cut to fit with its terminator always written; the length
// the whole text has (as snprintf), so a caller sees that it was cut when the result reaches the size.
int FormatBounded(char (&buffer)[kBoundedTextSize], const char* format, ...) __attribute__((format(printf, 2, 3)));
