/*
 * Emulates the Win32 window manager in memory, for a run with no display. One process-wide
 * TUserState, guarded by its mutex, holds the registered classes, the windows keyed by made-up
 * handles, the posted-message queue, quit state, focus, foreground and recorded message boxes.
 * Each call locks it to read or change it, and unlocks before any window procedure is called
 * through Send. PeekMessageA drives a run: it turns a pending close signal into WM_CLOSE, returns
 * a queued message or WM_QUIT, and on an empty poll counts down the close-after frames, moves the
 * fixed-step clock and delivers that frame's replayed input.
 */
#include "platform/windows/WinUser.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/input/InputReplay.h"

namespace {

// The cursor is read on the loading-screen thread as well as the main thread.
std::atomic<LONG> gCursorX{0};
// Relaxed order is enough: each coordinate is read on its own and orders no other data.
std::atomic<LONG> gCursorY{0};

// Any distinct non-null address serves as the program's module handle.
char gModuleTag;
// Icons, cursors and the desktop are distinct addresses too; nothing looks into them.
char gIconTag;
// Only their addresses are handed out, so each handle kind stays distinct and non-null.
char gSmallIconTag;
char gCursorTag;
char gDesktopTag;

// One window's record; HeadlessWindowInfoOf copies it out for tests.
struct TWindow {
    std::string className;
    std::string title;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    int x = 0, y = 0, width = 0, height = 0;
    bool visible = false;
    HICON bigIcon = nullptr;
    HICON smallIcon = nullptr;
};

// A class keeps only its procedure, which each window copies when it is created.
struct TClass {
    WNDPROC proc = nullptr;
};

// Everything the user layer keeps. The lock is never held while a window procedure runs, so a
// procedure may post, send and create freely.
struct TUserState {
    std::mutex mutex;
    HeadlessWindowSettings settings;
    std::map<std::string, TClass> classes;
    std::map<HWND, std::unique_ptr<TWindow>> windows;
    std::deque<MSG> queue;
    // quitPending clears when WM_QUIT is removed; quitEverPosted stays set for HeadlessQuitPosted.
    bool quitPending = false;
    int quitCode = 0;
    bool quitEverPosted = false;
    // The display counter ShowCursor moves by one per call; it may go below zero.
    int cursorCount = 0;
    HWND focus = nullptr;
    HWND foreground = nullptr;
    std::vector<HeadlessMessageBox> boxes;
    // The window that the close-after count closes, and the empty polls left before it does.
    HWND closeTarget = nullptr;
    // -1 means no countdown runs.
    long emptyPollsLeft = -1;
    // Empty polls since the last window was made: the frame number of a replay.
    std::int32_t emptyPolls = 0;
    // Each window adds 0x10 before use, so the first is 0x1010; ResetHeadlessWindows leaves it
    // alone, so handles keep growing across resets.
    std::uintptr_t nextHandle = 0x1000;
};

TUserState& State() {
    // A function-local static, built on first use with thread-safe initialization.
    static TUserState state;
    return state;
}

// Set by the signal handler; the next poll of the queue turns it into WM_CLOSE.
volatile std::sig_atomic_t gCloseSignal = 0;
// Changed only while the state lock is held.
bool gSignalsInstalled = false;

// The first signal asks for the program's own close. The main thread may never come back to the queue
// (a script that does not return), so the handler steps aside: a second signal ends the process as the
// signal does by default.
extern "C" void OnCloseSignal(int) {
    gCloseSignal = 1;
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGTERM, SIG_DFL);
}

void InstallCloseSignals() {
    // Installing twice is a no-op, so a second window keeps the same handlers.
    if (gSignalsInstalled) return;
    std::signal(SIGINT, OnCloseSignal);
    std::signal(SIGTERM, OnCloseSignal);
    gSignalsInstalled = true;
}

void RemoveCloseSignals() {
    if (!gSignalsInstalled) return;
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    gSignalsInstalled = false;
}

