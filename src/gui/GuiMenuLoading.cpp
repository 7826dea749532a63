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
    if (loadingFinished) Close();
}
