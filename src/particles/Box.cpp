/*
 * Overlap test and union for axis-aligned boxes given as min and max corner arrays; both work one
 * axis at a time, and boxes overlap only when their intervals meet on all three axes.
 */
#include "particles/Box.h"

namespace Particle {

bool BoxesOverlap(const float minA[3], const float maxA[3], const float minB[3], const float maxB[3]) {
    for (int i = 0; i < 3; ++i)
        if (!(minA[i] <= maxB[i] && minB[i] <= maxA[i])) return false;
    return true;
}

void MergeBox(float minA[3], float maxA[3], const float minB[3], const float maxB[3]) {
    for (int i = 0; i < 3; ++i) {
        if (minB[i] < minA[i]) minA[i] = minB[i];
        if (maxB[i] > maxA[i]) maxA[i] = maxB[i];
    }
}

}  // namespace Particle
