#pragma once

// Report managers: where failed soft checks (core/Check.h) send their reports.

#include <atomic>
#include <cstdint>
#include <string>

// Report levels of a soft check.
enum : std::int32_t {
    REPORT_CRITICAL = 0,
    REPORT_TRIVIAL = 1,
    REPORT_INFO = 2,
};

class CReportManager {
public:
    CReportManager() = default;
    virtual ~CReportManager() = default;
    CReportManager(const CReportManager&) = delete;
    CReportManager& operator=(const CReportManager&) = delete;

    // Composes the report of a failed check and prints it through LogPrintf.
    virtual void Report(std::int32_t level, const std::string& message, const char* failure);
    virtual const char* GetName() const;
};

// How many reports each level has had since the last reset, whichever manager took them; a level out
// of range counts as "other". The counters are atomic: checks fail on every thread.
struct TReportCounts {
    std::uint64_t critical = 0;
    std::uint64_t trivial = 0;
    std::uint64_t info = 0;
    std::uint64_t other = 0;

    bool operator==(const TReportCounts&) const = default;
};
void CountReport(std::int32_t level);
TReportCounts GetReportCounts();
void ResetReportCounts();
// Logs the counts as one line, "REPORTS critical=<n> trivial=<n> info=<n> other=<n>", which a run's
// caller reads to tell whether anything went wrong.
void LogReportCounts();

// "Critical error", "Trivial error", "Report", or "unknown" for any other level.
const char* GetReportLevelName(unsigned level);

// A node of the global list of report managers; the list owns the managers. `slot` is the static
// pointer of the checked type that made the manager, cleared when the manager is deleted so that a
// check failing after DeleteReportManagers makes a fresh manager instead of using a freed one.
struct CReportManagerNode {
    CReportManager* manager;
    std::atomic<CReportManager*>* slot;
    CReportManagerNode* next;
};

// Pushes the manager at the front of the list.
void RegisterReportManager(CReportManager* manager, std::atomic<CReportManager*>* slot = nullptr);

// Deletes every manager, most recently made first; the list ends empty. Runs at exit by itself.
void DeleteReportManagers();

// The head of the list (null when empty). For inspection only.
const CReportManagerNode* GetReportManagerList();

// Returns the manager held in `slot`, making and registering it on first use. Safe when several
// threads fail their first check of a type at once: exactly one manager is made.
CReportManager* AcquireReportManager(std::atomic<CReportManager*>& slot);
