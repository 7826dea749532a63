// Aiming at a moving target.

#include <cmath>

#include "game/Game.h"

float CGame::GetFireDirection(const CVector* from, const CVector* to, float heading, float targetSpeed,
                              float projectileSpeed, float prediction) {
    if (!from || !to) return 0.0f;
    constexpr float kTwoPi = 6.2831855f;
    float direct = std::atan2(to->y - from->y, to->x - from->x);
    // A projectile that does not fly (or a speed that is no number) has no flight time to lead by.
    if (prediction < 0.001f || targetSpeed < 0.001f || !(projectileSpeed > 0.0f)) return direct;
    const float dx = to->x - from->x;
    const float dy = to->y - from->y;
    const float flightTime = std::sqrt(dx * dx + dy * dy) / projectileSpeed;
    const float px = to->x + std::cos(heading) * targetSpeed * flightTime;
    const float py = to->y + std::sin(heading) * targetSpeed * flightTime;
    float predicted = std::atan2(py - from->y, px - from->x);
    if (predicted < 0.0f && direct > 0.0f)
        predicted += kTwoPi;
    else if (predicted > 0.0f && direct < 0.0f)
        direct += kTwoPi;
    const float result = direct * (1.0f - prediction) + predicted * prediction;
    // An infinite speed or heading from a script must not turn a gun toward no number.
    return std::isfinite(result) ? result : std::atan2(to->y - from->y, to->x - from->x);
}
