#pragma once

// Soft checks of the particle library, filed through the core report manager.

namespace Particle {

// Files a soft check of the given level (0 critical, 1 trivial, 2 report) when ok is false; returns ok so
// that the caller takes its own fallback.
bool ParticleCheck(int level, bool ok, const char* expression, const char* file, int line, const char* message = nullptr);

}  // namespace Particle
