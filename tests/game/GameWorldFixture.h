#pragma once

// The game world of the game and actor suites: the shared script machine with the classes registered once,
// a game script ("game.sc") whose globals the class scripts can write, the native prototypes, and a
// CGameCore over them for each test. Class scripts come from source through the script cache.

#include <gtest/gtest.h>

#include <string>

#include "actors/GameObjects.h"
#include "core/LogFile.h"
#include "game/Game.h"
#include "game/GameCore.h"
#include "game/GameScriptClasses.h"
#include "game/Prototypes.h"
#include "ossel/Collector.h"
#include "ossel/Compiler.h"
#include "ossel/CPPExports.h"
#include "ossel/HostCalls.h"
#include "ossel/StringObject.h"
#include "support/ScriptMachine.h"

namespace gametest {

// Prototypes and string literals live for the program; they are let go at the end so that the leak check
// sees only real leaks.
class GameWorldCleanup : public ::testing::Environment {
public:
    void TearDown() override {
        DestroyClassRegistries();
        ClosePhysicsLibrary();
        ossel::CollectGarbage(skerrow::test::SharedScriptMachine());
        ossel::ClearStringLiteralTable();
    }
};

inline void EnsureGameClasses() {
    static const bool done = [] {
        skerrow::test::RegisterScriptClassesOnce({&ProvideGameObjectScriptClass, &ProvideGameScriptClasses});
        if (!ossel::gClassHeaderTable) ossel::gClassHeaderTable = ossel::BuildClassHeaderTable();
        ::testing::AddGlobalTestEnvironment(new GameWorldCleanup);
        return true;
    }();
    (void)done;
    RegisterNativePrototypes();
}

// The game script of every test: globals that class scripts write to show what they saw.
inline const char* kGameScript =
    "int destroyed = 0;\n"
    "int inits = 0;\n"
    "string seen = \"\";\n"
    "int BaseOnly() { return 41; }\n";

class GameWorld : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureGameClasses();
        gameScript.reset(ossel::CompileScript("game.sc", kGameScript, nullptr, skerrow::test::SharedScriptMachine()));
        ASSERT_TRUE(gameScript);
        game = std::make_unique<CGameCore>(nullptr, gameScript.get());
    }
    void TearDown() override {
        game.reset();
        gameScript.reset();
        ossel::CollectGarbage(skerrow::test::SharedScriptMachine());
    }

    // Compiles a class script into the cache and offers it to the registries.
    ossel::CScript* AddClassScript(const std::string& fileName, const std::string& source) {
        ossel::CScript* script = game->GetScript(fileName, source);
        game->RegisterClassScript(script, fileName);
        return script;
    }

    std::int32_t GameInt(const char* global) { return ossel::SlotToInt(gameScript->GetGlobal(global)); }
    std::string GameString(const char* global) {
        return ossel::ToStdString(ossel::SlotToPtr<ossel::CStringObject>(gameScript->GetGlobal(global)));
    }

    skerrow::test::ScriptPtr gameScript;
    std::unique_ptr<CGameCore> game;
};

}  // namespace gametest
