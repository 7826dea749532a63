#pragma once

// The application object: the settings of the run, the data folders, the window and device record, the
// text database, fonts, menus, input devices and pad records, the profile records and the application
// script. One instance lives from start-up to shutdown, reachable through gApp; scripts see it as `app`.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/AppServices.h"
#include "app/ProfileData.h"
#include "core/DirLoader.h"
#include "gui/GuiHost.h"
#include "input/GameInput.h"
#include "input/InputHost.h"
#include "input/XboxGamepadInput.h"
#include "gui/GuiCreator.h"
#include "ossel/Script.h"
#include "ossel/ScriptMath.h"
#include "ossel/ScriptVector.h"
#include "ossel/ScriptableClass.h"
#include "platform/windows/WinUser.h"
#include "render/BitmapFont.h"
#include "render/Terrain.h"
#include "render/WorldValues.h"
#include "core/Timer.h"
#include "scene/Camera.h"
#include "scene/CameraPool.h"
#include "scene/Engine3D.h"
#include "scene/RenderServices.h"
#include "scene/SceneFile.h"
#include "text/TextMeasure.h"

class CAnimNode;
class CDialogue;
class CFloatArray;
class CIntArray;
class CLBItem;
class CStringArray;
class CCameraDescent;
class CEngine3D;
class CGuiCreator;
class CGuiMenu;
class CZelmParticleManager;
class IInputHost;
class CSceneNode;
class CScriptMath;
class CStringArray;
class CStringWrap;
class TextDB;
struct CFileEntry;
struct TDeviceWindow;
struct TPreloadedTexture;
struct TSceneIndex;

namespace ossel {
class CObjectInterface;
class CScript;
class CType;
}  // namespace ossel

// Owners of the loaded resources; the releases are in StartupLoading.cpp and ObjectMeshes.cpp.
struct TAnimTreeDeleter {
    void operator()(CAnimNode* node) const;  // DeleteTree
};
struct TTextureReleaser {
    void operator()(TPreloadedTexture* texture) const;  // ReleaseTexture
};
struct TSceneTreeDeleter {
    void operator()(CSceneNode* node) const;  // UnCreateTree, then the tree at once
};
struct TParticleManagerDeleter {
    void operator()(CZelmParticleManager* manager) const;
};

// Compiles a script from text against `base` (the game's mission script instead of its game script
// while a mission has one) and names it by `name` lower-cased. Throws the compiler's errors.
ossel::CScript* loadScript1(ossel::CScript* base, const std::string& name, const char* source);
// The same from the script file `name` found through ei's directory loader; throws CRuntimeError when the
// file cannot be read.
ossel::CScript* loadScript2(const std::string& name, ossel::CScript* base);

// A pad-stick axis reading with its dead zone taken off, as -1..1: the reading is moved towards zero by
// the dead zone; 0 once that passes zero, else (moved - 0.5) / (32767.5 - deadZone). Nothing calls it.
float PadAxisToFloat(std::int32_t axis, std::int32_t deadZone);
// 123456789, the application's fixed check value. Nothing calls it.
std::int32_t AppCheckValue();
// Deletes the application object, which runs its own shutdown order, and clears gApp; nothing without one.
void DeleteApp();

// qsort comparators of ascending order (-1, 0 or 1); a value that is not a number sorts after every
// number, so that the order stays consistent whatever the array holds. Nothing calls the double one.
int CompareFloats(const void* a, const void* b);
int CompareDoubles(const void* a, const void* b);

