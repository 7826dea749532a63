#include "text/SAX_TextDB.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <vector>

#include "text/TextStrings.h"
#include "text/TextWriter.h"

SAX_TextDB::SAX_TextDB(TextDB* db)
    : errorReporter([db](const char* m, int l, int p) { db->ReportError(m, l, p); }), database(db) {}

HRESULT SAX_TextDB::OnDocumentStart() {
    depth = 0;
    return S_OK;
}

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
    if (element == localeXmlName) {
        ++depth;
        return S_OK;
    }
    if (element != stringName || depth != 1) return S_OK;

    std::u16string_view id, text;
    bool idFound = false, textFound = false;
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

    if (database->AddText(WideToNarrow(id), StoredTextFromXml(text)) == -1)
        OnError(E_FAIL, "Duplicate string id found");
    return S_OK;
}

HRESULT SAX_TextDB::OnElementEnd(const char16_t* name, std::uint32_t nameLength) {
    if (std::u16string_view(name, nameLength) == localeXmlName) --depth;
    return S_OK;
}

void SAX_TextDB::OnError(HRESULT /*code*/, const char* message) {
    if (errorReporter) errorReporter(message, GetLineNumber(), GetLinePosition());
    ++errorCount;
}

// ---- TextDB: XML reading and writing ----------------------------------------------------------------------

int TextDB::LoadXml(const void* data, int size) {
    ATG_COPY::XMLParser parser;
    SAX_TextDB callback(this);
    parser.RegisterSAXCallbackInterface(&callback);
    parser.ParseXMLBuffer(data, size < 0 ? 0u : static_cast<std::uint32_t>(size));
    return -callback.GetErrorCount();
}

namespace {

// XML forbids "--" inside a comment and a "-" right before its end; comments carry no data the reader uses,
// so such a comment is written with a space between the dashes rather than as a file that cannot be read.
std::u16string CommentSafe(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        if (c == u'-' && !out.empty() && out.back() == u'-') out.push_back(u' ');
        out.push_back(c);
    }
    if (!out.empty() && out.back() == u'-') out.push_back(u' ');
    return out;
}

void WriteComments(std::u16string& out, const std::vector<std::u16string>& comments) {
    for (const std::u16string& comment : comments)
        WriteWideFormatted(false, out, u"<!-- %s -->\n", {CommentSafe(comment)});
}

void WriteStringLine(std::u16string& out, std::u16string_view id, std::u16string_view storedText) {
    WriteWideFormatted(false, out, u"\t<String id=\"");
    WriteWideFormatted(true, out, u"%s", {id});
    WriteWideFormatted(false, out, u"\" text=\"");
    WriteWideFormatted(true, out, u"%s", {UndoublePercent(storedText)});
    WriteWideFormatted(false, out, u"\" />\n");
}

// Entries in ascending source line; entries of equal line keep their id order.
template <class Map>
std::vector<typename Map::const_pointer> BySourceLine(const Map& map) {
    std::vector<typename Map::const_pointer> items;
    items.reserve(map.size());
    for (const auto& item : map) items.push_back(&item);
    std::stable_sort(items.begin(), items.end(),
                     [](auto a, auto b) { return a->second->sourceLine < b->second->sourceLine; });
    return items;
}

}  // namespace

int TextDB::SaveXml(std::u16string& out) const {
    out.push_back(u'\xFEFF');
    WriteWideFormatted(false, out, u"<?xml version=\"1.0\"?>\n");
    WriteWideFormatted(false, out, u"<LocaleXml>\n");

    if (!texts_.empty()) {
        WriteWideFormatted(false, out, u"\n\n<!-- TEXTS -->\n\n\n");
        for (const auto* item : BySourceLine(texts_)) {
            const TextEntry& entry = *item->second;
            WriteComments(out, entry.comments);
            WriteStringLine(out, NarrowToWide(item->first), entry.rawText);
        }
    }

    if (!dialogues_.empty()) {
        WriteWideFormatted(false, out, u"\n\n<!-- DIALOGS -->\n\n\n");
        for (const auto* item : BySourceLine(dialogues_)) {
            const DialogueEntry& dialogue = *item->second;
            WriteComments(out, dialogue.comments);
            int position = 0;
            for (const auto& sentence : dialogue.sentences) {
                char suffix[16];
                std::snprintf(suffix, sizeof suffix, "_%02d", ++position);
                WriteStringLine(out, NarrowToWide(item->first + suffix), sentence->text);
            }
            if (!dialogue.sentences.empty()) WriteWideFormatted(false, out, u"\n");
        }
    }

    WriteWideFormatted(false, out, u"</LocaleXml>\n");
    return 0;
}
