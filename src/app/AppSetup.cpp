// The application's data folders and texts, and the small operations of its script interface.

#include <filesystem>
#include <string>
#include <vector>

#include "app/App.h"
#include "app/FileCache.h"
#include "app/LoadingTimes.h"
#include "app/Multithreading.h"
#include "core/LogFile.h"
#include "platform/windows/WinUser.h"
#include "scene/EngInterface.h"
#include "text/TextDB.h"

namespace {

// The error-code form of current_path does not throw; on failure it yields an empty path, and the
// root then becomes an empty string.
std::string WorkingFolder() {
    std::error_code error;
    return std::filesystem::current_path(error).string();
}

}  // namespace

// The order of the steps matters. The root goes in first, then the update folder, then the file
// cache or the data folders, then the language folder. The .cache search comes last, so it covers
// every folder added before it.
void CApp::SetUpFileSystem() {
    const double start = GetLoadingTime();
    const std::string root = WorkingFolder();
    dirLoader.AddDirectory(root, false);

    // Every file the update folder adds is logged, so a run shows what it overrides.
    const std::string updateFolder = root + "\\update";
    dirLoader.verbose = true;
    dirLoader.AddDirectory(updateFolder, true);
    dirLoader.verbose = false;

    // When LoadFileCache reports failure, the data, scripts and sound folders are added one by one
    // instead.
    if (!LoadFileCache(dirLoader)) {
        dirLoader.AddDirectory("skerrowData\\data", true);
        dirLoader.AddDirectory("skerrowData\\scripts", true);
        dirLoader.AddDirectory("skerrowData\\sound\\xact\\win", true);
        dirLoader.AddDirectory("skerrowData\\data", false);
    }

    ApplyFixedSettings();

    language = "russian";
    dirLoader.AddDirectory(languagesFolder + "\\" + language, true);

    RemoveDuplicateFiles(dirLoader, updateFolder);

    // Files ending in .cache anywhere in the folders added above, the update and language folders
    // included, are mounted as packages.
    std::vector<CFileHandle> cached;
    dirLoader.FindAllWithExtension(&cached, "cache", true);
    for (const CFileHandle& handle : cached) {
        const std::string path = handle->filePath;
        LogPrintf("Load cached file: %s\n", path.c_str());
        dirLoader.AddPackage(path);
    }
    LogLoadingTime(start, "  - LoadConfig");
}

void CApp::LoadTexts() {
    const double start = GetLoadingTime();
    {
        // The text database is filled while textLock is held, so another holder of the lock never
        // sees a language half loaded.
        std::lock_guard lock(textLock);
        textDb->LoadLanguage(dirLoader, language);
    }
    LogLoadingTime(start, "  - texts loading");
}

// Both sizes come from gChosenResolution, the mode picked when the window was made.
std::int32_t CApp::GetScreenX() { return gChosenResolution.width; }
std::int32_t CApp::GetScreenY() { return gChosenResolution.height; }

std::int32_t CApp::SetFogColor(std::int32_t red, std::int32_t green, std::int32_t blue) {
    // The parts overlap when out of range, as scripts have always seen them: red 1, green 256 is red 1.
    const std::uint32_t colour = ((static_cast<std::uint32_t>(red) << 8 | static_cast<std::uint32_t>(green)) << 8) |
                                 static_cast<std::uint32_t>(blue);
    ei.fogColour = colour;
    return static_cast<std::int32_t>(colour);
}

void CApp::SetFogRange(float start, float end) {
    ei.fogStart = start;
    ei.fogEnd = end;
}

void CApp::SetCameraPosition(float x, float y, float z) { freeCamera.eye = D3DXVECTOR3(x, y, z); }

void CApp::SetCameraRotation(float horizontal, float vertical) {
    freeCameraHorizontal = horizontal;
    freeCameraVertical = vertical;
}

void CApp::SetShadowBias(float bias) { ei.shadowBias = bias; }

// Player i is given controller i.
void CApp::ResetPlayerControllers() { controllerMap = {0, 1, 2, 3}; }

void CApp::ResetStorage() {}
void CApp::SetPlayer1Controller(std::int32_t) {}
void CApp::SetPlayer2Controller(std::int32_t) {}

std::int32_t CApp::ToggleEditorMode() {
    // This flips between 0 and 1. Entering the editor pauses the game. Leaving it copies the scene
    // settings first and then unpauses.
    editorEnabled = 1 - editorEnabled;
    if (editorEnabled != 0) {
        Pause();
    } else {
        if (IGameWorld* game = GameWorld()) game->CopySceneSettings();
        UnPause();
    }
    return editorEnabled;
}

std::int32_t CApp::ShowTime() {
    // Any nonzero value counts as on, so each toggle leaves exactly 0 or 1; ShowFPS works the same
    // way.
    showMissionTime = showMissionTime != 0 ? 0 : 1;
    return showMissionTime;
}

std::int32_t CApp::ShowFPS() {
    showFrameRate = showFrameRate != 0 ? 0 : 1;
    return showFrameRate;
}
