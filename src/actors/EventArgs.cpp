/*
 * Builds the argument packs of script events against the current virtual machine, and holds the
 * numeric helpers that actor code uses for stepping values, growing bounding boxes and packing
 * colours. The makers only forward their values to the pack types. The helpers are pure functions
 * of their arguments.
 */
#include "actors/EventArgs.h"

#include <cmath>

#include "actors/Actor.h"
#include "actors/GameObjects.h"
#include "ossel/VirtualMachine.h"

// Each maker binds its pack to the virtual machine that is current at the time of the call.
CActorArgs MakeActorArgs(CActor* object) { return CActorArgs(ossel::GetVirtualMachine(), object); }
CProjectileArgs MakeProjectileArgs(CProjectile* projectile) {
    return CProjectileArgs(ossel::GetVirtualMachine(), projectile);
}
CActorProjectileArgs MakeActorProjectileArgs(CActor* object, CProjectile* projectile) {
    return CActorProjectileArgs(ossel::GetVirtualMachine(), object, projectile);
}
CFloatArgs MakeFloatArgs(float x) { return CFloatArgs(ossel::GetVirtualMachine(), x); }
CActorFloatArgs MakeActorFloatArgs(CActor* object, float x) {
    return CActorFloatArgs(ossel::GetVirtualMachine(), object, x);
}
CStringArgs MakeStringArgs(const std::string& text) { return CStringArgs(ossel::GetVirtualMachine(), text); }
CStringFloatArgs MakeStringFloatArgs(const std::string& text, float x) {
    return CStringFloatArgs(ossel::GetVirtualMachine(), text, x);
}
CIntArgs MakeIntArgs(std::int32_t n) { return CIntArgs(ossel::GetVirtualMachine(), n); }

float MoveTowards(float current, float step, float target) {
    // Only the size of the step counts. Example: current 5, step -3, target 10 gives 8; with
    // target 6 the result stops at 6.
    const float amount = std::fabs(step);
    if (target > current) {
        const float r = current + amount;
        return r <= target ? r : target;
    }
    // A target equal to current also lands here: the result 5 - 3 = 2 falls below 5 and is raised
    // back to 5.
    const float r = current - amount;
    return r < target ? target : r;
}

void GrowBoxMax(const D3DXVECTOR3& point, D3DXVECTOR3& runningMax) {
    // Each axis is compared on its own, so the result can combine components from different
    // points.
    if (point.x > runningMax.x) runningMax.x = point.x;
    if (point.y > runningMax.y) runningMax.y = point.y;
    if (point.z > runningMax.z) runningMax.z = point.z;
}

void GrowBoxMin(const D3DXVECTOR3& point, D3DXVECTOR3& runningMin) {
    if (point.x < runningMin.x) runningMin.x = point.x;
    if (point.y < runningMin.y) runningMin.y = point.y;
    if (point.z < runningMin.z) runningMin.z = point.z;
}

namespace {
std::uint32_t ColorChannel(float c) {
    if (c >= 1.0f) return 255;
    if (c <= 0.0f) return 0;
    // Example: 0.5 gives 127.5 + 0.5 = 128 after truncation, and 0.2 gives 51.5, which truncates
    // to 51.
    return static_cast<std::uint32_t>(c * 255.0f + 0.5f);
}
}  // namespace

std::uint32_t ColorToARGB(float r, float g, float b, float a) {
    // Alpha takes the top byte, then red, green and blue. Example: (1, 0, 0, 1) gives 0xFFFF0000.
    return (ColorChannel(a) << 24) | (ColorChannel(r) << 16) | (ColorChannel(g) << 8) | ColorChannel(b);
}
