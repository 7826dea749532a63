#pragma once

// Helpers of the text tests: readable wide strings, error capture, encodings of fixture texts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/TextDB.h"
#include "text/TextStrings.h"

namespace texttest {

// UTF-8 source text as UTF-16.
inline std::u16string W(const std::string& utf8) { return Utf8ToUtf16(utf8); }

// Wide text as UTF-8, for readable failure messages.
inline std::string U8(std::u16string_view text) {
    std::string out;
    for (char16_t c : text) {
        const unsigned u = c;
        if (u < 0x80) {
            out.push_back(static_cast<char>(u));
        } else if (u < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (u >> 6)));
            out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xE0 | (u >> 12)));
            out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        }
    }
    return out;
}

struct ReportedError {
    std::string message;
    int line;
    int position;
};

// Collects the load errors of a database instead of filing them as soft checks.
struct ErrorLog {
    std::vector<ReportedError> errors;
    void Attach(TextDB& db) {
        db.SetErrorReporter([this](const char* m, int l, int p) { errors.push_back({m, l, p}); });
    }
    std::vector<std::string> Messages() const {
        std::vector<std::string> out;
        for (const auto& e : errors) out.push_back(e.message);
        return out;
    }
};

inline std::string Utf16LE(const std::u16string& text, bool bom) {
    std::string out;
    if (bom) out += "\xFF\xFE";
    for (char16_t c : text) {
        out.push_back(static_cast<char>(c & 0xFF));
        out.push_back(static_cast<char>(c >> 8));
    }
    return out;
}

inline std::string Utf16BE(const std::u16string& text, bool bom) {
    std::string out;
    if (bom) out += "\xFE\xFF";
    for (char16_t c : text) {
        out.push_back(static_cast<char>(c >> 8));
        out.push_back(static_cast<char>(c & 0xFF));
    }
    return out;
}

inline std::u16string Text(TextDB& db, const char* id) { return db.GetText(id); }

}  // namespace texttest
