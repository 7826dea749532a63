/*
 * Reads the Windows performance counter and turns tick differences into seconds, raising a
 * critical soft check when the counter or its frequency cannot be read.
 */
#include "particles/Counter.h"

#include "core/Check.h"
#include "platform/windows/Win32.h"

namespace Particle {

std::int64_t ReadCounter() {
    std::int64_t value = 0;
    if (!QueryPerformanceCounter(&value)) SOFT_CHECK(REPORT_CRITICAL, 0).Verify();
    return value;
}

float CounterSeconds(std::int64_t start, std::int64_t end) {
    // The frequency is read once, on the first call; a failed or non-positive frequency makes
    // every later result 0.
    static const double reciprocal = [] {
        std::int64_t frequency = 0;
        if (!QueryPerformanceFrequency(&frequency) || frequency <= 0) {
            SOFT_CHECK(REPORT_CRITICAL, 0).Verify();
            return 0.0;
        }
        return 1.0 / static_cast<double>(frequency);
    }();
    const auto ticks = static_cast<std::uint64_t>(end) - static_cast<std::uint64_t>(start);
    return static_cast<float>(static_cast<double>(ticks) * reciprocal);
}

}  // namespace Particle
