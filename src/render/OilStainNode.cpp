/*
 * Oil-stain mesh nodes that float on the water. Each world-matrix update turns the stain's height
 * into a render layer. Preprocess clears the transparent flag, so stains draw in layer order.
 * Render draws the first material group once in the main pass with the water's environment values.
 * It applies the material first, then loads the stain's registers, draws, and sets depth writes
 * and sampler 1 back.
 */
#include "render/OilStainNode.h"

#include <algorithm>
#include <cmath>

#include "render/MaterialManager.h"
#include "render/Shaders.h"
#include "render/Water.h"
#include "scene/Camera.h"
#include "scene/EngInterface.h"

COilStainNode::COilStainNode() {
    castsShadows = 0;
    layer = -1;
}

// Heights below 2.0 give positive layers: z = 1.0 gives (1.0 - 2) * 4 = -4, so the layer is 4 - 1
// = 3, and z = 2.6 gives trunc(2.4) = 2, so -3.
std::int32_t OilStainLayer(float z) {
    const double steps = std::trunc((static_cast<double>(z) - 2.0) * 4.0);
    // A NaN height would make the clamp and the int cast meaningless, so it takes layer -1
    // directly.
    if (std::isnan(steps)) return -1;
    // Heights far outside the sea keep the layer within the int range.
    return -static_cast<std::int32_t>(std::clamp(steps, -1e9, 1e9)) - 1;
}

bool COilStainNode::UpdateWorldMatrix(bool force) {
    // The translation's z is read before the base update, so the layer comes from the matrix as it
    // stood before this update.
    layer = OilStainLayer(world._43);
    return CMeshNode::UpdateWorldMatrix(force);
}

std::int32_t COilStainNode::Preprocess() {
    // The stains sort by their layers, which follow their heights, not by view depth.
    transparent = 0;
    return CMeshNode::Preprocess();
}

std::int32_t COilStainNode::Render(std::int32_t pass, const TRenderQueueEntry* entry) {
    // Shadow and other passes draw nothing. A missing queue entry also skips the draw.
    if (pass != 0 || !entry) return 0;
    IDirect3DDevice9* dev = ei.pd3dDevice;
    // A stain without a device, a mesh, a material group or bound buffers is skipped without
    // drawing.
    if (!dev || !mesh || mesh->matgr.empty() || !mesh->BindBuffers(mesh->ib.Get())) return 0;
    CShaders* shaders = gMaterialManager ? gMaterialManager->shaders : nullptr;
    if (shaders) shaders->SetObjectConstants(entry->world, entry->invWorld, entry->random);
    const TMaterialGroup& group = mesh->matgr[0];
    if (gMaterialManager)
        gMaterialManager->ApplyMaterial(static_cast<std::uint32_t>(group.material), group.shaderIndex);

    D3DXMATRIX worldT;
    D3DXMatrixTranspose(&worldT, &entry->world);
    // Transposed for the shader's layout and written to the four vertex registers c26 to c29.
    dev->SetVertexShaderConstantF(26, worldT, 4);
    // The stain reads the wave density and the environment reflection in the water's registers.
    const TWaterEnvironment& e = WaterFrameValues().environment;
    SetWaterValueConstants(dev, e, 3);
    dev->SetPixelShaderConstantF(1, e.sunColor.data(), 1);
    dev->SetPixelShaderConstantF(2, e.ambientColor.data(), 1);
    // Specular red, green and blue go in xyz with the power in w.
    const float c5[4] = {e.specularColor[0], e.specularColor[1], e.specularColor[2], e.specularPower};
    dev->SetPixelShaderConstantF(5, c5, 1);
    const CCamera* camera = ei.frameData ? ei.frameData->camera : nullptr;
    // Without a frame camera the forward vector defaults to +z.
    const D3DXVECTOR3 forward = camera ? camera->GetForward() : D3DXVECTOR3(0, 0, 1);
    const float c14[4] = {forward.x, forward.y, forward.z, 0.0f};
    dev->SetPixelShaderConstantF(14, c14, 1);
    dev->SetPixelShaderConstantF(6, &entry->colour.x, 1);
    dev->SetVertexShaderConstantF(28, &entry->colour.x, 1);

    // Depth writes stay off for the draw and are turned back on at the end. Overlapping stains
    // therefore never hide each other through depth.
    dev->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, mesh->vertexCount, 0, mesh->faceCount);
    // Sampler 1 is left wrapping for the draws that follow.
    dev->SetSamplerState(1, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    dev->SetSamplerState(1, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    dev->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    return 0;
}
