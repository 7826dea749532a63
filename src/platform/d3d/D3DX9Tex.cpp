#include "platform/d3d/D3DX9Tex.h"

#include "platform/d3d/HeadlessObjects.h"

#include <cstdio>
#include <cstring>
#include <vector>

// stb_image is compiled here, once, limited to the four formats the data uses. Its own code is not held
// to our warning set.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_ONLY_JPEG
#define STBI_ONLY_PNG
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#define STBI_MAX_DIMENSIONS 16384
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wdouble-promotion"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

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

// Formats whose channels are whole bytes: their levels can be averaged byte by byte.
bool ByteChannels(D3DFORMAT f) {
    switch (f) {
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8:
        case D3DFMT_A8B8G8R8:
        case D3DFMT_X8B8G8R8:
        case D3DFMT_R8G8B8:
        case D3DFMT_L8:
        case D3DFMT_A8L8:
        case D3DFMT_A8:
            return true;
        default:
            return false;
    }
}

struct ImageData {
    D3DXIMAGE_INFO info{};
    UINT faces = 1;
    // Face-major, info.MipLevels per face, each level packed in info.Format. For an image decoded by
    // stb there is one surface of RGBA bytes instead (rgba set).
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

D3DFORMAT DdsFormat(const BYTE* pf) {
    const DWORD flags = Le32(pf + 4);
    const DWORD fourCC = Le32(pf + 8);
    const DWORD bits = Le32(pf + 12);
    const DWORD r = Le32(pf + 16), g = Le32(pf + 20), b = Le32(pf + 24), a = Le32(pf + 28);
    const bool alpha = (flags & DDPF_ALPHAPIXELS) != 0;
    if (flags & DDPF_FOURCC) {
        // Block formats by their characters; float formats are stored under their format number.
        const D3DFORMAT f = static_cast<D3DFORMAT>(fourCC);
        return LayoutOf(f).blockBytes != 0 ? f : D3DFMT_UNKNOWN;
    }
    if (flags & DDPF_RGB) {
        if (bits == 32 && r == 0xFF0000 && g == 0xFF00 && b == 0xFF)
            return alpha && a == 0xFF000000u ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
        if (bits == 32 && r == 0xFF && g == 0xFF00 && b == 0xFF0000)
            return alpha && a == 0xFF000000u ? D3DFMT_A8B8G8R8 : D3DFMT_X8B8G8R8;
        if (bits == 24 && r == 0xFF0000 && g == 0xFF00 && b == 0xFF) return D3DFMT_R8G8B8;
        if (bits == 16 && r == 0xF800 && g == 0x7E0 && b == 0x1F) return D3DFMT_R5G6B5;
        if (bits == 16 && r == 0x7C00 && g == 0x3E0 && b == 0x1F) return alpha ? D3DFMT_A1R5G5B5 : D3DFMT_X1R5G5B5;
        if (bits == 16 && r == 0xF00 && g == 0xF0 && b == 0xF) return alpha ? D3DFMT_A4R4G4B4 : D3DFMT_X4R4G4B4;
        return D3DFMT_UNKNOWN;
    }
    if (flags & DDPF_LUMINANCE) {
        if (bits == 8) return D3DFMT_L8;
        if (bits == 16 && alpha) return D3DFMT_A8L8;
        if (bits == 16) return D3DFMT_L16;
        return D3DFMT_UNKNOWN;
    }
    if ((flags & DDPF_ALPHA) && bits == 8) return D3DFMT_A8;
    return D3DFMT_UNKNOWN;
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
    const D3DFORMAT format = DdsFormat(h + 72);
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

    std::uint64_t total = 0;
    for (UINT level = 0; level < mips; ++level)
        total += LevelBytes(format, LevelSide(width, level), LevelSide(height, level));
    total *= out.faces;
    if (total > size - kDdsHeaderBytes || total > kMaxImageBytes) return D3DXERR_INVALIDDATA;

    const BYTE* p = data + kDdsHeaderBytes;
    out.surfaces.clear();
    for (UINT face = 0; face < out.faces; ++face) {
        for (UINT level = 0; level < mips; ++level) {
            const auto n =
                static_cast<std::size_t>(LevelBytes(format, LevelSide(width, level), LevelSide(height, level)));
            out.surfaces.emplace_back(p, p + n);
            p += n;
        }
    }
    return D3D_OK;
}

// ---- stb formats ----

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

HRESULT ReadStb(const BYTE* data, UINT size, ImageData& out, bool headerOnly) {
    if (size == 0 || size > 0x7FFFFFFFu) return D3DXERR_INVALIDDATA;
    int w = 0, h = 0, channels = 0;
    if (!stbi_info_from_memory(data, static_cast<int>(size), &w, &h, &channels)) return D3DXERR_INVALIDDATA;
    if (w <= 0 || h <= 0 || w > static_cast<int>(kMaxImageSide) || h > static_cast<int>(kMaxImageSide))
        return D3DXERR_INVALIDDATA;
    if (static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h) * 4 > kMaxImageBytes) return D3DXERR_INVALIDDATA;
    out.info.Width = static_cast<UINT>(w);
    out.info.Height = static_cast<UINT>(h);
    out.info.Depth = 1;
    out.info.MipLevels = 1;
    out.info.Format = FormatOfChannels(channels);
    out.info.ResourceType = D3DRTYPE_TEXTURE;
    out.info.ImageFileFormat = SniffFileFormat(data, size);
    out.faces = 1;
    if (headerOnly) return D3D_OK;
    int dw = 0, dh = 0, dc = 0;
    stbi_uc* pixels = stbi_load_from_memory(data, static_cast<int>(size), &dw, &dh, &dc, 4);
    if (pixels == nullptr) return D3DXERR_INVALIDDATA;
    if (dw != w || dh != h) {
        stbi_image_free(pixels);
        return D3DXERR_INVALIDDATA;
    }
    out.rgba = true;
    out.surfaces.assign(
        1, std::vector<BYTE>(pixels, pixels + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4));
    stbi_image_free(pixels);
    return D3D_OK;
}

