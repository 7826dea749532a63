// Scripts written wrong in the ways level designers write them: each is refused with its compile error
// or runs to its specified result, never crashing, corrupting the machine's stack or hanging; the
// machine runs the next script afterwards. Runs against the whole class registration (CVector,
// CScriptMath, calls by name through CScriptableClassWithScript).

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "RegistryFixture.h"
#include "ScriptBuilder.h"
#include "ossel/CPPExports.h"
#include "ossel/Collector.h"
#include "ossel/Compiler.h"
#include "ossel/Exceptions.h"
#include "ossel/HostCalls.h"
#include "ossel/ScriptMath.h"
#include "ossel/ScriptVector.h"
#include "ossel/StringObject.h"
#include "support/ScriptMachine.h"

namespace {

using namespace ossel;

using skerrow::test::ScriptPtr;

class ScriptSafetyTest : public testing::Test {
protected:
    void SetUp() override {
        REQUIRE_SCRIPT_CLASSES();
        vm = regtest::Machine();
        exports.reset(BuildClassHeaderTable());
    }
    void TearDown() override {
        if (exports) DestroyClassHeaderTable(exports.get());
        if (vm) CollectGarbage(vm);
        ClearStringLiteralTable();
    }

    ScriptPtr Compile(const std::string& source, CScript* base = nullptr) {
        return ScriptPtr(CompileScript("safety.sc", source, base, vm, exports.get()));
    }

    // "" when the source compiles, else the compile error's message without its failure text, and
    // its line.
    std::pair<std::string, int> CompileError(const std::string& source) {
        try {
            Compile(source);
        } catch (const CErrorLineAndLocation& e) {
            return {e.message.substr(0, e.message.find("\n\n")), e.line};
        }
        return {"", -1};
    }

    Slot Run(CScript* script, const char* function) {
        const CScriptFunction* f = script->FindFunction(function);
        EXPECT_NE(f, nullptr) << function;
        if (!f) return 0;
        InvokeFunction(script, vm, f, NoArgs);
        return vm->ReturnValue();
    }

    std::string RunError(CScript* script, const char* function) {
        try {
            Run(script, function);
        } catch (const CScriptException& e) {
            return e.message;
        }
        return "no error";
    }

    // The machine is whole: a fresh script runs, and the stack is back at its base.
    void ExpectMachineRunsNextScript() {
        ScriptPtr next = Compile("int Next(int a) { int b = a * 2; return b + 1; }\n");
        std::int32_t result = 0;
        RInvoke<std::int32_t>(next->FindFunction("Next"), next.get(), vm, &result, CArgsImpl1<std::int32_t>(vm, 20));
        EXPECT_EQ(result, 41);
        EXPECT_EQ(vm->StackTop(), vm->StackBase());
    }

