// Reading script source files through the directory loader.
#pragma once

#include <string>

namespace ossel {

// Finds the file through the directory loader and replaces `source` with its text up to the first
// zero byte. False (and `source` untouched) when the file is unknown or cannot be read.
bool LoadScriptSource(const char* fileName, std::string& source);
bool LoadScriptSource(const std::string& fileName, std::string& source);

}  // namespace ossel
