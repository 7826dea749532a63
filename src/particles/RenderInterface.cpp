#include "particles/RenderInterface.h"

namespace Particle {

RenderInterface::RenderInterface() {
    D3DXMatrixIdentity(&view);
    D3DXMatrixIdentity(&projection);
    sortScratch.reserve(1024);
}

void RenderInterface::Draw(const std::vector<SortedDrawRecord>&, int, int) {}
int RenderInterface::SetQuadOrientation(const std::string&) { return 0; }
TParticleEffect* RenderInterface::PrepareEffect(const std::string&, Emitter*) { return nullptr; }

}  // namespace Particle
