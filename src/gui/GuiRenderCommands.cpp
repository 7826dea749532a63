/*
 * Executes the GUI's 2D render commands on the device and provides the functions that build and
 * queue them. Each Queue function fills a command with screen-pixel coordinates and texture
 * coordinates and hands it to PushRenderCommand; most of these coordinates are shifted half a
 * pixel. A command's Execute later sets the device state it needs and draws. Textured rectangles
 * put back the wrap addressing, linear filtering and alpha blending they changed. The panel
 * material and shader are a pair of globals, set by SetGuiPanelMaterial and read when panels draw.
 */
#include "gui/GuiRenderCommands.h"

#include <memory>
#include <cmath>

#include "render/MaterialManager.h"
#include "render/TextureManager.h"
#include "scene/DebugDraw.h"
#include "scene/EngInterface.h"
#include "scene/Engine3D.h"

namespace {

// Material 0 means none: panels then skip ApplyMaterial.
std::uint32_t gPanelMaterial = 0;
std::int32_t gPanelShader = 0;

// No texture gives a null device texture, which leaves the stage unbound.
IDirect3DBaseTexture9* DeviceTexture(const TPreloadedTexture* texture) {
    return texture ? texture->texture.Get() : nullptr;
}

// Magnification, minification and mip filters on stage 0 change together.
void SetFilters(IDirect3DDevice9* dev, DWORD filter) {
    dev->SetSamplerState(0, D3DSAMP_MAGFILTER, filter);
    dev->SetSamplerState(0, D3DSAMP_MINFILTER, filter);
    dev->SetSamplerState(0, D3DSAMP_MIPFILTER, filter);
}

void SetAddressing(IDirect3DDevice9* dev, DWORD mode) {
    dev->SetSamplerState(0, D3DSAMP_ADDRESSU, mode);
    dev->SetSamplerState(0, D3DSAMP_ADDRESSV, mode);
}

}  // namespace

void SetGuiPanelMaterial(std::uint32_t material, std::int32_t shader) {
    gPanelMaterial = material;
    gPanelShader = shader;
}
std::uint32_t GuiPanelMaterial() { return gPanelMaterial; }
std::int32_t GuiPanelShader() { return gPanelShader; }

void CLine2DRenderCommand::Execute() {
    IDirect3DDevice9* dev = ei.pd3dDevice;
    if (!dev) return;
    if (ei.eng) ei.eng->SetScreenDrawState();
    const TVertexPosCol v[2] = {{from[0], from[1], 0, color}, {to[0], to[1], 0, color}};
    dev->DrawPrimitiveUP(D3DPT_LINELIST, 1, v, sizeof(TVertexPosCol));
}

void CGUIRectangleRenderCommand::Execute() {
    if (!ei.pd3dDevice) return;
    if (texture)
        ExecuteTextured();
    else
        ExecuteUntextured();
}

// Draws a single colour, outlined or filled, in screen draw state.
void CGUIRectangleRenderCommand::ExecuteUntextured() {
    IDirect3DDevice9* dev = ei.pd3dDevice;
    if (ei.eng) ei.eng->SetScreenDrawState();
    if (outline) {
        // Back to the first corner: the strip is closed.
        const TVertexPosCol v[5] = {{right, bottom, 0, color},
                                    {right, top, 0, color},
                                    {left, top, 0, color},
                                    {left, bottom, 0, color},
                                    {right, bottom, 0, color}};
        // Five vertices make four segments, with the last one closing back at the first corner.
        dev->DrawPrimitiveUP(D3DPT_LINESTRIP, 4, v, sizeof(TVertexPosCol));
    } else {
        // Right-bottom, right-top, left-bottom, left-top: a two-triangle strip over the rectangle.
        const TVertexPosCol v[4] = {
            {right, bottom, 0, color}, {right, top, 0, color}, {left, bottom, 0, color}, {left, top, 0, color}};
        dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(TVertexPosCol));
    }
}

