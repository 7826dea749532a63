/*
 * Reads configuration files into trees and provides the small builders that writers use to
 * assemble trees. ReadConfigFile loads the whole file into one buffer, owns that buffer for the
 * rest of the call, parses it and tags any parse error with the caller's name. The value helpers
 * each wrap one typed setter in a fresh CConfigValue.
 */
#include "game/ConfigFiles.h"

#include <climits>

#include "core/ConfigParser.h"
#include "core/Exceptions.h"

TConfigTree ReadConfigFile(CDirLoader* loader, const CFileHandle& file, const std::string& name) {
    void* raw = nullptr;
    const std::int32_t length = LoadFileIntoMemory(loader, &raw, true, INT_MAX, 0, file);
    // The buffer is freed through delete[] on every return and on the rethrow below.
    std::unique_ptr<char[]> text(static_cast<char*>(raw));
    // An unreadable file yields a null tree that still carries the deleter, so callers test it
    // like any other tree.
    if (length < 0 || !text) return TConfigTree(nullptr, &DeleteConfigSection);
    try {
        return TConfigTree(ParseConfig(text.get()), &DeleteConfigSection);
    } catch (CConfigParseError& error) {
        error.fileName = name;
        // The bare throw rethrows the caught object itself, now carrying the file name.
        throw;
    }
}

void AddProperty(CConfigSection& section, const char* name, std::initializer_list<CConfigValue> values) {
    auto* property = new CConfigProperty(name);
    for (const CConfigValue& value : values) property->AddValue(value);
    section.AddProperty(property);
}

CConfigValue FloatValue(float f) {
    CConfigValue v;
    v.SetFloat(f);
    return v;
}

CConfigValue IntValue(std::int32_t i) {
    CConfigValue v;
    v.SetInt(i);
    return v;
}

CConfigValue TextValue(const std::string& s) {
    CConfigValue v;
    v.SetString(s);
    return v;
}

bool IsPlainFileName(const std::string& name) {
    // Rejects any slash, backslash or colon, so "maps/a", "..\\a" and "c:a" all fail, and also the
    // bare folder names "." and "..".
    return !name.empty() && name.find_first_of("/\\:") == std::string::npos && name != "." && name != "..";
}
