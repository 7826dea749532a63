/*
 * Keeps the global list of report managers, the per-level report counters, and the default
 * manager's log output. A checked type's manager is made on its first failed check by
 * AcquireReportManager, which uses double-checked locking on the type's slot. Every manager is
 * pushed onto one list guarded by a single mutex. An exit handler, registered on first use,
 * deletes them all and clears their slots, so later failures make fresh managers.
 */
#include "core/ReportManager.h"

#include "core/LogFile.h"

#include <cstdlib>
#include <mutex>

namespace {

// One lock guards the list and the first creation of each type's manager; the report path itself
// takes no lock once a type's manager exists.
std::mutex& ListLock() {
    // A function-local static is made on first call, so no other static's initialisation order
    // across files can see it unconstructed.
    static std::mutex lock;
    return lock;
}

// Newest node first; each node owns its manager and is freed only by DeleteReportManagers.
CReportManagerNode* gHead = nullptr;

// Critical, trivial, info, other.
std::atomic<std::uint64_t> gReportCounts[4];

void RegisterAtExit() {
    // The initialiser of a function-local static runs once even when several threads make the
    // first call together, so the handler is registered exactly once.
    static const bool registered = [] {
        // The lock is made before the exit handler is registered, so it outlives the handler's run.
        ListLock();
        std::atexit(DeleteReportManagers);
        return true;
    }();
    (void)registered;
}

void PushLocked(CReportManager* manager, std::atomic<CReportManager*>* slot) {
    // The caller holds ListLock. New nodes go in front, which is why deletion runs newest first.
    gHead = new CReportManagerNode{manager, slot, gHead};
}

}  // namespace

void CReportManager::Report(std::int32_t level, const std::string& message, const char* failure) {
    // A null failure text prints as an empty locus rather than being passed to printf as null.
    const char* where = failure ? failure : "";
    LogPrintf("%s: %s\n", GetReportLevelName(static_cast<unsigned>(level)), message.c_str());
    LogPrintf("Locus: %s\n", where);
    // Info reports end with the two lines above. Trivial and critical reports also log the
    // locus-and-message block, and critical ones a further block headed "Critical error".
    if (level != REPORT_INFO) {
        std::string text = std::string(where) + "\n\n" + message + "\n\nCall stack:\n";
        LogPrintf("%s", text.c_str());
    }
    if (level == REPORT_CRITICAL) {
        std::string text = std::string("Critical error") + ":\n" + where + "\n\n" + message + "\n\n";
        LogPrintf("%s", text.c_str());
    }
}

const char* CReportManager::GetName() const { return "Default report manager"; }

void CountReport(std::int32_t level) {
    // Levels 0 to 2 use their own counter. Any other level, for example -1 or 7, lands in slot 3,
    // counted as "other".
    const std::size_t slot = level >= REPORT_CRITICAL && level <= REPORT_INFO ? static_cast<std::size_t>(level) : 3;
    gReportCounts[slot].fetch_add(1, std::memory_order_relaxed);
}

TReportCounts GetReportCounts() {
    TReportCounts counts;
    counts.critical = gReportCounts[0].load(std::memory_order_relaxed);
    counts.trivial = gReportCounts[1].load(std::memory_order_relaxed);
    counts.info = gReportCounts[2].load(std::memory_order_relaxed);
    counts.other = gReportCounts[3].load(std::memory_order_relaxed);
    return counts;
}

void ResetReportCounts() {
    for (auto& count : gReportCounts) count.store(0, std::memory_order_relaxed);
}

void LogReportCounts() {
    const TReportCounts counts = GetReportCounts();
    LogPrintf("REPORTS critical=%llu trivial=%llu info=%llu other=%llu\n",
              static_cast<unsigned long long>(counts.critical), static_cast<unsigned long long>(counts.trivial),
              static_cast<unsigned long long>(counts.info), static_cast<unsigned long long>(counts.other));
}

const char* GetReportLevelName(unsigned level) {
    switch (level) {
        case 0:
            return "Critical error";
        case 1:
            return "Trivial error";
        case 2:
            return "Report";
        default:
            return "unknown";
    }
}

void RegisterReportManager(CReportManager* manager, std::atomic<CReportManager*>* slot) {
    // The exit handler is registered before the first node is pushed, so every manager on the list
    // gets deleted at exit.
    RegisterAtExit();
    std::lock_guard<std::mutex> hold(ListLock());
    PushLocked(manager, slot);
}

void DeleteReportManagers() {
    std::lock_guard<std::mutex> hold(ListLock());
    while (gHead) {
        CReportManagerNode* node = gHead;
        gHead = node->next;
        // The slot is cleared before its manager is freed, so a later AcquireReportManager loads
        // null and makes a new manager instead of returning the freed one.
        if (node->slot) node->slot->store(nullptr, std::memory_order_release);
        delete node->manager;
        delete node;
    }
}

const CReportManagerNode* GetReportManagerList() {
    std::lock_guard<std::mutex> hold(ListLock());
    return gHead;
}

CReportManager* AcquireReportManager(std::atomic<CReportManager*>& slot) {
    // This is the lock-free fast path. The acquire load pairs with the release store below, so a
    // thread that sees the pointer also sees the fully constructed manager.
    CReportManager* manager = slot.load(std::memory_order_acquire);
    if (manager) return manager;
    RegisterAtExit();
    std::lock_guard<std::mutex> hold(ListLock());
    // Loaded again under the lock, since another thread may have made the manager since the first
    // load. Relaxed order suffices because the mutex already orders it.
    manager = slot.load(std::memory_order_relaxed);
    if (!manager) {
        manager = new CReportManager;
        PushLocked(manager, &slot);
        // Published only after the manager is on the list, so any manager a caller can reach is
        // one that DeleteReportManagers will free.
        slot.store(manager, std::memory_order_release);
    }
    return manager;
}