    CVirtualMachine* vm = nullptr;
    std::unique_ptr<CPPExports> exports;
};

// Each wrong script with the error that refuses it. A property is two slots on the stack (binding and
// object), so no plain one-slot reference may be bound to one: it is refused with the conversion text
// that an assignment to the property, which is a property reference too, already gets.
TEST_F(ScriptSafetyTest, WrongScriptsAreRefusedWithTheirErrors) {
    const std::string header = "CVector v;\nCScriptableClassWithScript helper;\nvoid Nothing() { }\n";
    std::string manyArgs;
    for (int i = 0; i < 128; ++i) manyArgs += ", " + std::to_string(i);
    struct Case {
        std::string body;
        const char* message;
        int line;  // counted in the body, which follows the three lines of the header
    };
    const Case cases[] = {
        // property values given where a plain reference is wanted
        {"void Set(float& r) { r = 1.0; }\nvoid F() { Set(v.x); }",
         "Could not perform implicit conversion from 'float&p' to 'float&' in the function call of \"Set\" "
         "(arg. 1).",
         2},
        {"void Set(float& r) { r = 1.0; }\nvoid F() { Set(v.x = 2.0); }",
         "Could not perform implicit conversion from 'float&p' to 'float&' in the function call of \"Set\" "
         "(arg. 1).",
         2},
        {"void F() {\n float& r = v.x;\n r = 3.0;\n}",
         "Could not initialize reference 'float& r' with an expression of type 'float&p'.", 2},
        {"float& X() { return v.x; }",
         "Could not perform implicit conversion from 'float&p' to 'float&' in return from "
         "function \"X\".",
         1},
        // void locals, parameters and array elements, as void globals are
        {"void F() { void v2; v2; }", "Cannot declare local variable \"v2\" with type 'void'.", 1},
        {"void F() {\n void w;\n return w;\n}", "Cannot declare local variable \"w\" with type 'void'.", 2},
        {"void F() { void w; void(w); }", "Cannot declare local variable \"w\" with type 'void'.", 1},
        {"void F(bool b) { void w; b ? w : w; }", "Cannot declare local variable \"w\" with type 'void'.", 1},
        {"void F(void p) { p; }", "Cannot declare formal parameter \"p\" of function \"F\" with type 'void'.", 1},
        {"void[3] a;", "Cannot declare an array of 'void'.", 1},
        {"void F() {\n void[2] a;\n a[0];\n}", "Cannot declare an array of 'void'.", 2},
        {"void g;", "Cannot declare global variable \"g\" with type 'void'.", 1},
        // a void value as an argument of a variable-argument call counts a slot it never pushed
        {"int F() { return helper.ScriptFunc(\"Nothing\", Nothing()); }",
         "Argument #2 in method call of \"CScriptableClassWithScript::ScriptFunc\" is of type 'void'.", 1},
        // the argument count of a variable-argument call is one signed byte
        {"int F() { return helper.ScriptFunc(\"Nothing\"" + manyArgs + "); }",
         "Supplied 129 arguments to method \"CScriptableClassWithScript::ScriptFunc\", at most 127 are allowed.", 1},
        // negative array sizes stay refused (0xFFFFFFFF reads as -1)
        {"int[0xFFFFFFFF] a;", "Invalid array size -1.", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        auto [message, line] = CompileError(header + c.body);
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(line, c.line + 3);
        ExpectMachineRunsNextScript();
    }
}

TEST_F(ScriptSafetyTest, VoidResultsStillCompileWhereTheyPushNothing) {
    ScriptPtr script = Compile(
        "void Nothing() { }\n"
        "void Pass() { return Nothing(); }\n"
        "int F(bool b) { Pass(); b ? Nothing() : Nothing(); void(Nothing()); return 5; }\n");
    std::int32_t result = 0;
    RInvoke<std::int32_t>(script->FindFunction("F"), script.get(), vm, &result, CArgsImpl1<bool>(vm, true));
    EXPECT_EQ(result, 5);
    EXPECT_EQ(vm->StackTop(), vm->StackBase());
}

TEST_F(ScriptSafetyTest, VariableArgumentCallTakesUpTo127Arguments) {
    std::string args;
    std::string params;
    for (int i = 0; i < 126; ++i) {
        args += ", " + std::to_string(i);
        params += std::string(i ? ", " : "") + "int p" + std::to_string(i);
    }
    ScriptPtr callee = Compile("int Many(" + params +
                               ") { return p0 + p125; }\n"
                               "int Twice(float f) { return int(f * 2.0); }\n");
    ScriptPtr script = Compile(
        "CScriptableClassWithScript helper;\nCVector v;\n"
        "int F() { return helper.ScriptFunc(\"Many\"" +
        args +
        "); }\n"
        // A property value (two slots: binding and object) is passed as its value.
        "int G() { int r = helper.ScriptFunc(\"Twice\", v.x = 2.5); return r + helper.ScriptFunc(\"Twice\", v.x); }\n");
    CScriptableClassWithScript helper;
    CVector v;
    helper.SetScript(callee.get());
    script->SetGlobalObject("helper", &helper);
    script->SetGlobalObject("v", &v);
    EXPECT_EQ(SlotToInt(Run(script.get(), "F")), 125);
    EXPECT_EQ(vm->StackTop(), vm->StackBase());
    EXPECT_EQ(SlotToInt(Run(script.get(), "G")), 10);
    EXPECT_EQ(v.x, 2.5f);
    EXPECT_EQ(vm->StackTop(), vm->StackBase());
    helper.SetScript(nullptr);
}

// Code whose variable-argument count byte is negative (no compiler writes it) is refused where it
// runs; preparing it for running does not walk backwards or loop.
TEST_F(ScriptSafetyTest, NegativeArgumentCountInCodeIsInvalidBytecode) {
    test::ScriptBuilder b(*vm, "hand.sc");
    b.Function("F", CTypes::Void);
    b.Op(Op::pushsf);
    b.Op(Op::zero);
    b.Code().EmitOp(Op::dcall);
    b.Code().EmitInt32(b.Script()->AddString("Anything"));
    b.Code().EmitType(CTypes::Void);
    b.Code().EmitByte(0x80);
    b.Op(Op::popsf);
    b.Op(Op::ret);
    std::unique_ptr<CScript> script(b.Finish());
    EXPECT_EQ(RunError(script.get(), "F"), "Invalid bytecode");
    vm->ResetStack();
    ExpectMachineRunsNextScript();
}

// `a = b` makes both globals show one array, as does giving a global the array a function returns;
// every array is deleted exactly once with its script (the sanitizers watch the deletion).
TEST_F(ScriptSafetyTest, GlobalArraysAliasAndAreDeletedOnce) {
    ScriptPtr script = Compile(
        "int[3] a;\nint[3] b;\nint[3] c;\n"
        "int[3] Give() { return a; }\n"
        "int Alias() { a = b; b[0] = 7; return a[0]; }\n"
        "int FromCall() { c = Give(); c[1] = 5; return b[1]; }\n"
        "int Local() { int[3] l = c; c = a; l[2] = 4; return a[2] + b[2] + c[2]; }\n");
    EXPECT_EQ(SlotToInt(Run(script.get(), "Alias")), 7);
    EXPECT_EQ(SlotToInt(Run(script.get(), "FromCall")), 5);  // a shows b's array, so c does too
    EXPECT_EQ(SlotToInt(Run(script.get(), "Local")), 12);
    // A copy starts with arrays of its own, zeroed, whatever the source's globals show.
    ScriptPtr copy(script->Clone());
    EXPECT_EQ(SlotToInt(Run(copy.get(), "FromCall")), 0);
    EXPECT_EQ(SlotToInt(Run(copy.get(), "Alias")), 7);
    EXPECT_EQ(SlotToInt(Run(copy.get(), "FromCall")), 5);
    script.reset();
    EXPECT_EQ(SlotToInt(Run(copy.get(), "Local")), 12);
    copy.reset();
    ExpectMachineRunsNextScript();
}

// A derived script may put its own array into a base script's global, and a script may pass its
// array to another script's function: the array then lives on with the script that shows it.
TEST_F(ScriptSafetyTest, ArraysShownByOtherScriptsOutliveTheirScript) {
    ScriptPtr base = Compile("int[2] shared;\nint Read() { return shared[0] + shared[1]; }\n");
    ScriptPtr keeper = Compile(
        "int[2] kept;\nvoid Keep(int[2] given) { kept = given; }\n"
        "int Read() { return kept[0] + kept[1]; }\n");
    ScriptPtr derived = Compile(
        "int[2] mine;\nvoid Share() { shared = mine; mine[0] = 9; }\n"
        "void Give(CScriptableClassWithScript to) { mine[1] = 30; to.ScriptFunc(\"Keep\", mine); }\n",
        base.get());
    CScriptableClassWithScript to;
    to.SetScript(keeper.get());
    Run(derived.get(), "Share");
    InvokeFunction(derived.get(), vm, derived->FindFunction("Give"), CArgsImpl1<CScriptableClassWithScript*>(vm, &to));
    derived.reset();
    EXPECT_EQ(SlotToInt(Run(base.get(), "Read")), 39);
    EXPECT_EQ(SlotToInt(Run(keeper.get(), "Read")), 39);
    keeper.reset();
    EXPECT_EQ(SlotToInt(Run(base.get(), "Read")), 39);
    to.SetScript(nullptr);
    ExpectMachineRunsNextScript();
}

// A reference result may point at the caller's variables, globals or array elements, never at the
// returning function's own locals or parameters: their slots are reused by the next call (here as
// its return offset).
TEST_F(ScriptSafetyTest, ReferencesToTheReturningFunctionsOwnSlotsAreRefused) {
    ScriptPtr script = Compile(
        "int g;\nint[2] a;\n"
        "int& Local() { int l = 0;\n return l; }\n"
        "int& Param(int p) {\n return p; }\n"
        "int& Through(int& r) { int& same = r; return same; }\n"
        "int& Global() { return g; }\n"
        "int& Element() { return a[1]; }\n"
        "void Set(int& p) { p = 123456; }\n"
        "int UseLocal() { int& r = Local(); Set(r); return 1; }\n"
        "int UseParam() { Set(Param(5)); return 1; }\n"
        "int UseOthers() { int x = 1; Set(Through(x)); Set(Global()); Element() = 7; return x + g + a[1]; }\n");
    EXPECT_EQ(RunError(script.get(), "UseLocal"),
              "Function \"Local\" returns a reference to its own local variable or parameter at line 4");
    vm->ResetStack();
    EXPECT_EQ(RunError(script.get(), "UseParam"),
              "Function \"Param\" returns a reference to its own local variable or parameter at line 6");
    vm->ResetStack();
    EXPECT_EQ(SlotToInt(Run(script.get(), "UseOthers")), 123456 * 2 + 7);
    ExpectMachineRunsNextScript();
}

TEST_F(ScriptSafetyTest, ArrayCountsOfZeroAndLargeCountsAreAccepted) {
    ScriptPtr script = Compile(
        "int[0] none;\nint[2000000] big;\n"
        "int Big() { big[1999999] = 3; return big[1999999] + big[0]; }\n"
        "int None() { return none[0]; }\n"
        "int Local() { int[3000000] l; int[0] z; return 1; }\n");
    EXPECT_EQ(SlotToInt(Run(script.get(), "Big")), 3);
    EXPECT_EQ(SlotToInt(Run(script.get(), "Local")), 1);
    EXPECT_EQ(RunError(script.get(), "None"),
              "Out-of-range with index 0 on array of size 0.\n\nExpression 'false' failed in 'Array', line: 22");
    vm->ResetStack();
    ExpectMachineRunsNextScript();
}

// An object converted to bool is tested as a whole pointer: one whose low 32 bits are zero is still
// an object. The pointer is never followed here.
TEST_F(ScriptSafetyTest, ObjectsConvertToBoolByTheWholePointer) {
    ScriptPtr script = Compile(
        "object o;\n"
        "bool Plain() { return o; }\n"
        "bool Not() { return !o; }\n"
        "bool And() { return o && true; }\n"
        "bool Or() { return false || o; }\n"
        "bool If() { if (o) return true; return false; }\n");
    script->SetGlobalPointer("o", reinterpret_cast<const void*>(std::uintptr_t{1} << 32));
    for (const char* f : {"Plain", "And", "Or", "If"}) EXPECT_EQ(Run(script.get(), f), 1) << f;
    EXPECT_EQ(Run(script.get(), "Not"), 0);
    script->SetGlobalPointer("o", nullptr);
    for (const char* f : {"Plain", "And", "Or", "If"}) EXPECT_EQ(Run(script.get(), f), 0) << f;
    EXPECT_EQ(Run(script.get(), "Not"), 1);
}

// A float literal is its text read as a double and narrowed to the nearest float.
TEST_F(ScriptSafetyTest, FloatLiteralsNarrowToTheNearestFloat) {
    ScriptPtr script = Compile(
        "float Largest() { return 3.4028235e38; }\n"
        "float JustBelowHalfway() { return 3.40282356e38; }\n"
        "float Halfway() { return 3.4028235677973366e38; }\n"
        "float Beyond() { return 1e39; }\n");
    EXPECT_EQ(SlotToFloat(Run(script.get(), "Largest")), FLT_MAX);
    EXPECT_EQ(SlotToFloat(Run(script.get(), "JustBelowHalfway")), FLT_MAX);
    EXPECT_EQ(SlotToFloat(Run(script.get(), "Halfway")), INFINITY);
    EXPECT_EQ(SlotToFloat(Run(script.get(), "Beyond")), INFINITY);
}

// The turn arithmetic steps by 2 pi with float rounding as far as a step changes the value.
TEST_F(ScriptSafetyTest, RotationDistancesStepByTurnsAndEnd) {
    EXPECT_NEAR(CScriptMath::rotationDistanceSigned(0.0f, 100000.0f), -1.404f, 1e-3f);
    EXPECT_NEAR(CScriptMath::rotationDistanceSigned(100000.0f, 0.0f), 1.404f, 1e-3f);
    // Past about 1.3e8 a step leaves the float unchanged; such input and infinities still end.
    for (float huge : {1.2e8f, 1.4e8f, 1e20f, -3e30f, FLT_MAX}) {
        SCOPED_TRACE(huge);
        float s = CScriptMath::rotationDistanceSigned(0.0f, huge);
        EXPECT_TRUE(s >= -3.1415927f && s <= 3.1415927f);
        float d = CScriptMath::rotationDistance(huge, 1.0f);
        EXPECT_TRUE(d >= 0.0f && d <= 3.1415927f);
    }
    EXPECT_TRUE(std::isnan(CScriptMath::rotationDistanceSigned(0.0f, INFINITY)));
    EXPECT_TRUE(std::isnan(CScriptMath::rotationDistance(-INFINITY, 0.0f)));
}

// A joined text whose size does not fit the 32-bit size field is a script error raised before any
// memory is touched. The operands claim their lengths without holding them: nothing reads them.
TEST_F(ScriptSafetyTest, JoiningTooLongStringsIsAScriptError) {
    char text[] = "x";
    CStringObject a;
    CStringObject b;
    a.buffer = text;
    b.buffer = text;
    a.size = 0x40000000;  // length 2^30 - 1
    b.size = 0x40000002;  // length 2^30 + 1: together 2^31, one more than the field holds
    const std::int32_t freeBefore = vm->Pool().FreeCount();
    try {
        NewStringConcat(vm, &a, &b);
        ADD_FAILURE() << "no error";
    } catch (const CScriptRuntimeError& e) {
        EXPECT_EQ(e.message, "String of 2147483648 characters is too long (the limit is 2147483646).");
    }
    EXPECT_EQ(vm->Pool().FreeCount(), freeBefore);
    b.size = 0x40000001;  // together 2^31 - 1 characters: the size field still could not hold the zero
    EXPECT_THROW(NewStringConcat(vm, &a, &b), CScriptRuntimeError);
    a.buffer = b.buffer = nullptr;
}

}  // namespace
