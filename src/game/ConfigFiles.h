#pragma once

// What the game's configuration files (mission configurations, level setups) share: reading a found file
// into a tree, and building a tree to write back.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

#include "core/ConfigTree.h"
#include "core/DirLoader.h"

using TConfigTree = std::unique_ptr<CConfigSection, void (*)(CConfigSection*)>;

// The file's text parsed into a tree; null when the file cannot be read. A syntax error throws
// CConfigParseError with its file name set to `name`.
TConfigTree ReadConfigFile(CDirLoader* loader, const CFileHandle& file, const std::string& name);

// The properties a writer appends: one to four values each.
void AddProperty(CConfigSection& section, const char* name, std::initializer_list<CConfigValue> values);
CConfigValue FloatValue(float f);
CConfigValue IntValue(std::int32_t i);
CConfigValue TextValue(const std::string& s);

// A plain file name: no folder part, not a folder reference of its own.
bool IsPlainFileName(const std::string& name);
