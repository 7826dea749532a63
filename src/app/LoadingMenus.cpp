/*
 * Puts the GUI's loading menus behind ILoadingMenu for the loading-screen thread:
 * CreateLoadingMenu builds the screen and wraps it in an adapter that owns it, forwards Init, Tick
 * and drawing, and reports closing through the menu's deleted flag.
 */
#include "app/LoadingMenus.h"

#include "gui/GuiMenuLoading.h"
#include "gui/GuiObject.h"

namespace {

class CLoadingMenuAdapter final : public ILoadingMenu {
public:
    explicit CLoadingMenuAdapter(std::unique_ptr<CGuiMenuLoadingBaseClass> menu) : menu_(std::move(menu)) {}

    void Init() override { menu_->Init(); }
    void Tick() override { menu_->Tick(); }
    void RenderTree() override { CGuiObject::RenderTree(menu_.get()); }
    // The loading menus never join the menu list: their Init does not add them.
    void SetJoinsMenuList(bool) override {}
    void SetLoadingFinished(bool finished) override { menu_->loadingFinished = finished; }
    // The screens close themselves with the menu's Delete.
    bool IsClosed() override { return menu_->deleted; }

private:
    std::unique_ptr<CGuiMenuLoadingBaseClass> menu_;
};

}  // namespace

std::unique_ptr<ILoadingMenu> CLoadingMenuServices::CreateLoadingMenu(ELoadingMenu kind) {
    std::unique_ptr<CGuiMenuLoadingBaseClass> menu;
    // Any kind other than Pregame gets the in-game loading screen.
    if (kind == ELoadingMenu::Pregame)
        menu = std::make_unique<CGuiMenuLoadingPregame>();
    else
        menu = std::make_unique<CGuiMenuLoading>();
    return std::make_unique<CLoadingMenuAdapter>(std::move(menu));
}

CLoadingMenuServices& TheLoadingMenuServices() {
    // A function-local static, so it is built on the first call and shared after that.
    static CLoadingMenuServices services;
    return services;
}
