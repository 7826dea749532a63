#include "gui/GuiMenuLoading.h"

#include "gui/GuiHost.h"

void CGuiMenuLoadingPregame::Init() {
    if (IGuiHost* host = GuiHost()) host->LoadLogoSoundBanks();
}

void CGuiMenuLoadingPregame::Tick() {
    if (loadingFinished) Close();
}

void CGuiMenuLoading::Init() {}

void CGuiMenuLoading::Tick() {
    // The main loop does not poll while a mission loads; the screen keeps the pads and inputs current.
    if (IGuiHost* host = GuiHost()) {
        host->UpdateControllers();
        host->UpdateGameInputs();
    }
    if (loadingFinished) Close();
}
