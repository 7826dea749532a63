#pragma once

// The game world of the game and actor suites: the shared script machine with the classes registered once,
// the native prototypes, and for each test a game object whose "game.sc" (found through a directory
// loader over a temporary folder) has globals that the class scripts can write. Class scripts come from
// source through the script cache, or from folders that a test adds to `loader`.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "actors/GameObjects.h"
#include "app/App.h"
#include "app/Multithreading.h"
#include "core/DirLoader.h"
#include "core/LogFile.h"
#include "game/Game.h"
#include "game/GameScriptClasses.h"
#include "game/Prototypes.h"
#include "gui/GuiScriptClasses.h"
#include "input/InputScriptClasses.h"
#include "ossel/Collector.h"
#include "ossel/Compiler.h"
#include "ossel/CPPExports.h"
#include "ossel/HostCalls.h"
#include "ossel/StringObject.h"
#include "scene/EngInterface.h"
#include "scene/ObjectNode.h"
#include "sound/ZelmSoundEngine.h"
#include "support/ScriptMachine.h"
#include "support/TempDir.h"
#include "text/TextScriptClasses.h"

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
        // The program's classes, so that scripts of the game world may also use `app` and what it hands out.
        skerrow::test::RegisterScriptClassesOnce({&ProvideAppScriptClasses, &ProvideGameObjectScriptClass,
                                                  &ProvideGameScriptClasses, &ProvideGuiScriptClasses,
                                                  &ProvideInputScriptClasses, &ProvideSoundScriptClasses,
                                                  &ProvideTextScriptClasses});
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

// A class script like the sample's enemy boat, which sinks once its damage takes its health, with an
// "OnDestroy" that plays its death (its effect and its cue) as a script author would add it. `init` is the body
// of its "Init".
inline std::string DyingBoatScript(const std::string& gameClass, const std::string& init) {
    return "CActor this;\n"
           "string GetCPPClassName() { return \"CActor\"; }\n"
           "string GetGameClassName() { return \"" +
           gameClass + "\"; }\nvoid Init() { " + init +
           " }\n"
           "void TakeDamage(float amount) {\n"
           "  this.SetHealth(this.health - amount);\n"
           "  if (this.health <= 0.0) this.SetDead();\n"
           "}\n"
           "void OnDestroy() { this.CreateDestructionParticle(); this.PlayDestructionSound(); }\n";
}

// Sinks the actor at (x, y) through its damage and lets the game's removal of the dead take it out and let it
// go; gives what was reported meanwhile. Nothing may hold the actor afterwards.
inline std::string SinkAndRemove(CGame& game, CActor& actor, float x, float y) {
    actor.position.x = x;
    actor.position.y = y;
    const ossel::ObjectSlot slot = ossel::ObjectToSlot(&actor);
    CLogCapture log;
    actor.TakeDamage(1000.0f);
    game.Tick(0.1f);
    EXPECT_EQ(ossel::SlotToObject(slot), nullptr) << "the sunk actor outlived its removal";
    return log.Joined();
}

class GameWorld : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureGameClasses();
        gameDir.Write("game/game.sc", GameScriptSource());
        loader.AddDirectory((gameDir.Path() / "game").string(), true);
        previousLoader = ei.dirLoader;
        ei.dirLoader = &loader;
        game = std::make_unique<CGame>();
        gameScript = game->GetGameScript();
    }
    void TearDown() override {
        // A mission load starts the loading screen, which the application's frame would end.
        if (LoadingScreenExists()) StopLoadingScreen();
        game.reset();
        ei.dirLoader = previousLoader;
        ossel::CollectGarbage(skerrow::test::SharedScriptMachine());
    }

    // The game script of the suite's tests.
    virtual std::string GameScriptSource() const { return kGameScript; }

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

    skerrow::test::TempDir gameDir;
    CDirLoader loader;
    CDirLoader* previousLoader = nullptr;
    std::unique_ptr<CGame> game;
    ossel::CScript* gameScript = nullptr;  // the game's
};

// The game world with an application installed as gApp, whose object meshes the test adds (islands,
// stored islands and models are made from them); the meshes go with the test.
class GameWorldWithApp : public GameWorld {
protected:
    void SetUp() override {
        GameWorld::SetUp();
        previousApp = gApp;
        gApp = &app;
    }
    void TearDown() override {
        game.reset();
        for (auto& [key, mesh] : app.objectMeshes) mesh->DeleteTree();
        app.objectMeshes.clear();
        gApp = previousApp;
        GameWorld::TearDown();
    }
    // An object mesh under its lower-cased "<model>_root" key, with `children` beneath it.
    void AddObjectMesh(const std::string& key, std::initializer_list<CSceneNode*> children) {
        auto* root = new CObjectNode();
        root->name = key;
        for (CSceneNode* child : children) root->AddChild(child);
        app.objectMeshes[key] = root;
    }

    CApp app;
    CApp* previousApp = nullptr;
};

}  // namespace gametest
