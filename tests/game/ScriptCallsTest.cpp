#include "game/GameWorldFixture.h"
#include "game/ScriptCalls.h"
#include "ossel/Exceptions.h"

namespace {

using gametest::GameWorld;

TEST_F(GameWorld, TypedCallsFindTheExactNameThenTheFirstBaseOnly) {
    ossel::CScript* script = game->GetScript("_calls.sc",
                                             "string Name() { return \"Boat\"; }\n"
                                             "bool Yes() { return true; }\n"
                                             "int Twice(int n) { inits = inits + 1; return n * 2; }\n"
                                             "void Nothing() { }\n"
                                             "int NotBool() { inits = inits + 1; return 3; }\n");
    std::string text;
    EXPECT_TRUE(CallScriptFunctionString(script, "Name", text));
    EXPECT_EQ(text, "Boat");
    bool flag = false;
    EXPECT_TRUE(CallScriptFunctionBool(script, "Yes", flag));
    EXPECT_TRUE(flag);
    std::int32_t number = -1;
    EXPECT_TRUE(CallScriptFunctionInt(script, "Twice", number, ossel::CArgsImpl1<std::int32_t>(nullptr, 21)));
    EXPECT_EQ(number, 42);

    // The game script is the class script's first base.
    number = -1;
    EXPECT_TRUE(CallScriptFunctionInt(script, "BaseOnly", number, ossel::NoArgs));
    EXPECT_EQ(number, 41);

    // Missing, differently cased or void: the destination keeps its value.
    text = "kept";
    EXPECT_FALSE(CallScriptFunctionString(script, "GetSoundClassName", text));
    EXPECT_FALSE(CallScriptFunctionString(script, "name", text));
    EXPECT_EQ(text, "kept");
    number = -1;
    EXPECT_TRUE(CallScriptFunctionInt(script, "Nothing", number, ossel::NoArgs));
    EXPECT_EQ(number, -1);
    EXPECT_FALSE(CallScriptFunctionBool(nullptr, "Yes", flag));

    // A bool asked of an int function throws once the function has run.
    const std::int32_t before = GameInt("inits");
    EXPECT_THROW(CallScriptFunctionBool(script, "NotBool", flag), ossel::CScriptRuntimeError);
    EXPECT_EQ(GameInt("inits"), before + 1);
}

TEST(BoundedFormatTest, WritesWhatFitsAlwaysTerminatedAndTellsTheWholeLength) {
    char buffer[kBoundedTextSize];
    EXPECT_EQ(FormatBounded(buffer, "n=%i %s", 5, "ok"), 6);
    EXPECT_STREQ(buffer, "n=5 ok");
    // A text longer than the buffer is cut to 511 characters and its terminator.
    const std::string longText(700, 'x');
    EXPECT_EQ(FormatBounded(buffer, "%s!", longText.c_str()), 701);
    EXPECT_EQ(std::string(buffer), std::string(kBoundedTextSize - 1, 'x'));
    EXPECT_EQ(FormatBounded(buffer, "%s", ""), 0);
    EXPECT_STREQ(buffer, "");
}

}  // namespace
