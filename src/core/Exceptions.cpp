/*
 * Implements the exception classes and the text that reports them. It also holds the
 * shutdown-error counter and the one slot for an error waiting to be rethrown. The counter and the
 * slot are plain globals with no lock, read and written by the functions below.
 */
#include "core/Exceptions.h"

#include <utility>

#include "core/LogFile.h"
#include "platform/windows/WinUser.h"

CExceptionBase::CExceptionBase(std::string message_) : message(std::move(message_)) {}

CExceptionBase::CExceptionBase(std::string title_, std::string message_)
    : title(std::move(title_)), message(std::move(message_)) {}

CExceptionBase::~CExceptionBase() = default;

const char* CExceptionBase::what() const noexcept {
    // Rebuilt on every call rather than once at construction, so a detail filled in after the
    // throw still appears.
    whatText = title + message + "\n\n" + detail;
    return whatText.c_str();
}

CRuntimeError::CRuntimeError(std::string message_) : CExceptionBase("Runtime Error:\n", std::move(message_)) {}

CRuntimeError::~CRuntimeError() = default;

CConfigParseError::CConfigParseError(std::string message_, std::int32_t line_)
    : CExceptionBase(std::move(message_)), line(line_) {}

CConfigParseError::~CConfigParseError() = default;

std::string CConfigParseError::FormatMessage() const {
    std::string text = "Config parse error";
    if (!fileName.empty()) text += " (" + fileName + ")";
    text += ":\n";
    // A negative line, such as the constructor's default of -1, means unknown and prints nothing.
    if (line >= 0) text += "(line: " + std::to_string(line) + ") ";
    text += message;
    return text;
}

std::string ExceptionReportText(const std::exception& error) {
    if (const auto* parse = dynamic_cast<const CConfigParseError*>(&error)) return parse->FormatMessage();
    return error.what();
}

namespace {
std::int32_t gShutdownErrors = 0;
std::exception_ptr gDeferredError;
}  // namespace

void ShowException(const std::exception& e) {
    MessageBoxA(nullptr, ExceptionReportText(e).c_str(), "Catched exception!", MB_ICONWARNING);
}

void NoteShutdownError(const std::exception& e) {
    ++gShutdownErrors;
    ShowException(e);
}

std::int32_t ShutdownErrorCount() { return gShutdownErrors; }

void ResetShutdownErrors() { gShutdownErrors = 0; }

void DeferError(std::exception_ptr error) {
    if (!error) return;
    if (!gDeferredError) {
        gDeferredError = std::move(error);
        return;
    }
    // An exception_ptr exposes no text, so a later error is rethrown and caught here only to read
    // it. One not derived from std::exception is logged without text.
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& later) {
        LogPrintf("Error while another waits to be reported: %s\n", ExceptionReportText(later).c_str());
    } catch (...) {
        LogPrintf("Error while another waits to be reported\n");
    }
}

void RethrowDeferredError() {
    if (std::exception_ptr error = TakeDeferredError()) std::rethrow_exception(error);
}

// The exchange returns the kept error and empties the slot in one step, so a second call yields
// null.
std::exception_ptr TakeDeferredError() { return std::exchange(gDeferredError, nullptr); }

bool HasDeferredError() { return gDeferredError != nullptr; }