HRESULT ReadImage(const void* data, UINT size, ImageData& out, bool headerOnly) {
    if (data == nullptr || size == 0) return D3DERR_INVALIDCALL;
    const auto* bytes = static_cast<const BYTE*>(data);
    if (size >= 4 && std::memcmp(bytes, "DDS ", 4) == 0) return ReadDds(bytes, size, out, headerOnly);
    return ReadStb(bytes, size, out, headerOnly);
}

// A format the headless device can create textures in.
D3DFORMAT CreatableFormat(D3DFORMAT f) {
    if (f == D3DFMT_R8G8B8) return D3DFMT_X8R8G8B8;
    if (f == D3DFMT_UNKNOWN || static_cast<DWORD>(f) == D3DX_DEFAULT || f == D3DFMT_FROM_FILE ||
        LayoutOf(f).blockBytes == 0 || IsDepthFormat(f))
        return D3DFMT_A8R8G8B8;
    return f;
}

// One RGBA pixel (bytes r, g, b, a) in a byte-channel format.
bool PackRgba(const BYTE* rgba, D3DFORMAT f, BYTE* out) {
    switch (f) {
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8:
            out[0] = rgba[2], out[1] = rgba[1], out[2] = rgba[0];
            out[3] = f == D3DFMT_X8R8G8B8 ? 0xFF : rgba[3];
            return true;
        case D3DFMT_A8B8G8R8:
        case D3DFMT_X8B8G8R8:
            out[0] = rgba[0], out[1] = rgba[1], out[2] = rgba[2];
            out[3] = f == D3DFMT_X8B8G8R8 ? 0xFF : rgba[3];
            return true;
        case D3DFMT_R8G8B8:
            out[0] = rgba[2], out[1] = rgba[1], out[2] = rgba[0];
            return true;
        case D3DFMT_L8:
            out[0] = rgba[0];
            return true;
        case D3DFMT_A8L8:
            out[0] = rgba[0], out[1] = rgba[3];
            return true;
        case D3DFMT_A8:
            out[0] = rgba[3];
            return true;
        default:
            return false;
    }
}

// Level 0 of one face in the target format; false when the file's data cannot be given in it.
bool TopLevel(const ImageData& img, UINT face, D3DFORMAT target, std::vector<BYTE>& out) {
    const UINT w = img.info.Width, h = img.info.Height;
    if (img.rgba) {
        const UINT bpp = LayoutOf(target).blockBytes;
        out.resize(static_cast<std::size_t>(w) * h * bpp);
        const std::vector<BYTE>& src = img.surfaces[0];
        for (std::size_t i = 0; i < static_cast<std::size_t>(w) * h; ++i)
            if (!PackRgba(&src[i * 4], target, &out[i * bpp])) return false;
        return true;
    }
    const D3DFORMAT f = img.info.Format;
    const bool sameLayout = f == target || ((f == D3DFMT_A8R8G8B8 || f == D3DFMT_X8R8G8B8) &&
                                            (target == D3DFMT_A8R8G8B8 || target == D3DFMT_X8R8G8B8));
    if (!sameLayout) return false;
    out = img.surfaces[static_cast<std::size_t>(face) * img.info.MipLevels];
    return true;
}

