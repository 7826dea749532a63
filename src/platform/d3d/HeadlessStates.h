#pragma once

// The states a headless device starts with and returns to on Reset: the render, sampler and
// texture-stage defaults of the runtime. Private to the platform folder.

#include "platform/d3d/D3D9Headless.h"

#include <array>

// Every render state: zero but for the listed defaults; the depth test follows whether the device has
// an automatic depth-stencil surface, the largest point size follows the caps.
void FillDefaultRenderStates(std::array<DWORD, kD3DRenderStateCount>& states, bool autoDepthStencil,
                             float maxPointSize);
void FillDefaultSamplerStates(std::array<DWORD, kD3DSamplerStateCount>& sampler);
// Stage 0 modulates the texture with the current colour; the other stages start disabled.
void FillDefaultStageStates(DWORD index, std::array<DWORD, kD3DTextureStageStateCount>& stage);
