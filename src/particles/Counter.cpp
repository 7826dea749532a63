#include "particles/Counter.h"

#include "particles/Check.h"
#include "platform/Win32.h"

namespace Particle {

std::int64_t ReadCounter() {
  std::int64_t value = 0;
  if (!QueryPerformanceCounter(&value)) ParticleCheck(0, false, "0", "viewer\\code\\types", 30);
  return value;
}

float CounterSeconds(std::int64_t start, std::int64_t end) {
  static const double reciprocal = [] {
    std::int64_t frequency = 0;
    if (!QueryPerformanceFrequency(&frequency) || frequency <= 0) {
      ParticleCheck(0, false, "0", "viewer\\code\\types", 45);
      return 0.0;
    }
    return 1.0 / static_cast<double>(frequency);
  }();
  const auto ticks = static_cast<std::uint64_t>(end) - static_cast<std::uint64_t>(start);
  return static_cast<float>(static_cast<double>(ticks) * reciprocal);
}

}  // namespace Particle