// Halves a byte-channel level with a 2x2 box.
std::vector<BYTE> BoxDown(const std::vector<BYTE>& src, UINT w, UINT h, UINT bpp) {
    const UINT nw = w > 1 ? w / 2 : 1, nh = h > 1 ? h / 2 : 1;
    std::vector<BYTE> dst(static_cast<std::size_t>(nw) * nh * bpp);
    for (UINT y = 0; y < nh; ++y)
        for (UINT x = 0; x < nw; ++x)
            for (UINT c = 0; c < bpp; ++c) {
                unsigned sum = 0;
                for (UINT dy = 0; dy < 2; ++dy)
                    for (UINT dx = 0; dx < 2; ++dx) {
                        const UINT sx = x * 2 + dx < w ? x * 2 + dx : w - 1;
                        const UINT sy = y * 2 + dy < h ? y * 2 + dy : h - 1;
                        sum += src[(static_cast<std::size_t>(sy) * w + sx) * bpp + c];
                    }
                dst[(static_cast<std::size_t>(y) * nw + x) * bpp + c] = static_cast<BYTE>((sum + 2) / 4);
            }
    return dst;
}

// Writes packed level bytes into a locked level of `pitch` bytes per row of blocks.
void CopyRows(const std::vector<BYTE>& level, D3DFORMAT format, UINT w, UINT h, const D3DLOCKED_RECT& locked) {
    UINT rowBytes = 0, rows = 0;
    LevelBytes(format, w, h, &rowBytes, &rows);
    auto* dst = static_cast<BYTE*>(locked.pBits);
    for (UINT r = 0; r < rows; ++r)
        std::memcpy(dst + static_cast<std::size_t>(r) * static_cast<UINT>(locked.Pitch),
                    level.data() + static_cast<std::size_t>(r) * rowBytes, rowBytes);
}

// Every level of one face in the target format, as many as asked for.
bool FaceLevels(const ImageData& img, UINT face, D3DFORMAT target, UINT levels, std::vector<std::vector<BYTE>>& out) {
    out.clear();
    std::vector<BYTE> top;
    if (!TopLevel(img, face, target, top)) return false;
    out.push_back(std::move(top));
    const UINT w = img.info.Width, h = img.info.Height;
    for (UINT level = 1; level < levels; ++level) {
        const UINT lw = LevelSide(w, level), lh = LevelSide(h, level);
        if (!img.rgba && level < img.info.MipLevels) {
            out.push_back(img.surfaces[static_cast<std::size_t>(face) * img.info.MipLevels + level]);
        } else if (ByteChannels(target)) {
            out.push_back(
                BoxDown(out.back(), LevelSide(w, level - 1), LevelSide(h, level - 1), LayoutOf(target).blockBytes));
        } else {
            out.emplace_back(static_cast<std::size_t>(LevelBytes(target, lw, lh)), 0);
        }
    }
    return true;
}

UINT RequestedLevels(UINT mipLevels, const ImageData& img) {
    const UINT full = FullChain(img.info.Width, img.info.Height);
    if (mipLevels == D3DX_FROM_FILE) return img.info.MipLevels;
    if (mipLevels == 0 || mipLevels == D3DX_DEFAULT) return full;
    return mipLevels < full ? mipLevels : full;
}

bool SizeAccepted(UINT requested, UINT actual) {
    return requested == 0 || requested == D3DX_DEFAULT || requested == D3DX_DEFAULT_NONPOW2 ||
           requested == D3DX_FROM_FILE || requested == actual;
}

D3DFORMAT TargetFormat(D3DFORMAT requested, const ImageData& img) {
    if (requested == D3DFMT_UNKNOWN || requested == D3DFMT_FROM_FILE || static_cast<DWORD>(requested) == D3DX_DEFAULT)
        return CreatableFormat(img.info.Format);
    return requested;
}

void Clamp(UINT* value, DWORD max) {
    if (value == nullptr) return;
    if (*value == 0 || *value == D3DX_DEFAULT || *value == D3DX_DEFAULT_NONPOW2) *value = 256;
    if (max != 0 && *value > max) *value = max;
}