// A non-negative count from SKERROW_CLOSE_AFTER_FRAMES, or -1 when it is unset or not a number.
long CloseAfterFrames() {
    const char* text = std::getenv("SKERROW_CLOSE_AFTER_FRAMES");
    if (text == nullptr || *text == '\0') return -1;
    char* end = nullptr;
    long count = std::strtol(text, &end, 10);
    // "3" gives 3; "3x", "-3" or "" give -1. The count is empty polls: 3 posts WM_CLOSE on the
    // third, and 0 and 1 both post it on the first.
    if (end == text || *end != '\0' || count < 0) return -1;
    return count;
}

WNDPROC ProcOf(HWND window) {
    TUserState& s = State();
    std::lock_guard lock(s.mutex);
    auto it = s.windows.find(window);
    // The procedure pointer is copied under the lock so that Send can call it after unlocking; a
    // procedure that calls back into this layer then does not deadlock.
    return it == s.windows.end() ? nullptr : it->second->proc;
}

LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    WNDPROC proc = ProcOf(window);
    // An unknown or destroyed window gets no call and yields 0.
    return proc != nullptr ? proc(window, message, wParam, lParam) : 0;
}

// Under the lock: the first queued message for the filter, or the queue's end.
std::deque<MSG>::iterator FindQueued(TUserState& s, HWND window, UINT filterMin, UINT filterMax) {
    return std::find_if(s.queue.begin(), s.queue.end(), [&](const MSG& m) {
        // A null window matches every message, thread messages with a null hwnd included; a 0,0
        // range matches every message, otherwise the range is inclusive.
        if (window != nullptr && m.hwnd != window) return false;
        if (filterMin == 0 && filterMax == 0) return true;
        return m.message >= filterMin && m.message <= filterMax;
    });
}

// Under the lock: turns a pending close signal, or the end of the close-after count, into WM_CLOSE.
void PostPendingClose(TUserState& s, bool emptyPoll) {
    if (gCloseSignal != 0) {
        gCloseSignal = 0;
        // The newest window, else the one with the lowest handle; with no windows the signal is
        // used up and nothing is posted.
        HWND target =
            s.closeTarget != nullptr ? s.closeTarget : (s.windows.empty() ? nullptr : s.windows.begin()->first);
        if (target != nullptr) s.queue.push_back(MSG{target, WM_CLOSE, 0, 0, 0, {}});
        // A poll that handled a signal does not also count down the close-after frames.
        return;
    }
    if (!emptyPoll || s.closeTarget == nullptr || s.emptyPollsLeft < 0) return;
    if (s.emptyPollsLeft > 0) --s.emptyPollsLeft;
    if (s.emptyPollsLeft == 0) {
        s.queue.push_back(MSG{s.closeTarget, WM_CLOSE, 0, 0, 0, {}});
        // Set to -1 so the count posts WM_CLOSE once.
        s.emptyPollsLeft = -1;
    }
}

}  // namespace

HMODULE GetModuleHandleA(const char* moduleName) {
    // Only the null name, the program itself, is known; any named module yields null.
    if (moduleName != nullptr) return nullptr;
    return reinterpret_cast<HMODULE>(&gModuleTag);
}

BOOL GetCursorPos(POINT* point) {
    if (point == nullptr) return FALSE;
    point->x = gCursorX.load(std::memory_order_relaxed);
    point->y = gCursorY.load(std::memory_order_relaxed);
    return TRUE;
}

BOOL SetCursorPos(int x, int y) {
    gCursorX.store(x, std::memory_order_relaxed);
    gCursorY.store(y, std::memory_order_relaxed);
    return TRUE;
}

BOOL ScreenToClient(HWND window, POINT* point) {
    if (window == nullptr || point == nullptr) return FALSE;
    // The point is left as it is, as if every client area sat at the screen origin.
    return TRUE;
}

