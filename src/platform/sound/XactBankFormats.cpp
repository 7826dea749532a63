/*
 * Parses the three text bank formats into their definition structs. Each reader resets its output,
 * builds a CLineReader over the raw bytes and requires the version line through ReadVersion. It
 * then takes one entry per line that holds words and stops at the first bad one, writing the
 * reason with its line number into error through CLineReader::Fail. On failure, out keeps whatever
 * was read before the bad line. ParseFloat, ParseUnsigned and CheckName vet single words, and the
 * kMax limits from the header cap how much any file can add.
 */
#include "platform/sound/XactBankFormats.h"

#include <cmath>
#include <cstdlib>
#include <string_view>

namespace xact_standin {
namespace {

// Walks the lines of a buffer and splits each into words.
class CLineReader {
public:
    // Null data reads as an empty buffer, so Next fails at once and ReadVersion reports the
    // missing version line. The views point into the caller's bytes, which must outlive the reader
    // and every word it hands out.
    CLineReader(const void* data, std::size_t size)
        : text_(data ? static_cast<const char*>(data) : "", data ? size : 0) {}

    // The next line that holds words; false at the end.
    bool Next() {
        while (pos_ < text_.size()) {
            std::size_t end = text_.find('\n', pos_);
            if (end == std::string_view::npos) end = text_.size();
            std::string_view line = text_.substr(pos_, end - pos_);
            // On a last line without a line feed, pos_ becomes size + 1, which ends the loop.
            pos_ = end + 1;
            // Blank and '#' lines are counted too, so the 1-based number in an error matches the
            // file's own lines.
            ++lineNumber_;
            // Drops the carriage return of a CRLF ending, so it never sticks to the last word.
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            Split(line);
            // Split never keeps an empty word, so words_[0][0] exists. An indented "  # note" is
            // skipped as well as "#x".
            if (!words_.empty() && words_[0][0] != '#') return true;
        }
        return false;
    }

    const std::vector<std::string_view>& Words() const { return words_; }
    int LineNumber() const { return lineNumber_; }

