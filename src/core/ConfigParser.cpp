/*
 * Turns configuration text into a tree of sections by running the grammar's parse function over a
 * scanner. It then turns any failure recorded in the parse state into a thrown CConfigParseError.
 * LoadConfigFile reads a file whole before handing its text to ParseConfig.
 */
#include "core/ConfigParser.h"

#include "ConfigGrammar.h"
#include "core/ConfigScanner.h"
#include "core/Exceptions.h"

#include <cstdio>
#include <memory>
#include <string>

int skcfgparse(ConfigParseState& state);

CConfigSection* ParseConfig(const char* text) {
    if (!text) return new CConfigSection;
    CConfigScanner scanner(text);
    ConfigParseState state{scanner, nullptr, std::string(), -1, false, false};
    int result = skcfgparse(state);
    // Taken into a unique_ptr before any check, so whatever part of the tree was built is deleted
    // when one of the throws below fires.
    std::unique_ptr<CConfigSection> root(state.root);
    if (state.outOfMemory) throw CConfigParseError("syntax error; also virtual memory exhausted", state.line);
    if (state.stackOverflow) throw CConfigParseError("parser stack overflow", state.line);
    if (!state.message.empty()) throw CConfigParseError(state.message, state.line);
    // A failing result with no recorded message is reported with line -1.
    if (result != 0) throw CConfigParseError("Unexpected parse error!", -1);
    return root.release();
}

CConfigSection* ParseConfig(const std::string& text) { return ParseConfig(text.c_str()); }

CConfigSection* LoadConfigFile(const char* path) {
    if (!path) return nullptr;
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return nullptr;
    std::string text;
    char chunk[65536];
    for (;;) {
        std::size_t got = std::fread(chunk, 1, sizeof chunk, file);
        text.append(chunk, got);
        // A read shorter than the chunk means the end of the file or an error; ferror below tells
        // which.
        if (got < sizeof chunk) break;
    }
    // A file that fails half-way through is not parsed as if its beginning were the whole of it.
    bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) return nullptr;
    return ParseConfig(text);
}
