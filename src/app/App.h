#pragma once

// The application object: the settings of the run and what the threads and the settings reader
// change. One instance lives from start-up to shutdown, reachable through gApp.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/ProfileData.h"
#include "core/DirLoader.h"
#include "render/BitmapFont.h"
#include "text/TextMeasure.h"

class CAnimNode;
class CEngine3D;
class CSceneNode;
class CStringWrap;
struct TPreloadedTexture;
struct TSceneIndex;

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

class CApp : public ITextMeasure {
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

    // ---- start-up loading, meshes and islands ---------------------------------------------------------
    // Bodies in CommandHistory.cpp, TextMeasuring.cpp, StartupLoading.cpp and ObjectMeshes.cpp.

    // The console command history: words of the history file in file order, no entry equal to the one
    // before it. The constructor reads it; nothing writes it in a run.
    void ReadCommandHistory(const std::string& path = kCommandHistoryFile);
    // The last 20 entries, oldest first, one per line; 0 once written, -1 when the file cannot be written.
    int WriteCommandHistory(const std::string& path = kCommandHistoryFile) const;
    static constexpr const char* kCommandHistoryFile = "readme\\commandhistory.txt";
    static constexpr std::size_t kCommandHistoryKept = 20;
    std::vector<std::string> commandHistory;

    // Text measuring in the loaded font of index `font` (0 for an index outside the list or a font that
    // did not load). Widths are of the widest line; safe from the loading-screen thread.
    int GetWideTextWidth(std::u16string_view text, int font) override;
    int GetWideTextHeight(int font, std::u16string_view text);
    int GetStringWidth(std::string_view text, int font);
    int GetStringHeight(std::string_view text, int font);
    // These take the wrapper over and end it.
    int GetStringWrapWidth(CStringWrap* wrap, int font);
    int GetStringWrapHeight(CStringWrap* wrap, int font);
    int GetStringWrapHeightNewLined(CStringWrap* wrap, int width, int font);
    // The loaded font of index `font`, or null.
    CBitmapFont* FontAt(int font) const;

    // Six fonts, index 0..5 (LoadFonts); an entry may be a font that failed to load.
    std::vector<std::unique_ptr<CBitmapFont>> fonts;
};

// The global application pointer: set while the application object exists, null otherwise.
extern CApp* gApp;
