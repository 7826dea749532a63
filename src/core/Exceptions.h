#pragma once

// The program's own exceptions. They travel up to the entry function, which shows what() in a
// message box and shuts the program down.

#include <cstdint>
#include <exception>
#include <string>

class CExceptionBase : public std::exception {
public:
    explicit CExceptionBase(std::string message_);
    CExceptionBase(std::string title_, std::string message_);
    CExceptionBase(const CExceptionBase&) = default;
    CExceptionBase& operator=(const CExceptionBase&) = default;
    ~CExceptionBase() override;

    // title + message + "\n\n" + detail. The text stays valid while the object lives and until the
    // next call.
    const char* what() const noexcept override;

    std::string title;
    std::string message;
    mutable std::string whatText;
    std::string detail;
};

// A run-time input error, such as a script that cannot be loaded.
class CRuntimeError : public CExceptionBase {
public:
    explicit CRuntimeError(std::string message_);
    CRuntimeError(const CRuntimeError&) = default;
    CRuntimeError& operator=(const CRuntimeError&) = default;
    ~CRuntimeError() override;
};

// An error of the configuration reader. A reader that knows which file it parsed catches it, sets
// fileName and throws it on.
class CConfigParseError : public CExceptionBase {
public:
    explicit CConfigParseError(std::string message_, std::int32_t line_ = -1);
    CConfigParseError(const CConfigParseError&) = default;
    CConfigParseError& operator=(const CConfigParseError&) = default;
    ~CConfigParseError() override;

    // "Config parse error[ (file)]:\n[(line: n) ]message"
    std::string FormatMessage() const;

    std::int32_t line;
    std::string fileName;
};

// Shows an error that ended what the program was doing: its what() in a message box titled
// "Catched exception!", as the entry function shows every error that reaches it.
void ShowException(const std::exception& e);

// An error that a step of the shutdown caught so that the rest of the shutdown could still run (a
// script's "OnDestroy" or "DestroyGame" that failed, where nothing is left to hand the error to): shown
// as ShowException shows one, and counted, so that the run still ends with a failing status.
void NoteShutdownError(const std::exception& e);
// The shutdown errors noted since the last reset (start-up resets them).
std::int32_t ShutdownErrorCount();
void ResetShutdownErrors();

// An error that arose where it cannot be handed on: in a destructor, or inside a pass that must finish
// (the releases of a list, the detaching of an actor's modifiers) because stopping half-way would leave
// an object freed while something still names it. The pass goes on; the first such error is kept and
// thrown again at the next point that can take it (the end of the game's tick, the end of the frame), so
// the run still ends as a script error during play ends it. Later ones are written to the log. Main
// thread only, as the scripts.
void DeferError(std::exception_ptr error);
// Throws the kept error, if any, and forgets it.
void RethrowDeferredError();
// The kept error (null when none), forgotten.
std::exception_ptr TakeDeferredError();
bool HasDeferredError();

// Runs `step`; a std::exception it throws is deferred (DeferError) instead of leaving.
template <class Step>
void RunDeferringErrors(Step&& step) noexcept {
    try {
        step();
    } catch (const std::exception&) {
        DeferError(std::current_exception());
    }
}

// The text the entry function shows for an exception that ends the program: what(), except for a
// configuration error, whose what() holds only the parser's message: that one shows FormatMessage(), so
// that the player learns which file and which line to look at.
std::string ExceptionReportText(const std::exception& error);
