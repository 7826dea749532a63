/*
 * Checks the process-wide script class registration: fixed class indexes and base links, the type
 * objects and their casts, the header table of ancestors and members, the generated manual, and
 * the checks on provided class definitions. Each test starts with REQUIRE_SCRIPT_CLASSES, which
 * registers once per process and skips the test when another fixture filled the registry first.
 * The failures that stop a registration half-way run in child processes through death tests, so
 * they never touch the shared registry.
 */
#include "ossel/RegisterClasses.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "RegistryFixture.h"
#include "ossel/CPPExports.h"
#include "ossel/DocWriter.h"
#include "ossel/Exceptions.h"
#include "ossel/StringObject.h"

namespace {

using namespace ossel;

TEST(RegisterClassesTest, FixedIndexesAndBaseLinksOfEveryListedClass) {
    REQUIRE_SCRIPT_CLASSES();
    // The "string" record takes index 0, so row i of the list gets class index i+1; for example,
    // CActor at 11 is row 10.
    EXPECT_EQ(GetClassCount(), 74);
    EXPECT_STREQ(GetClassRecord(0)->name, "string");
    EXPECT_EQ(ClassIndexOf<CScriptableClass>(), 1);
    EXPECT_EQ(ClassIndexOf<CActor>(), 11);
    EXPECT_EQ(ClassIndexOf<CPlayer>(), 27);
    EXPECT_EQ(ClassIndexOf<CGameInput_Keyboard>(), 73);

    const TScriptClassRow* rows = GetScriptClassRows();
    for (int i = 0; i < kScriptClassCount; ++i) {
        const TScriptClassRow& row = rows[i];
        SCOPED_TRACE(row.name);
        // classIndex points at the class's static index, which registration sets to its row
        // position plus one.
        EXPECT_EQ(*row.classIndex, i + 1);
        EXPECT_STREQ(GetClassRecord(i + 1)->name, row.name);
        EXPECT_EQ(GetClassRecord(i + 1)->methods, row.methods);
        ASSERT_NE(*row.type, nullptr);
        EXPECT_EQ((*row.type)->kind, tkObject);
        EXPECT_EQ((*row.type)->name, row.name);
        EXPECT_EQ(FindType(row.name), *row.type);
        // Every base is itself listed, so the chain of every class ends at the root.
        EXPECT_EQ(GetBaseClassIndex(i + 1), row.baseName ? FindClassIndex(row.baseName) : -1);
        if (row.baseName) {
            EXPECT_NE(FindScriptClassRow(row.baseName), nullptr);
        }
    }
    // Linked to a base registered two places later.
    EXPECT_EQ(GetBaseClassIndex(ClassIndexOf<CLocatedNamedObject>()), ClassIndexOf<CGameClass>());
    EXPECT_EQ(ClassIndexOf<CGameClass>(), 10);
}

TEST(RegisterClassesTest, HeaderTableKnowsTheWholeAncestry) {
    REQUIRE_SCRIPT_CLASSES();
    std::unique_ptr<CPPExports> table(BuildClassHeaderTable());
    // The ancestors come back sorted by index, not walked upwards from the class: CActor's chain
    // passes CLocatedNamedObject (8) before CGameClass (10), yet the list reads 8 then 10 only
    // because it is sorted.
    EXPECT_EQ(table->AncestorsOf(ClassIndexOf<CActor>()), (std::vector<int>{1, 2, 8, 10}));
    EXPECT_TRUE(table->Inherits("CPlayer", "CActor"));
    EXPECT_TRUE(table->Inherits("CTrigger", "CVolume"));  // through CRectangleVolume, listed after it
    EXPECT_TRUE(table->Inherits("CGameInput_Keyboard", "CScriptableClass"));
    EXPECT_FALSE(table->Inherits("CActor", "CPlayer"));
    EXPECT_FALSE(table->Inherits("CGuiText", "CActor"));
    // The provided definition's member is in the table, seen from the class.
    TMemberHit<CScriptFunction> hit = table->FindMethod("CGame", "Answer");
    ASSERT_NE(hit.entry, nullptr);
    EXPECT_EQ(hit.classIndex, ClassIndexOf<CGame>());
    DestroyClassHeaderTable(table.get());
}

TEST(RegisterClassesTest, TypeObjectsCastByTheRealClass) {
    REQUIRE_SCRIPT_CLASSES();
    // CPretend reports whatever type it is given, and the cast only asks the object for its type,
    // so these objects pass as CPlayer, CActor, CGuiObject and CTrigger without being compiled as
    // them.
    regtest::CPretend player(CClassStatics<CPlayer>::type);
    regtest::CPretend actor(CClassStatics<CActor>::type);
    regtest::CPretend gui(CClassStatics<CGuiObject>::type);
    regtest::CPretend trigger(CClassStatics<CTrigger>::type);
    CStringObject text;
    CScriptableClassWithScript withScript;

    CType* actorType = CClassStatics<CActor>::type;
    EXPECT_EQ(actorType->CastObject(&player), &player);
    EXPECT_EQ(actorType->CastObject(&actor), &actor);
    // A GUI object is not under CActor, and a string object is no scriptable class, so both cast
    // to null, as null itself does.
    EXPECT_EQ(actorType->CastObject(&gui), nullptr);
    EXPECT_EQ(actorType->CastObject(&text), nullptr);
    EXPECT_EQ(actorType->CastObject(nullptr), nullptr);
    EXPECT_EQ(CClassStatics<CPlayer>::type->CastObject(&actor), nullptr);
    // CTrigger reaches CRectangleVolume through its base chain, so the cast keeps the same
    // pointer.
    EXPECT_EQ(CClassStatics<CRectangleVolume>::type->CastObject(&trigger), &trigger);

    // Classes this library defines get typed type objects; they agree with the registry-checked ones.
    EXPECT_EQ(CClassStatics<CScriptableClass>::type->CastObject(&withScript), &withScript);
    EXPECT_EQ(CClassStatics<CScriptableClass>::type->CastObject(&text), nullptr);
    EXPECT_EQ(CClassStatics<CScriptableClassWithScript>::type->CastObject(&withScript), &withScript);
    EXPECT_EQ(CClassStatics<CGameClass>::type->CastObject(&withScript), nullptr);
}

TEST(RegisterClassesTest, ReusesATypeAlreadyRegisteredUnderTheName) {
    REQUIRE_SCRIPT_CLASSES();
    // The fixture entered a "CDialogue" type before registering; registration must return that
    // same object rather than make a second one.
    EXPECT_EQ(CClassStatics<CDialogue>::type, regtest::PreexistingDialogueType());
}

TEST(RegisterClassesTest, ManualHoldsEveryClassWithItsBaseAndProvidedMembers) {
    REQUIRE_SCRIPT_CLASSES();
    // Searching from the end of the last match makes the test fail unless the classes appear in
    // registration order, each with its inherits line directly after its opening tag.
    const std::string manual = BuildScriptManual();
    std::size_t from = 0;
    for (int i = 0; i < kScriptClassCount; ++i) {
        const TScriptClassRow& row = GetScriptClassRows()[i];
        std::string element = std::string("<class name=\"") + row.name + "\">\n";
        if (row.baseName) element += std::string("\t<inherits class=\"") + row.baseName + "\"/>\n";
        std::size_t at = manual.find(element, from);
        ASSERT_NE(at, std::string::npos) << row.name;
        from = at + element.size();
    }
    // A class with no base and no members is written as an opening tag followed directly by the
    // closing tag.
    EXPECT_NE(manual.find("<class name=\"CScriptableClass\">\n</class>\n"), std::string::npos);
    EXPECT_NE(manual.find("<class name=\"CNavPoint\">\n\t<inherits class=\"CLocatedNamedObject\"/>\n</class>\n"),
              std::string::npos);
    EXPECT_NE(manual.find("\t\t<method name=\"rotationDistance\" return=\"float\">\n"), std::string::npos);
    EXPECT_NE(manual.find("\t\t<prop name=\"x\" type=\"float\">\n"), std::string::npos);
    EXPECT_NE(manual.find(std::string("\t\t<method name=\"Answer\" return=\"int\">\n\t\t\t<description>") +
                          regtest::kAnswerDoc + "</description>\n"),
              std::string::npos);
}

TEST(RegisterClassesTest, ProvisionsAreCheckedAndCloseWithTheRegistration) {
    REQUIRE_SCRIPT_CLASSES();
    // Registration is idempotent: the count stays 74 after a second call.
    RegisterScriptClasses();  // a second run changes nothing
    EXPECT_EQ(GetClassCount(), 74);

    struct Row {
        const char* name;
        const char* message;
    };
    // The three ways a provision is rejected: a name missing from the list, a list name whose
    // native class differs (CApp given CGame), and a provision made after registration.
    const Row rows[] = {
        {"CNoSuchClass", "Script class \"CNoSuchClass\" is not in the registration list."},
        {"CApp", "Script class \"CApp\" provided with the native class of another name."},
        {"CGame", "Script class \"CGame\" provided after the classes were registered."},
    };
    for (const Row& row : rows) {
        try {
            ProvideScriptClassDefinition<CGame>(row.name, &regtest::DefineGameForTest);
            ADD_FAILURE() << row.name;
        } catch (const CScriptInternalError& e) {
            EXPECT_EQ(e.message, row.message);
        }
    }
}

// The two failures below end a registration half-way, so each runs in a fresh child process.

void RegisterWithDefinition(void (*define)()) {
    // Each child starts with its own machine and basic types. A failure prints the record count
    // and the message and exits with 3; success exits with 0.
    CVirtualMachine vm;
    CreateBasicTypes();
    ProvideScriptClassDefinition<CGame>("CGame", define);
    try {
        RegisterScriptClasses();
    } catch (const CScriptException& e) {
        // The records made before the failure stay.
        std::fprintf(stderr, "[%d] %s\n", GetClassCount(), e.message.c_str());
        std::exit(3);
    }
    std::exit(0);
}

// The second AddMethod of the same name is what makes registration fail.
void DefineGameTwice() {
    CInterfaceDefinition<CGame> def;
    def.AddMethod(new test::TestMethod("Answer", CTypes::Integer, {}, &regtest::AnswerOf), "");
    def.AddMethod(new test::TestMethod("Answer", CTypes::Integer, {}, &regtest::AnswerOf), "");
}

// Registration compares the recorded base with the listed one, so recording CApp where the list
// names CScriptableClass fails.
void DefineGameUnderTheWrongBase() { SetBaseClassIndex(ClassIndexOf<CGame>(), ClassIndexOf<CApp>()); }

TEST(RegisterClassesDeathTest, DefinitionFailuresEndTheRegistration) {
    // The "threadsafe" style re-runs the test binary for each death test, so every child registers
    // into an empty registry.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RegisterWithDefinition(&DefineGameTwice), testing::ExitedWithCode(3),
                "\\[74\\] Cannot register method \"Answer\" more than once\\.");
    EXPECT_EXIT(RegisterWithDefinition(&DefineGameUnderTheWrongBase), testing::ExitedWithCode(3),
                "\\[74\\] Script class \"CGame\" records the base \"CApp\" instead of "
                "\"CScriptableClass\"\\.");
    // The correct definition must let the child exit with 0; the empty pattern accepts any output.
    EXPECT_EXIT(RegisterWithDefinition(&regtest::DefineGameForTest), testing::ExitedWithCode(0), "");
}

}  // namespace
