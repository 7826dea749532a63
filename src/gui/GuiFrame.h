#pragma once

// The GUI phase of the application's frame, over the host's menu list. The main loop calls UpdateGuiMenus
// once per frame (after the sound update, before the scene is drawn) and RenderGuiMenus where the GUI is
// drawn, followed by CGuiObject::DrawMouseCursor while it shows the cursor.

class CGuiMenu;

#include "gui/GuiHost.h"

// The menu that takes the input: among the modal menus of the list, the one made last (greatest
// creationIndex), counting only indexes above 0 (index 0 is the start-up loading screen). Null when none.
CGuiMenu* FindModalMenu(const TGuiMenuList& menus);

// Chooses the modal menu, ticks the menus that were listed when the phase began, pauses or resumes the game
// to match the modal menu (unless no game runs or its mission is a menu-only one), destroys the deleted
// menus and runs the end-of-frame pass on the others, rebuilding their focusable leaves (the first takes the
// focus when none has it). Both passes walk the menus listed when they began: menus opened meanwhile (by a
// tick or an OnDestroy) wait for the next frame. Nothing without a host.
void UpdateGuiMenus();

// Gives back the GUI textures whose last queued frame has run (even when no menu draws), then draws every
// menu in list order; while the host's HudLess switch is on, only modal menus.
void RenderGuiMenus();

// Destroys every menu of the list (shutdown), each taken out of the list before it goes, in list order.
// Menus that an OnDestroy opens join the list and are destroyed in turn.
void DestroyGuiMenus(TGuiMenuList& menus);
