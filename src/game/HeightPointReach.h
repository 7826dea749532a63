#pragma once

// How far from their objects the screen-projected aim points of this frame reached (at most 500 units):
// the projectiles of the next frame search the grid that far around them.

// Raises this frame's reach to the distance when it is larger and at most 500.
void RaiseHeightPointReach(float distance);
// This frame's reach so far.
float HeightPointReach();
// The reach of the previous frame.
float PreviousHeightPointReach();
