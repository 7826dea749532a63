// The application's script members of rendering, debugging and control: the render and debug switches,
// shader reloading, the texture mip marker, pause, the game clock, the editor mode and exit.

#include <cstring>
#include <string>

#include "app/App.h"
#include "app/DeviceWindow.h"
#include "app/Multithreading.h"
#include "app/TimingRecord.h"
#include "core/LogFile.h"
#include "ossel/Script.h"
#include "ossel/VirtualMachine.h"
#include "platform/windows/Win32.h"
#include "platform/windows/WinUser.h"
#include "render/MaterialManager.h"
#include "render/Shaders.h"
#include "render/TextureManager.h"
#include "scene/Camera.h"
#include "scene/EngInterface.h"
#include "sound/ZelmSoundEngine.h"

namespace {

std::int32_t Flip(std::int32_t& flag) {
    flag = flag != 0 ? 0 : 1;
    return flag;
}

// Who asked for a pause shows in the log: the script function being run, if any.
void LogPauseCaller(const char* what) {
    const ossel::CVirtualMachine* vm = ossel::GetVirtualMachine();
    if (vm != nullptr && vm->RunDepth() > 0)
        LogPrintf("%s from scriptFunc: %s::%s\n", what, vm->ScriptName().c_str(), vm->FuncName().c_str());
    else
        LogPrintf("%s from CPP\n", what);
}

// The sound categories that stop while the game is paused, in the order they are paused.
constexpr const char* kPausedCategories[] = {"Voices", "ComicsMusic", "Sounds"};

void PauseSoundCategories(bool pause) {
    IXACT3Engine* engine = TheSoundEngine().GetXactEngine();
    if (engine == nullptr) return;
    for (const char* name : kPausedCategories) engine->Pause(engine->GetCategory(name), pause ? TRUE : FALSE);
}

void ClearRumble(CApp& app) {
    for (auto& list : app.leftMotorRequests) list.clear();
    for (auto& list : app.rightMotorRequests) list.clear();
}

// Scripts whose materials these are draw their own texture kinds; their levels keep their contents.
constexpr const char* kUnmarkedScripts[] = {"terrainnew.mtl", "waternew.mtl", "rain.mtl", "particle.mtl"};

bool IsMarkable(const TPreloadedTexture& entry) {
    if (!entry.texture || entry.name.empty()) return false;
    if (entry.resourceType != D3DRTYPE_TEXTURE) return false;
    return entry.format == D3DFMT_R8G8B8 || entry.format == D3DFMT_A8R8G8B8 || entry.format == D3DFMT_X8R8G8B8;
}

D3DCOLOR LevelColour(UINT level) {
    if (level == 1) return 0xff0000ffu;
    if (level == 2) return 0xff00ff00u;
    return 0xffff0000u;
}

// Fills one level with the colour, texel by texel in the level's own texel size (3 or 4 bytes, the
// colour's bytes in little-endian order as the formats keep them).
void FillLevel(IDirect3DTexture9& texture, UINT level, D3DFORMAT format, D3DCOLOR colour) {
    D3DSURFACE_DESC desc{};
    if (FAILED(texture.GetLevelDesc(level, &desc))) return;
    D3DLOCKED_RECT locked{};
    if (FAILED(texture.LockRect(level, &locked, nullptr, 0)) || locked.pBits == nullptr) return;
    const std::size_t texelBytes = format == D3DFMT_R8G8B8 ? 3 : 4;
    const unsigned char bytes[4] = {static_cast<unsigned char>(colour), static_cast<unsigned char>(colour >> 8),
                                    static_cast<unsigned char>(colour >> 16), static_cast<unsigned char>(colour >> 24)};
    auto* row = static_cast<unsigned char*>(locked.pBits);
    for (UINT y = 0; y < desc.Height; ++y, row += locked.Pitch)
        for (UINT x = 0; x < desc.Width; ++x) std::memcpy(row + x * texelBytes, bytes, texelBytes);
    texture.UnlockRect(level);
}

}  // namespace

