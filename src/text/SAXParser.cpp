/*
 * Runs one expat parse of a memory buffer and turns expat's UTF-8 events into the UTF-16 calls of
 * an ISAXCallback. ParseXMLBuffer first sniffs the encoding from the leading bytes and refuses
 * what it cannot read. It then creates a parser told that encoding and wires the handlers to a
 * Session on its own stack. Each handler reaches that Session through expat's user data, refreshes
 * the callback's line and position, converts the strings and forwards them. The first failed
 * callback result stops the parse and makes every later handler do nothing.
 */
#include "text/SAXParser.h"

#include <expat.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "text/TextStrings.h"

namespace ATG_COPY {
namespace {

enum class Encoding { Utf16LE, Utf16BE, Bytes, Utf8Bom, Unknown };

struct Sniffed {
    Encoding encoding;
    std::uint32_t skip;  // bytes of a byte-order mark
};

// The checks are ordered so that a mark wins over the '<' tests: FF FE 3C 00 is UTF-16LE with 2
// bytes skipped, while 3C 00 alone is UTF-16LE with nothing skipped. The UTF-8 mark keeps skip 0
// because the caller refuses it anyway.
Sniffed Sniff(const unsigned char* p, std::uint32_t size) {
    if (size >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) return {Encoding::Utf8Bom, 0};
    if (size >= 2 && p[0] == 0xFF && p[1] == 0xFE) return {Encoding::Utf16LE, 2};
    if (size >= 2 && p[0] == 0xFE && p[1] == 0xFF) return {Encoding::Utf16BE, 2};
    if (size >= 2 && p[0] == '<' && p[1] == 0) return {Encoding::Utf16LE, 0};
    if (size >= 2 && p[0] == 0 && p[1] == '<') return {Encoding::Utf16BE, 0};
    if (size >= 1 && p[0] == '<') return {Encoding::Bytes, 0};
    return {Encoding::Unknown, 0};
}

// Only the two UTF-16 kinds get their own name. Every other value maps to Latin-1, so each byte
// becomes the code point of equal value.
const char* ExpatEncodingName(Encoding e) {
    switch (e) {
        case Encoding::Utf16LE:
            return "UTF-16LE";
        case Encoding::Utf16BE:
            return "UTF-16BE";
        default:
            return "ISO-8859-1";  // bytes 0..255 are the characters U+0000..U+00FF
    }
}

// The state of one parse, reached from expat's handlers through the user data.
struct Session {
    XML_Parser parser = nullptr;
    ISAXCallback* callback = nullptr;
    const XMLParser::CommentHandler* commentHandler = nullptr;
    bool inCData = false;
    bool stopped = false;  // a callback failed
    // Holds the converted name or text only until the callback returns, because the next handler
    // overwrites it; a callback must copy what it keeps.
    std::u16string scratch;
    // Owns the converted strings that the XMLAttribute entries in attributes point into; both are
    // rebuilt for every start tag.
    std::vector<std::u16string> attributeTexts;
    std::vector<XMLAttribute> attributes;

    // Expat's counts are unsigned and may exceed int, so anything above INT_MAX is clamped and a
    // callback never sees a negative value.
    void UpdatePosition() {
        const XML_Size line = XML_GetCurrentLineNumber(parser);
        const XML_Size column = XML_GetCurrentColumnNumber(parser);
        callback->lineNumber = line > static_cast<XML_Size>(INT_MAX) ? INT_MAX : static_cast<int>(line);
        callback->linePosition = column > static_cast<XML_Size>(INT_MAX) ? INT_MAX : static_cast<int>(column);
    }

