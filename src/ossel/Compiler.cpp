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
    ScannerScope scope(state);
    ScannerBegin(&state, source.data() + at.begin, static_cast<std::size_t>(at.end - at.begin), at.line);
    int result = RunParser(&state);
    // The first pass parsed this very text without an error.
    const STNodeList* list = state.program ? state.program->list_.get() : nullptr;
    if (result != 0 || state.errorKind != ParseState::kNoError || !list || list->Size() != 1 ||
        list->At(0)->kind_ != STNode::kFunctionDef)
        throw CScriptInternalError("The body of function \"" + std::string(function.name_) +
                                   "\" could not be read again.");
    return static_cast<STFunctionDefinition*>(list->At(0))->body_.release();
}

void CompileProgram(const std::string& name, STContext& context, std::string_view source) {
    CScript* script = context.Script();
    context.SetScriptName(name);
    script->SetName(name);
    context.SetSource(source);

    {
        // Each function body is parsed, checked for syntax and dropped; its compilation parses it
        // again (ParseDeferredBody), so that the tree of one body exists at a time.
        ParseState state(context.Arena(), context.Identifiers(), &context.BodyArena());
        ScannerScope scope(state);
        ScannerBegin(&state, source.data(), source.size());
        int result = RunParser(&state);
        if (state.errorKind == ParseState::kSyntaxError) throw CSyntaxError(state.errorMessage, name, state.errorLine);
        if (state.errorKind == ParseState::kCompileError)
            throw CCompileError(state.errorMessage, name, state.errorLine);
        if (result != 0 || !state.program) throw CCompileError("Unhandled parse exception!");
        context.SetProgram(state.program);
        state.program = nullptr;
    }

    // About one line record per line: reserved at once instead of copied at every growth. Pages of
    // the reserve that no record reaches are never touched.
    script->lineTable.reserve(script->lineTable.size() +
                              static_cast<std::size_t>(std::count(source.begin(), source.end(), '\n')) + 1);

    STProgram* program = context.Program();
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
