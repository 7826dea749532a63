// Linking scripts against registered native classes and running the linked members.
#include <gtest/gtest.h>

#include <memory>

#include "BindingFixture.h"
#include "ScriptBuilder.h"
#include "ossel/Args.h"
#include "ossel/CPPExports.h"
#include "ossel/HostCalls.h"

namespace ossel {
namespace {

using bindtest::CBindLeaf;
using test::ScriptBuilder;

// SetUp registers the binding test classes and takes the shared test machine before each test, so
// every test starts with CBindLeaf known to the linker.
class ScriptLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        bindtest::EnsureRegistered();
        vm = bindtest::TestMachine();
    }
    test::LiteralTableCleaner literals;
    CVirtualMachine* vm = nullptr;
};

// int T(CBindLeaf obj) { obj.value = 40; return obj.Add(obj.value, 2); }
std::unique_ptr<CScript> BuildLinked(CVirtualMachine& vm, const char* cls, const char* property, const char* method) {
    ScriptBuilder b(vm, "linked.sc");
    CScript* s = b.Script();
    // References are recorded by name only and nothing is checked here, so an unknown class,
    // property or method still builds and only fails at Link, which LinkErrors relies on.
    std::int32_t value = s->AddPropertyRef(cls, property);
    std::int32_t add = s->AddMethodRef(cls, method);
    b.Function("T", CTypes::Integer, {TypeObjectOf<CBindLeaf>()});
    b.Op(Op::pushsf);
    // Operands go on before the object: 40, then the parameter through load -1, then estore writes
    // 40 into obj.value.
    b.Op(Op::pushint, 40);
    b.Op(Op::load, -1);
    b.Op(Op::estore, value);
    b.Op(Op::load, -1);
    b.Op(Op::eload, value);
    b.Op(Op::pushint, 2);
    b.Op(Op::load, -1);
    // ecall runs Add on 40 (read back by eload) and 2, giving 42, which store_a keeps as the
    // function's result.
    b.Op(Op::ecall, add);
    b.Op(Op::store_a);
    b.Op(Op::popsf);
    b.Op(Op::ret);
    return std::unique_ptr<CScript>(b.Finish());
}

TEST_F(ScriptLinkTest, LinkedMembersRunOnTheObject) {
    auto script = BuildLinked(*vm, "CBindLeaf", "value", "Add");
    // Link must run before T is called; it resolves the recorded names against the registered
    // classes.
    script->Link();
    CBindLeaf leaf;
    std::int32_t result = 0;
    RInvoke<std::int32_t>(script->FindFunction("T"), script.get(), vm, &result, CArgsImpl1<CBindLeaf*>(vm, &leaf));
    // 42 is 40 + 2, and leaf.value shows that the property write reached the native object.
    EXPECT_EQ(result, 42);
    EXPECT_EQ(leaf.value, 40);
}

TEST_F(ScriptLinkTest, LinkErrors) {
    struct Case {
        const char* cls;
        const char* property;
        const char* method;
        const char* message;
    };
    // Each case breaks one of the three names, and the message names the class or the qualified
    // member that could not be found.
    const Case cases[] = {
        {"CNope", "value", "Add", "Linker couldn't locate server class 'CNope'."},
        {"CBindLeaf", "nope", "Add", "Linker couldn't locate server property 'CBindLeaf.nope'."},
        {"CBindLeaf", "value", "Nope", "Linker couldn't locate server method 'CBindLeaf.Nope'."},
    };
    for (const Case& c : cases) {
        auto script = BuildLinked(*vm, c.cls, c.property, c.method);
        try {
            script->Link();
            // ADD_FAILURE rather than FAIL so that the remaining cases still run.
            ADD_FAILURE() << "no error";
        } catch (const CScriptRuntimeError& e) {
            EXPECT_EQ(e.message, c.message);
            // Link errors carry an empty location, while a runtime error names the script file.
            EXPECT_EQ(e.location, "");
        }
    }
}

TEST_F(ScriptLinkTest, CallsByNameCheckArgumentsThroughTheBinding) {
    // int T(object o) { return o.Add(1, 2, 3); }
    ScriptBuilder b(*vm, "byname.sc");
    b.Function("T", CTypes::Integer, {CTypes::Object});
    b.Op(Op::pushsf);
    b.Op(Op::pushint, 1);
    b.Op(Op::pushint, 2);
    b.Op(Op::pushint, 3);
    b.Op(Op::load, -1);
    // A call by name is encoded as the string index of the member name, the return type, a count
    // byte and one type per argument; here it claims three integers.
    b.Code().EmitOp(Op::dcall);
    b.Code().EmitInt32(b.Script()->AddString("Add"));
    b.Code().EmitType(CTypes::Integer);
    b.Code().EmitByte(3);
    for (int i = 0; i < 3; ++i) b.Code().EmitType(CTypes::Integer);
    b.Op(Op::store_a);
    b.Op(Op::popsf);
    b.Op(Op::ret);
    std::unique_ptr<CScript> script(b.Finish());
    CBindLeaf leaf;
    try {
        // The parameter is a plain object, so the leaf is passed as a CObjectInterface pointer and
        // the argument count is only checked by the binding at run time.
        CallScriptFunction(vm, script.get(), "T", CArgsImpl1<CObjectInterface*>(vm, &leaf), true);
        FAIL() << "no error";
    } catch (const CScriptRuntimeError& e) {
        EXPECT_EQ(e.message, "Passing 3 arguments to \"Add\", should be 2.");
        EXPECT_EQ(e.location, "byname.sc");
    }
    // After the error the machine's stack is back at its base.
    EXPECT_EQ(vm->StackTop(), vm->StackBase());
}

TEST_F(ScriptLinkTest, DeclarationsDescribeGlobalsAndFunctions) {
    ScriptBuilder b(*vm, "decl.sc");
    b.Global(CTypes::Integer, "lives");
    b.Function("Init", CTypes::Void);
    b.Op(Op::ret);
    b.Function("Score", CTypes::Float, {CTypes::Integer});
    b.Op(Op::ret);
    std::unique_ptr<CScript> script(b.Finish());
    CClassHeader* header = script->GetDeclarations();
    // A second call returns the same header rather than building a new one.
    EXPECT_EQ(script->GetDeclarations(), header);
    ASSERT_EQ(header->PropertyCount(), 1);
    EXPECT_EQ(header->PropertyAt(0).name, "lives");
    ASSERT_EQ(header->MethodCount(), 2);
    // One global gives one property, and the two functions give two methods in declaration order,
    // so Score is at index 1 with its single parameter.
    EXPECT_EQ(header->MethodAt(1).name, "Score");
    EXPECT_EQ(header->MethodAt(1).params.size(), 1u);
}

}  // namespace
}  // namespace ossel
