/*
 * Tests calling a script function whose name is known only at run time. SetUp assembles one callee
 * script by hand with ScriptBuilder. Each test builds a Call and passes it to
 * InvokeUnknownFunction or to one of its typed wrappers. A Call's first slot is the function name
 * as a string object typed String, and its further slots are the arguments with the types the
 * caller declares for them. The tests cover number conversion, the ScriptCallStats counter, the
 * logged text of each refusal, string copying, class checks on objects and lookup in a base
 * script.
 */
#include "ossel/CallByName.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "RegistryFixture.h"
#include "core/LogFile.h"
#include "ossel/HostCalls.h"
#include "ossel/HostHelpers.h"
#include "ossel/StringObject.h"

namespace {

using namespace ossel;
using test::ScriptBuilder;

// The callee of every test, assembled by hand:
//   int EchoInt(int p0)           { return p0; }
//   float EchoFloat(float p0)     { return p0; }
//   int Seven()                   { return 7; }
//   void Keep(string p0)          { kept = p0; }
//   string EchoString(string p0)  { return p0; }
//   CLocatedNamedObject EchoLno(CLocatedNamedObject p0) { return p0; }
//   CActor NoActor()              { return NULL; }
//   void Nothing()                {}
class CallByNameTest : public testing::Test {
protected:
    void SetUp() override {
        REQUIRE_SCRIPT_CLASSES();
        vm = regtest::Machine();
        ScriptBuilder b(*vm, "callee.sc");
        // Global returns the index that Keep's gstore writes to, so kept must be declared before
        // Keep is assembled.
        const std::int32_t kept = b.Global(CTypes::String, "kept");
        Echo(b, "EchoInt", CTypes::Integer);
        Echo(b, "EchoFloat", CTypes::Float);
        Echo(b, "EchoString", CTypes::String);
        Echo(b, "EchoLno", CClassStatics<CLocatedNamedObject>::type);

        // Seven takes no parameters: pushint 7 then store_a sets its result between the frame push
        // and pop, so a call by name brings the name alone, a Count of 1.
        b.Function("Seven", CTypes::Integer);
        b.Op(Op::pushsf);
        b.Op(Op::pushint, 7);
        b.Op(Op::store_a);
        b.Op(Op::popsf);
        b.Op(Op::ret);

        // Keep copies its one string parameter, read with load -1, into the global kept and
        // returns nothing, so a test can see what the callee actually received.
        b.Function("Keep", CTypes::Void, {CTypes::String});
        b.Op(Op::pushsf);
        b.Op(Op::load, -1);
        b.Op(Op::gstore, kept);
        b.Op(Op::popsf);
        b.Op(Op::ret);

        b.Function("NoActor", CClassStatics<CActor>::type);
        b.Op(Op::pushsf);
        // zero puts a null into the result, so NoActor returns null under the declared type
        // CActor; the Object wrapper test relies on this to show that the declared return type is
        // checked, not the value.
        b.Op(Op::zero);
        b.Op(Op::store_a);
        b.Op(Op::popsf);
        b.Op(Op::ret);

        b.Function("Nothing", CTypes::Void);
        b.Op(Op::pushsf);
        b.Op(Op::popsf);
        b.Op(Op::ret);
        // Finish hands back the built script, which the fixture then owns through script.
        script.reset(b.Finish());
    }

    // Builds a one-parameter function whose parameter and return share the given type and which
    // returns the parameter unchanged: load -1 reads it and store_a makes it the result. What
    // comes back is therefore exactly what the call converted the argument into.
    static void Echo(ScriptBuilder& b, const char* name, CType* type) {
        b.Function(name, type, {type});
        b.Op(Op::pushsf);
        b.Op(Op::load, -1);
        b.Op(Op::store_a);
        b.Op(Op::popsf);
        b.Op(Op::ret);
    }

    // The argument list a variable-argument member receives: the name, then the arguments.
    struct Call {
        // values and types run in parallel: index 0 is the name, index i is the i-th argument, and
        // types[i] is the type the caller claims for values[i].
        std::vector<Slot> values;
        std::vector<CType*> types;
        // Count includes the name slot. A call to Seven, which has no parameters, has Count 1, and
        // one added argument makes Count 2, which is refused.
        int Count() const { return static_cast<int>(values.size()); }
    };
    // The name is a fresh string object in vm, typed String; a name typed otherwise is refused
    // before any lookup.
    Call Named(const char* name) {
        Call call;
        call.values.push_back(PtrToSlot(NewString(vm, name)));
        call.types.push_back(CTypes::String);
        return call;
    }
    Call Named(const char* name, Slot value, CType* type) {
        Call call = Named(name);
        call.values.push_back(value);
        call.types.push_back(type);
        return call;
    }

