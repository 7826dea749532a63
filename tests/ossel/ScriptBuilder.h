// Hand assembly of compiled scripts through the code-buffer API, for tests that run bytecode without
// the compiler.
#pragma once

#include <string>
#include <vector>

#include "ossel/CodeBuffer.h"
#include "ossel/Opcodes.h"
#include "ossel/Script.h"
#include "ossel/Types.h"
#include "ossel/VirtualMachine.h"

namespace ossel::test {

inline void EnsureBasicTypes() {
  if (!CTypes::Void) CreateBasicTypes();
}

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
    for (std::size_t i = 0; i < params.size(); ++i) f->params.push_back({params[i], "p" + std::to_string(i)});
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
  // Marks the bytes emitted since `from` as source line `line`.
  void Line(std::int32_t line, std::int32_t from) {
    script_->lineTable.push_back(LineRange{line, line, from, Code().Len() - 1});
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
