// Name resolution, scopes, conversions, registration of globals and functions, the type rules of
// every expression and the missing-return heuristic.

#include "ossel/Semantic.h"

#include <algorithm>
#include <cmath>

#include "ossel/CPPExports.h"
#include "ossel/Exceptions.h"
#include "ossel/Limits.h"
#include "ossel/ParserState.h"
#include "ossel/Script.h"
#include "ossel/ScriptArray.h"
#include "ossel/StringObject.h"

namespace ossel {

namespace {

// Gives bcNone for a null type and for every kind other than tkBasic (objects, arrays,
// references), so callers can compare codes without testing for null first.
std::int32_t BasicCodeOf(const CType* type) {
    return type && type->kind == tkBasic ? static_cast<const CTypeBasic*>(type)->basicCode : bcNone;
}

// Relies on the order of the basic codes: every code from bcBool through bcFloat counts as
// arithmetic, including any placed between them.
bool IsArithmeticCode(std::int32_t code) { return code >= bcBool && code <= bcFloat; }

// Float to int the way ftoi does it: truncation, and NaN or out-of-range values give the smallest int.
std::int32_t TruncateToInt(float f) {
    // The test is negated so that NaN, for which every comparison is false, also lands here;
    // in-range values then cast with truncation, e.g. 3.9f gives 3, -3.9f gives -3 and 3e9f gives
    // INT32_MIN.
    if (!(f > -2147483649.0f && f < 2147483648.0f)) return INT32_MIN;
    return static_cast<std::int32_t>(f);
}

// Both tables are indexed by the operator's op_ code, so their order must match it: codes 0 to 5
// are the operators that accept floats, and 6 to 10 take integers only.
const char* const kArithOps[] = {"+", "-", "*", "/", "%", "^^", "|", "^", "&", "<<", ">>"};
const char* const kAssignOps[] = {"+=", "-=", "*=", "/=", "%=", "^^=", "|=", "^=", "&=", "<<=", ">>="};
// The inequality is spelled "!-" in this message.
const char* const kCompOps[] = {"<", ">", "<=", ">=", "==", "!-"};

}  // namespace

// ---- errors ------------------------------------------------------------------------------------

void CompileCheckFailed(std::string script, int sourceLine, const char* expression, int line,
                        const std::string& message) {
    // The message quotes the failed check's expression and its `line` argument, while the script's
    // own position goes separately into the CCompileError as sourceLine.
    std::string text =
        message + "\n\nExpression '" + expression + "' failed in '.\\Tree', line: " + std::to_string(line);
    throw CCompileError(std::move(text), std::move(script), sourceLine);
}

void CompileCheckFailed(const STNode* node, const char* expression, int line, const std::string& message) {
    // A null node or a node without a context still throws, with an empty script name and line -1.
    std::string script = node && node->context_ ? node->context_->ScriptName() : std::string();
    CompileCheckFailed(std::move(script), node ? node->firstLine_ : -1, expression, line, message);
}

void CompileError(const STNode* node, const std::string& message) {
    std::string script = node && node->context_ ? node->context_->ScriptName() : std::string();
    throw CCompileError(message, std::move(script), node ? node->firstLine_ : -1);
}

// Unlike the two functions above, this throws CScriptInternalError and carries no script name or
// source line.
void CompileInternalError(const char* expression, int line, const std::string& message) {
    throw CScriptInternalError(message + "\n\nExpression '" + expression +
                               "' failed in '.\\Tree', line: " + std::to_string(line));
}

// ---- context -----------------------------------------------------------------------------------

STContext::STContext(CScript* script, const CPPExports* exports, std::vector<const CClassHeader*> baseDeclarations)
    : script_(script), exports_(exports), baseDecls_(std::move(baseDeclarations)) {}

STContext::~STContext() { DeleteScanner(bodyScanner_); }

CCodeBuffer& STContext::Code() const { return script_->code->code; }

// Repeated text returns the index cached in stringIndex_ and is not counted against the limit;
// only a new string is checked, so once kMaxStringConstants constants exist every further new text
// is a compile error.
std::int32_t STContext::AddString(std::string_view text, const STNode* at) {
    if (const std::int32_t* known = stringIndex_.Find(text)) return *known;
    if (static_cast<std::int64_t>(script_->code->stringConstants.size()) >= kMaxStringConstants)
        CompileError(
            at, "Too many constants in one script, at most " + std::to_string(kMaxStringConstants) + " are allowed.");
    std::int32_t index = script_->AddString(text);
    stringIndex_.FindOrEnter(text, [&] { return index; });
    return index;
}

// Searches from the innermost declaration outwards: locals first, then the current function's
// parameters, then global references already made, then the script's own globals, and last the
// properties of the base declarations. Not found leaves loc as default-constructed, which STVar
// reports as an unknown variable.
STContext::VarLoc STContext::LocateVariable(std::string_view name, const STNode* at) {
    VarLoc loc;
    for (auto it = locals_.rbegin(); it != locals_.rend(); ++it) {
        if (it->name == name) {
            loc.vl = VarLoc::vlLocal;
            loc.index = it->slot;
            loc.type = it->type;
            return loc;
        }
    }
    if (currentFun_) {
        const auto& params = currentFun_->params;
        for (size_t i = 0; i < params.size(); ++i) {
            if (params[i].name == name) {
                loc.vl = VarLoc::vlParam;
                // Parameters get negative indices: parameter 0 is -1 and parameter 2 is -3.
                loc.index = -1 - static_cast<std::int32_t>(i);
                loc.type = params[i].type;
                return loc;
            }
        }
    }
    // A global found once is cached, so a second use of the same name reuses its reference index
    // rather than adding another.
    if (const std::int32_t* known = globalRefIndex_.Find(name)) {
        loc.vl = VarLoc::vlGlobal;
        loc.index = *known;
        loc.type = script_->globalRefs[static_cast<size_t>(*known)].type;
        return loc;
    }
    GlobalRef newRef;
    if (GlobalVariable* own = script_->FindGlobal(name)) {
        newRef.address = &own->value;
        newRef.owner = script_;
        newRef.type = own->type;
    } else {
        const ScriptParam* found = nullptr;
        const std::string key(name);
        // The first base declaration that has the property wins; a property found this way sets
        // only the reference's type, leaving its address and owner at their defaults.
        for (const CClassHeader* header : baseDecls_)
            if ((found = header->FindProperty(key))) break;
        if (!found) return loc;
        newRef.type = found->type;
    }
    // The name becomes a string constant before the reference is added, so the constants limit can
    // end the compilation here.
    newRef.nameIndex = AddString(name, at);
    loc.vl = VarLoc::vlGlobal;
    loc.index = script_->AddGlobalRef(newRef);
    loc.type = newRef.type;
    globalRefIndex_.FindOrEnter(name, [&] { return loc.index; });
    return loc;
}

// Resolves through a cached reference first, then the script's own functions, then the methods of
// the base declarations in order. On failure loc stays default-constructed; STFunction treats a
// negative first as an unknown function.
STContext::FunLoc STContext::LocateFunction(std::string_view name, const STNode* at) {
    FunLoc loc;
    if (const std::int32_t* known = functionRefIndex_.Find(name)) {
        loc.first = *known;
        loc.second = script_->functionRefs[static_cast<size_t>(*known)].function;
        return loc;
    }
    FunctionRef newRef;
    if (const CScriptFunction* own = script_->FindFunction(name)) {
        newRef.function = own;
        newRef.owner = script_;
    } else {
        const CScriptFunction* found = nullptr;
        const std::string key(name);
        for (const CClassHeader* header : baseDecls_)
            if ((found = header->FindMethod(key))) break;
        if (!found) return loc;
        newRef.function = found;
    }
    // Each new reference starts with codeOffset -1.
    newRef.codeOffset = -1;
    newRef.nameIndex = AddString(name, at);
    loc.first = script_->AddFunctionRef(newRef);
    loc.second = newRef.function;
    functionRefIndex_.FindOrEnter(name, [&] { return loc.first; });
    return loc;
}

// Called at the start of each function body: the local counter and scope level restart at zero,
// and the locals and loop label stacks are emptied.
void STContext::BeginFunction(STFunctionDefinition* def, CScriptFunction* function) {
    currentDef_ = def;
    currentFun_ = function;
    localCount_ = 0;
    scopeLevel_ = 0;
    locals_.clear();
    loopLevels_.clear();
    breakLabels_.clear();
    continueLabels_.clear();
}

void STContext::EndFunction() {
    currentDef_ = nullptr;
    currentFun_ = nullptr;
    locals_.clear();
}

// The duplicate test covers every live local, not just the current scope, so an inner block cannot
// declare a name already declared in an enclosing block; that case returns false.
bool STContext::AddSymbolToScope(CType* type, std::string_view name) {
    for (const Symbol& s : locals_)
        if (s.name == name) return false;
    // Slots are numbered from 2: the first local of a function gets slot 2, the second slot 3.
    locals_.push_back({type, name, scopeLevel_, localCount_ + 2});
    ++localCount_;
    return true;
}

// Counts the locals at the end of the list whose level is at least `level` and emits one pop for
// one of them, popn with the count for more, and nothing for none. It only emits code; the symbol
// list is left unchanged.
void STContext::PopLocalsDownTo(std::int32_t level) {
    std::int32_t count = 0;
    for (auto it = locals_.rbegin(); it != locals_.rend() && it->level >= level; ++it) ++count;
    if (count == 1)
        Code().EmitOp(Op::pop);
    else if (count > 1)
        Code().Emit(Op::popn, count);
}

// The level is lowered first, so the locals popped are those declared at the old level or deeper;
// for instance leaving level 2 pops the locals at level 2. Decrementing localCount_ lets later
// declarations reuse their slots.
void STContext::LeaveScope() {
    --scopeLevel_;
    PopLocalsDownTo(scopeLevel_ + 1);
    while (!locals_.empty() && locals_.back().level > scopeLevel_) {
        locals_.pop_back();
        --localCount_;
    }
}

// Break and continue labels are kept in parallel stacks, so every PushLoop must be matched by one
// PopLoop.
void STContext::PushLoop(std::int32_t breakLabel, std::int32_t continueLabel) {
    breakLabels_.push_back(breakLabel);
    continueLabels_.push_back(continueLabel);
}

void STContext::PopLoop() {
    breakLabels_.pop_back();
    continueLabels_.pop_back();
}

// Sets asRef_ so the expression yields a reference rather than a value; an expression that cannot
// be referenced is a compile error.
void STContext::MakeReference(STExpr* expr) {
    if (!expr->IsReferenceable())
        CompileCheckFailed(expr, "IsReferenceable()", 452,
                           "Cannot construct a reference with expression of type '" + TypeName(expr->TypeOf()) + "'.");
    expr->asRef_ = true;
}

// The range starts one past `before`: with before 10 and after 17 the node's source lines map to
// code offsets 11 to 17.
void STContext::AddLineRecord(const STNode* node, std::int32_t before, std::int32_t after) {
    LineRange r;
    r.firstLine = node->firstLine_;
    r.lastLine = node->lastLine_;
    r.firstOffset = before + 1;
    r.lastOffset = after;
    script_->lineTable.push_back(r);
}

// A plain reference is read with deref and a property reference with pderef; any other kind, or a
// null type, emits nothing.
void STContext::DereferenceIfReference(CType* type) {
    if (!type) return;
    if (type->kind == tkRef)
        Code().EmitOp(Op::deref);
    else if (type->kind == tkPropRef)
        Code().EmitOp(Op::pderef);
}

// The class table's Inherits is not const, hence the cast; classes are compared by their type
// names.
bool STContext::Inherits(const CType* derived, const CType* base) {
    // Without a class table (a compilation before the classes are registered) no class derives from another.
    if (!exports_) return false;
    return const_cast<CPPExports*>(exports_)->Inherits(derived->name, base->name);
}

// The reference is dereferenced before the conversion, so ConvertBase always works on the value;
// the dereference is emitted even when the conversion is then refused.
bool STContext::ImplicitConversion(CType* source, CType* target) {
    if (!source || !target) return false;
    DereferenceIfReference(source);
    return ConvertBase(GetBaseType(source), target, false);
}

bool STContext::ExplicitConversion(CType* source, CType* target) {
    if (!source || !target) return false;
    DereferenceIfReference(source);
    return ConvertBase(GetBaseType(source), target, true);
}

// Emits at most one conversion instruction (a run-time cast also writes its target type) and
// returns whether the conversion is allowed. The implicit rules come first; with explicitCast set,
// the conversions to string and downcasts between host classes are also tried.
bool STContext::ConvertBase(CType* s, CType* t, bool explicitCast) {
    CCodeBuffer& code = Code();
    std::int32_t sc = BasicCodeOf(s);
    if (t->kind == tkBasic) {
        switch (static_cast<const CTypeBasic*>(t)->basicCode) {
            case bcBool:
                if (sc == bcBool) return true;
                // Integers and unknown-class objects become booleans through itob, i.e. by their
                // integer value.
                if (sc == bcInt || sc == bcObject) return code.EmitOp(Op::itob), true;
                if (sc == bcFloat) return code.EmitOp(Op::ftob), true;
                // The string test has to come before the host-class test, which would otherwise
                // take the string and emit itob.
                if (s == CTypes::String) return code.EmitOp(Op::stob), true;
                if (IsHostClass(s)) return code.EmitOp(Op::itob), true;
                break;
            case bcInt:
                if (sc == bcBool || sc == bcInt) return true;
                // Float to int truncates; TruncateToInt mirrors this when a global's initializer
                // is folded at compile time.
                if (sc == bcFloat) return code.EmitOp(Op::ftoi), true;
                break;
            case bcFloat:
                if (sc == bcBool || sc == bcInt) return code.EmitOp(Op::itof), true;
                if (sc == bcFloat) return true;
                break;
            case bcObject:
                if (sc == bcObject || IsHostClass(s)) return true;
                break;
            case bcVoid:
                if (sc == bcVoid) return true;
                break;
            default:
                break;
        }
    } else if (t->kind == tkObject) {
        if (s == t) return true;
        // An object of unknown class is checked at run time: a mismatch gives NULL, never a native
        // method running on an object of another class.
        if (sc == bcObject) {
            code.EmitOp(Op::cast);
            code.EmitType(t);
            return true;
        }
        // An upcast from a host class to one of its bases needs no code.
        if (IsHostClass(s) && Inherits(s, t)) return true;
    } else if (s == t) {
        return true;
    }
    if (!explicitCast) return false;
    if (t == CTypes::String) {
        // Booleans go through itos like integers, so they print as numbers; e.g. an explicit cast
        // of 2.5 to string emits ftos.
        if (sc == bcBool || sc == bcInt) return code.EmitOp(Op::itos), true;
        if (sc == bcFloat) return code.EmitOp(Op::ftos), true;
    }
    // A downcast, allowed only explicitly, is checked at run time by cast, the same as a
    // conversion from an object of unknown class.
    if (IsHostClass(s) && IsHostClass(t) && Inherits(t, s)) {
        code.EmitOp(Op::cast);
        code.EmitType(t);
        return true;
    }
    return false;
}

// Weak because a boolean or an integer is used as it is, with no instruction emitted; floats,
// strings and objects each get their own test.
bool STContext::EmitConversionToBoolWeak(CType* type) {
    if (!type) return false;
    DereferenceIfReference(type);
    CType* base = GetBaseType(type);
    std::int32_t code = BasicCodeOf(base);
    if (code == bcBool || code == bcInt) return true;
    if (code == bcFloat) return Code().EmitOp(Op::ftob), true;
    // The string type is a host class too: it must be asked first, or an empty text would be true.
    if (base == CTypes::String) return Code().EmitOp(Op::stob), true;
    // An object's slot is not its truth: a gone object's handle is non-zero and still false.
    if (code == bcObject || IsHostClass(base)) return Code().EmitOp(Op::itob), true;
    return false;
}

// ---- registration ------------------------------------------------------------------------------

void STGVarDecl::Register() {
    // Each declarator is checked in turn: no reference and no void type, an initializer only for
    // basic or string types and only when it is a constant, which is converted at compile time the
    // way the run-time instructions would convert it.
    CScript* script = Ctx().Script();
    for (auto& init : decls_) {
        CType* dst_type = init->type_;
        if (IsReference(dst_type))
            CompileCheckFailed(this, "!dst_type->IsRef()", 199,
                               "Cannot declare global variable \"" + std::string(init->name_) +
                                   "\" with a reference type. Global references are not allowed.");
        if (dst_type == CTypes::Void)
            CompileCheckFailed(this, "dst_type != CTypes::Void", 201,
                               "Cannot declare global variable \"" + std::string(init->name_) + "\" with type 'void'.");
        // Without an initializer the global starts at 0.
        Slot value = 0;
        if (init->expr_) {
            if (!(dst_type->kind == tkBasic || dst_type == CTypes::String))
                CompileCheckFailed(this, "dst_type->IsBasic() || dst_type == CTypes::String", 214,
                                   "Cannot initialize global variable \"" + std::string(init->name_) +
                                       "\" that is of other than a fundamental type.");
            if (!init->expr_->IsConstant())
                CompileCheckFailed(this, "init.expr_->IsConstant()", 217,
                                   "Cannot initialize global variable \"" + std::string(init->name_) +
                                       "\" with non-constant expression.");
            init->expr_->DetermineType();
            CType* src = init->expr_->TypeOf();
            Slot v = init->expr_->ConstantValue();
            std::int32_t sc = BasicCodeOf(src);
            std::int32_t dc = BasicCodeOf(dst_type);
            bool is_convertible = true;
            // The folding follows ConvertBase: e.g. int g = 2.7 stores 2, bool b = 0.0 stores
            // false, and float f = true stores 1.0.
            if (dc == bcBool && sc == bcInt)
                value = SlotToInt(v) != 0;
            else if (dc == bcBool && sc == bcFloat)
                value = SlotToFloat(v) != 0.0f;
            else if (dc == bcInt && sc == bcBool)
                value = IntToSlot(SlotToInt(v));
            else if (dc == bcInt && sc == bcFloat)
                value = IntToSlot(TruncateToInt(SlotToFloat(v)));
            else if (dc == bcFloat && (sc == bcBool || sc == bcInt))
                value = FloatToSlot(static_cast<float>(SlotToInt(v)));
            else if (src == dst_type)
                value = v;
            else
                is_convertible = false;
            if (!is_convertible)
                CompileCheckFailed(this, "is_convertible", 284,
                                   "The value used in initialization of \"" + std::string(init->name_) +
                                       "\" can not be converted to the variable's type.");
        }
        if (dst_type->kind == tkArray) {
            // Each global array is allocated (and copied for every clone) when the script is built.
            std::int64_t& total = Ctx().GlobalArrayElements();
            // The total runs over all array globals of the script, so two arrays that each fit can
            // still exceed kMaxGlobalArrayElements together.
            total += static_cast<CTypeArray*>(dst_type)->count;
            if (total > kMaxGlobalArrayElements)
                CompileError(this, "Array too large: the global arrays of one script may hold at most " +
                                       std::to_string(kMaxGlobalArrayElements) + " elements together.");
        }
        GlobalVariable* varPtr = nullptr;
        // For an existing name varPtr stays null, which gives the multiple-declaration error
        // below.
        if (!script->FindGlobal(init->name_)) {
            // The global's name becomes one of the script's constants.
            if (static_cast<std::int64_t>(script->code->stringConstants.size()) >= kMaxStringConstants)
                CompileError(this, "Too many constants in one script, at most " + std::to_string(kMaxStringConstants) +
                                       " are allowed.");
            // An array global gets its zeroed array from the script; a count that memory cannot hold
            // is this declaration's error.
            try {
                // A run-time error from AddGlobal is reported as a compile error of this
                // declaration.
                varPtr = script->AddGlobal(dst_type, init->name_, value);
            } catch (const CScriptRuntimeError& error) {
                CompileError(this, error.message);
            }
        }
        if (varPtr == nullptr)
            CompileCheckFailed(this, "varPtr != 0", 293,
                               "Multiple declaration of global variable \"" + std::string(init->name_) + "\"");
    }
}

void STFunctionDefinition::Register() {
    CScript* script = Ctx().Script();
    // AddFunction gives null for a name already defined; the index below assumes the new function
    // was appended last.
    CScriptFunction* pFun = script->AddFunction(name_, returnType_);
    if (pFun == nullptr)
        CompileCheckFailed(this, "pFun != 0", 2139, "Multiple definitions of function \"" + std::string(name_) + "\"");
    functionIndex_ = static_cast<std::int32_t>(script->code->functions.size()) - 1;
    // The reservation is capped at kMaxParameters, as more parameters are rejected anyway.
    pFun->params.reserve(std::min<std::size_t>(params_.size(), kMaxParameters));
    for (auto& init : params_) {
        // A void parameter would be a slot that no expression of type void ever pops.
        if (GetBaseType(init->type_) == CTypes::Void)
            CompileError(this, "Cannot declare formal parameter \"" + std::string(init->name_) + "\" of function \"" +
                                   std::string(name_) + "\" with type '" + TypeName(init->type_) + "'.");
        for (const ScriptParam& p : pFun->params)
            if (p.name == init->name_)
                CompileCheckFailed(this, "pFun->ParamIndex(init.name_) < 0", 2144,
                                   "Multiple declaration of formal parameter \"" + std::string(init->name_) +
                                       "\" in function \"" + std::string(name_) + "\".");
        // The test runs before each push, so exactly kMaxParameters parameters are accepted and
        // the next one is an error.
        if (static_cast<std::int32_t>(pFun->params.size()) >= kMaxParameters)
            CompileError(this, "Too many parameters in function \"" + std::string(name_) + "\", at most " +
                                   std::to_string(kMaxParameters) + " are allowed.");
        pFun->params.push_back(ScriptParam{init->type_, std::string(init->name_)});
    }
    // Both labels are created at registration, before the body is compiled.
    entryLabel_ = Ctx().Code().NewLabel();
    returnLabel_ = Ctx().Code().NewLabel();
}

// ---- missing-return heuristic ------------------------------------------------------------------

namespace {

// A node after which the function may end without returning a value, or null when every path
// through it returns.
const STNode* NoReturnEvidence(const STNode* node) {
    // A null node returns null. An empty list is its own evidence; otherwise the list counts as
    // returning if any of its statements does, and its last statement is the evidence if none
    // does. An if takes the then-branch's evidence first, else the else-branch's; any other node
    // except a return is evidence.
    if (!node) return nullptr;
    GuardNativeStack(node);
    if (node->kind_ == STNode::kNodeList) {
        const STNodeList* list = static_cast<const STNodeList*>(node);
        if (list->Size() == 0) return list;
        for (int i = list->Size() - 1; i >= 0; --i)
            if (!NoReturnEvidence(list->At(i))) return nullptr;
        return list->At(list->Size() - 1);
    }
    if (auto ite = dynamic_cast<const STIfThenElse*>(node)) {
        if (const STNode* e = NoReturnEvidence(ite->then_.get())) return e;
        return NoReturnEvidence(ite->else_.get());
    }
    if (dynamic_cast<const STReturn*>(node)) return nullptr;
    return node;
}

}  // namespace

// Stores the verdict and its line so that CheckAllPathsReturn can still use them after a deferred
// body has been freed; -1 means no evidence.
void STFunctionDefinition::TakeReturnVerdict() {
    const STNode* evidence = NoReturnEvidence(body_.get());
    mayNotReturn_ = evidence != nullptr;
    noReturnLine_ = evidence ? evidence->firstLine_ : -1;
}

// Void functions are exempt. The error points at the first line of the evidence node.
void STFunctionDefinition::CheckAllPathsReturn() {
    if (returnType_ == CTypes::Void) return;
    // A deferred body was judged while it was compiled; it is gone now.
    if (!deferred_.deferred) {
        if (!body_) CompileInternalError("pNodeList", 2234, "The body of function is not a node list!");
        TakeReturnVerdict();
    }
    if (mayNotReturn_)
        CompileCheckFailed(context_ ? context_->ScriptName() : std::string(), noReturnLine_, "pNoReturnEvidence == 0",
                           2238,
                           "Not all paths in function '" + std::string(name_) +
                               "' return a value!\n\nWarning: This is just a heuristic, so it is not always telling "
                               "you the truth.\nIf you are absolutely sure, just insert an artificial return in the "
                               "appropriate place.");
}

// ---- type rules --------------------------------------------------------------------------------

void STBoolean::DetermineType() { SetType(CTypes::Boolean); }
void STInteger::DetermineType() { SetType(CTypes::Integer); }
void STFloat::DetermineType() { SetType(CTypes::Float); }
void STString::DetermineType() { SetType(CTypes::String); }
// The null literal gets the unknown-class object type, which ConvertBase casts at run time.
void STNullObject::DetermineType() { SetType(CTypes::Object); }

// Interns the literal, so equal literals share one constant, and returns a pointer to the stored
// copy rather than to the node's text.
Slot STString::ConstantValue() {
    std::int32_t index = Ctx().AddString(text_, this);
    return PtrToSlot(Ctx().Script()->code->stringConstants[static_cast<size_t>(index)]);
}

bool STUnarySign::IsConstant() const {
    GuardNativeStack(this);
    return expr_->IsConstant();
}

// A sign_ other than 1 leaves the value unchanged, and so does a boolean operand.
Slot STUnarySign::ConstantValue() {
    GuardNativeStack(this);
    Slot v = expr_->ConstantValue();
    if (sign_ != 1) return v;
    CType* t = expr_->TypeOf();
    // Negating through unsigned arithmetic wraps instead of overflowing: 5 gives -5, and INT32_MIN
    // stays INT32_MIN.
    if (t == CTypes::Integer) return UIntToSlot(0u - static_cast<std::uint32_t>(SlotToInt(v)));
    if (t == CTypes::Float) return FloatToSlot(-SlotToFloat(v));
    return v;
}

// Records where the variable lives (local, parameter or global), its index there and its declared
// type; an unknown name is a compile error.
void STVar::DetermineType() {
    STContext::VarLoc loc = Ctx().LocateVariable(name_, this);
    if (loc.vl == STContext::VarLoc::vlUnknown)
        CompileCheckFailed(this, "loc.vl != STContext::varLoc::vlUnknown", 795,
                           "Could not locate variable \"" + std::string(name_) + "\"");
    location_ = loc.vl;
    index_ = loc.index;
    declared_ = loc.type;
    SetType(loc.type);
}

// Only a call whose function returns a reference type can be used as a reference.
bool STFunction::IsReferenceable() const { return function_ && IsReference(function_->returnType); }

// The arguments are typed before the name is resolved; this method does not check their count or
// types against the parameters.
void STFunction::DetermineType() {
    GuardNativeStack(this);
    for (auto& arg : args_->elements_) static_cast<STExpr*>(arg.get())->DetermineType();
    STContext::FunLoc floc = Ctx().LocateFunction(name_, this);
    if (floc.first < 0)
        CompileCheckFailed(this, "floc.first >= 0", 893, "Could not locate function \"" + std::string(name_) + "\"");
    refIndex_ = floc.first;
    function_ = floc.second;
    SetType(function_->returnType);
}

void STObjMethod::DetermineType() {
    GuardNativeStack(this);
    object_->DetermineType();
    for (auto& arg : args_->elements_) static_cast<STExpr*>(arg.get())->DetermineType();
    CType* obj_type = GetBaseType(object_->TypeOf());
    if (!obj_type || obj_type->kind != tkObject)
        CompileCheckFailed(
            this, "obj_type->Class() == CType::tkObject", 696,
            "Accessing method \"" + std::string(name_) + "\" on a non-object of type '" + TypeName(obj_type) + "'.");
    // Without a class table every method is unknown. Methods are found by the class name of the
    // object's base type.
    fun_decl_ = Ctx().Exports() ? Ctx().Exports()->FindMethod(obj_type->name, std::string(name_)).entry : nullptr;
    if (fun_decl_ == nullptr)
        CompileCheckFailed(
            this, "fun_decl_ != 0", 701,
            "Object of type '" + TypeName(obj_type) + "' doesn't expose method \"" + std::string(name_) + "\".");
    SetType(fun_decl_->returnType);
}

// The object's base type must be an object type; without a class table every property is unknown.
// The result is the property's declared type.
void STObjProp::DetermineType() {
    GuardNativeStack(this);
    object_->DetermineType();
    CType* obj_type = GetBaseType(object_->TypeOf());
    if (!obj_type || obj_type->kind != tkObject)
        CompileCheckFailed(
            this, "obj_type->Class() == CType::tkObject", 589,
            "Accessing property \"" + std::string(name_) + "\" on a non-object of type '" + TypeName(obj_type) + "'.");
    const ScriptParam* prop_decl =
        Ctx().Exports() ? Ctx().Exports()->FindProperty(obj_type->name, std::string(name_)).entry : nullptr;
    if (prop_decl == nullptr)
        CompileCheckFailed(
            this, "prop_decl != 0", 594,
            "Object of type '" + TypeName(obj_type) + "' doesn't expose property \"" + std::string(name_) + "\".");
    SetType(prop_decl->type);
}

// The result is the target type; whether the operand can be converted to it is not decided here.
void STCast::DetermineType() {
    GuardNativeStack(this);
    expr_->DetermineType();
    if (IsReference(cast_type_))
        CompileCheckFailed(this, "!IsReferenceType(cast_type_)", 1406,
                           "Casts to reference types are not supported for the moment.");
    SetType(cast_type_);
}

void STIncDec::DetermineType() {
    GuardNativeStack(this);
    expr_->DetermineType();
    // The operand is turned into a reference first; a property reference (tkPropRef) fails the
    // next check, so ++ and -- on object properties are rejected.
    Ctx().MakeReference(expr_.get());
    CType* ref = expr_->TypeOfRef();
    const char* op = decrement_ ? "--" : "++";
    if (!ref || ref->kind != tkRef)
        CompileCheckFailed(this, "expr_->TypeOfRef()->IsRef()", 1373,
                           std::string("Operator '") + op + "' is not implemented for variables of objects.");
    CType* type = GetBaseType(ref);
    if (type != CTypes::Integer)
        CompileCheckFailed(this, "type == CTypes::Integer", 1376,
                           std::string("Operator '") + op + "' is allowed for integral types only.");
    // The postfix form yields a plain Integer, the prefix form the reference type itself.
    SetType(postfix_ ? CTypes::Integer : ref);
}

void STUnarySign::DetermineType() {
    GuardNativeStack(this);
    expr_->DetermineType();
    // An untyped operand defaults to Integer; the result is the operand's base type, which must be
    // boolean, integer or float.
    SetDefaultType(expr_.get(), CTypes::Integer);
    SetType(GetBaseType(expr_->TypeOf()));
    if (!(TypeOf() == CTypes::Boolean || TypeOf() == CTypes::Integer || TypeOf() == CTypes::Float))
        CompileCheckFailed(this,
                           "TypeOf() == CTypes::Boolean || TypeOf() == CTypes::Integer || TypeOf() == CTypes::Float",
                           1460, "Cannot apply unary '+'/'-' to value of type '" + TypeName(TypeOf()) + "'.");
}

// Any operand type except void is accepted, including strings and objects; the result is always
// boolean.
void STLogicalNot::DetermineType() {
    GuardNativeStack(this);
    expr_->DetermineType();
    SetDefaultType(expr_.get(), CTypes::Integer);
    SetType(CTypes::Boolean);
    CType* expr_type = expr_->TypeOf();
    if (expr_type == CTypes::Void)
        CompileCheckFailed(this, "expr_type != CTypes::Void", 1493,
                           "Cannot apply operator '!' to value of type '" + TypeName(expr_type) + "'.");
}

namespace {

// Determines both operand types and offers each side the other's type when it has none.
void DetermineOperands(STExpr* left, STExpr* right) {
    // An operand left untyped is offered the other's base type, the left side taking precedence:
    // with a typed left operand, only the right one is offered a type.
    left->DetermineType();
    right->DetermineType();
    if (left->TypeOf())
        SetDefaultType(right, GetBaseType(left->TypeOf()));
    else if (right->TypeOf())
        SetDefaultType(left, GetBaseType(right->TypeOf()));
}

}  // namespace

// Operators 0 to 5 take two arithmetic operands and yield the higher basic code (int with float
// gives float, bool with bool gives bool); + also joins two strings. Operators 6 to 10 accept
// booleans and integers only and always yield Integer.
void STBinaryArithOp::DetermineType() {
    GuardNativeStack(this);
    DetermineOperands(left_.get(), right_.get());
    CType* l = GetBaseType(left_->TypeOf());
    CType* r = GetBaseType(right_->TypeOf());
    std::int32_t lc = BasicCodeOf(l), rc = BasicCodeOf(r);
    CType* result = nullptr;
    if (op_ <= 5) {
        if (IsArithmeticCode(lc) && IsArithmeticCode(rc))
            result = CTypes::Get(lc >= rc ? lc : rc);
        else if (op_ == 0 && l == CTypes::String && r == CTypes::String)
            result = CTypes::String;
    } else if ((lc == bcBool || lc == bcInt) && (rc == bcBool || rc == bcInt)) {
        result = CTypes::Integer;
    }
    if (!result)
        CompileError(this, std::string("Applying arithmetic operator '") + kArithOps[op_] + "' to the pair of types '" +
                               TypeName(l) + "' and '" + TypeName(r) + "' is not allowed.");
    SetType(result);
}

// Arithmetic pairs and string pairs allow every comparison; two objects allow only codes 4 and 5,
// so a == b is accepted for objects but a < b is not.
void STBinaryCompOp::DetermineType() {
    GuardNativeStack(this);
    DetermineOperands(left_.get(), right_.get());
    CType* l = GetBaseType(left_->TypeOf());
    CType* r = GetBaseType(right_->TypeOf());
    bool ok = (IsArithmeticCode(BasicCodeOf(l)) && IsArithmeticCode(BasicCodeOf(r))) ||
              (l == CTypes::String && r == CTypes::String) || (op_ >= 4 && IsObjectType(l) && IsObjectType(r));
    if (!ok)
        CompileError(this, std::string("Applying comparison operator '") + kCompOps[op_] + "' to the pair of types '" +
                               TypeName(l) + "' and '" + TypeName(r) + "' is not allowed.");
    SetType(CTypes::Boolean);
}

// Both operands default to Integer when untyped; their types are not restricted here, and the
// result is Boolean.
void STLogicalOr::DetermineType() {
    GuardNativeStack(this);
    left_->DetermineType();
    right_->DetermineType();
    SetDefaultType(left_.get(), CTypes::Integer);
    SetDefaultType(right_.get(), CTypes::Integer);
    SetType(CTypes::Boolean);
}

// Same rules as logical or: untyped operands default to Integer and the result is Boolean.
void STLogicalAnd::DetermineType() {
    GuardNativeStack(this);
    left_->DetermineType();
    right_->DetermineType();
    SetDefaultType(left_.get(), CTypes::Integer);
    SetDefaultType(right_.get(), CTypes::Integer);
    SetType(CTypes::Boolean);
}

// The two branch base types must be identical, with no conversion; c ? 1 : 2.0 is rejected. The
// expression takes that base type.
void STConditionalOp::DetermineType() {
    GuardNativeStack(this);
    then_->DetermineType();
    else_->DetermineType();
    CType* t1 = GetBaseType(then_->TypeOf());
    CType* t2 = GetBaseType(else_->TypeOf());
    if (t1 != t2) CompileCheckFailed(this, "t1 == t2", 1641, "Operands to '?:' must have the same type.");
    SetType(t1);
}

// The left operand's base type must be an array; the index's type is not checked here. The result
// is the array's element type.
void STArraySubscript::DetermineType() {
    GuardNativeStack(this);
    left_->DetermineType();
    right_->DetermineType();
    CType* array_type = GetBaseType(left_->TypeOf());
    if (!array_type || array_type->kind != tkArray)
        CompileCheckFailed(
            this, "array_type->IsArray()", 1105,
            "Can not apply array subscript operator [] to expression of type '" + TypeName(array_type) + "'.");
    SetType(static_cast<CTypeArray*>(array_type)->element);
}

// The result is the left side's reference type; the two sides' types are not compared here.
void STAssignment::DetermineType() {
    GuardNativeStack(this);
    left_->DetermineType();
    right_->DetermineType();
    SetType(left_->TypeOfRef());
}

// The left side must be a plain reference, so object properties are rejected. Codes 0 to 5 need
// two arithmetic operands, and the rest need an integer on the left and a boolean or integer on
// the right: f += 1 is accepted for a float f, but f |= 1 and s += "x" are not.
void STArithAssignment::DetermineType() {
    GuardNativeStack(this);
    left_->DetermineType();
    right_->DetermineType();
    SetType(left_->TypeOfRef());
    if (!TypeOfRef() || TypeOfRef()->kind != tkRef)
        CompileCheckFailed(this, "left_->TypeOfRef()->IsRef()", 1048,
                           "Arithmetic assignment operators are not implemented for variables of objects.");
    CType* l = GetBaseType(left_->TypeOf());
    CType* r = GetBaseType(right_->TypeOf());
    std::int32_t lc = BasicCodeOf(l), rc = BasicCodeOf(r);
    bool ok = op_ <= 5 ? IsArithmeticCode(lc) && IsArithmeticCode(rc) : lc == bcInt && (rc == bcBool || rc == bcInt);
    if (!ok)
        CompileError(this, std::string("Applying operator '") + kAssignOps[op_] + "' to the pair of types '" +
                               TypeName(l) + "' and '" + TypeName(r) + "' is not allowed.");
}

}  // namespace ossel
