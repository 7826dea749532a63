#include "gui/GuiFrame.h"

#include <utility>

#include "gui/GuiMenu.h"

CGuiMenu* FindModalMenu(const TGuiMenuList& menus) {
    CGuiMenu* modal = nullptr;
    for (const auto& m : menus) {
        if (!m->modal || m->creationIndex <= 0) continue;
        if (!modal || m->creationIndex > modal->creationIndex) modal = m.get();
    }
    return modal;
}

void UpdateGuiMenus() {
    IGuiHost* host = GuiHost();
    if (!host) return;
    TGuiMenuList& menus = host->GetMenuList();

    CGuiMenu* modal = FindModalMenu(menus);
    host->SetModalMenu(modal);
    const bool wantsPause = modal && modal->needsTheGamePausedIfItHasInput;

    // Menus made during the ticks join the list at its end and wait for the next frame. By index: a tick
    // may append (and so move the list's storage), never remove.
    const std::size_t listed = menus.size();
    for (std::size_t i = 0; i < listed && i < menus.size(); ++i) menus[i]->Tick();

    if (host->HasGame() && !host->IsMenuOnlyMission() && wantsPause != host->IsPaused()) {
        if (wantsPause)
            host->Pause();
        else
            host->UnPause();
    }

    for (std::size_t i = 0; i < menus.size();) {
        CGuiMenu* menu = menus[i].get();
        if (menu->deleted) {
            // Out of the list before it goes: its OnDestroy may make and initialise new menus.
            std::unique_ptr<CGuiMenu> doomed = std::move(menus[i]);
            menus.erase(menus.begin() + static_cast<std::ptrdiff_t>(i));
            doomed.reset();
            continue;
        }
        menu->EraseDeletedChildren();
        menu->InitFocusableLeaves();
        ++i;
    }
}

void RenderGuiMenus() {
    IGuiHost* host = GuiHost();
    if (!host) return;
    TGuiMenuList& menus = host->GetMenuList();
    const bool hudLess = host->IsHudLess();
    for (std::size_t i = 0; i < menus.size(); ++i) {
        CGuiMenu* menu = menus[i].get();
        if (hudLess && !menu->modal) continue;
        CGuiObject::RenderTree(menu);
    }
}
