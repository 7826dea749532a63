#pragma once

// The script global `math`: pure numeric functions (and two draws from the program's random generator).
// Native code calls the same functions directly, without an instance. Angles are radians; every float
// result is rounded to single precision.

#include <cstdint>

#include "ossel/ScriptableClass.h"

class CScriptMath : public CScriptableClass {
    OSSEL_SCRIPT_CLASS(CScriptMath)

public:
    // a when b > a, else b (equal or unordered arguments give b).
    static float min(float a, float b);
    // a when b < a, else b.
    static float max(float a, float b);
    static float pow(float a, float b);
    static float sin(float a);
    static float cos(float a);
    static float abs(float a);
    static float ceil(float a);
    // The angle of the point (-a, -b): atan2(-b, -a).
    static float atan2(float a, float b);
    static float distance2D(float a, float b);
    // min + unit draw * (max - min).
    static float rand_f(float min, float max);
    // min .. max inclusive.
    static std::int32_t rand_i(std::int32_t min, std::int32_t max);
    // How far apart two rotations are, 0..pi for ordinary input.
    static float rotationDistance(float a, float b);
    // The shortest signed turn from a to b, -pi..pi.
    static float rotationDistanceSigned(float a, float b);
    // min when min > value; else max when max < value; else value.
    static float clamp_f(float value, float min, float max);
};
