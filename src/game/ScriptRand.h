#pragma once

// A random generator object for scripts, with a state of its own: seeded alike, two generators give the
// same sequence, whatever the program's shared generator does meanwhile.

#include <cstdint>

#include "core/Random.h"
#include "ossel/ScriptableClass.h"

class CScriptRand : public CScriptableClass {
    OSSEL_SCRIPT_CLASS(CScriptRand)

public:
    explicit CScriptRand(std::int32_t seed) : generator(seed) {}

    void SetSeed(std::int32_t seed) { generator.Seed(seed); }
    // The next value of the generator, from 0 to 1.
    float frand() { return generator.NextUnitFloat(); }

    CRandom generator;
};
