#pragma once

// The configuration reader: brace-structured text into a configuration tree.
//
//     ship {
//         size = 10 20 -3.5e2 WIDE   // two ints, a float and a string
//     }
//
// Every error throws CConfigParseError with its line; no partial tree is ever handed out.

#include "core/ConfigTree.h"

#include <string>

// Parses a NUL-terminated text and returns the nameless root, which the caller deletes with
// DeleteConfigSection. A null text gives an empty root.
CConfigSection* ParseConfig(const char* text);
CConfigSection* ParseConfig(const std::string& text);

// Reads the whole file and parses it; null when the file cannot be opened or read.
CConfigSection* LoadConfigFile(const char* path);
