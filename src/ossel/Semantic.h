// The compile context of one compilation: name resolution, scopes, conversions and the check that
// raises a compile error at a node. Internal to the compiler.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ossel/CodeBuffer.h"
#include "ossel/NativeStack.h"
#include "ossel/SyntaxTree.h"
#include "ossel/Types.h"

namespace ossel {

class CClassHeader;
class CPPExports;
class CScript;
class CScriptFunction;

class STContext {
public:
    struct VarLoc {
        enum Kind { vlUnknown = 0, vlLocal = 1, vlParam = 2, vlGlobal = 3 };
        Kind vl = vlUnknown;
        std::int32_t index = 0;  // frame slot (local), -1 - number (parameter), global-reference index
        CType* type = nullptr;
    };

    struct FunLoc {
        std::int32_t first = -1;                  // function-reference index
        const CScriptFunction* second = nullptr;  // the declaration
    };

    // The script is filled but not owned; exports and the base headers are read only.
    STContext(CScript* script, const CPPExports* exports, std::vector<const CClassHeader*> baseDeclarations);
    ~STContext();
    STContext(const STContext&) = delete;
    STContext& operator=(const STContext&) = delete;

    CScript* Script() const { return script_; }
    CCodeBuffer& Code() const;
    const CPPExports* Exports() const { return exports_; }
    const std::string& ScriptName() const { return scriptName_; }
    void SetScriptName(std::string name) { scriptName_ = std::move(name); }
    void SetProgram(STProgram* program) { program_.reset(program); }
    STProgram* Program() const { return program_.get(); }
    // The memory of this compilation's tree, and of the one function body that exists at a time.
    STArena& Arena() { return arena_; }
    STArena& BodyArena() { return bodyArena_; }
    STIdentifiers& Identifiers() { return identifiers_; }
    // The scanner that reads the function bodies one after another (null before the first).
    void*& BodyScanner() { return bodyScanner_; }
    // The script's text, while CompileProgram runs (deferred bodies are parsed again from it).
    std::string_view Source() const { return source_; }
    void SetSource(std::string_view source) { source_ = source; }

    // ---- names
    // A name found as a global or a function enters the string-constant table; `at` is the node an
    // error there (too many constants) is reported at. Names and texts are those of the tree.
    VarLoc LocateVariable(std::string_view name, const STNode* at);
    FunLoc LocateFunction(std::string_view name, const STNode* at);
    std::int32_t AddString(std::string_view text, const STNode* at);

    // ---- function being compiled
    void BeginFunction(STFunctionDefinition* def, CScriptFunction* function);
    void EndFunction();
    STFunctionDefinition* CurrentDefinition() const { return currentDef_; }
    const CScriptFunction* CurrentFunction() const { return currentFun_; }

    // Elements of the global arrays registered so far.
    std::int64_t& GlobalArrayElements() { return globalArrayElements_; }

    // ---- scopes and locals
    bool AddSymbolToScope(CType* type, std::string_view name);
    std::int32_t LocalCount() const { return localCount_; }
    void EnterScope() { ++scopeLevel_; }
    // Leaves the scope: forgets its locals and emits the pops for them.
    void LeaveScope();
    // Emits the pops of every local whose scope level is at least `level`; the symbols stay.
    void PopLocalsDownTo(std::int32_t level);
    std::int32_t ScopeLevel() const { return scopeLevel_; }
    void PushLoop(std::int32_t breakLabel, std::int32_t continueLabel);
    void PopLoop();
    bool BreakLabelStackEmpty() const { return breakLabels_.empty(); }
    bool ContinueLabelStackEmpty() const { return continueLabels_.empty(); }
    std::int32_t BreakLabel() const { return breakLabels_.back(); }
    std::int32_t ContinueLabel() const { return continueLabels_.back(); }
    std::int32_t InnermostLoopLevel() const { return loopLevels_.back(); }
    void PushLoopLevel() { loopLevels_.push_back(scopeLevel_); }
    void PopLoopLevel() { loopLevels_.pop_back(); }

