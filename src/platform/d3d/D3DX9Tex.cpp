#include "platform/d3d/D3DX9Tex.h"

#include "platform/d3d/HeadlessObjects.h"
#include "platform/d3d/ImageDecoders.h"
#include "platform/d3d/PixelCodec.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

namespace {

constexpr UINT kMaxImageSide = 16384;
// Decoded images are held whole; this bounds what one file can make us allocate.
constexpr std::uint64_t kMaxImageBytes = 256ull << 20;

UINT LevelSide(UINT side, UINT level) {
    const UINT s = level >= 32 ? 0 : side >> level;
    return s == 0 ? 1 : s;
}

UINT FullChain(UINT w, UINT h) {
    UINT levels = 1;
    while (w > 1 || h > 1) {
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
        ++levels;
    }
    return levels;
}

// Bytes of one level in a format: rows of blocks packed without padding; 0 for an unknown format.
std::uint64_t LevelBytes(D3DFORMAT format, UINT w, UINT h, UINT* rowBytes = nullptr, UINT* rows = nullptr) {
    const FormatLayout layout = LayoutOf(format);
    if (layout.blockBytes == 0) return 0;
    const std::uint64_t bw = (static_cast<std::uint64_t>(w) + layout.blockSize - 1) / layout.blockSize;
    const std::uint64_t bh = (static_cast<std::uint64_t>(h) + layout.blockSize - 1) / layout.blockSize;
    if (rowBytes) *rowBytes = static_cast<UINT>(bw * layout.blockBytes);
    if (rows) *rows = static_cast<UINT>(bh);
    return bw * bh * layout.blockBytes;
}

struct ImageData {
    D3DXIMAGE_INFO info{};
    UINT faces = 1;
    // Face-major, info.MipLevels per face, each level packed in info.Format. For a PNG, JPEG, TGA or BMP
    // there is one surface of RGBA bytes instead (rgba set).
    std::vector<std::vector<BYTE>> surfaces;
    bool rgba = false;
};

std::uint32_t Le32(const BYTE* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// ---- DDS ----

constexpr UINT kDdsHeaderBytes = 4 + 124;
constexpr DWORD DDSD_MIPMAPCOUNT = 0x20000;
constexpr DWORD DDSD_DEPTH = 0x800000;
constexpr DWORD DDPF_ALPHAPIXELS = 0x1;
constexpr DWORD DDPF_ALPHA = 0x2;
constexpr DWORD DDPF_FOURCC = 0x4;
constexpr DWORD DDPF_RGB = 0x40;
constexpr DWORD DDPF_LUMINANCE = 0x20000;
constexpr DWORD DDSCAPS2_CUBEMAP = 0x200;
constexpr DWORD DDSCAPS2_ALLFACES = 0xFC00;
constexpr DWORD DDSCAPS2_VOLUME = 0x200000;

// Uncompressed layouts by the masks a file gives. A file with other masks is still read: its pixels are
// converted to A8R8G8B8 (X8R8G8B8 without alpha) as they are read, since the device holds no such layout.
enum class MaskKind { Rgb, Luminance, Alpha };

struct MaskLayout {
    MaskKind kind = MaskKind::Rgb;
    DWORD bits = 0;
    DWORD r = 0, g = 0, b = 0, a = 0;  // for luminance r holds L

    bool operator==(const MaskLayout&) const = default;
};

struct KnownLayout {
    D3DFORMAT format;
    MaskLayout masks;
};

// clang-format off
constexpr KnownLayout kKnownLayouts[] = {
    {D3DFMT_A8R8G8B8,    {MaskKind::Rgb,       32, 0xFF0000,   0xFF00,     0xFF,       0xFF000000u}},
    {D3DFMT_X8R8G8B8,    {MaskKind::Rgb,       32, 0xFF0000,   0xFF00,     0xFF,       0}},
    {D3DFMT_A8B8G8R8,    {MaskKind::Rgb,       32, 0xFF,       0xFF00,     0xFF0000,   0xFF000000u}},
    {D3DFMT_X8B8G8R8,    {MaskKind::Rgb,       32, 0xFF,       0xFF00,     0xFF0000,   0}},
    {D3DFMT_A2B10G10R10, {MaskKind::Rgb,       32, 0x3FF,      0xFFC00,    0x3FF00000, 0xC0000000u}},
    {D3DFMT_A2R10G10B10, {MaskKind::Rgb,       32, 0x3FF00000, 0xFFC00,    0x3FF,      0xC0000000u}},
    {D3DFMT_G16R16,      {MaskKind::Rgb,       32, 0xFFFF,     0xFFFF0000u, 0,         0}},
    {D3DFMT_R8G8B8,      {MaskKind::Rgb,       24, 0xFF0000,   0xFF00,     0xFF,       0}},
    {D3DFMT_R5G6B5,      {MaskKind::Rgb,       16, 0xF800,     0x7E0,      0x1F,       0}},
    {D3DFMT_X1R5G5B5,    {MaskKind::Rgb,       16, 0x7C00,     0x3E0,      0x1F,       0}},
    {D3DFMT_A1R5G5B5,    {MaskKind::Rgb,       16, 0x7C00,     0x3E0,      0x1F,       0x8000}},
    {D3DFMT_A4R4G4B4,    {MaskKind::Rgb,       16, 0xF00,      0xF0,       0xF,        0xF000}},
    {D3DFMT_X4R4G4B4,    {MaskKind::Rgb,       16, 0xF00,      0xF0,       0xF,        0}},
    {D3DFMT_A8R3G3B2,    {MaskKind::Rgb,       16, 0xE0,       0x1C,       0x3,        0xFF00}},
    {D3DFMT_R3G3B2,      {MaskKind::Rgb,       8,  0xE0,       0x1C,       0x3,        0}},
    {D3DFMT_L16,         {MaskKind::Luminance, 16, 0xFFFF,     0,          0,          0}},
    {D3DFMT_A8L8,        {MaskKind::Luminance, 16, 0xFF,       0,          0,          0xFF00}},
    {D3DFMT_L8,          {MaskKind::Luminance, 8,  0xFF,       0,          0,          0}},
    {D3DFMT_A4L4,        {MaskKind::Luminance, 8,  0xF,        0,          0,          0xF0}},
    {D3DFMT_A8,          {MaskKind::Alpha,     8,  0,          0,          0,          0xFF}},
};
// clang-format on

// A mask is empty or one run of set bits inside the pixel.
bool ValidMask(DWORD mask, DWORD bits) {
    if (mask == 0) return true;
    if (bits < 32 && (mask >> bits) != 0) return false;
    const DWORD run = mask >> std::countr_zero(mask);
    return (run & (run + 1)) == 0;
}

// The file's uncompressed layout; false when it cannot be read at all.
bool DdsMaskLayout(const BYTE* pf, MaskLayout& out) {
    const DWORD flags = Le32(pf + 4);
    MaskLayout m;
    if (flags & DDPF_RGB)
        m.kind = MaskKind::Rgb;
    else if (flags & DDPF_LUMINANCE)
        m.kind = MaskKind::Luminance;
    else if (flags & (DDPF_ALPHA | DDPF_ALPHAPIXELS))
        m.kind = MaskKind::Alpha;
    else
        return false;
    m.bits = Le32(pf + 12);
    m.r = m.kind == MaskKind::Alpha ? 0 : Le32(pf + 16);
    m.g = m.kind == MaskKind::Rgb ? Le32(pf + 20) : 0;
    m.b = m.kind == MaskKind::Rgb ? Le32(pf + 24) : 0;
    // Writers leave the alpha mask set in layouts they mark as having none; the flag decides.
    m.a = (flags & (DDPF_ALPHAPIXELS | DDPF_ALPHA)) ? Le32(pf + 28) : 0;
    if (m.bits != 8 && m.bits != 16 && m.bits != 24 && m.bits != 32) return false;
    for (DWORD mask : {m.r, m.g, m.b, m.a})
        if (!ValidMask(mask, m.bits)) return false;
    if ((m.r | m.g | m.b | m.a) == 0) return false;
    out = m;
    return true;
}

// The device format of a layout, or D3DFMT_UNKNOWN when its pixels must be converted as they are read.
D3DFORMAT KnownFormat(const MaskLayout& m) {
    for (const KnownLayout& k : kKnownLayouts)
        if (k.masks == m) return k.format;
    return D3DFMT_UNKNOWN;
}

float MaskedChannel(DWORD v, DWORD mask) {
    if (mask == 0) return 0.0f;
    const int shift = std::countr_zero(mask);
    return static_cast<float>((v & mask) >> shift) / static_cast<float>(mask >> shift);
}

// One level of `pixels` pixels in layout `m`, as A8R8G8B8 (or X8R8G8B8) bytes.
std::vector<BYTE> ConvertMasked(const BYTE* src, std::size_t pixels, const MaskLayout& m, D3DFORMAT target) {
    const std::size_t stride = m.bits / 8;
    std::vector<Rgba> rgba(pixels);
    for (std::size_t i = 0; i < pixels; ++i) {
        DWORD v = 0;
        for (std::size_t k = 0; k < stride; ++k) v |= static_cast<DWORD>(src[i * stride + k]) << (8 * k);
        Rgba& p = rgba[i];
        p.r = MaskedChannel(v, m.r);
        p.g = m.kind == MaskKind::Luminance ? p.r : MaskedChannel(v, m.g);
        p.b = m.kind == MaskKind::Luminance ? p.r : MaskedChannel(v, m.b);
        p.a = m.a != 0 ? MaskedChannel(v, m.a) : 1.0f;
    }
    std::vector<BYTE> out(pixels * 4);
    EncodePixels(target, rgba, static_cast<UINT>(pixels), 1, out.data(), static_cast<UINT>(pixels * 4));
    return out;
}

// Block formats by their characters; float formats (and any device format) by their format number.
D3DFORMAT DdsFourCCFormat(const BYTE* pf) {
    const D3DFORMAT f = static_cast<D3DFORMAT>(Le32(pf + 8));
    return LayoutOf(f).blockBytes != 0 && !IsDepthFormat(f) ? f : D3DFMT_UNKNOWN;
}

HRESULT ReadDds(const BYTE* data, UINT size, ImageData& out, bool headerOnly) {
    if (size < kDdsHeaderBytes || std::memcmp(data, "DDS ", 4) != 0) return D3DXERR_INVALIDDATA;
    const BYTE* h = data + 4;
    if (Le32(h) != 124 || Le32(h + 72) != 32) return D3DXERR_INVALIDDATA;
    const DWORD flags = Le32(h + 4);
    const UINT height = Le32(h + 8);
    const UINT width = Le32(h + 12);
    const UINT depth = (flags & DDSD_DEPTH) ? Le32(h + 20) : 1;
    UINT mips = (flags & DDSD_MIPMAPCOUNT) ? Le32(h + 24) : 1;
    const BYTE* pf = h + 72;
    D3DFORMAT format = D3DFMT_UNKNOWN;
    MaskLayout masks;
    bool converted = false;  // pixels read through masks into A8R8G8B8 or X8R8G8B8
    if (Le32(pf + 4) & DDPF_FOURCC) {
        format = DdsFourCCFormat(pf);
    } else if (DdsMaskLayout(pf, masks)) {
        format = KnownFormat(masks);
        if (format == D3DFMT_UNKNOWN) {
            converted = true;
            format = masks.a != 0 ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
        }
    }
    const DWORD caps2 = Le32(h + 108);
    if (width == 0 || height == 0 || width > kMaxImageSide || height > kMaxImageSide) return D3DXERR_INVALIDDATA;
    if (format == D3DFMT_UNKNOWN) return D3DXERR_INVALIDDATA;
    if (mips == 0) mips = 1;
    if (mips > FullChain(width, height)) mips = FullChain(width, height);

    out.info.Width = width;
    out.info.Height = height;
    out.info.Depth = 1;
    out.info.MipLevels = mips;
    out.info.Format = format;
    out.info.ImageFileFormat = D3DXIFF_DDS;
    out.info.ResourceType = D3DRTYPE_TEXTURE;
    out.faces = 1;
    if (caps2 & DDSCAPS2_CUBEMAP) {
        // Only complete cubes; the faces must also be square.
        if ((caps2 & DDSCAPS2_ALLFACES) != DDSCAPS2_ALLFACES || width != height) return D3DXERR_INVALIDDATA;
        out.info.ResourceType = D3DRTYPE_CUBETEXTURE;
        out.faces = 6;
    } else if (caps2 & DDSCAPS2_VOLUME) {
        if (depth == 0 || depth > kMaxImageSide) return D3DXERR_INVALIDDATA;
        out.info.ResourceType = D3DRTYPE_VOLUMETEXTURE;
        out.info.Depth = depth;
    }
    if (headerOnly || out.info.ResourceType == D3DRTYPE_VOLUMETEXTURE) return D3D_OK;

    // Bytes of one stored level as the file holds it.
    auto stored = [&](UINT level) -> std::uint64_t {
        const UINT w = LevelSide(width, level), hh = LevelSide(height, level);
        return converted ? static_cast<std::uint64_t>(w) * hh * (masks.bits / 8) : LevelBytes(format, w, hh);
    };
    std::uint64_t total = 0;
    for (UINT level = 0; level < mips; ++level) total += stored(level);
    total *= out.faces;
    if (total > size - kDdsHeaderBytes || total > kMaxImageBytes) return D3DXERR_INVALIDDATA;
    // Conversion holds a level as four floats a pixel.
    if (converted && static_cast<std::uint64_t>(width) * height * sizeof(Rgba) > kMaxImageBytes)
        return D3DXERR_INVALIDDATA;

    const BYTE* p = data + kDdsHeaderBytes;
    out.surfaces.clear();
    for (UINT face = 0; face < out.faces; ++face) {
        for (UINT level = 0; level < mips; ++level) {
            const auto n = static_cast<std::size_t>(stored(level));
            if (converted)
                out.surfaces.push_back(ConvertMasked(
                    p, static_cast<std::size_t>(LevelSide(width, level)) * LevelSide(height, level), masks, format));
            else
                out.surfaces.emplace_back(p, p + n);
            p += n;
        }
    }
    return D3D_OK;
}

// ---- PNG, JPEG, TGA and BMP ----

D3DXIMAGE_FILEFORMAT SniffFileFormat(const BYTE* data, UINT size) {
    if (size >= 8 && std::memcmp(data, "\x89PNG", 4) == 0) return D3DXIFF_PNG;
    if (size >= 2 && data[0] == 0xFF && data[1] == 0xD8) return D3DXIFF_JPG;
    if (size >= 2 && data[0] == 'B' && data[1] == 'M') return D3DXIFF_BMP;
    return D3DXIFF_TGA;
}

D3DFORMAT FormatOfChannels(int channels) {
    switch (channels) {
        case 1:
            return D3DFMT_L8;
        case 2:
            return D3DFMT_A8L8;
        case 3:
            return D3DFMT_R8G8B8;
        default:
            return D3DFMT_A8R8G8B8;
    }
}

std::uint32_t Le16(const BYTE* p) { return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8); }

// The fewest bytes in which a file of this kind can hold w x h pixels, from its header alone: a short file
// is refused before the decoder allocates and walks the whole declared image. TGA:
// uncompressed pixels, or run-length packets of at most 128 pixels with one count byte. PNG: deflate
// shrinks by at most 1032 to 1. BMP: the pixels uncompressed (the reader takes no run-length files).
// JPEG: every 8 x 8 block costs at least one bit of its DC code.
std::uint64_t LeastFileBytes(D3DXIMAGE_FILEFORMAT kind, const BYTE* data, UINT size, std::uint64_t pixels) {
    switch (kind) {
        case D3DXIFF_TGA: {
            if (size < 18) return ~0ull;
            const std::uint64_t bytesPerPixel = std::max<std::uint64_t>(1, (data[16] + 7u) / 8u);
            const std::uint64_t mapBytes = data[1] ? Le16(data + 5) * ((data[7] + 7u) / 8u) : 0;
            const std::uint64_t head = 18 + data[0] + mapBytes;
            const bool rle = data[2] >= 9;
            return head + (rle ? (pixels + 127) / 128 * (1 + bytesPerPixel) : pixels * bytesPerPixel);
        }
        case D3DXIFF_PNG: {
            if (size < 26) return ~0ull;
            static constexpr std::uint8_t kChannels[7] = {1, 0, 3, 1, 2, 0, 4};
            const std::uint64_t channels = data[25] < 7 ? kChannels[data[25]] : 1;
            const std::uint64_t bits = std::max<std::uint64_t>(1, channels * data[24]);
            return pixels * bits / 8 / 1032;
        }
        case D3DXIFF_BMP: {
            if (size < 30) return ~0ull;
            const std::uint64_t bits = Le32(data + 14) == 12 ? Le16(data + 24) : Le16(data + 28);
            return pixels * std::max<std::uint64_t>(1, bits) / 8;
        }
        case D3DXIFF_JPG:
            return pixels / 512;
        default:
            return 0;
    }
}

// Every chunk of a PNG lies whole inside the file, up to its end chunk. The decoder reserves a chunk's
// stated length before reading it, so one length field could otherwise make a tiny file claim a gigabyte.
bool PngChunksFit(const BYTE* data, UINT size) {
    std::uint64_t pos = 8;
    while (pos + 12 <= size) {
        const BYTE* c = data + pos;
        const std::uint64_t length = (static_cast<std::uint32_t>(c[0]) << 24) |
                                     (static_cast<std::uint32_t>(c[1]) << 16) |
                                     (static_cast<std::uint32_t>(c[2]) << 8) | static_cast<std::uint32_t>(c[3]);
        if (length > size - pos - 12) return false;
        if (std::memcmp(c + 4, "IEND", 4) == 0) return true;
        pos += 12 + length;
    }
    return false;
}

// One of the four decoders by the file's first bytes (anything else is taken for a TGA, which has no
// signature).
bool Decode(D3DXIMAGE_FILEFORMAT kind, const BYTE* data, UINT size, bool headerOnly, DecodedImage& out) {
    const ImageLimits limits{kMaxImageSide, kMaxImageBytes / 4};
    switch (kind) {
        case D3DXIFF_PNG:
            return DecodePng(data, size, limits, headerOnly, out);
        case D3DXIFF_JPG:
            return DecodeJpeg(data, size, limits, headerOnly, out);
        case D3DXIFF_BMP:
            return DecodeBmp(data, size, limits, headerOnly, out);
        default:
            return DecodeTga(data, size, limits, headerOnly, out);
    }
}

HRESULT ReadPicture(const BYTE* data, UINT size, ImageData& out, bool headerOnly) {
    if (size == 0 || size > 0x7FFFFFFFu) return D3DXERR_INVALIDDATA;
    const D3DXIMAGE_FILEFORMAT kind = SniffFileFormat(data, size);
    DecodedImage header;
    if (!Decode(kind, data, size, true, header)) return D3DXERR_INVALIDDATA;
    const std::uint64_t count = static_cast<std::uint64_t>(header.width) * header.height;
    if (LeastFileBytes(kind, data, size, count) > size) return D3DXERR_INVALIDDATA;
    if (kind == D3DXIFF_PNG && !PngChunksFit(data, size)) return D3DXERR_INVALIDDATA;
    out.info.Width = header.width;
    out.info.Height = header.height;
    out.info.Depth = 1;
    out.info.MipLevels = 1;
    out.info.Format = FormatOfChannels(header.channels);
    out.info.ResourceType = D3DRTYPE_TEXTURE;
    out.info.ImageFileFormat = kind;
    out.faces = 1;
    if (headerOnly) return D3D_OK;
    DecodedImage image;
    if (!Decode(kind, data, size, false, image) || image.width != header.width || image.height != header.height)
        return D3DXERR_INVALIDDATA;
    out.rgba = true;
    out.surfaces.assign(1, std::move(image.rgba));
    return D3D_OK;
}

HRESULT ReadImage(const void* data, UINT size, ImageData& out, bool headerOnly) {
    if (data == nullptr || size == 0) return D3DERR_INVALIDCALL;
    const auto* bytes = static_cast<const BYTE*>(data);
    if (size >= 4 && std::memcmp(bytes, "DDS ", 4) == 0) return ReadDds(bytes, size, out, headerOnly);
    return ReadPicture(bytes, size, out, headerOnly);
}

// Reads an image for a device: the header first, and a side beyond what the device takes refuses the
// file before anything is decoded.
HRESULT ReadImageFor(IDirect3DDevice9* device, const void* data, UINT size, ImageData& out) {
    HRESULT hr = ReadImage(data, size, out, true);
    if (FAILED(hr)) return hr;
    D3DCAPS9 caps{};
    device->GetDeviceCaps(&caps);
    if ((caps.MaxTextureWidth != 0 && out.info.Width > caps.MaxTextureWidth) ||
        (caps.MaxTextureHeight != 0 && out.info.Height > caps.MaxTextureHeight))
        return D3DXERR_INVALIDDATA;
    out = ImageData{};
    return ReadImage(data, size, out, false);
}

// A format the headless device can create textures in.
D3DFORMAT CreatableFormat(D3DFORMAT f) {
    if (f == D3DFMT_R8G8B8) return D3DFMT_X8R8G8B8;
    if (f == D3DFMT_UNKNOWN || static_cast<DWORD>(f) == D3DX_DEFAULT || f == D3DFMT_FROM_FILE ||
        LayoutOf(f).blockBytes == 0 || IsDepthFormat(f))
        return D3DFMT_A8R8G8B8;
    return f;
}

UINT NextPowerOfTwo(UINT v) {
    UINT p = 1;
    while (p < v && p < 0x80000000u) p <<= 1;
    return p;
}

bool IsBlockFormat(D3DFORMAT f) { return LayoutOf(f).blockSize > 1; }

// Fits a size and level count to the device: no side beyond the caps' maximum, powers of two where the
// adapter needs them (a conditional adapter takes other sizes only without mip levels), square where
// it only takes squares, whole blocks for a block format whose side reaches one block, and a level
// count of 0 or D3DX_DEFAULT (or beyond the chain) the full chain.
void FitToCaps(const D3DCAPS9& caps, bool cube, D3DFORMAT format, UINT& w, UINT& h, UINT& levels) {
    if (caps.MaxTextureWidth != 0) w = std::min<UINT>(w, caps.MaxTextureWidth);
    if (caps.MaxTextureHeight != 0) h = std::min<UINT>(h, caps.MaxTextureHeight);
    const bool pow2 = cube ? (caps.TextureCaps & D3DPTEXTURECAPS_CUBEMAP_POW2) != 0
                           : (caps.TextureCaps & D3DPTEXTURECAPS_POW2) != 0 &&
                                 ((caps.TextureCaps & D3DPTEXTURECAPS_NONPOW2CONDITIONAL) == 0 || levels != 1);
    if (pow2) {
        w = NextPowerOfTwo(w);
        h = NextPowerOfTwo(h);
    }
    if (cube || (caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY) != 0) w = h = std::max(w, h);
    if (IsBlockFormat(format)) {
        const UINT block = LayoutOf(format).blockSize;
        if (w > block) w = (w + block - 1) / block * block;
        if (h > block) h = (h + block - 1) / block * block;
    }
    const UINT full = FullChain(w, h);
    if (levels == 0 || levels == D3DX_DEFAULT || levels > full) levels = full;
}

// A side asked of the texture loaders: 0 and D3DX_DEFAULT take the file's rounded up to a power of two,
// D3DX_DEFAULT_NONPOW2 and D3DX_FROM_FILE take the file's as it is, anything else is the side wanted.
UINT ResolveSide(UINT requested, UINT fileSide) {
    if (requested == 0 || requested == D3DX_DEFAULT) return NextPowerOfTwo(fileSide);
    if (requested == D3DX_DEFAULT_NONPOW2 || requested == D3DX_FROM_FILE) return fileSide;
    return requested;
}

D3DFORMAT TargetFormat(D3DFORMAT requested, const ImageData& img) {
    if (requested == D3DFMT_UNKNOWN || requested == D3DFMT_FROM_FILE || static_cast<DWORD>(requested) == D3DX_DEFAULT)
        return CreatableFormat(img.info.Format);
    return requested;
}

// What a loader creates: size, level count and format after the request and the device's caps.
struct Plan {
    UINT width = 0, height = 0, levels = 0;
    D3DFORMAT format = D3DFMT_UNKNOWN;
};

Plan MakePlan(IDirect3DDevice9* device, const ImageData& img, bool cube, UINT width, UINT height, UINT mipLevels,
              D3DFORMAT format) {
    Plan plan;
    plan.width = ResolveSide(width, img.info.Width);
    plan.height = cube ? plan.width : ResolveSide(height, img.info.Height);
    plan.format = TargetFormat(format, img);
    plan.levels = mipLevels == D3DX_FROM_FILE ? img.info.MipLevels : mipLevels;
    D3DCAPS9 caps{};
    device->GetDeviceCaps(&caps);
    // D3DX_DEFAULT_NONPOW2 keeps the file's size only where the adapter takes it.
    FitToCaps(caps, cube, plan.format, plan.width, plan.height, plan.levels);
    return plan;
}

// ---- pixels ----

// Writes packed level bytes into a locked level of `pitch` bytes per row of blocks.
void CopyRows(const std::vector<BYTE>& level, D3DFORMAT format, UINT w, UINT h, const D3DLOCKED_RECT& locked) {
    UINT rowBytes = 0, rows = 0;
    LevelBytes(format, w, h, &rowBytes, &rows);
    auto* dst = static_cast<BYTE*>(locked.pBits);
    for (UINT r = 0; r < rows; ++r)
        std::memcpy(dst + static_cast<std::size_t>(r) * static_cast<UINT>(locked.Pitch),
                    level.data() + static_cast<std::size_t>(r) * rowBytes, rowBytes);
}

// The conversion path holds whole levels as four floats a pixel; this bounds what one call allocates.
constexpr std::uint64_t kMaxConvertedPixels = kMaxImageBytes / sizeof(Rgba);

enum class FilterKind { None, Point, Smooth };

// The low bits of a filter argument name the filter; D3DX_DEFAULT (and 0) is the triangle filter, and
// the linear, triangle and box filters all average here.
FilterKind KindOf(DWORD filter) {
    if (filter == D3DX_DEFAULT) return FilterKind::Smooth;
    switch (filter & 0xFFFF) {
        case D3DX_FILTER_NONE:
            return FilterKind::None;
        case D3DX_FILTER_POINT:
            return FilterKind::Point;
        default:
            return FilterKind::Smooth;
    }
}

// Source pixels and weights that make one destination pixel along one axis. Shrinking averages the
// source pixels under the destination pixel by how much of each it covers; growing blends the two
// nearest pixel centres, wrapping at the edges unless the axis is mirrored.
struct Tap {
    UINT index;
    float weight;
};

std::vector<std::vector<Tap>> AxisTaps(UINT from, UINT to, bool point, bool mirror) {
    std::vector<std::vector<Tap>> taps(to);
    const double scale = static_cast<double>(from) / to;
    for (UINT x = 0; x < to; ++x) {
        if (point) {
            const auto i = static_cast<UINT>((x + 0.5) * scale);
            taps[x].push_back({std::min(i, from - 1), 1.0f});
        } else if (to < from) {
            const double lo = x * scale, hi = (x + 1) * scale;
            for (auto i = static_cast<UINT>(lo); i < from && i < hi; ++i) {
                const double covered = std::min<double>(hi, i + 1) - std::max<double>(lo, i);
                if (covered > 0) taps[x].push_back({i, static_cast<float>(covered / scale)});
            }
        } else {
            const double u = (x + 0.5) * scale - 0.5;
            const double base = std::floor(u);
            const auto f = static_cast<float>(u - base);
            for (int k = 0; k < 2; ++k) {
                const float w = k == 0 ? 1.0f - f : f;
                if (w == 0.0f) continue;
                auto i = static_cast<std::int64_t>(base) + k;
                const auto n = static_cast<std::int64_t>(from);
                if (mirror) {
                    if (i < 0) i = -i - 1;
                    if (i >= n) i = 2 * n - i - 1;
                    i = std::clamp<std::int64_t>(i, 0, n - 1);
                } else {
                    i = ((i % n) + n) % n;
                }
                taps[x].push_back({static_cast<UINT>(i), w});
            }
        }
    }
    return taps;
}

std::vector<Rgba> Resample(const std::vector<Rgba>& src, UINT sw, UINT sh, UINT dw, UINT dh, DWORD filter) {
    if (sw == dw && sh == dh) return src;
    std::vector<Rgba> dst(static_cast<std::size_t>(dw) * dh);
    const FilterKind kind = KindOf(filter);
    if (kind == FilterKind::None) {
        // No scaling: the image keeps its place at the top left; what lies beyond it is transparent black.
        for (UINT y = 0; y < std::min(sh, dh); ++y)
            for (UINT x = 0; x < std::min(sw, dw); ++x)
                dst[static_cast<std::size_t>(y) * dw + x] = src[static_cast<std::size_t>(y) * sw + x];
        return dst;
    }
    const bool point = kind == FilterKind::Point;
    const auto xs = AxisTaps(sw, dw, point, filter != D3DX_DEFAULT && (filter & D3DX_FILTER_MIRROR_U) != 0);
    const auto ys = AxisTaps(sh, dh, point, filter != D3DX_DEFAULT && (filter & D3DX_FILTER_MIRROR_V) != 0);
    std::vector<Rgba> rows(static_cast<std::size_t>(dw) * sh);  // scaled across first, then down
    for (UINT y = 0; y < sh; ++y)
        for (UINT x = 0; x < dw; ++x) {
            Rgba sum;
            for (const Tap& t : xs[x]) {
                const Rgba& p = src[static_cast<std::size_t>(y) * sw + t.index];
                sum = {sum.r + p.r * t.weight, sum.g + p.g * t.weight, sum.b + p.b * t.weight, sum.a + p.a * t.weight};
            }
            rows[static_cast<std::size_t>(y) * dw + x] = sum;
        }
    for (UINT y = 0; y < dh; ++y)
        for (UINT x = 0; x < dw; ++x) {
            Rgba sum;
            for (const Tap& t : ys[y]) {
                const Rgba& p = rows[static_cast<std::size_t>(t.index) * dw + x];
                sum = {sum.r + p.r * t.weight, sum.g + p.g * t.weight, sum.b + p.b * t.weight, sum.a + p.a * t.weight};
            }
            dst[static_cast<std::size_t>(y) * dw + x] = sum;
        }
    return dst;
}

// A stored level of the file as pixels; false when its format cannot be read.
bool DecodeStored(const ImageData& img, UINT face, UINT level, std::vector<Rgba>& out) {
    const UINT w = LevelSide(img.info.Width, level), h = LevelSide(img.info.Height, level);
    if (img.rgba) {
        const std::vector<BYTE>& bytes = img.surfaces[0];
        out.resize(static_cast<std::size_t>(w) * h);
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = {bytes[i * 4] / 255.0f, bytes[i * 4 + 1] / 255.0f, bytes[i * 4 + 2] / 255.0f,
                      bytes[i * 4 + 3] / 255.0f};
        return true;
    }
    UINT rowBytes = 0;
    LevelBytes(img.info.Format, w, h, &rowBytes);
    return DecodePixels(img.info.Format,
                        img.surfaces[static_cast<std::size_t>(face) * img.info.MipLevels + level].data(), rowBytes, w,
                        h, out);
}

// The colour key compares in A8R8G8B8, whatever the file holds; a match becomes transparent black.
void ApplyColorKey(std::vector<Rgba>& pixels, D3DCOLOR key) {
    if (key == 0) return;
    for (Rgba& p : pixels)
        if (ToD3DColor(p) == key) p = Rgba{};
}

std::vector<BYTE> Encoded(const std::vector<Rgba>& pixels, D3DFORMAT format, UINT w, UINT h) {
    UINT rowBytes = 0;
    std::vector<BYTE> out(static_cast<std::size_t>(LevelBytes(format, w, h, &rowBytes)));
    EncodePixels(format, pixels, w, h, out.data(), rowBytes);
    return out;
}

bool SameLayout(D3DFORMAT a, D3DFORMAT b) {
    auto argb = [](D3DFORMAT f) { return f == D3DFMT_A8R8G8B8 || f == D3DFMT_X8R8G8B8; };
    return a == b || (argb(a) && argb(b));
}

// Every level of one face as the plan wants it. Levels the file stores at the planned size are taken
// from it (byte for byte when nothing changes, converted otherwise); the top level is scaled with
// `filter` when the size changes; further levels are made from the one above with `mipFilter`, or left
// zero when that is D3DX_FILTER_NONE or the format cannot be written.
HRESULT FaceLevels(const ImageData& img, UINT face, const Plan& plan, DWORD filter, DWORD mipFilter, D3DCOLOR colorKey,
                   std::vector<std::vector<BYTE>>& out) {
    out.clear();
    const bool sameSize = plan.width == img.info.Width && plan.height == img.info.Height;
    const bool verbatim = sameSize && !img.rgba && colorKey == 0 && SameLayout(img.info.Format, plan.format);
    const bool convertible = CanDecodePixels(img.info.Format) || img.rgba;
    if (!verbatim && (!convertible || !CanEncodePixels(plan.format))) return D3DXERR_INVALIDDATA;
    if (static_cast<std::uint64_t>(plan.width) * plan.height > kMaxConvertedPixels && !verbatim) return E_OUTOFMEMORY;
    if (static_cast<std::uint64_t>(img.info.Width) * img.info.Height > kMaxConvertedPixels && !verbatim)
        return E_OUTOFMEMORY;

    std::vector<Rgba> pixels;  // the level above, when it was made as pixels
    bool havePixels = false;
    for (UINT level = 0; level < plan.levels; ++level) {
        const UINT w = LevelSide(plan.width, level), h = LevelSide(plan.height, level);
        const bool stored = sameSize && level < img.info.MipLevels;
        if (stored && verbatim) {
            out.push_back(img.surfaces[static_cast<std::size_t>(face) * img.info.MipLevels + level]);
            havePixels = false;
            continue;
        }
        if (stored || level == 0) {
            if (!DecodeStored(img, face, stored ? level : 0, pixels)) return D3DXERR_INVALIDDATA;
            ApplyColorKey(pixels, colorKey);
            if (!stored) pixels = Resample(pixels, img.info.Width, img.info.Height, w, h, filter);
            out.push_back(Encoded(pixels, plan.format, w, h));
            havePixels = true;
            continue;
        }
        const bool canMake = KindOf(mipFilter) != FilterKind::None && CanEncodePixels(plan.format) &&
                             (havePixels || CanDecodePixels(plan.format));
        if (!canMake) {
            out.emplace_back(static_cast<std::size_t>(LevelBytes(plan.format, w, h)), 0);
            havePixels = false;
            continue;
        }
        const UINT pw = LevelSide(plan.width, level - 1), ph = LevelSide(plan.height, level - 1);
        if (!havePixels) {
            UINT rowBytes = 0;
            LevelBytes(plan.format, pw, ph, &rowBytes);
            DecodePixels(plan.format, out.back().data(), rowBytes, pw, ph, pixels);
        }
        // A mip filter of D3DX_DEFAULT is the box filter.
        pixels = Resample(pixels, pw, ph, w, h, mipFilter == D3DX_DEFAULT ? D3DX_FILTER_BOX : mipFilter);
        out.push_back(Encoded(pixels, plan.format, w, h));
        havePixels = true;
    }
    return D3D_OK;
}

HRESULT CheckRequirements(IDirect3DDevice9* device, bool cube, UINT* w, UINT* h, UINT* levels, D3DFORMAT* format) {
    if (device == nullptr) return D3DERR_INVALIDCALL;
    D3DCAPS9 caps{};
    device->GetDeviceCaps(&caps);
    // A side left to the function is 256.
    UINT width = w ? *w : 256, height = h ? *h : 256, count = levels ? *levels : 1;
    if (width == 0 || width == D3DX_DEFAULT || width == D3DX_DEFAULT_NONPOW2) width = 256;
    if (height == 0 || height == D3DX_DEFAULT || height == D3DX_DEFAULT_NONPOW2) height = 256;
    const D3DFORMAT f = CreatableFormat(format ? *format : D3DFMT_UNKNOWN);
    FitToCaps(caps, cube, f, width, height, count);
    if (w) *w = width;
    if (h) *h = height;
    if (levels) *levels = count;
    if (format) *format = f;
    return D3D_OK;
}

}  // namespace

