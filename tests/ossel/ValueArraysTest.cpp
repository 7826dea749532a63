#include "ossel/ValueArrays.h"

#include <gtest/gtest.h>

#include <memory>

#include "BindingFixture.h"
#include "ossel/Exceptions.h"
#include "ossel/Limits.h"

namespace {

using namespace bindtest;

class ValueArraysTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureRegistered(); }
};

TEST_F(ValueArraysTest, IntAndFloatArraysFallBackOutsideTheList) {
    CIntArray ints;
    EXPECT_EQ(CallMethod(&ints, "GetItem", {0}), -1);
    EXPECT_EQ(CallMethod(&ints, "GetItem", {-1}), -1);
    CallMethod(&ints, "AddItem", {7});
    CallMethod(&ints, "AddItem", {-1});
    CallMethod(&ints, "AddItem", {9});
    EXPECT_EQ(CallMethod(&ints, "Size"), 3);
    EXPECT_EQ(CallMethod(&ints, "GetItem", {0}), 7);
    EXPECT_EQ(CallMethod(&ints, "GetItem", {1}), -1);  // a stored -1 reads like a miss
    EXPECT_EQ(CallMethod(&ints, "GetItem", {3}), -1);

    // Removal outside the list changes nothing; inside it moves the later elements down.
    CallMethod(&ints, "RemoveItem", {3});
    CallMethod(&ints, "RemoveItem", {-1});
    EXPECT_EQ(ints.items, (std::vector<std::int32_t>{7, -1, 9}));
    CallMethod(&ints, "RemoveItem", {1});
    EXPECT_EQ(ints.items, (std::vector<std::int32_t>{7, 9}));
    CallMethod(&ints, "RemoveAllItems");
    EXPECT_EQ(CallMethod(&ints, "Size"), 0);

    CFloatArray floats;
    CallMethod(&floats, "AddItem", {FloatSlot(2.5f)});
    EXPECT_EQ(SlotFloat(CallMethod(&floats, "GetItem", {0})), 2.5f);
    EXPECT_EQ(SlotFloat(CallMethod(&floats, "GetItem", {1})), -1.0f);
    CallMethod(&floats, "RemoveItem", {1});
    EXPECT_EQ(floats.items.size(), 1u);
}

// A list takes as many items as the compiler lets an array type declare; one more is a script error that
// names the limit, and the list keeps what it had.
TEST_F(ValueArraysTest, AddingPastTheLimitIsAScriptErrorNamingIt) {
    const auto limit = static_cast<std::size_t>(ossel::kMaxListElements);
    const auto expectRefused = [](auto&& add, const char* member) {
        try {
            add();
            ADD_FAILURE() << member << " grew past the limit";
        } catch (const ossel::CScriptRuntimeError& error) {
            EXPECT_NE(
                std::string(error.what())
                    .find(std::string(member) + ": the list holds 16777216 items, the most a script list may hold"),
                std::string::npos)
                << error.what();
        }
    };
    // Filled from a zeroed block: one memset and one copy, where resize would loop over 16 million elements
    // in this unoptimised test code. The other lists share the check.
    CFloatArray floats;
    {
        const auto zeros = std::make_unique<float[]>(limit - 1);
        floats.items.reserve(limit);
        floats.items.assign(zeros.get(), zeros.get() + limit - 1);
    }
    CallMethod(&floats, "AddItem", {FloatSlot(7.0f)});
    EXPECT_EQ(floats.items.back(), 7.0f);
    expectRefused([&] { CallMethod(&floats, "AddItem", {FloatSlot(8.0f)}); }, "CFloatArray.AddItem");
    EXPECT_EQ(floats.items.size(), limit);
    EXPECT_EQ(floats.items.back(), 7.0f);
    floats.items = {};

    // The unique list makes its own check, after it looked for an equal text: at the limit a repeat is still
    // found, and only a new text is refused.
    CUniqueStringArray unique;
    unique.strings.reserve(limit);
    unique.strings.resize(limit - 1);
    EXPECT_EQ(CallMethod(&unique, "AddString", {ObjectSlot(Str("a"))}), static_cast<std::int32_t>(limit - 1));
    expectRefused([&] { CallMethod(&unique, "AddString", {ObjectSlot(Str("b"))}); }, "CUniqueStringArray.AddString");
    EXPECT_EQ(unique.strings.size(), limit);
    EXPECT_EQ(CallMethod(&unique, "AddString", {ObjectSlot(Str("A"))}), static_cast<std::int32_t>(limit - 1));
}

TEST_F(ValueArraysTest, StringArrayKeepsRepeatsAndMatchesWithoutCase) {
    CStringArray list;
    CallMethod(&list, "AddString", {ObjectSlot(Str("Harbour"))});
    CallMethod(&list, "AddString", {ObjectSlot(Str("Harbour"))});
    CallMethod(&list, "AddString", {0});  // NULL acts as the empty text
    EXPECT_EQ(CallMethod(&list, "Size"), 3);
    EXPECT_EQ(CallMethod(&list, "GetStringIndex", {ObjectSlot(Str("HARBOUR"))}), 0);
    EXPECT_EQ(CallMethod(&list, "GetStringIndex", {0}), 2);
    EXPECT_EQ(SlotText(CallMethod(&list, "GetString", {1})), "Harbour");
    EXPECT_EQ(SlotText(CallMethod(&list, "GetString", {-1})), "");
    EXPECT_EQ(SlotText(CallMethod(&list, "GetString", {3})), "");

    EXPECT_EQ(CallMethod(&list, "RemoveString", {ObjectSlot(Str("harbour"))}), 1);
    EXPECT_EQ(CallMethod(&list, "RemoveString", {ObjectSlot(Str("harbour"))}), 1);
    EXPECT_EQ(CallMethod(&list, "RemoveString", {ObjectSlot(Str("harbour"))}), 0);
    CallMethod(&list, "RemoveStringByIndex", {5});
    EXPECT_EQ(list.strings, std::vector<std::string>{""});
    CallMethod(&list, "RemoveAllStrings");
    EXPECT_EQ(CallMethod(&list, "Size"), 0);

    // Letters beyond A..Z are not folded.
    list.AddString("\xC1rea");
    EXPECT_EQ(list.GetStringIndex("\xE1rea"), -1);
}

TEST_F(ValueArraysTest, UniqueStringArrayKeepsTheFirstSpelling) {
    CUniqueStringArray names;
    EXPECT_EQ(CallMethod(&names, "AddString", {ObjectSlot(Str("Sonar"))}), 0);
    EXPECT_EQ(CallMethod(&names, "AddString", {ObjectSlot(Str("SONAR"))}), 0);
    EXPECT_EQ(CallMethod(&names, "Size"), 1);
    EXPECT_EQ(SlotText(CallMethod(&names, "GetString", {0})), "Sonar");
    EXPECT_EQ(CallMethod(&names, "AddString", {ObjectSlot(Str("Radar"))}), 1);
    EXPECT_EQ(CallMethod(&names, "GetStringIndex", {ObjectSlot(Str("radar"))}), 1);
    EXPECT_EQ(CallMethod(&names, "GetStringIndex", {0}), -1);
    EXPECT_EQ(CallMethod(&names, "RemoveString", {ObjectSlot(Str("sonar"))}), 1);
    EXPECT_EQ(CallMethod(&names, "RemoveString", {ObjectSlot(Str("sonar"))}), 0);
    EXPECT_EQ(names.GetString(0), "Radar");
    EXPECT_EQ(names.GetString(1), "");
}

}  // namespace
