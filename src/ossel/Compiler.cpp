#include "ossel/Compiler.h"

#include <algorithm>
#include <memory>

#include "ossel/CPPExports.h"
#include "ossel/Exceptions.h"
#include "ossel/ParserState.h"
#include "ossel/Script.h"
#include "ossel/Semantic.h"
#include "ossel/VirtualMachine.h"

namespace ossel {

namespace {

// Ends the scanner however the parse ends.
struct ScannerScope {
    explicit ScannerScope(ParseState& state) : state(state) {}
    ~ScannerScope() {
        ScannerEnd(&state);
        delete state.program;
    }
    ParseState& state;
};

}  // namespace

STNodeList* ParseDeferredBody(STContext& context, const STFunctionDefinition& function) {
    const STFunctionDefinition::Deferred& at = function.deferred_;
    std::string_view source = context.Source();
    STArena& arena = context.BodyArena();
    ParseState state(arena, context.Identifiers());
    // The bodies share one scanner and its buffer, which the context keeps.
    state.scanner = context.BodyScanner();
    ScannerBegin(&state, source.data() + at.begin, static_cast<std::size_t>(at.end - at.begin), at.line);
    context.BodyScanner() = state.scanner;
    int result = RunParser(&state);
    std::unique_ptr<STProgram> program(state.program);
    // The first pass only stepped over the body: a body that does not parse fails the compilation,
    // and the compiler's syntax check of the whole text then reports where.
    const STNodeList* list = program ? program->list_.get() : nullptr;
    if (result != 0 || state.errorKind != ParseState::kNoError || !list || list->Size() != 1 ||
        list->At(0)->kind_ != STNode::kFunctionDef)
        throw CScriptInternalError("The body of function \"" + std::string(function.name_) +
                                   "\" could not be read again.");
    return static_cast<STFunctionDefinition*>(list->At(0))->body_.release();
}

namespace {

// The first pass over the whole text: the global declarations and the function signatures into the
// tree of `arena`; each definition keeps where its body lies (STFunctionDefinition::Deferred). With
// `skimBodies` the bodies are only stepped over by their braces; otherwise each is parsed, checked for
// syntax and dropped with `bodyArena`. Throws the first syntax error.
STProgram* ParseTopLevel(const std::string& name, STArena& arena, STIdentifiers& identifiers, STArena& bodyArena,
                         std::string_view source, bool skimBodies) {
    ParseState state(arena, identifiers, &bodyArena);
    state.skimBodies = skimBodies;
    ScannerScope scope(state);
    ScannerBegin(&state, source.data(), source.size());
    int result = RunParser(&state);
    if (state.errorKind == ParseState::kSyntaxError) throw CSyntaxError(state.errorMessage, name, state.errorLine);
    if (state.errorKind == ParseState::kCompileError) throw CCompileError(state.errorMessage, name, state.errorLine);
    if (result != 0 || !state.program) throw CCompileError("Unhandled parse exception!");
    STProgram* program = state.program;
    state.program = nullptr;
    return program;
}

// Parses the whole text, every body included, in memory of its own: throws its first syntax error.
void CheckSyntax(const std::string& name, std::string_view source) {
    STArena arena;
    STArena bodyArena;
    STIdentifiers identifiers(arena);
    std::unique_ptr<STProgram> program(ParseTopLevel(name, arena, identifiers, bodyArena, source, false));
}

// Everything after the first pass: the set-context and register-globals walks, each function
// compiled (its body parsed then), the missing-return check and the resolution of offsets and labels.
void CompileParsedProgram(STContext& context, std::string_view source) {
    CScript* script = context.Script();
    // About one line record per line: reserved at once instead of copied at every growth. Pages of
    // the reserve that no record reaches are never touched.
    script->lineTable.reserve(script->lineTable.size() +
                              static_cast<std::size_t>(std::count(source.begin(), source.end(), '\n')) + 1);
    // Ordinary scripts compile to somewhat less code than their text and to a label about every 30
    // bytes of it: room for that at once, instead of copies at every growth.
    const auto estimate = static_cast<std::int32_t>(std::min<std::size_t>(source.size(), 1u << 28));
    script->code->code.Reserve(estimate, estimate / 16);

    // Most functions of a script are called from it, each through one reference and one constant
    // for its name: room for those at once.
    STProgram* program = context.Program();
    std::size_t functions = 0;
    for (int i = 0, n = program->list_->Size(); i < n; ++i)
        if (program->list_->At(i)->kind_ == STNode::kFunctionDef) ++functions;
    script->functionRefs.reserve(script->functionRefs.size() + functions);
    script->code->stringConstants.reserve(script->code->stringConstants.size() + functions);

    STNodeOpSetContext setContext(&context);
    program->ApplyPreOrder(setContext);
    STNodeOpRegisterGlobals registerGlobals;
    program->ApplyPreOrder(registerGlobals);

    program->Compile();

    STNodeOpAllFunctionsReturn allReturn;
    program->ApplyPreOrder(allReturn);

    for (FunctionRef& ref : script->functionRefs) {
        if (ref.owner != script || ref.codeOffset >= 0) continue;
        if (const CScriptFunction* f = script->FindFunction(ref.function->name)) ref.codeOffset = f->codeOffset;
    }
    script->code->code.ResolveLabels();
}

}  // namespace

void CompileProgram(const std::string& name, STContext& context, std::string_view source) {
    CScript* script = context.Script();
    context.SetScriptName(name);
    script->SetName(name);
    context.SetSource(source);

    // The first pass steps over the function bodies; each is parsed when its function is compiled,
    // so that the tree of one body exists at a time and each body is parsed once. A syntax error in
    // any body must still win over every other error, as if the whole text had been parsed first:
    // when the compilation fails, the whole text is checked for syntax and its first syntax error
    // replaces the error found.
    STProgram* program = nullptr;
    try {
        program = ParseTopLevel(name, context.Arena(), context.Identifiers(), context.BodyArena(), source, true);
    } catch (const CErrorLineAndLocation&) {
        CheckSyntax(name, source);
        // Stepping over the bodies found an error at the top level that reading them does not: the
        // stepping and the scanner disagree on where a body ends.
        throw CScriptInternalError("The function bodies could not be read again.");
    }
    context.SetProgram(program);
    try {
        CompileParsedProgram(context, source);
    } catch (...) {
        CheckSyntax(name, source);
        throw;
    }
}

void CollectBaseDeclarations(CScript* script, std::vector<const CClassHeader*>& headers) {
    headers.push_back(script->GetDeclarations());
    for (CScript* base : script->code->bases) CollectBaseDeclarations(base, headers);
}

CScript* CompileScript(const std::string& name, std::string_view source, CScript* base,
                       CScriptLifeCycleListener* machine, const CPPExports* exports) {
    if (!exports) exports = gClassHeaderTable;
    std::unique_ptr<CScript, void (*)(CScript*)> script(new CScript(), DeleteScript);
    std::vector<const CClassHeader*> declarations;
    if (base) {
        std::vector<const CClassHeader*> collected;
        CollectBaseDeclarations(base, collected);
        for (const CClassHeader* header : collected)
            if (header) declarations.push_back(header);
    }
    {
        STContext context(script.get(), exports, std::move(declarations));
        CompileProgram(name, context, source);
    }
    script->Link();
    script->listener = machine;
    if (machine) machine->OnScriptCreated(script.get());
    // A failing attach destroys the script, whose destructor takes it off the machine's list again.
    if (base) script->AttachBase(base);
    return script.release();
}

CScript* CompileScript(const std::string& name, std::string_view source, CScript* base) {
    return CompileScript(name, source, base, GetVirtualMachine(), gClassHeaderTable);
}

}  // namespace ossel
