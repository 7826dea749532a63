#include <gtest/gtest.h>

#include <string>
#include <vector>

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

}  // namespace
}  // namespace ossel