void CApp::Pause() {
    LogPauseCaller("Pause");
    paused = 1;
    ClearRumble(*this);
    PauseSoundCategories(true);
}

void CApp::UnPause() {
    // The editor keeps the game still until it is left.
    if (editorEnabled != 0) return;
    LogPauseCaller("UnPause");
    paused = 0;
    RestoreGameTimer();
    ClearRumble(*this);
    PauseSoundCategories(false);
}

std::int32_t CApp::GetPause() { return paused; }

std::int32_t CApp::Reflections() { return Flip(ei.reflectionsOff); }

std::int32_t CApp::Shadows() { return Flip(ei.shadowsOff); }

std::int32_t CApp::HWShadows() {
    const std::int32_t before = ei.hwShadows;
    Flip(ei.hwShadows);
    return before;
}

std::int32_t CApp::ShowShadowMap() { return Flip(ei.showShadowMap); }

bool CApp::GetShowTextureSizes() { return ei.showTextureSizes != 0; }

void CApp::SetShowTextureSizes(bool on) { ei.showTextureSizes = on ? 1 : 0; }

std::int32_t CApp::HudLess() {
    hudLess = !hudLess;
    return hudLess ? 1 : 0;
}

std::int32_t CApp::ShowStats() { return Flip(statistics); }

void CApp::UsePivotForTransparent(bool on) { gPivotSortTransparent = on; }

void CApp::ReloadShaders() {
    // No queued command may draw with a shader while it is rebuilt; the next queued command starts the
    // render thread again.
    StopRenderThread();
    if (gMaterialManager != nullptr && gMaterialManager->shaders != nullptr) gMaterialManager->shaders->RecompileAll();
}

void CApp::IdentifyBigTextures() {
    CMaterialManager* materials = gMaterialManager;
    if (materials == nullptr) return;
    for (std::uint32_t i = 0; i < materials->GetCount(); ++i) {
        const CMaterial* material = materials->Get(i);
        if (material == nullptr) continue;
        bool unmarked = false;
        for (const char* script : kUnmarkedScripts) unmarked = unmarked || material->scriptName == script;
        if (unmarked) continue;
        const TPreloadedTexture* diffuse = material->textures[0];
        if (diffuse == nullptr || !IsMarkable(*diffuse)) continue;
        IDirect3DTexture9* texture = diffuse->Tex();
        if (texture == nullptr) continue;
        for (UINT level = 1; level < texture->GetLevelCount(); ++level)
            FillLevel(*texture, level, diffuse->format, LevelColour(level));
        texture->AddDirtyRect(nullptr);
    }
}

void CApp::ResetMaxBars() {
    for (std::int32_t i = 0; i < kPerformanceBars; ++i) gTimingRecords[i].barMaximum = 0.0;
}

float CApp::GetDebugTime() { return static_cast<float>(ei.gameTimer.GetTime()); }

void CApp::DebugSleep(std::int32_t milliseconds) {
    // A negative count would be an almost endless wait once it reaches the unsigned Sleep.
    if (milliseconds > 0) Sleep(static_cast<DWORD>(milliseconds));
}

void CApp::AdvanceTimeTo(float time) { advanceTimeTarget = time; }

void CApp::Exit() { PostQuitMessage(0); }

bool CApp::IsInEditorMode() { return editorEnabled != 0; }

void CApp::PresentNow() {
    if (ei.pd3dDevice != nullptr) ei.pd3dDevice->Present(nullptr, nullptr, nullptr, nullptr);
}

void ResetGameTime() {
    ei.gameTime = 0.0;
    ei.gameTimer.Reset(0.0);
    ei.gameTimeDelta = 0.0;
    if (gApp != nullptr && gApp->appScript) gApp->appScript->SetGlobalFloat("time", 0.0f);
}
