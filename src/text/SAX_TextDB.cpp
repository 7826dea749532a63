/*
 * Turns parse events into texts of a TextDB, and writes a TextDB back out as XML. LoadXml runs one
 * parse with a SAX_TextDB callback whose errors go to the database's reporter and are counted. It
 * returns the negated count, so 0 means a clean load. SaveXml lists texts and then dialogues in
 * source-line order, writing each entry's comments before its String lines. An XmlWriter checks
 * every piece and skips those XML cannot hold, and the negated number of skipped pieces is the
 * result.
 */
#include "text/SAX_TextDB.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <vector>

#include "text/TextStrings.h"
#include "text/TextWriter.h"

// The reporter captures the database pointer, so the database must outlive this callback. Every
// OnError then reaches TextDB::ReportError with the current line and position.
SAX_TextDB::SAX_TextDB(TextDB* db)
    : errorReporter([db](const char* m, int l, int p) { db->ReportError(m, l, p); }), database(db) {}

// Resets the LocaleXml count, so a callback reused for another parse starts outside every
// LocaleXml.
HRESULT SAX_TextDB::OnDocumentStart() {
    depth = 0;
    return S_OK;
}

// Example: the attribute value a\nb 5%, where the backslash and n are two characters, becomes a,
// line feed, b 5%%. A backslash that is not followed by n, including one at the end, is kept, and
// the character after it is examined on its own.
std::u16string StoredTextFromXml(std::u16string_view value) {
    std::u16string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char16_t c = value[i];
        if (c == u'\\' && i + 1 < value.size() && value[i + 1] == u'n') {
            out.push_back(u'\n');
            ++i;
        } else {
            out.push_back(c);
            if (c == u'%') out.push_back(u'%');
        }
    }
    return out;
}

HRESULT SAX_TextDB::OnElementStart(const char16_t* name, std::uint32_t nameLength,
                                   const ATG_COPY::XMLAttribute* attributes, std::uint32_t attributeCount) {
    const std::u16string_view element(name, nameLength);
    // Each LocaleXml raises depth, nested or not. Only String elements seen while depth is exactly
    // 1 are read, so a String inside a nested LocaleXml is ignored.
    if (element == localeXmlName) {
        ++depth;
        return S_OK;
    }
    if (element != stringName || depth != 1) return S_OK;

    std::u16string_view id, text;
    bool idFound = false, textFound = false;
    // When an attribute name appears more than once, the last value wins.
    for (std::uint32_t i = 0; i < attributeCount; ++i) {
        const std::u16string_view attribute(attributes[i].strName, attributes[i].NameLen);
        const std::u16string_view value(attributes[i].strValue, attributes[i].ValueLen);
        if (attribute == idName) {
            id = value;
            idFound = true;
        } else if (attribute == textName) {
            text = value;
            textFound = true;
        }
    }
    if (attributeCount == 0 || !idFound || !textFound)
        OnError(E_FAIL, "Missing required string attributes (id or text)");

    // AddText returns -1 when the id is already present and keeps the first text. The duplicate is
    // only reported.
    if (database->AddText(WideToNarrow(id), StoredTextFromXml(text)) == -1)
        OnError(E_FAIL, "Duplicate string id found");
    // Always S_OK: problems are reported and counted but never stop the parse, so later Strings
    // are still read.
    return S_OK;
}

HRESULT SAX_TextDB::OnElementEnd(const char16_t* name, std::uint32_t nameLength) {
    if (std::u16string_view(name, nameLength) == localeXmlName) --depth;
    return S_OK;
}

// The code argument is dropped. Every message, whether it comes from expat or from this class,
// counts as one error.
void SAX_TextDB::OnError(HRESULT /*code*/, const char* message) {
    if (errorReporter) errorReporter(message, GetLineNumber(), GetLinePosition());
    ++errorCount;
}

// ---- TextDB: XML reading and writing ----------------------------------------------------------------------

int TextDB::LoadXml(const void* data, int size, std::vector<std::u16string>* comments) {
    ATG_COPY::XMLParser parser;
    SAX_TextDB callback(this);
    parser.RegisterSAXCallbackInterface(&callback);
    if (comments != nullptr) parser.SetCommentHandler([comments](std::u16string_view c) { comments->emplace_back(c); });
    // A negative size parses as an empty buffer, which is reported as "no data" and gives -1. The
    // parse result is ignored, because the count of OnError calls is the whole outcome.
    parser.ParseXMLBuffer(data, size < 0 ? 0u : static_cast<std::uint32_t>(size));
    return -callback.GetErrorCount();
}

