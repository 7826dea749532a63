#pragma once

// The module handle, cursor, window and message services of the Windows user layer, for the headless run.
//
// The headless display has one screen whose origin is every window's client origin, so client
// coordinates equal screen coordinates. The cursor is a position that SetCursorPos moves (tests move it
// to script the mouse); nothing else does.
//
// Windows are records: a class, a procedure, a size and a visible flag. One process-wide message queue
// serves every window (the program has one thread that pumps). PostQuitMessage makes the queue answer
// WM_QUIT once everything posted before has been taken. A run ends through the program's own close path:
// when SKERROW_CLOSE_AFTER_FRAMES holds a count N at the time a window is created, the N-th poll that finds
// the queue empty posts WM_CLOSE to that window; while a window exists, the first SIGINT or SIGTERM does
// the same, and a second one ends the process as the signal does by default (the main thread may be stuck
// in a script that never returns to the queue).
// A message box writes its caption and text to standard error and returns IDOK at once.

#include <string>
#include <vector>

#include "platform/windows/Win32.h"

struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;
using HMODULE = HINSTANCE;
struct HICON__;
using HICON = HICON__*;
using HCURSOR = HICON;
struct HBRUSH__;
using HBRUSH = HBRUSH__*;
struct HMENU__;
using HMENU = HMENU__*;

using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using ATOM = WORD;
using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

// Messages the program handles or sends.
inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr UINT WM_ACTIVATE = 0x0006;
inline constexpr UINT WM_SETFOCUS = 0x0007;
inline constexpr UINT WM_KILLFOCUS = 0x0008;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_ACTIVATEAPP = 0x001C;
inline constexpr UINT WM_SETICON = 0x0080;
inline constexpr UINT WM_USER = 0x0400;

inline constexpr WPARAM WA_INACTIVE = 0;
inline constexpr WPARAM WA_ACTIVE = 1;
inline constexpr WPARAM ICON_SMALL = 0;
inline constexpr WPARAM ICON_BIG = 1;

// Class and window styles.
inline constexpr UINT CS_CLASSDC = 0x0040;
inline constexpr DWORD WS_OVERLAPPED = 0x00000000u;
inline constexpr DWORD WS_POPUP = 0x80000000u;
inline constexpr DWORD WS_VISIBLE = 0x10000000u;
inline constexpr DWORD WS_CLIPSIBLINGS = 0x04000000u;
inline constexpr DWORD WS_CLIPCHILDREN = 0x02000000u;
inline constexpr DWORD WS_CAPTION = 0x00C00000u;
inline constexpr DWORD WS_SYSMENU = 0x00080000u;
inline constexpr DWORD WS_THICKFRAME = 0x00040000u;
inline constexpr DWORD WS_MINIMIZEBOX = 0x00020000u;
inline constexpr DWORD WS_MAXIMIZEBOX = 0x00010000u;
inline constexpr DWORD WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
inline constexpr DWORD WS_EX_WINDOWEDGE = 0x00000100u;
inline constexpr DWORD WS_EX_APPWINDOW = 0x00040000u;

inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWDEFAULT = 10;

inline constexpr UINT SWP_NOSIZE = 0x0001;
inline constexpr UINT SWP_NOMOVE = 0x0002;

inline constexpr UINT PM_NOREMOVE = 0x0000;
inline constexpr UINT PM_REMOVE = 0x0001;

inline constexpr UINT SPI_GETWORKAREA = 0x0030;

// Message box types and answers.
inline constexpr UINT MB_OK = 0x00000000u;
inline constexpr UINT MB_ICONERROR = 0x00000010u;
inline constexpr UINT MB_ICONWARNING = 0x00000030u;
inline constexpr int IDOK = 1;

// Image loading.
inline constexpr UINT IMAGE_ICON = 1;
inline constexpr UINT LR_DEFAULTCOLOR = 0x0000;

// A resource id as a name.
inline const char* MAKEINTRESOURCEA(WORD id) { return reinterpret_cast<const char*>(static_cast<std::uintptr_t>(id)); }
inline const char* const IDC_ARROW = MAKEINTRESOURCEA(32512);

struct WNDCLASSEXA {
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    const char* lpszMenuName;
    const char* lpszClassName;
    HICON hIconSm;
};

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

// The handle of the running program for a null name; null for any other name (no modules are loaded).
HMODULE GetModuleHandleA(const char* moduleName);

