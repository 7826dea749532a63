// The application object: its data folders and texts, the material adaptation of scene files, the small
// operations of its script interface, its service to input and the GUI, and the script helpers of start-up.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "FakeGameWorld.h"
#include "app/App.h"
#include "app/LoadingTimes.h"
#include "app/Multithreading.h"
#include "app/StartupSteps.h"
#include "core/Exceptions.h"
#include "core/LogFile.h"
#include "ossel/Script.h"
#include "ossel/Types.h"
#include "ossel/RegisterClasses.h"
#include "render/Material.h"
#include "render/PostProcess.h"
#include "scene/EngInterface.h"
#include "sound/ZelmSoundEngine.h"
#include "text/StringWrap.h"
#include "support/TempDir.h"

namespace skerrow::test {
namespace {

// A working folder of the test's own, as the program has one.
class AppFolderTest : public ::testing::Test {
protected:
    // Relative paths such as "skerrowData/..." that the application scans must resolve inside the
    // temporary folder. The loading-time list is cleared so each test sees only the entries its
    // own steps record.
    void SetUp() override {
        saved_ = std::filesystem::current_path();
        std::filesystem::current_path(dir.Path());
        ClearLoadingTimes();
    }
    // Restores the working folder before the TempDir member is destroyed. Resets globals the tests
    // change: ei.dirLoader still points at a loader that no longer exists after the test, and the
    // resolution and title go back to the values the first test checks.
    void TearDown() override {
        std::filesystem::current_path(saved_);
        ei.dirLoader = nullptr;
        gChosenResolution = {1280, 720};
        gWindowTitle = "Skerrow";
    }

    // Returns the recorded loading-time names in order, so a test can check exactly which start-up
    // steps logged a time.
    std::vector<std::string> LoadingNames() {
        std::vector<std::string> names;
        for (const TLoadingTime& t : GetLoadingTimes()) names.push_back(t.name);
        return names;
    }

