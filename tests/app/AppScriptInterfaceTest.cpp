// The script interface of `app`: its registration (properties, lookups through the base, argument checks,
// documentation notes), the game-input, player and pad members, and the render, debug and control
// members, driven from scripts where the binding itself is part of the behaviour.

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "AppScriptMachine.h"
#include "support/ScriptMachine.h"
#include "FakeGameWorld.h"
#include "app/App.h"
#include "app/AppServices.h"
#include "app/Multithreading.h"
#include "core/LogFile.h"
#include "gui/GuiScriptClasses.h"
#include "input/GameInputXbox.h"
#include "input/InputScriptClasses.h"
#include "input/KeyboardMouseInput.h"
#include "ossel/Args.h"
#include "ossel/CPPExports.h"
#include "ossel/Exceptions.h"
#include "ossel/HostCalls.h"
#include "ossel/InterfaceImpl.h"
#include "ossel/RegisterClasses.h"
#include "ossel/Script.h"
#include "ossel/StringObject.h"
#include "ossel/ScriptVector.h"
#include "ossel/Types.h"
#include "ossel/VirtualMachine.h"
#include "platform/input/FakeInput.h"
#include "platform/input/XInput.h"
#include "platform/sound/XACT3StandIn.h"
#include "platform/windows/Win32.h"
#include "platform/windows/WinUser.h"
#include "render/Material.h"
#include "render/MaterialManager.h"
#include "render/Shaders.h"
#include "render/TextureManager.h"
#include "scene/Camera.h"
#include "scene/EngInterface.h"
#include "sound/ZelmSoundEngine.h"
#include "support/DeviceFixture.h"
#include "support/ScopedUserFolder.h"
#include "support/ScopedValue.h"
#include "support/TempDir.h"
#include "text/TextScriptClasses.h"

namespace skerrow::test {
namespace {

// An input whose answers the test sets.
class FakeInput : public CGameInput {
public:
    // Sets the CGameInput state fields directly, so a test can build inputs that are connected or
    // not and configured or not, with no device behind them.
    FakeInput(IInputHost& host, bool isConnected, bool isConfigured, bool pressesAction) : CGameInput(host) {
        connected = isConnected;
        configLoaded = isConfigured;
        presses = pressesAction;
    }
    // Every action gets the same presses flag, so action 17 in a script behaves like ACTION_OK.
    bool IsActionJustPressed(int) override { return presses; }
    bool presses = false;
};

class FakeWorld : public skerrow::test::FakeGameWorld {
public:
    void SetNumPlayersInMissionLoading(std::int32_t) override {}
    ossel::CScript* GetGameScript() override { return nullptr; }
    ossel::CScript* GetMissionScript() override { return nullptr; }
    // Counts the calls; the editor test reads the count after the editor is left.
    void CopySceneSettings() override { ++copies; }
    IProfilePlayer* GetProfilePlayer(std::int32_t) override { return nullptr; }
    int copies = 0;
};

// The application object registered with the script machine as the program registers it, and a script
// that sees it as `app`.
class AppScriptTest : public ::testing::Test {
protected:
    // StartAppScriptMachine registers the application with a fresh machine, and the game clock
    // starts at 0 in each test.
    void SetUp() override {
        StartAppScriptMachine(app, holder);
        ei.gameTime = 0.0;
    }
    // The world pointer is cleared first, since tests point it at a local FakeWorld. The script
    // goes before the machine that made it.
    void TearDown() override {
        SetGameWorld(nullptr);
        script.reset();
        StopAppScriptMachine();
        ei.gameTime = 0.0;
    }

    // Compiles `body` after the declaration of `app` and runs its function F.
    void Run(const std::string& body) {
        // Every test script gets the globals app, r, f and s ahead of its body. app is then bound
        // to the fixture's CApp and F is called.
        script.reset(loadScript1(nullptr, "test.sc", ("CApp app;\nint r;\nfloat f;\nstring s;\n" + body).c_str()));
        script->SetGlobalObject("app", &app);
        ASSERT_TRUE(ossel::CallScriptFunction(script.get(), "F", ossel::CArgsImpl0(), true));
    }
    std::int32_t Int(const char* name) { return static_cast<std::int32_t>(script->GetGlobal(name)); }

    // The reference is taken before ownership moves into gameInputs. The input lives on the heap,
    // so the reference stays valid for as long as the list keeps it.
    FakeInput& AddInput(bool isConnected, bool isConfigured, bool presses) {
        auto input = std::make_unique<FakeInput>(app, isConnected, isConfigured, presses);
        FakeInput& made = *input;
        app.gameInputs.push_back(std::move(input));
        return made;
    }
    CGameInput& AddPad(int user) {
        // The pad is appended last, so its index in gameInputs is the count before the call.
        app.gameInputs.push_back(std::make_unique<CGameInput_Xbox>(app, user));
        return *app.gameInputs.back();
    }

