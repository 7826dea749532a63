// State shared by the scanner and the parser during one parse. Internal to the compiler.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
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

    // Nodes and literal texts go to treeArena, identifiers into the compilation's table. With a body
    // arena, the parse is the first of two passes: the nodes of each function body go there and are
    // dropped once the function is reduced, and the definition keeps only where its text lies
    // (STFunctionDefinition::Deferred).
    ParseState(STArena& treeArena, STIdentifiers& identifierTable, STArena* bodyArena = nullptr)
        : arena(&treeArena), mainArena(&treeArena), bodyArena(bodyArena), identifiers(&identifierTable) {}

    // The identifier's one copy, and the host class of that name (null when the name is no class).
    std::pair<std::string_view, CType*> Identifier(std::string_view name) { return identifiers->Enter(name); }

    // The scanner met a "{" at the top level: what follows is a function body.
    void EnterBody() {
        if (bodyArena) arena = bodyArena;
    }
    // The parser reduced a function definition: its body's nodes are no longer needed.
    void LeaveBody() {
        if (!bodyArena) return;
        arena = mainArena;
        bodyArena->Release();
    }

    // Copies the next bytes of the input into the scanner's buffer: how many, 0 at the end.
    std::size_t ReadInput(char* buffer, std::size_t capacity) {
        std::size_t n = std::min(capacity, inputSize - inputPos);
        if (n) std::memcpy(buffer, input + inputPos, n);
        inputPos += n;
        return n;
    }

    void* scanner = nullptr;      // the flex scanner of this parse
    const char* input = nullptr;  // the text scanned, read where it lies
    std::size_t inputSize = 0;
    std::size_t inputPos = 0;  // bytes of it handed to the scanner so far
    STArena* arena;            // where nodes and literal texts go now
    STArena* mainArena;        // the tree that outlives the parse
    STArena* bodyArena;        // the bodies of the first pass, or null
    STIdentifiers* identifiers;
    std::int32_t offset = 0;      // bytes of the input scanned so far
    std::int32_t braceDepth = 0;  // "{" not yet closed
    // Function bodies are stepped over by their braces instead of parsed (skipBody: the opening
    // brace was just read); the definition then holds an empty body and where its text lies.
    bool skimBodies = false;
    bool skipBody = false;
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

// Scanner over text[0..length) (up to a NUL byte), which must outlive the parse and whose first byte
// lies on `firstLine`; the parse reads tokens from state->scanner. A scanner already in the state
// (one of an earlier parse, handed over) is reused with its buffer; otherwise one is made.
void ScannerBegin(ParseState* state, const char* text, std::size_t length, int firstLine = 1);
// Destroys the state's scanner.
void ScannerEnd(ParseState* state);
// Destroys a scanner (null does nothing).
void DeleteScanner(void* scanner);

// Runs the grammar to the end of the input: 0 on success with state->program set.
int RunParser(ParseState* state);

// The body of a function whose definition the first pass deferred, parsed again from the script's
// text into the context's body arena.
STNodeList* ParseDeferredBody(STContext& context, const STFunctionDefinition& function);

}  // namespace ossel
