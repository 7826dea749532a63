#pragma once

// The world of the suites that end objects through scripts: the player world with the application's script
// objects and a mission script compiled against the game script.

#include <memory>
#include <string>

#include "actors/PlayerWorld.h"
#include "gui/GuiCreator.h"
#include "gui/GuiFrame.h"
#include "gui/GuiHost.h"
#include "gui/GuiMenu.h"
#include "ossel/Exceptions.h"
#include "ossel/HostCalls.h"
#include "sound/ZelmSoundEngine.h"

namespace gonetest {

// The player world with the application's script objects: `app`, `gui` (the application's GUI creator, with
// the application as the GUI's host) and `sound`, and class scripts for every kind the cases make.
class GoneWorld : public playertest::PlayerWorld {
protected:
    void SetUp() override {
        PlayerWorld::SetUp();
        app.guiCreator = std::make_unique<CGuiCreator>();
        previousHost = GuiHost();
        SetGuiHost(&app);
        game->SetLevelSize(10000, 10000);
        // The menus' scripts, found in the data folder as the application finds them.
        for (const char* menuScript : {"holder.sc", "gone.sc", "twice.sc"})
            WriteScript(menuScript, "CGuiMenu this;\nvoid OnDelete() { seen = seen + \"OnDelete;\"; }\n");
        AddClassScript("_boat.sc",
                       "CActor this;\n"
                       "string GetCPPClassName() { return \"CActorSimple\"; }\n"
                       "string GetGameClassName() { return \"boat\"; }\n");
        AddClassScript("_hero.sc", playertest::HeroScript("", "hero"));
        AddClassScript("_gift.sc",
                       "CActor this;\n"
                       "string GetCPPClassName() { return \"CPickup\"; }\n"
                       "string GetGameClassName() { return \"gift\"; }\n"
                       "void PickedUpByPlayer(CPlayer p) { this.Remove(); }\n");
        AddClassScript("_pooled.sc",
                       "string GetCPPClassName() { return \"CProjectileBasic\"; }\n"
                       "string GetGameClassName() { return \"pooled\"; }\n");
        AddClassScript("_brain.sc",
                       "string GetCPPClassName() { return \"CAIControllerFixed\"; }\n"
                       "string GetGameClassName() { return \"brain\"; }\n");
        AddClassScript("_plan.sc",
                       "string GetCPPClassName() { return \"CAIModule\"; }\n"
                       "string GetGameClassName() { return \"plan\"; }\n"
                       "void Go() {}\n");
    }
    void TearDown() override {
        mission.reset();
        game->TearDownMission();
        DestroyGuiMenus(app.menus);
        app.removedMenus.clear();
        SetGuiHost(previousHost);
        PlayerWorld::TearDown();
    }

    // The keeper's "Keep" writes the game script's `kept`, which its own script does not declare.
    void AddKeeper(const std::string& type) {
        AddClassScript("_keeper.sc",
                       "string GetCPPClassName() { return \"CActorSimple\"; }\n"
                       "string GetGameClassName() { return \"keeper\"; }\n"
                       "void Keep(" +
                           type + " o) { kept = o; }\n");
    }

    void CompileMission(const std::string& source) {
        mission.reset(ossel::CompileScript("mission.sc", source, gameScript, skerrow::test::SharedScriptMachine()));
        ASSERT_TRUE(mission);
        mission->SetGlobalObject("app", &app);
        mission->SetGlobalObject("gui", app.guiCreator.get());
        mission->SetGlobalObject("sound", &TheSoundEngine());
    }

    // Runs a function of the script; the text of the script error it ended with, or "" when it ended well.
    static std::string Run(ossel::CScript* script, const char* function, ossel::Slot* result = nullptr) {
        ossel::CVirtualMachine* vm = skerrow::test::SharedScriptMachine();
        const ossel::CScriptFunction* found = script->FindFunction(function);
        if (!found) return std::string("no function ") + function;
        try {
            ossel::InvokeFunction(script, vm, found, ossel::NoArgs);
        } catch (const ossel::CScriptException& error) {
            return error.message.empty() ? std::string("error") : error.message;
        } catch (const std::exception& error) {
            return std::string("not a script error: ") + error.what();
        }
        if (result) *result = vm->ReturnValue();
        return "";
    }
    static bool Truth(ossel::CScript* script, const char* function) {
        ossel::Slot result = -1;
        const std::string error = Run(script, function, &result);
        EXPECT_EQ(error, "") << function;
        return error.empty() && result == 1;
    }

    skerrow::test::ScriptPtr mission;
    IGuiHost* previousHost = nullptr;
};

}  // namespace gonetest
