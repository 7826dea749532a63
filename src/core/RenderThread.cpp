/*
 * Holds the render thread's id, or 0 while rendering stays unthreaded.
 */
#include "core/RenderThread.h"

std::atomic<std::uint32_t> gRenderThreadID{0};
