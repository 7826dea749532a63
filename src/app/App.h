#pragma once

// The application object: the settings of the run and what the threads and the settings reader
// change. One instance lives from start-up to shutdown, reachable through gApp.

#include <array>
#include <cstdint>
#include <string>

#include "app/ProfileData.h"
#include "core/DirLoader.h"

struct TResolution {
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// Process-wide settings beside the application object, with the values of the fixed settings. Written
// on the main thread only.
extern TResolution gChosenResolution;      // the window size that the window set-up tries first
extern TResolution gFullScreenResolution;  // replaces the chosen one when full screen and both non-zero
extern std::string gWindowTitle;
// Set once a file cache was read; from then on the data folders are not scanned again.
extern bool gFileCacheInUse;

class CApp {
public:
    static constexpr int kProfileRecords = 2;
    static constexpr int kPlayerSlots = 4;

    CApp() = default;
    CApp(const CApp&) = delete;
    CApp& operator=(const CApp&) = delete;

    // The fixed settings of start-up: folders, window, sound on, vibration on, threaded rendering.
    void ApplyFixedSettings();

    // The record that the first controller-map entry names. The map only ever holds 0..3 while there
    // are two records, so an entry beyond them falls back to the first record instead of reading past
    // the pair.
    CProfileData& CurrentProfile();

    std::string languagesFolder = "languages";
    std::string scriptFolder = "scripts";
    // Whether rendering runs on the render thread; flipped by the script toggle.
    bool renderThreadState = true;
    bool checkTexturesForModification = false;
    // Whether the render thread (and the collector thread) may run at all.
    bool multithreadedRendering = true;
    // Event queries of the GPU wait ring; 0 = off.
    std::int32_t numQuerries = 0;
    bool refreshSync = true;
    bool fullScreen = false;
    std::int32_t monitor = 0;
    CDirLoader dirLoader;
    // For each player slot the pad it reads; the first entry also selects the current profile record.
    std::array<std::int8_t, kPlayerSlots> controllerMap{0, 1, 2, 3};
    std::array<CProfileData, kProfileRecords> profiles{};
};

// The global application pointer: set while the application object exists, null otherwise.
extern CApp* gApp;