    // ---- conversions: each emits its instructions as it decides; a reference source is first
    // dereferenced. False when the conversion does not exist.
    bool ImplicitConversion(CType* source, CType* target);
    bool ExplicitConversion(CType* source, CType* target);
    // Conversion of a condition to a truth value.
    bool EmitConversionToBoolWeak(CType* type);
    // deref / pderef when the type is a reference or a property reference.
    void DereferenceIfReference(CType* type);
    // Whether the class named `derived` is registered as deriving from `base`.
    bool Inherits(const CType* derived, const CType* base);

    void MakeReference(STExpr* expr);

    // Records the lines of a statement that emitted code at [before, after).
    void AddLineRecord(const STNode* node, std::int32_t before, std::int32_t after);

private:
    struct Symbol {
        CType* type;
        std::string_view name;
        std::int32_t level;
        std::int32_t slot;
    };

    bool ConvertBase(CType* source, CType* target, bool explicitCast);

    CScript* script_;
    const CPPExports* exports_;
    std::vector<const CClassHeader*> baseDecls_;
    std::string scriptName_;
    STArena arena_;      // declared before the tree, which it outlives
    STArena bodyArena_;  // the one function body being parsed or compiled
    std::string_view source_;
    STIdentifiers identifiers_{arena_};
    STOwned<STProgram> program_;
    void* bodyScanner_ = nullptr;

    STFunctionDefinition* currentDef_ = nullptr;
    const CScriptFunction* currentFun_ = nullptr;
    std::int32_t localCount_ = 0;
    std::int64_t globalArrayElements_ = 0;
    std::int32_t scopeLevel_ = 0;
    std::vector<Symbol> locals_;
    std::vector<std::int32_t> loopLevels_;
    std::vector<std::int32_t> breakLabels_;
    std::vector<std::int32_t> continueLabels_;

    // Name lookups of one compilation. The script's own tables are searched linearly, which large
    // scripts cannot afford per use; every entry the compiler adds goes through these maps as well.
    // Their keys are copies in the context's arena: the texts of a body go with the body.
    STNameTable<std::int32_t> stringIndex_{arena_};
    STNameTable<std::int32_t> globalRefIndex_{arena_};
    STNameTable<std::int32_t> functionRefIndex_{arena_};
};

// A failed check at a node raises CCompileError with the message, two line feeds and the failure
// text "Expression '<expression>' failed in '.\Tree', line: <line>", at the node's script and first
// line. The message is only composed when the condition failed:
//   if (!ok) CompileCheckFailed(node, "expr", 123, message);
[[noreturn]] void CompileCheckFailed(const STNode* node, const char* expression, int line, const std::string& message);
// The same at a script and a source line (-1 for none) given directly.
[[noreturn]] void CompileCheckFailed(std::string script, int sourceLine, const char* expression, int line,
                                     const std::string& message);
// A compile error whose whole text is the message.
[[noreturn]] void CompileError(const STNode* node, const std::string& message);
// Every pass over the tree recurses as deep as the expressions nest, and a script may be compiled deep in
// the stack (a menu that a script opens compiles its own). Each level of a pass checks the floor of the
// native stack that runs check too, so that a compilation near the end of the stack is the compile error
// "stack overflow" at the node rather than a crash, whatever a level costs in the build at hand.
inline void GuardNativeStack(const STNode* node) {
    if (NativeStackLow()) CompileError(node, "stack overflow");
}
// An internal error of the compiler: message, two line feeds and the failure text.
[[noreturn]] void CompileInternalError(const char* expression, int line, const std::string& message);

// The name a type prints with in messages; a missing type prints as an empty name.
inline std::string TypeName(const CType* type) { return type ? type->name : std::string(); }

}  // namespace ossel