int ShowCursor(BOOL show) {
    TUserState& s = State();
    std::lock_guard lock(s.mutex);
    s.cursorCount += show ? 1 : -1;
    return s.cursorCount;
}

ATOM RegisterClassExA(const WNDCLASSEXA* windowClass) {
    if (windowClass == nullptr || windowClass->lpszClassName == nullptr || windowClass->lpfnWndProc == nullptr ||
        windowClass->cbSize != sizeof(WNDCLASSEXA)) {
        return 0;
    }
    TUserState& s = State();
    std::lock_guard lock(s.mutex);
    // Each injected failure is used up by one call, which registers nothing.
    if (s.settings.registerClassFailures > 0) {
        --s.settings.registerClassFailures;
        return 0;
    }
    auto [it, added] = s.classes.emplace(windowClass->lpszClassName, TClass{windowClass->lpfnWndProc});
    // A duplicate name is refused with 0 and the first registration stays.
    if (!added) return 0;
    // The first class gets 0xC001, the second 0xC002.
    return static_cast<ATOM>(0xC000 + s.classes.size());
}

BOOL UnregisterClassA(const char* className, HINSTANCE) {
    if (className == nullptr) return FALSE;
    TUserState& s = State();
    std::lock_guard lock(s.mutex);
    // Windows refuses while windows of the class exist.
    for (const auto& [handle, window] : s.windows)
        if (window->className == className) return FALSE;
    return s.classes.erase(className) != 0 ? TRUE : FALSE;
}

HWND CreateWindowExA(DWORD exStyle, const char* className, const char* windowName, DWORD style, int x, int y, int width,
                     int height, HWND, HMENU, HINSTANCE, void*) {
    if (className == nullptr) return nullptr;
    HWND handle = nullptr;
    {
        TUserState& s = State();
        std::lock_guard lock(s.mutex);
        if (s.settings.createWindowFailures > 0) {
            --s.settings.createWindowFailures;
            return nullptr;
        }
        auto cls = s.classes.find(className);
        if (cls == s.classes.end()) return nullptr;
        auto window = std::make_unique<TWindow>();
        window->className = className;
        window->title = windowName != nullptr ? windowName : "";
        window->proc = cls->second.proc;
        window->style = style;
        window->exStyle = exStyle;
        window->x = x;
        window->y = y;
        window->width = width;
        window->height = height;
        window->visible = (style & WS_VISIBLE) != 0;
        s.nextHandle += 0x10;
        handle = reinterpret_cast<HWND>(s.nextHandle);
        s.windows.emplace(handle, std::move(window));
        // The newest window becomes the close target and restarts both the close-after count and
        // the replay frame count.
        s.closeTarget = handle;
        s.emptyPollsLeft = CloseAfterFrames();
        s.emptyPolls = 0;
        // Signal handlers go in with the first window and come out with the last.
        InstallCloseSignals();
    }
    // Sent after unlocking, with the window already in the map, so its procedure may query or use
    // it.
    Send(handle, WM_CREATE, 0, 0);
    return handle;
}

BOOL DestroyWindow(HWND window) {
    if (!IsWindow(window)) return FALSE;
    // Sent while the window still exists, so its procedure can still work with it.
    Send(window, WM_DESTROY, 0, 0);
    TUserState& s = State();
    std::lock_guard lock(s.mutex);
    s.windows.erase(window);
    // Queued messages for the window go too, so none reaches a dead handle.
    std::erase_if(s.queue, [window](const MSG& m) { return m.hwnd == window; });
    if (s.focus == window) s.focus = nullptr;
    if (s.foreground == window) s.foreground = nullptr;
    if (s.closeTarget == window) {
        s.closeTarget = nullptr;
        s.emptyPollsLeft = -1;
    }
    if (s.windows.empty()) RemoveCloseSignals();
    return TRUE;
}

BOOL IsWindow(HWND window) {
    TUserState& s = State();
    std::lock_guard lock(s.mutex);
    return s.windows.count(window) != 0 ? TRUE : FALSE;
}