    TempDir dir;

private:
    std::filesystem::path saved_;
};

// boat.tga exists under both data and update. After the scan only the update copy remains, so the
// recursive tga search counts two files, boat and stone.
TEST_F(AppFolderTest, TheDataFoldersAreScannedWithTheUpdateCopyWinningAndTheFixedSettingsWritten) {
    dir.Write("skerrowData/data/boat.tga", "data");
    dir.Write("skerrowData/data/sub/stone.tga", "data");
    dir.Write("skerrowData/scripts/app.sc", "int a;");
    dir.Write("skerrowData/sound/xact/win/xactp1.xgs", "x");
    dir.Write("update/fixes/boat.tga", "update");
    dir.Write("skerrowData/languages/russian/texts.xml", "<LocaleXml></LocaleXml>");
    dir.Write("skerrowData/languages/english/other.xml", "<LocaleXml></LocaleXml>");
    dir.Write("elsewhere/hidden.sc", "");
    CApp app;
    // Constructing a CApp already points the engine interface's dirLoader at the application's own
    // loader.
    EXPECT_EQ(ei.dirLoader, &app.dirLoader);
    app.SetUpFileSystem();

    CFileHandle boat = app.dirLoader.FindFile("boat.tga");
    ASSERT_TRUE(boat.Valid());
    EXPECT_NE(boat->diskPath.find("update"), std::string::npos) << boat->diskPath;
    std::vector<CFileHandle> tgas;
    EXPECT_EQ(app.dirLoader.FindAllWithExtension(&tgas, "tga", true), 2);  // the data copy of boat.tga is gone
    for (const char* name : {"app.sc", "xactp1.xgs", "texts.xml", "stone.tga"})
        EXPECT_TRUE(app.dirLoader.FindFile(name).Valid()) << name;
    // other.xml sits in the english folder and is not found while the chosen language is russian.
    // hidden.sc lies outside every scanned folder.
    for (const char* name : {"other.xml", "hidden.sc"}) EXPECT_FALSE(app.dirLoader.FindFile(name).Valid()) << name;

    // The folder paths use backslash separators on every platform the test runs on.
    EXPECT_EQ(app.scriptFolder, "skerrowData\\scripts");
    EXPECT_EQ(app.languagesFolder, "skerrowData\\languages");
    EXPECT_EQ(app.language, "russian");
    EXPECT_TRUE(app.fullScreen);
    EXPECT_EQ(gChosenResolution.width, 1280);
    EXPECT_EQ(gChosenResolution.height, 720);
    EXPECT_EQ(gWindowTitle, "Skerrow");
    EXPECT_EQ(LoadingNames(), std::vector<std::string>{"  - LoadConfig"});
}

// broken.xml is cut off mid-tag. The texts from the intact file must still load, while the bad
// file is logged as a critical error instead of throwing.
TEST_F(AppFolderTest, TextsComeFromTheLanguageFolderAndAParseErrorIsACriticalReport) {
    dir.Write("skerrowData/languages/russian/texts.xml",
              "<LocaleXml><String id=\"HELLO\" text=\"Privet\" /></LocaleXml>");
    dir.Write("skerrowData/languages/russian/broken.xml", "<LocaleXml><String id=\"X\"");
    CApp app;
    app.SetUpFileSystem();
    CLogCapture log;
    app.LoadTexts();
    CStringWrap* hello = app.CreateLocalizedString("HELLO");
    ASSERT_NE(hello, nullptr);
    EXPECT_EQ(hello->text, u"Privet");
    // The localized string is created for the caller, who releases it through
    // CStringWrap::Destroy.
    CStringWrap::Destroy(hello);
    EXPECT_NE(log.Joined().find("Critical error: TextDb load error at line"), std::string::npos) << log.Joined();
    EXPECT_EQ(LoadingNames(), (std::vector<std::string>{"  - LoadConfig", "  - texts loading"}));
}

TEST(AppMaterials, SceneFileMaterialsAreAdaptedByScriptAndShader) {
    struct Case {
        const char* script;
        bool pointLight, depthSupport, flagCleared, sorted;
    };
    // pointlightdecal.mtl gets the point-light animator, clears the flag and needs sorting.
    // sonar.mtl only clears the flag, and standard.mtl is left unchanged.
    const std::vector<Case> cases{
        {"pointlightdecal.mtl", true, false, true, true},
        {"sonar.mtl", false, false, true, false},
        {"standard.mtl", false, false, false, false},
    };
    CZelmMaterialDecalCallBack callback;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        CMaterial material;
        material.scriptName = c.script;
        callback.OnMaterial(&material);
        EXPECT_EQ(dynamic_cast<CPointLightDecalAnimator*>(material.animator.get()) != nullptr, c.pointLight);
        EXPECT_EQ(dynamic_cast<CDepthSupportAnimator*>(material.animator.get()) != nullptr, c.depthSupport);
        EXPECT_EQ(material.flag, !c.flagCleared);
        EXPECT_EQ(material.needSorting, c.sorted);
    }
    // A null material must be accepted without effect.
    callback.OnMaterial(nullptr);
}

TEST(AppOperations, FogColourPartsOverlapAsTheyAreShifted) {
    struct Case {
        int red, green, blue;
        std::uint32_t colour;
    };
    // The parts are combined with OR, not addition: red 1 shifted by 16 and green 256 shifted by 8
    // are both 0x10000, so the result is 0x00010000 rather than 0x00020000.
    const std::vector<Case> cases{
        {255, 0, 0, 0x00FF0000u},
        {1, 256, 0, 0x00010000u},  // green's ninth bit lands on red's first
        {0x12, 0x34, 0x56, 0x00123456u},
    };
    CApp app;
    for (const Case& c : cases) {
        EXPECT_EQ(static_cast<std::uint32_t>(app.SetFogColor(c.red, c.green, c.blue)), c.colour);
        // Besides returning the colour, SetFogColor stores it in the engine interface.
        EXPECT_EQ(ei.fogColour, c.colour);
    }
}

// Stubs the world so only CopySceneSettings has an effect, which is counted to see when the editor
// copies settings back.
class FakeWorld : public skerrow::test::FakeGameWorld {
public:
    void SetNumPlayersInMissionLoading(std::int32_t) override {}
    ossel::CScript* GetGameScript() override { return nullptr; }
    ossel::CScript* GetMissionScript() override { return nullptr; }
    void CopySceneSettings() override { ++copies; }
    IProfilePlayer* GetProfilePlayer(std::int32_t) override { return nullptr; }
    int copies = 0;
};

TEST(AppOperations, TheEditorPausesAndLeavingItCopiesTheSceneSettings) {
    CApp app;
    FakeWorld world;
    // The world is registered so ToggleEditorMode can reach it. It is unregistered before the
    // local object goes out of scope.
    SetGameWorld(&world);
    // Each toggle returns the new state as 1 or 0. Entering the editor pauses the application, and
    // only leaving it copies the scene settings.
    EXPECT_EQ(app.ToggleEditorMode(), 1);
    EXPECT_TRUE(app.IsPaused());
    EXPECT_EQ(world.copies, 0);
    EXPECT_EQ(app.ToggleEditorMode(), 0);
    EXPECT_FALSE(app.IsPaused());
    EXPECT_EQ(world.copies, 1);
    SetGameWorld(nullptr);

    EXPECT_EQ(app.ShowTime(), 1);
    EXPECT_EQ(app.ShowTime(), 0);
    // FPS display starts off, so its first toggle returns 1.
    EXPECT_EQ(app.ShowFPS(), 1);
    app.controllerMap = {3, 2, 1, 0};
    // Resetting restores the identity mapping, in which pad i drives player i.
    app.ResetPlayerControllers();
    EXPECT_EQ(app.controllerMap, (std::array<std::int8_t, 4>{0, 1, 2, 3}));
}

TEST(AppHosts, AnInactiveWindowHidesTheMouseButtonFromTheGui) {
    CApp app;
    app.mouseLB = GUI_MOUSE_JUST_PRESSED;
    EXPECT_EQ(app.GetLeftMouseButton(), GUI_MOUSE_JUST_PRESSED);
    // While the window is inactive, the GUI sees the button as up whatever its stored state is.
    app.windowInactive = true;
    EXPECT_EQ(app.GetLeftMouseButton(), GUI_MOUSE_UP);
    // Pad indices from outside 0..3 stay on a record.
    EXPECT_EQ(&app.GetGamepadRecord(7), &app.GetGamepadRecord(3));
    EXPECT_EQ(&app.GetXInputPollEntry(-1), &app.GetXInputPollEntry(0));
}

// ---- the script helpers of start-up ----

class StartupScriptTest : public AppFolderTest {
protected:
    // The basic types and the class header table are global and outlive a single test. They are
    // built only when not yet present, so later tests in the same process reuse them.
    void SetUp() override {
        AppFolderTest::SetUp();
        CreateVirtualMachine(&holder);
        gVirtualMachineHolder = &holder;
        if (!ossel::CTypes::Void) ossel::CreateBasicTypes();
        ossel::RegisterScriptClasses();
        if (!ossel::gClassHeaderTable) ossel::gClassHeaderTable = ossel::BuildClassHeaderTable();
        // Script files are looked up through this loader, which the base TearDown clears from the
        // engine interface.
        ei.dirLoader = &loader;
    }
    void TearDown() override {
        DestroyVirtualMachine();
        gVirtualMachineHolder = nullptr;
        AppFolderTest::TearDown();
    }

