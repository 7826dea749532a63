#include "program/Program.h"

#include <exception>
#include <string>
#include <string_view>
#include <unistd.h>

#include "actors/GameObjects.h"
#include "actors/Shape2DNode.h"
#include "app/App.h"
#include "app/DeviceWindow.h"
#include "app/LoadingTimes.h"
#include "app/Multithreading.h"
#include "app/StartupSteps.h"
#include "app/TestSettings.h"
#include "core/Exceptions.h"
#include "core/LogFile.h"
#include "core/ReportManager.h"
#include "core/UserFolder.h"
#include "game/Game.h"
#include "game/GameScriptClasses.h"
#include "gui/GuiHost.h"
#include "gui/GuiScriptClasses.h"
#include "input/InputScriptClasses.h"
#include "input/MouseAim.h"
#include "ossel/RegisterClasses.h"
#include "platform/input/InputReplay.h"
#include "platform/windows/Shell.h"
#include "render/RenderCommand.h"
#include "render/ShadeCreator.h"
#include "scene/Controller.h"
#include "scene/NodeLoader.h"
#include "sound/ZelmSoundEngine.h"
#include "text/TextMeasure.h"
#include "text/TextScriptClasses.h"

namespace {

std::string gCommandLine;
std::u16string gUserFolder;
bool gReachedMainLoop = false;
bool gMainLoopFailed = false;

// The folder the program file lies in becomes the working folder.
void EnterProgramFolder() {
    char path[1000] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    if (length == 0 || length >= sizeof path) return;
    // Cut at the last separator; a program in the root folder keeps that one.
    std::size_t cut = std::string_view(path, length).find_last_of("\\/");
    if (cut == std::string_view::npos) return;
    path[cut == 0 ? 1 : cut] = '\0';
    (void)::chdir(path);
}

// The per-user folder as every reader and writer finds it; an existing folder is fine.
void MakeUserFolder() {
    gUserFolder = (UserDataFolder() / "").u16string();
    SHCreateDirectoryExW(nullptr, gUserFolder.c_str(), nullptr);
}

}  // namespace

// Every scriptable class of the program hands its interface in before the registration runs.
void ProvideScriptClasses() {
    ProvideAppScriptClasses();
    ProvideGameObjectScriptClass();
    ProvideGameScriptClasses();
    // The game objects' native kinds, which the class scripts name.
    RegisterNativePrototypes();
    ProvideGuiScriptClasses();
    ProvideInputScriptClasses();
    // The keyboard-and-mouse player aims with the weapon's mouse direction; input cannot name weapons.
    SetMouseAimHook(&AimWeaponAtMouse);
    SetWeaponCastHook(&WeaponOfScriptObject);
    ProvideSoundScriptClasses();
    ProvideTextScriptClasses();
}

namespace {

// One timed step: logged whatever it returns; false when it failed.
template <class Step>
bool TimedStep(const char* name, Step step) {
    const double start = GetLoadingTime();
    const std::int32_t result = step();
    LogLoadingTime(start, name);
    return result >= 0;
}

// The start option "-m <name>" plays the mission <name>.sc (or the one its package <name>.all holds). A
// name that finds neither ends start-up here, before a window is made: the game would otherwise fail at
// its first frame, or play another mission than the one asked for.
void CheckStartMission(CApp& app) {
    const auto option = app.commandLineOptions.find("m");
    if (option == app.commandLineOptions.end()) return;
    const std::string& name = option->second;
    if (!name.empty() &&
        (app.dirLoader.FindFile(name + ".sc").Valid() || app.dirLoader.FindFile(name + ".all").Valid()))
        return;
    throw CRuntimeError("start option -m: there is no mission \"" + name + "\" (" + name + ".sc)");
}

}  // namespace

const char* StoredCommandLine() { return gCommandLine.c_str(); }
const char16_t* UserFolderPath() { return gUserFolder.c_str(); }
bool ReachedMainLoop() { return gReachedMainLoop; }
bool MainLoopFailed() { return gMainLoopFailed; }
bool RunSucceeded() { return gReachedMainLoop && !gMainLoopFailed && ShutdownErrorCount() == 0; }

