#pragma once

// Calls of a script function by name that hand back a typed result: the exact name in the script, else in
// its first base script (for a script that falls back to its base). True when the function was found and
// ran; a missing script or function gives false, no report, and leaves the destination alone. A function
// of another result type throws the script engine's return-type error after it has run.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "core/Exceptions.h"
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

// The game's destruction. While a CScriptTeardown lives, the script calls that ending things make hand no
// error on: each script error is noted as a shutdown error (shown and counted, NoteShutdownError) and the
// teardown goes on, since a destructor has no caller to hand it to and the rest of the shutdown must
// still run. Outside one, errors go on as everywhere else. Scopes nest.
class CScriptTeardown {
public:
    CScriptTeardown();
    ~CScriptTeardown();
    CScriptTeardown(const CScriptTeardown&) = delete;
    CScriptTeardown& operator=(const CScriptTeardown&) = delete;
};
bool InScriptTeardown();

// Runs `step`. In a teardown an error it throws is noted and the step ends there; otherwise the error
// goes on to the caller.
template <class Step>
void RunTeardownStep(Step&& step) {
    if (!InScriptTeardown()) {
        step();
        return;
    }
    try {
        step();
    } catch (const std::exception& error) {
        NoteShutdownError(error);
    }
}

// ossel::CallScriptFunction with the global machine, as a teardown step: false when the function is
// missing or, in a teardown, when it failed.
bool CallTeardownScript(ossel::CScript* script, const char* functionName, bool exact);