HRESULT D3DXGetImageInfoFromFileInMemory(const void* data, UINT size, D3DXIMAGE_INFO* info) {
    if (info == nullptr) return D3DERR_INVALIDCALL;
    ImageData img;
    const HRESULT hr = ReadImage(data, size, img, true);
    if (SUCCEEDED(hr)) *info = img.info;
    return hr;
}

HRESULT D3DXCheckTextureRequirements(IDirect3DDevice9* device, UINT* width, UINT* height, UINT* levels, DWORD,
                                     D3DFORMAT* format, D3DPOOL) {
    return CheckRequirements(device, false, width, height, levels, format);
}

HRESULT D3DXCheckCubeTextureRequirements(IDirect3DDevice9* device, UINT* size, UINT* levels, DWORD, D3DFORMAT* format,
                                         D3DPOOL) {
    UINT other = size ? *size : 256;
    return CheckRequirements(device, true, size, &other, levels, format);
}

HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice9* device, const void* data, UINT size, UINT width,
                                            UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                            DWORD filter, DWORD mipFilter, D3DCOLOR colorKey, D3DXIMAGE_INFO* info,
                                            PALETTEENTRY*, IDirect3DTexture9** texture) {
    if (device == nullptr || texture == nullptr) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    ImageData img;
    HRESULT hr = ReadImageFor(device, data, size, img);
    if (FAILED(hr)) return hr;
    if (img.info.ResourceType != D3DRTYPE_TEXTURE) return D3DXERR_INVALIDDATA;
    const Plan plan = MakePlan(device, img, false, width, height, mipLevels, format);
    std::vector<std::vector<BYTE>> bytes;
    hr = FaceLevels(img, 0, plan, filter, mipFilter, colorKey, bytes);
    if (FAILED(hr)) return hr;

    IDirect3DTexture9* tex = nullptr;
    hr = device->CreateTexture(plan.width, plan.height, plan.levels, usage, plan.format, pool, &tex, nullptr);
    if (FAILED(hr)) return hr;
    for (UINT level = 0; level < plan.levels; ++level) {
        D3DLOCKED_RECT locked{};
        hr = tex->LockRect(level, &locked, nullptr, 0);
        if (FAILED(hr)) {
            tex->Release();
            return hr;
        }
        CopyRows(bytes[level], plan.format, LevelSide(plan.width, level), LevelSide(plan.height, level), locked);
        tex->UnlockRect(level);
    }
    if (info) *info = img.info;
    *texture = tex;
    return D3D_OK;
}