HWND GetDesktopWindow() { return reinterpret_cast<HWND>(&gDesktopTag); }

BOOL ShowWindow(HWND window, int command) {
    TUserState& s = State();
    std::lock_guard lock(s.mutex);
    auto it = s.windows.find(window);
    if (it == s.windows.end()) return FALSE;
    const bool wasVisible = it->second->visible;
    // Any command but SW_HIDE shows the window; the result is the visibility before the call.
    it->second->visible = command != SW_HIDE;
    return wasVisible ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND window) { return IsWindow(window); }

BOOL SetForegroundWindow(HWND window) {
    if (!IsWindow(window)) return FALSE;
    HWND previous = nullptr;
    {
        TUserState& s = State();
        std::lock_guard lock(s.mutex);
        previous = s.foreground;
        // Already in front: no messages are sent.
        if (previous == window) return TRUE;
        s.foreground = window;
    }
    // The old window gets WM_ACTIVATE (inactive) then WM_ACTIVATEAPP 0; the new one WM_ACTIVATEAPP
    // 1 then WM_ACTIVATE (active), all after unlocking.
    if (previous != nullptr) {
        Send(previous, WM_ACTIVATE, WA_INACTIVE, 0);
        Send(previous, WM_ACTIVATEAPP, 0, 0);
    }
    Send(window, WM_ACTIVATEAPP, 1, 0);
    Send(window, WM_ACTIVATE, WA_ACTIVE, 0);
    return TRUE;
}

HWND GetForegroundWindow() {
    TUserState& s = State();
    std::lock_guard lock(s.mutex);
    return s.foreground;
}

BOOL SetWindowPos(HWND window, HWND, int x, int y, int width, int height, UINT flags) {
    TUserState& s = State();
    std::lock_guard lock(s.mutex);
    auto it = s.windows.find(window);
    if (it == s.windows.end()) return FALSE;
    // Each flag keeps its part: SWP_NOMOVE keeps x and y, SWP_NOSIZE keeps width and height.
    if ((flags & SWP_NOMOVE) == 0) {
        it->second->x = x;
        it->second->y = y;
    }
    if ((flags & SWP_NOSIZE) == 0) {
        it->second->width = width;
        it->second->height = height;
    }
    return TRUE;
}

