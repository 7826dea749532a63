#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "StackThread.h"
#include "ossel/SyntaxTree.h"

namespace ossel {
namespace {

TEST(NameTableTest, EntersCopiesFindsThemAfterGrowingAndKeepsTheFirstValue) {
    STArena arena;
    STNameTable<std::int32_t> table(arena);
    // Names that share prefixes and lengths, and the empty name: many more than the first table holds.
    std::vector<std::string> names{""};
    for (int i = 0; i < 5000; ++i) names.push_back("n" + std::to_string(i));
    std::vector<std::string_view> keys;
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::string source = names[i];
        auto [key, value] = table.FindOrEnter(source, [&] { return static_cast<std::int32_t>(i); });
        source.assign(source.size(), '?');  // the table keeps its own copy
        EXPECT_EQ(key, names[i]);
        EXPECT_EQ(*value, static_cast<std::int32_t>(i));
        keys.push_back(key);
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::int32_t* found = table.Find(names[i]);
        ASSERT_NE(found, nullptr) << names[i];
        EXPECT_EQ(*found, static_cast<std::int32_t>(i));
        // Entering again finds the first entry: the same copy and value, make() not called.
        auto [key, value] = table.FindOrEnter(names[i], [] {
            ADD_FAILURE();
            return -1;
        });
        EXPECT_EQ(key.data(), keys[i].data());
        EXPECT_EQ(*value, static_cast<std::int32_t>(i));
        EXPECT_EQ(key.data()[key.size()], '\0');
    }
    for (const char* absent : {"n5000", "n", "n00", "N1", "n1 "}) EXPECT_EQ(table.Find(absent), nullptr) << absent;
}

// The two predicates beside IsReferenceable: only a bare variable is a variable, even where an expression
// yields a reference to storage (a property, an assignment, a subscript, a prefix increment), and no
// expression answers the second.
TEST(SyntaxTreeTest, OnlyABareVariableIsAVariableAndNoExpressionATypeExpression) {
    STArena arena;
    auto var = [&] { return new (arena) STVar("a"); };
    const std::vector<std::pair<const char*, STExpr*>> cases = {
        {"variable", var()},
        {"bool", new (arena) STBoolean(true)},
        {"int", new (arena) STInteger(7)},
        {"float", new (arena) STFloat(1.5f)},
        {"string", new (arena) STString("a")},
        {"null", new (arena) STNullObject()},
        {"function call", new (arena) STFunction("a", new (arena) STNodeList(arena))},
        {"property", new (arena) STObjProp(var(), "p")},
        {"method call", new (arena) STObjMethod(var(), "m", new (arena) STNodeList(arena))},
        {"assignment", new (arena) STAssignment(var(), var())},
        {"subscript", new (arena) STArraySubscript(var(), new (arena) STInteger(0))},
        {"prefix increment", new (arena) STIncDec(0, false, var())},
        {"postfix increment", new (arena) STIncDec(0, true, var())},
        {"sign", new (arena) STUnarySign('-', var())},
        {"conditional", new (arena) STConditionalOp(var(), var(), var())},
    };
    for (const auto& [what, expr] : cases) {
        EXPECT_EQ(expr->IsVariable(), std::string(what) == "variable") << what;
        EXPECT_FALSE(expr->IsTypeExpression()) << what;
    }
}

// A leaf that counts its destructor's runs.
class CountedLeaf : public STInteger {
public:
    explicit CountedLeaf(int& deleted) : STInteger(1), deleted_(deleted) {}
    ~CountedLeaf() override { ++deleted_; }

private:
    int& deleted_;
};

// A tree nests as deep as its expressions, and a compilation that fails near the end of the stack drops its
// tree right there: its destructors take one level of the stack however deep it is. A chain of 200,000
// levels of every kind of owning link (far beyond what the parser lets through) goes on a thread with a
// stack of 128 KiB, each of its leaves once.
TEST(SyntaxTreeTest, ATreeOfAnyDepthGoesWithoutRecursing) {
    constexpr int kLevels = 200000;
    STArena arena;
    int deleted = 0;
    auto leaf = [&] { return new (arena) CountedLeaf(deleted); };
    STExpr* chain = leaf();
    int leaves = 1;
    for (int i = 0; i < kLevels; ++i) {
        switch (i % 5) {
            case 0:
                chain = new (arena) STBinaryArithOp(chain, 0, leaf());
                ++leaves;
                break;
            case 1:
                chain = new (arena) STUnarySign(1, chain);
                break;
            case 2:
                chain = new (arena) STObjProp(chain, "next");
                break;
            case 3:
                chain = new (arena) STConditionalOp(leaf(), leaf(), chain);
                leaves += 2;
                break;
            default: {
                auto* args = new (arena) STNodeList(arena);
                args->Append(leaf());
                args->Append(chain);
                chain = new (arena) STFunction("f", args);
                ++leaves;
            }
        }
    }
    STNode* root = new (arena) STExprStatement(chain);
    test::RunOnStackOf(std::size_t{128} << 10, [root] { delete root; });
    EXPECT_EQ(deleted, leaves);
}

}  // namespace
}  // namespace ossel