    CApp app;
    TVirtualMachineHolder holder;
    ScriptPtr script;
};

// The message of the script error the call throws (without the error kind's heading).
std::string ErrorOf(const std::function<void()>& call) {
    // Exception types other than CScriptRuntimeError pass through to the caller, and a call that
    // throws nothing gives "(no error)".
    try {
        call();
    } catch (const ossel::CScriptRuntimeError& e) {
        std::string text = e.what();
        const std::string heading = "Ossel runtime error:\n";
        // rfind from position 0 matches only at the start, so only a leading heading is cut;
        // trailing newlines are cut after it.
        if (text.rfind(heading, 0) == 0) text.erase(0, heading.size());
        while (!text.empty() && text.back() == '\n') text.pop_back();
        return text;
    }
    return "(no error)";
}

// ---- registration ----

TEST_F(AppScriptTest, LookupsFallBackToTheBaseAndPropertiesConvertTheirValues) {
    // Property and method names live in separate tables, so each lookup fails for a name of the
    // other kind.
    EXPECT_NE(app.FindProperty("language"), nullptr);
    EXPECT_NE(app.FindMethod("GetGameInput"), nullptr);
    EXPECT_EQ(app.FindProperty("noSuchMember"), nullptr);
    EXPECT_EQ(app.FindMethod("noSuchMember"), nullptr);
    // Names of the application's members are its own: a property name is no method and the reverse.
    EXPECT_EQ(app.FindMethod("language"), nullptr);
    EXPECT_EQ(app.FindProperty("GetGameInput"), nullptr);

    // A member that only the script base declares is found through `app` as well.
    auto& baseProperties = ossel::CClassStatics<CScriptableClass>::properties;
    auto& baseMethods = ossel::CClassStatics<CScriptableClass>::methods;
    // The members are added only if absent, because the class tables are static and persist from
    // one test to the next. Lookups through app then return the very entries of the base's tables.
    if (baseProperties.Find("baseOnly") == nullptr)
        baseProperties.Register(
            new ossel::interface_property_impl<CScriptableClass, std::int32_t>("baseOnly", std::size_t{0}));
    if (baseMethods.Find("BaseOnly") == nullptr)
        baseMethods.Register(ossel::new_static_method<CScriptableClass>(
            "BaseOnly", +[]() { return 7; }));
    EXPECT_EQ(app.FindProperty("baseOnly"), baseProperties.Find("baseOnly"));
    EXPECT_EQ(app.FindMethod("BaseOnly"), baseMethods.Find("BaseOnly"));

    // Any non-zero value makes a bool property true; a null string makes a string property empty.
    ossel::interface_property* safe = app.FindProperty("safe");
    ASSERT_NE(safe, nullptr);
    safe->Set(&app, 5);
    EXPECT_TRUE(app.safe);
    EXPECT_EQ(safe->Get(holder.machine, &app), 1);
    ossel::interface_property* language = app.FindProperty("language");
    language->Set(&app, 0);
    EXPECT_EQ(app.language, "");

    // The fields behind the properties, as scripts write and read them.
    Run("void F() { app.speed = 2.5; app.numQuerries = 4; app.language = \"slovak\"; app.editorEnabled = 1;\n"
        "  r = app.maxFps; f = app.speed; s = app.windowsLoginName; }\n");
    // maxFps reads 60 though the test never sets it. The script's reads of speed and
    // windowsLoginName go through the same properties it wrote.
    EXPECT_FLOAT_EQ(app.speed, 2.5f);
    EXPECT_EQ(app.numQuerries, 4);
    EXPECT_EQ(app.language, "slovak");
    EXPECT_EQ(app.editorEnabled, 1);
    EXPECT_EQ(Int("r"), 60);
    EXPECT_FLOAT_EQ(ossel::SlotToFloat(script->GetGlobal("f")), 2.5f);
}

// The published member list of `app`, in registration order: properties in lower camel case, methods in
// upper camel case. Each part of the application binds its own members into the one list, so the order is
// checked here once, whole.
TEST_F(AppScriptTest, EveryMemberIsRegisteredOnceInThePublishedOrder) {
    const std::string published =
        "maxFps GetGameInputP1 GetGameInputP2 GameInputJustPressed GetGameInput GetNumberOfGameInputs "
        "GetNumberOfUsefullGameInputs GetPrimaryPlayerInput GetSecondaryPlayerInput SetPrimaryPlayerInput "
        "SetSecondaryPlayerInput CheckNewGamepads UsingController mouseMB mouseLB mouseRB mouseWheel refreshSync "
        "guiResult lowRes language GetDebugTime AddFuncDuration UsePivotForTransparent showUserSignoffNotification "
        "showUserSignonNotification DebugSleep EventStart EventEndAndStart EventEnd IsLeaderboardRefreshing "
        "SetLeaderboard GetLeaderboardCount GetLeaderboardDefaultItem GetLeaderboardItem LeaderboardFilter "
        "ShowGamercard GetLeaderboardError topScore safe AskChooseStorage CheckChooseStorage StorageChosen "
        "IsControllerSignedIn InitSettingsForPlayer InitControllerForPlayer GetPrimaryPlayerControllerIndex "
        "GetSecondaryPlayerControllerIndex GetPlayerName GetPlayerNameByControllerIndex "
        "GetFirstSignedControllerIndex GetProfileType ForcePlayerToSignIn IsControllerConnected ShowAchievments "
        "GiveAchievement CheckAchievement GiveGamerPicture GiveAvatarItem sendingScoreToLeaderboard "
        "stopSendingScoreToLeaderboard SaveScore SaveScoreAndWave SaveScoreAndWaveForMP ResetStorage "
        "SetPlayer1Controller SetPlayer2Controller ResetPlayerControllers ToggleRenderingThread ResetMaxBars "
        "showWater speed hideDebugPrimitives IsKeyJustPressed IsKeyPressed IsKeyJustReleased IsKeyReleased "
        "VisualiseFloat IdentifyBigTextures disableTerrainNM windowsLoginName AdvanceTimeTo GetStringWidth "
        "GetStringHeight GetStringWrapWidth GetStringWrapHeight GetStringWrapHeightNewLined CompareStrings "
        "SetCameraPosition SetCameraRotation SetFogColor SetFogRange WriteConsoleMessage Console SetLeftMotorRumble "
        "SetRightMotorRumble RenderCircle RenderPoint ShowDebugPoint ShowDebugPoint2 ShowDebugLine ShowDebugLine2 "
        "ShowDebugLineColored ShowDebugLine2Colored ShowDebugFloat ShowDebugVector ShowDebugString ShowDebugCircle "
        "ShowDebugCircle2 ShowDebugBool Log GetTempVector GetInitTempVector skipRendering AddMenu RemoveMenu "
        "PushMenuToFront DeleteObject Pause UnPause GetPause Exit ToggleEditorMode IsInEditorMode GetScreenX "
        "GetScreenY GetShowTextureSizes SetShowTextureSizes Profile editorEnabled showGraphs showBars SetShadowBias "
        "numQuerries Reflections Shadows HWShadows ShowFPS ShowStats ShowTime HudLess ShowShadowMap ReloadShaders "
        "CreateFloatArray CreateActorArray CreateLNOArray CreateIntArray CreateStringArray ReleaseActorArray "
        "ReleaseLNOArray ReleaseFloatArray ReleaseIntArray ReleaseStringArray ErrorTrivial ErrorCritical "
        "LocalizedStringExists GetLocalizedString GetEmptyString GetDialogue CreatePlayerShip radarHidden "
        "LoadFinished LoadProfileData LoadProfileDataFromMemory SaveProfileData CheckIfProfileIsAvailable "
        "ResetNosaveFlags UnlockCard CardUnlocked ClearCards SetGlobalMusicVolume GetGlobalMusicVolume "
        "SetGlobalSoundVolume GetGlobalSoundVolume SetGlobalVoiceVolume GetGlobalVoiceVolume SetMusicVolume "
        "GetMusicVolume SetSoundVolume GetSoundVolume SetVoiceVolume GetVoiceVolume SetVibrations GetVibrations "
        "GetSubtitles SetSubtitles SetDifficulty GetDifficulty GetTotalKills SetTotalKills GetChaseWins SetChaseWins "
        "GetCampaignProgress SetCampaignProgress GetSingleMissionProgress SetSingleMissionProgress ClearEquipedItems "
        "ClearUnlockedItems GetCurrentCampaignScore SetCurrentCampaignScore GetActiveShip SetActiveShip "
        "GetActiveWeapon SetActiveWeapon IsCollectiblePicked PickCollectible ResetCollectibles SetEquipedWeapon "
        "GetEquipedWeapon SetEquipedUpgrade GetEquipedUpgrade SetEpisodeKillCount GetEpisodeKillCount "
        "SetEpisodeDeathCount GetEpisodeDeathCount SetEpisodeTime GetEpisodeTime SetEpisodeCoinsFound "
        "GetEpisodeCoinsFound SetEpisodeCollectiblesFound GetEpisodeCollectiblesFound SetEpisodeScore "
        "GetEpisodeScore SetEpisodeEndScore GetEpisodeEndScore WasWarshopHintDisplayed WasSquadshopHintDisplayed "
        "SetWarshopHintDisplayed SetSquadshopHintDisplayed WasTutorialStarted SetTurorialStarted "
        "GetCurrentControllerSetup SetCurrentControllerSetup UnlockExtreme IsExtremeUnlocked GetMenu GetModalMenu "
        "GetMenuByID GetSupportedResolutions GetSupportedAntialiasingLevel SetSelectedAntialiasing "
        "SetSelectedResolution";
    std::vector<std::string> properties, methods;
    std::istringstream words(published);
    // Names are split by the case of their first letter. A change in any member's name, kind or
    // position then shows up as a mismatch.
    for (std::string name; words >> name;)
        (std::islower(static_cast<unsigned char>(name[0])) ? properties : methods).push_back(name);
    // The count, 242 in all, checks the list itself before it is compared.
    ASSERT_EQ(properties.size() + methods.size(), 242u);

    std::vector<std::string> registeredProperties, registeredMethods;
    // Items gives the registered entries in registration order, so the equality checks order and
    // completeness together, and no name can be registered twice.
    for (const ossel::interface_property* p : ossel::CClassStatics<CApp>::properties.Items())
        registeredProperties.emplace_back(p->GetName());
    for (const ossel::interface_method* m : ossel::CClassStatics<CApp>::methods.Items())
        registeredMethods.emplace_back(m->GetName());
    EXPECT_EQ(registeredProperties, properties);
    EXPECT_EQ(registeredMethods, methods);
}

// The checks a call goes through before the member runs: argument count first, then types, each
// with its own message.
TEST_F(AppScriptTest, CallsThatDoNotFitAreRejectedBeforeTheMemberRuns) {
    ossel::interface_method* get = app.FindMethod("GetGameInput");
    ASSERT_NE(get, nullptr);
    EXPECT_EQ(ErrorOf([&] { get->CheckArgCount(2); }), "Passing 2 arguments to \"GetGameInput\", should be 1.");
    ossel::CType* floatArgument[] = {ossel::CTypes::Float};
    EXPECT_EQ(ErrorOf([&] { get->CheckArgTypes(floatArgument); }),
              "Method \"GetGameInput\" awaits arg. 1 of type 'int', whereas you provided 'float'.");
    // A linked call with two arguments never reaches the member.
    intptr_t two[] = {0, 0};
    intptr_t result = 0;
    // A call with two slots fails on the count before GetGameInput sees any argument.
    EXPECT_EQ(ErrorOf([&] { get->Call(holder.machine, &app, &result, 2, two, nullptr); }),
              "Passing 2 arguments to \"GetGameInput\", should be 1.");

    // A script that calls it with two arguments does not compile.
    EXPECT_ANY_THROW(script.reset(loadScript1(nullptr, "bad.sc", "CApp app;\nvoid F() { app.GetGameInput(1, 2); }\n")));

    // The members that do nothing check their arguments all the same, objects of other classes included.
    ossel::interface_method* point = app.FindMethod("ShowDebugPoint2");
    ASSERT_NE(point, nullptr);
    // ShowDebugPoint2's first parameter is typed CLocatedNamedObject. A CVector in that slot is
    // rejected, while null objects in all three slots pass the check.
    EXPECT_EQ((*point->GetParamTypes())[0], ossel::FindType("CLocatedNamedObject"));
    CVector vector;
    intptr_t wrongObject[] = {ossel::ObjectToSlot(&vector), 0, 0};
    EXPECT_NE(
        ErrorOf([&] { point->Call(holder.machine, &app, &result, 3, wrongObject, nullptr); }).find("awaits arg. 1"),
        std::string::npos);
    intptr_t none[] = {0, 0, 0};
    EXPECT_EQ(ErrorOf([&] { point->Call(holder.machine, &app, &result, 3, none, nullptr); }), "(no error)");
}

TEST_F(AppScriptTest, TheDocumentationKeepsTheParameterNotesOfTheCameraSetters) {
    const std::string& doc = ossel::CClassStatics<CApp>::documentation;
    // Counts the `" name="` pairs between the method's opening tag and its closing tag. Each
    // parameter note has a type attribute followed by a name attribute, while the method tag opens
    // with name, so the tag itself is not counted. −1 means the method is not documented.
    auto notesOf = [&](const std::string& method) {
        const std::size_t start = doc.find("<method name=\"" + method + "\"");
        if (start == std::string::npos) return -1;
        const std::size_t end = doc.find("</method>", start);
        int notes = 0;
        for (std::size_t at = doc.find("\" name=\"", start); at < end; at = doc.find("\" name=\"", at + 1)) ++notes;
        return notes;
    };
    EXPECT_EQ(notesOf("SetCameraPosition"), 3);
    EXPECT_EQ(notesOf("SetCameraRotation"), 2);
    EXPECT_EQ(notesOf("SetFogColor"), 0);
    EXPECT_NE(doc.find("<param type=\"float\" name=\"x\">x-ova suradnica pozicie</param>"), std::string::npos);
    EXPECT_NE(doc.find("<prop name=\"language\" type=\"string\">"), std::string::npos);
    EXPECT_NE(doc.find("<section description=\"Members\">"), std::string::npos);
}

// ---- game inputs, players and pads ----

TEST_F(AppScriptTest, AJustPressedActionNamesTheLowestUsableInput) {
    // An input is usable when it is connected and configured. The answer is the index of the first
    // usable input that reports the action, else −1. In the third row, inputs 1 and 2 both press
    // and 1 wins.
    struct Row {
        const char* what;
        std::vector<std::array<bool, 3>> inputs;  // connected, configured, presses
        std::int32_t expected;
    };
    const std::vector<Row> rows{
        {"no inputs", {}, -1},
        {"only unusable inputs press", {{false, true, true}, {true, false, true}}, -1},
        {"two usable inputs press", {{true, true, false}, {true, true, true}, {true, true, true}}, 1},
        {"an unusable one before a usable one", {{false, false, true}, {true, true, true}}, 1},
    };
    for (const Row& row : rows) {
        app.gameInputs.clear();
        for (const auto& [connected, configured, presses] : row.inputs) AddInput(connected, configured, presses);
        EXPECT_EQ(app.GameInputJustPressed(ACTION_OK), row.expected) << row.what;
    }
    // The last row's inputs are still in place. Index 1 presses (100), there are two inputs in all
    // (20), and one of them is usable (1), so r is 121.
    Run("void F() { r = app.GameInputJustPressed(17) * 100 + app.GetNumberOfGameInputs() * 10 + "
        "app.GetNumberOfUsefullGameInputs(); }\n");
    EXPECT_EQ(Int("r"), 100 + 20 + 1);

    // Indices outside the list give null rather than an error.
    EXPECT_EQ(app.GetGameInput(-1), nullptr);
    EXPECT_EQ(app.GetGameInput(2), nullptr);
    EXPECT_EQ(app.GetGameInput(1), app.gameInputs[1].get());
}

TEST_F(AppScriptTest, ADeviceIsFoundByItsInstanceElseByTheLastMatchingProduct) {
    const TDeviceId productA{1}, productB{2}, instanceA{10}, instanceB{11}, instanceC{12};
    // The id strings are formatted by a probe input, the same way the listed inputs format their
    // own.
    auto text = [](const TDeviceId& id) {
        FakeInput probe(*gApp, true, true, false);
        probe.instanceId = id;
        return probe.GetInstanceGuidString();
    };
    struct Row {
        const char* what;
        std::vector<std::pair<TDeviceId, TDeviceId>> inputs;  // instance, product
        std::int32_t expected;
    };
    // An input whose instance id matches wins. Failing that, the lookup takes the last input with
    // a matching product id, and failing both it gives 0, the same answer as a match at index 0.
    // In the third row the instance match at 2 beats the product matches at 0 and 1. In the last
    // row, product matches at 0 and 2 give 2.
    const std::vector<Row> rows{
        {"empty list", {}, 0},
        {"nothing matches", {{instanceB, productB}, {instanceC, productB}}, 0},
        {"instance after product matches", {{instanceB, productA}, {instanceC, productA}, {instanceA, productB}}, 2},
        {"instance first", {{instanceA, productB}, {instanceB, productA}}, 0},
        {"last product match", {{instanceB, productA}, {instanceC, productB}, {instanceC, productA}}, 2},
    };
    for (const Row& row : rows) {
        app.gameInputs.clear();
        for (const auto& [instance, product] : row.inputs) {
            FakeInput& input = AddInput(true, true, false);
            input.instanceId = instance;
            input.productId = product;
        }
        FakeInput product(app, true, true, false);
        product.productId = productA;
        EXPECT_EQ(app.FindGameInputByDevice(text(instanceA), product.GetProductGuidString()), row.expected) << row.what;
    }
}

TEST_F(AppScriptTest, RumbleRequestsGoToThePadOfThePlayersXInputDevice) {
    FakeWorld world;
    SetGameWorld(&world);
    world.time = 10.0f;
    ei.gameTime = 3.0;            // the end time is counted on the game's clock
    AddInput(true, true, false);  // 0: a keyboard
    AddPad(2);                    // 1
    AddPad(3);                    // 2
    app.primaryPlayerInput = 1;
    app.secondaryPlayerInput = 2;

    Run("void F() { app.SetLeftMotorRumble(40000, 0.5, 0); app.SetRightMotorRumble(70000, 1.0, 1); }\n");
    // The third argument picks the player. With 0, the left request goes to the pad of the primary
    // input's user, 2. With 1, the right request goes to the secondary input's user, 3.
    ASSERT_EQ(app.leftMotorRequests[2].size(), 1u);
    EXPECT_EQ(app.leftMotorRequests[2][0].speed, 40000);
    // endTime is the world's time plus the duration, 10.0 + 0.5, not ei.gameTime's 3.0.
    EXPECT_FLOAT_EQ(app.leftMotorRequests[2][0].endTime, 10.5f);
    ASSERT_EQ(app.rightMotorRequests[3].size(), 1u);
    EXPECT_EQ(app.rightMotorRequests[3][0].speed, 4464);  // 70000 cut to 16 bits
    EXPECT_TRUE(app.rightMotorRequests[2].empty());

    // Vibrations off, a keyboard, an index outside the list or no game: nothing is added.
    auto requestCount = [&] {
        std::size_t n = 0;
        for (int pad = 0; pad < CApp::kPlayerSlots; ++pad)
            n += app.leftMotorRequests[pad].size() + app.rightMotorRequests[pad].size();
        return n;
    };
    app.CurrentProfile().vibrations = 0;
    app.SetLeftMotorRumble(40000, 0.5f, 0);
    app.CurrentProfile().vibrations = 1;
    app.primaryPlayerInput = 0;
    app.SetLeftMotorRumble(40000, 0.5f, 0);
    app.primaryPlayerInput = 7;
    app.SetLeftMotorRumble(40000, 0.5f, 0);
    app.primaryPlayerInput = 1;
    SetGameWorld(nullptr);
    app.SetLeftMotorRumble(40000, 0.5f, 0);
    // Only the two requests from the script remain after the four refused calls.
    EXPECT_EQ(requestCount(), 2u);

    // A pause stops every motor request, and so does the pause's end.
    SetGameWorld(&world);
    app.SetLeftMotorRumble(40000, 0.5f, 0);
    EXPECT_EQ(requestCount(), 3u);
    app.Pause();
    EXPECT_EQ(requestCount(), 0u);
    app.SetLeftMotorRumble(40000, 0.5f, 0);
    app.UnPause();
    EXPECT_EQ(requestCount(), 0u);
}

TEST_F(AppScriptTest, ARumbleDrivesItsMotorUntilTheGameTimePassesItsEnd) {
    FakeWorld world;
    SetGameWorld(&world);
    ResetFakeXInputPads();
    FakeXInputPad(1).PlugIn();
    AddPad(1);
    world.time = 20.0f;
    Run("void F() { app.SetLeftMotorRumble(40000, 0.5, 0); app.SetLeftMotorRumble(1000, 2.0, 0); }\n");
    struct Row {
        float time;
        WORD left;
    };
    // The stronger request runs to its end (equal time still applies), then the longer, weaker one.
    for (const Row& row : std::vector<Row>{{20.0f, 40000}, {20.5f, 40000}, {20.6f, 1000}, {22.0f, 1000}, {22.1f, 0}}) {
        world.time = row.time;
        // UpdateFrameInput reads the world's time and writes the chosen speed to the pad. The
        // right motor was never asked for and stays 0.
        app.UpdateFrameInput();
        EXPECT_EQ(FakeXInputPad(1).vibration.wLeftMotorSpeed, row.left) << row.time;
        EXPECT_EQ(FakeXInputPad(1).vibration.wRightMotorSpeed, 0);
    }
    // A pause stops the motors at once.
    world.time = 30.0f;
    app.SetRightMotorRumble(40000, 0.5f, 0);
    app.UpdateFrameInput();
    EXPECT_EQ(FakeXInputPad(1).vibration.wRightMotorSpeed, 40000);
    // After the script's Pause, the next frame update writes 0 to both motors, even though the
    // right request's 0.5 s have not run out.
    Run("void F() { app.Pause(); r = app.GetPause(); }\n");
    app.UpdateFrameInput();
    EXPECT_EQ(Int("r"), 1);
    EXPECT_EQ(FakeXInputPad(1).vibration.wLeftMotorSpeed, 0);
    EXPECT_EQ(FakeXInputPad(1).vibration.wRightMotorSpeed, 0);
    ResetFakeXInputPads();
}

// The list holds a keyboard and the pad of user 0. With users 0 and 2 plugged in, CheckNewGamepads
// appends only user 2, at index 2.
TEST_F(AppScriptTest, NewlyAttachedPadsJoinTheEndOfTheInputList) {
    ScopedUserFolder userFolder;
    ResetFakeXInputPads();
    AddInput(true, true, false);
    AddPad(0);
    FakeXInputPad(0).PlugIn();
    FakeXInputPad(2).PlugIn();
    Run("void F() { app.CheckNewGamepads(); r = app.GetNumberOfGameInputs(); }\n");
    EXPECT_EQ(Int("r"), 3);  // the known pad is not added again
    const auto* added = dynamic_cast<const CGameInput_Xbox*>(app.GetGameInput(2));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->userIndex, 2);
    ResetFakeXInputPads();
}

// With controllerMap {3, 2, 1, 0}, the primary and secondary controller indices come out as 3 and
// 2, giving 32. After ResetPlayerControllers they are 0 and 1, so r = 32 * 100 + 1 = 3201. Player
// 3's name is "Player 4", and players 4 and −1 get empty names.
TEST_F(AppScriptTest, PlayersAndSlotsOutsideTheFourTouchNothing) {
    app.padRecords[1].isConnected = true;
    app.controllerMap = {3, 2, 1, 0};
    Run("void F() { s = app.GetPlayerName(3) + \"|\" + app.GetPlayerNameByControllerIndex(0) + \"|\" + "
        "app.GetPlayerName(4) + \"|\" + app.GetPlayerName(-1);\n"
        "  r = app.GetPrimaryPlayerControllerIndex() * 10 + app.GetSecondaryPlayerControllerIndex();\n"
        "  app.ResetPlayerControllers();\n"
        "  r = r * 100 + app.GetPrimaryPlayerControllerIndex() * 10 + app.GetSecondaryPlayerControllerIndex(); }\n");
    EXPECT_EQ(ossel::ToStdString(static_cast<ossel::CStringObject*>(ossel::SlotToObject(script->GetGlobal("s")))),
              "Player 4|Player 1||");
    EXPECT_EQ(Int("r"), 3201);
    const std::vector<std::pair<std::int32_t, bool>> slots{
        {1, true}, {0, false}, {4, false}, {-1, false}, {1000, false}};
    // Only slot 1, whose pad record is marked connected, answers true. Slot 0 is in range but
    // unmarked, and 4, −1 and 1000 lie outside the four slots.
    for (const auto& [slot, connected] : slots) EXPECT_EQ(app.IsControllerConnected(slot), connected) << slot;
}

// UsingController is true only when the primary input exists and is a connected pad. Input 0 is a
// keyboard, 2 is a gamepad not yet connected, and 3 and −1 name no input. SetPrimaryPlayerInput
// stores even the out-of-range values, since the getter returns them.
TEST_F(AppScriptTest, ThePrimaryInputDecidesWhetherAControllerIsInUse) {
    AddInput(true, true, false);  // a keyboard
    CGameInput& pad = AddPad(0);  // connected and configured from the start
    FakeInput& pad2 = AddInput(false, true, false);
    pad2.type = GAMEINPUT_DIGAMEPAD;
    struct Row {
        std::int32_t primary;
        bool expected;
    };
    for (const Row& row : std::vector<Row>{{0, false}, {1, true}, {2, false}, {3, false}, {-1, false}}) {
        app.SetPrimaryPlayerInput(row.primary);
        EXPECT_EQ(app.GetPrimaryPlayerInput(), row.primary);
        EXPECT_EQ(app.UsingController(), row.expected) << row.primary;
    }
    pad2.connected = true;
    app.SetPrimaryPlayerInput(2);
    EXPECT_TRUE(app.UsingController());
    // Secondary input 1 gives r = 1, and GetGameInputP2 is input 1, adding 10. GetGameInputP1,
    // input 2, is not null, so r ends at 11.
    Run("void F() { app.SetSecondaryPlayerInput(1); r = app.GetSecondaryPlayerInput();"
        " if (app.GetGameInputP2() == app.GetGameInput(1)) r = r + 10; if (app.GetGameInputP1() == NULL) r = r + 100; "
        "}\n");
    EXPECT_EQ(Int("r"), 11);
    EXPECT_EQ(&pad, app.GetGameInputP2());
}

// Before a keyboard is created, every key query answers false.
TEST_F(AppScriptTest, KeyQueriesCutTheCodeToEightBitsAndAnswerFalseWithoutAKeyboard) {
    Run("void F() { r = 0; if (app.IsKeyPressed(30)) r = 1; if (app.IsKeyReleased(30)) r = r + 2; }\n");
    EXPECT_EQ(Int("r"), 0);

    ResetFakeInputHardware();
    static int window;
    gKeyboardMouseInput.Create(reinterpret_cast<HWND>(&window), false, false, false, false, false);
    FakeInputHardware().keyboard.Press(30);
    FakeInputHardware().keyboard.Press(31);
    gKeyboardMouseInput.Update();
    FakeInputHardware().keyboard.Up(31);
    gKeyboardMouseInput.Update();
    // 286 is cut to its low eight bits, 286 − 256 = 30, and key 30 is held: +1. Key 30 is not just
    // pressed, and 31 went up in the second update, so it is both just released (+100) and
    // released (+1000). Key 30 is not released, so r is 1101.
    Run("void F() { r = 0; if (app.IsKeyPressed(286)) r = 1; if (app.IsKeyJustPressed(30)) r = r + 10;\n"
        "  if (app.IsKeyJustReleased(31)) r = r + 100; if (app.IsKeyReleased(31)) r = r + 1000;\n"
        "  if (app.IsKeyReleased(30)) r = r + 10000; }\n");
    gKeyboardMouseInput.Release();
    // Key 30 went down in the first update and is held in the second.
    EXPECT_EQ(Int("r"), 1 + 100 + 1000);
}

// ---- rendering, debugging and control ----

constexpr std::string_view kSoundSettings =
    "xgs 1\nchannels 2\nvariable SpeedOfSound 343.5\ncategory Sounds\ncategory UISounds\ncategory Voices\ncategory "
    "Music\ncategory ComicsMusic\n";

// Pause pauses the Voices, ComicsMusic and Sounds categories while UISounds and Music keep
// playing, and it logs who asked. In editor mode UnPause does nothing and logs nothing. Outside
// it, UnPause resumes the categories, zeroes gameTimeDelta and restarts the game timer from
// ei.gameTime, 42.
TEST_F(AppScriptTest, PauseStopsTheGameSoundsUntilUnPauseOutsideTheEditor) {
    TempDir folder;
    folder.Write("xactp1.xgs", std::string(kSoundSettings));
    xact_standin::Reset();
    ZelmSoundEngine& sound = TheSoundEngine();
    // The engine reads its settings from xactp1.xgs in the temporary folder, and Init answers 0
    // when it starts.
    ASSERT_EQ(sound.Init(folder.Str(), "xactp1", nullptr, 0), 0);
    IXACT3Engine* engine = sound.GetXactEngine();
    ASSERT_NE(engine, nullptr);
    auto pausedCategories = [&] {
        std::string paused;
        for (const char* name : {"Voices", "ComicsMusic", "Sounds", "UISounds", "Music"})
            if (xact_standin::CategoryPaused(engine, name)) paused += std::string(name) + " ";
        return paused;
    };

    CLogCapture log;
    Run("void F() { app.Pause(); r = app.GetPause(); }\n");
    EXPECT_EQ(Int("r"), 1);
    EXPECT_EQ(pausedCategories(), "Voices ComicsMusic Sounds ");
    // The log names the script function that asked, or the program.
    EXPECT_NE(log.Joined().find("Pause from scriptFunc: test.sc::F\n"), std::string::npos) << log.Joined();

    // The game clock restarts from ei's game time when the pause ends.
    ei.gameTime = 42.0;
    app.editorEnabled = 1;
    app.UnPause();
    EXPECT_EQ(app.GetPause(), 1);
    EXPECT_EQ(log.Joined().find("UnPause"), std::string::npos);
    EXPECT_EQ(pausedCategories(), "Voices ComicsMusic Sounds ");
    app.editorEnabled = 0;
    ei.gameTimeDelta = 0.5;
    Run("void F() { app.UnPause(); r = app.GetPause(); }\n");
    EXPECT_EQ(Int("r"), 0);
    EXPECT_NE(log.Joined().find("UnPause from scriptFunc: test.sc::F\n"), std::string::npos);
    EXPECT_EQ(pausedCategories(), "");
    EXPECT_EQ(ei.gameTimeDelta, 0.0);
    EXPECT_NEAR(ei.gameTimer.GetTime(), 42.0, 0.5);

    // Without sound the pause still holds the game.
    sound.Destroy();
    xact_standin::Reset();
    app.Pause();
    EXPECT_EQ(app.GetPause(), 1);
    app.UnPause();
    // A call made from C++ rather than from a script is logged as coming from CPP.
    EXPECT_NE(log.Joined().find("UnPause from CPP\n"), std::string::npos);
}

TEST_F(AppScriptTest, TheEditorModePausesAndLeavingItUnpauses) {
    FakeWorld world;
    SetGameWorld(&world);
    // r builds up digit by digit. ToggleEditorMode returns 1 on entering and IsInEditorMode adds
    // 10. r is then multiplied by 100 plus the pause state 1, then by 10 plus the pause state
    // after UnPause, still 1: 11011.
    Run("void F() { r = app.ToggleEditorMode(); if (app.IsInEditorMode()) r = r + 10; r = r * 100 + app.GetPause();\n"
        "  app.UnPause(); r = r * 10 + app.GetPause(); }\n");
    EXPECT_EQ(Int("r"), 11011);  // 1 and editor, paused, and UnPause leaves it paused
    EXPECT_EQ(world.copies, 0);
    Run("void F() { r = app.ToggleEditorMode() * 10 + app.GetPause(); }\n");
    EXPECT_EQ(Int("r"), 0);
    // Leaving the editor returns 0, unpauses, and copies the scene settings once through the game
    // world; entering did not copy them.
    EXPECT_EQ(world.copies, 1);

    // The frame follows the editor: the render thread goes off while it runs and comes back after.
    app.multithreadedRendering = true;
    app.renderThreadState = true;
    app.ToggleEditorMode();
    // FollowEditorWithRenderThread matches the render thread state to the editor when
    // multithreaded rendering is on: off inside the editor, back on after leaving it.
    app.FollowEditorWithRenderThread();
    EXPECT_FALSE(app.renderThreadState);
    EXPECT_FALSE(app.ToggleRenderingThread());  // no switching it on inside the editor
    app.ToggleEditorMode();
    app.FollowEditorWithRenderThread();
    EXPECT_TRUE(app.renderThreadState);
    EXPECT_EQ(app.GetPause(), 0);
    // StopRenderThread ends the render thread that the last step turned back on.
    StopRenderThread();
}

TEST_F(AppScriptTest, TheSwitchesFlipAndAnswerTheirState) {
    // The switches and the fog colour live in ei and the pivot flag is global, so each is pinned
    // to 0 or false and put back after the test.
    ScopedValue<std::int32_t> shadows(ei.shadowsOff, 0), reflections(ei.reflectionsOff, 0), hw(ei.hwShadows, 0),
        map(ei.showShadowMap, 0), sizes(ei.showTextureSizes, 0);
    ScopedValue<D3DCOLOR> fog(ei.fogColour, 0);
    ScopedValue<bool> pivot(gPivotSortTransparent, false);
    // Shadows answers 1 then 0, so r = 10; shadows start on because shadowsOff is 0. HWShadows
    // answers 0 then 1, so r = 1.
    Run("void F() { r = app.Shadows() * 10 + app.Shadows(); }\n");
    EXPECT_EQ(Int("r"), 10);
    Run("void F() { r = app.HWShadows() * 10 + app.HWShadows(); }\n");  // each answers the state before
    EXPECT_EQ(Int("r"), 1);
    Run("void F() { r = app.Reflections() * 1000 + app.ShowShadowMap() * 100 + app.HudLess() * 10 + app.ShowStats(); "
        "}\n");
    // Each of the four answers 1 after one call. Reflections leaves reflectionsOff at 1, and
    // HudLess sets hudLess.
    EXPECT_EQ(Int("r"), 1111);
    EXPECT_EQ(ei.reflectionsOff, 1);
    EXPECT_TRUE(app.hudLess);
    Run("void F() { r = app.SetFogColor(300, 0, 0); app.SetShowTextureSizes(true); app.UsePivotForTransparent(true);\n"
        "  if (app.GetShowTextureSizes()) r = r + 1; }\n");
    // SetFogColor(300, 0, 0) shifts 300 into the red position, 300 << 16 = 0x012C0000, which
    // spills into the top byte. It returns that colour, and GetShowTextureSizes then adds 1.
    EXPECT_EQ(static_cast<std::uint32_t>(Int("r")), 0x012C0001u);
    EXPECT_EQ(ei.fogColour, 0x012C0000u);
    EXPECT_TRUE(gPivotSortTransparent);

    Run("void F() { app.SetCameraPosition(1.0, 2.0, 3.0); app.SetCameraRotation(0.5, 0.25); app.SetShadowBias(-0.5);\n"
        "  app.AdvanceTimeTo(30.0); app.ResetMaxBars(); }\n");
    // The position becomes the free camera's eye, the rotation's second value becomes its vertical
    // angle, and AdvanceTimeTo stores 30 in advanceTimeTarget.
    EXPECT_EQ(app.freeCamera.eye, D3DXVECTOR3(1.0f, 2.0f, 3.0f));
    EXPECT_FLOAT_EQ(app.freeCameraVertical, 0.25f);
    EXPECT_FLOAT_EQ(ei.shadowBias, -0.5f);
    EXPECT_FLOAT_EQ(app.advanceTimeTarget, 30.0f);
    // shadowBias is not pinned by a ScopedValue, so it is set back by hand.
    ei.shadowBias = -0.01f;
}

// A shader manager that only counts the reloads it is asked for.
class CountingShaders : public CShaders {
public:
    void RecompileAll() override { ++recompiles; }
    int recompiles = 0;
};

// ReloadShaders asks the global material manager's shaders to RecompileAll, once per call. With no
// manager the call still returns.
TEST_F(AppScriptTest, ReloadingShadersRecompilesTheMaterialManagersShaders) {
    CMaterialManager materials;
    CountingShaders shaders;
    materials.shaders = &shaders;
    ScopedValue<CMaterialManager*> manager(gMaterialManager, &materials);
    Run("void F() { app.ReloadShaders(); }\n");
    EXPECT_EQ(shaders.recompiles, 1);
    // Without a manager there is nothing to reload.
    gMaterialManager = nullptr;
    app.ReloadShaders();
}

TEST_F(AppScriptTest, ExitEndsTheMessageLoopAndDebugSleepNeverWaitsOnANegativeCount) {
    // The test clock counts the milliseconds slept: −5 and 0 add nothing and 7 adds 7.
    EnableTestClock();
    Run("void F() { app.DebugSleep(-5); app.DebugSleep(0); app.DebugSleep(7); app.Exit(); }\n");
    EXPECT_EQ(TestClockSleptMilliseconds(), 7u);
    DisableTestClock();
    // The quit message is waiting, so the loop ends at its first message check, before any frame.
    app.RunMainLoop();
    MSG msg{};
    // PeekMessage finds nothing left, so the loop took the quit message off the queue.
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(AppScriptTest, ResettingTheGameTimeZeroesTheClockAndTheScriptsTime) {
    // ResetGameTime zeroes ei's time and delta, restarts the timer near 0, and sets the app
    // script's time global from 12 to 0.
    app.appScript.reset(loadScript1(nullptr, "app.sc", "float time;\n"));
    app.appScript->SetGlobalFloat("time", 12.0f);
    ei.gameTime = 12.0;
    ei.gameTimeDelta = 0.1;
    ei.gameTimer.Reset(12.0);
    ResetGameTime();
    EXPECT_EQ(ei.gameTime, 0.0);
    EXPECT_EQ(ei.gameTimeDelta, 0.0);
    EXPECT_LT(ei.gameTimer.GetTime(), 1.0);
    EXPECT_EQ(ossel::SlotToFloat(app.appScript->GetGlobal("time")), 0.0f);
    app.appScript.reset();
}

// ---- members that work on the device: mip levels of big textures, the stand-alone present ----

class AppDeviceMembersTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        // IdentifyBigTextures finds textures through the global material manager, pointed here at
        // the fixture's.
        gMaterialManager = materials.get();
    }
    void TearDown() override {
        // The materials give their textures back while the device still exists.
        materials.reset();
        gMaterialManager = nullptr;
        DeviceTest::TearDown();
    }