HRESULT D3DXCreateCubeTextureFromFileInMemoryEx(IDirect3DDevice9* device, const void* data, UINT dataSize, UINT size,
                                                UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                                DWORD filter, DWORD mipFilter, D3DCOLOR colorKey, D3DXIMAGE_INFO* info,
                                                PALETTEENTRY*, IDirect3DCubeTexture9** texture) {
    if (device == nullptr || texture == nullptr) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    ImageData img;
    HRESULT hr = ReadImageFor(device, data, dataSize, img);
    if (FAILED(hr)) return hr;
    if (img.info.ResourceType != D3DRTYPE_CUBETEXTURE) return D3DXERR_INVALIDDATA;
    const Plan plan = MakePlan(device, img, true, size, size, mipLevels, format);
    std::vector<std::vector<std::vector<BYTE>>> faces(6);
    for (UINT face = 0; face < 6; ++face) {
        hr = FaceLevels(img, face, plan, filter, mipFilter, colorKey, faces[face]);
        if (FAILED(hr)) return hr;
    }

    IDirect3DCubeTexture9* tex = nullptr;
    hr = device->CreateCubeTexture(plan.width, plan.levels, usage, plan.format, pool, &tex, nullptr);
    if (FAILED(hr)) return hr;
    for (UINT face = 0; face < 6; ++face) {
        for (UINT level = 0; level < plan.levels; ++level) {
            D3DLOCKED_RECT locked{};
            hr = tex->LockRect(static_cast<D3DCUBEMAP_FACES>(face), level, &locked, nullptr, 0);
            if (FAILED(hr)) {
                tex->Release();
                return hr;
            }
            const UINT side = LevelSide(plan.width, level);
            CopyRows(faces[face][level], plan.format, side, side, locked);
            tex->UnlockRect(static_cast<D3DCUBEMAP_FACES>(face), level);
        }
    }
    if (info) *info = img.info;
    *texture = tex;
    return D3D_OK;
}

