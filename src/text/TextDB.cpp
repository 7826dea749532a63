#include "text/TextDB.h"

#include <cstdarg>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/Check.h"
#include "core/LogFile.h"
#include "text/GlyphTags.h"
#include "text/TextStrings.h"

namespace {

// The result buffers of the calling thread. Made on the first lookup of a thread, freed at its exit.
struct ResultRing {
    int index = 0;
    char16_t buffers[TextDB::kResultBufferCount][TextDB::kResultBufferLength];
};

char16_t* NextResultBuffer() {
    thread_local std::unique_ptr<ResultRing> ring;
    if (!ring) ring = std::make_unique<ResultRing>();
    char16_t* buffer = ring->buffers[ring->index];
    ring->index = (ring->index + 1) % TextDB::kResultBufferCount;
    return buffer;
}

// Fills a result buffer, cutting what does not fit before the terminating zero.
template <class Char>
class BoundedWriter {
public:
    BoundedWriter(Char* buffer, std::size_t capacity) : buffer_(buffer), capacity_(capacity) {}
    template <class Src>
    void Append(const Src* text, std::size_t count) {
        for (std::size_t i = 0; i < count && length_ + 1 < capacity_; ++i) buffer_[length_++] = Convert(text[i]);
    }
    template <class Src>
    void AppendZ(const Src* text) {
        if (text == nullptr) return;
        while (*text != 0 && length_ + 1 < capacity_) buffer_[length_++] = Convert(*text++);
    }
    Char* Finish() {
        buffer_[length_] = 0;
        return buffer_;
    }

private:
    template <class Src>
    static Char Convert(Src c) {
        if constexpr (sizeof(Char) == 1)
            return static_cast<Char>(static_cast<unsigned>(c) & 0xFF);  // narrowing keeps the low 8 bits
        else if constexpr (sizeof(Src) == 1)
            return static_cast<Char>(static_cast<unsigned char>(c));  // widening turns a byte into its character
        else
            return static_cast<Char>(c);
    }

    Char* buffer_;
    std::size_t capacity_;
    std::size_t length_ = 0;
};

// The value slot of each entry parameter: the value of the last pair whose name matches, or null.
template <class Value>
std::vector<const Value*> MatchParameters(const TextEntry& entry, int count, const char* const* names,
                                          const Value* const* values) {
    std::vector<const Value*> slots(entry.parameters.size(), nullptr);
    if (names == nullptr || values == nullptr) return slots;
    for (int k = 0; k < count; ++k) {
        if (names[k] == nullptr) continue;
        for (std::size_t j = 0; j < entry.parameters.size(); ++j)
            if (EqualsNoCaseAscii(entry.parameters[j].name, names[k])) slots[j] = values[k];
    }
    return slots;
}

// The display text with the values put in at the insertion indexes.
template <class Char, class Value>
Char* Assemble(BoundedWriter<Char>& out, const TextEntry& entry, const std::vector<const Value*>& slots) {
    const std::u16string& display = entry.displayText;
    const auto clampIndex = [&](std::int32_t index) {
        return index < 0 ? std::size_t{0} : std::min(static_cast<std::size_t>(index), display.size());
    };
    std::size_t from = 0;
    for (std::size_t j = 0; j < entry.parameters.size(); ++j) {
        const std::size_t at = clampIndex(entry.parameters[j].index);
        if (at > from) out.Append(display.data() + from, at - from);
        from = std::max(from, at);
        out.AppendZ(slots[j]);
    }
    out.Append(display.data() + from, display.size() - from);
    return out.Finish();
}

template <class Char>
Char* UnknownId(BoundedWriter<Char>& out, const char* id, std::size_t capacity) {
    // "<<" + id + ">>" with the id cut so that the closing brackets always fit.
    static constexpr char kOpen[] = "<<";
    static constexpr char kClose[] = ">>";
    out.Append(kOpen, 2);
    const std::size_t room = capacity - 1 - 4;
    std::size_t n = 0;
    while (id[n] != 0 && n < room) ++n;
    out.Append(id, n);
    out.Append(kClose, 2);
    return out.Finish();
}

void WarnLowerCase(const char* what, const char* id) {
    if (HasLowerCaseAscii(id)) LogPrintf("Warning: %s contains lowercase characters:%s\n", what, id);
}

}  // namespace

// ---- TextEntry --------------------------------------------------------------------------------------------

