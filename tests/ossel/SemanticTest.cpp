/*
 * Drives the compiler's type checks through TryCompile and CompileOnly. A table of rejected
 * scripts pins each compile error's headline and line, and further tests pin the full error text,
 * the missing-return heuristic, the conversions and scopes that must be accepted, the values
 * global initialisers store, and the internal error for a class the inheritance check does not
 * know. Each compile yields an Outcome whose error kind is empty on success and "compile" for a
 * type error; the last test expects "internal". Rows compare the Headline of a message, so one
 * table covers checks with and without trailing failure text.
 */
#include <gtest/gtest.h>

#include "CompilerTestSupport.h"
#include "ossel/ScriptArray.h"
#include "ossel/StringObject.h"

namespace ossel::test {
namespace {

// One row per compile error of the type checks: the script, the message (without its failure text)
// and the line.
struct ErrorCase {
    // Compiled as a whole script; a leading newline moves the expected line down by one, as in the
    // second row.
    const char* source;
    // Compared exactly, punctuation and spacing included, so any change to a message's wording
    // breaks its row.
    const char* message;
    // Counted from 1; for a duplicate name it is the line of the second declaration, not the
    // first.
    int line;
};

// Rows cover globals, duplicate names, locals and references, member access, calls, assignment,
// increments, casts, unary and logical operators, statement conditions, returns, jumps and binary
// operator type pairs. Redeclaring an outer local inside a nested block is rejected here, while
// sibling blocks reusing a name are accepted in AcceptedConversionsAndScopes.
const ErrorCase kErrors[] = {
    {"int& g;", "Cannot declare global variable \"g\" with a reference type. Global references are not allowed.", 1},
    {"\nvoid g;", "Cannot declare global variable \"g\" with type 'void'.", 2},
    {"CTestObj o = NULL;", "Cannot initialize global variable \"o\" that is of other than a fundamental type.", 1},
    {"int a = 1; int b = a;", "Cannot initialize global variable \"b\" with non-constant expression.", 1},
    {"int g = \"s\";", "The value used in initialization of \"g\" can not be converted to the variable's type.", 1},
    {"object o = 1;", "The value used in initialization of \"o\" can not be converted to the variable's type.", 1},
    {"int g;\nfloat g;", "Multiple declaration of global variable \"g\"", 2},
    {"void f() {}\nvoid f() {}", "Multiple definitions of function \"f\"", 2},
    {"void f(int a, int a) {}", "Multiple declaration of formal parameter \"a\" in function \"f\".", 1},
    {"void f() {\nint a;\nint a; }", "Multiple declaration of local variable \"a\".", 3},
    {"void f() { int a; if (a) { int a; } }", "Multiple declaration of local variable \"a\".", 1},
    {"void f() { int& r; }", "Reference variable 'int& r' must be initialized.", 1},
    {"void f() { float x; int& r = x; }", "Could not initialize reference 'int& r' with an expression of type 'float'.",
     1},
    {"void f() { int a = \"s\"; }",
     "Could not perform implicit conversion from 'string' to 'int' in declaration of local variable \"a\".", 1},
    {"void f() { 5++; }", "Cannot construct a reference with expression of type 'int'.", 1},
    {"void f() { int a; a.x = 1; }", "Accessing property \"x\" on a non-object of type 'int'.", 1},
    {"void f(CTestObj o) { o.zz = 1; }", "Object of type 'CTestObj' doesn't expose property \"zz\".", 1},
    {"void f(CTestObj o) { o.Add(1); }", "Supplied 1 arguments to method \"CTestObj::Add\", should be 2.", 1},
    {"void f(CTestObj o) { o.Add(1, \"s\"); }",
     "Could not perform implicit conversion from 'string' to 'int' in parameter #2 of method call \"CTestObj::Add\".",
     1},
    {"void f() { int a; a.M(); }", "Accessing method \"M\" on a non-object of type 'int'.", 1},
    {"void f(object o) { o.M(); }", "Accessing method \"M\" on a non-object of type 'object'.", 1},
    {"void f(CTestObj o) { o.Zap(); }", "Object of type 'CTestObj' doesn't expose method \"Zap\".", 1},
    {"void f() {\n\nx = 1; }", "Could not locate variable \"x\"", 3},
    {"void f() { g(); }", "Could not locate function \"g\"", 1},
    {"void g(int a) {} void f() { g(); }", "The number of arguments to \"g\" doesn't match its definition.", 1},
    {"void v() {} void g(int a) {} void f() { g(v()); }", "Argument no. 1to function \"g\" is of type 'void'.", 1},
    {"void g(int a, int b) {} void f() { g(1, \"s\"); }",
     "Could not perform implicit conversion from 'string' to 'int' in the function call of \"g\" (arg. 2).", 1},
    {"void g(int& a) {} void f() { float x; g(x); }",
     "Could not perform implicit conversion from 'float' to 'int&' in the function call of \"g\" (arg. 1).", 1},
    {"void f() { int a; a = \"s\"; }", "Could not perform implicit conversion from 'string' to 'int' in assignment.",
     1},
    {"void f(CTestObj o) { o.n += 1; }",
     "Arithmetic assignment operators are not implemented for variables of objects.", 1},
    {"void f() { int[2] a; a[\"s\"] = 1; }",
     "Could not perform implicit conversion of 'string' to 'int' in an array subscript.", 1},
    {"void f() { int a; a[0] = 1; }", "Can not apply array subscript operator [] to expression of type 'int'.", 1},
    {"void f(CTestObj o) { o.n++; }", "Operator '++' is not implemented for variables of objects.", 1},
    {"void f() { float x; x++; }", "Operator '++' is allowed for integral types only.", 1},
    {"void f() { bool b; --b; }", "Operator '--' is allowed for integral types only.", 1},
    {"void f() { CTestObj o = CTestObj(1.5); }", "Could not perform explicit conversion from 'float' to 'CTestObj'.",
     1},
    {"void f() { CTestBase b; string s = string(b); }",
     "Could not perform explicit conversion from 'CTestBase' to 'string'.", 1},
    {"void f() { int a; int b = int&(a); }", "Casts to reference types are not supported for the moment.", 1},
    {"void f() { string s; s = -s; }", "Cannot apply unary '+'/'-' to value of type 'string'.", 1},
    {"void f() { int[2] a; bool b = !a; }",
     "Could not perform implicit conversion from 'int[2]' to 'bool' in operand to logical-not operator.", 1},
    {"void v() {} void f() { bool b = !v(); }", "Cannot apply operator '!' to value of type 'void'.", 1},
    {"void f() { int[2] a; bool b = a || true; }",
     "Could not perform implicit conversion from 'int[2]' to 'bool' in left operand to logical-or.", 1},
    {"void f() { int[2] a; bool b = true || a; }",
     "Could not perform implicit conversion from 'int[2]' to 'bool' in right operand to logical-or.", 1},
    {"void f() { int[2] a; bool b = a && true; }",
     "Could not perform implicit conversion from 'int[2]' to 'bool' in left operand to logical-and.", 1},
    {"void f() { int[2] a; bool b = true && a; }",
     "Could not perform implicit conversion from 'int[2]' to 'bool' in right operand to logical-and.", 1},
    {"void v() {} void f() { int a = v() ? 1 : 2; }", "The condition expression of '?:' must be non-'void'.", 1},
    {"void f() { int[2] a; int b = a ? 1 : 2; }",
     "Could not perform implicit conversion from 'int[2]' to 'bool' in condition expression of '?:' operator.", 1},
    {"void f() { bool b; int a = b ? 1 : 2.0; }", "Operands to '?:' must have the same type.", 1},
    {"void v() {} void f() {\nif (v()) {} }", "The condition expression of if-statement must be non-void.", 2},
    {"void f() { int[2] a; if (a) {} }",
     "Could not perform implicit conversion from 'int[2]' to 'bool' in condition expression of if-statement.", 1},
    {"void v() {} void f() { if (v()) {} else {} }",
     "The condition expression of 'if-then-else' statement must be non-void.", 1},
    {"void f() { int[2] a; if (a) {} else {} }",
     "Could not perform implicit conversion from 'int[2]' to 'bool' in condition expression of if-then-else statement.",
     1},
    {"void v() {} void f() { int a; for (a = 0; v(); a++) {} }",
     "Could not perform implicit conversion from 'void' to 'bool' in condition expression of for-loop.", 1},
    {"void v() {} void f() { while (v()) {} }",
     "Could not perform implicit conversion from 'void' to 'bool' in condition expression of while-loop.", 1},
    {"void v() {} void f() { do {} while (v()); }",
     "The condition expression in 'do-while' statement must be non-void.", 1},
    {"void f() { int[2] a; do {} while (a); }",
     "Could not perform implicit conversion from 'int[2]' to 'bool' in condition expression of do-while-loop.", 1},
    {"int f() {\nreturn; }", "Return value convertible to 'int' must be provided in function \"f\".", 2},
    {"int f() { return \"s\"; }",
     "Could not perform implicit conversion from 'string' to 'int' in return from function \"f\".", 1},
    {"void f() { return 1; }",
     "Could not perform implicit conversion from 'int' to 'void' in return from function \"f\".", 1},
    {"int& f() { float x; return x; }",
     "Could not perform implicit conversion from 'float' to 'int&' in return from function \"f\".", 1},
    {"void f() { int a; if (a) break; }", "No break label defined at this point in program.", 1},
    {"void f() {\ncontinue; }", "No continue label defined at this point in program.", 2},
    {"void f() { string s = \"a\" + 1; }",
     "Applying arithmetic operator '+' to the pair of types 'string' and 'int' is not allowed.", 1},
    {"void f() { int a = 1.5 | 2; }",
     "Applying arithmetic operator '|' to the pair of types 'float' and 'int' is not allowed.", 1},
    {"void f() { string s = \"a\" - \"b\"; }",
     "Applying arithmetic operator '-' to the pair of types 'string' and 'string' is not allowed.", 1},
    {"void f(CTestObj o) { bool b = o == 1; }",
     "Applying comparison operator '==' to the pair of types 'CTestObj' and 'int' is not allowed.", 1},
    {"void f() { bool b = 1 != \"s\"; }",
     "Applying comparison operator '!-' to the pair of types 'int' and 'string' is not allowed.", 1},
    {"void f(CTestObj o) { bool b = o < o; }",
     "Applying comparison operator '<' to the pair of types 'CTestObj' and 'CTestObj' is not allowed.", 1},
    {"void v() {} void f() { bool b = v() < 1; }",
     "Applying comparison operator '<' to the pair of types 'void' and 'int' is not allowed.", 1},
    {"void f() { int a; a |= 1.5; }", "Applying operator '|=' to the pair of types 'int' and 'float' is not allowed.",
     1},
    {"void f() { float a; a <<= 1; }", "Applying operator '<<=' to the pair of types 'float' and 'int' is not allowed.",
     1},
    {"void f() { string a; a += \"x\"; }",
     "Applying operator '+=' to the pair of types 'string' and 'string' is not allowed.", 1},
};

// Runs every row without stopping at the first failure; each expectation streams the source so a
// failing row can be told apart.
TEST(SemanticTest, CompileErrors) {
    for (const ErrorCase& c : kErrors) {
        Outcome o = TryCompile(c.source);
        // The "compile" kind separates type-check failures from the "internal" kind expected in
        // the last test.
        EXPECT_EQ(o.error, "compile") << c.source;
        // Headline drops what follows the first paragraph, so rows with and without failure text
        // compare the same way.
        EXPECT_EQ(Headline(o.message), c.message) << c.source;
        EXPECT_EQ(o.line, c.line) << c.source;
    }
}

// The full text is the header with file name test.sc and line, then the message, then the failed
// check's expression and its location, each block ending in a blank line.
TEST(SemanticTest, ErrorTextCarriesTheFailedCheck) {
    Outcome o = TryCompile("void f() {\n  x = 1;\n}");
    // An exact comparison, so changing the header format, the recorded check or its location
    // breaks this expectation.
    EXPECT_EQ(o.what,
              "Ossel compile error (test.sc, line: 2):\nCould not locate variable \"x\"\n\n"
              "Expression 'loc.vl != STContext::varLoc::vlUnknown' failed in '.\\Tree', line: 795\n\n");
    // Operator errors have no failure text.
    EXPECT_EQ(TryCompile("void f() { int a = 1 + \"s\"; }").message,
              "Applying arithmetic operator '+' to the pair of types 'int' and 'string' is not allowed.");
}

// A non-void function is rejected when some path may end without a return, judged by a heuristic
// whose warning follows the headline.
TEST(SemanticTest, MissingReturnHeuristic) {
    // Opens with the quote closing the function name; the text before its first blank line
    // finishes the headline, and the rest is the warning paragraphs.
    const std::string warning =
        "' return a value!\n\nWarning: This is just a heuristic, so it is not always telling you the truth.\n"
        "If you are absolutely sure, just insert an artificial return in the appropriate place.";
    // fails says whether compilation must fail; line is the reported line and is unused for
    // accepted cases.
    struct Case {
        const char* source;
        bool fails;
        int line;
    };
    const Case cases[] = {
        {"int f(bool a) { if (a) return 1; else return 2; }", false, 0},
        {"int f() { int a = 1; return a; }", false, 0},
        {"int f() { return 1; int a = 2; }", false, 0},
        {"void f() { }", false, 0},
        {"int f() { while (true) return 1; }", true, 1},
        {"int f(bool a) {\n if (a) return 1; }", true, 2},
        {"int f() { }", true, -1},
        {"int f(bool a) { if (a) { return 1; } else {\n a = false; } }", true, 1},
    };
    for (const Case& c : cases) {
        Outcome o = TryCompile(c.source);
        // Accepted cases stream the outcome's full text so an unexpected error is shown.
        if (!c.fails) {
            EXPECT_EQ(o.error, "") << c.source << o.what;
            continue;
        }
        // The function name is spliced into the fixed wording, cut at the warning's first blank
        // line.
        EXPECT_EQ(Headline(o.message), "Not all paths in function 'f" + warning.substr(0, warning.find("\n\n")))
            << c.source;
        // The whole warning, blank lines included, must appear somewhere in the message.
        EXPECT_NE(o.message.find(warning), std::string::npos) << c.source;
        // Checked only for failing cases, since accepted ones continue above.
        EXPECT_EQ(o.line, c.line) << c.source;
    }
}

// Each source must compile with an empty error kind; together they show which implicit and
// explicit conversions and which reuses of a name the checks allow.
TEST(SemanticTest, AcceptedConversionsAndScopes) {
    // Covers float to int and bool, string to bool and object, derived to base and back by
    // explicit cast, object to a class type, comparisons with NULL, arithmetic on bools and
    // strings, and names reused in sibling blocks, as a parameter shadowing a global, or as a
    // local named after its own function.
    const char* sources[] = {
        "void f() { int x = 2.7; float g = true; bool b = 0.5; bool c = \"s\"; object o = \"s\"; }",
        "void f(CTestObj o, CTestBase b) { b = o; object x = o; CTestObj back = CTestObj(b); CTestObj y = x; }",
        "void f() { bool b = 1 < 2.5; b = true == 1; b = \"a\" < \"b\"; object o; b = o == NULL; b = o != NULL; }",
        "void f() { int a = 7 / 2; float x = 1 + 2.0; bool t = true + true; string s = \"a\" + \"b\"; }",
        "void f() { if (1.5) {} if (\"s\") {} int a = 0; if (a) { int b; } else { int b; } int b; }",
        "int g; void f(int g) { int f = g; } void h() { int g = 1; }",
        "void f() { int a; while (a) { if (a) break; else continue; } }",
        "void f(CTestObj o) { o.n = o.n + 1; o.Log(1, \"x\", 2.5); int v = o.Get() + o.Add(1, 2) + o.BaseMethod(); }",
        "void f() { string s = string(1) + string(2.5) + string(true); int i = int(1.9); float x = float(2); }",
    };
    for (const char* s : sources) {
        Outcome o = TryCompile(s);
        // The full text is streamed so a failure shows the compile error that was raised.
        EXPECT_EQ(o.error, "") << s << "\n" << o.what;
    }
}

// Global initialisers are converted to the variable's type and stored in the global's value slot;
// globals declared without one read zero.
TEST(SemanticTest, GlobalInitialisers) {
    auto script = CompileOnly(
        "int i = 2.7; float f = true; bool b = 0.5; int g = 2.7; float m = -1; bool t = -3; bool u = -true;\n"
        "int p = +5; int q = -5; float z = -2.5; string s = \"txt\"; object o = NULL;\n"
        "int ui; string us; int[3] arr; float uf;");
    // Looks a global up by name; a missing one fails the test and reads as 0 so the remaining
    // checks still run.
    auto value = [&](const char* name) -> Slot {
        GlobalVariable* g = script->FindGlobal(name);
        EXPECT_NE(g, nullptr) << name;
        return g ? g->value : 0;
    };
    // 2.7 to int gives 2, the fraction dropped.
    EXPECT_EQ(SlotToInt(value("i")), 2);
    // true to float gives 1.0.
    EXPECT_EQ(SlotToFloat(value("f")), 1.0f);
    // 0.5 to bool gives 1, as do -3 and -true below: a nonzero value becomes 1.
    EXPECT_EQ(SlotToInt(value("b")), 1);
    // The int literal -1 is converted to the float -1.0.
    EXPECT_EQ(SlotToFloat(value("m")), -1.0f);
    EXPECT_EQ(SlotToInt(value("t")), 1);
    EXPECT_EQ(SlotToInt(value("u")), 1);
    EXPECT_EQ(SlotToInt(value("p")), 5);
    EXPECT_EQ(SlotToInt(value("q")), -5);
    EXPECT_EQ(SlotToFloat(value("z")), -2.5f);
    // A string initialiser stores a pointer to a string object holding the literal's text.
    EXPECT_EQ(ToStdString(SlotToPtr<CStringObject>(value("s"))), "txt");
    // NULL, like an unset int or string below, leaves the slot at 0.
    EXPECT_EQ(value("o"), 0);
    EXPECT_EQ(value("ui"), 0);
    EXPECT_EQ(value("us"), 0);
    EXPECT_EQ(SlotToFloat(value("uf")), 0.0f);
    // An array global declared without an initialiser still gets an array object, here of 3
    // elements, each slot zero.
    auto* arr = SlotToPtr<CArrayInterface>(value("arr"));
    ASSERT_NE(arr, nullptr);
    ASSERT_EQ(arr->Size(), 3);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(*static_cast<Slot*>(arr->RefAt(k)), 0);
}

// A class registered as a type but unknown to the inheritance check makes compilation fail with
// the "internal" kind, not a compile error.
TEST(SemanticTest, UnregisteredClassIsAnInternalError) {
    // The guard keeps the name from being registered a second time when the type already exists.
    if (!FindType("CUnlisted")) RegisterType(new CTypeObject("CUnlisted"));
    TestExports();
    // Initialising a CTestObj from a CUnlisted asks whether one class inherits from the other,
    // which reaches the unregistered class.
    Outcome o = TryCompile("void f(CUnlisted u) { CTestObj o = u; }");
    EXPECT_EQ(o.error, "internal");
    // The message names the function that was handed the class, not the script's line.
    EXPECT_EQ(o.message, "Passing non-registered class to 'CPPExports::Inherits()'.");
}

}  // namespace
}  // namespace ossel::test
