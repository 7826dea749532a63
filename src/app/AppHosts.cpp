// The application as the host of input, the GUI and the text measuring, and as the source of the values
// the rendering reads of it.

#include <algorithm>
#include <mutex>

#include "app/App.h"
#include "app/DeviceWindow.h"
#include "app/StartupSteps.h"
#include "core/Check.h"
#include "core/UserFolder.h"
#include "gui/GuiMenu.h"
#include "scene/EngInterface.h"
#include "sound/ZelmSoundEngine.h"
#include "text/StringWrap.h"
#include "text/TextDB.h"

namespace {

int PadSlot(int userIndex) { return std::clamp(userIndex, 0, CApp::kPlayerSlots - 1); }

}  // namespace

HWND CApp::GetWindowHandle() { return deviceWindow ? deviceWindow->window : nullptr; }

HINSTANCE CApp::GetInstanceHandle() { return deviceWindow ? deviceWindow->windowClass.hInstance : nullptr; }

std::filesystem::path CApp::GetUserFolder() { return UserDataFolder(); }

CXboxGamepadInput& CApp::GetGamepadRecord(int userIndex) {
    return padRecords[static_cast<std::size_t>(PadSlot(userIndex))];
}

TXInputPollEntry& CApp::GetXInputPollEntry(int userIndex) {
    return xinputPoll[static_cast<std::size_t>(PadSlot(userIndex))];
}

CStringWrap* CApp::CreateLocalizedString(const char* key) {
    std::lock_guard lock(textLock);
    const char16_t* text = textDb ? textDb->GetText(key != nullptr ? key : "") : nullptr;
    return CStringWrap::Create(text != nullptr ? std::u16string(text) : std::u16string());
}

CBitmapFont* CApp::GetFont(int index) { return FontAt(index); }

int CApp::GetFontCount() { return static_cast<int>(fonts.size()); }

double CApp::GetRealTimeStep() { return ei.realTimeDelta; }

std::int32_t CApp::GetFrameNumber() { return static_cast<std::int32_t>(ei.frameNumber); }

TGuiPoint CApp::GetMousePosition(bool previousFrame) {
    return previousFrame ? TGuiPoint{previousCursorX, previousCursorY} : TGuiPoint{cursorX, cursorY};
}

bool CApp::MouseMoved() { return cursorMoved; }

std::int32_t CApp::GetLeftMouseButton() { return windowInactive ? GUI_MOUSE_UP : mouseLB; }

bool CApp::IsPaused() { return paused != 0; }

bool CApp::EditorEnabled() const { return editorEnabled != 0; }
bool CApp::FullScreenActive() const { return fullScreenActive; }
bool CApp::Paused() const { return paused != 0; }
bool CApp::ShowWater() const { return showWater; }
bool CApp::DisableTerrainNM() const { return disableTerrainNM; }

bool CApp::HasGame() { return GameWorld() != nullptr; }

bool CApp::IsMenuOnlyMission() {
    IGameWorld* game = GameWorld();
    return game != nullptr && game->IsPauseLocked();
}

TGuiMenuList& CApp::GetMenuList() { return menus; }

void CApp::AddMenu(CGuiMenu* menu) {
    // Its OnDestroy runs: the list would keep naming it once it is freed.
    if (menu && !(SOFT_CHECK(REPORT_TRIVIAL, !menu->Destroying())
                  << "AddMenu: menu " << menu->scriptName << " is being destroyed")
                     .Ok())
        return;
    // A menu that RemoveMenu put aside comes back from there, so that one list at a time owns it.
    auto removed =
        std::find_if(removedMenus.begin(), removedMenus.end(), [menu](const auto& m) { return m.get() == menu; });
    if (removed != removedMenus.end()) {
        removed->release();
        removedMenus.erase(removed);
    }
    AddMenuToList(menus, menu);
}

CGuiMenu* CApp::GetModalMenu() { return modalMenu; }

void CApp::SetModalMenu(CGuiMenu* menu) { modalMenu = menu; }

bool CApp::IsLowResolution() { return lowRes; }

bool CApp::IsHudLess() { return hudLess; }

ossel::CScript* CApp::GetMenuScript(const std::string& name) {
    std::string key = name;
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (auto it = menuScripts.find(key); it != menuScripts.end()) return it->second.get();
    // Menu scripts see the game script's declarations while a game exists, else the application's.
    IGameWorld* game = GameWorld();
    ossel::CScript* base = game != nullptr ? game->GetGameScript() : appScript.get();
    ossel::CScript* script = loadScript2(name, base);
    menuScripts.emplace(key, ossel::ScriptPtr(script));
    return script;
}

const TGameInputList& CApp::GetGameInputs() { return gameInputs; }

ZelmSoundEngine* CApp::GetSoundEngine() { return &TheSoundEngine(); }

void CApp::LoadLogoSoundBanks() { LoadSoundBanks(true); }

double CApp::GetProgramTime() {
    // The loading-screen thread and the main thread may both ask, and the timer notes its step as it reads.
    static std::mutex lock;
    std::lock_guard<std::mutex> hold(lock);
    return LoadingScreenTimer().GetTime();
}

TGuiPoint CApp::GetConfiguredWindowSize() { return {gChosenResolution.width, gChosenResolution.height}; }

void CApp::KeepLoadingScreenTexture(TPreloadedTexture* texture) {
    if (texture) preloadedTextures.emplace_back(texture);
}

void CApp::SetStartupLoadingMusic(std::int32_t cue) { ::SetStartupLoadingMusic(cue); }

void CApp::ErrorTrivial(const std::string& text) {
    (SOFT_CHECK_SITE(REPORT_TRIVIAL, 0, "0", "viewer\\code\\app", 1484) << "Error from script: " << text).Verify();
}
