/*
 * Turns device clears and surface copies into bytes in a HeadlessSurface's pixel store.
 * ClearSurface encodes one pixel value, builds the boxes the viewport, rectangles and scissor
 * leave, and then either records a whole-surface clear through ClearWhole or writes box by box
 * through Bits. CopyWholeSurface and StretchNearest pass a source's pending clear on as a clear of
 * the destination instead of reading pixels. Before a write that covers the whole destination they
 * call Overwritten ahead of Bits, so a pending clear is dropped rather than written out only to be
 * overwritten.
 */
#include "platform/d3d/HeadlessPixels.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// The bytes a colour clear writes into one pixel of a format; 0 when the format is not cleared here.
UINT EncodeColor(D3DFORMAT format, D3DCOLOR color, BYTE* out) {
    // D3DCOLOR is ARGB from the top byte down, so alpha is the highest byte and blue the lowest.
    DWORD a = color >> 24, r = (color >> 16) & 0xff, g = (color >> 8) & 0xff, b = color & 0xff;
    auto put16 = [out](DWORD v) {
        out[0] = static_cast<BYTE>(v);
        out[1] = static_cast<BYTE>(v >> 8);
        return 2u;
    };
    auto put32 = [out](DWORD v) {
        for (int i = 0; i < 4; ++i) out[i] = static_cast<BYTE>(v >> (8 * i));
        return 4u;
    };
    switch (format) {
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8:
            return put32(color);
        case D3DFMT_A8B8G8R8:
        case D3DFMT_X8B8G8R8:
            return put32((a << 24) | (b << 16) | (g << 8) | r);
        case D3DFMT_R8G8B8:
            out[0] = static_cast<BYTE>(b);
            out[1] = static_cast<BYTE>(g);
            out[2] = static_cast<BYTE>(r);
            return 3;
        case D3DFMT_R5G6B5:
            // Each channel keeps its top bits. For colour 0xFFFF8000: r 255 gives 31 << 11 =
            // 0xF800 and g 128 gives 32 << 5 = 0x400, so the stored value is 0xFC00, low byte
            // first.
            return put16(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A1R5G5B5:
            return put16(((a >> 7) << 15) | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
        case D3DFMT_A4R4G4B4:
        case D3DFMT_X4R4G4B4:
            return put16(((a >> 4) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4));
        case D3DFMT_A8:
            out[0] = static_cast<BYTE>(a);
            return 1;
        case D3DFMT_L8:
            // L8 takes the red channel alone as its luminance.
            out[0] = static_cast<BYTE>(r);
            return 1;
        case D3DFMT_R32F:
            // R32F stores red scaled into 0..1 as a float; for example r 255 gives 1.0f.
            return put32(std::bit_cast<DWORD>(static_cast<float>(r) / 255.0f));
        default:
            return 0;
    }
}

// The viewport, or each rectangle clipped to it, into boxes (emptied first).
void ClearBoxes(const D3DVIEWPORT9& vp, DWORD count, const D3DRECT* rects, std::vector<PixelBox>& boxes) {
    // The viewport's right and bottom edges are exclusive, as in PixelBox.
    PixelBox view{vp.X, vp.Y, vp.X + vp.Width, vp.Y + vp.Height};
    boxes.clear();
    if (count == 0) {
        boxes.push_back(view);
        return;
    }
    for (DWORD i = 0; i < count; ++i) {
        // Clamping in 64-bit keeps a negative LONG such as -5 at the box edge (0), where a direct
        // UINT cast would wrap to a huge value.
        auto clamp = [](LONG v, UINT lo, UINT hi) { return static_cast<UINT>(std::clamp<std::int64_t>(v, lo, hi)); };
        PixelBox b{clamp(rects[i].x1, view.left, view.right), clamp(rects[i].y1, view.top, view.bottom),
                   clamp(rects[i].x2, view.left, view.right), clamp(rects[i].y2, view.top, view.bottom)};
        // A rectangle wholly outside the viewport, or inverted, clamps to an empty box and is
        // dropped.
        if (b.left < b.right && b.top < b.bottom) boxes.push_back(b);
    }
}

// Cuts each box to the scissor rectangle and drops the boxes left empty.
void ScissorBoxes(std::vector<PixelBox>& boxes, const RECT& scissor) {
    auto clamp = [](LONG v, UINT lo, UINT hi) { return static_cast<UINT>(std::clamp<std::int64_t>(v, lo, hi)); };
    // The loop compacts in place: kept never exceeds the read index, so no box is overwritten
    // before it is read.
    std::size_t kept = 0;
    for (const PixelBox& b : boxes) {
        const PixelBox cut{clamp(scissor.left, b.left, b.right), clamp(scissor.top, b.top, b.bottom),
                           clamp(scissor.right, b.left, b.right), clamp(scissor.bottom, b.top, b.bottom)};
        if (cut.left < cut.right && cut.top < cut.bottom) boxes[kept++] = cut;
    }
    boxes.resize(kept);
}

// A8R8G8B8 and X8R8G8B8 share one 4-byte layout, so bytes copy between them unchanged.
bool SameLayoutFormats(D3DFORMAT a, D3DFORMAT b) {
    auto argb = [](D3DFORMAT f) { return f == D3DFMT_A8R8G8B8 || f == D3DFMT_X8R8G8B8; };
    return a == b || (argb(a) && argb(b));
}

}  // namespace

bool HasStencil(D3DFORMAT format) {
    return format == D3DFMT_D24S8 || format == D3DFMT_D24X4S4 || format == D3DFMT_D15S1 || format == D3DFMT_D24FS8;
}

bool IsCompressed(D3DFORMAT format) { return LayoutOf(format).blockSize > 1; }

bool FullRect(const RECT* rect, const D3DSURFACE_DESC& desc, PixelBox* out) {
    if (rect == nullptr) {
        *out = {0, 0, desc.Width, desc.Height};
        return true;
    }
    // Checking left and top for negative values first makes right and bottom positive, so their
    // UINT casts are exact.
    if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
        static_cast<UINT>(rect->right) > desc.Width || static_cast<UINT>(rect->bottom) > desc.Height) {
        return false;
    }
    *out = {static_cast<UINT>(rect->left), static_cast<UINT>(rect->top), static_cast<UINT>(rect->right),
            static_cast<UINT>(rect->bottom)};
    return true;
}

