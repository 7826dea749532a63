// The program executable on the harbour mission, given a player, with sample scripts that end what runs them
// from inside the run: a ship script that replaces the player's ship (and so itself), a controller and a
// modifier whose function, called through ScriptFunc, deletes them, and menus that delete themselves in their
// Init and Tick or remove the element their confirm sound is played for. What a script ends is ended at that
// call (its OnDestroy runs there), and the script goes on after it: the object and the script live until the
// run returns, then are freed. The run ends with 0, through the whole shutdown, and the sanitizers report
// nothing.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "ProgramRunFixture.h"

namespace skerrow::test {
namespace {

namespace fs = std::filesystem;

using TFiles = std::vector<std::pair<std::string, std::string>>;

fs::path Scripts() { return DataFolder() / "skerrowData" / "scripts"; }

// The harbour with the campaign's player at its first border point: the player's ships are sailed from the
// mission's start.
std::string HarbourWithPlayer() {
    return PatchedSample(DataFolder() / "skerrowData" / "data" / "missions" / "harbour.sc",
                         "game.LoadLevelSetup(\"harbour.lvl\", 0.0);", "\n  CreateCampaignPlayer(\"border1\");");
}

// The sample ship script of that name with `init` at the end of its Init and `extra` after it; every ship
// logs its Init.
std::string Ship(const char* file, const std::string& init = "", const std::string& extra = "") {
    return PatchedSample(Scripts() / file, "SetUpPlayerShip(this);",
                         std::string("\n  app.Log(\"SHIP ") + file + " init\\n\");" + init) +
           extra;
}

struct Case {
    const char* name;
    TFiles files;
    std::vector<const char*> lines;  // in this order in the output
    bool input = false;              // the replay that presses Return again and again
};

std::vector<Case> Cases() {
    return {
        {"the default ship's Init sails the next ship",
         {{"playerDefault.sc", Ship("playerDefault.sc",
                                    "\n  this.SetActiveShip(this.GetNextShip());\n"
                                    "  app.Log(\"DEFAULT went on \" + this.gameClassName + \"\\n\");")},
          {"playerFlipper.sc", Ship("playerFlipper.sc")}},
         {"SHIP playerDefault.sc init", "SHIP playerFlipper.sc init", "DEFAULT went on player"}},
        {"a ship's Tick changes its script at once",
         {{"playerDefault.sc",
           Ship("playerDefault.sc", "",
                "void Tick() {\n"
                "  this.ChangeScript(\"playerJuggernaut.sc\");\n"
                "  this.ForceScriptChange();\n"
                "  app.Log(\"DEFAULT TICK went on \" + string(this.heavyWeaponSlotsCount) + \"\\n\");\n"
                "}\n")},
          {"playerJuggernaut.sc", Ship("playerJuggernaut.sc")}},
         {"SHIP playerDefault.sc init", "SHIP playerJuggernaut.sc init", "DEFAULT TICK went on 1"}},
        {"a ship's Tick loads a profile that sails another ship",
         {{"playerDefault.sc",
           Ship("playerDefault.sc", "",
                "void Tick() {\n"
                "  app.SetActiveShip(0, 0);\n"
                "  app.SaveProfileData(0);\n"
                "  app.LoadProfileData(0);\n"
                "  app.Log(\"DEFAULT TICK went on \" + string(this.lightWeaponSlotsCount) + \"\\n\");\n"
                "}\n")},
          {"playerFlipper.sc", Ship("playerFlipper.sc")}},
         {"SHIP playerDefault.sc init", "SHIP playerFlipper.sc init", "DEFAULT TICK went on 1"}},
        // The player's controller class, and a modifier class in the place of the secret chart item, which
        // the harbour never makes; the application's tick makes one of each that nothing else holds.
        {"ScriptFunc of a controller and of a modifier that end themselves",
         {{"_controllerPlayer.sc", ReadFile(Scripts() / "_controllerPlayer.sc") +
                                       "int Die() {\n"
                                       "  app.DeleteObject(this);\n"
                                       "  this.enabled = false;\n"
                                       "  app.Log(\"CONTROLLER went on\\n\");\n"
                                       "  return 7;\n"
                                       "}\n"
                                       "void OnDestroy() { app.Log(\"CONTROLLER destroyed\\n\"); }\n"},
          {"_itemSecretChart.sc",
           "string GetCPPClassName() { return \"CModifier\"; }\n"
           "string GetGameClassName() { return \"spike\"; }\n"
           "CModifier this;\n"
           "int Drop(int id) {\n"
           "  CActor carrier = this.owner;\n"
           "  carrier.RemoveModifier(id);\n"
           "  this.lifeStatus = 2;\n"
           "  app.Log(\"MODIFIER went on\\n\");\n"
           "  return 8;\n"
           "}\n"
           "void OnDestroy() { app.Log(\"MODIFIER destroyed\\n\"); }\n"},
          {"app.sc", PatchedSample(Scripts() / "app.sc", "ticks = ticks + 1;",
                                   "\n  if (ticks == 5 && game != NULL) {\n"
                                   "    CController c = game.CreateController(\"controllerPlayer\");\n"
                                   "    int r = c.ScriptFunc(\"Die\");\n"
                                   "    if (c == NULL) app.Log(\"CONTROLLER gone \" + string(r) + \"\\n\");\n"
                                   "    CActor boat = game.CreateActor(\"boat\");\n"
                                   "    int id = boat.AddModifier(\"spike\");\n"
                                   "    CModifier m = boat.GetModifier(id);\n"
                                   "    r = m.ScriptFunc(\"Drop\", id);\n"
                                   "    if (m == NULL) app.Log(\"MODIFIER gone \" + string(r) + \"\\n\");\n"
                                   "    boat.SetDead();\n"
                                   "  }")}},
         {"CONTROLLER destroyed", "CONTROLLER went on", "CONTROLLER gone 7", "MODIFIER destroyed", "MODIFIER went on",
          "MODIFIER gone 8"}},
        // Three menus the application's tick opens: one deletes itself in its Init; one, listed, takes itself
        // out of the list and deletes itself in its Tick; the modal one removes, in its confirm sound, the
        // element that Return confirms.
        {"menus that end themselves or the confirmed element",
         {{"menuGoneInInit.sc",
           "CGuiMenu this;\n"
           "void Init() {\n"
           "  app.DeleteObject(this);\n"
           "  this.SetPosition(0.1, 0.1);\n"
           "  app.Log(\"INIT MENU went on\\n\");\n"
           "}\n"
           "void OnDestroy() { app.Log(\"INIT MENU destroyed\\n\"); }\n"},
          {"menuGoneInTick.sc",
           "CGuiMenu this;\n"
           "int ticked = 0;\n"
           "void Init() { this.modal = false; }\n"
           "void Tick() {\n"
           "  ticked = ticked + 1;\n"
           "  if (ticked != 2) return;\n"
           "  app.RemoveMenu(this);\n"
           "  app.DeleteObject(this);\n"
           "  this.SetPosition(0.2, 0.2);\n"
           "  app.Log(\"TICK MENU went on\\n\");\n"
           "}\n"
           "void OnDestroy() { app.Log(\"TICK MENU destroyed\\n\"); }\n"},
          {"menuConfirmRemoves.sc",
           "CGuiMenu this;\n"
           "void Init() {\n"
           "  this.SetPosition(0.0, 0.0);\n"
           "  this.SetSize(1.0, 1.0);\n"
           "  CGuiButton button = gui.CreateButton();\n"
           "  button.SetPosition(0.4, 0.4);\n"
           "  button.SetSize(0.2, 0.1);\n"
           "  button.canGetFocus = true;\n"
           "  this.AddChild(button);\n"
           "}\n"
           "void PlayConfirmSound(CGuiObject item) {\n"
           "  if (item == NULL) return;\n"
           "  item.Remove();\n"
           "  app.Log(\"CONFIRM removed the item\\n\");\n"
           "}\n"
           "void OnA(CGuiObject item) { if (item == NULL) app.Log(\"CONFIRM went on\\n\"); }\n"},
          {"app.sc", PatchedSample(Scripts() / "app.sc", "ticks = ticks + 1;",
                                   "\n  if (ticks == 3) {\n"
                                   "    CGuiMenu gone = gui.CreateMenu(\"menuGoneInInit.sc\");\n"
                                   "    gone.Init();\n"
                                   "    if (gone == NULL) app.Log(\"INIT MENU gone\\n\");\n"
                                   "    CGuiMenu listed = gui.CreateMenu(\"menuGoneInTick.sc\");\n"
                                   "    listed.Init();\n"
                                   "    CGuiMenu confirming = gui.CreateMenu(\"menuConfirmRemoves.sc\");\n"
                                   "    confirming.Init();\n"
                                   "  }")}},
         {"INIT MENU destroyed", "INIT MENU went on", "INIT MENU gone", "TICK MENU destroyed", "TICK MENU went on",
          "CONFIRM removed the item", "CONFIRM went on"},
         true},
    };
}

class SelfEndingScripts : public ProgramRunFixture {
protected:
    SelfEndingScripts() : ProgramRunFixture("self-ending", "60") {}
    void TearDown() override {
        unsetenv("SKERROW_INPUT_SCRIPT");
        unsetenv("SKERROW_FIXED_STEP");
        ProgramRunFixture::TearDown();
    }
};

TEST_F(SelfEndingScripts, WhatAScriptEndsGoesAfterItsRunAndTheProgramEndsCleanly) {
    // Return pressed and let go every four frames.
    const fs::path input = ProgramFolder() / "self-ending" / "confirm.input";
    {
        std::string presses;
        for (int frame = 4; frame < 60; frame += 4)
            presses += std::to_string(frame) + " key 28 down\n" + std::to_string(frame + 2) + " key 28 up\n";
        std::FILE* file = std::fopen(input.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(presses.data(), 1, presses.size(), file);
        std::fclose(file);
    }
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        ClearUpdates();
        WriteUpdate("harbour.sc", HarbourWithPlayer());
        for (const auto& [name, text] : c.files) WriteUpdate(name, text);
        setenv("SKERROW_FIXED_STEP", "1", 1);
        if (c.input)
            setenv("SKERROW_INPUT_SCRIPT", input.c_str(), 1);
        else
            unsetenv("SKERROW_INPUT_SCRIPT");
        const TRun run = Run();
        ASSERT_TRUE(WIFEXITED(run.status)) << "status " << run.status << "\n" << run.output;
        EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.output;
        EXPECT_EQ(run.output.find("Catched exception!"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("\nGAME SHUT-DOWN\n"), std::string::npos) << run.output;
        std::size_t from = 0;
        for (const char* line : c.lines) {
            const std::size_t at = run.output.find(line, from);
            EXPECT_NE(at, std::string::npos) << "missing or out of order: " << line << "\n" << run.output;
            if (at != std::string::npos) from = at;
        }
        ExpectNoSanitizerReport(run.output);
    }
}

}  // namespace
}  // namespace skerrow::test