void TextEntry::SetText(std::u16string_view text) {
    rawText.assign(text);

    // Glyph tags. A "{" without a "}" after it ends the search; the name may be empty or hold another "{".
    // The text is copied once, tag by tag, so storing it stays linear in its length however many tags it
    // holds (replacing each tag in place would move the whole tail every time). Searching on after a tag's
    // "}" is searching from just after its code in the replaced text.
    std::u16string work;
    work.reserve(text.size());
    std::size_t copied = 0;
    std::size_t p = text.find(u'{');
    while (p != std::u16string_view::npos) {
        const std::size_t q = text.find(u'}', p + 1);
        if (q == std::u16string_view::npos) break;
        work.append(text.substr(copied, p - copied));
        work.push_back(LookupGlyphTag(text.substr(p + 1, q - p - 1)));
        copied = q + 1;
        p = text.find(u'{', copied);
    }
    work.append(text.substr(copied));

    parameters.clear();
    displayText.clear();

    // A marker is a "$" not followed by another "$"; a "$$" pair is passed over and stays in the text.
    const auto findMarker = [&work](std::size_t from) {
        std::size_t j = from;
        while (j < work.size()) {
            if (work[j] == u'$') {
                if (j + 1 < work.size() && work[j + 1] == u'$') {
                    j += 2;
                    continue;
                }
                return j;
            }
            ++j;
        }
        return std::u16string::npos;
    };

    std::size_t i = 0;
    for (;;) {
        const std::size_t m1 = findMarker(i);
        const std::size_t m2 = m1 == std::u16string::npos ? m1 : findMarker(m1 + 1);
        if (m2 == std::u16string::npos) {
            displayText.append(work, i, std::u16string::npos);
            break;
        }
        displayText.append(work, i, m1 - i);
        parameters.push_back({WideToNarrow(std::u16string_view(work).substr(m1 + 1, m2 - m1 - 1)),
                              static_cast<std::int32_t>(displayText.size())});
        i = m2 + 1;
    }
}

// ---- TextDB -----------------------------------------------------------------------------------------------

void ReportTextDbLoadError(const char* message, int line, int position) {
    char text[1024];
    std::snprintf(text, sizeof text, "TextDb load error at line %d, position %d: %s", line, position,
                  message ? message : "");
    (SOFT_CHECK(REPORT_CRITICAL, false) << text).Verify();
}

TextDB::TextDB() : reporter_(&ReportTextDbLoadError) {}

TextDB::~TextDB() = default;

void TextDB::ReportError(const char* message, int line, int position) const {
    if (reporter_) reporter_(message, line, position);
}

int TextDB::AddText(const std::string& id, std::u16string_view text) {
    if (texts_.count(id) != 0) return -1;
    auto entry = std::make_unique<TextEntry>();
    entry->SetText(text);
    texts_.emplace(id, std::move(entry));
    return 0;
}

const TextEntry* TextDB::FindText(const std::string& id) const {
    auto it = texts_.find(id);
    return it == texts_.end() ? nullptr : it->second.get();
}

const char16_t* TextDB::GetText(const char* id, int count, const char* const* names, const char16_t* const* values) {
    if (id == nullptr) id = "";
    WarnLowerCase("textid", id);
    char16_t* buffer = NextResultBuffer();
    BoundedWriter<char16_t> out(buffer, kResultBufferLength);

    auto it = texts_.find(id);
    if (it == texts_.end()) return UnknownId(out, id, kResultBufferLength);
    const TextEntry& entry = *it->second;
    if (entry.parameters.empty()) return entry.displayText.c_str();
    return Assemble(out, entry, MatchParameters(entry, count, names, values));
}

const char* TextDB::GetTextNarrow(const char* id, int count, const char* const* names, const char* const* values) {
    if (id == nullptr) id = "";
    WarnLowerCase("textid", id);
    // The same ring, each buffer seen as 2048 bytes.
    char* buffer = reinterpret_cast<char*>(NextResultBuffer());
    constexpr std::size_t kBytes = kResultBufferLength * sizeof(char16_t);
    BoundedWriter<char> out(buffer, kBytes);

    auto it = texts_.find(id);
    if (it == texts_.end()) return UnknownId(out, id, kBytes);
    const TextEntry& entry = *it->second;
    return Assemble(out, entry, MatchParameters(entry, count, names, values));
}

namespace {
template <class Value>
void CollectPairs(va_list args, std::vector<const char*>& names, std::vector<const Value*>& values) {
    for (;;) {
        const char* name = va_arg(args, const char*);
        if (name == nullptr) break;
        names.push_back(name);
        values.push_back(va_arg(args, const Value*));
    }
}
}  // namespace

const char16_t* TextDB::GetTextVar(const char* id, ...) {
    std::vector<const char*> names;
    std::vector<const char16_t*> values;
    va_list args;
    va_start(args, id);
    CollectPairs(args, names, values);
    va_end(args);
    return GetText(id, static_cast<int>(names.size()), names.data(), values.data());
}

const char* TextDB::GetTextNarrowVar(const char* id, ...) {
    std::vector<const char*> names;
    std::vector<const char*> values;
    va_list args;
    va_start(args, id);
    CollectPairs(args, names, values);
    va_end(args);
    return GetTextNarrow(id, static_cast<int>(names.size()), names.data(), values.data());
}

const DialogueEntry* TextDB::GetDialogue(const char* id) const {
    if (id == nullptr) return nullptr;
    WarnLowerCase("dialog id", id);
    auto it = dialogues_.find(id);
    return it == dialogues_.end() ? nullptr : it->second.get();
}

std::string DialogueSentenceId(const std::string& dialogueId, int position) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "_%02d", position);
    return dialogueId + suffix;
}

void TextDB::ResolveDialogueTexts() {
    for (auto& [id, dialogue] : dialogues_) {
        int position = 0;
        for (auto& sentence : dialogue->sentences) {
            ++position;
            if (!sentence->text.empty()) continue;
            sentence->text = GetText(DialogueSentenceId(id, position).c_str());
        }
    }
}
