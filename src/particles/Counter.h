#pragma once

// Performance-counter helpers with which the manager times the phases of its update.

#include <cstdint>

namespace Particle {

std::int64_t ReadCounter();
// (end - start) as an unsigned tick count, in seconds.
float CounterSeconds(std::int64_t start, std::int64_t end);

}  // namespace Particle
