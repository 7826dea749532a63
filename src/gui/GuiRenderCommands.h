#pragma once

// The GUI's render commands. The GUI draws nothing on the main thread: each element's drawing becomes
// commands queued with PushRenderCommand and executed later on the thread that draws. A command copies
// everything it needs when it is made; the textures it names are not counted by it, which is why the
// GUI gives textures back through ReleaseGuiTexture (GuiTextures.h) and never directly.
//
// All commands draw in screen pixels: x to the right, y downward, (0, 0) the top-left corner, the
// screen size being the engine interface's.

#include <cstdint>

#include "render/RenderCommand.h"

struct TPreloadedTexture;

// A screen line of two vdPosColor vertices, `from` first.
class CLine2DRenderCommand : public CRenderCommand {
public:
    CLine2DRenderCommand(float fromX, float fromY, float toX, float toY, std::uint32_t colour)
        : from{fromX, fromY}, to{toX, toY}, color(colour) {}
    void Execute() override;

    float from[2];
    float to[2];
    std::uint32_t color;
};

// A screen rectangle: untextured (filled or outlined) or textured (rotated, clamped, stretched or tiled,
// with multiply or additive blending).
class CGUIRectangleRenderCommand : public CRenderCommand {
public:
    // flags bit 0: keep linear filtering (no point sampling of pixel-exact images).
    static constexpr std::uint8_t kKeepLinearFilter = 1;
    // flags bit 1: additive blending.
    static constexpr std::uint8_t kAdditive = 2;

    void Execute() override;

    float rotation = 0;
    std::uint8_t flags = 0;
    bool multiply = false;
    bool outline = false;
    // 0: single image with clamped addressing; 1: stretched image; 2: tiled fill, drawn as a stretched image
    // whose coordinates beyond 1 repeat (wrap addressing).
    std::int32_t textureMode = 0;
    float left = 0, top = 0, right = 0, bottom = 0;  // pixels, each already less 0.5
    float uLeft = 0, vTop = 0, uRight = 0, vBottom = 0;
    std::uint32_t color = 0;
    TPreloadedTexture* texture = nullptr;

private:
    void ExecuteUntextured();
    void ExecuteTextured();
};

// A textured quad rotated about its centre (also queued by the game's HUD pass).
class CTexturedRectangleRotatedRenderCommand : public CRenderCommand {
public:
    CTexturedRectangleRotatedRenderCommand(TPreloadedTexture* texture, float centerX, float centerY, float width,
                                           float height, std::uint32_t colour, float angle)
        : texture(texture),
          centerX(centerX),
          centerY(centerY),
          width(width),
          height(height),
          color(colour),
          angle(angle) {}
    void Execute() override;

    TPreloadedTexture* texture;
    float centerX, centerY;
    float width, height;
    std::uint32_t color;
    float angle;
};

// The frosted panel: a nine-part panel drawn with the "mydloWindow" material over three textures.
class CGUIMydloRenderCommand : public CRenderCommand {
public:
    void Execute() override;

    TPreloadedTexture* backgroundTexture = nullptr;
    TPreloadedTexture* borderTexture = nullptr;
    TPreloadedTexture* shadowTexture = nullptr;
    float backgroundWidth = 0, backgroundHeight = 0;
    float sliceTextureWidth = 0, sliceTextureHeight = 0;
    float cornerWidth = 0, cornerHeight = 0;
    float colorR = 0, colorG = 0, colorB = 0, colorA = 0;
    float left = 0, top = 0, width = 0, height = 0;
};

// The vertex of a frosted panel (vdPosTex2): position, background coordinates, slice coordinates.
struct TVertexPosTex2 {
    float x, y, z;
    float u0, v0;
    float u1, v1;
};
static_assert(sizeof(TVertexPosTex2) == 28);

// The material and shader that frosted panels are drawn with; the GUI creator sets them when it has
// loaded "mydloWindow.mtl" and clears them when it goes. Material 0 applies nothing.
void SetGuiPanelMaterial(std::uint32_t material, std::int32_t shader);
std::uint32_t GuiPanelMaterial();
std::int32_t GuiPanelShader();

// ---- producers (main thread): each makes one command and queues it -----------------------------------

void QueueGuiLine(float fromX, float fromY, float toX, float toY, std::uint32_t colour);
void QueueGuiFilledRectangle(std::uint32_t colour, float x, float y, float w, float h);
void QueueGuiRectangleOutline(std::uint32_t colour, float x, float y, float w, float h);
// The texture's region starting at texel (offX, offY): with `clip` the rectangle shows texels one to one
// (mode 0), without it the image from the offset to its far edges is stretched over it (mode 1).
void QueueGuiTexturedRectangle(TPreloadedTexture* texture, float x, float y, float w, float h, std::uint32_t colour,
                               float offX, float offY, bool clip, bool multiply, float rotation);
void QueueGuiScaledTexturedRectangle(TPreloadedTexture* texture, float scale, float x, float y, float w, float h,
                                     std::uint32_t colour, float offX, float offY, bool clip, bool multiply,
                                     std::uint8_t flags, float rotation);
// The texture repeated uRight times across and vBottom times down.
void QueueGuiTiledRectangle(TPreloadedTexture* texture, float x, float y, float w, float h, std::uint32_t colour,
                            float uRight, float vBottom);
void QueueGuiRotatedRectangle(TPreloadedTexture* texture, float centerX, float centerY, float w, float h,
                              std::uint32_t colour, float angle);
