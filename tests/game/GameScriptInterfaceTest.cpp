// The game's script interface as scripts meet it: what they read back from the calls by name and from the
// narrow property kinds (one table of script expressions, each evaluated by a function of an actor's class
// script), and what the interface does not offer.

#include <string>
#include <vector>

#include "actors/Actor.h"
#include "game/GameWorldFixture.h"
#include "ossel/Compiler.h"
#include "ossel/Exceptions.h"
#include "ossel/VirtualMachine.h"

namespace {

using gametest::GameWorld;

struct TCase {
    const char* setup;       // statements run first
    const char* expression;  // a float (an int converts) the case stores
    float expected;
};

class GameScriptInterface : public GameWorld {
protected:
    std::string GameScriptSource() const override {
        return std::string("CGame game;\nfloat result = 0;\n") + gametest::kGameScript;
    }
};

TEST_F(GameScriptInterface, ScriptsReadTheSafeValues) {
    const std::vector<TCase> cases = {
        // A signed 8-bit field keeps the low byte; a bool stores 1 for any true value.
        {"this.hasContactCallback = 300;", "this.hasContactCallback", 44.0f},
        {"this.hasContactCallback = -1;", "this.hasContactCallback", -1.0f},
        {"this.isBoss = 5;", "this.isBoss", 1.0f},
        // The int 2 reaches a float parameter as 2.0.
        {"", "this.ScriptFuncFloat(\"Echo\", 2)", 2.0f},
        {"", "this.ScriptFunc(\"Twice\", 2)", 4.0f},
        // A missing function: the failure values.
        {"", "this.ScriptFunc(\"Missing\")", -1.0f},
        {"", "this.ScriptFuncInt(\"Missing\", 1)", -1.0f},
        {"", "this.ScriptFuncFloat(\"Missing\")", -1.0f},
        {"string s = this.ScriptFuncString(\"Missing\");", "s.Length()", 0.0f},
        {"float n = 0; if (this.ScriptFuncLNO(\"Missing\") == NULL) n = 1;", "n", 1.0f},
        // The lookup by name is exact; only ScriptFuncExists ignores case.
        {"float n = 0; if (this.ScriptFuncExists(\"mixedcase\")) n = 1;", "n", 1.0f},
        {"", "this.ScriptFunc(\"mixedcase\")", -1.0f},
        {"", "this.ScriptFunc(\"MixedCase\")", 5.0f},
        // A function that returns nothing: nothing for the caller to mistake for an answer or a failure.
        {"", "this.ScriptFunc(\"Nothing\")", 0.0f},
        {"", "this.ScriptFuncInt(\"Nothing\")", 0.0f},
        {"", "this.ScriptFuncFloat(\"Nothing\")", 0.0f},
        {"string s = this.ScriptFuncString(\"Nothing\");", "s.Length()", 0.0f},
        {"float n = 0; if (this.ScriptFuncLNO(\"Nothing\") == NULL) n = 1;", "n", 1.0f},
        // Without a mission script every mission call fails.
        {"", "game.MissionFuncFloat(\"Echo\", 1.0)", -1.0f},
        {"", "game.MissionFunc(\"Echo\", 1.0)", -1.0f},
    };
    std::string source =
        "CActor this;\n"
        "string GetCPPClassName() { return \"CActor\"; }\n"
        "string GetGameClassName() { return \"calc\"; }\n"
        "float Echo(float x) { return x; }\n"
        "int Twice(int x) { return x * 2; }\n"
        "int MixedCase() { return 5; }\n"
        "void Nothing() { inits = inits + 1; }\n";
    for (std::size_t i = 0; i < cases.size(); ++i)
        source +=
            "void Case" + std::to_string(i) + "() { " + cases[i].setup + " result = " + cases[i].expression + "; }\n";
    gameScript->SetGlobalObject("game", game.get());
    AddClassScript("_calc.sc", source);
    CActor* calc = game->CreateActor("calc");
    ASSERT_NE(calc, nullptr);
    ossel::CScript* script = calc->GetScript();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::string name = "Case" + std::to_string(i);
        gameScript->SetGlobalFloat("result", 1000.0f);
        ASSERT_TRUE(ossel::CallScriptFunction(script, name.c_str(), ossel::NoArgs, true)) << name;
        EXPECT_FLOAT_EQ(ossel::SlotToFloat(gameScript->GetGlobal("result")), cases[i].expected)
            << cases[i].setup << " " << cases[i].expression;
    }
    EXPECT_EQ(GameInt("inits"), 5);  // the void function ran at each of its five calls
}

// Text run as code would hand every script the whole machine: the game has no such member, so a script that
// asks for one does not compile.
TEST_F(GameScriptInterface, NoMemberRunsTextAsCode) {
    const auto compile = [&](const char* body) {
        return skerrow::test::ScriptPtr(ossel::CompileScript("snippet.sc", std::string("void Run() { ") + body + " }\n",
                                                             gameScript, skerrow::test::SharedScriptMachine()));
    };
    EXPECT_THROW(compile("game.RunScriptSnippet(\"game.time = 1;\");"), ossel::CScriptException);
    EXPECT_NE(compile("game.KillAllTimers();"), nullptr);  // the same call of a member the game has
}

}  // namespace
