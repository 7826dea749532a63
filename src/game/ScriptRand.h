#pragma once

// A random generator object for scripts, with a state of its own: seeded alike, two generators give the
// same sequence, whatever the program's shared generator does meanwhile. Those that scripts receive come
// from a pool (Create, Destroy; see ScriptObjectPool.h): a released one reads NULL through every variable
// that named it, and a second release does nothing.

#include <cstdint>

#include "core/Random.h"
#include "ossel/ScriptableClass.h"
#include "text/ScriptObjectPool.h"

class CScriptRand : public CScriptableClass {
    OSSEL_SCRIPT_CLASS(CScriptRand)

public:
    explicit CScriptRand(std::int32_t seed) : generator(seed) {}

    // A pooled generator with that seed; Destroy gives it back (nothing for null or one given back).
    static CScriptRand* Create(std::int32_t seed);
    static void Destroy(CScriptRand* generator);
    void DeleteByScript() override { Destroy(this); }
    bool IsAlive() const { return alive_; }

    void SetSeed(std::int32_t seed) { generator.Seed(seed); }
    // The next value of the generator, from 0 to 1.
    float frand() { return generator.NextUnitFloat(); }

    CRandom generator;

private:
    friend class CScriptObjectPool<CScriptRand>;
    CScriptRand() = default;
    void Clear() { generator.Seed(-1); }

    bool alive_ = false;
};