HWND SetFocus(HWND window) {
    // A null window clears focus; an unknown one is refused with null and changes nothing.
    if (window != nullptr && !IsWindow(window)) return nullptr;
    HWND previous = nullptr;
    {
        TUserState& s = State();
        std::lock_guard lock(s.mutex);
        previous = s.focus;
        if (previous == window) return previous;
        s.focus = window;
    }
    // WM_KILLFOCUS names the window gaining focus and WM_SETFOCUS the one losing it.
    if (previous != nullptr) Send(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
    if (window != nullptr) Send(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
    return previous;
}

HWND GetFocus() {
    TUserState& s = State();
    std::lock_guard lock(s.mutex);
    return s.focus;
}

BOOL ValidateRect(HWND window, const RECT*) { return IsWindow(window); }

BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL, DWORD) {
    if (rect == nullptr) return FALSE;
    // A sizing frame of 8 pixels and a caption of 23, as a desktop theme of the day draws them.
    if ((style & WS_THICKFRAME) != 0) {
        rect->left -= 8;
        rect->right += 8;
        rect->top -= 8;
        rect->bottom += 8;
    }
    // Every bit of WS_CAPTION must be set for the caption to count.
    if ((style & WS_CAPTION) == WS_CAPTION) rect->top -= 23;
    return TRUE;
}

BOOL SystemParametersInfoA(UINT action, UINT, void* value, UINT) {
    // Only the work area is answered, from the test settings.
    if (action != SPI_GETWORKAREA || value == nullptr) return FALSE;
    TUserState& s = State();
    std::lock_guard lock(s.mutex);
    *static_cast<RECT*>(value) = s.settings.workArea;
    return TRUE;
}

HICON LoadIconA(HINSTANCE, const char* name) {
    if (name == nullptr) return nullptr;
    return reinterpret_cast<HICON>(&gIconTag);
}

HCURSOR LoadCursorA(HINSTANCE, const char* name) {
    if (name == nullptr) return nullptr;
    return reinterpret_cast<HCURSOR>(&gCursorTag);
}

void* LoadImageA(HINSTANCE, const char* name, UINT type, int, int, UINT) {
    // Only icons load; any other image type yields null.
    if (name == nullptr || type != IMAGE_ICON) return nullptr;
    return &gSmallIconTag;
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Send(window, message, wParam, lParam);
}

BOOL ClientToScreen(HWND window, POINT* point) {
    if (window == nullptr || point == nullptr) return FALSE;
    return TRUE;
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    TUserState& s = State();
    std::lock_guard lock(s.mutex);
    // A null window posts a thread message, which DispatchMessageA skips; an unknown window is
    // refused.
    if (window != nullptr && s.windows.count(window) == 0) return FALSE;
    s.queue.push_back(MSG{window, message, wParam, lParam, 0, {}});
    return TRUE;
}

BOOL PeekMessageA(MSG* message, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags) {
    if (message == nullptr) return FALSE;
    TUserState& s = State();
    std::unique_lock lock(s.mutex);
    // A signal is checked on every poll; false here keeps the close-after count from moving.
    PostPendingClose(s, false);
    auto it = FindQueued(s, window, filterMin, filterMax);
    if (it != s.queue.end()) {
        *message = *it;
        // Without PM_REMOVE the message stays queued for the next poll.
        if ((removeFlags & PM_REMOVE) != 0) s.queue.erase(it);
        return TRUE;
    }
    // WM_QUIT comes only when no queued message matched, and ignores the window filter.
    if (s.quitPending) {
        *message = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(s.quitCode), 0, 0, {}};
        if ((removeFlags & PM_REMOVE) != 0) s.quitPending = false;
        return TRUE;
    }
    // A WM_CLOSE posted here is returned by the next poll, as this one already reports an empty
    // queue.
    PostPendingClose(s, true);
    // Stops at INT32_MAX instead of wrapping.
    if (s.emptyPolls < INT32_MAX) ++s.emptyPolls;
    const std::int32_t frame = s.emptyPolls;
    // Unlocked before calling out, so the clock and replay code may call back into this layer.
    lock.unlock();
    // An empty poll is where a frame begins: the fixed-step clock moves on by one frame, and the frame's
    // replayed input arrives before the frame reads its devices.
    AdvanceFixedStepFrame();
    DeliverInputReplayFrame(frame);
    return FALSE;
}

bool CloseRequestPending() {
    TUserState& s = State();
    std::lock_guard lock(s.mutex);
    PostPendingClose(s, false);
    // Looks for a close without removing it, after turning any pending signal into one.
    return FindQueued(s, nullptr, WM_CLOSE, WM_CLOSE) != s.queue.end();
}

BOOL GetMessageA(MSG* message, HWND window, UINT filterMin, UINT filterMax) {
    // Nothing else posts while the only pumping thread waits, except the close count and the signals,
    // so wait by polling.
    while (!PeekMessageA(message, window, filterMin, filterMax, PM_REMOVE)) Sleep(1);
    // FALSE on WM_QUIT is what ends a GetMessage loop.
    return message->message == WM_QUIT ? FALSE : TRUE;
}

BOOL TranslateMessage(const MSG* message) { return message != nullptr ? TRUE : FALSE; }

