/*
 * Checks the class registry and the header table built from it. Registration order gives class
 * indexes, base links give transitive ancestors, member lookups pick the nearest declaration, and
 * duplicate names in one class throw. The fixture registers the shared classes and builds a fresh
 * table for each test. ErrorOf turns a thrown script error into a prefixed message so tests can
 * compare the exact text. A separate test checks the bit matrix's transitive closure on its own.
 */
#include "ossel/CPPExports.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "BindingFixture.h"
#include "ossel/Script.h"
#include "ossel/Exceptions.h"

namespace {

using namespace bindtest;
using ossel::ClassIndexOf;
using ossel::CType;

class ClassRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureRegistered();
        // The table is built after registration, so its class count matches the registry.
        table.reset(ossel::BuildClassHeaderTable());
    }

    // Returns the message prefixed with "runtime: " or "internal: ", or "(no error)" if f returns
    // normally. Other exception types propagate.
    template <class F>
    static std::string ErrorOf(F&& f) {
        try {
            f();
        } catch (const ossel::CScriptRuntimeError& e) {
            return "runtime: " + e.message;
        } catch (const ossel::CScriptInternalError& e) {
            return "internal: " + e.message;
        }
        return "(no error)";
    }

    std::unique_ptr<ossel::CPPExports> table;
};

TEST_F(ClassRegistryTest, RegistrationOrderGivesTheClassIndexes) {
    EXPECT_EQ(ossel::FindClassIndex("string"), 0);
    int root = ClassIndexOf<CScriptableClass>();
    EXPECT_EQ(ClassIndexOf<CBindLeaf>(), root + 1);
    EXPECT_EQ(ClassIndexOf<CBindBase>(), root + 2);
    EXPECT_EQ(ossel::FindClassIndex("CBindMid"), root + 3);
    // Class names are matched case-sensitively.
    EXPECT_EQ(ossel::FindClassIndex("cbindmid"), -1);
    EXPECT_EQ(ossel::FindClassRecord("nope"), nullptr);
    EXPECT_EQ(ossel::GetBaseClassIndex(ClassIndexOf<CBindLeaf>()), ClassIndexOf<CBindMid>());
    // The root and the string class have no base, so both report -1.
    EXPECT_EQ(ossel::GetBaseClassIndex(root), -1);
    EXPECT_EQ(ossel::GetBaseClassIndex(0), -1);
    // An invalid class index yields nullptr instead of throwing.
    EXPECT_EQ(ossel::FindPropertyInClass(-1, "value"), nullptr);

    EXPECT_EQ(table->ClassCount(), ossel::GetClassCount());
    EXPECT_EQ(table->ClassNameByIndex(0), "string");
    // Both ends of the range, -1 and ClassCount, throw the same internal error.
    EXPECT_EQ(ErrorOf([&] { table->ClassNameByIndex(-1); }),
              "internal: Out of range when indexing to C++ class headers from 'ClassNameByIndex'.");
    EXPECT_EQ(ErrorOf([&] { table->ClassNameByIndex(table->ClassCount()); }),
              "internal: Out of range when indexing to C++ class headers from 'ClassNameByIndex'.");
    // HeaderAt answers nullptr where ClassNameByIndex throws.
    EXPECT_EQ(table->HeaderAt(table->ClassCount()), nullptr);
}

