/*
 * Keeps the installed host and the shared append behind IGuiHost::AddMenu.
 */
#include "gui/GuiHost.h"

#include <algorithm>

#include "gui/GuiMenu.h"

namespace {
IGuiHost* gHost = nullptr;
}

IGuiHost* GuiHost() { return gHost; }
void SetGuiHost(IGuiHost* host) { gHost = host; }

void AddMenuToList(TGuiMenuList& list, CGuiMenu* menu) {
    if (!menu) return;
    // A second append would give the list two owners of one menu.
    if (std::any_of(list.begin(), list.end(), [menu](const auto& m) { return m.get() == menu; })) return;
    list.emplace_back(menu);
}