void CGUIRectangleRenderCommand::ExecuteTextured() {
    IDirect3DDevice9* dev = ei.pd3dDevice;
    // Multiply blending takes the texture as it is (white modulation); the alpha goes to constant 1.
    if (ei.eng) ei.eng->SetScreenTextureDrawState(nullptr, DeviceTexture(texture), multiply ? 0xFFFFFFFFu : color);
    if (multiply) {
        // The colour's top byte as 0 to 1; for example, 0x80 gives 128 / 255, about 0.502, which
        // is sent as (a, a, a, 0) to pixel constant 1.
        const float a = static_cast<float>((color >> 24) & 0xFF) / 255.0f;
        const float constant[4] = {a, a, a, 0};
        dev->SetPixelShaderConstantF(1, constant, 1);
    }

    TVertexPosTex v[4] = {{right, bottom, 0, uRight, vBottom},
                          {right, top, 0, uRight, vTop},
                          {left, bottom, 0, uLeft, vBottom},
                          {left, top, 0, uLeft, vTop}};
    // Turns the corners about the rectangle's centre by rotation radians; π/2 takes an offset (dx,
    // 0) to (0, dx).
    if (rotation != 0) {
        const float cx = (left + right) * 0.5f, cy = (top + bottom) * 0.5f;
        const float c = std::cos(rotation), s = std::sin(rotation);
        for (TVertexPosTex& p : v) {
            const float dx = p.x - cx, dy = p.y - cy;
            p.x = cx + dx * c - dy * s;
            p.y = cy + dx * s + dy * c;
        }
    }

    // Pixel-exact images (mode 0, or a stretched image drawn at its own size) sample clamped and, unless
    // asked to stay linear, point-filtered. Tiled fills keep wrap addressing so coordinates past 1 repeat.
    const bool keepLinear = (flags & kKeepLinearFilter) != 0;
    // Sizes are truncated before comparing, so 64.4 pixels against a 64-pixel texture counts as
    // exact.
    const bool exactSize = textureMode == 1 &&
                           static_cast<std::int32_t>(right - left) == static_cast<std::int32_t>(texture->width) &&
                           static_cast<std::int32_t>(bottom - top) == static_cast<std::int32_t>(texture->height);
    const bool clamp = textureMode == 0 || exactSize;
    if (clamp) {
        SetAddressing(dev, D3DTADDRESS_CLAMP);
        if (!keepLinear) SetFilters(dev, D3DTEXF_POINT);
    }
    // Rotated images always filter linearly, overriding the point filtering chosen above.
    if (rotation != 0) SetFilters(dev, D3DTEXF_LINEAR);

    const bool additive = (flags & kAdditive) != 0;
    // Multiply blending keeps source times destination. When both flags are set, the additive
    // states are written last and win.
    if (multiply) {
        dev->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
        dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_DESTCOLOR);
        dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
    }
    if (additive) {
        dev->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
        dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
        dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    }

    dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(TVertexPosTex));

    // Back to the alpha blend that every command here expects.
    if (multiply || additive) {
        dev->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
        dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    }
    // Wrap addressing comes back; linear filtering too, unless it was never switched off.
    if (clamp) {
        SetAddressing(dev, D3DTADDRESS_WRAP);
        if (!keepLinear) SetFilters(dev, D3DTEXF_LINEAR);
    }
}

