#pragma once

// Texture creation from image files held in memory, image information, and saving a surface, as the
// renderer calls them. DDS, TGA and BMP are read by our own bounds-checked readers, PNG by libpng and JPG
// by libjpeg (platform/d3d/ImageDecoders.h). Every image is untrusted input: a short, corrupt or oversized file gives
// D3DXERR_INVALIDDATA and creates nothing. Sizes are judged from the header before any decoding: a side
// beyond the device's caps, or more pixels than the file's bytes can hold, refuses the file.
//
// A DDS file in any uncompressed layout loads: layouts the device holds keep their format; any other
// masks (24-bit R, G, B byte order among them) are converted to A8R8G8B8, or X8R8G8B8 without alpha.

#include "platform/d3d/D3D9.h"

inline constexpr HRESULT D3DXERR_INVALIDDATA = MakeHResult(0x88760B59u);

// "Take it from the file" and "the default" sizes, level counts and formats.
inline constexpr UINT D3DX_DEFAULT = 0xFFFFFFFFu;
inline constexpr UINT D3DX_DEFAULT_NONPOW2 = 0xFFFFFFFEu;
inline constexpr UINT D3DX_FROM_FILE = 0xFFFFFFFDu;
inline constexpr D3DFORMAT D3DFMT_FROM_FILE = static_cast<D3DFORMAT>(0xFFFFFFFDu);

inline constexpr DWORD D3DX_FILTER_NONE = 1;
inline constexpr DWORD D3DX_FILTER_POINT = 2;
inline constexpr DWORD D3DX_FILTER_LINEAR = 3;
inline constexpr DWORD D3DX_FILTER_TRIANGLE = 4;
inline constexpr DWORD D3DX_FILTER_BOX = 5;
// Mirror at the edges on this axis instead of wrapping, when scaling up.
inline constexpr DWORD D3DX_FILTER_MIRROR_U = 1u << 16;
inline constexpr DWORD D3DX_FILTER_MIRROR_V = 2u << 16;
inline constexpr DWORD D3DX_FILTER_MIRROR = 7u << 16;

enum D3DXIMAGE_FILEFORMAT : DWORD {
    D3DXIFF_BMP = 0,
    D3DXIFF_JPG = 1,
    D3DXIFF_TGA = 2,
    D3DXIFF_PNG = 3,
    D3DXIFF_DDS = 4,
};

struct D3DXIMAGE_INFO {
    UINT Width;
    UINT Height;
    UINT Depth;
    UINT MipLevels;
    D3DFORMAT Format;
    D3DRESOURCETYPE ResourceType;
    D3DXIMAGE_FILEFORMAT ImageFileFormat;
};

struct PALETTEENTRY {
    BYTE peRed, peGreen, peBlue, peFlags;
};

// The headless device has no volume textures; the name exists for the loader that asks for one.
struct IDirect3DVolumeTexture9;

// Reads the header only.
HRESULT D3DXGetImageInfoFromFileInMemory(const void* data, UINT size, D3DXIMAGE_INFO* info);

// Adjusts the requested size, level count and format to what the device can create: a format the
// device cannot hold (24-bit RGB among them) becomes X8R8G8B8 or A8R8G8B8; a side of 0 or D3DX_DEFAULT
// becomes 256; a side larger than the caps allow is clamped, rounded up to a power of two where the caps
// demand one, made square where they demand squares, and rounded up to whole blocks for a block format;
// a level count of 0 or D3DX_DEFAULT (or beyond the chain) becomes the full chain.
HRESULT D3DXCheckTextureRequirements(IDirect3DDevice9* device, UINT* width, UINT* height, UINT* levels, DWORD usage,
                                     D3DFORMAT* format, D3DPOOL pool);
HRESULT D3DXCheckCubeTextureRequirements(IDirect3DDevice9* device, UINT* size, UINT* levels, DWORD usage,
                                         D3DFORMAT* format, D3DPOOL pool);

// Width and height 0 or D3DX_DEFAULT take the file's rounded up to a power of two; D3DX_DEFAULT_NONPOW2
// and D3DX_FROM_FILE take the file's as it is (where the caps allow); any other value is the size wanted.
// The result then goes through D3DXCheckTextureRequirements. When the size differs from the file's the
// image is scaled with `filter` (point, or averaging for linear, triangle and box, the default); with
// D3DX_FILTER_NONE it is not scaled but kept at the top left, and what lies beyond it is transparent
// black. A format other than the file's is converted (any colour, float or DXT format both ways).
// Levels 0 or D3DX_DEFAULT are the full chain, D3DX_FROM_FILE the file's levels. Levels the file stores
// at the size made are used; the others are made from the level above with `mipFilter` (D3DX_DEFAULT is
// the box filter; D3DX_FILTER_NONE leaves them zero). A non-zero `colorKey` (always A8R8G8B8, alpha
// included) turns every file pixel of that colour into transparent black before any scaling. `info`
// describes the file.
HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice9* device, const void* data, UINT size, UINT width,
                                            UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                            DWORD filter, DWORD mipFilter, D3DCOLOR colorKey, D3DXIMAGE_INFO* info,
                                            PALETTEENTRY* palette, IDirect3DTexture9** texture);
// The same for a cube file: `size` is the edge of every face.
HRESULT D3DXCreateCubeTextureFromFileInMemoryEx(IDirect3DDevice9* device, const void* data, UINT dataSize, UINT size,
                                                UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                                DWORD filter, DWORD mipFilter, D3DCOLOR colorKey, D3DXIMAGE_INFO* info,
                                                PALETTEENTRY* palette, IDirect3DCubeTexture9** texture);
// Always D3DERR_NOTAVAILABLE: there are no volume textures here.
HRESULT D3DXCreateVolumeTextureFromFileInMemoryEx(IDirect3DDevice9* device, const void* data, UINT dataSize, UINT width,
                                                  UINT height, UINT depth, UINT mipLevels, DWORD usage,
                                                  D3DFORMAT format, D3DPOOL pool, DWORD filter, DWORD mipFilter,
                                                  D3DCOLOR colorKey, D3DXIMAGE_INFO* info, PALETTEENTRY* palette,
                                                  IDirect3DVolumeTexture9** texture);

// Saves an A8R8G8B8 or X8R8G8B8 surface as an uncompressed 32-bit TGA (the only file format written).
HRESULT D3DXSaveSurfaceToFileA(const char* path, D3DXIMAGE_FILEFORMAT format, IDirect3DSurface9* surface,
                               const PALETTEENTRY* palette, const RECT* sourceRect);
