#pragma once

// Pixel formats read into and written from one common form, four floats per pixel, so that images can
// be converted, colour-keyed, scaled and filtered whatever format they are stored in. Private to the
// platform folder.
//
// Unsigned normalised channels read as 0..1, float channels as stored. A channel the format lacks reads
// as the sampler gives it: alpha 1, and colour 0 for an alpha-only format; luminance fills r, g and b.
// Writing rounds to the nearest step and drops what the format cannot hold; unused (X) bits are ones.

#include <vector>

#include "platform/d3d/D3D9.h"

struct Rgba {
    float r = 0, g = 0, b = 0, a = 0;

    bool operator==(const Rgba&) const = default;
};

// Formats that can be read, and written, here: the colour formats with whole-byte pixels, the float
// formats and DXT1..5. Depth, palette, bump-map and index formats are neither.
bool CanDecodePixels(D3DFORMAT format);
bool CanEncodePixels(D3DFORMAT format);

// Reads a width x height image whose rows (rows of 4x4 blocks for DXT) are pitch bytes apart into
// width * height pixels, top row first. The caller guarantees the bytes are there. False for a format
// that cannot be read.
bool DecodePixels(D3DFORMAT format, const BYTE* src, UINT pitch, UINT width, UINT height, std::vector<Rgba>& out);

// Writes width * height pixels into rows pitch bytes apart (blocks for DXT: a partial block repeats its
// edge pixels). False for a format that cannot be written.
bool EncodePixels(D3DFORMAT format, const std::vector<Rgba>& pixels, UINT width, UINT height, BYTE* dst, UINT pitch);

// One pixel as a D3DCOLOR (A8R8G8B8), channels clamped and rounded.
D3DCOLOR ToD3DColor(const Rgba& pixel);
Rgba FromD3DColor(D3DCOLOR color);
