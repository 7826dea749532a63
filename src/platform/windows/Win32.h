#pragma once

// The few Windows kernel services the engine calls, declared afresh for Linux.

#include <cstdint>
#include <string>

using DWORD = std::uint32_t;
using UINT = unsigned int;
using BOOL = int;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using INT = int;
using UINT64 = std::uint64_t;

// The boolean values of BOOL, as render states and flags are written. Skipped when a C header got here
// first with macros of the same names.
#ifndef TRUE
inline constexpr BOOL TRUE = 1;
#endif
#ifndef FALSE
inline constexpr BOOL FALSE = 0;
#endif

// Opaque handles: only compared, stored and passed back.
using HANDLE = void*;
struct HWND__;
using HWND = HWND__*;

struct RECT {
    LONG left, top, right, bottom;
};

struct POINT {
    LONG x, y;
};

struct GUID {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];
};
using IID = GUID;
using REFIID = const IID&;
using REFGUID = const GUID&;

inline bool operator==(const GUID& a, const GUID& b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i]) return false;
    return true;
}
inline bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }

// HRESULT is a distinct type so that a soft check of a Windows result and a check of a plain int
// apply their own failure rules (FAILED versus negative).
enum class HRESULT : std::int32_t {};

constexpr HRESULT MakeHResult(std::uint32_t bits) { return static_cast<HRESULT>(static_cast<std::int32_t>(bits)); }
constexpr std::int32_t HResultCode(HRESULT hr) { return static_cast<std::int32_t>(hr); }
constexpr bool SUCCEEDED(HRESULT hr) { return static_cast<std::int32_t>(hr) >= 0; }
constexpr bool FAILED(HRESULT hr) { return static_cast<std::int32_t>(hr) < 0; }

inline constexpr HRESULT S_OK = MakeHResult(0x00000000u);
inline constexpr HRESULT S_FALSE = MakeHResult(0x00000001u);
inline constexpr HRESULT E_FAIL = MakeHResult(0x80004005u);
inline constexpr HRESULT E_OUTOFMEMORY = MakeHResult(0x8007000Eu);
inline constexpr HRESULT E_INVALIDARG = MakeHResult(0x80070057u);
inline constexpr HRESULT E_ACCESSDENIED = MakeHResult(0x80070005u);
inline constexpr HRESULT E_NOTIMPL = MakeHResult(0x80004001u);
inline constexpr HRESULT E_POINTER = MakeHResult(0x80004003u);
inline constexpr HRESULT E_NOINTERFACE = MakeHResult(0x80004002u);

// A stable, non-zero 32-bit id of the calling thread.
DWORD GetCurrentThreadId();

void Sleep(DWORD milliseconds);

// The performance counter runs on the steady clock in nanoseconds.
BOOL QueryPerformanceCounter(std::int64_t* count);
BOOL QueryPerformanceFrequency(std::int64_t* frequency);

// ---- test clock ----
// A test switches the counter to a fake one so that frame timing is decided by the test, not by the
// machine: on the thread that switched it on, QueryPerformanceCounter reads the fake counter and Sleep
// advances it by the milliseconds asked instead of sleeping. Other threads keep the steady clock and
// real sleeps, so drawing threads still pace themselves and see their stop requests.
// Switches it on for the calling thread, reading `startNanoseconds`; the slept total starts at 0.
void EnableTestClock(std::int64_t startNanoseconds = 0);
void DisableTestClock();
bool TestClockEnabled();
// Moves the fake counter on, as a frame that took that long would.
void AdvanceTestClock(double seconds);
// Milliseconds that Sleep advanced the fake counter by since the clock was switched on.
std::uint64_t TestClockSleptMilliseconds();

// ---- fixed step ----
// With SKERROW_FIXED_STEP set (to anything but "" or "0" here; the program's start-up takes only 0 or 1
// and stops on any other value), a run is timed by virtual clocks, so that every run of the same input
// takes the same steps:
//  - the main thread (the process's first thread) reads a counter that starts at 0 and moves only by
//    one frame, kFixedStepFrameNanoseconds, at each poll that finds the message queue empty, and by the
//    milliseconds its Sleep calls ask;
//  - a thread that called UseOwnVirtualClock reads a counter of its own that only its own Sleep calls move;
//  - every other thread (the render thread, whose stop checks need time to pass) keeps the steady clock.
// Sleep still blocks for the time asked on every thread, so a thread that paces itself keeps its pace
// and a thread that waits for another still lets it run. A thread on the test clock keeps that clock.
// The variable is read once, at the first call of the counter, Sleep or FixedStepEnabled.
bool FixedStepEnabled();
// Reads the variable again and sets the main counter back to 0: for a test in a process of its own.
void ReadFixedStepSetting();
// One frame, 1/60 s to the nanosecond. Kept at or below the single-precision 1/60 that the frame step
// never goes under, so that a frame measured on the virtual clock is never longer than that step.
inline constexpr std::int64_t kFixedStepFrameNanoseconds = 16666667;
// Moves the main thread's virtual counter on by one frame; nothing without the fixed step.
void AdvanceFixedStepFrame();
// The main thread's counter, read from any thread: its virtual counter with the fixed step, the steady
// clock otherwise. Lets a clock that must follow the main thread's frames (the sound stand-in's) do so.
std::int64_t MainThreadPerformanceCounter();
// Gives the calling thread a virtual counter of its own from 0, when the fixed step is on.
void UseOwnVirtualClock();

// The running program's file (from /proc/self/exe), with '/' separators. Returns the characters copied
// without the terminating zero; a path that does not fit is cut to size - 1 characters (still
// terminated) and the result is `size`; 0 on failure. The module handle is not looked at.
DWORD GetModuleFileNameA(void* module, char* fileName, DWORD size);
// Tests that start the program inside their own process name the file GetModuleFileNameA answers with,
// so that several such processes run side by side, each from a program folder of its own. Empty (the
// default) answers /proc/self/exe again. Set it while no program runs in the process.
void SetProgramFileForTests(const std::string& path);

// The login name of the user (LOGNAME, USER, then the password database). `size` holds the buffer's
// size and receives the length with the terminating zero; FALSE when it does not fit or no name is known.
BOOL GetUserNameA(char* buffer, DWORD* size);

// Characters of a path buffer, the terminating zero included.
inline constexpr DWORD MAX_PATH = 260;

// The error code of success.
inline constexpr DWORD ERROR_SUCCESS = 0;
