#pragma once

// The GUI's two loading screens as the loading-screen thread drives them.

#include "app/AppServices.h"

class CLoadingMenuServices final : public IGuiServices {
public:
    // A start-up or mission loading screen of the GUI, not yet initialised.
    std::unique_ptr<ILoadingMenu> CreateLoadingMenu(ELoadingMenu kind) override;
};

// The process's one provider; start-up installs it with SetGuiServices.
CLoadingMenuServices& TheLoadingMenuServices();