void CTexturedRectangleRotatedRenderCommand::Execute() {
    IDirect3DDevice9* dev = ei.pd3dDevice;
    if (!dev) return;
    if (ei.eng) ei.eng->SetScreenTextureDrawState(nullptr, DeviceTexture(texture), color);
    // (ax, ay) is half the width along the angle, (bx, by) half the height across it. At angle 0,
    // the corners are the centre ± w/2 and ± h/2, and no half-pixel shift applies.
    const float c = std::cos(angle), s = std::sin(angle);
    const float ax = width * c * 0.5f, ay = width * s * 0.5f;
    const float bx = -s * height * 0.5f, by = c * height * 0.5f;
    const TVertexPosTex v[4] = {{centerX + ax + bx, centerY + ay + by, 0, 1, 1},
                                {centerX + ax - bx, centerY + ay - by, 0, 1, 0},
                                {centerX - ax + bx, centerY - ay + by, 0, 0, 1},
                                {centerX - ax - bx, centerY - ay - by, 0, 0, 0}};
    dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(TVertexPosTex));
}

void CGUIMydloRenderCommand::Execute() {
    IDirect3DDevice9* dev = ei.pd3dDevice;
    if (!dev) return;
    // A panel narrower than two corners has crossing columns; the vertices are built all the same.
    const float xs[4] = {left, left + cornerWidth, left + width - cornerWidth, left + width};
    const float ys[4] = {top, top + cornerHeight, top + height - cornerHeight, top + height};
    // Corner texture coordinates in the slice texture; a 16-pixel corner of a 64-pixel slice gives
    // 0.25, so the middle spans 0.25 to 0.75.
    const float s1 = cornerWidth / sliceTextureWidth, t1 = cornerHeight / sliceTextureHeight;
    const float ss[4] = {0, s1, 1 - s1, 1};
    const float ts[4] = {0, t1, 1 - t1, 1};

    TVertexPosTex2 v[16];
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            TVertexPosTex2& p = v[4 * row + col];
            p.x = xs[col];
            p.y = ys[row];
            p.z = 0;
            // The background is not repeated: a panel larger than it stretches its last texel row/column.
            p.u0 = (xs[col] - left) / backgroundWidth;
            p.v0 = (ys[row] - top) / backgroundHeight;
            if (p.u0 > 1) p.u0 = 1;
            if (p.v0 > 1) p.v0 = 1;
            p.u1 = ss[col];
            p.v1 = ts[row];
        }
    }
    // Nine quads of six indices each. Quad (r, c) uses i, i+1, i+4 and i+5 with i = 4r + c; for
    // example, r = 1 and c = 2 give 6, 10, 7, 7, 10, 11.
    std::uint16_t indices[54];
    int n = 0;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            const auto i = static_cast<std::uint16_t>(4 * r + c);
            const std::uint16_t tri[6] = {i,
                                          static_cast<std::uint16_t>(i + 4),
                                          static_cast<std::uint16_t>(i + 1),
                                          static_cast<std::uint16_t>(i + 1),
                                          static_cast<std::uint16_t>(i + 4),
                                          static_cast<std::uint16_t>(i + 5)};
            for (std::uint16_t index : tri) indices[n++] = index;
        }
    }

    if (gPanelMaterial != 0 && gMaterialManager) gMaterialManager->ApplyMaterial(gPanelMaterial, gPanelShader);
    // Background, border and shadow go to stages 0, 1 and 2.
    dev->SetTexture(0, DeviceTexture(backgroundTexture));
    dev->SetTexture(1, DeviceTexture(borderTexture));
    dev->SetTexture(2, DeviceTexture(shadowTexture));
    const float screen[4] = {2.0f / static_cast<float>(ei.screenWidth), -2.0f / static_cast<float>(ei.screenHeight),
                             -1.0f, 1.0f};
    dev->SetVertexShaderConstantF(0, screen, 1);
    const float colour[4] = {colorR, colorG, colorB, colorA};
    dev->SetPixelShaderConstantF(0, colour, 1);
    if (ei.eng) dev->SetVertexDeclaration(ei.eng->vdPosTex2.Get());
    // 16 vertices and 18 triangles, two for each of the nine quads.
    dev->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 16, 18, indices, D3DFMT_INDEX16, v, sizeof(TVertexPosTex2));
}

// ---- producers ---------------------------------------------------------------------------------------------

