#pragma once

// The pixel work of the headless device: what a clear writes into a surface, and the copies between
// surfaces. Private to the platform folder.

#include "platform/d3d/HeadlessObjects.h"

// A rectangle of whole pixels, right and bottom exclusive.
struct PixelBox {
    UINT left, top, right, bottom;
    UINT Width() const { return right - left; }
    UINT Height() const { return bottom - top; }
};

bool HasStencil(D3DFORMAT format);
bool IsCompressed(D3DFORMAT format);

// The whole surface for a null rectangle, else the rectangle when it is non-empty and lies inside it.
bool FullRect(const RECT* rect, const D3DSURFACE_DESC& desc, PixelBox* out);

// Clears the part of a surface the viewport (cut to the surface), the rectangles and the scissor
// rectangle (null: no scissor test) cover: a render target with the colour when D3DCLEAR_TARGET is set,
// a depth-stencil surface with the depth and the stencil value its flags name. A format it cannot encode
// is left alone.
void ClearSurface(HeadlessSurface& surface, const D3DVIEWPORT9& viewport, const RECT* scissor, DWORD count,
                  const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil);

// Copies every byte of a surface of the same size and format.
void CopyWholeSurface(const HeadlessSurface& source, HeadlessSurface& dest);

// Scales a rectangle of one surface into a rectangle of another by nearest texel, between formats of one
// layout; between other formats a GPU converts, and the bytes are left alone.
void StretchNearest(const HeadlessSurface& source, const PixelBox& from, HeadlessSurface& dest, const PixelBox& to);