BOOL GetCursorPos(POINT* point);
BOOL SetCursorPos(int x, int y);
// Converts a screen point to the window's client coordinates; fails for a null window or point.
BOOL ScreenToClient(HWND window, POINT* point);
// Converts a client point of the window to screen coordinates; fails for a null window or point.
BOOL ClientToScreen(HWND window, POINT* point);
// Counts like Windows: the cursor shows while the count is 0 or more. Returns the new count.
int ShowCursor(BOOL show);

// ---- window classes and windows ----

// A class name is registered once; a second registration of the same name fails.
ATOM RegisterClassExA(const WNDCLASSEXA* windowClass);
BOOL UnregisterClassA(const char* className, HINSTANCE instance);
// Sends WM_CREATE to the class's procedure; the window is visible when the style has WS_VISIBLE.
HWND CreateWindowExA(DWORD exStyle, const char* className, const char* windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, void* param);
// Sends WM_DESTROY and forgets the window; messages still queued for it are dropped.
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);
HWND GetDesktopWindow();
BOOL ShowWindow(HWND window, int command);
BOOL UpdateWindow(HWND window);
// Makes the window the active one: WM_ACTIVATEAPP (wParam 1) and WM_ACTIVATE (WA_ACTIVE) to it, after
// WM_ACTIVATE (WA_INACTIVE) and WM_ACTIVATEAPP (wParam 0) to the window that was active.
BOOL SetForegroundWindow(HWND window);
HWND GetForegroundWindow();
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags);
// Sends WM_KILLFOCUS to the window that had the focus and WM_SETFOCUS to the new one; returns the old one.
HWND SetFocus(HWND window);
HWND GetFocus();
BOOL ValidateRect(HWND window, const RECT* rect);
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle);
// SPI_GETWORKAREA only: the desktop's work area (see HeadlessWindowSettings).
BOOL SystemParametersInfoA(UINT action, UINT param, void* value, UINT winIni);
HICON LoadIconA(HINSTANCE instance, const char* name);
HCURSOR LoadCursorA(HINSTANCE instance, const char* name);
void* LoadImageA(HINSTANCE instance, const char* name, UINT type, int cx, int cy, UINT flags);

// ---- messages ----

// Calls the window's procedure at once.
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Queues a message for the window (a null window posts to the thread); fails for a window that is gone.
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Takes (PM_REMOVE) or reads the first queued message; FALSE when there is none.
BOOL PeekMessageA(MSG* message, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags);
// True when a WM_CLOSE waits in the queue (a pending close signal is queued as one first). Takes nothing
// and counts as no poll, so the close-after count and the frame clock stand still; safe from any thread
// (a loading screen that waits for the player asks it while the main thread waits for the screen).
bool CloseRequestPending();
// Waits for a message; 0 for WM_QUIT, else non-zero.
BOOL GetMessageA(MSG* message, HWND window, UINT filterMin, UINT filterMax);
BOOL TranslateMessage(const MSG* message);
LRESULT DispatchMessageA(const MSG* message);
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);

int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type);

// ---- test controls ----

struct HeadlessMessageBox {
    std::string text;
    std::string caption;
    UINT type = 0;
};

struct HeadlessWindowSettings {
    RECT workArea{0, 0, 1920, 1040};  // the desktop less a task bar
    int registerClassFailures = 0;    // RegisterClassExA fails this many times, then succeeds
    int createWindowFailures = 0;     // CreateWindowExA fails this many times, then succeeds
    bool printMessageBoxes = true;    // message boxes also go to standard error
};

HeadlessWindowSettings& HeadlessWindows();
// Forgets every window, class, queued message, the quit request, the cursor count, the focus and the
// recorded message boxes, and restores the default settings.
void ResetHeadlessWindows();
// Every message box shown since the last reset, oldest first.
std::vector<HeadlessMessageBox> HeadlessMessageBoxes();
// Number of live windows, and the window's style and outer size (false when it is not a window).
int HeadlessWindowCount();
struct HeadlessWindowInfo {
    std::string className;
    std::string title;
    DWORD style = 0;
    DWORD exStyle = 0;
    int x = 0, y = 0, width = 0, height = 0;
    bool visible = false;
    HICON bigIcon = nullptr;
    HICON smallIcon = nullptr;
};
bool HeadlessWindowInfoOf(HWND window, HeadlessWindowInfo* info);
// The exit code of the last PostQuitMessage, and whether one is pending.
bool HeadlessQuitPosted(int* exitCode);
// The cursor's show count.
int HeadlessCursorCount();