    // A texture of `levels` levels (0: the whole chain), every texel 0x11223344; the material that takes it
    // registers it and, when it goes, frees it.
    TPreloadedTexture* Texture(UINT size, UINT levels, D3DFORMAT format) {
        // Asking for 0 levels gives the full mipmap chain down to 1x1, so a size of 256 gives nine
        // levels. Every level is filled with the same texel.
        IDirect3DTexture9* texture = nullptr;
        EXPECT_TRUE(
            SUCCEEDED(device->CreateTexture(size, size, levels, 0, format, D3DPOOL_MANAGED, &texture, nullptr)));
        for (UINT level = 0; level < texture->GetLevelCount(); ++level) Fill(texture, level, format);
        auto* entry = new TPreloadedTexture;
        entry->texture = ComPtr<IDirect3DBaseTexture9>::Adopt(texture);
        entry->owned = true;
        return entry;
    }
    static void Fill(IDirect3DTexture9* texture, UINT level, D3DFORMAT format) {
        D3DSURFACE_DESC desc{};
        texture->GetLevelDesc(level, &desc);
        D3DLOCKED_RECT locked{};
        ASSERT_TRUE(SUCCEEDED(texture->LockRect(level, &locked, nullptr, 0)));
        // R8G8B8 texels take three bytes and the other formats four. Rows start Pitch bytes apart,
        // which can be more than width × bytes.
        const UINT bytes = format == D3DFMT_R8G8B8 ? 3 : 4;
        // The bytes 44 33 22 11 read back lowest first as 0x11223344. A three-byte texel keeps 44
        // 33 22, which reads as 0x223344.
        const std::uint8_t texel[4] = {0x44, 0x33, 0x22, 0x11};
        for (UINT y = 0; y < desc.Height; ++y)
            for (UINT x = 0; x < desc.Width; ++x)
                std::memcpy(static_cast<std::uint8_t*>(locked.pBits) + y * locked.Pitch + x * bytes, texel, bytes);
        texture->UnlockRect(level);
    }
    // The distinct texels of a level (4 bytes read as one colour, 3 bytes with alpha 0).
    static std::set<std::uint32_t> Texels(TPreloadedTexture* entry, UINT level) {
        IDirect3DTexture9* texture = entry->Tex();
        D3DSURFACE_DESC desc{};
        texture->GetLevelDesc(level, &desc);
        D3DLOCKED_RECT locked{};
        std::set<std::uint32_t> seen;
        // A level that cannot be locked yields an empty set, which fails any comparison with a
        // colour.
        if (FAILED(texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY))) return seen;
        const UINT bytes = entry->format == D3DFMT_R8G8B8 ? 3 : 4;
        for (UINT y = 0; y < desc.Height; ++y)
            for (UINT x = 0; x < desc.Width; ++x) {
                const auto* p = static_cast<const std::uint8_t*>(locked.pBits) + y * locked.Pitch + x * bytes;
                std::uint32_t texel = 0;
                // Bytes are joined lowest first, matching how Fill laid them out, and the fourth
                // byte is left 0 for three-byte formats.
                for (UINT b = 0; b < bytes; ++b) texel |= static_cast<std::uint32_t>(p[b]) << (8 * b);
                seen.insert(texel);
            }
        texture->UnlockRect(level);
        return seen;
    }
    TPreloadedTexture* Material(const char* script, TPreloadedTexture* diffuse) {
        auto* material = new CMaterial;
        material->scriptName = script;
        // Each material gets a distinct name, m0, m1 and so on. The diffuse texture is returned so
        // the test can read its levels.
        material->name = "m" + std::to_string(made++);
        material->AddLocalTexture(diffuse);
        materials->AddMaterial(material);
        return diffuse;
    }

    std::unique_ptr<CMaterialManager> materials = std::make_unique<CMaterialManager>();
    CApp app;
    int made = 0;
};