    // T chooses the expected return type: a non-void function whose return type differs from T's
    // script type is refused. A failed call returns false and leaves *result untouched.
    template <class T>
    bool Invoke(T* result, const Call& call) {
        return InvokeUnknownFunction<T>(result, call.values.data(), vm, script.get(), call.Count(), call.types.data());
    }

    test::LiteralTableCleaner literals;  // declared first: goes after the scripts that use the literals
    CVirtualMachine* vm = nullptr;
    std::unique_ptr<CScript> script;
};

TEST_F(CallByNameTest, ConvertsNumbersToTheParameterTypes) {
    struct Row {
        const char* function;
        Slot value;
        CType* type;
        float expected;  // the echoed value, as a float
    };
    // Integers become floats for a float parameter, and floats are cut toward zero for an int
    // parameter: 2.9 gives 2 and -2.9 gives -2. -16777217 needs 25 bits, more than a float's
    // 24-bit significand holds, so it lands on -16777216.
    const Row rows[] = {
        {"EchoFloat", IntToSlot(3), CTypes::Integer, 3.0f},
        {"EchoFloat", IntToSlot(-16777217), CTypes::Integer, -16777216.0f},
        {"EchoInt", FloatToSlot(2.9f), CTypes::Float, 2.0f},
        {"EchoInt", FloatToSlot(-2.9f), CTypes::Float, -2.0f},
        {"EchoInt", IntToSlot(-5), CTypes::Integer, -5.0f},
        {"EchoFloat", FloatToSlot(0.25f), CTypes::Float, 0.25f},
        // Even values, which an object slot would take for an address: a number is never read as an object.
        {"EchoInt", IntToSlot(1 << 20), CTypes::Integer, 1048576.0f},
        {"EchoInt", IntToSlot(-4), CTypes::Integer, -4.0f},
        {"EchoFloat", IntToSlot(2), CTypes::Integer, 2.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.function + std::to_string(row.expected));
        Call call = Named(row.function, row.value, row.type);
        // The result variable's type must match the callee's return type, so EchoInt rows read an
        // int and EchoFloat rows read a float.
        if (std::string(row.function) == "EchoInt") {
            int result = 0;
            ASSERT_TRUE(Invoke(&result, call));
            EXPECT_EQ(static_cast<float>(result), row.expected);
            // InvokeUnknownFunctionInt takes no machine or result pointer and returns the value
            // itself. Every expected value here is a whole number, so the cast back to int is
            // exact.
            EXPECT_EQ(InvokeUnknownFunctionInt(script.get(), call.Count(), call.values.data(), call.types.data()),
                      static_cast<int>(row.expected));
        } else {
            float result = 0.0f;
            ASSERT_TRUE(Invoke(&result, call));
            EXPECT_EQ(result, row.expected);
        }
    }
}

TEST_F(CallByNameTest, CountsOnlyTheCallsThatRan) {
    ScriptCallStats& stats = GetScriptCallStats();
    // The counter is reached through a shared accessor, so only the rise from this starting value
    // is checked.
    const std::uint64_t before = stats.count;
    int result = 0;
    EXPECT_TRUE(Invoke(&result, Named("Seven")));
    EXPECT_EQ(result, 7);
    EXPECT_EQ(stats.count, before + 1);

    // The 5 is a marker: both refused calls below, one with an extra argument and one with the
    // name in the wrong letter case, must leave it and the counter unchanged.
    result = 5;
    EXPECT_FALSE(Invoke(&result, Named("Seven", IntToSlot(1), CTypes::Integer)));
    EXPECT_FALSE(Invoke(&result, Named("seven")));
    EXPECT_EQ(result, 5);
    EXPECT_EQ(stats.count, before + 1);

    // No script or no name: nothing reported, nothing counted.
    CLogCapture capture;
    Call call = Named("Seven");
    EXPECT_FALSE(InvokeUnknownFunction<int>(&result, call.values.data(), vm, nullptr, 1, call.types.data()));
    EXPECT_FALSE(InvokeUnknownFunction<int>(&result, call.values.data(), vm, script.get(), 0, call.types.data()));
    EXPECT_EQ(capture.Joined(), "");
    EXPECT_EQ(stats.count, before + 1);
}

TEST_F(CallByNameTest, ReportsEachFailureWithItsText) {
    struct Row {
        const char* what;
        Call call;
        const char* message;
        const char* failure;
    };
    // The slot still holds the name string, but its declared type is Integer; the declared type
    // alone makes the name unusable.
    Call numberName = Named("EchoInt");
    numberName.types[0] = CTypes::Integer;
    // Each row fails at a different check, and together the rows show the order of the checks. A
    // wrong argument count on Seven is reported even though the float result would not fit either.
    // A wrong parameter type is reported before the int-versus-float return mismatch, which only
    // the last row reaches. A missing type is named as an empty string.
    const Row rows[] = {
        {"name not a string", numberName,
         "InvokeUnknownFunction - prvy parameter nie je string => neviem nazov volanej funkcie",
         "Expression '0' failed in 'Script', line: 139"},
        {"letter case differs", Named("echoint", IntToSlot(1), CTypes::Integer),
         "InvokeUnknownFunction error: volanie neexistujucej funkcie s nazvom echoint",
         "Expression 'funkcia' failed in 'Script', line: 152"},
        {"one argument too many", Named("Seven", IntToSlot(1), CTypes::Integer),
         "InvokeUnknownFunction error: nesedi pocet parametrov funkcie s nazvom Seven",
         "Expression 'n_args==funkcia->GetParamsCount()' failed in 'Script', line: 164"},
        {"bool for int", Named("EchoInt", IntToSlot(1), CTypes::Boolean),
         "InvokeUnknownFunction error: Nespravny typ parametra \"p0\" pri volani funkcie EchoInt. Mal by to byt "
         "'int' zatial co ty si poskytol 'bool'.",
         "Expression '0' failed in 'Script', line: 213"},
        {"missing type", Named("EchoInt", IntToSlot(1), nullptr),
         "InvokeUnknownFunction error: Nespravny typ parametra \"p0\" pri volani funkcie EchoInt. Mal by to byt "
         "'int' zatial co ty si poskytol ''.",
         "Expression '0' failed in 'Script', line: 213"},
        {"int result read as float", Named("EchoInt", IntToSlot(1), CTypes::Integer),
         "InvokeUnknownFunction: The return type of script fuction\"EchoInt\" is not compatible with the "
         "destination variable of 'float' type.",
         "Expression 'funkcia->GetType() == ossel::CTypeMap<T>::TypeOf()' failed in 'Script', line: 243"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CLogCapture capture;
        // 9.0f marks that no refused call writes the result.
        float result = 9.0f;
        EXPECT_FALSE(Invoke(&result, row.call));
        EXPECT_EQ(result, 9.0f);
        const std::string log = capture.Joined();
        // Each failure logs its message after "Trivial error: " and the failed expression after
        // "Locus: ". The trailing newline makes each match end where the logged line ends.
        EXPECT_NE(log.find(std::string("Trivial error: ") + row.message + "\n"), std::string::npos) << log;
        EXPECT_NE(log.find(std::string("Locus: ") + row.failure + "\n"), std::string::npos) << log;
    }
    // The typed wrappers turn a failure into their failure values.
    Call unknown = Named("Missing");
    EXPECT_EQ(InvokeUnknownFunctionFloat(script.get(), 1, unknown.values.data(), unknown.types.data()), -1.0f);
    EXPECT_EQ(InvokeUnknownFunctionInt(script.get(), 1, unknown.values.data(), unknown.types.data()), -1);
    EXPECT_EQ(InvokeUnknownFunctionString(script.get(), 1, unknown.values.data(), unknown.types.data()), "");
}

TEST_F(CallByNameTest, StringArgumentsArriveAsNewStringsAndResultsAsText) {
    CStringObject* given = NewString(vm, "kotva");
    Call call = Named("Keep", PtrToSlot(given), CTypes::String);
    int unused = 3;
    ASSERT_TRUE(Invoke(&unused, call));
    EXPECT_EQ(unused, 3);  // a void function leaves the result alone
    auto* kept = SlotToPtr<CStringObject>(script->GetGlobal("kept"));
    ASSERT_NE(kept, nullptr);
    // The callee received a new string object with the same text, not the caller's object.
    EXPECT_NE(kept, given);
    EXPECT_EQ(kept->View(), "kotva");

    // A zero slot typed String passes through as a null string, and Keep stores that null in kept.
    call = Named("Keep", 0, CTypes::String);
    ASSERT_TRUE(Invoke(&unused, call));
    EXPECT_EQ(script->GetGlobal("kept"), 0);

    call = Named("EchoString", PtrToSlot(NewString(vm, "plachta")), CTypes::String);
    EXPECT_EQ(InvokeUnknownFunctionString(script.get(), call.Count(), call.values.data(), call.types.data()),
              "plachta");
    Call nothing = Named("Nothing");
    // Nothing succeeds, so the wrappers give their empty results, an empty string and 0, rather
    // than the -1 of a failed call.
    EXPECT_EQ(InvokeUnknownFunctionString(script.get(), 1, nothing.values.data(), nothing.types.data()), "");
    EXPECT_EQ(InvokeUnknownFunctionInt(script.get(), 1, nothing.values.data(), nothing.types.data()), 0);
}

TEST_F(CallByNameTest, ObjectArgumentsAreCheckedAgainstTheirRealClass) {
    regtest::CPretend actor(CClassStatics<CActor>::type);
    regtest::CPretend gui(CClassStatics<CGuiObject>::type);
    CType* lno = CClassStatics<CLocatedNamedObject>::type;
    CType* guiType = CClassStatics<CGuiObject>::type;
    struct Row {
        const char* what;
        CObjectInterface* object;
        CType* given;
        bool accepted;
        const char* givenName;
    };
    // For a real object, its own class decides: an actor passes as its own class or as plain
    // object, while the gui object is refused even when declared as CLocatedNamedObject. For a
    // null, the declared type decides, and only Object or the parameter's class is accepted. The
    // refusal names the declared type, with object for CTypes::Object.
    const Row rows[] = {
        {"actor as its own class", &actor, CClassStatics<CActor>::type, true, ""},
        {"actor as object", &actor, CTypes::Object, true, ""},
        {"null as object", nullptr, CTypes::Object, true, ""},
        {"null as the parameter's class", nullptr, lno, true, ""},
        {"menu as object", &gui, CTypes::Object, false, "object"},
        {"menu typed as the parameter's class", &gui, lno, false, "CLocatedNamedObject"},
        {"menu as its own class", &gui, guiType, false, "CGuiObject"},
        {"null of another class", nullptr, guiType, false, "CGuiObject"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CLogCapture capture;
        Call call = Named("EchoLno", PtrToSlot(row.object), row.given);
        // result starts at a non-null address, the capture's, so an accepted null object is seen
        // to overwrite it.
        CLocatedNamedObject* result = reinterpret_cast<CLocatedNamedObject*>(&capture);
        EXPECT_EQ(Invoke(&result, call), row.accepted);
        if (row.accepted) {
            EXPECT_EQ(static_cast<const void*>(result), static_cast<const void*>(row.object));
            EXPECT_EQ(static_cast<const void*>(InvokeUnknownFunctionObject(script.get(), call.Count(),
                                                                           call.values.data(), call.types.data())),
                      static_cast<const void*>(row.object));
        } else {
            EXPECT_NE(
                capture.Joined().find(std::string("Mal by to byt 'CLocatedNamedObject' zatial co ty si poskytol '") +
                                      row.givenName + "'."),
                std::string::npos);
        }
    }
}

TEST_F(CallByNameTest, ObjectResultMustBeExactlyALocatedNamedObject) {
    CLogCapture capture;
    Call call = Named("NoActor");
    // NoActor's declared return type is CActor, not CLocatedNamedObject, so the Object wrapper
    // reports a mismatch and gives null.
    EXPECT_EQ(InvokeUnknownFunctionObject(script.get(), 1, call.values.data(), call.types.data()), nullptr);
    EXPECT_NE(capture.Joined().find("InvokeUnknownFunction: The return type of script fuction\"NoActor\" is not "
                                    "compatible with the destination variable of 'CLocatedNamedObject' type."),
              std::string::npos);
}

TEST_F(CallByNameTest, FallsBackToTheBaseScriptWhenAllowed) {
    ScriptBuilder b(*vm, "derived.sc");
    b.Function("Own", CTypes::Void);
    b.Op(Op::pushsf);
    b.Op(Op::popsf);
    b.Op(Op::ret);
    std::unique_ptr<CScript> derived(b.Finish());
    // With the fixture's script listed as a base, derived reaches Seven only once baseFallback is
    // set; before that, the name is looked up in derived alone.
    derived->code->bases.push_back(script.get());

    int result = 0;
    Call call = Named("Seven");
    EXPECT_FALSE(InvokeUnknownFunction<int>(&result, call.values.data(), vm, derived.get(), 1, call.types.data()));
    derived->baseFallback = 1;
    EXPECT_TRUE(InvokeUnknownFunction<int>(&result, call.values.data(), vm, derived.get(), 1, call.types.data()));
    EXPECT_EQ(result, 7);
    derived->code->bases.clear();
}

}  // namespace
