#pragma once

// Axis-aligned boxes of the particle library, as a minimum and a maximum corner of three floats.

namespace Particle {

// Whether the boxes share a point; boxes that only touch do. A corner that is not a number shares nothing.
bool BoxesOverlap(const float minA[3], const float maxA[3], const float minB[3], const float maxB[3]);
// Grows box A to take in box B; a coordinate of B that is not a number leaves A's as it is.
void MergeBox(float minA[3], float maxA[3], const float minB[3], const float maxB[3]);

}  // namespace Particle