// IdentifyBigTextures leaves level 0 alone on the diffuse textures of the hull and deck materials.
// It paints level 1 with 0xff0000ff, level 2 with 0xff00ff00, and level 3 onward with 0xffff0000.
// A single-level texture has nothing to mark, and the terrainnew.mtl material is left untouched.
TEST_F(AppDeviceMembersTest, LevelsFromOneOnAreMarkedBlueGreenRedOnPlainDiffuseTextures) {
    TPreloadedTexture* big = Material("hull.mtl", Texture(256, 0, D3DFMT_A8R8G8B8));
    TPreloadedTexture* single = Material("hull.mtl", Texture(64, 1, D3DFMT_A8R8G8B8));
    TPreloadedTexture* terrain = Material("terrainnew.mtl", Texture(64, 0, D3DFMT_X8R8G8B8));
    TPreloadedTexture* rgb = Material("deck.mtl", Texture(16, 3, D3DFMT_R8G8B8));
    app.IdentifyBigTextures();

    using Colours = std::set<std::uint32_t>;
    EXPECT_EQ(Texels(big, 0), Colours{0x11223344u});
    EXPECT_EQ(Texels(big, 1), Colours{0xff0000ffu});
    EXPECT_EQ(Texels(big, 2), Colours{0xff00ff00u});
    EXPECT_EQ(Texels(big, 3), Colours{0xffff0000u});
    // The last of the 256 chain's nine levels carries the same colour as level 3.
    EXPECT_EQ(Texels(big, big->Tex()->GetLevelCount() - 1), Colours{0xffff0000u});
    EXPECT_EQ(Texels(single, 0), Colours{0x11223344u});
    EXPECT_EQ(Texels(terrain, 1), Colours{0x11223344u});
    // Three bytes a texel: the colour's low three bytes.
    EXPECT_EQ(Texels(rgb, 0), Colours{0x223344u});
    EXPECT_EQ(Texels(rgb, 1), Colours{0x0000ffu});
    EXPECT_EQ(Texels(rgb, 2), Colours{0x00ff00u});
}

TEST_F(AppDeviceMembersTest, TheStandAlonePresentReachesTheDevice) {
    app.PresentNow();
    // PresentNow issues exactly one Present on the device.
    EXPECT_EQ(Calls(D3DCall::Present).size(), 1u);
}

}  // namespace
}  // namespace skerrow::test
