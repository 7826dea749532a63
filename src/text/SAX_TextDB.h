#pragma once

// The callback object of one parse of a localisation XML file: every `String` element (with its `id` and
// `text` attributes) that stands while exactly one `LocaleXml` element is open becomes a text of the
// database. Other elements, contents, CDATA sections and comments are ignored.

#include <string>

#include "text/SAXParser.h"
#include "text/TextDB.h"

class SAX_TextDB : public ATG_COPY::ISAXCallback {
public:
    explicit SAX_TextDB(TextDB* database);

    HRESULT OnDocumentStart() override;
    HRESULT OnDocumentEnd() override { return S_OK; }
    HRESULT OnElementStart(const char16_t* name, std::uint32_t nameLength, const ATG_COPY::XMLAttribute* attributes,
                           std::uint32_t attributeCount) override;
    HRESULT OnElementContent(const char16_t*, std::uint32_t, bool) override { return S_OK; }
    HRESULT OnElementEnd(const char16_t* name, std::uint32_t nameLength) override;
    HRESULT OnCDataStart() override { return S_OK; }
    HRESULT OnCDataContent(const char16_t*, std::uint32_t, bool) override { return S_OK; }
    HRESULT OnCDataEnd() override { return S_OK; }
    // Reports the message with the current line and position and counts it.
    void OnError(HRESULT code, const char* message) override;

    int GetErrorCount() const { return errorCount; }

    TextDbErrorReporter errorReporter;
    TextDB* database;
    int depth = 0;  // open LocaleXml elements
    const std::u16string localeXmlName = u"LocaleXml";
    const std::u16string stringName = u"String";
    const std::u16string idName = u"id";
    const std::u16string textName = u"text";
    int errorCount = 0;
};

// The stored form of a `text` attribute: a backslash before "n" becomes a line feed, every "%" is doubled.
std::u16string StoredTextFromXml(std::u16string_view value);