TEST_F(ClassRegistryTest, HeaderTableKnowsTransitiveAncestors) {
    int root = ClassIndexOf<CScriptableClass>();
    int leaf = ClassIndexOf<CBindLeaf>(), base = ClassIndexOf<CBindBase>(), mid = ClassIndexOf<CBindMid>();

    // Ancestors in ascending class index, although the leaf was registered before its bases.
    EXPECT_EQ(table->AncestorsOf(leaf), (std::vector<int>{root, base, mid}));
    // The same query can be made by name instead of index.
    EXPECT_EQ(table->Ancestors("CBindMid"), (std::vector<int>{root, base}));
    EXPECT_TRUE(table->AncestorsOf(root).empty());
    EXPECT_TRUE(table->AncestorsOf(0).empty());

    EXPECT_TRUE(table->Inherits("CBindLeaf", "CBindBase"));
    EXPECT_TRUE(table->Inherits("CBindLeaf", "CScriptableClass"));
    EXPECT_FALSE(table->Inherits("CBindBase", "CBindLeaf"));
    // A class does not count as derived from itself.
    EXPECT_FALSE(table->IsDerived(leaf, leaf));
    EXPECT_FALSE(table->Inherits("CBindOther", "CBindBase"));
    // The string class has no base, so it does not descend from CScriptableClass.
    EXPECT_FALSE(table->Inherits("string", "CScriptableClass"));

    EXPECT_EQ(ErrorOf([&] { table->Inherits("CBindLeaf", "CNoSuchClass"); }),
              "internal: Passing non-registered class to 'CPPExports::Inherits()'.");
    EXPECT_EQ(ErrorOf([&] { table->Ancestors("CNoSuchClass"); }),
              "internal: Passing non-registered class to 'CPPExports::Ancestors()'.");
}

TEST_F(ClassRegistryTest, HeaderTableListsMembersWithTheirTypes) {
    const ossel::CClassHeader* header = table->FindHeader("CBindBase");
    ASSERT_NE(header, nullptr);
    ASSERT_NE(header->FindProperty("label"), nullptr);
    EXPECT_EQ(header->FindProperty("label")->type, ossel::TypeObjectOf<ossel::CStringObject>());

    const ossel::CScriptFunction* add = header->FindMethod("Add");
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->returnType, ossel::CTypes::Get(2));
    ASSERT_EQ(add->params.size(), 2u);
    EXPECT_EQ(add->params[1].type, ossel::CTypes::Get(2));
    // The definition gave no parameter names, so each name is empty.
    EXPECT_EQ(add->params[1].name, "");
    EXPECT_FALSE(add->hasEllipsis);

    const ossel::CScriptFunction* sum = header->FindMethod("Sum");
    ASSERT_NE(sum, nullptr);
    // The variadic binding has no fixed parameters, only the ellipsis.
    EXPECT_TRUE(sum->hasEllipsis);
    EXPECT_TRUE(sum->params.empty());

    // The string class is class 0 with its five methods.
    const ossel::CClassHeader* string = table->HeaderAt(0);
    ASSERT_NE(string, nullptr);
    EXPECT_EQ(string->MethodCount(), 5);
    EXPECT_EQ(string->PropertyCount(), 0);
    EXPECT_EQ(string->MethodAt(3).name, "Mid");
}

// "Who" is declared by CBindBase and again by CBindMid; CBindBase has the lower class index. The compiler's
// view and the run-time lookups must agree on the nearer declaration, or a call typed against one binding
// would run another.
TEST_F(ClassRegistryTest, CompileTimeAndRunTimeLookupsAgreeOnTheNearestDeclaration) {
    int leaf = ClassIndexOf<CBindLeaf>(), mid = ClassIndexOf<CBindMid>(), base = ClassIndexOf<CBindBase>();

    // The search walks up from the leaf, so CBindMid's "Who" is reached before CBindBase's.
    ossel::TMemberHit<ossel::CScriptFunction> hit = table->FindMethod(leaf, "Who");
    EXPECT_EQ(hit.classIndex, mid);
    EXPECT_EQ(ossel::FindMethodInClass(leaf, "Who"), ossel::CClassStatics<CBindMid>::methods.Find("Who"));
    CBindLeaf object;
    // All three lookups must return the same entry.
    EXPECT_EQ(object.FindMethod("Who"), ossel::CClassStatics<CBindMid>::methods.Find("Who"));

    // Members declared once are found where they are declared.
    EXPECT_EQ(table->FindMethod("CBindLeaf", "Add").classIndex, base);
    EXPECT_EQ(table->FindProperty("CBindLeaf", "value").classIndex, base);
    // FindOwnMethod searches only the class's own table, and CBindLeaf declared nothing.
    EXPECT_EQ(table->FindOwnMethod("CBindLeaf", "Add"), nullptr);
    EXPECT_NE(table->FindOwnMethod("CBindBase", "Add"), nullptr);

    // Unknown classes and members.
    EXPECT_EQ(table->FindMethod("CNoSuchClass", "Add").classIndex, -1);
    EXPECT_EQ(table->FindMethod(leaf, "Nope").entry, nullptr);
    // An index past every class also yields -1.
    EXPECT_EQ(table->FindProperty(9999, "value").classIndex, -1);
}