bool StartProgram(const char* commandLine) {
    gReachedMainLoop = false;
    gMainLoopFailed = false;
    // The counts printed at exit are this run's, and so are the errors its shutdown notes.
    ResetReportCounts();
    ResetShutdownErrors();
    TakeDeferredError();
    gCommandLine = commandLine != nullptr ? commandLine : "";
    // Read before the working folder moves, so that a relative path names the file its user meant.
    std::string replayError;
    const bool replayRead = StartInputReplayFromEnvironment(replayError);
    const std::string settingsError = TestSettingsError();
    EnterProgramFolder();
    MakeUserFolder();
    // The loading screens pace their animation from here.
    ResetLoadingScreenTimer();
    delete shadeCreator;
    shadeCreator = new CRkShadeCreator();
    UseGlobalEngineLog();
    // The classes are registered once per process; a second start-up (tests) finds them in place.
    if (!ossel::ScriptClassesRegistered()) ProvideScriptClasses();
    // Frames go to the render thread through the queue (each command runs at once while no thread draws).
    SetRenderCommandSink(&TheRenderCommandQueue());
    // Shape nodes are game objects the application cannot name; the meshes it loads need them in place.
    RegisterShape2DNodes();

    bool started = false;
    try {
        // A replay file that does not read ends the run before anything is made.
        if (!replayRead) throw CRuntimeError(replayError);
        if (!settingsError.empty()) throw CRuntimeError(settingsError);
        const double start = GetLoadingTime();
        CreateApp();
        gApp->SetUpFileSystem();
        ApplyTestSettings(*gApp);
        gApp->LoadTexts();
        LogLoadingTime(start, "- InitApp");

        if (gApp->LoadProfileAtStartUp() == -1) {
            gApp->CurrentProfile().resolutionWidth = 0;
            gApp->CurrentProfile().resolutionHeight = 0;
            gChosenResolution = {0, 0};
        } else {
            gChosenResolution = {gApp->CurrentProfile().resolutionWidth, gApp->CurrentProfile().resolutionHeight};
        }
        gApp->commandLineOptions.clear();
        gApp->commandLineOptions = ParseCommandLineOptions(gCommandLine);
        CheckStartMission(*gApp);

        started = TimedStep("- InitWnd", [] { return InitWnd(); }) &&
                  TimedStep("- ShowLogo", [] { return ShowLogo(); }) &&
                  TimedStep("- InitRenderer", [] { return gApp->InitRenderer(); }) &&
                  TimedStep("- LoadFonts",
                            [] {
                                const std::int32_t result = gApp->LoadFonts();
                                StartLoadingScreen("menuLoadingPregame.sc");
                                return result;
                            }) &&
                  TimedStep("- LoadTextures", [] { return gApp->LoadTextures(); }) &&
                  TimedStep("- Init", [] { return gApp->InitResources(); }) &&
                  TimedStep("- Create game", [] { return CreateGame(); });
    } catch (const std::exception& e) {
        ShowException(e);
        started = false;
    }
    return started;
}

int WinMain(HINSTANCE, HINSTANCE, const char* commandLine, int) {
    if (StartProgram(commandLine)) {
        PrintLoadingTimes();
        LogPrintf("\nGAME RUN\n--------\n\n");
        gReachedMainLoop = true;
        try {
            gApp->RunMainLoop();
        } catch (const std::exception& e) {
            gMainLoopFailed = true;
            // Shutdown begins here: the threads that still draw end, and nothing starts them again. In
            // full screen the box would hide behind the window.
            StopThreadsForShutdown();
            if (gApp->fullScreen) DestroyGameWindow(*gApp->deviceWindow);
            ShowException(e);
        }
    }
    ShutdownApp();
    return 0;
}

std::int32_t CreateGame() {
    gApp->advanceTimeTarget = 0.0f;
    for (auto& list : gApp->leftMotorRequests) list.clear();
    for (auto& list : gApp->rightMotorRequests) list.clear();
    gApp->DestroyGame();

    const double start = GetLoadingTime();
    auto* game = new CGame();
    LogLoadingTime(start, "- new CGame");
    const double init = GetLoadingTime();
    game->LoadScripts();
    LogLoadingTime(init, "- game.Init");
    return 0;
}

bool ShutdownApp() {
    LogPrintf("\nGAME SHUT-DOWN\n--------------\n\n");
    try {
        DeleteApp();
        SetGuiHost(nullptr);
        SetTextMeasure(nullptr);
        SetGuiServices(nullptr);
        SetRenderCommandSink(nullptr);
        CGame::DestroyClassRegistries();
        ClosePhysicsLibrary();
        FreeNodePrototypes();
        FreeControllerPrototypes();
    } catch (const std::exception& e) {
        NoteShutdownError(e);
    }
    // The process's exit must find no joinable thread: once the application is gone nothing starts one,
    // and this stops whatever a teardown that never reached the application's own shutdown left running.
    StopThreadsForShutdown();
    // An error deferred by the teardown (a menu's "OnDestroy" run by its destructor) fails the run too.
    try {
        RethrowDeferredError();
    } catch (const std::exception& e) {
        NoteShutdownError(e);
    }
    // Last, so that the teardown's own reports count too.
    LogReportCounts();
    return false;
}