HRESULT CheckRequirements(IDirect3DDevice9* device, UINT* w, UINT* h, UINT* levels, D3DFORMAT* format) {
    if (device == nullptr) return D3DERR_INVALIDCALL;
    D3DCAPS9 caps{};
    device->GetDeviceCaps(&caps);
    Clamp(w, caps.MaxTextureWidth);
    Clamp(h, caps.MaxTextureHeight);
    if (format) *format = CreatableFormat(*format);
    if (levels) {
        const UINT full = FullChain(w ? *w : 1, h ? *h : 1);
        if (*levels == 0 || *levels == D3DX_DEFAULT || *levels > full) *levels = full;
    }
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
    return CheckRequirements(device, width, height, levels, format);
}

HRESULT D3DXCheckCubeTextureRequirements(IDirect3DDevice9* device, UINT* size, UINT* levels, DWORD, D3DFORMAT* format,
                                         D3DPOOL) {
    UINT other = size ? *size : 1;
    return CheckRequirements(device, size, &other, levels, format);
}

HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice9* device, const void* data, UINT size, UINT width,
                                            UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                            DWORD, DWORD, D3DCOLOR, D3DXIMAGE_INFO* info, PALETTEENTRY*,
                                            IDirect3DTexture9** texture) {
    if (device == nullptr || texture == nullptr) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    ImageData img;
    HRESULT hr = ReadImage(data, size, img, false);
    if (FAILED(hr)) return hr;
    if (img.info.ResourceType != D3DRTYPE_TEXTURE) return D3DXERR_INVALIDDATA;
    if (!SizeAccepted(width, img.info.Width) || !SizeAccepted(height, img.info.Height)) return D3DERR_INVALIDCALL;
    const D3DFORMAT target = TargetFormat(format, img);
    const UINT levels = RequestedLevels(mipLevels, img);
    std::vector<std::vector<BYTE>> bytes;
    if (!FaceLevels(img, 0, target, levels, bytes)) return D3DXERR_INVALIDDATA;

    IDirect3DTexture9* tex = nullptr;
    hr = device->CreateTexture(img.info.Width, img.info.Height, levels, usage, target, pool, &tex, nullptr);
    if (FAILED(hr)) return hr;
    for (UINT level = 0; level < levels; ++level) {
        D3DLOCKED_RECT locked{};
        hr = tex->LockRect(level, &locked, nullptr, 0);
        if (FAILED(hr)) {
            tex->Release();
            return hr;
        }
        CopyRows(bytes[level], target, LevelSide(img.info.Width, level), LevelSide(img.info.Height, level), locked);
        tex->UnlockRect(level);
    }
    if (info) *info = img.info;
    *texture = tex;
    return D3D_OK;
}

HRESULT D3DXCreateCubeTextureFromFileInMemoryEx(IDirect3DDevice9* device, const void* data, UINT dataSize, UINT size,
                                                UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD,
                                                DWORD, D3DCOLOR, D3DXIMAGE_INFO* info, PALETTEENTRY*,
                                                IDirect3DCubeTexture9** texture) {
    if (device == nullptr || texture == nullptr) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    ImageData img;
    HRESULT hr = ReadImage(data, dataSize, img, false);
    if (FAILED(hr)) return hr;
    if (img.info.ResourceType != D3DRTYPE_CUBETEXTURE) return D3DXERR_INVALIDDATA;
    if (!SizeAccepted(size, img.info.Width)) return D3DERR_INVALIDCALL;
    const D3DFORMAT target = TargetFormat(format, img);
    const UINT levels = RequestedLevels(mipLevels, img);
    std::vector<std::vector<std::vector<BYTE>>> faces(6);
    for (UINT face = 0; face < 6; ++face)
        if (!FaceLevels(img, face, target, levels, faces[face])) return D3DXERR_INVALIDDATA;

    IDirect3DCubeTexture9* tex = nullptr;
    hr = device->CreateCubeTexture(img.info.Width, levels, usage, target, pool, &tex, nullptr);
    if (FAILED(hr)) return hr;
    for (UINT face = 0; face < 6; ++face) {
        for (UINT level = 0; level < levels; ++level) {
            D3DLOCKED_RECT locked{};
            hr = tex->LockRect(static_cast<D3DCUBEMAP_FACES>(face), level, &locked, nullptr, 0);
            if (FAILED(hr)) {
                tex->Release();
                return hr;
            }
            const UINT side = LevelSide(img.info.Width, level);
            CopyRows(faces[face][level], target, side, side, locked);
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
