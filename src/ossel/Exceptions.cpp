/*
 * Builds the what() texts of the script exceptions into each object's mutable buffer, which every
 * call rebuilds from scratch. It also lets CScriptCheck collect a message only when its condition
 * failed.
 */
#include "ossel/Exceptions.h"

namespace ossel {

const char* CScriptException::what() const noexcept {
    whatBuffer_ = prefix;
    whatBuffer_ += message;
    whatBuffer_ += "\n\n";
    return whatBuffer_.c_str();
}

const char* CScriptRuntimeError::what() const noexcept {
    whatBuffer_ = "Ossel runtime error";
    if (!location.empty()) {
        whatBuffer_ += " (";
        whatBuffer_ += location;
        whatBuffer_ += ")";
    }
    whatBuffer_ += ":\n";
    whatBuffer_ += message;
    whatBuffer_ += "\n\n";
    return whatBuffer_.c_str();
}

const char* CErrorLineAndLocation::what() const noexcept {
    whatBuffer_ = prefix;
    whatBuffer_ += " (";
    whatBuffer_ += locationText;
    // A negative line, as a CCompileError built without one carries, leaves out the line part. The
    // comma appears only when a script name comes before it.
    if (line >= 0) {
        if (!locationText.empty()) whatBuffer_ += ", ";
        whatBuffer_ += "line: ";
        whatBuffer_ += std::to_string(line);
    }
    whatBuffer_ += "):\n";
    whatBuffer_ += message;
    whatBuffer_ += "\n\n";
    whatBuffer_ += location;
    return whatBuffer_.c_str();
}

CScriptCheck& CScriptCheck::operator<<(const char* text) {
    // A passing check ignores everything streamed into it, so its operands cost no string
    // building.
    if (failure_) message_ += text;
    return *this;
}

CScriptCheck& CScriptCheck::operator<<(const std::string& text) {
    if (failure_) message_ += text;
    return *this;
}

CScriptCheck& CScriptCheck::operator<<(std::int64_t value) {
    if (failure_) message_ += std::to_string(value);
    return *this;
}

void CScriptCheck::Throw() const {
    // A passing check returns without throwing.
    if (!failure_) return;
    throw CScriptRuntimeError(message_ + "\n\n" + failure_);
}

}  // namespace ossel
