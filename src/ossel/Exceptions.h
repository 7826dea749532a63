// The script library's exception family. Every failure of the compiler, the linker, the virtual
// machine and the host calls is thrown as one of these; all derive from std::exception so that the
// host's one outer handler shows what() and nothing in the library swallows them.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace ossel {

class CScriptException : public std::exception {
public:
    explicit CScriptException(std::string message) : message(std::move(message)) {}
    CScriptException(std::string prefix, std::string message)
        : prefix(std::move(prefix)), message(std::move(message)) {}
    ~CScriptException() override = default;

    // prefix + message + "\n\n"; the text stays valid until the next call or destruction.
    const char* what() const noexcept override;

    std::string prefix;
    std::string message;

protected:
    mutable std::string whatBuffer_;
};

// Where an error arose: the running script's name, or an operation ("InvokeInternal", "Invoke").
// The interpreter fills an empty location with the innermost script's name on the way out.
class CExceptionLocation {
public:
    CExceptionLocation() = default;
    explicit CExceptionLocation(std::string location) : location(std::move(location)) {}
    std::string location;
};

class CScriptInternalError : public CScriptException {
public:
    explicit CScriptInternalError(std::string message)
        : CScriptException("Ossel internal error: ", std::move(message)) {}
};

class CScriptRuntimeError : public CScriptException, public CExceptionLocation {
public:
    explicit CScriptRuntimeError(std::string message) : CScriptException(std::move(message)) {}
    CScriptRuntimeError(std::string message, std::string location)
        : CScriptException(std::move(message)), CExceptionLocation(std::move(location)) {}

    // "Ossel runtime error" [" (" location ")"] ":\n" message "\n\n"
    const char* what() const noexcept override;
};

// Errors of compilation with the script name and line. The location part (second base) stays
// empty for compile errors; the script name is kept in locationText.
class CErrorLineAndLocation : public CScriptException, public CExceptionLocation {
public:
    CErrorLineAndLocation(std::string title, std::string message, std::string locationText, std::int32_t line)
        : CScriptException(std::move(title), std::move(message)), locationText(std::move(locationText)), line(line) {}

    // title " (" locationText [", "] ["line: " n] "):\n" message "\n\n" location
    const char* what() const noexcept override;

    std::string locationText;
    std::int32_t line;
};

class CCompileError : public CErrorLineAndLocation {
public:
    // No script and no line.
    explicit CCompileError(std::string message) : CCompileError(std::move(message), std::string(), -1) {}
    CCompileError(std::string message, std::string scriptName, std::int32_t line)
        : CErrorLineAndLocation("Ossel compile error", std::move(message), std::move(scriptName), line) {}
};

class CSyntaxError : public CErrorLineAndLocation {
public:
    CSyntaxError(std::string message, std::string scriptName, std::int32_t line)
        : CErrorLineAndLocation("Ossel syntax error", std::move(message), std::move(scriptName), line) {}
};

// A throwing check: the message parts are only formatted when the condition failed.
//   CScriptCheck(ok, CHECK_SITE_TEXT("x", "File", 1)) << "text" << n; ... .Throw();
class CScriptCheck {
public:
    CScriptCheck(bool condition, const char* failureText) : failure_(condition ? nullptr : failureText) {}

    bool Failed() const { return failure_ != nullptr; }
    CScriptCheck& operator<<(const char* text);
    CScriptCheck& operator<<(const std::string& text);
    CScriptCheck& operator<<(std::int64_t value);
    CScriptCheck& operator<<(int value) { return *this << static_cast<std::int64_t>(value); }

    // Throws CScriptRuntimeError(message + "\n\n" + failure text) when the condition failed.
    void Throw() const;

private:
    std::string message_;
    const char* failure_;
};

}  // namespace ossel
