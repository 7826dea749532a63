/*
 * Checks the start-up of the application script and the base script that loadScript1 chooses. The
 * fixture points ei at the app's directory loader, creates a virtual machine, builds the basic
 * types and class header table only when absent, and resets the scripts before the machine goes.
 * InitApplicationScript writes its constants into app.sc, runs AppInit, resets the controller map
 * and takes the music volume. A missing global or a missing file ends start-up with an exception.
 * Scripts loaded against the game script resolve names through the game world's mission script
 * when one is set.
 */
#include <gtest/gtest.h>

#include <string>

#include "FakeGameWorld.h"
#include "app/App.h"
#include "app/AppServices.h"
#include "app/Multithreading.h"
#include "core/Exceptions.h"
#include "core/LogFile.h"
#include "ossel/CPPExports.h"
#include "ossel/Exceptions.h"
#include "ossel/RegisterClasses.h"
#include "ossel/Script.h"
#include "ossel/Types.h"
#include "ossel/VirtualMachine.h"
#include "scene/EngInterface.h"
#include "AppScriptText.h"
#include "support/ScopedUserFolder.h"
#include "support/TempDir.h"

namespace skerrow::test {
namespace {

class AppScriptInitTest : public ::testing::Test {
protected:
    void SetUp() override {
        ei.dirLoader = &app.dirLoader;
        CreateVirtualMachine(&holder);
        gVirtualMachineHolder = &holder;
        // The types and the class header table are kept in globals and built only when absent;
        // later tests reuse them.
        if (!ossel::CTypes::Void) ossel::CreateBasicTypes();
        ossel::RegisterScriptClasses();
        if (!ossel::gClassHeaderTable) ossel::gClassHeaderTable = ossel::BuildClassHeaderTable();
    }
    void TearDown() override {
        // Both scripts are reset before DestroyVirtualMachine, since they were made on that
        // machine.
        app.appScript.reset();
        app.scriptMath.reset();
        DestroyVirtualMachine();
        gVirtualMachineHolder = nullptr;
        ei.dirLoader = nullptr;
    }

    void WriteAppScript(const std::string& text) {
        dir.Write("scripts/app.sc", text);
        app.dirLoader.AddDirectory(dir.Str(), true);
    }

    // Start-up reads the profile: a player's own save must not reach the test.
    ScopedUserFolder user;
    TempDir dir;
    CApp app;
    TVirtualMachineHolder holder;
};

TEST_F(AppScriptInitTest, TheScriptGetsItsConstantsAndRunsAppInitOrEndsStartUp) {
    WriteAppScript(AppScriptDeclarations() +
                   "int seen;\nvoid AppInit() { seen = FINAL_RELEASE * 1000 + STATS_VIEW_LB_CAMP_01 * 10 + "
                   "AVATARASSETAWARD_AVATAR_SUIT; }\n");
    // The map is reset to 0 1 2 3, but first the global music volume is taken from the profile the
    // old first entry names: profile 1, with 0.25.
    app.controllerMap = {1, 2, 3, 0};
    app.profiles[1].musicVolume = 0.25f;  // the record the first controller-map entry names
    app.InitApplicationScript();
    ASSERT_TRUE(app.appScript);
    EXPECT_EQ(app.appScript->GetGlobal("seen"), ossel::Slot{1233});
    EXPECT_EQ(app.controllerMap, (std::array<std::int8_t, 4>{0, 1, 2, 3}));
    EXPECT_FLOAT_EQ(app.globalMusicVolume, 0.25f);
    EXPECT_TRUE(app.scriptMath);

    // A global the script does not declare, or no script at all, ends start-up.
    for (const char* missing : {"GAMER_PICTURE_GREY", "gui"}) {
        TempDir folder;
        CApp other;
        folder.Write("app.sc", AppScriptDeclarations(missing) + "void AppInit() { }\n");
        other.dirLoader.AddDirectory(folder.Str(), false);
        // Scripts load through ei.dirLoader, so it is pointed at this app's loader before each
        // attempt.
        ei.dirLoader = &other.dirLoader;
        try {
            other.InitApplicationScript();
            ADD_FAILURE() << missing << ": no exception";
        } catch (const ossel::CScriptRuntimeError& e) {
            EXPECT_NE(std::string(e.what()).find("Application tried to write to variable \"" + std::string(missing) +
                                                 "\" that is not declared within the script."),
                      std::string::npos)
                << e.what();
        }
    }
    // With no app.sc at all, the failure is a CRuntimeError from loading rather than a script
    // error.
    CApp empty;
    ei.dirLoader = &empty.dirLoader;
    try {
        empty.InitApplicationScript();
        ADD_FAILURE() << "no exception";
    } catch (const CRuntimeError& e) {
        EXPECT_NE(std::string(e.what()).find("Nepodarilo sa naloadovat script app.sc"), std::string::npos) << e.what();
    }
}

class FakeWorld : public skerrow::test::FakeGameWorld {
public:
    void SetNumPlayersInMissionLoading(std::int32_t) override {}
    ossel::CScript* GetGameScript() override { return game; }
    ossel::CScript* GetMissionScript() override { return mission; }
    void CopySceneSettings() override {}
    IProfilePlayer* GetProfilePlayer(std::int32_t) override { return nullptr; }
    ossel::CScript* game = nullptr;
    ossel::CScript* mission = nullptr;
};

TEST_F(AppScriptInitTest, ScriptsMadeAgainstTheGameScriptSeeTheMissionScript) {
    struct Deleter {
        void operator()(ossel::CScript* s) const { ossel::DeleteScript(s); }
    };
    std::unique_ptr<ossel::CScript, Deleter> game(loadScript1(nullptr, "Game.sc", "int fromGame;\n"));
    std::unique_ptr<ossel::CScript, Deleter> mission(loadScript1(game.get(), "mission.sc", "int fromMission;\n"));
    // Script names are stored in lower case: Game.sc becomes game.sc and Objects\Boat.sc becomes
    // objects\boat.sc, with the backslash kept.
    EXPECT_EQ(game->Name(), "game.sc");
    FakeWorld world;
    world.game = game.get();
    SetGameWorld(&world);
    // Without a mission script the game script is the base; with one, the mission script.
    EXPECT_THROW(loadScript1(game.get(), "a.sc", "void F() { fromMission = 1; }\n"), std::exception);
    world.mission = mission.get();
    // With the mission script in place, the object's script resolves both the mission script's
    // global and the game script's fromGame.
    std::unique_ptr<ossel::CScript, Deleter> object(
        loadScript1(game.get(), "Objects\\Boat.sc", "void F() { fromMission = 1; fromGame = 2; }\n"));
    EXPECT_EQ(object->Name(), "objects\\boat.sc");
    SetGameWorld(nullptr);
}

}  // namespace
}  // namespace skerrow::test