    // Only the first failed result stops expat. XML_FALSE makes the stop final rather than
    // resumable, and the stopped flag is what later handlers test.
    void Check(HRESULT hr) {
        if (FAILED(hr) && !stopped) {
            stopped = true;
            XML_StopParser(parser, XML_FALSE);
        }
    }
};

Session& Of(void* userData) { return *static_cast<Session*>(userData); }

void XMLCALL StartElement(void* userData, const XML_Char* name, const XML_Char** atts) {
    Session& s = Of(userData);
    if (s.stopped) return;
    s.UpdatePosition();
    s.attributeTexts.clear();
    s.attributes.clear();
    s.scratch = Utf8ToUtf16(name);
    // atts is a null-terminated list of name/value pairs, so counting stops at the first null
    // name: {"id","a","text","b",null} gives count 2.
    std::size_t count = 0;
    while (atts[2 * count] != nullptr) ++count;
    s.attributeTexts.reserve(count * 2);
    for (std::size_t i = 0; i < count; ++i) {
        s.attributeTexts.push_back(Utf8ToUtf16(atts[2 * i]));
        s.attributeTexts.push_back(Utf8ToUtf16(atts[2 * i + 1]));
    }
    // Pointers into attributeTexts are taken only after every string is stored, so growth of that
    // vector cannot leave an XMLAttribute pointing at moved storage.
    for (std::size_t i = 0; i < count; ++i) {
        const std::u16string& n = s.attributeTexts[2 * i];
        const std::u16string& v = s.attributeTexts[2 * i + 1];
        s.attributes.push_back(
            {n.c_str(), static_cast<std::uint32_t>(n.size()), v.c_str(), static_cast<std::uint32_t>(v.size())});
    }
    s.Check(s.callback->OnElementStart(s.scratch.c_str(), static_cast<std::uint32_t>(s.scratch.size()),
                                       s.attributes.data(), static_cast<std::uint32_t>(s.attributes.size())));
}

void XMLCALL EndElement(void* userData, const XML_Char* name) {
    Session& s = Of(userData);
    if (s.stopped) return;
    s.UpdatePosition();
    s.scratch = Utf8ToUtf16(name);
    s.Check(s.callback->OnElementEnd(s.scratch.c_str(), static_cast<std::uint32_t>(s.scratch.size())));
}

// Expat may deliver one run of text in several pieces. Each piece is forwarded as its own call
// with more set to false, and inCData chooses which content slot receives it.
void XMLCALL CharacterData(void* userData, const XML_Char* text, int length) {
    Session& s = Of(userData);
    if (s.stopped || length <= 0) return;
    s.UpdatePosition();
    s.scratch = Utf8ToUtf16(std::string_view(text, static_cast<std::size_t>(length)));
    const auto n = static_cast<std::uint32_t>(s.scratch.size());
    s.Check(s.inCData ? s.callback->OnCDataContent(s.scratch.c_str(), n, false)
                      : s.callback->OnElementContent(s.scratch.c_str(), n, false));
}

void XMLCALL StartCData(void* userData) {
    Session& s = Of(userData);
    if (s.stopped) return;
    s.UpdatePosition();
    s.inCData = true;
    s.Check(s.callback->OnCDataStart());
}

void XMLCALL EndCData(void* userData) {
    Session& s = Of(userData);
    if (s.stopped) return;
    s.UpdatePosition();
    s.inCData = false;
    s.Check(s.callback->OnCDataEnd());
}

// This handler is registered only when a comment handler exists, so commentHandler is non-null
// here. The handler returns nothing, so a comment can never stop the parse.
void XMLCALL Comment(void* userData, const XML_Char* text) {
    Session& s = Of(userData);
    if (s.stopped) return;
    s.UpdatePosition();
    s.scratch = Utf8ToUtf16(text);
    (*s.commentHandler)(s.scratch);
}

}  // namespace

HRESULT XMLParser::ParseXMLBuffer(const void* data, std::uint32_t size) {
    if (callback_ == nullptr) return E_INVALIDARG;
    ISAXCallback& cb = *callback_;
    cb.lineNumber = 1;
    cb.linePosition = 0;
    // A null buffer counts as empty. Sniff then reports Unknown, and the error text becomes "no
    // data".
    if (data == nullptr) size = 0;
    const auto* bytes = static_cast<const unsigned char*>(data);

    if (FAILED(cb.OnDocumentStart())) return E_FAIL;

    const Sniffed sniffed = Sniff(bytes, size);
    if (sniffed.encoding == Encoding::Utf8Bom) {
        cb.OnError(E_FAIL, "UTF-8 files are not supported");
        return E_FAIL;
    }
    if (sniffed.encoding == Encoding::Unknown) {
        cb.OnError(E_FAIL,
                   size == 0 ? "no data" : "unknown encoding: the data must begin with '<' or a byte-order mark");
        return E_FAIL;
    }
    // XML_Parse takes an int length, so the payload after the mark must fit in INT_MAX. skip is
    // nonzero only when size is at least 2, so the subtraction cannot wrap.
    if (size - sniffed.skip > static_cast<std::uint32_t>(INT_MAX)) {
        cb.OnError(E_FAIL, "file too large");
        return E_FAIL;
    }

    XML_Parser parser = XML_ParserCreate(ExpatEncodingName(sniffed.encoding));
    if (parser == nullptr) {
        cb.OnError(E_OUTOFMEMORY, "out of memory");
        return E_FAIL;
    }
    // session lives on this stack frame and parser holds its address as user data. Both stay valid
    // until XML_ParserFree below, and every path past creation reaches that call.
    Session session;
    session.parser = parser;
    session.callback = &cb;
    XML_SetUserData(parser, &session);
    XML_SetElementHandler(parser, &StartElement, &EndElement);
    XML_SetCharacterDataHandler(parser, &CharacterData);
    XML_SetCdataSectionHandler(parser, &StartCData, &EndCData);
    if (commentHandler_) {
        session.commentHandler = &commentHandler_;
        XML_SetCommentHandler(parser, &Comment);
    }

    // The whole buffer goes in one call with isFinal set, so expat reports an unclosed document as
    // an error instead of waiting for more data.
    const XML_Status status = XML_Parse(parser, reinterpret_cast<const char*>(bytes + sniffed.skip),
                                        static_cast<int>(size - sniffed.skip), XML_TRUE);
    HRESULT result = S_OK;
    // A stop by a callback is checked first: expat then returns an error status too, and no parser
    // error is reported on top of it.
    if (session.stopped) {
        result = E_FAIL;
    } else if (status != XML_STATUS_OK) {
        // The position is refreshed so that OnError sees where expat stopped, not the last event
        // it delivered.
        session.UpdatePosition();
        const XML_Error code = XML_GetErrorCode(parser);
        const XML_LChar* message = XML_ErrorString(code);
        cb.OnError(E_FAIL, message ? message : "XML error");
        result = E_FAIL;
    } else {
        // Progress is reported as the full size, mark bytes included.
        cb.SetParseProgress(size);
        if (FAILED(cb.OnDocumentEnd())) result = E_FAIL;
    }
    XML_ParserFree(parser);
    return result;
}

}  // namespace ATG_COPY
