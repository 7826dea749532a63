#include "platform/windows/WinUser.h"

#include <atomic>

namespace {

// The cursor is read on the loading-screen thread as well as the main thread.
std::atomic<LONG> gCursorX{0};
std::atomic<LONG> gCursorY{0};

// Any distinct non-null address serves as the program's module handle.
char gModuleTag;

}  // namespace

HMODULE GetModuleHandleA(const char* moduleName) {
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
    return TRUE;
}
