/*
 * Light-pool mesh nodes on the water. The world update rebuilds the node's box from the light
 * radius, clipped at the water plane, and refreshes an owning object's boundary. Render skips
 * black lights. It then binds the wave and sea-floor textures and applies the first material
 * group. Next it loads the light position, radius and colour, draws once, and unbinds and rewraps
 * the samplers it touched.
 */
#include "render/PointLightNode.h"

#include <algorithm>

#include "render/MaterialManager.h"
#include "render/Shaders.h"
#include "render/Water.h"
#include "scene/EngInterface.h"
#include "scene/ObjectNode.h"

CPointLightNode::CPointLightNode() { castsShadows = 0; }

bool CPointLightNode::UpdateWorldMatrix(bool force) {
    const bool changed = CMeshNode::UpdateWorldMatrix(force);
    // The radius is the tint's w, as set by SetColour.
    const float r = tint.w;
    const float z = world._43;
    // The pool lies on the water: its box never reaches below the plane z = 0.
    box.SetFromMinMax(D3DXVECTOR3(r, r, r), D3DXVECTOR3(-r, -r, std::max(-r, -z)));
    hasBox = 1;
    // The object node's boundary is refreshed so it takes in the new box.
    if (parent && parent->GetType() == NODE_OBJECT) CObjectNode::UpdateBoundary(static_cast<CObjectNode*>(parent));
    return changed;
}

std::int32_t CPointLightNode::Render(std::int32_t pass, const TRenderQueueEntry* entry) {
    if (pass != 0 || !entry) return 0;
    // The light as it was queued; a black light draws nothing. The sum is taken in double, so a float
    // 0.01 (just under the double 0.01) is still black.
    const D3DXVECTOR4& light = entry->colour;
    // For example, a colour of (0.004, 0.003, 0.002) sums to 0.009 and is not drawn.
    if (static_cast<double>(light.x) + static_cast<double>(light.y) + static_cast<double>(light.z) < 0.01) return 0;
    IDirect3DDevice9* dev = ei.pd3dDevice;
    if (!dev || !mesh || mesh->matgr.empty() || !mesh->BindBuffers(mesh->ib.Get())) return 0;
    CShaders* shaders = gMaterialManager ? gMaterialManager->shaders : nullptr;
    if (shaders) shaders->SetFrameConstants(entry->random);

    dev->SetTexture(5, CurrentWaveTexture());
    dev->SetTexture(6, SeaFloorTexture());
    dev->SetSamplerState(5, D3DSAMP_ADDRESSU, D3DTADDRESS_BORDER);
    dev->SetSamplerState(5, D3DSAMP_ADDRESSV, D3DTADDRESS_BORDER);
    // Border colour 0: wave lookups outside the texture read zero instead of wrapping.
    dev->SetSamplerState(5, D3DSAMP_BORDERCOLOR, 0);
    const TMaterialGroup& group = mesh->matgr[0];
    if (gMaterialManager)
        gMaterialManager->ApplyMaterial(static_cast<std::uint32_t>(group.material), group.shaderIndex);

    SetWaveMappingConstant(dev);
    D3DXMATRIX worldT;
    D3DXMatrixTranspose(&worldT, &entry->world);
    dev->SetVertexShaderConstantF(26, worldT, 4);
    // Position from the queued matrix's translation, with the radius in w. The same vector goes to
    // vertex c4 and pixel c0.
    const float position[4] = {entry->world._41, entry->world._42, entry->world._43, light.w};
    dev->SetVertexShaderConstantF(4, position, 1);
    dev->SetPixelShaderConstantF(0, position, 1);
    dev->SetPixelShaderConstantF(1, &light.x, 1);
    SetWaterValueConstants(dev, WaterFrameValues().environment, 3);

    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, mesh->vertexCount, 0, mesh->faceCount);
    // Samplers 5 and 1 are set back to wrapping, and stages 5 and 6 are unbound. Later draws
    // therefore neither clamp nor sample the water textures.
    for (DWORD sampler : {5u, 1u}) {
        dev->SetSamplerState(sampler, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
        dev->SetSamplerState(sampler, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    }
    dev->SetTexture(5, nullptr);
    dev->SetTexture(6, nullptr);
    return 0;
}