LRESULT DispatchMessageA(const MSG* message) {
    // Thread messages, with a null hwnd, have no procedure to reach.
    if (message == nullptr || message->hwnd == nullptr) return 0;
    return Send(message->hwnd, message->message, message->wParam, message->lParam);
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SETICON) {
        TUserState& s = State();
        std::lock_guard lock(s.mutex);
        auto it = s.windows.find(window);
        if (it == s.windows.end()) return 0;
        // ICON_BIG picks the big slot and any other value the small one; the old icon is returned.
        HICON& slot = wParam == ICON_BIG ? it->second->bigIcon : it->second->smallIcon;
        HICON previous = slot;
        slot = reinterpret_cast<HICON>(lParam);
        return reinterpret_cast<LRESULT>(previous);
    }
    if (message == WM_CLOSE) {
        // A window whose procedure hands WM_CLOSE on is destroyed.
        DestroyWindow(window);
        return 0;
    }
    return 0;
}

void PostQuitMessage(int exitCode) {
    TUserState& s = State();
    std::lock_guard lock(s.mutex);
    s.quitPending = true;
    s.quitEverPosted = true;
    // A later call replaces the exit code.
    s.quitCode = exitCode;
}

int MessageBoxA(HWND, const char* text, const char* caption, UINT type) {
    // A null caption shows as "Error", a null text as empty.
    HeadlessMessageBox box{text != nullptr ? text : "", caption != nullptr ? caption : "Error", type};
    bool print = true;
    {
        TUserState& s = State();
        std::lock_guard lock(s.mutex);
        print = s.settings.printMessageBoxes;
        s.boxes.push_back(box);
    }
    // Printed after unlocking; each box is recorded whether printed or not.
    if (print) std::fprintf(stderr, "[%s] %s\n", box.caption.c_str(), box.text.c_str());
    // Every box answers IDOK, as if the user had confirmed it.
    return IDOK;
}

// Handed out by reference, outside the lock; later calls read its counts and flags under the lock.
HeadlessWindowSettings& HeadlessWindows() { return State().settings; }

void ResetHeadlessWindows() {
    TUserState& s = State();
    std::lock_guard lock(s.mutex);
    // Everything goes back to its start, signals included, except the handle counter.
    s.settings = HeadlessWindowSettings{};
    s.classes.clear();
    s.windows.clear();
    s.queue.clear();
    s.quitPending = false;
    s.quitEverPosted = false;
    s.quitCode = 0;
    s.cursorCount = 0;
    s.focus = nullptr;
    s.foreground = nullptr;
    s.boxes.clear();
    s.closeTarget = nullptr;
    s.emptyPollsLeft = -1;
    s.emptyPolls = 0;
    gCloseSignal = 0;
    RemoveCloseSignals();
}

std::vector<HeadlessMessageBox> HeadlessMessageBoxes() {
    TUserState& s = State();
    std::lock_guard lock(s.mutex);
    // A copy, so the caller reads it after the lock is gone.
    return s.boxes;
}

int HeadlessWindowCount() {
    TUserState& s = State();
    std::lock_guard lock(s.mutex);
    return static_cast<int>(s.windows.size());
}

bool HeadlessWindowInfoOf(HWND window, HeadlessWindowInfo* info) {
    TUserState& s = State();
    std::lock_guard lock(s.mutex);
    auto it = s.windows.find(window);
    if (it == s.windows.end() || info == nullptr) return false;
    const TWindow& w = *it->second;
    *info = HeadlessWindowInfo{w.className, w.title,  w.style,   w.exStyle, w.x,        w.y,
                               w.width,     w.height, w.visible, w.bigIcon, w.smallIcon};
    return true;
}

bool HeadlessQuitPosted(int* exitCode) {
    TUserState& s = State();
    std::lock_guard lock(s.mutex);
    if (exitCode != nullptr) *exitCode = s.quitCode;
    // Stays true once any quit was posted, even after WM_QUIT was removed.
    return s.quitEverPosted;
}

int HeadlessCursorCount() {
    TUserState& s = State();
    std::lock_guard lock(s.mutex);
    return s.cursorCount;
}