    // Always returns false, so a caller can write return reader.Fail(...) in one step.
    bool Fail(std::string& error, const std::string& what) const {
        error = "line " + std::to_string(lineNumber_) + ": " + what;
        return false;
    }

private:
    // Runs of spaces and tabs separate words, so "cue  A\tB" gives "cue", "A" and "B".
    void Split(std::string_view line) {
        words_.clear();
        std::size_t i = 0;
        while (i < line.size()) {
            while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
            std::size_t start = i;
            while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
            if (i > start) words_.push_back(line.substr(start, i - start));
        }
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    int lineNumber_ = 0;
    std::vector<std::string_view> words_;
};

// A finite decimal number that fills the whole word.
bool ParseFloat(std::string_view word, float& out) {
    // strtof needs a terminated string, hence the copy; the 64-character cap bounds it.
    if (word.empty() || word.size() > 64) return false;
    std::string copy(word);
    char* end = nullptr;
    float value = std::strtof(copy.c_str(), &end);
    // "2s" stops strtof at 's' and is refused; "1e40" overflows to infinity and is refused by
    // isfinite.
    if (end != copy.c_str() + copy.size() || !std::isfinite(value)) return false;
    out = value;
    return true;
}

bool ParseUnsigned(std::string_view word, unsigned& out) {
    // At most nine digits keeps the value at or below 999,999,999, so the multiply cannot overflow
    // a 32-bit unsigned. Signs are refused.
    if (word.empty() || word.size() > 9) return false;
    unsigned value = 0;
    for (char c : word) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    out = value;
    return true;
}

bool ReadVersion(CLineReader& reader, const char* magic, std::string& error) {
    if (!reader.Next()) return reader.Fail(error, std::string("missing version line \"") + magic + " 1\"");
    const auto& w = reader.Words();
    // The line must be exactly two words, such as "xgs 1".
    if (w.size() != 2 || w[0] != magic) return reader.Fail(error, std::string("expected \"") + magic + " 1\"");
    if (w[1] != "1") return reader.Fail(error, "unsupported version " + std::string(w[1]));
    return true;
}

bool CheckName(const CLineReader& reader, std::string_view name, std::string& error) {
    if (name.size() > kMaxNameLength) return reader.Fail(error, "name longer than 255 characters");
    return true;
}

}  // namespace

bool ReadGlobalSettings(const void* data, std::size_t size, TGlobalSettings& out, std::string& error) {
    // Starts from the defaults, so mixChannels is 2 unless a channels line says otherwise.
    out = TGlobalSettings{};
    CLineReader reader(data, size);
    if (!ReadVersion(reader, "xgs", error)) return false;
    while (reader.Next()) {
        const auto& w = reader.Words();
        if (w[0] == "channels") {
            unsigned channels = 0;
            // "channels 0" and "channels 9" are refused. A later channels line overwrites an
            // earlier one.
            if (w.size() != 2 || !ParseUnsigned(w[1], channels) || channels < 1 || channels > 8)
                return reader.Fail(error, "\"channels\" takes a count from 1 to 8");
            out.mixChannels = channels;
        } else if (w[0] == "variable") {
            TGlobalVariable variable;
            if (w.size() != 3 || !ParseFloat(w[2], variable.value))
                return reader.Fail(error, "\"variable\" takes a name and a number");
            if (!CheckName(reader, w[1], error)) return false;
            // Nothing checks duplicates: a repeated name is added again and counts toward the
            // limit.
            if (out.variables.size() >= kMaxGlobalVariables) return reader.Fail(error, "too many variables");
            variable.name = w[1];
            out.variables.push_back(std::move(variable));
        } else if (w[0] == "category") {
            if (w.size() != 2) return reader.Fail(error, "\"category\" takes one name");
            if (!CheckName(reader, w[1], error)) return false;
            if (out.categories.size() >= kMaxCategories) return reader.Fail(error, "too many categories");
            out.categories.emplace_back(w[1]);
        } else {
            // Only the first 32 characters of the unknown word go into the message.
            return reader.Fail(error, "unknown entry \"" + std::string(w[0].substr(0, 32)) + "\"");
        }
    }
    return true;
}

bool ReadSoundBank(const void* data, std::size_t size, TSoundBankDefinition& out, std::string& error) {
    out = TSoundBankDefinition{};
    CLineReader reader(data, size);
    if (!ReadVersion(reader, "xsb", error)) return false;
    while (reader.Next()) {
        const auto& w = reader.Words();
        if (w[0] != "cue") return reader.Fail(error, "unknown entry \"" + std::string(w[0].substr(0, 32)) + "\"");
        // Name, category and either a length or "loop" must all be present before any options.
        if (w.size() < 4) return reader.Fail(error, "\"cue\" takes a name, a category and a length or \"loop\"");
        if (out.cues.size() >= kMaxCues) return reader.Fail(error, "too many cues");
        TCueDefinition cue;
        if (!CheckName(reader, w[1], error) || !CheckName(reader, w[2], error)) return false;
        cue.name = w[1];
        cue.category = w[2];
        // A looped cue keeps length 0.
        if (w[3] == "loop") {
            cue.looped = true;
        } else if (!ParseFloat(w[3], cue.length) || cue.length < 0.0f) {
            return reader.Fail(error, "a cue length is a number of seconds, 0 or more");
        }
        // Options may come in any order and may repeat; a second release overwrites the first. For
        // "release 2 var RPM 0", i goes 4 → 6 → 9 and the loop ends.
        for (std::size_t i = 4; i < w.size();) {
            // The bounds check makes a trailing "release" with no value fall through to the
            // "unexpected" error.
            if (w[i] == "release" && i + 1 < w.size()) {
                if (!ParseFloat(w[i + 1], cue.release) || cue.release < 0.0f)
                    return reader.Fail(error, "a release is a number of seconds, 0 or more");
                i += 2;
            } else if (w[i] == "var" && i + 2 < w.size()) {
                if (!CheckName(reader, w[i + 1], error)) return false;
                if (cue.variables.size() >= kMaxCueVariables) return reader.Fail(error, "too many cue variables");
                TCueVariable variable{std::string(w[i + 1]), 0.0f};
                if (!ParseFloat(w[i + 2], variable.value))
                    return reader.Fail(error, "a cue variable takes a name and a number");
                cue.variables.push_back(std::move(variable));
                i += 3;
            } else {
                return reader.Fail(error, "unexpected \"" + std::string(w[i].substr(0, 32)) + "\" in a cue");
            }
        }
        out.cues.push_back(std::move(cue));
    }
    return true;
}

bool ReadWaveBank(const void* data, std::size_t size, TWaveBankDefinition& out, std::string& error) {
    out = TWaveBankDefinition{};
    CLineReader reader(data, size);
    if (!ReadVersion(reader, "xwb", error)) return false;
    while (reader.Next()) {
        const auto& w = reader.Words();
        // Each prepare line overwrites the last one. A file with only the version line leaves
        // prepareFails false.
        if (w[0] == "prepare" && w.size() == 2 && (w[1] == "ok" || w[1] == "fail")) {
            out.prepareFails = w[1] == "fail";
        } else {
            return reader.Fail(error, "expected \"prepare ok\" or \"prepare fail\"");
        }
    }
    return true;
}

}  // namespace xact_standin
