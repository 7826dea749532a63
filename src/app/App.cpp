#include "app/App.h"

#include <cstdio>
#include <string>

#include "app/DeviceWindow.h"
#include "app/Leaderboard.h"
#include "app/Multithreading.h"
#include "core/Check.h"
#include "core/LogFile.h"
#include "gui/GuiTextures.h"
#include "gui/GuiCreator.h"
#include "gui/GuiFrame.h"
#include "gui/GuiMenu.h"
#include "ossel/Collector.h"
#include "ossel/ScriptMath.h"
#include "ossel/VirtualMachine.h"
#include "platform/input/XInput.h"
#include "render/BitmapFont.h"
#include "render/Material.h"
#include "render/DeviceBuffers.h"
#include "render/PostProcess.h"
#include "render/Terrain.h"
#include "render/TextureManager.h"
#include "render/Water.h"
#include "scene/Camera.h"
#include "scene/EngInterface.h"
#include "scene/Engine3D.h"
#include "scene/NodeLoader.h"
#include "sound/SoundEngine.h"
#include "sound/ZelmSoundEngine.h"
#include "text/TextDB.h"

TResolution gChosenResolution{1280, 720};
TResolution gFullScreenResolution{1024, 0};
std::string gWindowTitle = "Skerrow";
bool gFileCacheInUse = false;

CApp* gApp = nullptr;

void CZelmMaterialDecalCallBack::OnMaterial(CMaterial* material) {
    if (material == nullptr) return;
    std::string shaderName;
    material->GetShaderName(shaderName);
    if (material->scriptName == "pointlightdecal.mtl") {
        material->animator = std::make_unique<CPointLightDecalAnimator>();
        material->needSorting = true;
        material->flag = false;
    } else if (shaderName == "halo") {
        material->animator = std::make_unique<CDepthSupportAnimator>(1, -1, 17, -1);
        material->flag = false;
    } else if (material->scriptName == "sonar.mtl") {
        material->flag = false;
    }
}

CApp::CApp() : deviceWindow(std::make_unique<TDeviceWindow>()), textDb(std::make_unique<TextDB>()) {
    SetNodeLoaderMaterialCallBack(new CZelmMaterialDecalCallBack());

    char userName[256] = {};
    DWORD size = sizeof userName;
    if (GetUserNameA(userName, &size)) windowsLoginName = userName;

    ReadCommandHistory();
    ei.dirLoader = &dirLoader;
    appScriptObject = this;
}

CApp::~CApp() {
    // The shutdown order tears down process-wide things (threads, device, script machine, sound), which
    // belong to the installed application; an object that never was one (a settings test) leaves them be.
    if (gApp == this) Shutdown();
    // No script runs any more: the script machine went with the shutdown.
    FreeHandedScriptObjects();
    // The rendering must not read an application that is gone.
    if (AppRenderValues() == this) SetAppRenderValues(nullptr);
    if (AppWaterValues() == this) SetAppWaterValues(nullptr);
    if (AppTerrainValues() == this) SetAppTerrainValues(nullptr);
    // Compiled against the application script, so they go first.
    menuScripts.clear();
}

void CApp::Shutdown() {
    // No frame is in flight and no thread draws from here on; a start-up that failed after the loading
    // screen began leaves it drawing on the device that is about to go. Nothing below starts one again:
    // the nodes, menus and particles it releases still push render commands, which now run at once.
    StopThreadsForShutdown();
    ReleaseTerrainVertexDeclaration();

    if (IDirect3DDevice9* device = ei.pd3dDevice; device != nullptr) {
        device->BeginScene();
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
        device->EndScene();
        device->Present(nullptr, nullptr, nullptr, nullptr);
        for (DWORD stage = 0; stage < 8; ++stage) device->SetTexture(stage, nullptr);
        device->SetStreamSource(0, nullptr, 0, 0);
        device->SetIndices(nullptr);
        device->SetVertexShader(nullptr);
        device->SetPixelShader(nullptr);
        device->SetDepthStencilSurface(nullptr);
    }
    reflectionCamera.reset();
    cameraPool.ReleasePoolCameras();
    for (ComPtr<IDirect3DQuery9>& query : ei.queries) query.Reset();

    XINPUT_VIBRATION still{0, 0};
    XInputSetState(0, &still);
    StopAllCuesAndWait(TheSoundEngine());

    DestroyGame();
    // An OnDestroy may open a menu (joining `menus`) or put one aside: each list is emptied a menu at a time.
    DestroyGuiMenus(menus);
    DestroyGuiMenus(removedMenus);
    DestroyGuiMenus(menus);
    modalMenu = nullptr;
    menuScripts.clear();
    // No thread draws any more: the textures the GUI let go of (the loading screens' among them) go now
    // rather than waiting for frames that will not come.
    FlushGuiTextureReleases(true);

    textDb.reset();
    guiCreator.reset();
    scriptMath.reset();
    particleManager.reset();

    mouseCursor.reset();
    preloadedTextures.clear();

    EraseIslandObjects();
    objectMeshes.clear();
    if (islandIndex) ReleaseIndexMaterials(*islandIndex);
    islandIndex.reset();
    objectsRoot.reset();

    appScript.reset();

    ReleasePostProcess();
    ReleaseWaterRenderTarget();
    ReleaseWaterWaves();

    // The entries stay, empty: a font index stays an index.
    for (auto& font : fonts) font.reset();

    gDynamicVertexBuffer.Release();

    if (engine) {
        engine->ReleaseReflectionTarget();
        engine->ProcessDeferredDeletes(0);
    }
    engine.reset();
    animations.clear();

    if (gVirtualMachineHolder != nullptr) {
        if (gVirtualMachineHolder->machine != nullptr) ossel::CollectGarbage(gVirtualMachineHolder->machine);
        DestroyVirtualMachine();
        delete gVirtualMachineHolder;
        gVirtualMachineHolder = nullptr;
    }

    DestroyGameWindow(*deviceWindow);
    PostQuitMessage(0);
    ReleaseDeviceWindow(*deviceWindow);
    deviceWindow.reset();
    ei.pd3dDevice = nullptr;
    ei.d3d = nullptr;

    TheSoundEngine().Destroy();
    if (ei.dirLoader == &dirLoader) ei.dirLoader = nullptr;
}

void CApp::ApplyFixedSettings() {
    scriptFolder = "skerrowData\\scripts";
    languagesFolder = "skerrowData\\languages";
    gWindowTitle = "Skerrow";
    gChosenResolution = {1280, 720};
    gFullScreenResolution = {1024, 0};
    fullScreen = true;
    monitor = 0;
    refreshSync = true;
    TheSoundEngine().soundDisabled = false;
    CurrentProfile().vibrations = 1;
    multithreadedRendering = true;
    numQuerries = 0;
    // The fixed full-screen height is 0, so this keeps the chosen size; a profile may change that.
    if (fullScreen && gFullScreenResolution.width != 0 && gFullScreenResolution.height != 0)
        gChosenResolution = gFullScreenResolution;
}

CProfileData& CApp::CurrentProfile() {
    const int index = controllerMap[0];
    return profiles[index >= 0 && index < kProfileRecords ? index : 0];
}

void CApp::DestroyGame() {
    IGameWorld* game = GameWorld();
    SetGameWorld(nullptr);
    // The game's camera goes with it; the next frame's game sets its own.
    if (game) ei.mainCamera = nullptr;
    delete game;
}
