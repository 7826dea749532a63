#pragma once

// The texture manager: every texture the engine draws with, shared by lower-case base name and
// reference counted. Textures come from image files found through the directory loader, from texture
// packs, or from code (render targets registered under generated names "local%i").
//
// Images in the program's scrambled "ZLM" form are DDS files whose first three bytes read "ZLM" and
// whose bytes from offset 3 on are XORed with a position-dependent key (ZlmKey); the manager turns them
// back into DDS before loading.

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/d3d/D3D9.h"
#include "platform/d3d/D3DX9Tex.h"
#include "platform/windows/ComPtr.h"

class CDirLoader;

struct TPreloadedTexture {
    TPreloadedTexture() = default;
    virtual ~TPreloadedTexture() = default;
    TPreloadedTexture(const TPreloadedTexture&) = delete;
    TPreloadedTexture& operator=(const TPreloadedTexture&) = delete;

    virtual std::int32_t IsRenderTarget() const { return 0; }
    // Releases the device texture; the count the device reported.
    virtual std::int32_t ReleaseResource();

    // The 2D texture, or null for a cube texture or none.
    IDirect3DTexture9* Tex() const;

    ComPtr<IDirect3DBaseTexture9> texture;
    D3DFORMAT format = D3DFMT_UNKNOWN;
    std::int32_t refCount = 0;
    std::uint64_t fileTime = 0;
    std::string name;
    std::string path;
    std::string extension;
    std::int32_t resourceType = D3DRTYPE_TEXTURE;
    bool owned = false;
    float width = 0.0f;
    float height = 0.0f;
};

struct TRenderTarget : TPreloadedTexture {
    std::int32_t IsRenderTarget() const override { return 1; }
    // Texture and depth surface; the smaller of the two remaining counts.
    std::int32_t ReleaseResource() override;

    // Creates the texture (one level, render-target usage, default pool) and, with a depth format, the
    // depth surface, from the stored size and formats.
    HRESULT Create();
    HRESULT Recreate(std::int32_t newWidth, std::int32_t newHeight, std::int32_t newFormat,
                     std::int32_t newDepthFormat);

    ComPtr<IDirect3DSurface9> depthSurface;
    std::int32_t depthFormat = 0;
};

// Mip levels requested from D3DX (0: the full chain) and the mip filter.
extern UINT defaultMiplevels;
extern DWORD defaultMipfilter;

// The directory loader the manager finds files with (the application's; null: nothing is found).
void SetTextureDirLoader(CDirLoader* loader);
CDirLoader* TextureDirLoader();

TPreloadedTexture* LoadTexture(const std::string& path, bool optional);
// A pack entry of `size` bytes at the stream's position; the stream ends after the entry in every case
// (when it holds fewer bytes than claimed it ends at its end and null is returned).
TPreloadedTexture* LoadTextureFromStream(std::FILE* file, const std::string& name, std::int32_t size);
// Every entry of a texture pack in order; the entries' textures are appended to `out`. Returns the
// number loaded, or -1 when the pack cannot be opened.
std::int32_t LoadTexturePack(const std::string& packName, std::vector<TPreloadedTexture*>* out);
TPreloadedTexture* RegisterLocalTexture(TPreloadedTexture* texture);
// Registers a texture made in code under a lower-cased name that materials load it by.
TPreloadedTexture* RegisterTextureAs(TPreloadedTexture* texture, const std::string& name);
void ReleaseTexture(TPreloadedTexture* texture);
void ReleaseAllTextures();
// Takes the new[] buffer in every case.
TPreloadedTexture* CreateTextureFromMemory(std::uint8_t* data, std::int32_t size, const std::string& name,
                                           const std::string& extension, const std::string& fullPath);
void CheckTexturesForModification();
// 100-nanosecond ticks since 1601 of the file's last change; 0 when the file cannot be read.
std::uint64_t GetFileLastWriteTime(const std::string& path);

class CTextureLoader {
public:
    static HRESULT LoadTextureFromFileInMemory(const std::string& fullPath, const void* data, std::int32_t size,
                                               IDirect3DTexture9** texture, D3DXIMAGE_INFO* info, D3DFORMAT format);
    static HRESULT LoadCubeTextureFromFileInMemory(const std::string& fullPath, const void* data, std::int32_t size,
                                                   IDirect3DCubeTexture9** texture, D3DXIMAGE_INFO* info,
                                                   D3DFORMAT format);
    static HRESULT LoadVolumeTextureFromFileInMemory(const std::string& fullPath, const void* data, std::int32_t size,
                                                     IDirect3DVolumeTexture9** texture, D3DXIMAGE_INFO* info,
                                                     D3DFORMAT format);
};

// The manager's two maps, for inspection.
const std::map<std::string, TPreloadedTexture*>& TextureNameMap();
const std::map<TPreloadedTexture*, std::int32_t>& TextureRegistrationMap();

// The scrambling of "ZLM" images. Scrambling and unscrambling are the same XOR; both leave the first
// three bytes to the caller.
std::uint8_t ZlmKey(std::size_t position);
// True when the image is tagged "ZLM" (and longer than the tag); it is then unscrambled in place into DDS.
bool UnscrambleZlmImage(std::uint8_t* data, std::size_t size);
// The "ZLM" form of a DDS file image.
std::vector<std::uint8_t> ScrambleZlmImage(const std::vector<std::uint8_t>& dds);

// "lowN_..." file names (after the last backslash): N from 1 to 9, else 0.
std::int32_t ParseLowResLevel(const std::string& fileName);
// Developer dumps of level 0 of a 32-bit texture (A8R8G8B8 or X8R8G8B8) to an uncompressed TGA file
// (image type 2, rows bottom-up), locked read-only: 24 bits per pixel dropping alpha, or 32 bits. False,
// with nothing written, for no texture, another format, a size a TGA cannot hold, a failed lock, or a
// file that cannot be written.
bool DumpTextureToTga24(IDirect3DTexture9* texture, const std::string& fileName);
bool DumpTextureToTga32(IDirect3DTexture9* texture, const std::string& fileName);
// One colour channel: the value truncated toward zero and clamped to 0..255 (not a number gives 0),
// shifted left by `shift` bits; 0 for a shift outside 0..31.
std::uint32_t PackColourChannel(float value, int shift);
// Red, green, blue, alpha floats times 255, truncated and clamped to 0..255, as ARGB.
std::uint32_t PackColour(float r, float g, float b, float a);
