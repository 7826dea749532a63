#pragma once

// Textures held by GUI elements. Render commands name textures without counting them and run up to two
// frames after they were queued, so a texture the GUI lets go must stay loaded until the frames that may
// still draw it have run: with a render-command queue installed, the GUI's releases wait in a list that
// FlushGuiTextureReleases empties frame by frame; without one, commands ran at once and the release is
// immediate.

#include <cstdint>
#include <string>

struct TPreloadedTexture;

// Gives one reference back now or, while commands may still draw the texture, once they have run.
void ReleaseGuiTexture(TPreloadedTexture* texture);
// Releases the waiting textures whose last possible drawing frame has passed (`all`: every one, for
// shutdown or once the queue has been drained). Called once per frame by RenderGuiMenus.
void FlushGuiTextureReleases(bool all = false);
// Number of releases still waiting.
std::size_t PendingGuiTextureReleases();

// One counted reference of a texture-manager entry, given back through ReleaseGuiTexture.
class CGuiTexture {
public:
    CGuiTexture() = default;
    ~CGuiTexture() { Reset(); }
    CGuiTexture(const CGuiTexture&) = delete;
    CGuiTexture& operator=(const CGuiTexture&) = delete;

    // Loads with the texture manager (`optional`: a missing file is quiet); the old texture is given back
    // first. True when the new one was found.
    bool Load(const std::string& name, bool optional);
    // Gives the held reference back and holds `texture` (whose reference the caller hands over).
    void Reset(TPreloadedTexture* texture = nullptr);

    TPreloadedTexture* get() const { return texture_; }
    TPreloadedTexture* operator->() const { return texture_; }
    explicit operator bool() const { return texture_ != nullptr; }

private:
    TPreloadedTexture* texture_ = nullptr;
};
