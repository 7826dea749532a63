#include "gui/GuiFrame.h"

#include <utility>

#include "core/Check.h"
#include "gui/GuiMenu.h"
#include "gui/GuiTextures.h"

namespace {

// Takes the i-th menu out of the list, then destroys it. Never inside erase: its OnDestroy may open menus,
// which join this same list, and a list that grows while erase moves its entries loses or doubles them.
void DestroyListedMenu(TGuiMenuList& menus, std::size_t i) {
    auto doomed = std::move(menus[i]);
    menus.erase(menus.begin() + static_cast<std::ptrdiff_t>(i));
    doomed.reset();
}

}  // namespace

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

    // The end-of-frame pass looks at each menu listed when it began, once. A menu opened by an OnDestroy here
    // joins the list's end and waits for the next frame, even when it is already deleted (a script that
    // deletes it in its Init): walking to the list's current end would destroy it and let its OnDestroy open
    // the next one, and the frame would never end.
    std::size_t i = 0;
    for (std::size_t left = menus.size(); left > 0 && i < menus.size(); --left) {
        CGuiMenu* menu = menus[i].get();
        if (menu->deleted) {
            DestroyListedMenu(menus, i);
            continue;
        }
        menu->EraseDeletedChildren();
        menu->InitFocusableLeaves();
        ++i;
    }
}

void RenderGuiMenus() {
    // Once per frame, whether or not any menu draws: textures that no queued command can still draw go back
    // to the manager. Only here, on the main thread: the loading screen's thread draws menus too, and the
    // waiting list is the main thread's.
    FlushGuiTextureReleases();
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

void DestroyGuiMenus(TGuiMenuList& menus) {
    // Each pass destroys what the list held when it began; menus their OnDestroy opens wait for the next pass.
    // A script that opens a menu from every OnDestroy would never let the list empty: after a few passes the
    // rest go without their scripts.
    constexpr int kScriptedPasses = 8;
    for (int pass = 0; !menus.empty(); ++pass) {
        const bool scripted = pass < kScriptedPasses;
        if (!scripted && pass == kScriptedPasses)
            (SOFT_CHECK(REPORT_CRITICAL, false)
             << "menus still open after " << kScriptedPasses << " passes of shutdown: the rest go without OnDestroy")
                .Verify();
        for (std::size_t count = menus.size(); count > 0 && !menus.empty(); --count) {
            if (!scripted) menus.front()->script.reset();
            DestroyListedMenu(menus, 0);
        }
    }
}
