/*
 * Serves draws of the shared generator. On the main thread a draw steps the shared table. On any
 * other thread it comes from that thread's own generator instead; the draw is counted, and the
 * first such draw of each thread is reported.
 */
#include "core/Random.h"

#include <atomic>

#include <sys/syscall.h>
#include <unistd.h>

#include "core/Check.h"

constinit CSharedRandom gRandom;

namespace {

std::atomic<std::uint64_t> gOffThreadDraws{0};

// The process's first thread is the main one: its thread id is the process id.
bool OnMainThread() {
    // This is a thread_local static, so it is computed once per thread on that thread's first
    // call; later draws skip the syscall.
    thread_local const bool main = static_cast<pid_t>(::syscall(SYS_gettid)) == ::getpid();
    return main;
}

}  // namespace

std::int32_t CSharedRandom::Next() {
    if (OnMainThread()) return CRandom::Next();
    // Seeded with -1 by its default constructor, so each other thread replays the same sequence of
    // its own and never moves gRandom's table.
    thread_local CRandom own;
    thread_local bool reported = false;
    gOffThreadDraws.fetch_add(1, std::memory_order_relaxed);
    if (!reported) {
        reported = true;
        (SOFT_CHECK_SITE(REPORT_TRIVIAL, 0, "OnMainThread()", "random")
         << "the shared random generator was drawn off the main thread; the thread's own generator served it")
            .Verify();
    }
    return own.Next();
}

std::uint64_t SharedRandomOffThreadDraws() { return gOffThreadDraws.load(std::memory_order_relaxed); }