TEST_F(ClassRegistryTest, ObjectsFindMembersExactlyThroughTheirChain) {
    CBindLeaf leaf;
    EXPECT_NE(leaf.FindProperty("value"), nullptr);  // an empty own table still reaches the ancestors
    EXPECT_EQ(leaf.FindProperty("Value"), nullptr);  // names are case-sensitive
    EXPECT_EQ(leaf.FindMethod("value"), nullptr);    // properties and methods are separate tables
    EXPECT_EQ(leaf.FindMethod("Nope"), nullptr);
    EXPECT_EQ(leaf.GetType(), ossel::TypeObjectOf<CBindLeaf>());

    CScriptableClass root;
    EXPECT_EQ(root.FindMethod("Add"), nullptr);
    EXPECT_EQ(root.GetType()->name, "CScriptableClass");

    // The type object casts by the dynamic class.
    CType* base = ossel::TypeObjectOf<CBindBase>();
    CBindOther other;
    // CBindLeaf descends from CBindBase, so the cast keeps the pointer; CBindOther does not, so
    // its cast gives nullptr.
    EXPECT_EQ(base->CastObject(&leaf), &leaf);
    EXPECT_EQ(base->CastObject(&other), nullptr);
    EXPECT_EQ(base->CastObject(nullptr), nullptr);
    // A second type object for a registered name is the registered one.
    EXPECT_EQ(ossel::CreateTypeObject<CBindOther>("CBindBase"), base);
}

TEST_F(ClassRegistryTest, DuplicateMemberNamesThrow) {
    EXPECT_EQ(ErrorOf([] {
                  // CBindOther already holds "Add" from EnsureRegistered, so adding it again
                  // throws.
                  ossel::CInterfaceDefinition<CBindOther> def;
                  def.AddMethod(ossel::new_method<CBindOther>("Add", &CBindOther::Add), "");
              }),
              "runtime: Cannot register method \"Add\" more than once.");
    EXPECT_EQ(ErrorOf([] {
                  ossel::CInterfaceDefinition<CBindBase> def;
                  def.AddProperty(ossel::new_property<CBindBase>("value", &CBindBase::value), "");
              }),
              "runtime: Cannot register property \"value\" more than once.");
    // The same name in a derived class is accepted (it hides the ancestor's).
    EXPECT_EQ(ossel::CClassStatics<CBindMid>::methods.Find("Who")->GetName(), std::string("Who"));
    // A refused binding does not stay in the table.
    EXPECT_EQ(ossel::CClassStatics<CBindOther>::methods.Items().size(), 1u);
}

TEST(BitMatrixTest, TransitiveClosureFollowsChainsAcrossWords) {
    ossel::CBitMatrix m;
    m.Resize(40);  // two words per row
    m.Set(0, 35);
    m.Set(35, 2);
    m.Set(2, 39);
    // The chain 0 to 35 to 2 to 39 crosses the word boundary twice.
    m.TransitiveClosure();
    EXPECT_TRUE(m.Test(0, 39));
    EXPECT_TRUE(m.Test(35, 39));
    EXPECT_FALSE(m.Test(39, 0));
    // The closure adds no diagonal bit when the graph has no cycle.
    EXPECT_FALSE(m.Test(0, 0));
    // Reset clears a single bit, including one the closure set.
    m.Reset(0, 39);
    EXPECT_FALSE(m.Test(0, 39));
}

}  // namespace
