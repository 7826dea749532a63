#include "ossel/ScriptMath.h"

#include <cmath>

#include "core/Random.h"
#include "ossel/InterfaceDefinition.h"

namespace {

// The single-precision values of pi and 2 pi that the turn arithmetic steps by.
constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;

// The turn arithmetic steps by one 2 pi at a time and rounds after each step, for every magnitude
// where a step still changes the value (up to about 1.3e8). Beyond that a step leaves the float as
// it is (an infinity never changes) and the loop would never end: only then is the value first
// brought into one turn with an exact remainder (NaN for an infinity, which every loop then passes).
float StepDown(float v) {
    const float next = v - kTwoPi;
    if (next != v) return next;
    return static_cast<float>(std::fmod(static_cast<double>(v), static_cast<double>(kTwoPi)));
}

float StepUp(float v) {
    const float next = v + kTwoPi;
    if (next != v) return next;
    return static_cast<float>(std::fmod(static_cast<double>(v), static_cast<double>(kTwoPi)));
}

// c into 0..2pi, one turn at a time, rounding after each step.
float WrapTurn(float c) {
    while (c < 0.0f) c = StepUp(c);
    while (c > kTwoPi) c = StepDown(c);
    return c;
}

}  // namespace

float CScriptMath::min(float a, float b) { return b > a ? a : b; }
float CScriptMath::max(float a, float b) { return b < a ? a : b; }
float CScriptMath::pow(float a, float b) {
    return static_cast<float>(std::pow(static_cast<double>(a), static_cast<double>(b)));
}
float CScriptMath::sin(float a) { return static_cast<float>(std::sin(static_cast<double>(a))); }
float CScriptMath::cos(float a) { return static_cast<float>(std::cos(static_cast<double>(a))); }
float CScriptMath::abs(float a) { return std::fabs(a); }
float CScriptMath::ceil(float a) { return static_cast<float>(std::ceil(static_cast<double>(a))); }

float CScriptMath::atan2(float a, float b) {
    return static_cast<float>(std::atan2(-static_cast<double>(b), -static_cast<double>(a)));
}

float CScriptMath::distance2D(float a, float b) {
    const float sum = a * a + b * b;
    return std::sqrt(sum);
}

float CScriptMath::rand_f(float min, float max) {
    const float d = max - min;
    const float p = gRandom.NextUnitFloat() * d;
    return min + p;
}

std::int32_t CScriptMath::rand_i(std::int32_t min, std::int32_t max) { return RandomRange(min, max); }

float CScriptMath::rotationDistanceSigned(float a, float b) {
    float r = b - a;
    while (r < -kPi) r = StepUp(r);
    while (r > kPi) r = StepDown(r);
    return r;
}

float CScriptMath::rotationDistance(float a, float b) {
    float c = WrapTurn(a);
    const float e = WrapTurn(b);
    const float f = std::fabs(e - c);
    if (std::fabs(e - c - kTwoPi) < f)
        c = c + kTwoPi;
    else if (std::fabs(e - c + kTwoPi) < f)
        c = c - kTwoPi;
    return std::fabs(c - e);
}

float CScriptMath::clamp_f(float value, float min, float max) {
    if (min > value) return min;
    if (max < value) return max;
    return value;
}

void CScriptMath::DefineScriptInterface() {
    using namespace ossel;
    CInterfaceDefinition<CScriptMath> def;
    def.StaticMethod("min", &CScriptMath::min, "");
    def.StaticMethod("max", &CScriptMath::max, "");
    def.StaticMethod("pow", &CScriptMath::pow, "umocnenie");
    def.StaticMethod("sin", &CScriptMath::sin, "sinus");
    def.StaticMethod("cos", &CScriptMath::cos, "cosinus");
    def.StaticMethod("abs", &CScriptMath::abs, "absolutna hodnota");
    def.StaticMethod("ceil", &CScriptMath::ceil, "zaokruhlovanie hore");
    def.StaticMethod("atan2", &CScriptMath::atan2, "atan2");
    def.StaticMethod("distance2D", &CScriptMath::distance2D, "dlzka 2d vektora");
    def.StaticMethod("rand_f", &CScriptMath::rand_f, "nahodne realne cislo medzi min-max");
    def.StaticMethod("rand_i", &CScriptMath::rand_i, "nahodne cele cislo medzi min-max (vcetne)");
    def.StaticMethod("rotationDistance", &CScriptMath::rotationDistance, "ako odlisne su dve rotacie");
    def.StaticMethod("rotationDistanceSigned", &CScriptMath::rotationDistanceSigned,
                     "najmensia hodnota ktoru treba priratat k prvemu parametru aby sa dostal druhy");
    def.StaticMethod("clamp_f", &CScriptMath::clamp_f, "orezanie premennej podla min max, vrati orezanu hodnotu");
    def.WriteDocXml(CClassStatics<CScriptMath>::documentation);
    SetBaseClassIndex(ClassIndexOf<CScriptMath>(), ClassIndexOf<CScriptableClass>());
}
