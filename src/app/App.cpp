#include "app/App.h"

#include "sound/ZelmSoundEngine.h"

TResolution gChosenResolution{1280, 720};
TResolution gFullScreenResolution{1024, 0};
std::string gWindowTitle = "Skerrow";
bool gFileCacheInUse = false;

CApp* gApp = nullptr;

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