void QueueGuiLine(float fromX, float fromY, float toX, float toY, std::uint32_t colour) {
    PushRenderCommand(std::make_unique<CLine2DRenderCommand>(fromX, fromY, toX, toY, colour));
}

namespace {
std::unique_ptr<CGUIRectangleRenderCommand> MakeRectangle(std::uint32_t colour, float x, float y, float w, float h) {
    auto c = std::make_unique<CGUIRectangleRenderCommand>();
    c->color = colour;
    // Corners shift half a pixel; x = 10 and w = 20 give left 9.5 and right 29.5.
    c->left = x - 0.5f;
    c->top = y - 0.5f;
    c->right = x + w - 0.5f;
    c->bottom = y + h - 0.5f;
    return c;
}
}  // namespace

void QueueGuiFilledRectangle(std::uint32_t colour, float x, float y, float w, float h) {
    PushRenderCommand(MakeRectangle(colour, x, y, w, h));
}

void QueueGuiRectangleOutline(std::uint32_t colour, float x, float y, float w, float h) {
    auto c = MakeRectangle(colour, x, y, w, h);
    c->outline = true;
    PushRenderCommand(std::move(c));
}

void QueueGuiScaledTexturedRectangle(TPreloadedTexture* texture, float scale, float x, float y, float w, float h,
                                     std::uint32_t colour, float offX, float offY, bool clip, bool multiply,
                                     std::uint8_t flags, float rotation) {
    // Without a texture, nothing is queued.
    if (!texture) return;
    auto c = std::make_unique<CGUIRectangleRenderCommand>();
    // Position and size are scaled first, then shifted half a pixel.
    c->left = scale * x - 0.5f;
    c->top = scale * y - 0.5f;
    c->right = scale * (x + w) - 0.5f;
    c->bottom = scale * (y + h) - 0.5f;
    // Texture coordinates start at the pixel offset.
    c->uLeft = offX / texture->width;
    c->vTop = offY / texture->height;
    // Clipped rectangles show w x h texture pixels from the offset; offX 32, w 64 and a 128-pixel
    // texture give 0.25 to 0.75, in mode 0, which is clamped. Unclipped ones stretch from the
    // offset to 1 in mode 1.
    if (clip) {
        c->uRight = (offX + w) / texture->width;
        c->vBottom = (offY + h) / texture->height;
        c->textureMode = 0;
    } else {
        c->uRight = c->vBottom = 1;
        c->textureMode = 1;
    }
    c->color = colour;
    c->texture = texture;
    c->multiply = multiply;
    c->flags = flags;
    c->rotation = rotation;
    PushRenderCommand(std::move(c));
}

void QueueGuiTexturedRectangle(TPreloadedTexture* texture, float x, float y, float w, float h, std::uint32_t colour,
                               float offX, float offY, bool clip, bool multiply, float rotation) {
    // Scale 1 and no flags.
    QueueGuiScaledTexturedRectangle(texture, 1.0f, x, y, w, h, colour, offX, offY, clip, multiply, 0, rotation);
}

void QueueGuiTiledRectangle(TPreloadedTexture* texture, float x, float y, float w, float h, std::uint32_t colour,
                            float uRight, float vBottom) {
    if (!texture) return;
    auto c = MakeRectangle(colour, x, y, w, h);
    c->texture = texture;
    // Mode 2 keeps wrap addressing, so uRight or vBottom above 1 repeat the texture.
    c->textureMode = 2;
    c->uRight = uRight;
    c->vBottom = vBottom;
    PushRenderCommand(std::move(c));
}

void QueueGuiRotatedRectangle(TPreloadedTexture* texture, float centerX, float centerY, float w, float h,
                              std::uint32_t colour, float angle) {
    // Without a texture, nothing is queued.
    if (!texture) return;
    PushRenderCommand(
        std::make_unique<CTexturedRectangleRotatedRenderCommand>(texture, centerX, centerY, w, h, colour, angle));
}
