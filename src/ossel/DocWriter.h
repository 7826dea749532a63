#pragma once

// The XML manual of the script interface: one class element per registered class around the documentation
// text its definition function wrote. Texts are Windows-1250 bytes and are written unescaped (some carry
// markup of their own).

#include <string>

#include "ossel/CPPExports.h"

namespace ossel {

class CType;

// The name a documentation line gives a type; "unknown-type" for none.
std::string DocTypeName(const CType* type);

void AppendClassXml(const TClassRecord& record, std::string& text);
void AppendAllClassesXml(std::string& text);
// Nothing when no class has that exact name.
void AppendClassXmlByName(const char* className, std::string& text);

// The whole manual as one text.
std::string BuildScriptManual();

}  // namespace ossel

// Writes the manual to the file, replacing it. False, and nothing written, when the file cannot be opened.
bool WriteScriptManual(const std::string& fileName);
