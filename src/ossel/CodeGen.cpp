// Code generation: each node emits its bytecode in one pass, with forward jumps written as label
// placeholders and patched when the compilation ends. The checks that belong to emission (argument
// counts, conversions, conditions, break and continue) are made here, at the point of emission.

#include <string>

#include "ossel/CPPExports.h"
#include "ossel/Exceptions.h"
#include "ossel/Limits.h"
#include "ossel/ParserState.h"
#include "ossel/Script.h"
#include "ossel/Semantic.h"

namespace ossel {

namespace {

// Decimal text of a count or an argument number, for the error messages below.
std::string Num(std::int64_t n) { return std::to_string(n); }

// Determines a condition's type, offers it int and emits its conversion to a truth value. The while
// and for conditions skip the void check; a void condition then fails the conversion.
void EmitCondition(STNode* at, STExpr* cond, const char* voidMessage, int voidLine, const char* what, int line) {
    // The condition is typed first so that SetDefaultType can offer it int before its type is
    // read; that type is then used for the void check and for the bool conversion.
    cond->DetermineType();
    SetDefaultType(cond, CTypes::Integer);
    CType* cond_type = cond->TypeOf();
    if (voidMessage && cond_type == CTypes::Void)
        CompileCheckFailed(at, "cond_type != CTypes::Void", voidLine, voidMessage);
    // The value is emitted before its conversion, so the conversion code applies to what the
    // condition pushed.
    cond->Emit();
    if (!at->Ctx().EmitConversionToBoolWeak(cond_type))
        CompileCheckFailed(at, "Ctx().EmitConversionToBoolWeak(cond_type)", line,
                           "Could not perform implicit conversion from '" + TypeName(cond_type) +
                               "' to 'bool' in condition expression of " + what + ".");
}

// The type a reference is taken from: a property yields a two-slot property reference, which no
// plain reference (one slot, an address) may be bound to, so it is named as the property reference
// it is and fails the type comparison instead of corrupting the stack at run time.
CType* ReferenceSourceType(STExpr* expr) {
    CType* ref = expr->TypeOfRef();
    // Only a tkPropRef reference type is returned as it is; a null TypeOfRef or any other kind
    // falls back to the expression's own type.
    return ref && ref->kind == tkPropRef ? ref : expr->TypeOf();
}

// Locals and parameters of type void (or a reference to void) would give the stack a slot that no
// expression of type void ever pops.
bool IsVoidValueType(CType* type) { return GetBaseType(type) == CTypes::Void; }

// Compiles a statement or a braced body.
void CompileBody(STNode* body) {
    // A null body emits nothing.
    if (body) body->Compile();
}

}  // namespace

// ---- lists, program, functions -----------------------------------------------------------------

void STNodeList::Compile() {
    GuardNativeStack(this);
    for (auto& element : elements_) {
        CCodeBuffer& code = element->Ctx().Code();
        // Each element's code is measured around its Compile call. A line record is added only
        // when the element wrote at least one byte, so an element that emits nothing leaves no
        // record. Example: before 40 and after 49 record the element's code as starting at 40.
        std::int32_t before = code.Len();
        element->Compile();
        std::int32_t after = code.Len();
        if (after > before) element->Ctx().AddLineRecord(element.get(), before, after);
    }
}

void STProgram::Compile() { list_->Compile(); }

void STFunctionDefinition::Compile() {
    GuardNativeStack(this);
    STContext& ctx = Ctx();
    CCodeBuffer& code = ctx.Code();
    // The function's entry in the script's function table is chosen by functionIndex_, and
    // codeOffset records where its code begins in the shared buffer.
    CScriptFunction* function = &ctx.Script()->code->functions[static_cast<size_t>(functionIndex_)];
    ctx.BeginFunction(this, function);
    function->codeOffset = code.Len();
    // A deferred body is parsed again now and dropped with the body arena once compiled. Should
    // compiling fail, the body stays until the context goes (its arena outlives the tree).
    if (deferred_.deferred) {
        body_.reset(ParseDeferredBody(ctx, *this));
        STNodeOpSetContext setContext(&ctx);
        // Every node of the reparsed body gets this context in a pre-order walk before any of it
        // is compiled.
        body_->ApplyPreOrder(setContext);
    }
    // Layout: entry label, pushsf, body, return label, popsf, ret. Every return statement jumps to
    // returnLabel_, so each exit passes the same popsf and ret.
    code.PlaceLabel(entryLabel_);
    code.EmitOp(Op::pushsf);
    body_->Compile();
    // The return label comes after the body, so a body that runs off its end also reaches popsf
    // and ret.
    ctx.LeaveScope();
    code.PlaceLabel(returnLabel_);
    code.EmitOp(Op::popsf);
    code.EmitOp(Op::ret);
    ctx.EndFunction();
    if (deferred_.deferred) {
        if (returnType_ != CTypes::Void) TakeReturnVerdict();
        (void)body_.release();  // the arena's memory; nothing of it owns anything else
        // The body pointer was released first, so the unique_ptr never deletes nodes whose memory
        // the arena frees here.
        ctx.BodyArena().Release();
    }
}

// ---- statements --------------------------------------------------------------------------------

void STExprStatement::Compile() {
    GuardNativeStack(this);
    expr_->DetermineType();
    // A statement's expression has no consumer, so it is offered void as its default type;
    // STExpr::Compile then pops any value it leaves when it is marked discard_.
    SetDefaultType(expr_.get(), CTypes::Void);
    expr_->Compile();
}

void STExpr::Compile() {
    Emit();
    // A value is popped only if the expression is discarded, has a non-void type and really
    // emitted code. A discarded literal sets nothingEmitted_, so nothing is popped for it. A
    // property reference takes two stack slots, hence popn 2.
    if (discard_ && type_ != CTypes::Void && !nothingEmitted_) {
        if (type_ && type_->kind == tkPropRef)
            Ctx().Code().Emit(Op::popn, 2);
        else
            Ctx().Code().EmitOp(Op::pop);
    }
}

void STLVarDecl::Compile() {
    STContext& ctx = Ctx();
    CCodeBuffer& code = ctx.Code();
    for (auto& d : decls_) {
        STInitListItem& init = *d;
        // The void check comes before the count and the symbol, so a void local never enters the
        // scope.
        if (IsVoidValueType(init.type_))
            CompileError(this, "Cannot declare local variable \"" + std::string(init.name_) + "\" with type '" +
                                   TypeName(init.type_) + "'.");
        if (ctx.LocalCount() >= kMaxLocals)
            CompileError(this, "Too many local variables in function \"" + ctx.CurrentFunction()->name +
                                   "\", at most " + std::to_string(kMaxLocals) + " are allowed.");
        // A false result from AddSymbolToScope is reported as a second declaration of the same
        // name in the scope.
        if (!ctx.AddSymbolToScope(init.type_, init.name_))
            CompileCheckFailed(this, "Ctx().AddSymbolToScope(init.type_, init.name_)", 353,
                               "Multiple declaration of local variable \"" + std::string(init.name_) + "\".");
        bool isRef = IsReference(init.type_);
        if (!init.expr_) {
            if (isRef)
                CompileCheckFailed(this, "!init.type_->IsRef()", 358,
                                   "Reference variable '" + TypeName(init.type_) + " " + std::string(init.name_) +
                                       "' must be initialized.");
            // A non-reference local without an initializer still gets its stack slot, filled with
            // int 0, just like an initialized one.
            code.Emit(Op::pushint, 0);
            continue;
        }
        STExpr* expr = init.expr_;
        expr->DetermineType();
        // The declared type is offered to the initializer before the initializer's type is read.
        SetDefaultType(expr, init.type_);
        CType* expr_type = expr->TypeOf();
        if (isRef) {
            // MakeReference runs before the check so that ReferenceSourceType sees the reference
            // the expression now yields. A reference binds, with no conversion, only to its own
            // type or to its base type. Example: an int& binds to an int or an int& expression but
            // not to a float.
            ctx.MakeReference(expr);
            expr_type = ReferenceSourceType(expr);
            if (!(expr_type == init.type_ || expr_type == GetBaseType(init.type_)))
                CompileCheckFailed(this, "expr_type == init.type_ || expr_type == GetBaseType(init.type_)", 379,
                                   "Could not initialize reference '" + TypeName(init.type_) + " " +
                                       std::string(init.name_) + "' with an expression of type '" +
                                       TypeName(expr_type) + "'.");
            expr->Emit();
        } else {
            // For a value, the initializer is emitted first and its conversion code follows it.
            expr->Emit();
            if (!ctx.ImplicitConversion(expr_type, init.type_))
                CompileCheckFailed(this, "Ctx().ImplicitConversion(expr_type, init.type_, bc)", 386,
                                   "Could not perform implicit conversion from '" + TypeName(expr_type) + "' to '" +
                                       TypeName(init.type_) + "' in declaration of local variable \"" +
                                       std::string(init.name_) + "\".");
        }
    }
}

void STIf::Compile() {
    GuardNativeStack(this);
    STContext& ctx = Ctx();
    CCodeBuffer& code = ctx.Code();
    EmitCondition(this, cond_.get(), "The condition expression of if-statement must be non-void.", 1712, "if-statement",
                  1715);
    // Layout: condition, jnt_pop to end, body, end. The body gets its own scope, so locals
    // declared in it end with it.
    std::int32_t end = code.NewLabel();
    code.EmitOp(Op::jnt_pop);
    code.EmitLabelRef(end);
    ctx.EnterScope();
    CompileBody(body_.get());
    ctx.LeaveScope();
    code.PlaceLabel(end);
}

void STIfThenElse::Compile() {
    GuardNativeStack(this);
    STContext& ctx = Ctx();
    CCodeBuffer& code = ctx.Code();
    EmitCondition(this, cond_.get(), "The condition expression of 'if-then-else' statement must be non-void.", 1761,
                  "if-then-else statement", 1764);
    // Layout: condition, jnt_pop to else, then branch, jmp to end, else label, else branch, end.
    // The jmp keeps the then branch from running on into the else branch.
    std::int32_t elseLabel = code.NewLabel();
    std::int32_t end = code.NewLabel();
    code.EmitOp(Op::jnt_pop);
    code.EmitLabelRef(elseLabel);
    ctx.EnterScope();
    CompileBody(then_.get());
    ctx.LeaveScope();
    code.EmitOp(Op::jmp);
    code.EmitLabelRef(end);
    code.PlaceLabel(elseLabel);
    ctx.EnterScope();
    CompileBody(else_.get());
    ctx.LeaveScope();
    code.PlaceLabel(end);
}

namespace {

// The body of a loop in its own scope, with its level on the loop-level stack.
void CompileLoopBody(STContext& ctx, STNode* body) {
    ctx.EnterScope();
    // The loop level is pushed inside the body's scope. Break and continue pop locals down to this
    // level before they jump.
    ctx.PushLoopLevel();
    CompileBody(body);
    ctx.PopLoopLevel();
    ctx.LeaveScope();
}

}  // namespace

void STWhileLoop::Compile() {
    GuardNativeStack(this);
    STContext& ctx = Ctx();
    CCodeBuffer& code = ctx.Code();
    // Layout: jmp to cond, body label, body, cond label, condition, jt_pop to body, end. The first
    // jump tests the condition before the first pass. After that, each pass ends in a single
    // conditional jump.
    std::int32_t body = code.NewLabel(), cond = code.NewLabel(), end = code.NewLabel();
    // PushLoop takes the break target first and the continue target second, so continue re-tests
    // the condition and break leaves the loop.
    ctx.PushLoop(end, cond);
    code.EmitOp(Op::jmp);
    code.EmitLabelRef(cond);
    code.PlaceLabel(body);
    CompileLoopBody(ctx, body_.get());
    code.PlaceLabel(cond);
    EmitCondition(this, cond_.get(), nullptr, 0, "while-loop", 1916);
    code.EmitOp(Op::jt_pop);
    code.EmitLabelRef(body);
    code.PlaceLabel(end);
    ctx.PopLoop();
}

void STDoWhileLoop::Compile() {
    GuardNativeStack(this);
    STContext& ctx = Ctx();
    CCodeBuffer& code = ctx.Code();
    // Layout: body label, body, cond label, condition, jt_pop to body, end. There is no initial
    // jump, so the body always runs at least once.
    std::int32_t body = code.NewLabel(), end = code.NewLabel(), cond = code.NewLabel();
    ctx.PushLoop(end, cond);
    code.PlaceLabel(body);
    CompileLoopBody(ctx, body_.get());
    code.PlaceLabel(cond);
    EmitCondition(this, cond_.get(), "The condition expression in 'do-while' statement must be non-void.", 1960,
                  "do-while-loop", 1979);
    code.EmitOp(Op::jt_pop);
    code.EmitLabelRef(body);
    code.PlaceLabel(end);
    ctx.PopLoop();
}

void STForLoop::Compile() {
    GuardNativeStack(this);
    STContext& ctx = Ctx();
    CCodeBuffer& code = ctx.Code();
    // init_ is compiled once, before the loop code. No scope is entered around the for statement
    // here, so a local declared by init_ goes into the current scope.
    init_->Compile();
    std::int32_t body = code.NewLabel(), cond = code.NewLabel(), end = code.NewLabel(), step = code.NewLabel();
    // Continue targets step rather than cond, so the step runs before the condition is tested
    // again.
    ctx.PushLoop(end, step);
    // Layout: init, jmp to cond, body label, body, step label, step, cond label, condition, jt_pop
    // to body, end.
    code.EmitOp(Op::jmp);
    code.EmitLabelRef(cond);
    code.PlaceLabel(body);
    CompileLoopBody(ctx, body_.get());
    code.PlaceLabel(step);
    step_->Compile();
    code.PlaceLabel(cond);
    EmitCondition(this, cond_.get(), nullptr, 0, "for-loop", 1850);
    code.EmitOp(Op::jt_pop);
    code.EmitLabelRef(body);
    code.PlaceLabel(end);
    ctx.PopLoop();
}

void STReturn::Compile() {
    STContext& ctx = Ctx();
    CCodeBuffer& code = ctx.Code();
    STFunctionDefinition* def = ctx.CurrentDefinition();
    CType* return_type = def->returnType_;
    if (expr_) {
        STExpr* expr = expr_.get();
        expr->DetermineType();
        // A void function offers no default type to its expression.
        if (return_type != CTypes::Void) SetDefaultType(expr, return_type);
        CType* expr_type = expr->TypeOf();
        // A reference return binds like a reference local: the same MakeReference call and the
        // same exact-type-or-base-type check, with no conversion.
        if (IsReference(return_type)) {
            ctx.MakeReference(expr);
            expr_type = ReferenceSourceType(expr);
            if (!(expr_type == return_type || expr_type == GetBaseType(return_type)))
                CompileCheckFailed(this, "expr_type == return_type || expr_type == GetBaseType(return_type)", 2044,
                                   "Could not perform implicit conversion from '" + TypeName(expr_type) + "' to '" +
                                       TypeName(return_type) + "' in return from function \"" +
                                       std::string(def->name_) + "\".");
            expr->Emit();
        } else {
            expr->Emit();
            if (!ctx.ImplicitConversion(expr_type, return_type))
                CompileCheckFailed(this, "Ctx().ImplicitConversion(expr_type, return_type, bc)", 2051,
                                   "Could not perform implicit conversion from '" + TypeName(expr_type) + "' to '" +
                                       TypeName(return_type) + "' in return from function \"" +
                                       std::string(def->name_) + "\".");
        }
        // A reference result is checked as it leaves: one to the function's own locals or parameters
        // would point into stack slots that later calls reuse (return offsets, frame pointers).
        if (IsReference(return_type))
            code.Emit(Op::store_ref_a, static_cast<std::int32_t>(def->params_.size()));
        else if (return_type != CTypes::Void)
            code.EmitOp(Op::store_a);
    } else if (return_type != CTypes::Void) {
        // A bare return is accepted only in a void function, where it emits just the local pops
        // and the jump.
        CompileCheckFailed(this, "return_type == CTypes::Void", 2030,
                           "Return value convertible to '" + TypeName(return_type) +
                               "' must be provided in function \"" + std::string(def->name_) + "\".");
    }
    // All of the function's locals are popped (down to level 0) before the jump to returnLabel_.
    // The result was saved first by store_a or store_ref_a, and STFunction::Emit reloads it with
    // load_a after the call.
    ctx.PopLocalsDownTo(0);
    code.EmitOp(Op::jmp);
    code.EmitLabelRef(def->returnLabel_);
}

void STBreak::Compile() {
    STContext& ctx = Ctx();
    // Break outside any loop fails here, before any code is emitted.
    if (ctx.BreakLabelStackEmpty())
        CompileCheckFailed(this, "!Ctx().BreakLabelStackEmpty()", 2085,
                           "No break label defined at this point in program.");
    // Only the locals declared inside the innermost loop are popped, so the locals around the loop
    // are still there at its end label.
    ctx.PopLocalsDownTo(ctx.InnermostLoopLevel());
    ctx.Code().EmitOp(Op::jmp);
    ctx.Code().EmitLabelRef(ctx.BreakLabel());
}

void STContinue::Compile() {
    STContext& ctx = Ctx();
    if (ctx.ContinueLabelStackEmpty())
        CompileCheckFailed(this, "!Ctx().ContinueLabelStackEmpty()", 2098,
                           "No continue label defined at this point in program.");
    // Continue pops to the same loop level as break, then jumps to the loop's continue target:
    // cond for while and do-while, step for for.
    ctx.PopLocalsDownTo(ctx.InnermostLoopLevel());
    ctx.Code().EmitOp(Op::jmp);
    ctx.Code().EmitLabelRef(ctx.ContinueLabel());
}

// ---- expressions -------------------------------------------------------------------------------

void STBoolean::Emit() {
    // A discarded literal emits nothing. It sets nothingEmitted_ so that STExpr::Compile does not
    // pop a value that was never pushed. The other literals below follow the same pattern.
    if (discard_) {
        nothingEmitted_ = true;
        return;
    }
    // Booleans use the operand-less one and zero opcodes.
    Ctx().Code().EmitOp(value_ ? Op::one : Op::zero);
}

void STInteger::Emit() {
    if (discard_) {
        nothingEmitted_ = true;
        return;
    }
    Ctx().Code().Emit(Op::pushint, value_);
}

void STFloat::Emit() {
    if (discard_) {
        nothingEmitted_ = true;
        return;
    }
    Ctx().Code().EmitOp(Op::pushfloat);
    Ctx().Code().EmitFloat(value_);
}

void STString::Emit() {
    if (discard_) {
        nothingEmitted_ = true;
        return;
    }
    // The text is added to the context's string table, and the index that comes back is the
    // operand.
    Ctx().Code().Emit(Op::pushstring, Ctx().AddString(text_, this));
}

void STNullObject::Emit() {
    if (discard_) {
        nothingEmitted_ = true;
        return;
    }
    // The null object is pushed as zero.
    Ctx().Code().EmitOp(Op::zero);
}

void STVar::Emit() {
    CCodeBuffer& code = Ctx().Code();
    // A reference load is emitted only when asRef_ is set and declared_ is not already a reference
    // type; otherwise the plain load is used.
    bool ref = asRef_ && !IsReference(declared_);
    // Globals and locals have separate opcodes, both indexed by index_.
    if (location_ == STContext::VarLoc::vlGlobal)
        code.Emit(ref ? Op::gload_ref : Op::gload, index_);
    else
        code.Emit(ref ? Op::load_ref : Op::load, index_);
}

void STFunction::Emit() {
    GuardNativeStack(this);
    STContext& ctx = Ctx();
    CCodeBuffer& code = ctx.Code();
    const CScriptFunction* pFunDecl = function_;
    std::int32_t index = refIndex_;
    // A negative refIndex_ means the called function was not found.
    if (index < 0)
        CompileCheckFailed(this, "index >= 0", 834, "Could not locate function \"" + std::string(name_) + "\"");
    int n = args_->Size();
    if (n != static_cast<int>(pFunDecl->params.size()))
        CompileCheckFailed(this, "args_->Size() == pFunDecl->GetParamsCount()", 838,
                           "The number of arguments to \"" + std::string(name_) + "\" doesn't match its definition.");
    // Arguments are pushed from last to first, so the first argument is on top at the call.
    // Example: f(a, b) emits b, then a, then call.
    for (int k = n - 1; k >= 0; --k) {
        STExpr* arg = static_cast<STExpr*>(args_->At(k));
        CType* par_type = pFunDecl->params[static_cast<size_t>(k)].type;
        SetDefaultType(arg, par_type);
        CType* expr_type = arg->TypeOf();
        if (expr_type == CTypes::Void)
            CompileCheckFailed(
                this, "expr_type != CTypes::Void", 850,
                "Argument no. " + Num(k + 1) + "to function \"" + std::string(name_) + "\" is of type 'void'.");
        if (IsReference(par_type)) {
            ctx.MakeReference(arg);
            expr_type = ReferenceSourceType(arg);
        }
        std::string conversion = "Could not perform implicit conversion from '" + TypeName(expr_type) + "' to '" +
                                 TypeName(par_type) + "' in the function call of \"" + std::string(name_) +
                                 "\" (arg. " + Num(k + 1) + ").";
        if (IsReference(par_type)) {
            if (!(expr_type == par_type || expr_type == GetBaseType(par_type)))
                CompileCheckFailed(this, "expr_type == par_type || expr_type == GetBaseType(par_type)", 856,
                                   conversion);
            arg->Emit();
        } else {
            arg->Emit();
            if (!ctx.ImplicitConversion(expr_type, par_type))
                CompileCheckFailed(this, "Ctx().ImplicitConversion(expr_type, par_type, bc)", 863, conversion);
        }
    }
    // The caller pops its own arguments: pop for one, popn n for more, nothing for none. A
    // non-void result is fetched with load_a only after the arguments are gone.
    code.Emit(Op::call, index);
    if (n == 1)
        code.EmitOp(Op::pop);
    else if (n > 1)
        code.Emit(Op::popn, n);
    if (pFunDecl->returnType != CTypes::Void) code.EmitOp(Op::load_a);
}

void STObjMethod::Emit() {
    GuardNativeStack(this);
    STContext& ctx = Ctx();
    CCodeBuffer& code = ctx.Code();
    // The base type's name is used for method lookup and messages, so a reference to an object
    // names the same class as the object.
    CType* obj_type = GetBaseType(object_->TypeOf());
    const std::string& className = obj_type->name;
    int n = args_->Size();
    // A method with an ellipsis accepts any argument count; any other method needs exactly its
    // parameter count.
    bool variadic = fun_decl_ && fun_decl_->hasEllipsis;
    if (!(fun_decl_ && (variadic || static_cast<int>(fun_decl_->params.size()) == n)))
        CompileCheckFailed(
            this, "fun_decl_ && (fun_decl_->HasEllipsis() || fun_decl_->GetParamsCount() == args_->Size())", 637,
            "Supplied " + Num(n) + " arguments to method \"" + className + "::" + std::string(name_) +
                "\", should be " + Num(fun_decl_ ? static_cast<std::int64_t>(fun_decl_->params.size()) : 0) + ".");
    // The argument count of a variable-argument call is one signed byte of the code.
    if (variadic && n > kMaxVariadicArguments)
        CompileError(this, "Supplied " + Num(n) + " arguments to method \"" + className + "::" + std::string(name_) +
                               "\", at most " + Num(kMaxVariadicArguments) + " are allowed.");
    // Method arguments are pushed from first to last, unlike STFunction's order. The object is
    // pushed after all of them.
    for (int k = 0; k < n; ++k) {
        STExpr* arg = static_cast<STExpr*>(args_->At(k));
        CType* arg_type = arg->TypeOf();
        if (arg_type == nullptr)
            CompileCheckFailed(this, "arg_type != 0", 648,
                               "The type system could not determine the type of argument #" + Num(k + 1) +
                                   " in method call of \"" + className + "::" + std::string(name_) + "\".");
        // A void argument pushes nothing, while the call counts a slot for it.
        if (arg_type == CTypes::Void)
            CompileError(this, "Argument #" + Num(k + 1) + " in method call of \"" + className +
                                   "::" + std::string(name_) + "\" is of type 'void'.");
        arg->Emit();
        // A property value given to a variable-argument call would be two slots where the call counts
        // one: it is passed as its value.
        if (variadic && arg_type->kind == tkPropRef) ctx.DereferenceIfReference(arg_type);
        // Only fixed-parameter calls convert arguments. A variable-argument call passes each value
        // as it is and describes its type in the code instead.
        if (!variadic) {
            CType* par_type = fun_decl_->params[static_cast<size_t>(k)].type;
            if (!ctx.ImplicitConversion(arg_type, par_type))
                CompileCheckFailed(this, "Ctx().ImplicitConversion(arg_type, par_type, bc)", 659,
                                   "Could not perform implicit conversion from '" + TypeName(arg_type) + "' to '" +
                                       TypeName(par_type) + "' in parameter #" + Num(k + 1) + " of method call \"" +
                                       className + "::" + std::string(name_) + "\".");
        }
    }
    // The object comes last on the stack and is dereferenced if it is a reference.
    object_->Emit();
    ctx.DereferenceIfReference(object_->TypeOf());
    if (!variadic) {
        // The ecall operand is the script's index for the method reference made from the class
        // name and method name.
        code.Emit(Op::ecall, ctx.Script()->AddMethodRef(className, name_));
    } else {
        // dcall operands: the name's string index, the result type as an address, a one-byte count
        // n, then n argument types. Property-reference types are written as their base types,
        // which matches the dereference made after emission. Example with 8-byte addresses and two
        // arguments: 1 + 4 + 8 + 1 + 2×8 = 30 bytes including the opcode.
        code.Emit(Op::dcall, ctx.AddString(name_, this));
        code.EmitType(TypeOf());
        code.EmitByte(static_cast<std::uint8_t>(n));
        for (int k = 0; k < n; ++k) {
            CType* type = static_cast<STExpr*>(args_->At(k))->TypeOf();
            code.EmitType(type && type->kind == tkPropRef ? GetBaseType(type) : type);
        }
    }
}

void STObjProp::Emit() {
    GuardNativeStack(this);
    STContext& ctx = Ctx();
    // The object is pushed and dereferenced before the host-class check.
    object_->Emit();
    ctx.DereferenceIfReference(object_->TypeOf());
    CType* obj_type = GetBaseType(object_->TypeOf());
    if (!IsHostClass(obj_type))
        throw CScriptInternalError("Accessing properties of 'object' variables is not supported for the moment.");
    // asRef_ selects eload_ref over eload. The operand is the script's index for the property
    // reference made from the class name and property name.
    ctx.Code().Emit(asRef_ ? Op::eload_ref : Op::eload, ctx.Script()->AddPropertyRef(obj_type->name, name_));
}

void STArraySubscript::Emit() {
    GuardNativeStack(this);
    STContext& ctx = Ctx();
    // The container is pushed and dereferenced first, then the index, which is converted to int.
    // cload or cload_ref then reads the element.
    left_->Emit();
    ctx.DereferenceIfReference(left_->TypeOf());
    right_->Emit();
    CType* index_type = right_->TypeOf();
    if (!ctx.ImplicitConversion(index_type, CTypes::Integer))
        CompileCheckFailed(
            this, "Ctx().ImplicitConversion(index_type, CTypes::Integer, bc)", 1093,
            "Could not perform implicit conversion of '" + TypeName(index_type) + "' to 'int' in an array subscript.");
    ctx.Code().EmitOp(asRef_ ? Op::cload_ref : Op::cload);
}

void STAssignment::Emit() {
    GuardNativeStack(this);
    STContext& ctx = Ctx();
    // The left side's type is offered to the right before either is emitted. The left is made a
    // reference, so the store receives the target beneath the value.
    SetDefaultType(right_.get(), left_->TypeOf());
    ctx.MakeReference(left_.get());
    left_->Emit();
    right_->Emit();
    CType* src_type = right_->TypeOf();
    CType* dst_type = left_->TypeOf();
    // The conversion targets the base type, so assigning through an int& converts the right side
    // to int.
    if (!ctx.ImplicitConversion(src_type, GetBaseType(dst_type)))
        CompileCheckFailed(this, "Ctx().ImplicitConversion(src_type, GetBaseType(dst_type), bc)", 966,
                           "Could not perform implicit conversion from '" + TypeName(src_type) + "' to '" +
                               TypeName(dst_type) + "' in assignment.");
    CType* ref = left_->TypeOfRef();
    // A property target, which is two slots, is stored with prstore; any other target is stored
    // with rstore.
    ctx.Code().EmitOp(ref && ref->kind == tkPropRef ? Op::prstore : Op::rstore);
}

void STArithAssignment::Emit() {
    GuardNativeStack(this);
    static const Op kIntOps[] = {Op::radd, Op::rsub, Op::rmul, Op::rdiv, Op::rmod, Op::rpow,
                                 Op::ror,  Op::rxor, Op::rand, Op::rshl, Op::rshr};
    // op_ indexes both tables in the same order, and kFloatOps holds only the first six operators
    // of kIntOps.
    static const Op kFloatOps[] = {Op::rfadd, Op::rfsub, Op::rfmul, Op::rfdiv, Op::rfmod, Op::rfpow};
    STContext& ctx = Ctx();
    ctx.MakeReference(left_.get());
    left_->Emit();
    right_->Emit();
    CType* t1 = GetBaseType(left_->TypeOf());
    if (!ctx.ImplicitConversion(right_->TypeOf(), t1))
        CompileCheckFailed(
            this, "Ctx().ImplicitConversion(right_->TypeOf(), t1, bc)", 1011,
            "Could not perform conversion from '" + TypeName(right_->TypeOf()) + "' to '" + TypeName(t1) + "'.");
    // The left side's base type picks between the float and integer tables; the right side has
    // already been converted to that type.
    ctx.Code().EmitOp(t1 == CTypes::Float ? kFloatOps[op_] : kIntOps[op_]);
}

void STIncDec::Emit() {
    GuardNativeStack(this);
    expr_->Emit();
    // postfix_ and decrement_ choose among the four read-modify-write opcodes.
    Op op = postfix_ ? (decrement_ ? Op::rpostdec : Op::rpostinc) : (decrement_ ? Op::rdec : Op::rinc);
    Ctx().Code().EmitOp(op);
}

void STUnarySign::Emit() {
    GuardNativeStack(this);
    expr_->Emit();
    Ctx().DereferenceIfReference(expr_->TypeOf());
    // Only sign_ 1 emits a negation; any other sign leaves the operand's value as it is.
    if (sign_ == 1) Ctx().Code().EmitOp(TypeOf() == CTypes::Float ? Op::fneg : Op::neg);
}

void STLogicalNot::Emit() {
    GuardNativeStack(this);
    STContext& ctx = Ctx();
    expr_->Emit();
    ctx.DereferenceIfReference(expr_->TypeOf());
    // The operand is converted to bool from its dereferenced base type, and lognot then applies to
    // the converted value.
    if (!ctx.EmitConversionToBoolWeak(GetBaseType(expr_->TypeOf())))
        CompileCheckFailed(this, "Ctx().EmitConversionToBoolWeak(expr_->TypeOf())", 1478,
                           "Could not perform implicit conversion from '" + TypeName(expr_->TypeOf()) +
                               "' to 'bool' in operand to logical-not operator.");
    ctx.Code().EmitOp(Op::lognot);
}

namespace {

// Both operands, each dereferenced and widened to float when the common type is float.
CType* EmitOperands(STContext& ctx, STExpr* left, STExpr* right) {
    CType* l = GetBaseType(left->TypeOf());
    CType* r = GetBaseType(right->TypeOf());
    std::int32_t lc = l && l->kind == tkBasic ? static_cast<CTypeBasic*>(l)->basicCode : bcNone;
    std::int32_t rc = r && r->kind == tkBasic ? static_cast<CTypeBasic*>(r)->basicCode : bcNone;
    CType* common = nullptr;
    // The common type is the operand with the larger basicCode. If either side is not a basic
    // type, common stays null. Example: int + float picks float when float's code is the larger,
    // and itof is then emitted right after the int value.
    if (lc != bcNone && rc != bcNone) common = lc >= rc ? l : r;
    bool toFloat = common == CTypes::Float;
    left->Emit();
    ctx.DereferenceIfReference(left->TypeOf());
    // Each itof follows its own operand immediately, so it converts the value on top before the
    // next operand is pushed.
    if (toFloat && (lc == bcBool || lc == bcInt)) ctx.Code().EmitOp(Op::itof);
    right->Emit();
    ctx.DereferenceIfReference(right->TypeOf());
    if (toFloat && (rc == bcBool || rc == bcInt)) ctx.Code().EmitOp(Op::itof);
    return common;
}

}  // namespace

void STBinaryArithOp::Emit() {
    GuardNativeStack(this);
    static const Op kIntOps[] = {Op::add, Op::sub,  Op::mul,  Op::div, Op::mod, Op::pow,
                                 Op::or_, Op::xor_, Op::and_, Op::shl, Op::shr};
    static const Op kFloatOps[] = {Op::fadd, Op::fsub, Op::fmul, Op::fdiv, Op::fmod, Op::fpow};
    STContext& ctx = Ctx();
    // A null common type (an operand that is not basic) gives string_cat.
    CType* common = EmitOperands(ctx, left_.get(), right_.get());
    if (common == CTypes::Float)
        ctx.Code().EmitOp(kFloatOps[op_]);
    else if (common)
        ctx.Code().EmitOp(kIntOps[op_]);
    else
        ctx.Code().EmitOp(Op::string_cat);
}

void STBinaryCompOp::Emit() {
    GuardNativeStack(this);
    static const Op kIntOps[] = {Op::lt, Op::gt, Op::leq, Op::geq, Op::eq, Op::neq};
    static const Op kFloatOps[] = {Op::f_lt, Op::f_gt, Op::f_leq, Op::f_geq, Op::f_eq, Op::f_neq};
    STContext& ctx = Ctx();
    CCodeBuffer& code = ctx.Code();
    CType* common = EmitOperands(ctx, left_.get(), right_.get());
    CType* l = GetBaseType(left_->TypeOf());
    CType* r = GetBaseType(right_->TypeOf());
    // Basic non-object types compare numerically. Two strings are compared with strcmp, and the
    // result is tested against zero with the same integer operator. Example: a < b on strings
    // emits strcmp, zero, lt. Anything else compares only for equality.
    if (common && common->kind == tkBasic && static_cast<CTypeBasic*>(common)->basicCode != bcObject) {
        code.EmitOp(common == CTypes::Float ? kFloatOps[op_] : kIntOps[op_]);
    } else if (l == CTypes::String && r == CTypes::String) {
        code.EmitOp(Op::strcmp);
        code.EmitOp(Op::zero);
        code.EmitOp(kIntOps[op_]);
    } else {
        // Index 4 of the tables is eq, so op_ 4 gives eq and every other op_ gives neq.
        code.EmitOp(op_ == 4 ? Op::eq : Op::neq);
    }
}

// Short-circuit logic: the left value stays on the stack as the result when the jump skips the right
// operand; otherwise it is popped and the right operand's value becomes the result.
static void EmitShortCircuit(STBinaryOp* node, STContext& ctx, Op skipRight, const char* opName, int leftCheckLine,
                             int rightCheckLine) {
    GuardNativeStack(node);
    CCodeBuffer& code = ctx.Code();
    // The end label is created first so that the skip jump emitted after the left operand can
    // refer to it.
    std::int32_t end = code.NewLabel();
    node->left_->Emit();
    CType* tl = node->left_->TypeOf();
    if (!ctx.ImplicitConversion(tl, CTypes::Boolean))
        CompileCheckFailed(node, "Ctx().ImplicitConversion(tl, CTypes::Boolean, bc)", leftCheckLine,
                           "Could not perform implicit conversion from '" + TypeName(tl) +
                               "' to 'bool' in left operand to " + opName + ".");
    // Example: in a || b with a true, jt jumps to end with a's value still on the stack. With a
    // false, the pop removes it and b's value takes its place.
    code.EmitOp(skipRight);
    code.EmitLabelRef(end);
    code.EmitOp(Op::pop);
    node->right_->Emit();
    CType* tr = node->right_->TypeOf();
    if (!ctx.ImplicitConversion(tr, CTypes::Boolean))
        CompileCheckFailed(node, "Ctx().ImplicitConversion(tr, CTypes::Boolean, bc)", rightCheckLine,
                           "Could not perform implicit conversion from '" + TypeName(tr) +
                               "' to 'bool' in right operand to " + opName + ".");
    code.PlaceLabel(end);
}

// Or skips its right side when the left is true.
void STLogicalOr::Emit() { EmitShortCircuit(this, Ctx(), Op::jt, "logical-or", 1514, 1526); }

// And skips its right side when the left is false.
void STLogicalAnd::Emit() { EmitShortCircuit(this, Ctx(), Op::jnt, "logical-and", 1560, 1572); }

void STConditionalOp::Emit() {
    GuardNativeStack(this);
    STContext& ctx = Ctx();
    CCodeBuffer& code = ctx.Code();
    cond_->DetermineType();
    // The condition is handled as in EmitCondition: typed, offered int, checked for void, then
    // converted to bool.
    SetDefaultType(cond_.get(), CTypes::Integer);
    CType* cond_type = cond_->TypeOf();
    if (cond_type == CTypes::Void)
        CompileCheckFailed(this, "cond_type != CTypes::Void", 1611,
                           "The condition expression of '?:' must be non-'void'.");
    cond_->Emit();
    if (!ctx.EmitConversionToBoolWeak(cond_type))
        CompileCheckFailed(this, "Ctx().EmitConversionToBoolWeak(cond_type)", 1615,
                           "Could not perform implicit conversion from '" + TypeName(cond_type) +
                               "' to 'bool' in condition expression of '?:' operator.");
    // Layout: condition, jnt_pop to else, then value, jmp to end, else label, else value, end.
    // Each branch dereferences its value, so either path leaves a plain value at end.
    std::int32_t elseLabel = code.NewLabel(), end = code.NewLabel();
    code.EmitOp(Op::jnt_pop);
    code.EmitLabelRef(elseLabel);
    then_->Emit();
    ctx.DereferenceIfReference(then_->TypeOf());
    code.EmitOp(Op::jmp);
    code.EmitLabelRef(end);
    code.PlaceLabel(elseLabel);
    else_->Emit();
    ctx.DereferenceIfReference(else_->TypeOf());
    code.PlaceLabel(end);
}

void STCast::Emit() {
    GuardNativeStack(this);
    expr_->Emit();
    // The conversion code follows the operand; a conversion that ExplicitConversion cannot make
    // fails compilation.
    if (!Ctx().ExplicitConversion(expr_->TypeOf(), cast_type_))
        CompileCheckFailed(this, "Ctx().ExplicitConversion(expr_->TypeOf(), cast_type_, bc)", 1398,
                           "Could not perform explicit conversion from '" + TypeName(expr_->TypeOf()) + "' to '" +
                               TypeName(cast_type_) + "'.");
}

}  // namespace ossel
