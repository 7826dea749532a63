#pragma once

// Soft checks. A check tests a value; when the test fails it composes a report, hands it to the report
// manager of the checked type and returns, so that the caller takes its own fallback path. A check
// never throws, stops the program or shows a window, whatever its level.
//
// A site reads:
//     if (!(SOFT_CHECK(REPORT_TRIVIAL, file) << "cannot open " << name).Ok()) return -1;
// or, keeping the spelled-out form:
//     const int* n = (SOFT_CHECK(REPORT_INFO, count) << "no items").Verify();
//
// What fails, by checked type:
//     bool       false
//     integer    0
//     pointer    null
//     HRESULT    negative (FAILED)

#include "core/ReportManager.h"
#include "platform/windows/Win32.h"

#include <atomic>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>

namespace skerrow_check {

template <class T>
constexpr bool IsCheckable = std::is_same_v<T, bool> || std::is_same_v<T, HRESULT> || std::is_integral_v<T> ||
                             std::is_pointer_v<T> || std::is_null_pointer_v<T>;

template <class T>
constexpr bool Fails(const T& value) {
    if constexpr (std::is_same_v<T, bool>) {
        return !value;
    } else if constexpr (std::is_same_v<T, HRESULT>) {
        return FAILED(value);
    } else if constexpr (std::is_integral_v<T>) {
        return value == 0;
    } else {
        return value == nullptr;
    }
}

}  // namespace skerrow_check

template <class T>
class CCheck {
    static_assert(skerrow_check::IsCheckable<T>, "a soft check tests a bool, an integer, a pointer or an HRESULT");

public:
    // The checked value stays where the site keeps it.
    CCheck(std::int32_t level_, const T* value_, const char* failureText)
        : level(level_), value(value_), failure(skerrow_check::Fails(*value_) ? failureText : nullptr) {}
    CCheck(std::int32_t level_, const T& value_, const char* failureText) : CCheck(level_, &value_, failureText) {}
    // A temporary (a call's result, a constant) is kept in the record, so the pointer stays valid as
    // long as the record does, even when a site names the record.
    CCheck(std::int32_t level_, T&& value_, const char* failureText)
        : level(level_), value(&held_), failure(skerrow_check::Fails(value_) ? failureText : nullptr), held_(value_) {}

    CCheck(const CCheck&) = delete;
    CCheck& operator=(const CCheck&) = delete;

    // Message parts are formatted only when the check has failed.
    CCheck& operator<<(const char* text) {
        if (failure && text) message += text;
        return *this;
    }
    CCheck& operator<<(const std::string& text) {
        if (failure) message += text;
        return *this;
    }
    CCheck& operator<<(std::string_view text) {
        if (failure) message.append(text.data(), text.size());
        return *this;
    }
    CCheck& operator<<(int number) {
        if (failure) message += std::to_string(number);
        return *this;
    }
    template <class U, class = std::enable_if_t<std::is_arithmetic_v<U> && !std::is_same_v<U, int>>>
    CCheck& operator<<(U number) {
        if (failure) {
            std::ostringstream text;
            text << number;
            message += text.str();
        }
        return *this;
    }

    // Reports a failure to the type's manager (made on the first failure) and returns the value's
    // address, unchanged.
    const T* Verify() {
        if (failure) {
            CountReport(level);
            AcquireReportManager(managerSlot)->Report(level, message, failure);
        }
        return value;
    }

    // Verify, then whether the check passed.
    bool Ok() {
        Verify();
        return failure == nullptr;
    }

    // The manager of this checked type, null until a check of the type has failed.
    static CReportManager* GetReportManager() { return managerSlot.load(std::memory_order_acquire); }

    std::int32_t level;
    const T* value;
    std::string message;
    const char* failure;

private:
    T held_{};
    static inline std::atomic<CReportManager*> managerSlot{nullptr};
};

#define SKERROW_CHECK_STR2(x) #x
#define SKERROW_CHECK_STR(x) SKERROW_CHECK_STR2(x)

// The failure text of a site: fixed at build time, without a line feed.
#define CHECK_FAILURE_TEXT(expr) "Expression '" #expr "' failed in '" __FILE__ "', line: " SKERROW_CHECK_STR(__LINE__)

// Builds the check record of `expr` (evaluated once) at `level`.
#define SOFT_CHECK(level, expr) \
    CCheck<std::remove_cv_t<std::remove_reference_t<decltype(expr)>>>((level), (expr), CHECK_FAILURE_TEXT(expr))

// The failure text of a check whose quoted expression, file text and line are fixed by the site rather
// than by the source as formatted here:
//     CHECK_SITE_TEXT("i<objs.size()", ".\\core\\lights", 95)
//         -> "Expression 'i<objs.size()' failed in '.\core\lights', line: 95"
//     CHECK_SITE_TEXT("decl", ".\\island")
//         -> "Expression 'decl' failed in '.\island'"       (a site whose text names no line)
// The parts are joined by literal concatenation, so the text is one constant of the program: no site
// builds a check text at run time. The line may be a number or __LINE__. Use it directly only where a
// helper takes the text on to a check (CCheck's failureText); a check itself is SOFT_CHECK_SITE.
#define CHECK_SITE_TEXT(exprText, ...) \
    SKERROW_CHECK_PICK(__VA_ARGS__, SKERROW_CHECK_SITE_LINE, SKERROW_CHECK_SITE_FILE, )(exprText, __VA_ARGS__)
#define SKERROW_CHECK_PICK(fileText, line, which, ...) which
#define SKERROW_CHECK_SITE_FILE(exprText, fileText) "Expression '" exprText "' failed in '" fileText "'"
#define SKERROW_CHECK_SITE_LINE(exprText, fileText, line) \
    "Expression '" exprText "' failed in '" fileText "', line: " SKERROW_CHECK_STR(line)

// Builds the check record of `expr` (evaluated once) at `level`, quoting `exprText` as the expression,
// with the file text and, when given, the line:
//     if (!SOFT_CHECK_SITE(REPORT_TRIVIAL, i < objs.size(), "i<objs.size()", ".\\core\\lights", 95).Ok()) return;
//     SOFT_CHECK_SITE(REPORT_TRIVIAL, n > 0, "n>0", __FILE__, __LINE__).Verify();
//     SOFT_CHECK_SITE(REPORT_CRITICAL, decl != nullptr, "decl", ".\\island").Verify();
// This is the one way to write a check whose text is fixed; SOFT_CHECK is the same with the text taken
// from the expression as written.
#define SOFT_CHECK_SITE(level, expr, exprText, ...)                                    \
    CCheck<std::remove_cv_t<std::remove_reference_t<decltype(expr)>>>((level), (expr), \
                                                                      CHECK_SITE_TEXT(exprText, __VA_ARGS__))
