#pragma once

// The SAX-style XML reader that the localisation loader drives: a callback interface with the slots the
// loader implements, and a parser of one memory buffer built on expat.
//
// Accepted encodings, decided from the first bytes before expat sees the data (expat would otherwise pick
// its own, UTF-8 with a byte-order mark included):
//   FF FE / FE FF           UTF-16 little / big endian with byte-order mark
//   "<" 00 / 00 "<"         UTF-16 little / big endian without mark
//   "<" then anything       8-bit text, one character per byte
// Everything else, the UTF-8 byte-order mark among it, is refused with an error. An encoding named in the
// XML declaration is overridden by the one found here.
//
// Names, attribute values and contents reach the callbacks as UTF-16 with entities and character references
// decoded. Before every callback the parser stores the current line (from 1) and the position in the line
// (from 0, in characters; a carriage return, alone or before a line feed, ends a line and is not counted).

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/windows/Win32.h"

namespace ATG_COPY {

struct XMLAttribute {
    const char16_t* strName;
    std::uint32_t NameLen;
    const char16_t* strValue;
    std::uint32_t ValueLen;
};

class ISAXCallback {
public:
    virtual ~ISAXCallback() = default;

    // A failed result stops the parse.
    virtual HRESULT OnDocumentStart() = 0;
    virtual HRESULT OnDocumentEnd() = 0;
    virtual HRESULT OnElementStart(const char16_t* name, std::uint32_t nameLength, const XMLAttribute* attributes,
                                   std::uint32_t attributeCount) = 0;
    virtual HRESULT OnElementContent(const char16_t* text, std::uint32_t length, bool more) = 0;
    virtual HRESULT OnElementEnd(const char16_t* name, std::uint32_t nameLength) = 0;
    virtual HRESULT OnCDataStart() = 0;
    virtual HRESULT OnCDataContent(const char16_t* text, std::uint32_t length, bool more) = 0;
    virtual HRESULT OnCDataEnd() = 0;
    // An error the parser found (it stops after it), or one that a callback raises itself.
    virtual void OnError(HRESULT code, const char* message) = 0;
    virtual void SetParseProgress(std::uint32_t /*bytes*/) {}

    const std::string& GetFilename() const { return fileName; }
    int GetLineNumber() const { return lineNumber; }
    int GetLinePosition() const { return linePosition; }

    // Kept up to date by the parser; the file name is empty for a memory buffer.
    std::string fileName;
    int lineNumber = 1;
    int linePosition = 0;
};

class XMLParser {
public:
    void RegisterSAXCallbackInterface(ISAXCallback* callback) { callback_ = callback; }
    ISAXCallback* GetSAXCallbackInterface() const { return callback_; }

    // Optional: receives the text of every comment (between "<!--" and "-->", line ends as the parser
    // normalised them), in document order. The callback interface itself has no slot for comments.
    using CommentHandler = std::function<void(std::u16string_view text)>;
    void SetCommentHandler(CommentHandler handler) { commentHandler_ = std::move(handler); }

    // Parses `size` bytes in place. S_OK for a complete document; E_FAIL after an error (reported through
    // OnError first) or when a callback stopped the parse; E_INVALIDARG without a callback.
    HRESULT ParseXMLBuffer(const void* data, std::uint32_t size);

private:
    ISAXCallback* callback_ = nullptr;
    CommentHandler commentHandler_;
};

}  // namespace ATG_COPY
