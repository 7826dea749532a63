// State shared by the scanner and the parser during one parse. Internal to the compiler.
#pragma once

#include <cstddef>
#include <memory_resource>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "ossel/SyntaxTree.h"
#include "OsselParser.hpp"

namespace ossel {

struct ParseState {
    enum ErrorKind { kNoError, kSyntaxError, kCompileError };

    explicit ParseState(STArena& treeArena) : arena(&treeArena), identifiers(treeArena.Resource()) {}

    // The identifier's one copy in the arena, and the host class of that name (null when the name
    // is no class). Each distinct name is copied and looked up in the type table once per parse; the
    // table does not change while a script compiles.
    std::pair<std::string_view, CType*> Identifier(std::string_view name);

    void* scanner = nullptr;  // the flex scanner of this parse
    STArena* arena;           // where the tree and the token texts go
    std::pmr::unordered_map<std::string_view, CType*> identifiers;
    int line = 1;                  // current source line, counted by the scanner
    std::string stringBuffer;      // characters of the string literal being scanned
    STProgram* program = nullptr;  // the root, once the last reduction has run

    // The first error of the scan or parse. Neither the scanner nor the parser throws: they record the
    // error and unwind (the parser frees every value on its stack), then the driver throws it.
    ErrorKind errorKind = kNoError;
    std::string errorMessage;
    int errorLine = -1;

    void Fail(ErrorKind kind, std::string message, int atLine) {
        if (errorKind != kNoError) return;
        errorKind = kind;
        errorMessage = std::move(message);
        errorLine = atLine;
    }
};

// Scanner over a copy of text[0..length); the parse reads tokens from state->scanner.
void ScannerBegin(ParseState* state, const char* text, std::size_t length);
void ScannerEnd(ParseState* state);

// Runs the grammar to the end of the input: 0 on success with state->program set.
int RunParser(ParseState* state);

}  // namespace ossel
