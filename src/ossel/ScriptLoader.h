// Reading script source files through the directory loader.
#pragma once

#include <string>

class CDirLoader;

namespace ossel {

// Finds the file through the loader's file table and replaces `source` with its text up to the first
// zero byte. False (and `source` untouched) when the file is unknown or cannot be read.
bool LoadScriptSource(CDirLoader& loader, const char* fileName, std::string& source);
bool LoadScriptSource(CDirLoader& loader, const std::string& fileName, std::string& source);

}  // namespace ossel