HRESULT D3DXCreateVolumeTextureFromFileInMemoryEx(IDirect3DDevice9*, const void*, UINT, UINT, UINT, UINT, UINT, DWORD,
                                                  D3DFORMAT, D3DPOOL, DWORD, DWORD, D3DCOLOR, D3DXIMAGE_INFO*,
                                                  PALETTEENTRY*, IDirect3DVolumeTexture9** texture) {
    if (texture) *texture = nullptr;
    return D3DERR_NOTAVAILABLE;
}

HRESULT D3DXSaveSurfaceToFileA(const char* path, D3DXIMAGE_FILEFORMAT format, IDirect3DSurface9* surface,
                               const PALETTEENTRY*, const RECT* sourceRect) {
    if (path == nullptr || surface == nullptr || sourceRect != nullptr) return D3DERR_INVALIDCALL;
    if (format != D3DXIFF_TGA) return E_NOTIMPL;
    HeadlessSurfaceBytes s;
    if (!HeadlessReadSurface(surface, &s)) return D3DERR_INVALIDCALL;
    const D3DFORMAT f = s.desc.Format;
    if (f != D3DFMT_A8R8G8B8 && f != D3DFMT_X8R8G8B8) return D3DERR_INVALIDCALL;
    const UINT w = s.desc.Width, h = s.desc.Height;
    if (w > 0xFFFF || h > 0xFFFF) return D3DERR_INVALIDCALL;

    std::vector<BYTE> file(18, 0);
    file[2] = 2;  // uncompressed true colour
    file[12] = static_cast<BYTE>(w), file[13] = static_cast<BYTE>(w >> 8);
    file[14] = static_cast<BYTE>(h), file[15] = static_cast<BYTE>(h >> 8);
    file[16] = 32;
    file[17] = 0x28;  // 8 alpha bits, rows stored top first
    for (UINT y = 0; y < h; ++y) {
        const BYTE* row = s.bytes.data() + static_cast<std::size_t>(y) * s.pitch;
        for (UINT x = 0; x < w; ++x) {
            const BYTE* p = row + static_cast<std::size_t>(x) * 4;
            file.insert(file.end(), {p[0], p[1], p[2], f == D3DFMT_X8R8G8B8 ? BYTE{0xFF} : p[3]});
        }
    }
    std::FILE* out = std::fopen(path, "wb");
    if (out == nullptr) return E_FAIL;
    const bool ok = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    const bool closed = std::fclose(out) == 0;
    return ok && closed ? D3D_OK : E_FAIL;
}
