/*
 * Builds the XML script manual from the registered class records and writes it to a file. Each
 * class becomes one element, followed by an inherits element when its base index resolves to a
 * record. Its documentation text is appended as stored.
 */
#include "ossel/DocWriter.h"

#include <cstdio>

#include "ossel/Types.h"

namespace ossel {

std::string DocTypeName(const CType* type) { return type ? type->name : std::string("unknown-type"); }

void AppendClassXml(const TClassRecord& record, std::string& text) {
    text += "<class name=\"";
    text += record.name;
    text += "\">\n";
    // The class is found again by name to get its base index; when that index has no record, no
    // inherits line is written.
    int base = GetBaseClassIndex(FindClassIndex(record.name));
    if (const TClassRecord* baseRecord = GetClassRecord(base)) {
        text += "\t<inherits class=\"";
        text += baseRecord->name;
        text += "\"/>\n";
    }
    if (record.documentation) text += *record.documentation;
    text += "</class>\n";
}

void AppendAllClassesXml(std::string& text) {
    for (const TClassRecord& record : gClassRecords) AppendClassXml(record, text);
}

void AppendClassXmlByName(const char* className, std::string& text) {
    if (const TClassRecord* record = FindClassRecord(className)) AppendClassXml(*record, text);
}

std::string BuildScriptManual() {
    // A fixed prolog declares the text encoding and a stylesheet, then opens the manual element
    // that the last step closes.
    std::string text =
        "<?xml version=\"1.0\" encoding=\"Windows-1250\"?>\n"
        "<?xml-stylesheet type=\"text/xsl\" href=\"scriptManual.xsl\"?>\n"
        "<manual project=\"Zelm\">\n";
    AppendAllClassesXml(text);
    text += "</manual>";
    return text;
}

}  // namespace ossel

bool WriteScriptManual(const std::string& fileName) {
    std::string text = ossel::BuildScriptManual();
    std::FILE* file = std::fopen(fileName.c_str(), "wb");
    if (!file) return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // fclose always runs, even after a short write; success needs every byte written and a clean
    // close.
    ok = std::fclose(file) == 0 && ok;
    return ok;
}
