#include "gui/GuiTextures.h"

#include <vector>

#include "render/RenderCommand.h"
#include "render/TextureManager.h"
#include "scene/EngInterface.h"

namespace {

// The render queue holds at most two frames: commands queued in frame f have run once frame f + 2 ended.
constexpr std::uint32_t kQueuedFrames = 2;

struct TPendingRelease {
    TPreloadedTexture* texture;
    std::uint32_t frame;
};

std::vector<TPendingRelease>& Pending() {
    static std::vector<TPendingRelease> pending;
    return pending;
}

}  // namespace

void ReleaseGuiTexture(TPreloadedTexture* texture) {
    if (!texture) return;
    if (!GetRenderCommandSink()) {
        ReleaseTexture(texture);
        return;
    }
    Pending().push_back({texture, ei.frameNumber});
}

void FlushGuiTextureReleases(bool all) {
    auto& pending = Pending();
    std::size_t kept = 0;
    // Entries are in frame order; a release may not reach back into this list, so a plain sweep is enough.
    for (std::size_t i = 0; i < pending.size(); ++i) {
        const TPendingRelease entry = pending[i];
        if (all || !GetRenderCommandSink() || ei.frameNumber - entry.frame > kQueuedFrames)
            ReleaseTexture(entry.texture);
        else
            pending[kept++] = entry;
    }
    pending.resize(kept);
}

std::size_t PendingGuiTextureReleases() { return Pending().size(); }

bool CGuiTexture::Load(const std::string& name, bool optional) {
    Reset();
    texture_ = LoadTexture(name, optional);
    return texture_ != nullptr;
}

void CGuiTexture::Reset(TPreloadedTexture* texture) {
    if (texture_) ReleaseGuiTexture(texture_);
    texture_ = texture;
}
