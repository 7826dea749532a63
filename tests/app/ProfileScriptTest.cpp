// The profile members as scripts reach them through `app`: a script's progress saved and read back by a
// fresh application, byte fields through the binding, and the display choices against the mode lists.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "AppScriptMachine.h"
#include "support/ScriptMachine.h"
#include "app/App.h"
#include "app/AppServices.h"
#include "app/Multithreading.h"
#include "core/Exceptions.h"
#include "gui/GuiScriptClasses.h"
#include "input/InputScriptClasses.h"
#include "ossel/Args.h"
#include "ossel/HostCalls.h"
#include "ossel/RegisterClasses.h"
#include "ossel/Script.h"
#include "ossel/StringObject.h"
#include "ossel/Types.h"
#include "ossel/ValueArrays.h"
#include "ossel/VirtualMachine.h"
#include "scene/EngInterface.h"
#include "sound/ZelmSoundEngine.h"
#include "support/ScopedUserFolder.h"
#include "text/TextScriptClasses.h"

namespace skerrow::test {
namespace {

class ProfileScriptTest : public ::testing::Test {
protected:
    // Starts the application's script machine into `holder`, with `app` as the application, before
    // any test compiles a script.
    void SetUp() override { StartAppScriptMachine(app, holder); }
    void TearDown() override {
        // Members are destroyed only after TearDown returns, so without this reset the script
        // would outlive the machine it was loaded into.
        script.reset();
        StopAppScriptMachine();
    }

    // Compiles `body` after the declarations and runs its function F with `target` as `app`.
    void Run(CApp& target, const std::string& body) {
        // The prefix declares the globals that Int, Float and Text read back, so a body assigns r,
        // r2, r3, b, f and s without declaring them. Each call replaces the previous script, so
        // the getters read only the latest run.
        script.reset(loadScript1(
            nullptr, "test.sc",
            ("CApp app;\nCStringArray names;\nint r;\nint r2;\nint r3;\nbool b;\nfloat f;\nstring s;\n" + body)
                .c_str()));
        // `app` and `names` are bound after compiling and before F runs; `target` may differ from
        // the fixture's `app`, as when a fresh application reads a save.
        script->SetGlobalObject("app", &target);
        script->SetGlobalObject("names", &names);
        // A failed call ends only this helper, while a C++ exception raised inside F reaches the
        // caller, as the parse-error test expects.
        ASSERT_TRUE(ossel::CallScriptFunction(script.get(), "F", ossel::CArgsImpl0(), true));
    }
    // A script int or bool comes back as the slot value cut to 32 bits, so b reads as 1 for true.
    std::int32_t Int(const char* name) { return static_cast<std::int32_t>(script->GetGlobal(name)); }
    float Float(const char* name) { return ossel::SlotToFloat(script->GetGlobal(name)); }
    std::string Text(const char* name) {
        // The string global's slot holds a pointer to a string object, which is converted here to
        // a std::string.
        return ossel::ToStdString(ossel::SlotToPtr<ossel::CStringObject>(script->GetGlobal(name)));
    }

