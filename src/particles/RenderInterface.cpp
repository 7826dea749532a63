/*
 * Gives the base interface identity camera matrices and a pre-sized sort list, draws nothing, and
 * sorts records far to near by the integer bit patterns of their squared distances.
 */
#include "particles/RenderInterface.h"

#include <algorithm>
#include <cstring>

namespace Particle {

RenderInterface::RenderInterface() {
    D3DXMatrixIdentity(&view);
    D3DXMatrixIdentity(&projection);
    sortScratch.reserve(1024);
}

void RenderInterface::Draw(const std::vector<SortedDrawRecord>&, int, int) {}
int RenderInterface::SetQuadOrientation(const std::string&) { return 0; }
TParticleEffect* RenderInterface::PrepareEffect(const std::string&, Emitter*) { return nullptr; }

std::uint32_t DistanceKey(float distanceSquared) {
    std::uint32_t bits;
    // For non-negative floats the pattern grows with the value, e.g. 1.0f is 0x3F800000, 2.0f
    // 0x40000000.
    std::memcpy(&bits, &distanceSquared, sizeof bits);
    return bits;
}

void SortFarthestFirst(std::vector<SortedDrawRecord>& list) {
    std::sort(list.begin(), list.end(), [](const SortedDrawRecord& a, const SortedDrawRecord& b) {
        return DistanceKey(a.distanceSquared) > DistanceKey(b.distanceSquared);
    });
}

}  // namespace Particle
