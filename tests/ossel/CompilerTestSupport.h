// Helpers of the compiler tests: the basic types, two small host classes known to the compiler only
// (CTestBase and CTestObj, which derives from it), and compile-and-report wrappers.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "BindingFixture.h"
#include "ossel/CPPExports.h"
#include "ossel/Compiler.h"
#include "ossel/Exceptions.h"
#include "ossel/Script.h"
#include "ossel/Semantic.h"
#include "ossel/StringObject.h"
#include "ossel/Types.h"
#include "support/ScriptMachine.h"

namespace ossel::test {

using skerrow::test::ScriptPtr;

// String literals live in one global table for the life of the program; the tests empty it at the
// end so that the leak check sees only what the compiler itself failed to free.
class LiteralTableCleanup : public ::testing::Environment {
public:
    void TearDown() override { ClearStringLiteralTable(); }
};
inline ::testing::Environment* const kLiteralTableCleanup =
    ::testing::AddGlobalTestEnvironment(new LiteralTableCleanup);

// The class header table of the compile-only tests:
//   CTestBase: int baseValue; int BaseMethod()
//   CTestObj : CTestBase; int n; float f; CTestObj next; int Get(); int Add(int, int); void Touch();
//              void Log(...)
inline CPPExports& TestExports() {
    static CPPExports* exports = [] {
        bindtest::EnsureRegistered();
        CType* base = FindType("CTestBase");
        if (!base) base = RegisterType(new CTypeObject("CTestBase"));
        CType* obj = FindType("CTestObj");
        if (!obj) obj = RegisterType(new CTypeObject("CTestObj"));
        auto* table = new CPPExports();
        table->AddClass("string", new CClassHeader());
        auto* baseHeader = new CClassHeader();
        baseHeader->AddProperty(CTypes::Integer, "baseValue");
        baseHeader->AddMethod(CTypes::Integer, "BaseMethod");
        table->AddClass("CTestBase", baseHeader);
        auto* objHeader = new CClassHeader();
        objHeader->AddProperty(CTypes::Integer, "n");
        objHeader->AddProperty(CTypes::Float, "f");
        objHeader->AddProperty(obj, "next");
        objHeader->AddMethod(CTypes::Integer, "Get");
        CScriptFunction* add = objHeader->AddMethod(CTypes::Integer, "Add");
        add->params.push_back({CTypes::Integer, ""});
        add->params.push_back({CTypes::Integer, ""});
        objHeader->AddMethod(CTypes::Void, "Touch");
        objHeader->AddMethod(CTypes::Void, "Log")->hasEllipsis = 1;
        table->AddClass("CTestObj", objHeader);
        table->AddDerivation(2, 1);
        return table;
    }();
    return *exports;
}

// Compiles without linking: only the compiler's own work.
inline ScriptPtr CompileOnly(std::string_view source, const std::string& name = "test.sc") {
    ScriptPtr script(new CScript());
    STContext context(script.get(), &TestExports(), {});
    CompileProgram(name, context, source);
    return script;
}

struct Outcome {
    std::string error;  // "" when the compilation succeeded, else "syntax", "compile" or "internal"
    std::string message;
    int line = -1;
    std::string what;
};

inline Outcome TryCompile(std::string_view source) {
    Outcome out;
    try {
        CompileOnly(source);
    } catch (const CSyntaxError& e) {
        out = {"syntax", e.message, e.line, e.what()};
    } catch (const CCompileError& e) {
        out = {"compile", e.message, e.line, e.what()};
    } catch (const CScriptInternalError& e) {
        out = {"internal", e.message, -1, e.what()};
    }
    return out;
}

// The message without its failure text (everything before the first blank line).
inline std::string Headline(const std::string& message) { return message.substr(0, message.find("\n\n")); }

}  // namespace ossel::test
