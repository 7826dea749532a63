#pragma once

// The module handle and cursor services of the Windows user layer, for the headless run.
//
// The headless display has one screen whose origin is every window's client origin, so client
// coordinates equal screen coordinates. The cursor is a position that SetCursorPos moves (tests move it
// to script the mouse); nothing else does.

#include "platform/windows/Win32.h"

struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;
using HMODULE = HINSTANCE;

// The handle of the running program for a null name; null for any other name (no modules are loaded).
HMODULE GetModuleHandleA(const char* moduleName);

BOOL GetCursorPos(POINT* point);
BOOL SetCursorPos(int x, int y);
// Converts a screen point to the window's client coordinates; fails for a null window or point.
BOOL ScreenToClient(HWND window, POINT* point);