    TVirtualMachineHolder holder;
    CDirLoader loader;
};

TEST_F(StartupScriptTest, AFolderCompilesItsScScriptsAndSkipsDotFoldersAndOtherCase) {
    dir.Write("scripts/a.sc", "int a;");
    dir.Write("scripts/sub/b.sc", "int b;");
    dir.Write("scripts/.svn/broken.sc", "this is no script");
    dir.Write("scripts/UPPER.SC", "this is no script either");
    dir.Write("scripts/notes.txt", "plain text");
    loader.AddDirectory(dir.Str(), true);
    CLogCapture log;
    // a.sc and sub/b.sc compile. The .svn folder and UPPER.SC would fail to compile, so passing
    // shows they are skipped, and notes.txt is ignored for its extension.
    EXPECT_NO_THROW(LoadScriptsInFolder(dir.Str() + "/scripts/", nullptr));

    dir.Write("scripts/sub/c.sc", "int c = ;");
    loader.AddDirectory(dir.Str() + "/scripts/sub", false);
    // The loader only knows files present at its last scan, so c.sc is visible only after the sub
    // folder is rescanned. Its syntax error then makes the whole folder load throw.
    loader.RescanDirectory(dir.Str() + "/scripts/sub", false);
    EXPECT_ANY_THROW(LoadScriptsInFolder(dir.Str() + "/scripts/", nullptr));

    // A folder that cannot be searched is reported, not thrown.
    EXPECT_NO_THROW(LoadScriptsInFolder(dir.Str() + "/missing/", nullptr));
}

TEST_F(StartupScriptTest, AScriptThatCannotBeReadThrowsWithItsName) {
    try {
        LoadScriptOrThrow("nothere.sc", nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const CRuntimeError& e) {
        // The message names the script that could not be read.
        EXPECT_NE(std::string(e.what()).find("Nepodarilo sa naloadovat script nothere.sc"), std::string::npos);
    }
}

TEST(StartupTimes, TheLoadingTimesAreReportedInOrderThenForgotten) {
    ClearLoadingTimes();
    LogLoadingTime(GetLoadingTime(), "- InitApp");
    LogLoadingTime(GetLoadingTime(), "- InitWnd");
    CLogCapture log;
    PrintLoadingTimes();
    const std::vector<std::string> texts = log.Texts();
    // Nine texts are printed: a banner, a header, one line per recorded step, then further summary
    // lines including the total time and the shader line. With no shaders loaded, that line reads
    // zero.
    ASSERT_EQ(texts.size(), 9u);
    EXPECT_EQ(texts[0], "****************\n");
    EXPECT_EQ(texts[1], "* Loading times:\n");
    EXPECT_EQ(texts[2].rfind("* - InitApp   ", 0), 0u);
    EXPECT_EQ(texts[3].rfind("* - InitWnd   ", 0), 0u);
    EXPECT_EQ(texts[5].rfind(" total time: ", 0), 0u);
    EXPECT_EQ(texts[7], " shaders(0): load 0.0000   compile 0.0000s\n");
    // Printing also empties the list, so a second print would report no steps.
    EXPECT_TRUE(GetLoadingTimes().empty());
}

}  // namespace
}  // namespace skerrow::test
