#pragma once

// Which thread draws. 0 while rendering runs on the main thread; the render thread stores its own id
// when it starts and the thread that stops it writes 0 back. Read by every thread without a lock, hence
// atomic: the value only changes while no checked work runs on the other side.

#include <atomic>
#include <cstdint>

#include "core/Check.h"
#include "platform/windows/Win32.h"

extern std::atomic<std::uint32_t> gRenderThreadID;

// The calling thread is not the render thread (or rendering is not threaded): scene edits, creation
// of nodes, cameras and materials, and file loading.
inline bool IsNotRenderThread() {
    const std::uint32_t id = gRenderThreadID.load(std::memory_order_relaxed);
    return id == 0 || id != GetCurrentThreadId();
}

// The calling thread is the render thread, or rendering is not threaded: drawing.
inline bool IsRenderThreadOrUnthreaded() {
    const std::uint32_t id = gRenderThreadID.load(std::memory_order_relaxed);
    return id == 0 || id == GetCurrentThreadId();
}

// The two rules as level-1 soft checks whose failure texts name the rule as written; they expand at
// the site so that the text carries the site's file and line. A failed rule is reported and the work
// goes on:
//     (CHECK_NOT_RENDER_THREAD() << "Loading file " << path << " in rendering thread").Verify();
#define CHECK_NOT_RENDER_THREAD()                                                                    \
    SOFT_CHECK_SITE(REPORT_TRIVIAL, gRenderThreadID == 0 || gRenderThreadID != GetCurrentThreadId(), \
                    "gRenderThreadID==0 || gRenderThreadID!=GetCurrentThreadId()", __FILE__, __LINE__)
#define CHECK_ON_RENDER_THREAD()                                                                     \
    SOFT_CHECK_SITE(REPORT_TRIVIAL, gRenderThreadID == 0 || gRenderThreadID == GetCurrentThreadId(), \
                    "gRenderThreadID==0 || gRenderThreadID==GetCurrentThreadId()", __FILE__, __LINE__)