namespace {

// Entries in ascending source line; entries of equal line keep their id order.
template <class Map>
std::vector<typename Map::const_pointer> BySourceLine(const Map& map) {
    std::vector<typename Map::const_pointer> items;
    items.reserve(map.size());
    for (const auto& item : map) items.push_back(&item);
    // stable_sort keeps the map's own order among entries with the same sourceLine, so the output
    // for equal lines is deterministic.
    std::stable_sort(items.begin(), items.end(),
                     [](auto a, auto b) { return a->second->sourceLine < b->second->sourceLine; });
    return items;
}

// Writes the pieces of a file and refuses, one by one, those that XML cannot hold: such a character written
// raw makes the parser stop there and lose everything after it, and no character reference can stand for it.
class XmlWriter {
public:
    XmlWriter(const TextDB& db, std::u16string& out) : db_(db), out_(out) {}

    void Comments(const std::vector<std::u16string>& comments, const char* owner, const std::string& id,
                  int sourceLine) {
        for (const std::u16string& comment : comments) {
            const std::string what = std::string("a comment of ") + owner + " " + id;
            // A comment holding a character XML cannot hold is skipped alone. The other comments
            // and the entry itself are still written.
            if (!Holdable(comment, what, sourceLine)) continue;
            WriteWideFormatted(false, out_, u"<!-- %s -->\n", {XmlCommentText(comment)});
        }
    }

    void StringLine(const std::string& id, std::u16string_view storedText, int sourceLine) {
        const std::u16string wideId = NarrowToWide(id);
        // The id is checked before the text. A refusal of either drops the whole String line and
        // counts one refusal.
        if (!Holdable(wideId, "the id " + id, sourceLine)) return;
        if (!Holdable(storedText, "text " + id, sourceLine)) return;
        WriteWideFormatted(false, out_, u"\t<String id=\"");
        WriteWideFormatted(true, out_, u"%s", {wideId});
        WriteWideFormatted(false, out_, u"\" text=\"");
        WriteWideFormatted(true, out_, u"%s", {UndoublePercent(storedText)});
        WriteWideFormatted(false, out_, u"\" />\n");
    }

    int Refused() const { return refused_; }

private:
    // Reports the first offending character by code and index. For example, character 0x1 at index
    // 3 is reported as U+0001 at position 3, on the entry's source line.
    bool Holdable(std::u16string_view text, const std::string& what, int sourceLine) {
        const std::size_t at = FindCharacterXmlCannotHold(text);
        if (at == std::u16string_view::npos) return true;
        char code[16];
        std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(text[at]));
        const std::string message = "XML cannot hold the character " + std::string(code) + " at position " +
                                    std::to_string(at) + " of " + what + "; it was not written";
        db_.ReportError(message.c_str(), sourceLine, static_cast<int>(at));
        ++refused_;
        return false;
    }

    const TextDB& db_;
    std::u16string& out_;
    int refused_ = 0;
};

}  // namespace

std::vector<const TextDB::TextMap::value_type*> TextDB::TextsInFileOrder() const { return BySourceLine(texts_); }

std::vector<const TextDB::DialogueMap::value_type*> TextDB::DialoguesInFileOrder() const {
    return BySourceLine(dialogues_);
}

int TextDB::SaveXml(std::u16string& out) const {
    XmlWriter writer(*this, out);
    // U+FEFF leads the output. Encoded as UTF-16, it becomes the FF FE or FE FF mark that the
    // parser's sniffing accepts.
    out.push_back(u'\xFEFF');
    WriteWideFormatted(false, out, u"<?xml version=\"1.0\"?>\n");
    WriteWideFormatted(false, out, u"<LocaleXml>\n");

    if (!texts_.empty()) {
        WriteWideFormatted(false, out, u"\n\n<!-- TEXTS -->\n\n\n");
        for (const auto* item : TextsInFileOrder()) {
            const TextEntry& entry = *item->second;
            writer.Comments(entry.comments, "text", item->first, entry.sourceLine);
            writer.StringLine(item->first, entry.rawText, entry.sourceLine);
        }
    }

    if (!dialogues_.empty()) {
        WriteWideFormatted(false, out, u"\n\n<!-- DIALOGS -->\n\n\n");
        for (const auto* item : DialoguesInFileOrder()) {
            const DialogueEntry& dialogue = *item->second;
            writer.Comments(dialogue.comments, "dialogue", item->first, dialogue.sourceLine);
            // position is raised before each use, so sentences are numbered from 1: a dialogue
            // with id D yields D_01, D_02 and so on.
            int position = 0;
            for (const auto& sentence : dialogue.sentences)
                writer.StringLine(DialogueSentenceId(item->first, ++position), sentence->text, dialogue.sourceLine);
            if (!dialogue.sentences.empty()) WriteWideFormatted(false, out, u"\n");
        }
    }

    WriteWideFormatted(false, out, u"</LocaleXml>\n");
    // Refused pieces are not fatal: the file is complete without them, and the result is their
    // negated count.
    return -writer.Refused();
}
