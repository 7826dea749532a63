// Hand assembly of compiled scripts through the code-buffer API, for tests that run bytecode without
// the compiler.
#pragma once

#include <string>
#include <vector>

#include "ossel/CodeBuffer.h"
#include "ossel/ObjectInterface.h"
#include "ossel/Opcodes.h"
#include "ossel/Script.h"
#include "ossel/StringObject.h"
#include "ossel/Types.h"
#include "ossel/VirtualMachine.h"

namespace ossel::test {

inline void EnsureBasicTypes() {
    if (!CTypes::Void) CreateBasicTypes();
}

// Empties the literal table at the end of a test, so the leak checker sees no literal objects.
struct LiteralTableCleaner {
    ~LiteralTableCleaner() { ClearStringLiteralTable(); }
};

class ScriptBuilder {
public:
    ScriptBuilder(CVirtualMachine& vm, std::string name) : vm_(vm), script_(new CScript()) {
        script_->SetName(std::move(name));
    }
    ~ScriptBuilder() { delete script_; }

    CCodeBuffer& Code() { return script_->code->code; }
    CScript* Script() { return script_; }

    // Starts a function at the current code position.
    CScriptFunction* Function(const std::string& name, CType* returnType, std::vector<CType*> params = {}) {
        CScriptFunction* f = script_->AddFunction(name, returnType);
        for (std::size_t i = 0; i < params.size(); ++i)
            f->params.push_back({params[i], std::string("p").append(std::to_string(i))});
        f->codeOffset = Code().Len();
        return f;
    }

    // A reference to a function called by name: own functions are resolved by Finish, others by
    // AttachBase.
    std::int32_t FunctionRef(const std::string& name) {
        ossel::FunctionRef ref;
        ref.nameIndex = script_->AddString(name);
        return script_->AddFunctionRef(ref);
    }

    // An own global and its reference.
    std::int32_t Global(CType* type, const std::string& name, Slot value = 0) {
        GlobalVariable* g = script_->AddGlobal(type, name, value);
        ossel::GlobalRef ref;
        ref.address = &g->value;
        ref.owner = script_;
        ref.type = type;
        ref.nameIndex = g->nameIndex;
        return script_->AddGlobalRef(ref);
    }

    // A reference to a global of a base script.
    std::int32_t ExternalGlobal(CType* type, const std::string& name) {
        ossel::GlobalRef ref;
        ref.type = type;
        ref.nameIndex = script_->AddString(name);
        return script_->AddGlobalRef(ref);
    }

    void Op(ossel::Op op) { Code().EmitOp(op); }
    void Op(ossel::Op op, std::int32_t operand) { Code().Emit(op, operand); }
    void Float(float value) {
        Code().EmitOp(Op::pushfloat);
        Code().EmitFloat(value);
    }
    // Marks the code emitted since `from` as source line `line`, as the code generator records a
    // statement: offsets from+1 to the end, which are the offsets run-time messages use (the byte after
    // an instruction's operands).
    void Line(std::int32_t line, std::int32_t from) {
        script_->lineTable.push_back(LineRange{line, line, from + 1, Code().Len()});
    }

    // Resolves labels and own function references, and announces the script to the machine.
    CScript* Finish() {
        Code().ResolveLabels();
        for (ossel::FunctionRef& ref : script_->functionRefs) {
            if (ref.owner) continue;
            if (const CScriptFunction* f = script_->FindFunction(script_->GetStringConstant(ref.nameIndex))) {
                ref.owner = script_;
                ref.codeOffset = f->codeOffset;
                ref.function = f;
            }
        }
        script_->listener = &vm_;
        vm_.OnScriptCreated(script_);
        CScript* done = script_;
        script_ = nullptr;
        return done;
    }

private:
    CVirtualMachine& vm_;
    CScript* script_;
};

}  // namespace ossel::test

namespace ossel::test {

// A native method for tests: fixed parameter types, calls a plain function on the argument slots.
class TestMethod : public interface_method {
public:
    using Fn = Slot (*)(CObjectInterface* self, const Slot* args);
    TestMethod(const char* name, CType* returnType, std::vector<CType*> params, Fn fn)
        : interface_method(name, returnType), params_(std::move(params)), fn_(fn) {}
    const std::vector<CType*>* GetParamTypes() const override { return &params_; }
    void Call(CVirtualMachine*, CObjectInterface* object, intptr_t* result, int count, const intptr_t* args,
              CType* const*) const override {
        lastCount = count;
        Slot value = fn_(object, args);
        if (GetReturnType() != CTypes::Void) *result = value;
    }
    mutable int lastCount = -1;

private:
    std::vector<CType*> params_;
    Fn fn_;
};

// A native object exposing a fixed set of methods by name.
class TestObject : public CObjectInterface {
public:
    std::vector<interface_method*> methods;
    interface_method* FindMethod(const char* name) override {
        for (interface_method* m : methods) {
            if (std::string(m->GetName()) == name) return m;
        }
        return nullptr;
    }
    int value = 0;
};

}  // namespace ossel::test
