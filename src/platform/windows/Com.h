#pragma once

// COM start-up for the calling thread. Nothing here needs an apartment, so the calls only keep the
// count that CoUninitialize balances; tests can make CoInitializeEx fail.

#include "platform/windows/Win32.h"

inline constexpr DWORD COINIT_MULTITHREADED = 0x0;
inline constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;

HRESULT CoInitializeEx(void* reserved, DWORD coInit);
void CoUninitialize();

namespace com_standin {
// While set, CoInitializeEx answers E_FAIL and counts nothing.
void SetInitializeFails(bool fails);
// Successful CoInitializeEx calls not yet balanced by CoUninitialize, over all threads.
int OpenInitializations();
}  // namespace com_standin