void ClearSurface(HeadlessSurface& surface, const D3DVIEWPORT9& viewport, const RECT* scissor, DWORD count,
                  const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) {
    const D3DSURFACE_DESC& desc = surface.Desc();
    D3DVIEWPORT9 vp = viewport;
    // The viewport is cut to the surface. With a width of 800 and X of 900, the width becomes 0
    // and no box is left.
    vp.Width = std::min(vp.Width, desc.Width > vp.X ? desc.Width - vp.X : 0);
    vp.Height = std::min(vp.Height, desc.Height > vp.Y ? desc.Height - vp.Y : 0);
    // Reused from clear to clear: a frame clears often and should not allocate for it.
    thread_local std::vector<PixelBox> boxes;
    ClearBoxes(vp, count, rects, boxes);
    if (scissor != nullptr) ScissorBoxes(boxes, *scissor);

    BYTE pixel[16] = {};
    UINT bpp = 0;
    DWORD keepMask = 0;  // bits of a 32-bit depth pixel that this clear leaves alone
    if ((desc.Usage & D3DUSAGE_DEPTHSTENCIL) != 0) {
        bool depth = (flags & D3DCLEAR_ZBUFFER) != 0, sten = (flags & D3DCLEAR_STENCIL) != 0;
        float zc = std::clamp(z, 0.0f, 1.0f);
        switch (desc.Format) {
            case D3DFMT_D24S8:
            case D3DFMT_D24X8:
            case D3DFMT_D24X4S4: {
                // In double: 2^24 - 1 + 0.5 rounds up to 2^24 in float and would carry out of the 24 bits.
                DWORD v = (static_cast<DWORD>(static_cast<double>(zc) * 16777215.0 + 0.5) << 8) | (stencil & 0xFF);
                // A stencil-only clear keeps 0xFFFFFF00, the depth bits; a depth-only clear keeps
                // 0xFF, the stencil byte.
                keepMask = (depth ? 0 : 0xFFFFFF00u) | (sten ? 0 : 0xFFu);
                std::memcpy(pixel, &v, 4);
                bpp = 4;
                break;
            }
            case D3DFMT_D16:
            case D3DFMT_D16_LOCKABLE: {
                // D16 holds no stencil, so without the depth flag there is nothing to write.
                if (!depth) return;
                std::uint16_t v = static_cast<std::uint16_t>(static_cast<double>(zc) * 65535.0 + 0.5);
                std::memcpy(pixel, &v, 2);
                bpp = 2;
                break;
            }
            case D3DFMT_D32F_LOCKABLE:
                if (!depth) return;
                std::memcpy(pixel, &zc, 4);
                bpp = 4;
                break;
            default:
                return;
        }
    } else {
        if ((flags & D3DCLEAR_TARGET) == 0) return;
        bpp = EncodeColor(desc.Format, color, pixel);
        if (bpp == 0) return;
    }

    // The whole surface to one value: remembered, written when something reads the pixels. A clear that
    // keeps some bits of a surface still holding one value gives one value again.
    if (boxes.size() == 1 && boxes[0].left == 0 && boxes[0].top == 0 && boxes[0].right == desc.Width &&
        boxes[0].bottom == desc.Height && !IsCompressed(desc.Format) && bpp == LayoutOf(desc.Format).blockBytes) {
        UINT pendingBytes = 0;
        const BYTE* pending = surface.PendingClear(&pendingBytes);
        if (keepMask == 0) {
            surface.ClearWhole(pixel, bpp);
            return;
        }
        // A partial-bits clear over a pending 4-byte clear merges into a new single value. Without
        // a pending clear the per-pixel path below must merge each stored pixel.
        if (pending != nullptr && pendingBytes == 4) {
            DWORD old, fresh;
            std::memcpy(&old, pending, 4);
            std::memcpy(&fresh, pixel, 4);
            fresh = (old & keepMask) | (fresh & ~keepMask);
            std::memcpy(pixel, &fresh, 4);
            surface.ClearWhole(pixel, 4);
            return;
        }
    }
    if (boxes.empty()) return;
    // Bits writes out any pending clear first, so the masked merge reads real values.
    BYTE* bits = surface.Bits();
    for (const PixelBox& box : boxes) {
        for (UINT y = box.top; y < box.bottom; ++y) {
            // Rows are addressed by Pitch, which may be larger than the width times bpp.
            BYTE* row = bits + static_cast<std::size_t>(y) * surface.Pitch();
            for (UINT x = box.left; x < box.right; ++x) {
                BYTE* p = row + static_cast<std::size_t>(x) * bpp;
                if (keepMask != 0) {
                    DWORD old, fresh;
                    std::memcpy(&old, p, 4);
                    std::memcpy(&fresh, pixel, 4);
                    fresh = (old & keepMask) | (fresh & ~keepMask);
                    std::memcpy(p, &fresh, 4);
                } else {
                    std::memcpy(p, pixel, bpp);
                }
            }
        }
    }
}

