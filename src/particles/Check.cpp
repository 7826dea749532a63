/*
 * Returns ok unchanged; the level, expression, location and message go unused.
 */
#include "particles/Check.h"

namespace Particle {

bool ParticleCheck(int, bool ok, const char*, const char*, int, const char*) { return ok; }

}  // namespace Particle
