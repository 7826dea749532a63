#include "scene/Engine3D.h"

#include "core/Check.h"
#include "scene/Camera.h"
#include "scene/EngInterface.h"

namespace {

constexpr D3DVERTEXELEMENT9 kDeclPosColor[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
    D3DDECL_END(),
};

constexpr D3DVERTEXELEMENT9 kDeclPosTex[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    D3DDECL_END(),
};

void SetScreenConstant(IDirect3DDevice9* dev, std::int32_t width, std::int32_t height) {
    if (width < 0) width = ei.screenWidth;
    if (height < 0) height = ei.screenHeight;
    // Pixels to clip space: x' = 2x/w - 1, y' = 1 - 2y/h.
    const float c0[4] = {2.0f / static_cast<float>(width), -2.0f / static_cast<float>(height), -1.0f, 1.0f};
    dev->SetVertexShaderConstantF(0, c0, 1);
}

void SetViewProjConstants(IDirect3DDevice9* dev) {
    D3DXMATRIX viewProj;
    D3DXMatrixIdentity(&viewProj);
    // Shaders take the transposed form, which the camera keeps ready.
    if (ei.frameData && ei.frameData->camera) viewProj = ei.frameData->camera->viewProjT;
    dev->SetVertexShaderConstantF(0, viewProj, 4);
}

}  // namespace

CEngine3D::CEngine3D(IDirect3DDevice9* dev) : device(dev) {
    ei.pd3dDevice = device;
    MakeCurrent();
    if (device) {
        const HRESULT hr1 = device->CreateVertexDeclaration(kDeclPosColor, &vdPosColor);
        (CCheck<HRESULT>(REPORT_TRIVIAL, &hr1,
                         "Expression 'ei.pd3dDevice->CreateVertexDeclaration( dwDeclPosColor, &vdPosColor)' failed in "
                         "'.\\core\\Engine3D', line: 275"))
            .Verify();
        const HRESULT hr2 = device->CreateVertexDeclaration(kDeclPosTex, &vdPosTex);
        SOFT_CHECK(REPORT_TRIVIAL, hr2).Verify();
    }
}

CEngine3D::~CEngine3D() {
    if (vdPosColor) vdPosColor->Release();
    if (vdPosTex) vdPosTex->Release();
    if (ei.eng == this) ei.eng = nullptr;
}

void CEngine3D::MakeCurrent() {
    ei.eng = this;
    ei.pd3dDevice = device;
}

void CEngine3D::SetScreenDrawState(std::int32_t width, std::int32_t height) {
    if (!device) return;
    SetScreenConstant(device, width, height);
    const float white[4] = {1, 1, 1, 1};
    device->SetPixelShaderConstantF(0, white, 1);
    device->SetVertexDeclaration(vdPosColor);
}

void CEngine3D::SetScreenTextureDrawState(IDirect3DVertexDeclaration9* decl, IDirect3DBaseTexture9* texture,
                                          std::uint32_t colour, std::int32_t width, std::int32_t height) {
    if (!device) return;
    device->SetTexture(0, texture);
    SetScreenConstant(device, width, height);
    const float tint[4] = {static_cast<float>((colour >> 16) & 0xFF) / 255.0f,
                           static_cast<float>((colour >> 8) & 0xFF) / 255.0f,
                           static_cast<float>(colour & 0xFF) / 255.0f,
                           static_cast<float>((colour >> 24) & 0xFF) / 255.0f};
    const float zero[4] = {0, 0, 0, 0};
    device->SetPixelShaderConstantF(0, tint, 1);
    device->SetPixelShaderConstantF(1, zero, 1);
    device->SetVertexDeclaration(decl ? decl : vdPosTex);
}

void CEngine3D::SetWorldDrawState() {
    if (!device) return;
    SetViewProjConstants(device);
    device->SetVertexDeclaration(vdPosColor);
    const float white[4] = {1, 1, 1, 1};
    device->SetPixelShaderConstantF(0, white, 1);
}