void CopyWholeSurface(const HeadlessSurface& source, HeadlessSurface& dest) {
    // A copy of a surface still waiting for its clear is the same clear of the copy.
    UINT pixelBytes = 0;
    // Equal pitch and row count give the destination the same byte size, so the source's clear
    // value covers it exactly.
    if (const BYTE* pixel = source.PendingClear(&pixelBytes);
        pixel != nullptr && source.Pitch() == dest.Pitch() && source.Rows() == dest.Rows()) {
        dest.ClearWhole(pixel, pixelBytes);
        return;
    }
    // Dropping dest's pending clear before Bits saves settling bytes that the memcpy replaces.
    dest.Overwritten();
    std::memcpy(dest.Bits(), source.Bytes().data(), source.Bytes().size());
}

void StretchNearest(const HeadlessSurface& source, const PixelBox& from, HeadlessSurface& dest, const PixelBox& to) {
    const D3DFORMAT sf = source.Desc().Format;
    if (!SameLayoutFormats(sf, dest.Desc().Format)) return;
    // Nearest texel for each destination pixel; the filter only changes what a GPU would blend.
    const UINT fw = from.Width(), fh = from.Height(), tw = to.Width(), th = to.Height();
    UINT bpp = LayoutOf(sf).blockBytes;
    // Only a target box covering the entire destination may become a pending clear or drop one.
    const bool wholeDest = to.left == 0 && to.top == 0 && tw == dest.Desc().Width && th == dest.Desc().Height;
    // From a surface still waiting for its clear every texel is the clear value: a clear of the target box.
    UINT pixelBytes = 0;
    // The clear value is used only when its size matches the source format's pixel size.
    if (const BYTE* pixel = source.PendingClear(&pixelBytes); pixel != nullptr && pixelBytes == bpp) {
        if (wholeDest) {
            dest.ClearWhole(pixel, pixelBytes);
            return;
        }
        // For a partial box, Bits first settles dest's own pending clear, so the rest of dest
        // keeps that value.
        BYTE* bits = dest.Bits();
        for (UINT y = 0; y < th; ++y) {
            BYTE* drow = bits + static_cast<std::size_t>(to.top + y) * dest.Pitch();
            for (UINT x = 0; x < tw; ++x) std::memcpy(drow + static_cast<std::size_t>(to.left + x) * bpp, pixel, bpp);
        }
        return;
    }
    if (wholeDest) dest.Overwritten();
    BYTE* bits = dest.Bits();
    const BYTE* sbits = source.Bytes().data();
    for (UINT y = 0; y < th; ++y) {
        // The source row is y * fh / th in 64-bit, so the product cannot overflow. With fh 4 and
        // th 8, y 5 maps to row 2 of from.
        UINT sy = from.top + static_cast<UINT>(static_cast<std::uint64_t>(y) * fh / th);
        BYTE* drow = bits + static_cast<std::size_t>(to.top + y) * dest.Pitch();
        const BYTE* srow = sbits + static_cast<std::size_t>(sy) * source.Pitch();
        for (UINT x = 0; x < tw; ++x) {
            // Columns map the same way. Shrinking (fw > tw) skips source texels and enlarging
            // repeats them.
            UINT sx = from.left + static_cast<UINT>(static_cast<std::uint64_t>(x) * fw / tw);
            std::memcpy(drow + static_cast<std::size_t>(to.left + x) * bpp, srow + static_cast<std::size_t>(sx) * bpp,
                        bpp);
        }
    }
}
