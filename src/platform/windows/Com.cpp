/*
 * Counts the COM initializations that CoInitializeEx grants and CoUninitialize returns, in atomics
 * any thread may use; a test switch makes initialization answer E_FAIL instead.
 */
#include "platform/windows/Com.h"

#include <atomic>

namespace {
std::atomic<bool> initializeFails{false};
std::atomic<int> openInitializations{0};
}  // namespace

HRESULT CoInitializeEx(void* reserved, DWORD /*coInit*/) {
    if (reserved != nullptr || initializeFails.load()) return E_FAIL;
    openInitializations.fetch_add(1);
    return S_OK;
}

void CoUninitialize() { openInitializations.fetch_sub(1); }

namespace com_standin {
void SetInitializeFails(bool fails) { initializeFails.store(fails); }
int OpenInitializations() { return openInitializations.load(); }
}  // namespace com_standin
