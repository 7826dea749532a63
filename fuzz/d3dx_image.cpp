// Image files from untrusted bytes (DDS, TGA and BMP by our readers; PNG by libpng, JPG by libjpeg), as the texture
// manager loads them: header information, 2D and cube creation, and the scrambled "ZLM" form.

#include <cstdint>
#include <vector>

#include "platform/d3d/D3DX9Tex.h"
#include "render/TextureManager.h"
#include "headless/HeadlessDevice.h"

namespace {

void Load(IDirect3DDevice9* dev, const std::uint8_t* data, std::size_t size) {
    D3DXIMAGE_INFO info{};
    if (FAILED(D3DXGetImageInfoFromFileInMemory(data, static_cast<UINT>(size), &info))) return;
    IDirect3DTexture9* tex = nullptr;
    if (SUCCEEDED(D3DXCreateTextureFromFileInMemoryEx(dev, data, static_cast<UINT>(size), 0, 0, 0, 0, D3DFMT_UNKNOWN,
                                                      D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_DEFAULT, 0, &info,
                                                      nullptr, &tex)))
        tex->Release();
    IDirect3DCubeTexture9* cube = nullptr;
    if (SUCCEEDED(D3DXCreateCubeTextureFromFileInMemoryEx(dev, data, static_cast<UINT>(size), 0, D3DX_FROM_FILE, 0,
                                                          D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_NONE,
                                                          D3DX_DEFAULT, 0, nullptr, nullptr, &cube)))
        cube->Release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) return 0;
    IDirect3DDevice9* dev = skerrow::headless::SharedDevice();
    Load(dev, data, size);
    std::vector<std::uint8_t> copy(data, data + size);
    if (UnscrambleZlmImage(copy.data(), copy.size())) Load(dev, copy.data(), copy.size());
    return 0;
}