    // Declared first, so it outlives every other member.
    ScopedUserFolder user;
    CApp app;
    CStringArray names;
    TVirtualMachineHolder holder;
    ScriptPtr script;
};

TEST_F(ProfileScriptTest, AScriptsProgressIsSavedAndAFreshApplicationLoadsItBack) {
    // The sound volume is set through player 1, but accessors use the current record, so the save
    // for player 0 still carries 0.5.
    Run(app,
        "void F() {\n"
        "  app.SetMusicVolume(0, 0.25);\n"
        "  app.SetSoundVolume(1, 0.5);\n"
        "  app.SetVoiceVolume(0, 0.75);\n"
        "  app.UnlockCard(0, 12);\n"
        "  app.PickCollectible(0, 7);\n"
        "  app.SetEquipedWeapon(0, 1, 2, \"Harpoon\");\n"
        "  r = app.LoadFinished(0);\n"
        "  app.SaveProfileData(0);\n"
        "  r2 = app.LoadFinished(0);\n"
        "}\n");
    // LoadFinished answers 0 before the save and 1 after it.
    EXPECT_EQ(Int("r"), 0);
    EXPECT_EQ(Int("r2"), 1);
    const std::filesystem::path save = user.Folder() / "profileSave.sav";
    ASSERT_TRUE(std::filesystem::exists(save));

    // A new application holds none of the values above, so whatever the second script reads came
    // from the file.
    CApp fresh;
    Run(fresh,
        "void F() {\n"
        "  r = app.LoadProfileData(0);\n"
        "  f = app.GetMusicVolume(0) + app.GetSoundVolume(0) * 10.0 + app.GetVoiceVolume(0) * 100.0;\n"
        "  b = app.CardUnlocked(0, 12);\n"
        "  r2 = app.IsCollectiblePicked(0, 7) * 10 + app.IsCollectiblePicked(0, 8);\n"
        "  s = app.GetEquipedWeapon(0, 1, 2);\n"
        "}\n");
    EXPECT_EQ(Int("r"), 0);
    // f packs the three volumes into one number: 0.25 + 0.5 × 10 + 0.75 × 100 = 80.25.
    EXPECT_FLOAT_EQ(Float("f"), 0.25f + 5.0f + 75.0f);
    EXPECT_EQ(Int("b"), 1);
    // Collectible 7 was picked and 8 was not: 1 × 10 + 0 = 10.
    EXPECT_EQ(Int("r2"), 10);
    EXPECT_EQ(Text("s"), "Harpoon");

    // Saving for another player writes nothing.
    std::filesystem::remove(save);
    Run(app, "void F() { app.SaveProfileData(1); }\n");
    EXPECT_FALSE(std::filesystem::exists(save));
}

TEST_F(ProfileScriptTest, ByteFieldsFlagsAndTheDisplayChoicesThroughTheBinding) {
    // Three modes and two levels; the stored level 2 matches no antialiasing entry.
    app.resolutions = {{1024, 768}, {1280, 720}, {1920, 1080}};
    app.antialiasingModes = {{"AA_NONE", 0}, {"AA_04", 4}};
    app.CurrentProfile().antialiasing = 2;
    Run(app,
        "void F() {\n"
        "  app.SetDifficulty(0, 300);\n"
        "  app.SetChaseWins(0, 200);\n"
        "  r = app.GetDifficulty(0) * 1000 + app.GetChaseWins(0);\n"
        "  app.SetTurorialStarted(0);\n"
        "  r2 = app.WasTutorialStarted(0) * 10 + app.WasWarshopHintDisplayed(0);\n"
        "  app.SetSelectedResolution(0, 1);\n"
        "  r3 = app.GetSupportedResolutions(names) * 10 + app.GetSupportedAntialiasingLevel(names, 1);\n"
        "  s = app.GetEquipedUpgrade(0, 0, 0);\n"
        "}\n");
    // 300 keeps its low byte, 300 − 256 = 44; 200 read as a signed byte is 200 − 256 = −56; so r =
    // 44000 − 56.
    EXPECT_EQ(Int("r"), 44 * 1000 - 56);
    // The tutorial flag answers its own bit, 4, and the warshop hint is unset: 4 × 10 + 0 = 40.
    EXPECT_EQ(Int("r2"), 40);
    EXPECT_EQ(Int("r3"), 10);  // the chosen mode's index, and no antialiasing entry of level 2
    // Both getters append to the same array: the resolutions first as "W x H", then the level
    // names.
    EXPECT_EQ(names.strings, (std::vector<std::string>{"1024 x 768", "1280 x 720", "1920 x 1080", "AA_NONE", "AA_04"}));
    EXPECT_EQ(Text("s"), "");
}

TEST_F(ProfileScriptTest, AScriptsLoadOfAFileThatDoesNotParseGetsTheReadersError) {
    // The record lacks its closing brace and is scrambled with ScrambleSaveBuffer before it is
    // written, so the load works on the unclosed text.
    std::string broken = "profileData {\n\tdifficulty = 3\n";
    ScrambleSaveBuffer(broken.data(), broken.size());
    std::filesystem::create_directories(user.Folder());
    std::ofstream(user.Folder() / "profileSave.sav", std::ios::binary) << broken;
    // The reader's CConfigParseError passes through the script call to the test.
    EXPECT_THROW(Run(app, "void F() { r = app.LoadProfileData(0); }\n"), CConfigParseError);
    // The failed load leaves difficulty at the value a new application reports, 1.
    EXPECT_EQ(app.GetDifficulty(0), 1);
    // The machine goes on running scripts afterwards.
    Run(app, "void F() { app.SetDifficulty(0, 2); r = app.GetDifficulty(0); }\n");
    EXPECT_EQ(Int("r"), 2);
}

}  // namespace
}  // namespace skerrow::test