struct TResolution {
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// One entry of the antialiasing list: its name ("AA_NONE", "AA_04") and the multisample type.
struct TAntialiasing {
    std::string name;
    std::int32_t type = 0;
};

// One pad-vibration request: the motor speed until the game time given.
struct TRumbleRequest {
    std::uint16_t speed = 0;
    float endTime = 0.0f;
};

// A stored profile text of one controller number.
struct TProfileStorage {
    std::string text;
    bool loaded = false;
};

// Adapts the materials of scene files as they load: point-light decals, halos and the sonar.
class CZelmMaterialDecalCallBack : public CNodeLoaderMaterialCallBack {
public:
    void OnMaterial(CMaterial* material) override;
};

// Process-wide settings beside the application object, with the values of the fixed settings. Written
// on the main thread only.
extern TResolution gChosenResolution;      // the window size that the window set-up tries first
extern TResolution gFullScreenResolution;  // replaces the chosen one when full screen and both non-zero
extern std::string gWindowTitle;
// Set once a file cache was read; from then on the data folders are not scanned again.
extern bool gFileCacheInUse;

// The application is the text subsystem's measurer, input's host, the GUI's host, and what the
// rendering, the water and the terrain read of the application.
class CApp : public CScriptableClass,
             public ITextMeasure,
             public IInputHost,
             public IGuiHost,
             public IAppRenderValues,
             public IAppWaterValues,
             public IAppTerrainValues {
    OSSEL_SCRIPT_CLASS(CApp)

public:
    static constexpr int kProfileRecords = 2;
    static constexpr int kPlayerSlots = 4;
    static constexpr int kTempVectors = 100;

    CApp();
    ~CApp() override;
    CApp(const CApp&) = delete;
    CApp& operator=(const CApp&) = delete;

    // The fixed settings of start-up: folders, window, sound on, vibration on, threaded rendering.
    void ApplyFixedSettings();

    // The record that the first controller-map entry names. The map only ever holds 0..3 while there
    // are two records, so an entry beyond them falls back to the first record instead of reading past
    // the pair.
    CProfileData& CurrentProfile();

    // Full-screen activation: resets the device when it asks for it. Deactivation keeps the game time.
    void OnActivateApp();
    void OnDeactivateApp();

    // ---- the profile save file (ProfileSave.cpp) ----
    // Builds the profile text of the current record and writes it, scrambled, over "profileSave.sav" in
    // the per-user folder through a temporary file, so a failed save leaves the old file whole. Only
    // player 0 saves; a save that fails is reported (critical), and nothing is saved over a file that
    // did not parse and could not be moved aside.
    void SaveProfileData(std::int32_t player);
    // Reads "profileSave.sav" into the player's storage record unless that holds a text already, then
    // parses it (LoadProfileDataFromMemory). -1 when there is no file (anything but a regular file counts
    // as none) or no such player. A file larger than kProfileSaveMaxBytes (checked before reading), or
    // whose text holds a zero byte, is unreadable: it is moved aside whole to "profileSave.sav.bad"
    // (replacing an older one) and reported, and the result is -1. So is a file whose text does not
    // parse, whose storage record then forgets its text, and the configuration reader's error (with an
    // empty file name) is thrown on. Volumes and the window settings read are clamped to their ranges.
    std::int32_t LoadProfileData(std::int32_t player);
    // Parses the player's stored text into the current record, hands the progress to the mission's
    // player when there is one, and applies the volumes. 0, or -1 for a player without a storage record.
    std::int32_t LoadProfileDataFromMemory(std::int32_t player);
    // The profile text of the current record into the player's storage record, which counts as loaded.
    void BuildProfileText(std::int32_t player);
    // The bytes of a save file as the load keeps them: unscrambled and marked loaded. False, with the
    // storage record untouched, for a player without one and for bytes whose text holds a zero byte.
    bool StoreProfileFileBytes(std::int32_t player, std::string bytes);
    // Start-up's load of player 0: a text that does not parse counts as no profile (-1).
    std::int32_t LoadProfileAtStartUp();
    // A save file read for the player that cannot be used: renamed to "<name>.bad", or, when that fails,
    // saving is blocked for the run; reported either way, with the reason.
    void SetAsideUnreadableProfile(std::int32_t player, const std::filesystem::path& path, const std::string& reason);
    // The storage record of the controller that the player slot uses; null outside the slots.
    TProfileStorage* ProfileStorageOf(std::int32_t player);
    // Accessors that nothing calls: forget that a storage record (by controller number) was loaded, so
    // that the next load reads the file again (another number changes nothing); the address of an
    // unlocked-name entry of the current record (null outside 0..7); the current record's resolution.
    void ClearProfileLoaded(std::int32_t storage);
    char* GetUnlockedNameEntry(std::int32_t index);
    std::int32_t GetProfileResolutionWidth() { return CurrentProfile().resolutionWidth; }
    std::int32_t GetProfileResolutionHeight() { return CurrentProfile().resolutionHeight; }
    // Counts the calls of SaveProfileData.
    std::int32_t profileSavesAsked = 0;
    // Set when an unreadable save file could not be moved aside: saving would overwrite it.
    bool profileSaveBlocked = false;

    // Deletes the game object, if there is one, and clears the game pointer.
    void DestroyGame();

    // Pumps the window's messages until WM_QUIT. The frames between them come with the main loop.
    void RunMainLoop();

    // The data folders: the working folder, the update folder, the cached file list or the data folders,
    // the fixed settings, the language folder, the duplicate rule and the cached packages.
    void SetUpFileSystem();
    // Dialogues and localisation files into the text database.
    void LoadTexts();

    // Small operations of the script interface.
    std::int32_t GetScreenX();
    std::int32_t GetScreenY();
    // Stores ((red << 8 | green) << 8 | blue) as the fog colour, the parts not masked, and returns it.
    std::int32_t SetFogColor(std::int32_t red, std::int32_t green, std::int32_t blue);
    void SetFogRange(float start, float end);
    void SetCameraPosition(float x, float y, float z);
    void SetCameraRotation(float horizontal, float vertical);
    void SetShadowBias(float bias);
    void ResetPlayerControllers();
    void ResetStorage();
    void SetPlayer1Controller(std::int32_t controller);
    void SetPlayer2Controller(std::int32_t controller);
    // Flips editor mode and returns it; entering pauses, leaving copies the game's scene settings and
    // unpauses.
    std::int32_t ToggleEditorMode();
    // Flip the mission-time and frame-rate displays; return the new state.
    std::int32_t ShowTime();
    std::int32_t ShowFPS();

    // ---- script members: game inputs, players and pads (AppInputMembers.cpp) ----
    // The input at `index` of the list, or null outside it. Safe from the loading-screen thread.
    CGameInput* GetGameInput(std::int32_t index) override;
    CGameInput* GetGameInputP1();
    CGameInput* GetGameInputP2();
    // The lowest index of a connected, configured input whose action went down this frame; -1 when none.
    std::int32_t GameInputJustPressed(std::int32_t action) override;
    std::int32_t GetNumberOfGameInputs();
    std::int32_t GetNumberOfUsefullGameInputs();
    std::int32_t GetPrimaryPlayerInput() override;
    std::int32_t GetSecondaryPlayerInput();
    void SetPrimaryPlayerInput(std::int32_t index);
    void SetSecondaryPlayerInput(std::int32_t index);
    void CheckNewGamepads();
    bool UsingController();
    // Key queries of the keyboard-and-mouse reader; false while it has no device state.
    bool IsKeyJustPressed(std::uint8_t key) override;
    bool IsKeyPressed(std::uint8_t key);
    bool IsKeyJustReleased(std::uint8_t key);
    bool IsKeyReleased(std::uint8_t key);
    // A vibration request on the pad of the primary (or secondary) player's XInput input until the game
    // time plus `duration`; nothing without a game, with vibrations off, or for another kind of input.
    void SetLeftMotorRumble(std::uint16_t speed, float duration, std::int32_t secondary);
    void SetRightMotorRumble(std::uint16_t speed, float duration, std::int32_t secondary);
    std::int32_t GetPrimaryPlayerControllerIndex();
    std::int32_t GetSecondaryPlayerControllerIndex();
    // "Player 1" .. "Player 4" for 0..3; the empty text otherwise.
    std::string GetPlayerName(std::int32_t index);
    std::string GetPlayerNameByControllerIndex(std::int32_t index);
    // The connected flag of the pad record of slot 0..3; false otherwise.
    bool IsControllerConnected(std::int32_t slot);
    // The input whose instance id text matches, else the last whose product id text matches, else 0.
    std::int32_t FindGameInputByDevice(const std::string& instanceId, const std::string& productId);

    // ---- script members: rendering, debugging and control (AppControl.cpp) ----
    // The toggles invert their switch and return the new state; HWShadows returns the state before.
    std::int32_t Reflections();
    std::int32_t Shadows();
    std::int32_t HWShadows();
    std::int32_t ShowShadowMap();
    bool GetShowTextureSizes();
    void SetShowTextureSizes(bool on);
    std::int32_t HudLess();
    std::int32_t ShowStats();
    void UsePivotForTransparent(bool on);
    // Stops the render thread, then has every shader recompiled from its source.
    void ReloadShaders();
    // Paints mip levels 1, 2 and 3.. of every plain 8-bit RGB diffuse texture blue, green and red.
    void IdentifyBigTextures();
    void ResetMaxBars();
    float GetDebugTime();
    // Sleeps that many milliseconds; a count below 1 does not sleep.
    void DebugSleep(std::int32_t milliseconds);
    void AdvanceTimeTo(float time);
    std::int32_t GetPause();
    // Posts the quit message: the main loop ends at its next message check.
    void Exit();
    bool IsInEditorMode();
    // Presents the back buffer (Present with no rectangles, window or region); no frame path uses it.
    void PresentNow();

    // ---- IInputHost ----
    HWND GetWindowHandle() override;
    // The instance handle of the window record's window class; null before a window was made. Nothing
    // calls it.
    HINSTANCE GetInstanceHandle();
    std::filesystem::path GetUserFolder() override;
    CXboxGamepadInput& GetGamepadRecord(int userIndex) override;
    TXInputPollEntry& GetXInputPollEntry(int userIndex) override;
    // Safe from the loading-screen thread: the lookup and the copy are one step under the text lock.
    CStringWrap* CreateLocalizedString(const char* key) override;

    // ---- IAppRenderValues, IAppWaterValues, IAppTerrainValues ----
    // The script's editorEnabled, the full-screen activation, the pause, showWater and disableTerrainNM.
    bool EditorEnabled() const override;
    bool FullScreenActive() const override;
    bool Paused() const override;
    bool ShowWater() const override;
    bool DisableTerrainNM() const override;

    // ---- IGuiHost ----
    CBitmapFont* GetFont(int index) override;
    int GetFontCount() override;
    double GetRealTimeStep() override;
    std::int32_t GetFrameNumber() override;
    TGuiPoint GetMousePosition(bool previousFrame) override;
    bool MouseMoved() override;
    std::int32_t GetLeftMouseButton() override;
    bool IsPaused() override;
    void Pause() override;
    void UnPause() override;
    bool HasGame() override;
    bool IsMenuOnlyMission() override;
    TGuiMenuList& GetMenuList() override;
    void AddMenu(CGuiMenu* menu) override;
    CGuiMenu* GetModalMenu() override;
    void SetModalMenu(CGuiMenu* menu) override;
    bool IsLowResolution() override;
    bool IsHudLess() override;
    ossel::CScript* GetMenuScript(const std::string& name) override;
    const TGameInputList& GetGameInputs() override;
    ZelmSoundEngine* GetSoundEngine() override;
    void LoadLogoSoundBanks() override;
    // The loading-screen timer's reading, which start-up sets to 0.
    double GetProgramTime() override;
    TGuiPoint GetConfiguredWindowSize() override;
    // Held with the preloaded textures until shutdown.
    void KeepLoadingScreenTexture(TPreloadedTexture* texture) override;
    void SetStartupLoadingMusic(std::int32_t cue) override;
    std::int32_t UpdateKeyboardMouse() override;
    bool IsPadConfirmJustPressed() override;
    void ErrorTrivial(const std::string& text) override;

    std::map<std::string, std::string> commandLineOptions;
    std::string languagesFolder = "languages";
    std::string scriptFolder = "scripts";
    // Whether rendering runs on the render thread; flipped by the script toggle.
    bool renderThreadState = true;
    std::string windowsLoginName;
    bool hudLess = false;
    bool showBars = false;
    bool showGraphs = false;
    std::int32_t paused = 0;
    std::int32_t editorEnabled = 0;
    std::string language = "russian";
    // Counted by every native call of a script function; the main loop zeroes both each frame.
    std::uint64_t scriptCallCount = 0;
    double scriptCallTime = 0.0;
    bool checkTexturesForModification = false;
    // Whether the render thread (and the collector thread) may run at all.
    bool multithreadedRendering = true;
    // Set once the application's shutdown has begun (StopThreadsForShutdown): no thread of
    // Multithreading.h starts again for this application, however much its teardown draws.
    bool threadsClosed = false;
    // Event queries of the GPU wait ring; 0 = off.
    std::int32_t numQuerries = 0;
    bool refreshSync = true;
    // The window was made less than 720 pixels high: menus use their low-resolution scripts.
    bool lowRes = false;
    bool fullScreen = false;
    std::int32_t monitor = 0;
    TGuiMenuList menus;
    CGuiMenu* modalMenu = nullptr;
    bool safe = false;
    std::int32_t guiResult = 0;
    float storedGameTime = 0.0f;
    // A frame runs only while set; a full-screen deactivation clears it.
    bool fullScreenActive = true;
    double activationTime = 0.0;
    bool windowInactive = false;
    float advanceTimeTarget = 0.0f;
    float speed = 1.0f;
    bool skipRendering = false;
    CDirLoader dirLoader;
    std::unique_ptr<TDeviceWindow> deviceWindow;
    std::unique_ptr<TextDB> textDb;
    bool focus = false;
    float frameRate = 60.0f;
    std::int32_t mouseLB = 0;
    std::int32_t mouseRB = 0;
    std::int32_t mouseMB = 0;
    // The cursor in client pixels; start-up puts both at the centre of the screen (InitRenderer).
    std::int32_t cursorX = 0;
    std::int32_t cursorY = 0;
    std::int32_t previousCursorX = 0;
    std::int32_t previousCursorY = 0;
    std::int32_t mouseWheel = 0;
    bool cursorMoved = false;
    std::unique_ptr<CCameraDescent> reflectionCamera;
    std::array<TProfileStorage, kPlayerSlots> profileStorage{};
    bool sendingScoreToLeaderboard = false;
    bool stopSendingScoreToLeaderboard = false;
    // When the running slow motion ends; 0 when none runs. A mission teardown ends it.
    float slowMotionEndTime = 0.0f;
    bool musicMuted = false;
    std::array<CProfileData, kProfileRecords> profiles{};
    std::int32_t topScore = 0;
    bool showUserSignoffNotification = false;
    bool showUserSignonNotification = true;
    std::array<std::vector<TRumbleRequest>, kPlayerSlots> leftMotorRequests;
    std::array<std::vector<TRumbleRequest>, kPlayerSlots> rightMotorRequests;
    std::int32_t primaryPlayerInput = 0;
    std::int32_t secondaryPlayerInput = 0;
    // For each player slot the pad it reads; the first entry also selects the current profile record.
    std::array<std::int8_t, kPlayerSlots> controllerMap{0, 1, 2, 3};
    bool hideDebugPrimitives = false;
    bool showWater = true;
    bool disableTerrainNM = false;
    std::int32_t statistics = 0;
    std::int32_t maxFps = 60;
    std::array<CVector, kTempVectors> tempVectors{};
    std::int32_t nextTempVector = 0;
    bool radarHidden = false;
    std::vector<TResolution> resolutions;
    std::vector<TAntialiasing> antialiasingModes;
    // Cameras of a free-camera mode that nothing switches on; SetCameraPosition moves the first.
    CCameraTarget freeCamera;
    CCameraTarget secondFreeCamera;
    // The free camera's angles and the switches of the mission-time and frame-rate displays.
    float freeCameraHorizontal = 0.0f;
    float freeCameraVertical = 0.0f;
    std::int32_t showMissionTime = 0;
    std::int32_t showFrameRate = 0;
    std::array<CXboxGamepadInput, kPlayerSlots> padRecords{};
    std::array<TXInputPollEntry, kPlayerSlots> xinputPoll{};
    // Menu scripts compiled while no game exists, by lower-cased name.
    std::map<std::string, ossel::ScriptPtr> menuScripts;
    // Guards the text database's rotating result buffers between the main and the loading-screen thread.
    std::mutex textLock;

    // ---- menus, script objects and texts (AppScriptObjects.cpp) ----------------------------------------
    // The script members behind `app`'s menus, arrays, temporary vectors, localised texts and error
    // reports. Objects made here belong to the script that receives them until it releases them.

    // Equal ignoring the case of A..Z; other bytes compared as they are.
    bool CompareStrings(const std::string& a, const std::string& b);
    // The console is not part of this program: both script names do nothing.
    void WriteConsoleMessage(const std::string& text);
    // One debug-log line with the script's text, printed as text.
    void Log(const char* text);
    // The next vector of the ring (99 is followed by 0), set to zero; it stays owned by the application
    // and is reused 100 calls later.
    CVector* GetTempVector();
    CVector* GetInitTempVector(float x, float y, float z);

    // Takes the menu out of the list without destroying it: the application keeps it aside until it is
    // added again, deleted by DeleteObject or the application ends. Nothing when the list lacks it.
    void RemoveMenu(CGuiMenu* menu);
    // Moves a listed menu to the end of the list, on top of the others.
    void PushMenuToFront(CGuiMenu* menu);
    // The first listed menu whose script file name equals `name` ignoring case, or null.
    CGuiMenu* GetMenu(const std::string& name);
    // The script's `GetModalMenu`: the first listed modal menu that is enabled, else the first modal one,
    // else null. (GetModalMenu itself answers the GUI phase's choice.)
    CGuiMenu* FirstEnabledModalMenu();
    CGuiMenu* GetMenuByID(std::int32_t id);

    // Destroys a script-owned object: what app made for scripts and still holds for them (value arrays,
    // leaderboard entries; actor and LNO arrays through their release), a menu kept aside, or whatever its
    // class finds to be the script's alone (DeleteByScript: an object that nothing else holds, ended through
    // its pool, the sound engine or its counted holders). Everything else, listed menus, the application
    // itself and the objects and parts it or another object keeps, is refused with a trivial report. Null
    // does nothing (a script's name of an object that a delete ended reads null).
    void DeleteObject(CScriptableClass* object);

    CFloatArray* CreateFloatArray();
    CIntArray* CreateIntArray();
    CStringArray* CreateStringArray();
    // A CActorArray, a CLNOArray and a CPlayerShip, made and let go by the game, which knows the classes
    // they refer to; null without a game.
    ossel::CObjectInterface* CreateActorArray();
    ossel::CObjectInterface* CreateLNOArray();
    ossel::CObjectInterface* CreatePlayerShip();
    // The releases give back every reference the array holds, then destroy it; nothing for null. Only an
    // array of that class which these members made and have not yet let go is released: any other object
    // (a controller's own target list, an array released already) is refused with a trivial report. An
    // array that outlived its game was emptied by the game's end and is only destroyed.
    void ReleaseActorArray(ossel::CObjectInterface* array);
    void ReleaseLNOArray(ossel::CObjectInterface* array);
    // The arrays those members handed out that no release has ended yet, in the order they were made.
    const std::vector<ossel::CObjectInterface*>& HandedScriptArrays() const { return handedScriptArrays_; }
    // Nothing for null. Only an array that CreateFloatArray, CreateIntArray or CreateStringArray made and no
    // release or delete has ended is destroyed; anything else is refused with a trivial report naming the
    // member, without being read (a string array that the game hands out ends through the game).
    void ReleaseFloatArray(CFloatArray* array);
    void ReleaseIntArray(CIntArray* array);
    void ReleaseStringArray(CStringArray* array);

    // Files "Error from script: " + text as a failed check of level critical.
    void ErrorCritical(const std::string& text);

    // False when the text database answers the id with its placeholder (a text beginning with '<').
    bool LocalizedStringExists(const std::string& id);
    // (id, then pairs of parameter name and value): the localised text with the parameters put in, as a
    // new wrapper. Values may be strings, ints, floats or wrappers (a wrapper is ended); a bad argument
    // list is reported and its bad pairs are left out.
    CStringWrap* GetLocalizedString(int count, const intptr_t* args, ossel::CType* const* types);
    CStringWrap* GetEmptyString();
    CDialogue* GetDialogue(const std::string& id);

    // Menus taken out of the list by RemoveMenu; they come back with AddMenu.
    TGuiMenuList removedMenus;

    // ---- leaderboards and platform services (Leaderboard.cpp) -------------------------------------------
    // Online, storage, sign-in and achievement services answer locally.

    bool IsLeaderboardRefreshing();
    void SetLeaderboard(std::int32_t view);
    std::int32_t GetLeaderboardCount();
    std::int32_t GetLeaderboardDefaultItem();
    // A new entry owned by the script: rank = index, "W" repeated (index mod 15) + 1 times (empty for a
    // negative index), a random score of 100..800000, wave -1.
    CLBItem* GetLeaderboardItem(std::int32_t index);
    std::int32_t LeaderboardFilter(std::int32_t request);
    void ShowGamercard(std::int32_t player, CLBItem* entry);
    std::int32_t GetLeaderboardError();
    // Nothing is stored; while a game exists each writes the profile-type debug line of its player.
    void SaveScore(std::int32_t player, std::int32_t score);
    void SaveScoreAndWave(std::int32_t player, std::int32_t score, std::int32_t wave);
    void SaveScoreAndWaveForMP(std::int32_t player1, std::int32_t score1, std::int32_t player2, std::int32_t score2,
                               std::int32_t wave);
    bool AskChooseStorage(bool force);
    bool CheckChooseStorage();
    bool StorageChosen();
    bool IsControllerSignedIn(std::int32_t player);
    std::int32_t GetFirstSignedControllerIndex();
    // 3 (an online profile), after its debug line.
    std::int32_t GetProfileType(std::int32_t player);
    std::int32_t ForcePlayerToSignIn(std::int32_t player, bool flag, const std::string& title, const std::string& text);
    void CheckIfProfileIsAvailable(std::int32_t player, std::int32_t controller);
    void ResetNosaveFlags();
    void ShowAchievments(std::int32_t player);
    void GiveAchievement(std::int32_t player, std::int32_t achievement);
    bool CheckAchievement(std::int32_t player, std::int32_t achievement);
    void GiveGamerPicture(std::int32_t player, std::int32_t picture);
    void GiveAvatarItem(std::int32_t player, std::int32_t item);

private:
    // The shutdown order of the application object: threads, the last black frame, sound, game, menus,
    // texts, resources, engine, script machine, window and device.
    void Shutdown();

    // The CActorArray and CLNOArray objects that CreateActorArray and CreateLNOArray handed out and no
    // release has ended yet; the game empties them when it ends.
    std::vector<ossel::CObjectInterface*> handedScriptArrays_;
    // The objects app made for scripts that are theirs to delete (value arrays, leaderboard entries) and
    // that no delete or release has ended yet.
    std::vector<CScriptableClass*> handedScriptObjects_;
    void HandToScript(CScriptableClass* object);
    // Takes the object out of handedScriptObjects_; false when it is not there. Compares addresses only.
    bool TakeHandedObject(const CScriptableClass* object);
    void ReleaseHandedValueArray(CScriptableClass* array, const char* member);
    // Ends every object the two lists above still hold, at the application's end: after the shutdown's
    // last script, since a script run by the shutdown (a menu's "OnDestroy") may still read one.
    void FreeHandedScriptObjects();
    // Ends a listed array of the class `type` through the game's release (or deletes it when the game is
    // gone); refuses anything else. `member` names the script call in the report.
    void ReleaseHandedArray(ossel::CObjectInterface* array, const ossel::CType* type,
                            void (IGameWorld::*release)(ossel::CObjectInterface*), const char* member);

public:
    // ---- start-up loading, meshes and islands ---------------------------------------------------------
    // Bodies in CommandHistory.cpp, TextMeasuring.cpp, StartupLoading.cpp and ObjectMeshes.cpp. The
    // members are declared so that they are freed after what uses them: the engine last.

    // The one engine (InitRenderer); also ei.eng.
    std::unique_ptr<CEngine3D> engine;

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
    int GetStringWidth(const std::string& text, int font);
    int GetStringHeight(const std::string& text, int font);
    // These take the wrapper over and end it.
    int GetStringWrapWidth(CStringWrap* wrap, int font);
    int GetStringWrapHeight(CStringWrap* wrap, int font);
    int GetStringWrapHeightNewLined(CStringWrap* wrap, int width, int font);
    // The loaded font of index `font`, or null.
    CBitmapFont* FontAt(int font) const;

    // Six fonts, index 0..5 (LoadFonts); an entry may be a font that failed to load.
    std::vector<std::unique_ptr<CBitmapFont>> fonts;

    // Start-up loading (StartupLoading.cpp): the steps start-up runs after the window exists, in this
    // order; each returns 0.
    int InitRenderer();
    int LoadFonts();
    int LoadTextures();
    int LoadAnimations();
    // 0, or E_FAIL when sound cannot start (sound then stays off for the run).
    HRESULT InitSoundEngine();
    // The banks whose names begin with "logo" (logoOnly), or all the others.
    HRESULT LoadSoundBanks(bool logoOnly);
    // A loaded animation by name, ".ani" added when missing; null when none.
    CAnimNode* FindAnimation(const std::string& name) const;
    // How many of name1.ani, name2.ani, ... are loaded without a gap, the name taken as written.
    int CountAnimationVariants(const std::string& baseName) const;

    // Kept for the whole run, one reference each.
    std::vector<std::unique_ptr<TPreloadedTexture, TTextureReleaser>> preloadedTextures;
    std::unique_ptr<TPreloadedTexture, TTextureReleaser> mouseCursor;
    // Key: the lower-cased file name with ".ani".
    std::map<std::string, std::unique_ptr<CAnimNode, TAnimTreeDeleter>> animations;
    bool soundInitialised = false;

    // The step "- Init": game inputs, the script machine and classes, meshes, animations, the application
    // script, sound banks and particles. 0, or a negative result of a sub-step; throws what loading the
    // application script throws.
    int InitResources();
    // Its part around "app.sc": compiles it, sets its integer constants and object globals, runs AppInit
    // and puts the controller map back.
    void InitApplicationScript();
    // The game inputs as the loading screen may read them while start-up makes them: under the lock,
    // and whole (CreateGameInputDevices adds the devices it made in one step).
    std::size_t GameInputCount();
    CGameInput* GameInputAt(std::size_t index);
    void CreateGameInputDevices();

    // The application's input side, which the game-input devices are made for; set by start-up.
    IInputHost* inputHost = nullptr;
    std::mutex gameInputsLock;
    TGameInputList gameInputs;
    // What scripts see as `app`: the application object once it is a script object; set by start-up.
    ossel::CObjectInterface* appScriptObject = nullptr;
    ossel::ScriptPtr appScript;
    // The script globals `gui` and `math`.
    std::unique_ptr<CGuiCreator> guiCreator;
    std::unique_ptr<CScriptMath> scriptMath;
    std::unique_ptr<CZelmParticleManager, TParticleManagerDeleter> particleManager;
    // From the current profile record (InitResources).
    float globalMusicVolume = 1.0f;
    float globalSoundVolume = 1.0f;
    float globalVoiceVolume = 1.0f;

    // Object meshes and islands (ObjectMeshes.cpp).
    int LoadMeshes();
    // The group's object node under the objects root, or null (no `snap`: the node is freed).
    CSceneNode* CreateIslandGroup(const CFileEntry& groupFile);
    // A new instance of a loaded object mesh (a cooked island is read on first use); null when unknown.
    CSceneNode* CreateObjectMesh(const std::string& name);
    // Reads the named cooked islands (lower-cased, "_root" names); records stored back to back are read
    // at once.
    void PrecacheIslands(const std::set<std::string>& names);
    // Drops every island mesh read from the cooked package; loose islands stay.
    void EraseIslandObjects();

    // The parent of every loaded object mesh, outside the engine's scene.
    std::unique_ptr<CSceneNode, TSceneTreeDeleter> objectsRoot;
    // Lower-cased name -> object node ("..._root"), every one under objectsRoot (cooked islands join it as
    // they are read). Clear it before the root goes.
    std::map<std::string, CSceneNode*> objectMeshes;
    std::unique_ptr<TSceneIndex> islandIndex;
    // Reads of island records from the cooked package (one per read call).
    std::int32_t islandPackageReads = 0;

private:
    void LoadIslandIndex(bool indexFilePresent);
    CSceneNode* BuildIsland(const std::uint8_t* record, std::size_t size);
    void StoreObjectMesh(const std::string& key, CSceneNode* node);

public:
    // ---- end of start-up loading, meshes and islands ----

    // ---- the main loop's frame (MainLoop.cpp, FrameInput.cpp, DebugDrawing.cpp) ----------------------
    // One frame: camera aging, input, the time step, the main camera, sound, the script, game and GUI
    // ticks, the collection, physics, queuing the frame's drawing and the GPU wait.
    void RunFrame();
    // What the loop does before its first frame: the real-time clock reads 0 and the game timer reads
    // ei's game time, with no step yet.
    void ResetFrameClocks();
    // Polls the four pads and fills each player slot's pad record from the pad the controller map names.
    std::int32_t UpdateControllers() override;
    // Keyboard, mouse, game inputs, cursor, mouse buttons and pad vibration.
    std::int32_t UpdateFrameInput();
    std::int32_t UpdateGameInputs() override;
    // Switches threaded rendering off or on; the new state. Nothing changes while the setting is off, or
    // when the editor runs and the thread is off.
    bool ToggleRenderingThread();
    // The editor runs without the render thread: entering switches a running one off and remembers it,
    // leaving switches it back on.
    void FollowEditorWithRenderThread();
    // Keeps the reflection camera following the main camera while reflections are on.
    void UpdateReflectionCamera(CCamera* mainCamera);
    // Debug drawing with an outlined label (the label is drawn as text, never as a format).
    void RenderCircle(float x, float y, float z, const std::string& label, float radius, std::int32_t colour);
    void RenderPoint(float x, float y, float z, const std::string& label, float size, std::int32_t colour);
    // The frame-rate ring and, while ShowFPS is on, its display; no frame path calls it.
    void DrawFrameRate(std::int32_t flag);
    void DrawDebugRectangle(std::uint32_t colour, double left, double top, double right, double bottom);

    // Copies of the frame's cameras for the render thread.
    CCameraPool cameraPool;
    // The editor's memory of the render thread: -1 nothing remembered, else whether it ran on entering.
    std::int32_t editorRenderThreadMemory = -1;
    // The loop's real-time clock and the real time between the last two frames (scripts' realTimeDelta).
    CTimer realTimeClock;
    double lastRealTime = 0.0;
    float realTimeDelta = 0.0f;
    // Raw time steps of the last frames, most recent first.
    static constexpr std::size_t kStepHistory = 20;
    std::array<double, kStepHistory> stepHistory{};
    // The frame-rate display's ring.
    static constexpr std::int32_t kFrameRates = 120;
    std::array<float, kFrameRates> frameRates{};
    std::int32_t frameRateIndex = 0;
    std::int32_t frameRateCount = 0;

private:
    void StepTime();
    void QueueFrame(bool overviewCamera);
    void WaitForGpu();
    void DrawDebugLabel(const D3DXVECTOR3& point, const std::string& label, std::uint32_t colour);

public:
    // ---- end of the main loop's frame ----
    // ---- profile progress and settings of the script interface (ProfileSettings.cpp) ----
    // The player argument of the accessors is not used: they all work on the current record. An index
    // outside its range (cards, collectibles, group, slot, list entries) touches nothing, and a getter
    // then answers 0 or "". Setters of byte fields keep the low 8 bits; getters widen by sign.
    void UnlockCard(std::int32_t player, std::int32_t card);
    bool CardUnlocked(std::int32_t player, std::int32_t card);
    void ClearCards(std::int32_t player);
    void SetGlobalMusicVolume(float volume);
    float GetGlobalMusicVolume();
    void SetGlobalSoundVolume(float volume);
    float GetGlobalSoundVolume();
    void SetGlobalVoiceVolume(float volume);
    float GetGlobalVoiceVolume();
    void SetMusicVolume(std::int32_t player, float volume);
    float GetMusicVolume(std::int32_t player);
    void SetSoundVolume(std::int32_t player, float volume);
    float GetSoundVolume(std::int32_t player);
    void SetVoiceVolume(std::int32_t player, float volume);
    float GetVoiceVolume(std::int32_t player);
    void SetVibrations(std::int32_t player, std::int32_t value);
    std::int32_t GetVibrations(std::int32_t player);
    std::int32_t GetSubtitles(std::int32_t player);
    void SetSubtitles(std::int32_t player, std::int32_t value);
    void SetDifficulty(std::int32_t player, std::int32_t value);
    std::int32_t GetDifficulty(std::int32_t player);
    std::int32_t GetTotalKills(std::int32_t player);
    void SetTotalKills(std::int32_t player, std::int32_t value);
    std::int32_t GetChaseWins(std::int32_t player);
    void SetChaseWins(std::int32_t player, std::int32_t value);
    std::int32_t GetCampaignProgress(std::int32_t player);
    void SetCampaignProgress(std::int32_t player, std::int32_t value);
    std::int32_t GetSingleMissionProgress(std::int32_t player);
    void SetSingleMissionProgress(std::int32_t player, std::int32_t value);
    void ClearEquipedItems(std::int32_t player);
    void ClearUnlockedItems(std::int32_t player);
    std::int32_t GetCurrentCampaignScore(std::int32_t player);
    void SetCurrentCampaignScore(std::int32_t player, std::int32_t value);
    std::int32_t GetActiveShip(std::int32_t player);
    void SetActiveShip(std::int32_t player, std::int32_t value);
    std::int32_t GetActiveWeapon(std::int32_t player);
    void SetActiveWeapon(std::int32_t player, std::int32_t value);
    std::int32_t IsCollectiblePicked(std::int32_t player, std::int32_t index);
    void PickCollectible(std::int32_t player, std::int32_t index);
    void ResetCollectibles(std::int32_t player);
    // Names longer than 29 characters are cut.
    void SetEquipedWeapon(std::int32_t player, std::int32_t group, std::int32_t slot, const std::string& name);
    std::string GetEquipedWeapon(std::int32_t player, std::int32_t group, std::int32_t slot);
    void SetEquipedUpgrade(std::int32_t player, std::int32_t group, std::int32_t slot, const std::string& name);
    std::string GetEquipedUpgrade(std::int32_t player, std::int32_t group, std::int32_t slot);
    void SetEpisodeKillCount(std::int32_t player, std::int32_t value);
    std::int32_t GetEpisodeKillCount(std::int32_t player);
    void SetEpisodeDeathCount(std::int32_t player, std::int32_t value);
    std::int32_t GetEpisodeDeathCount(std::int32_t player);
    void SetEpisodeTime(std::int32_t player, std::int32_t value);
    std::int32_t GetEpisodeTime(std::int32_t player);
    void SetEpisodeCoinsFound(std::int32_t player, std::int32_t value);
    std::int32_t GetEpisodeCoinsFound(std::int32_t player);
    void SetEpisodeCollectiblesFound(std::int32_t player, std::int32_t value);
    std::int32_t GetEpisodeCollectiblesFound(std::int32_t player);
    void SetEpisodeScore(std::int32_t player, std::int32_t value);
    std::int32_t GetEpisodeScore(std::int32_t player);
    void SetEpisodeEndScore(std::int32_t player, std::int32_t value);
    std::int32_t GetEpisodeEndScore(std::int32_t player);
    // 1 or 0, 2 or 0, 4 or 0: the flag's own bit.
    std::int32_t WasWarshopHintDisplayed(std::int32_t player);
    std::int32_t WasSquadshopHintDisplayed(std::int32_t player);
    void SetWarshopHintDisplayed(std::int32_t player);
    void SetSquadshopHintDisplayed(std::int32_t player);
    std::int32_t WasTutorialStarted(std::int32_t player);
    void SetTurorialStarted(std::int32_t player);
    std::int32_t GetCurrentControllerSetup(std::int32_t player);
    void SetCurrentControllerSetup(std::int32_t player, std::int32_t value);
    void UnlockExtreme(std::int32_t player);
    std::int32_t IsExtremeUnlocked(std::int32_t player);
    // The level (size) of the antialiasing-list entry (resolution-list entry) of that index.
    void SetSelectedAntialiasing(std::int32_t player, std::int32_t index);
    void SetSelectedResolution(std::int32_t player, std::int32_t index);
    // Appends "<width> x <height>" per resolution-list entry; the index of the mode closest to the
    // record's resolution.
    std::int32_t GetSupportedResolutions(CStringArray* out);
    // Appends the antialiasing-list names; the index of the last entry of the record's level, else 0.
    std::int32_t GetSupportedAntialiasingLevel(CStringArray* out, std::int32_t resolution);
    // The record's volumes to the sound categories and the global volumes; with a game, the game
    // script's subtitle switch and "ClearNewCards".
    void InitSettingsForPlayer(std::int32_t player);
    // 1 once the storage record of the player's controller was loaded or saved, else 0.
    std::int32_t LoadFinished(std::int32_t player);
};

// The global application pointer: set while the application object exists, null otherwise.
extern CApp* gApp;

// Hands CApp's script interface to the class registration.
void ProvideAppScriptClasses();

// The game clock back to 0, as a mission (re)load wants it: ei's game time and step, the game timer and
// the application script's "time".
void ResetGameTime();
